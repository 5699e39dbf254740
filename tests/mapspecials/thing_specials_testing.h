#pragma once
// The fixture of the thing, player and game special tests: the teleport
// fixture's grid level and player, a monster class with and without a
// "See" state, and the level settings the specials read put back afterwards.

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/teleport_testing.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

class ThingSpecialTest : public TeleportTest
{
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		UseLevelDamage();
		// Monsters spawn with their class's health on this skill.
		UseSkill(false, false);
		level.flags2 = 0;
		HeardLog().Clear();
	}
	void TearDown() override
	{
		level.flags2 = 0;
		TeleportTest::TearDown();
	}

	// A shootable monster that hunts from its "See" state, spawn health 100.
	static PClassActor *Monster()
	{
		PClassActor *cls = MonsterClass("ThingSpecMonster", true);
		return cls;
	}
	// The same without a "See" state.
	static PClassActor *Scenery() { return MonsterClass("ThingSpecBlind", false); }

	static PClassActor *MonsterClass(const char *name, bool seeing)
	{
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		auto *cls = static_cast<PClassActor *>(RootActorClass()->CreateDerivedClass(FName(name),
		    RootActorClass()->Size));
		std::vector<StateRow> rows = {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}};
		if (seeing)
			rows.push_back({.Label = "See", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR});
		DefineStates(cls, rows);
		AActor *defaults = Defaults(cls);
		defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		defaults->flags |= MF_SHOOTABLE | MF_SOLID;
		defaults->flags3 |= MF3_ISMONSTER;
		defaults->radius = 16;
		defaults->Height = 32;
		defaults->health = 100;
		TakeFullDamage(cls);
		return cls;
	}

	// A monster of the class at cell (column, row), filed under tid.
	AActor *Thing(PClassActor *cls, int tid, int column = 0, int row = 0)
	{
		AActor *actor = With(cls, tid, Grid->CenterX(column), Grid->CenterY(row));
		actor->SeeState = Label(cls, "See");
		return actor;
	}

	static int Run(int special, AActor *activator, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0,
	    line_t *line = nullptr, bool backSide = false)
	{
		return P_ExecuteSpecial(special, line, activator, backSide, a0, a1, a2, a3, a4);
	}

	// The logged calls of the service.
	static std::vector<std::string> CallsOf(const char *service)
	{
		std::vector<std::string> found;
		const std::string prefix = std::string(service) + "(";
		for (const std::string &call : StandInCalls())
		{
			if (call.rfind(prefix, 0) == 0)
				found.push_back(call);
		}
		return found;
	}
};
