#pragma once
// The fixture of the sector damage and secret tests: the splash level (its
// first cell a pool of water with a full splash), a player in the game
// whose pawn stands in the second cell, and the iron-feet power with a
// subclass.

#include <string>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/p_map.h"
#include "playsim/splash_testing.h"
#include "support/fixed_class.h"
#include "support/full_damage.h"
#include "support/net_command_runner.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

class SectorDamageTest : public SplashTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

	// Script cases before may have left the native classes bound to
	// functions that are gone: each case starts on a fresh class system.
	FScriptedClassesScope FreshClasses;

protected:
	void SetUp() override
	{
		SplashTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		SavedConsoleplayer = consoleplayer;
		SavedDeathmatch = *deathmatch;
		consoleplayer = 0;
		level.time = 0;
		level.found_secrets = 0;
		level.flags3 = 0;
		players[0] = player_t();
		playeringame[0] = true;
		// Healing is scaled by the skill's health factor.
		UseSkill(false, false);
		IronFeet = FixedClass("PowerIronFeet", RUNTIME_CLASS(AInventory));
		BetterFeet = FixedClass("SectorTestBetterFeet", IronFeet);
		Room = Grid->Cell(1, 0);
		PawnClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "SectorTestPawn");
		DefineStates(PawnClass, Rows());
		Defaults(PawnClass)->flags |= MF_SOLID | MF_SHOOTABLE;
		Defaults(PawnClass)->Height = 56;
		Defaults(PawnClass)->radius = 16;
		// Heavy enough for the full splash.
		Defaults(PawnClass)->Mass = 100;
		TakeFullDamage(PawnClass);
		Pawn = Body(Grid->CenterX(1), Grid->CenterY(0), 0.);
		HeardLog().Clear();
	}
	void TearDown() override
	{
		TearDownItems();
		players[0] = player_t();
		playeringame[0] = false;
		consoleplayer = SavedConsoleplayer;
		SetDeathmatch(SavedDeathmatch);
		level.time = 0;
		level.found_secrets = 0;
		level.flags3 = 0;
		SplashTest::TearDown();
	}

	static void SetDeathmatch(int dm)
	{
		UCVarValue value;
		value.AsInt = dm;
		deathmatch.ForceSet(value, CVT_Int);
	}

	// A new actor of the class linked at the point, made without the spawn:
	// a pawn's begin-play may be bound to a script of an earlier case.
	AActor *Unspawned(PClassActor *cls, double x, double y, double z)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
		P_FindFloorCeiling(actor);
		Made.push_back(actor);
		return actor;
	}

	// Player 0's pawn at the point, with 100 health, seen from itself.
	AActor *Body(double x, double y, double z)
	{
		AActor *body = Unspawned(PawnClass, x, y, z);
		body->player = &players[0];
		body->health = 100;
		players[0].mo = static_cast<APlayerPawn *>(body);
		players[0].health = 100;
		players[0].camera = body;
		body->SetTag("pawn");
		return body;
	}

	// Takes every item off the pawn and destroys it.
	void TearDownItems()
	{
		std::vector<AInventory *> items;
		for (AInventory *item = Pawn->Inv; item != nullptr; item = item->Inv)
			items.push_back(item);
		Pawn->Inv = nullptr;
		for (AInventory *item : items)
		{
			item->Owner = nullptr;
			item->Destroy();
		}
	}

	void Wear(PClassActor *cls)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		Pawn->AddInventory(item);
	}

	// How many times the log shows the actor damaged; actors are told
	// apart by their tags.
	static int DamageCalls(AActor *victim)
	{
		const std::string prefix = std::string("P_DamageMobj(") + StandInText(victim).GetChars() + ", ";
		int n = 0;
		for (const std::string &call : StandInCalls())
		{
			if (call.rfind(prefix, 0) == 0)
				n++;
		}
		return n;
	}

	// A damaging room: amount every interval tics, with the flags.
	void Hurting(int amount, int interval, uint32_t flags = 0, int leak = 0)
	{
		Room->damageamount = amount;
		Room->damageinterval = int16_t(interval);
		Room->Flags = flags;
		Room->leakydamage = int16_t(leak);
		Room->damagetype = FName("Slime");
	}

	int SavedConsoleplayer = 0;
	int SavedDeathmatch = 0;
	PClassActor *IronFeet = nullptr;
	PClassActor *BetterFeet = nullptr;
	PClassActor *PawnClass = nullptr;
	sector_t *Room = nullptr;
	AActor *Pawn = nullptr;
};
