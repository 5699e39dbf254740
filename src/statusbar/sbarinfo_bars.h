#pragma once
// The SBARINFO commands that show a value as a length: "drawbar" clips an
// image to the value's fraction of its maximum, "drawgem" slides a gem
// along a chain. Both move towards the true value at a limited speed.

#include "core/m_random.h"
#include "statusbar/sbarinfo_commands.h"

class PClassActor;

class CommandDrawBar : public SBarInfoCommand
{
public:
	enum ValueType
	{
		HEALTH = 0,
		ARMOR = 1,
		AMMO1 = 2,
		AMMO2 = 3,
		AMMO = 4,
		FRAGS = 5,
		INVENTORY = 6,
		KILLS = 7,
		ITEMS = 8,
		SECRETS = 9,
		POWERUPTIME = 11,
		AIRTIME = 12,
		SAVEPERCENT = 13,
	};

	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override { DrawValue = 0; }
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// The fraction of the maximum the value is this tic, 0 to 1.
	double GetFraction(const DSBarInfo *statusBar) const;

	int Border = 0;
	bool Horizontal = false;
	bool Reverse = false;
	int Foreground = -1;
	int Background = -1;
	int BarValue = HEALTH;
	bool UseMaximumConstant = false;
	// The argument is a class (of the value, or of the maximum's item) or
	// the maximum number; two members, so that no pointer is punned into
	// an int.
	PClassActor *ArgumentClass = nullptr;
	int ArgumentValue = 0;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
	int InterpolationSpeed = 0;
	double DrawValue = 0;
	double PixelStep = -1;

private:
	void ParseValue(FScanner &sc);
	// "( number )", "( class )" or a bare class after "health" or "armor".
	void ParseMaximum(FScanner &sc);
};

class CommandDrawGem : public SBarInfoCommand
{
public:
	using SBarInfoCommand::SBarInfoCommand;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override { DrawValue = 0; }
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	bool Wiggle = false;
	bool Translatable = false;
	bool Armor = false;
	bool Reverse = false;
	int Chain = -1;
	int Gem = -1;
	int LeftMargin = 0;
	int RightMargin = 0;
	// The parsed size + 1.
	int ChainSize = 1;
	SBarInfoCoordinate X;
	SBarInfoCoordinate Y;
	int InterpolationSpeed = 0;
	int DrawValue = 0;
	int GoalValue = 0;
	int ChainWiggle = 0;

	static FRandom pr_chainwiggle;
};
