#pragma once
// The fixture of the attack action tests: code-built classes, a shooter and
// a victim, a player with a pawn and a ready weapon, the world's recording
// stand-ins reset, and the natives called through the virtual machine.

#include <gtest/gtest.h>

#include <memory>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/dobjgc.h"
#include "combat/combat_standins.h"
#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/player_standins.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "support/action_caller.h"
#include "support/grid_level.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

class AttackTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		WeaponClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Blaster");
		Self = MakeActor(Thing, "self");
		Victim = MakeActor(Thing, "victim");
		Self->target = Victim;
	}
	void TearDown() override
	{
		if (Grid != nullptr)
		{
			// Whatever was spawned into the level leaves before it.
			for (sector_t &sector : level.sectors)
			{
				while (sector.thinglist != nullptr)
					sector.thinglist->Destroy();
			}
			Grid.reset();
		}
		ResetWorldStandIns();
	}

	// A small level for actions that spawn actors; they are linked into it.
	void LoadLevel(const GridLevelDesc &desc = GridLevelDesc()) { Grid = std::make_unique<GridLevel>(desc); }

	// Links the actor into the level at the point, with a body of radius 20
	// and height 56 unless it has one, so that aims find it and aim from it.
	static void Stand(AActor *actor, double x, double y, double z = 0.)
	{
		if (actor->radius == 0)
			actor->radius = 20;
		if (actor->Height == 0)
			actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
	}

	// The newest object of exactly that class, destroyed or not; null when
	// there is none.
	static AActor *NewestOf(PClass *cls)
	{
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls)
				return static_cast<AActor *>(obj);
		}
		return nullptr;
	}

	// An actor class with exactly that name, made once per program.
	static PClassActor *NamedClass(const char *name, PClassActor *parent = nullptr)
	{
		if (PClass *cls = PClass::FindClass(name))
			return static_cast<PClassActor *>(cls);
		if (parent == nullptr)
			parent = RootActorClass();
		return static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
	}

	// Player 1 in the game with a pawn and a ready weapon.
	void MakeShooterPlayer()
	{
		Player = MakePlayer(0, Pawn, "pawn");
		Weapon = static_cast<AWeapon *>(MakeActor(WeaponClass, "weapon"));
		players[0].ReadyWeapon = Weapon;
	}

	std::unique_ptr<GridLevel> Grid;
	PClassActor *Thing = nullptr;
	PClassActor *Pawn = nullptr;
	PClassActor *WeaponClass = nullptr;
	AActor *Self = nullptr;
	AActor *Victim = nullptr;
	AActor *Player = nullptr;
	AWeapon *Weapon = nullptr;
	FActionCaller Caller;
	// Kind 1: a weapon layer; kind 0: an actor state.
	FStateParamInfo OnWeapon = {nullptr, STATE_Psprite, 1000};
	FStateParamInfo OnActor = {nullptr, STATE_Actor, 1};
};
