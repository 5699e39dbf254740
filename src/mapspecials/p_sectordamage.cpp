// What the sectors and floors players stand on do to them every tic, and
// the damage scripts deal to everything in tagged sectors.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "actors/info.h"
#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_sectordamage.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/p_tags.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitwater.h"
#include "sound/s_sound.h"

namespace
{

FRandom pr_playerinspecialsector("PlayerInSpecialSector");

// One map unit of fixed point: closer than this to a floor is on it.
constexpr double kSectorDamageFloorEpsilon = 1. / 65536;

// Bits of the sector's damage Flags.
constexpr uint32_t kSectorDamageSplash = 0x80;
constexpr uint32_t kSectorDamageEndGodMode = 0x100;
constexpr uint32_t kSectorDamageEndLevel = 0x200;
constexpr uint32_t kSectorDamageHazard = 0x400;

// The power that keeps floors from hurting: an inventory class named by the
// game's scripts, none when the game has no such item.
PClassActor *IronFeetClass()
{
	PClass *cls = PClass::FindClass(FName("PowerIronFeet"));
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

bool WearsIronFeet(AActor *pawn)
{
	PClassActor *ironfeet = IronFeetClass();
	return ironfeet != nullptr && pawn->FindInventory(ironfeet, true) != nullptr;
}

// The health a healing sector gives: its negated damage, which for the
// lowest int a script can set is one more than an int holds.
int HealingOf(int damageamount)
{
	return int(std::min<int64_t>(-int64_t(damageamount), INT_MAX));
}

// The damage half of a player's stay in a sector; false when the player is
// protected and nothing leaked through, which still lets the secret count.
void HurtPlayerInSector(player_t *player, sector_t *sector)
{
	AActor *pawn = player->mo;
	if (WearsIronFeet(pawn))
	{
		if (sector->Flags & kSectorDamageEndGodMode)
			player->cheats &= ~CHEAT_GODMODE;
		if (pr_playerinspecialsector() >= sector->leakydamage)
			return;
	}
	else if (sector->Flags & kSectorDamageEndGodMode)
		player->cheats &= ~CHEAT_GODMODE;

	if (sector->Flags & kSectorDamageHazard)
	{
		// Scripts set the amount as any int: the count wraps as a 32-bit
		// number does rather than overflow.
		player->hazardcount = int(uint32_t(player->hazardcount) + uint32_t(sector->damageamount));
		player->hazardtype = sector->damagetype;
		player->hazardinterval = sector->damageinterval;
		return;
	}
	if (level.time % sector->damageinterval != 0)
		return;
	if (!(player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)))
		P_DamageMobj(pawn, nullptr, nullptr, sector->damageamount, sector->damagetype);
	if ((sector->Flags & kSectorDamageEndLevel) && player->health <= 10 && (!deathmatch || !(dmflags & DF_NO_EXIT)))
		G_ExitLevel(0, false);
	if (sector->Flags & kSectorDamageSplash)
		P_HitWater(pawn, pawn->Sector, pawn->pos, false, true, true);
}

// The selection of P_SectorDamage by whether the actor is a player.
bool SectorDamageSelects(const AActor *actor, int flags)
{
	if (actor->player != nullptr)
		return (flags & DAMAGE_PLAYERS) != 0;
	return (flags & DAMAGE_NONPLAYERS) != 0;
}

// sector null: the actor is on a 3D floor, which DAMAGE_IN_AIR stands for.
void DamageActorInSector(AActor *actor, sector_t *sector, int amount, FName type, PClassActor *protectClass, int flags)
{
	const bool onFloor = sector != nullptr &&
	    std::fabs(actor->pos.Z - sector->floorplane.ZatPoint(actor->pos.X, actor->pos.Y)) < kSectorDamageFloorEpsilon;
	if (!(flags & DAMAGE_IN_AIR) && !onFloor && actor->waterlevel == 0)
		return;
	if (protectClass != nullptr && actor->FindInventory(protectClass, (flags & DAMAGE_SUBCLASSES_PROTECT) != 0) != nullptr)
		return;
	P_DamageMobj(actor, nullptr, nullptr, amount, type, (flags & DAMAGE_NO_ARMOR) ? HURT_BYPASS_ARMOUR : 0);
}

// The actors standing in the 3D floors the control sector makes: inside the
// control sector's planes there, or anywhere above the lower one with
// DAMAGE_IN_AIR.
void DamageAttachedSectors(sector_t *control, int amount, FName type, PClassActor *protectClass, int flags)
{
	for (sector_t *held : control->e->XFloor.attached)
	{
		for (AActor *actor = held->thinglist, *next; actor != nullptr; actor = next)
		{
			next = actor->snext;
			const double z1 = control->floorplane.ZatPoint(actor->pos.X, actor->pos.Y);
			const double z2 = control->ceilingplane.ZatPoint(actor->pos.X, actor->pos.Y);
			const double low = std::min(z1, z2), high = std::max(z1, z2);
			if (actor->pos.Z + actor->Height <= low)
				continue;
			if (!(flags & DAMAGE_IN_AIR) && actor->pos.Z > high + kSectorDamageFloorEpsilon)
				continue;
			if (!(actor->flags & MF_SHOOTABLE))
				continue;
			const bool selected = (flags & DAMAGE_NONPLAYERS) ? (actor->player == nullptr || (flags & DAMAGE_PLAYERS))
			                                                 : (actor->player != nullptr && (flags & DAMAGE_PLAYERS));
			if (!selected)
				continue;
			DamageActorInSector(actor, nullptr, amount, type, protectClass, flags | DAMAGE_IN_AIR);
		}
	}
}

} // namespace

