#pragma once

// The SBARINFO conditions: each parses its arguments and a body with an
// optional "else", and every tic ticks its active list and then tests the
// shown player, the game mode, the screen or a console variable.

#include "core/tarray.h"
#include "core/fstring.h"
#include "statusbar/sbarinfo_commands.h"

class FBaseCVar;
class PClass;
class PClassActor;
struct player_t;

// Base of the conditions: the tick order and the test.
template<class Base>
class SBarInfoCondition : public Base
{
public:
	using Base::Base;

	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override
	{
		SBarInfoCommandFlowControl::Tick(block, statusBar, hudChanged);
		bool truth = this->Truth;
		if (Test(statusBar, truth))
			this->SetTruth(truth, block, statusBar);
	}

protected:
	// The condition's value; false leaves Truth as it is.
	virtual bool Test(const DSBarInfo *statusBar, bool &truth) const = 0;
};

using SBarInfoPlainCondition = SBarInfoCondition<SBarInfoCommandFlowControl>;
using SBarInfoNegatableCondition = SBarInfoCondition<SBarInfoNegatableFlowControl>;

class CommandGameMode : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	static const char *const modeNames[4];
	// Whether the next unknown mode word still warns; once per run.
	static bool warnUnknown;

	int Modes = 0;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandPlayerClass : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	TArray<PClassActor *> Classes;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandPlayerType : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	TArray<PClass *> Types;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandAspectRatio : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	// The ratio a detected one counts as. A script testing "17:10" makes
	// such screens stop counting as 16:10 until exit.
	static int ratioMap[5];
	// The nearest ratio number to a screen's width / height.
	static int FindRatio(float ratio);

	int Ratio = 0;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandIsSelected : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	PClassActor *Weapons[2] = {nullptr, nullptr};

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandUsesAmmo : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandUsesSecondaryAmmo : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandHasWeaponPiece : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

	void Parse(FScanner &sc, bool fullScreenOffsets) override;

	PClassActor *Weapon = nullptr;
	int Piece = 1;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandInventoryBarNotVisible : public SBarInfoPlainCondition
{
public:
	using SBarInfoPlainCondition::SBarInfoPlainCondition;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandWeaponAmmo : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	PClassActor *AmmoTypes[2] = {nullptr, nullptr};
	bool ConditionAnd = false;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandInInventory : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	bool ConditionAnd = false;
	PClassActor *Items[2] = {nullptr, nullptr};
	int Amounts[2] = {0, 0};

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandIfHealth : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	int Threshold = 0;
	bool Percentage = false;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandIfInvulnerable : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandIfWaterLevel : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	int WaterLevel = 0;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

class CommandIfCVarInt : public SBarInfoNegatableCondition
{
public:
	using SBarInfoNegatableCondition::SBarInfoNegatableCondition;

	void ParseNegatable(FScanner &sc, bool fullScreenOffsets) override;

	FString CVarName;
	FBaseCVar *CVar = nullptr;
	int CompareValue = 0;
	bool EqualComparison = false;

protected:
	bool Test(const DSBarInfo *statusBar, bool &truth) const override;
};

#ifdef THYRREL_TEST_HOOKS
// Puts ratioMap and the one-time gamemode warning back to their start-up
// values, for tests that parse more than one script.
void SBarInfoResetConditionStatics();
#endif
