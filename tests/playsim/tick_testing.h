#pragma once
// The fixture of the actor tick and movement tests: the movement fixture
// with actor classes whose states are made in code, level gravity 800, and
// the level's clock, freeze, scrollers, skills and bots put back after every
// test.

#include <gtest/gtest.h>

#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "network/b_bot.h"
#include "playsim/move_testing.h"
#include "support/state_table_driver.h"
#include "support/net_command_runner.h"

class TickTest : public MoveTest
{
protected:
	void SetUp() override
	{
		MoveTest::SetUp();
		EnsureActorClasses();
		// Cases replace the skills (the respawn ones give theirs a respawn
		// time); what was there before comes back when the case ends, so
		// that no later case of any fixture finds this case's skills.
		SavedSkills = AllSkills;
		SavedSkill = gameskill;
		ResetWorld();
		sprites[TestSpriteIndex("THNG")].numFrames = 1;
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].cmd = ticcmd_t{};
			players[i].timefreezer = 0;
			players[i].jumpTics = 0;
			players[i].Vel = DVector2(0., 0.);
			players[i].viewheight = 0;
			players[i].deltaviewheight = 0;
		}
		MoveTest::TearDown();
		ResetWorld();
		AllSkills = SavedSkills;
		SetServerVar(gameskill, SavedSkill);
	}

	TArray<FSkillInfo> SavedSkills;
	int SavedSkill = 0;

	static void ResetWorld()
	{
		level.gravity = 800;
		level.time = 0;
		level.maptime = 0;
		level.airfriction = 1;
		level.flags2 = 0;
		level.sectorScrolls.Clear();
		bglobal.Freeze = false;
		bglobal.BotCount = 0;
		gameinfo.dontcrunchcorpses = false;
		ib_compatflags = 0;
		AllSkills.Clear();
		SetServerVar(gameskill, 0);
	}

	// Loads the level with every sector at gravity 1 and ordinary friction.
	void LoadLevel(const GridLevelDesc &desc = GridLevelDesc())
	{
		Load(desc);
		for (sector_t &sec : level.sectors)
			sec.gravity = 1;
	}

	// A new class with the states of the rows; by default one long state.
	static PClassActor *Class(const char *stem, const std::vector<StateRow> &rows = {{.Label = "Spawn", .Frames = "THNG A 100"}})
	{
		PClassActor *cls = NewActorClass(RootActorClass(), stem);
		SetUpClass(cls, rows);
		return cls;
	}

	// The class of exactly that name, made once per program: the names the
	// engine looks up (trails, gibs).
	static PClassActor *NamedClass(const char *name, const std::vector<StateRow> &rows = {{.Label = "Spawn", .Frames = "THNG A 100"}})
	{
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		auto *cls = static_cast<PClassActor *>(RootActorClass()->CreateDerivedClass(FName(name), RootActorClass()->Size));
		SetUpClass(cls, rows);
		return cls;
	}

	// The trail a rocket leaves: one state of 9 tics, then gone. One
	// definition for every case, since the class is made by the first case
	// of the program that asks for it.
	static PClassActor *RocketSmokeClass()
	{
		return NamedClass("RocketSmokeTrail", {{.Label = "Spawn", .Frames = "THNG A 9", .Stop = true}});
	}

	// Every state of the rows may be entered by actors.
	static void SetUpClass(PClassActor *cls, std::vector<StateRow> rows)
	{
		for (StateRow &row : rows)
			row.UseFlags |= SUF_ACTOR;
		DefineStates(cls, rows);
		AActor *defaults = Defaults(cls);
		defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		defaults->radius = 16;
		defaults->Height = 32;
		defaults->Gravity = 1;
		defaults->Friction = 1;
		defaults->MaxStepHeight = 24;
		defaults->MaxDropOffHeight = 24;
		defaults->Mass = 100;
	}

	static AActor *Defaults(PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance); }

	// The class that make gives, kept by the name it got in name for the
	// cases that want it: a restart of the class system (which many cases
	// end with) frees the class, and the next case to want it makes it
	// again. A pointer kept past the restart would read freed memory.
	template<class Make>
	static PClassActor *KeptClass(FName &name, Make make)
	{
		if (name != NAME_None)
		{
			if (PClass *found = PClass::FindClass(name))
				return static_cast<PClassActor *>(found);
		}
		PClassActor *cls = make();
		name = cls->TypeIdent;
		return cls;
	}

	AActor *Spawn(PClassActor *cls, double x, double y, double z = 0.)
	{
		AActor *actor = AActor::StaticSpawn(cls, DVector3(x, y, z), NO_REPLACE);
		if (actor != nullptr)
			Made.push_back(actor);
		return actor;
	}

	// The body of player num, of a pawn class with a long state.
	AActor *PlayerBody(double x, double y, int num = 0, double z = 0.)
	{
		static FName pawnName = NAME_None;
		PClassActor *pawn = KeptClass(pawnName, [] {
			PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "TickPawn");
			SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
			Defaults(made)->radius = 16;
			Defaults(made)->Height = 56;
			Defaults(made)->flags |= MF_SOLID;
			return made;
		});
		auto *body = static_cast<APlayerPawn *>(Spawn(pawn, x, y, z));
		body->player = &players[num];
		players[num].mo = body;
		// A record that never spawned a body stands upright only when told.
		players[num].crouchfactor = 1;
		return body;
	}

	static bool Gone(const AActor *actor) { return (actor->ObjFlags & ObjDestroyed) != 0; }
};