void P_PlayerInSpecialSector(player_t *player, sector_t *sector)
{
	AActor *pawn = player->mo;
	if (pawn == nullptr)
		return;
	if (sector == nullptr)
	{
		sector = pawn->Sector;
		const double floor = sector->LowestFloorAt(pawn->pos.XY());
		if (std::fabs(pawn->pos.Z - floor) >= kSectorDamageFloorEpsilon && pawn->waterlevel == 0)
			return;
	}
	if (sector->damageinterval <= 0)
		sector->damageinterval = 32;

	if (sector->damageamount <= 0)
	{
		if (sector->damageamount < 0 && level.time % sector->damageinterval == 0)
			P_GiveBody(pawn, HealingOf(sector->damageamount), 100);
	}
	else
		HurtPlayerInSector(player, sector);

	if (sector->Flags & SECF_SECRET)
	{
		sector->Flags &= ~SECF_SECRET;
		P_GiveSecret(pawn, true, true, sector->sectornum);
	}
}

void P_PlayerOnSpecialFlat(player_t *player, int floorType)
{
	if (floorType < 0 || unsigned(floorType) >= Terrains.Size())
		return;
	const FTerrainDef &terrain = Terrains[floorType];
	if (terrain.DamageAmount == 0)
		return;
	// A mask of -1 would make the period 0 and 2147483647 would overflow it:
	// the period is formed wide, and a period of 0 never comes round.
	const int64_t period = int64_t(terrain.DamageTimeMask) + 1;
	if (period == 0 || level.time % period != 0)
		return;
	AActor *pawn = player->mo;
	if (pawn == nullptr)
		return;
	if (terrain.AllowProtection && WearsIronFeet(pawn))
		return;
	const int damage = P_DamageMobj(pawn, nullptr, nullptr, terrain.DamageAmount, terrain.DamageMOD);
	if (damage > 0 && terrain.Splash >= 0 && unsigned(terrain.Splash) < Splashes.Size())
		S_Sound(pawn, 0, Splashes[terrain.Splash].Sound, 1, 1.001f); // any free channel
}

void P_SectorDamage(int tag, int amount, FName type, PClassActor *protectClass, int flags)
{
	FSectorTagIterator it(tag);
	for (int secnum = it.Next(); secnum >= 0; secnum = it.Next())
	{
		sector_t *sec = &level.sectors[secnum];
		for (AActor *actor = sec->thinglist, *next; actor != nullptr; actor = next)
		{
			next = actor->snext;
			if ((actor->flags & MF_SHOOTABLE) && SectorDamageSelects(actor, flags))
				DamageActorInSector(actor, sec, amount, type, protectClass, flags);
		}
		DamageAttachedSectors(sec, amount, type, protectClass, flags);
	}
}
