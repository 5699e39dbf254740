#pragma once
// The opcode tests' level and runs: a small grid level with tagged sectors
// and lines carrying IDs, actor classes for things, missiles and player
// pawns, and script 1 of a fresh map module started with an activator, a
// line and a side.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "actors/info.h"
#include "console/c_bind.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "program/d_worldimports.h"
#include "sound/s_sound.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbar.h"
#include "support/acs_run_harness.h"
#include "support/developer_level.h"
#include "support/grid_level.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

using OpsHeader = AcsAssembler::Header;
using OpsEmit = std::function<void(AcsAssembler &)>;

inline void OpsPush(AcsAssembler &acs, int32_t value)
{
	acs.Op(3).Int(value);
}

// Stores the top of the stack into world variable 0 and ends the script.
inline void OpsStore(AcsAssembler &acs)
{
	acs.Op(27).Index(0).Op(1);
}

class ACSOpsTest : public ACSTest
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		ResetWorldStandIns();
		SavedFlags2 = level.flags2;
		SavedGravity = level.gravity;
		SavedAirControl = level.aircontrol;
		SavedAirFriction = level.airfriction;
		level.flags2 = 0;
		P_ClearACSVars(true);
		Grid = std::make_unique<GridLevel>();
		Grid->MarkTwoSided();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		Missile = NewActorClass(RootActorClass(), "Missile");
		GetDefaultByType(Missile)->flags |= MF_MISSILE;
		// Sectors (0,0) and (1,0) carry tag 5; the lines between the
		// columns of the bottom row carry ID 7, the outer wall of (0,0) ID 8.
		tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
		Shared = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		tagManager.AddLineID(LineIndex(Shared), 7);
		tagManager.AddLineID(LineIndex(Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0))), 7);
		tagManager.AddLineID(LineIndex(Grid->Between(Grid->Cell(0, 0), nullptr)), 8);
		tagManager.HashTags();
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		ACS_StringBuilderStack.Clear();
		FBehavior::StaticUnloadModules();
		tagManager.Reset();
		Grid.reset();
		level.flags2 = SavedFlags2;
		level.gravity = SavedGravity;
		level.aircontrol = SavedAirControl;
		level.airfriction = SavedAirFriction;
		ResetWorldStandIns();
		ACSTest::TearDown();
	}

	static int LineIndex(const line_t *line) { return int(line - &level.lines[0]); }
	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }

	AActor *At(PClassActor *cls, int column, int row, int tid = 0)
	{
		AActor *actor = MakeActor(cls, "actor");
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(Grid->CenterX(column), Grid->CenterY(row), 0, false);
		actor->tid = tid;
		actor->AddToHash();
		return actor;
	}

	// Script 1 of a fresh map module, started by the actor from the line,
	// and its first run.
	ACSRunOutcome Run(OpsHeader form, const OpsEmit &emit, AActor *who = nullptr, line_t *line = nullptr,
	    int flags = 0, const OpsEmit &extra = {})
	{
		DLevelScript *script = Start(form, emit, who, line, flags, extra);
		if (script == nullptr)
			return {};
		return RunOnce(script);
	}

	DLevelScript *Start(OpsHeader form, const OpsEmit &emit, AActor *who = nullptr, line_t *line = nullptr,
	    int flags = 0, const OpsEmit &extra = {})
	{
		FThinkerIterator it(RUNTIME_CLASS(DACSThinker));
		while (DThinker *thinker = it.Next())
			thinker->Destroy();
		FBehavior::StaticUnloadModules();
		ACS_WorldVars[0] = 0;
		AcsAssembler acs(form);
		acs.Label("one");
		emit(acs);
		AcsAssembler::ScriptDef one;
		one.Number = 1;
		one.Code = "one";
		one.LocalArrays = LocalArrays;
		acs.Script(one);
		if (extra)
			extra(acs);
		Module = LoadBehavior(acs.Build());
		EXPECT_NE(Module, nullptr);
		if (Module == nullptr)
			return nullptr;
		if (P_StartScript(who, line, 1, nullptr, nullptr, 0, flags) == 0)
		{
			ADD_FAILURE() << "script 1 did not start";
			return nullptr;
		}
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		return found != nullptr ? *found : nullptr;
	}

	std::unique_ptr<GridLevel> Grid;
	line_t *Shared = nullptr;
	PClassActor *Thing = nullptr, *Missile = nullptr, *Pawn = nullptr;
	FBehavior *Module = nullptr;
	// The sizes of script 1's local arrays.
	std::vector<uint32_t> LocalArrays;
	uint32_t SavedFlags2 = 0;
	double SavedGravity = 0, SavedAirControl = 0, SavedAirFriction = 1;
};

// The same with a status bar on a test screen, for the HUD messages and the
// centred prints.
class ACSHUDTest : public ACSOpsTest
{
protected:
	void SetUp() override
	{
		ACSOpsTest::SetUp();
		D_FillWorldImports();
		Hud = std::make_unique<FHudHarness>(320, 200);
		Bar = Hud->MakeBar();
	}
	void TearDown() override
	{
		Hud.reset();
		ACSOpsTest::TearDown();
	}

	// Script 1 builds "hi" and ends a HUD message with the opcode, on a
	// sentinel 4321, with the six operands and the optional values behind
	// a mark when given; it stores the top of the stack afterwards.
	ACSRunOutcome Message(int op, int32_t type, int32_t id, int32_t colour, const std::vector<int32_t> &optional,
	    bool marked, AActor *who = nullptr)
	{
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321);
			acs.Op(85);
			OpsPush(acs, 'h');
			acs.Op(89);
			OpsPush(acs, 'i');
			acs.Op(89).Op(159);
			for (int32_t v : {type, id, colour, 65536 / 2, 65536 / 4, 2 * 65536})
				OpsPush(acs, v);
			if (marked)
				acs.Op(160);
			for (int32_t v : optional)
				OpsPush(acs, v);
			acs.Op(op);
			OpsStore(acs);
		}, who);
		if (script == nullptr)
			return {};
		script->activefont = &Hud->Font;
		FPrintCapture capture;
		ACSRunOutcome outcome;
		outcome.Result = script->RunScript();
		outcome.Printed = capture.Text();
		return outcome;
	}

	std::unique_ptr<FHudHarness> Hud;
	DBaseStatusBar *Bar = nullptr;
};
