#pragma once
// The fixture of the actor helper tests: game modes, players with teams,
// and actors made of the native classes or of test classes derived from
// them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/objects_testing.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/fixed_class.h"
#include "support/sound_harness.h"

class ActorHelperTest : public ObjectTest
{
protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		ObjectTest::SetUp();
		SetMode(false, false, false);
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].mo = nullptr;
			players[i].camera = nullptr;
			players[i].userinfo.Remove(FName("Team"));
			players[i].cheats = 0;
			players[i].playerstate = EPlayerState::Live;
			players[i].health = 0;
		}
		SetMode(false, false, false);
		ObjectTest::TearDown();
	}

	static void SetMode(bool dm, bool tp, bool multi)
	{
		UCVarValue v;
		v.AsInt = dm ? 1 : 0;
		deathmatch.ForceSet(v, CVT_Int);
		v.AsBool = tp;
		teamplay.ForceSet(v, CVT_Bool);
		multiplayer = multi;
	}

	template<class T = AActor>
	static T *Make(PClass *cls = RUNTIME_CLASS(T))
	{
		return static_cast<T *>(cls->CreateNew());
	}

	// The body of player slot num, with a "Team" value unless team is -1.
	APlayerPawn *MakePlayer(int num, int team = -1)
	{
		auto *body = Make<APlayerPawn>();
		body->player = &players[num];
		players[num].mo = body;
		players[num].userinfo.Remove(FName("Team"));
		if (team >= 0)
		{
			// One unnamed copy per slot for the whole program, as the
			// player's copies of user variables live as long as the slot.
			static FBaseCVar *copies[MAXPLAYERS];
			if (copies[num] == nullptr)
				copies[num] = C_CreateCVar(nullptr, CVT_Int, 0);
			UCVarValue v;
			v.AsInt = team;
			copies[num]->ForceSet(v, CVT_Int);
			players[num].userinfo.Insert(FName("Team"), copies[num]);
		}
		return body;
	}

	// A monster friendly to a one-based player number, 0 none.
	static AActor *Friendly(int friendplayer, bool friendly = true)
	{
		AActor *mo = Make();
		mo->flags3 |= MF3_ISMONSTER;
		mo->flags = friendly ? (mo->flags | MF_FRIENDLY) : (mo->flags & ~MF_FRIENDLY);
		mo->FriendPlayer = uint8_t(friendplayer);
		mo->DesignatedTeam = 255;
		return mo;
	}

	// A test class under parent, made once per program.
	static PClassActor *TestClass(const char *name, PClass *parent,
	    std::initializer_list<std::pair<const char *, PType *>> fields = {})
	{
		return FixedClass(name, parent, fields);
	}

	template<class T = AActor>
	static T *Defaults(PClass *cls)
	{
		return reinterpret_cast<T *>(cls->DefaultInstance);
	}
};
