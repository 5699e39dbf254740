#pragma once
// Fixtures of the tests of the console's game commands: the net command
// stream read back as bytes, console commands run with their output caught,
// and a small world of actors (a player with inventory and a ready weapon,
// monsters live, dead and friendly, items lying and owned, a secret
// trigger). The test classes' registration records are in
// gamecmds_testing.cpp, which the build links into every test program whose
// files read this header.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "player/a_armor.h"
#include "player/a_secrettrigger.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "support/console_state.h"
#include "support/sound_harness.h"

// Test actor classes.
class ATestMonster : public AActor
{
	DECLARE_CLASS(ATestMonster, AActor)
};

class ATestMedikit : public AInventory
{
	DECLARE_CLASS(ATestMedikit, AInventory)
};

class ATestClip : public AInventory
{
	DECLARE_CLASS(ATestClip, AInventory)
};

class ATestShell : public AInventory
{
	DECLARE_CLASS(ATestShell, AInventory)
};

class ATestPistol : public AWeapon
{
	DECLARE_CLASS(ATestPistol, AWeapon)
};

// A collected object that is no actor.
class DTestPlain : public DObject
{
	DECLARE_CLASS(DTestPlain, DObject)
};

// The bytes written to the local net command stream.
inline std::vector<uint8_t> NetBytes()
{
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// Builds the bytes a net command should have, in the stream's byte order.
struct NetCommand
{
	std::vector<uint8_t> Bytes;

	explicit NetCommand(int code) { Byte(code); }
	NetCommand &Byte(int value)
	{
		Bytes.push_back(uint8_t(value));
		return *this;
	}
	NetCommand &Word(int value)
	{
		Byte(value >> 8);
		return Byte(value);
	}
	NetCommand &Long(int value)
	{
		Word(value >> 16);
		return Word(value);
	}
	NetCommand &String(const std::string &text)
	{
		for (char c : text)
			Byte(c);
		return Byte(0);
	}
	operator std::vector<uint8_t>() const { return Bytes; }
};

// What a console command printed to standard output (colour escapes are
// dropped there).
inline std::string RunCmd(const std::string &command)
{
	testing::internal::CaptureStdout();
	C_DoCommand(command.c_str());
	return testing::internal::GetCapturedStdout();
}

inline void SetBool(FBoolCVar &var, bool value)
{
	UCVarValue v;
	v.AsBool = value;
	var.ForceSet(v, CVT_Bool);
}

inline void SetInt(FIntCVar &var, int value)
{
	UCVarValue v;
	v.AsInt = value;
	var.ForceSet(v, CVT_Int);
}

// Registers the native classes once per test program.
inline void EnsureClassesRegistered()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
}

// The console player in a level, with a name, a pawn and an empty world
// around it; everything put back afterwards.
class GameCommandTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		EnsureClassesRegistered();
		Net_ResetLocalStream();
		gamestate = InLevel;
		consoleplayer = 0;
		playeringame[0] = true;
		usergame = true;
		NameCopy = C_CreateCVar(nullptr, CVT_String, 0);
		UCVarValue name;
		name.AsText = "Hero";
		NameCopy->ForceSet(name, CVT_String);
		players[0].userinfo.Insert(NAME_Name, NameCopy);
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		GC::FullGC();
		GC::FullGC();
		players[0].userinfo.Remove(NAME_Name);
		delete NameCopy;
		for (player_t &player : players)
		{
			player.mo = nullptr;
			player.ReadyWeapon = nullptr;
			player.camera = nullptr;
			player.cheats = 0;
			player.health = 0;
			player.settings_controller = false;
		}
		playeringame[0] = false;
		Net_ResetLocalStream();
		SetBool(sv_cheats, false);
		SetInt(deathmatch, 0);
		AllSkills.Clear();
		netgame = false;
		demoplayback = false;
		usergame = false;
		gamestate = Startup;
		level.MapName = "";
		level.NextMap = "";
		level.NextSecretMap = "";
		level.sectors.Clear();
		wadlevelinfos.Clear();
		gameaction = EGameAction::Nothing;
		pendingmap = "";
		pendingskill = -1;
	}

	// The console player's pawn.
	APlayerPawn *SpawnPlayer()
	{
		APlayerPawn *pawn = new APlayerPawn;
		pawn->player = &players[0];
		pawn->health = 100;
		pawn->StartHealth = 100;
		players[0].mo = pawn;
		players[0].health = 100;
		players[0].camera = pawn;
		return pawn;
	}

	template<class T>
	static T *Spawn(double x, double y, double z, uint32_t flags = 0, int tid = 0)
	{
		T *actor = new T;
		actor->pos = DVector3(x, y, z);
		actor->flags = flags;
		actor->tid = tid;
		actor->AddToHash();
		return actor;
	}

	// Links the item into the owner's chain, last, as picking it up would:
	// held items leave the world's lists and are no pickups any more.
	template<class T>
	static T *Give(AActor *owner, int amount, int maxamount)
	{
		T *item = new T;
		item->Amount = amount;
		item->MaxAmount = maxamount;
		item->Owner = owner;
		item->ChangeStatNum(37);
		TGCPtr<AInventory> *link = &owner->Inv;
		uint32_t id = 0;
		while (*link != nullptr)
		{
			id++;
			link = &(*link)->Inv;
		}
		item->inventoryid = id;
		*link = item;
		return item;
	}

	FBaseCVar *NameCopy = nullptr;
};
