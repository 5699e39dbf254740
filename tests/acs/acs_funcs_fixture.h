#pragma once
// A small grid level for the built-in function tests: tagged sectors,
// identified lines, a thing class, and calls made either directly on a
// started script (with exactly the arguments given) or by a compiled
// script through the call-function opcode.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/acs_run_harness.h"
#include "support/grid_level.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

class ACSFuncsTest : public ACSTest
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		ResetWorldStandIns();
		P_ClearACSVars(true);
		Grid = std::make_unique<GridLevel>();
		Grid->MarkTwoSided();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		// Sectors (0,0) and (1,0) carry tag 5, (2,1) tag 6; the lines
		// between the columns of the bottom row carry ID 7, the outer wall
		// of (0,0) ID 8.
		tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(2, 1)->sectornum, 6);
		Shared = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		Second = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
		Outer = Grid->Between(Grid->Cell(0, 0), nullptr);
		tagManager.AddLineID(LineIndex(Shared), 7);
		tagManager.AddLineID(LineIndex(Second), 7);
		tagManager.AddLineID(LineIndex(Outer), 8);
		tagManager.HashTags();
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		FBehavior::StaticUnloadModules();
		tagManager.Reset();
		Grid.reset();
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
		if (tid != 0)
			actor->AddToHash();
		return actor;
	}

	// Script 1 of a fresh map module (it waits a tic and ends), started by
	// the actor from the line, not yet run.
	DLevelScript *Start(AActor *who = nullptr, line_t *line = nullptr, bool backside = false)
	{
		return StartCode(who, line, backside, [](AcsAssembler &acs) { acs.Op(56).Int(1).Op(1); });
	}

	template<class Emit>
	DLevelScript *StartCode(AActor *who, line_t *line, bool backside, Emit emit)
	{
		FThinkerIterator it(RUNTIME_CLASS(DACSThinker));
		while (DThinker *thinker = it.Next())
			thinker->Destroy();
		FBehavior::StaticUnloadModules();
		AcsAssembler acs(AcsAssembler::Header::Enhanced);
		acs.Label("one");
		emit(acs);
		acs.Script(1, 0, 0, "one");
		if (LoadBehavior(acs.Build()) == nullptr)
		{
			ADD_FAILURE() << "module did not load";
			return nullptr;
		}
		if (P_StartScript(who, line, 1, nullptr, nullptr, 0, backside ? ACS_BACKSIDE : 0) == 0)
		{
			ADD_FAILURE() << "script 1 did not start";
			return nullptr;
		}
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		Script = found != nullptr ? *found : nullptr;
		return Script;
	}

	// The function called on the started script with exactly these
	// arguments.
	int Call(int function, std::vector<int32_t> args)
	{
		if (Script == nullptr)
			Start();
		return Script->CallFunction(int(args.size()), function, args.data());
	}

	// A compiled script that pushes the arguments, calls the function
	// through the call-function opcode and stores what it answered; the
	// answer.
	int RunCall(int function, const std::vector<int32_t> &args, AActor *who = nullptr, line_t *line = nullptr)
	{
		ACS_WorldVars[0] = 0x5A5A;
		DLevelScript *script = StartCode(who, line, false, [&](AcsAssembler &acs) {
			for (int32_t value : args)
				acs.Op(3).Int(value);
			acs.Op(351).Index(uint32_t(args.size())).Int(function);
			acs.Op(27).Index(0).Op(1);
		});
		if (script == nullptr)
			return 0x5A5A;
		RunOnce(script);
		return ACS_WorldVars[0];
	}

	std::unique_ptr<GridLevel> Grid;
	line_t *Shared = nullptr, *Second = nullptr, *Outer = nullptr;
	PClassActor *Thing = nullptr, *Pawn = nullptr;
	DLevelScript *Script = nullptr;
};
