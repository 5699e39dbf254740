#pragma once
// The fixture of the map-thing and player spawning tests: a grid level, an
// editor-number table filled per test, classes whose spawn sprite has a
// frame, one skill letting every thing spawn, and the game's mode, starts,
// players and recorded services reset around each test.

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "console/g_state.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_players.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "mapspecials/po_man.h"
#include "player/d_player.h"
#include "player/p_predict.h"
#include "player/p_user.h"
#include "playsim/p_spawnmapthing.h"
#include "playsim/spawn_testing.h"
#include "core/standinlog.h"
#include "support/net_command_runner.h"
#include "support/sound_harness.h"

class MapThingTest : public SpawnTest
{
protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		ResetThings();
		Load();
		UseSkill(false, false);
		AllSkills[0].SpawnFilter = 4;
		sprites[TestSpriteIndex("THNG")].numFrames = 1;
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].mo = nullptr;
		SpawnTest::TearDown();
		ResetThings();
	}

	static void ResetThings()
	{
		YelkEdMap.Clear();
		for (FPlayerStart &start : playerstarts)
			start = FPlayerStart();
		AllPlayerStarts.Clear();
		deathmatchstarts.Clear();
		while (polyspawns != nullptr)
		{
			FPolySpawnRecord *next = polyspawns->next;
			delete polyspawns;
			polyspawns = next;
		}
		po_NumPolyobjs = 0;
		SetServerVar(deathmatch, 0);
		multiplayer = false;
		SetServerVar(alwaysapplydmflags, false);
		SetServerVar(dmflags2, 0);
		ib_compatflags = 0;
		i_compatflags2 = 0;
		level.flags2 = 0;
		consoleplayer = 0;
		PlayerClasses.Clear();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			player_t &p = players[i];
			playeringame[i] = false;
			p.mo = nullptr;
			p.cls = nullptr;
			p.CurrentPlayerClass = 0;
			p.playerstate = EPlayerState::Live;
			p.camera = nullptr;
			p.attacker = nullptr;
			p.health = 0;
			SinglePlayerClass[i] = 0;
		}
		HeardLog().Clear();
	}

	// A class that can be shown: its spawn state has a sprite with a frame.
	static PClassActor *Shown(const char *stem, PClassActor *parent = nullptr)
	{
		PClassActor *cls = NewActorClass(parent != nullptr ? parent : RootActorClass(), stem);
		DefineStates(cls, {{.Label = "Spawn", .Frames = "THNG A -1", .UseFlags = SUF_ACTOR}});
		AActor *defaults = Defaults(cls);
		defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		defaults->radius = 16;
		defaults->Height = 32;
		defaults->Gravity = 1;
		defaults->health = 100;
		return cls;
	}

	// The editor number stands for the class, or for the special without one.
	static void EdNum(int number, PClassActor *cls, int special = 0, std::initializer_list<int> args = {})
	{
		FYelkEdEntry entry = {cls, special, int(args.size()), {}};
		int i = 0;
		for (int arg : args)
			entry.ArgValues[i++] = arg;
		YelkEdMap.Insert(number, entry);
	}

	// A thing for every mode, skill and class, keeping the class's settings.
	static FMapThing Thing(int16_t type, double x, double y, double z = 0)
	{
		FMapThing mt = {};
		mt.type = type;
		mt.pos = DVector3(x, y, z);
		mt.skillmask = 0xFFFF;
		mt.classmask = 0xFFFF;
		mt.flags = MTF_SINGLE | MTF_COOPERATIVE | MTF_DEATHMATCH;
		mt.gravity = 1;
		mt.alpha = -1;
		mt.health = 1;
		mt.renderstyle = 14;
		mt.floatbobphase = -1;
		mt.edentry = YelkEdMap.CheckKey(type);
		return mt;
	}

	AActor *SpawnThing(FMapThing &mt, int position = 0)
	{
		AActor *actor = P_SpawnMapThing(&mt, position);
		if (actor != nullptr)
			Made.push_back(actor);
		return actor;
	}

	// Player slot n is in the game, with a pawn class of its own as its only
	// class choice.
	PClassActor *Join(int n)
	{
		PClassActor *pawn = Shown("Hero", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
		Defaults(pawn)->Height = 56;
		reinterpret_cast<APlayerPawn *>(Defaults(pawn))->ViewHeight = 41;
		if (PlayerClasses.Size() == 0)
			PlayerClasses.Push({pawn});
		playeringame[n] = true;
		players[n].cls = pawn;
		players[n].health = 100;
		return pawn;
	}

	AActor *SpawnPlayer(FPlayerStart *start, int n, int flags = 0)
	{
		AActor *body = P_SpawnPlayer(start, n, flags);
		if (body != nullptr)
			Made.push_back(body);
		return body;
	}

	static std::vector<std::string> Calls()
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
			calls.emplace_back(call.GetChars());
		return calls;
	}
};
