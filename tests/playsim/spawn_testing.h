#pragma once
// The fixture of the spawning and state machine tests: a grid level, actor
// classes with code-built states and action functions, and the level's
// counters and skill settings reset around each test.

#include <gtest/gtest.h>

#include <vector>

#include "actors/info.h"
#include "actors/states.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "objects/types.h"
#include "playsim/playsim_testing.h"
#include "scripting/vm/vmfunction.h"
#include "support/net_command_runner.h"
#include "support/state_table_driver.h"

class SpawnTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		EnsureActorClasses();
		ResetGame();
	}
	void TearDown() override
	{
		GridLevelTest::TearDown();
		ResetGame();
	}

	static void ResetGame()
	{
		level.total_monsters = level.total_items = level.total_secrets = 0;
		level.flags = 0;
		AllSkills.Clear();
		SetServerVar(gameskill, 0);
		SetServerVar(dmflags, 0);
	}

	// One skill, the current one, with these settings.
	static void UseSkill(bool fast, bool slow, bool instant = false)
	{
		AllSkills.Clear();
		FSkillInfo skill;
		skill.FastMonsters = fast;
		skill.SlowMonsters = slow;
		skill.InstantReaction = instant;
		AllSkills.Push(skill);
		SetServerVar(gameskill, 0);
	}

	// A new class whose defaults the caller may change before spawning.
	static PClassActor *Class(const char *stem, const std::vector<StateRow> &rows)
	{
		PClassActor *cls = NewActorClass(RootActorClass(), stem);
		DefineStates(cls, rows);
		AActor *defaults = Defaults(cls);
		defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		defaults->radius = 16;
		defaults->Height = 32;
		defaults->Gravity = 1;
		return cls;
	}
	static AActor *Defaults(PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance); }
	static FState *Label(PClassActor *cls, const char *label) { return cls->FindStateByString(label, true); }

	AActor *Spawn(PClassActor *cls, const DVector3 &pos, replace_t replace = NO_REPLACE, bool frommapthing = false)
	{
		AActor *actor = AActor::StaticSpawn(cls, pos, replace, frommapthing);
		if (actor != nullptr)
			Made.push_back(actor);
		return actor;
	}

	// A native action function with the actor's three implicit arguments;
	// with a state result when it may jump.
	static VMNativeFunction *Action(VMNativeCall func, const char *name, bool jumps)
	{
		auto *action = new VMNativeFunction(func, FName(name));
		TArray<PType *> rets, args;
		if (jumps)
			rets.Push(TypeState);
		action->Proto = NewPrototype(rets, args);
		return action;
	}
};
