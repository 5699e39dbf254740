#pragma once
// The fixture of the monster decision tests: the tick fixture on an open
// grid arena with real sight and damage, monsters of a class with spawn,
// see, melee, missile, heal and raise states, player pawns in their slots,
// and the players, game mode and compatibility put back after every test.

#include <gtest/gtest.h>

#include "combat/p_enemy.h"
#include "combat/rng_draws.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/compatibility.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/world_standins.h"
#include "video/gi.h"
#include "video/r_renderstyle.h"

class MonsterAITest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		UseLevelDamage();
		// One plain skill: every health and damage factor 1.
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		SavedGameType = gameinfo.gametype;
		SavedNightmareFast = gameinfo.nightmarefast;
		SavedGameState = gamestate;
	}
	void TearDown() override
	{
		multiplayer = false;
		SetServerVar(deathmatch, 0);
		SetServerVar(teamplay, false);
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].health = 0;
			players[i].attacker = nullptr;
		}
		gameinfo.gametype = SavedGameType;
		gameinfo.nightmarefast = SavedNightmareFast;
		gamestate = SavedGameState;
		ib_compatflags = 0;
		TickTest::TearDown();
	}

	// A level in place of the one loaded, which must hold no actors: the
	// old level goes before the new one is built over the same globals.
	void Reload(const GridLevelDesc &desc)
	{
		Grid.reset();
		LoadLevel(desc);
		Grid->MarkTwoSided();
	}

	// An open arena of columns x rows cells of 128, 128 high.
	void LoadArena(int columns = 6, int rows = 6)
	{
		GridLevelDesc desc;
		desc.columns = columns;
		desc.rows = rows;
		Reload(desc);
	}

	// The monster class of the tests: states long enough that nothing runs
	// out during a case.
	PClassActor *MonsterClass()
	{
		if (Monsters == nullptr)
		{
			Monsters = Class("Brute", {{.Label = "Spawn", .Frames = "THNG A 10", .Loop = true},
			                             {.Label = "See", .Frames = "THNG A 3", .Loop = true},
			                             {.Label = "Melee", .Frames = "THNG A 6", .Goto = "See"},
			                             {.Label = "Missile", .Frames = "THNG A 6", .Goto = "See"},
			                             {.Label = "Heal", .Frames = "THNG A 4", .Goto = "See"},
			                             {.Label = "Death", .Frames = "THNG A -1"},
			                             {.Label = "Raise", .Frames = "THNG A 4", .Goto = "See"}});
			AActor *defaults = Defaults(Monsters);
			defaults->flags |= MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
			defaults->flags3 |= MF3_ISMONSTER;
			defaults->health = 100;
			defaults->radius = 20;
			defaults->Height = 56;
			defaults->Speed = 8;
			defaults->meleerange = 44;
			defaults->reactiontime = 8;
			defaults->MinMissileChance = 200;
		}
		return Monsters;
	}

	// A monster of the test class standing at the point, facing east.
	AActor *Monster(double x, double y, PClassActor *cls = nullptr)
	{
		AActor *actor = Spawn(cls != nullptr ? cls : MonsterClass(), x, y);
		actor->health = 100;
		MakeVisible(actor);
		return actor;
	}

	// The pawn of player num in the game, alive and shootable.
	AActor *Player(double x, double y, int num = 0)
	{
		AActor *pawn = PlayerBody(x, y, num);
		pawn->flags |= MF_SHOOTABLE;
		pawn->health = 100;
		MakeVisible(pawn);
		players[num].health = 100;
		playeringame[num] = true;
		return pawn;
	}

	// Classes made in code start with nothing drawn, which sight takes for
	// invisibility.
	static void MakeVisible(AActor *actor)
	{
		actor->Alpha = 1;
		actor->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	}

	double X(int column) const { return Grid->CenterX(column); }
	double Y(int row) const { return Grid->CenterY(row); }

	PClassActor *Monsters = nullptr;
	int SavedGameType = 0;
	bool SavedNightmareFast = false;
	int SavedGameState = 0;
};
