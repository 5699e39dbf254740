#pragma once
// The fixture of the attack action tests: code-built classes, a shooter and
// a victim, a player with a pawn and a ready weapon, the world's recording
// stand-ins reset, and the natives called through the virtual machine.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/dobjgc.h"
#include "combat/combat_standins.h"
#include "combat/p_trace.h"
#include "core/cmath.h"
#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/player_standins.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitscan.h"
#include "support/action_caller.h"
#include "support/bleed_traces.h"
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

	// Every hitscan meets the victim, made bloodless so that no blood decal
	// draws from a random stream, this far along its ray.
	static constexpr double ShotReach = 64;
	void ShotMeetsVictim()
	{
		Victim->flags |= MF_NOBLOOD;
		TraceStandIn.Add(TRACE_HitActor, ShotReach, Victim);
	}

	// The calls of a hitscan with those arguments that meets the bloodless
	// victim of ShotMeetsVictim: the trace from the shooter's hitscan height,
	// the stop on the victim, the puff on it and the damage.
	std::vector<std::string> ExpectShot(AActor *shooter, DAngle angle, double distance, DAngle pitch, int damage,
	    FName type, PClassActor *puff, int flags) const
	{
		double z = shooter->pos.Z + shooter->Height / 2 - shooter->Floorclip;
		if (shooter->player != nullptr)
			z += static_cast<APlayerPawn *>(shooter)->AttackZOffset * shooter->player->crouchfactor;
		else
			z += 8;
		const DVector3 start(shooter->pos.X, shooter->pos.Y, z);
		const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		const DAngle rayangle = DAngle::FromRadians(c_atan2(dir.Y, dir.X));
		const int base = ((flags & 1) ? 2 : 0) | ((flags & 2) ? 16 : 0);
		std::vector<std::string> calls = {
		    ExpectCall("Trace", start, dir, distance, 4, 0x8008000, shooter, (flags & 8) ? 1 : 5),
		    ExpectCall("TraceCallback", Victim, 0),
		    ExpectCall("P_SpawnPuff", shooter, puff, start + dir * ShotReach, rayangle, rayangle - DAngle(90.), 2,
		        base | 1, Victim)};
		if (flags & 8)
			return calls;
		if (damage != 0)
		{
			// Without a puff a temporary one carries the damage.
			if (AttackStandIn.Puff == nullptr)
				calls.push_back(ExpectCall("P_SpawnPuff", shooter, puff, start + dir * ShotReach, DAngle(0.), DAngle(0.),
				    2, base | 1 | 4, nullptr));
			int dmgflags = 0x202;
			if (shooter->player != nullptr && (type == NAME_Melee || type == NAME_Hitscan))
				dmgflags |= 0x20;
			AActor *inflictor = AttackStandIn.Puff != nullptr ? AttackStandIn.Puff : shooter;
			AActor *source = (flags & 16) ? shooter->target.Get() : shooter;
			calls.push_back(ExpectCall("P_DamageMobj", Victim, inflictor, source, damage, type, dmgflags, rayangle));
		}
		return calls;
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
