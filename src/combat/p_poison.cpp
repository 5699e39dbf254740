// Poison: a dose recorded in a hit actor for its own tick to spend, and a
// player's poison counter, spent one dose at a time past armour and most of
// the damage pipeline.

#include <algorithm>
#include <cstdint>

#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "playsim/actor.h"

EXTERN_CVAR(Float, sv_damagefactorplayer)

namespace
{

// Poison arithmetic wraps as the 32-bit machine's did.
int PoisonWrappingAdd(int a, int b)
{
	// Adding as unsigned makes overflow wrap rather than being undefined; for example, INT_MAX + 1
	// gives INT_MIN.
	return int(uint32_t(a) + uint32_t(b));
}

bool PlayerShielded(const player_t *player, bool telefrag)
{
	// A telefrag gets past invulnerability and ordinary god mode, but never past CHEAT_GODMODE2.
	if (!telefrag && ((player->mo->flags2 & MF2_INVULNERABLE) || (player->cheats & CHEAT_GODMODE)))
		return true;
	return (player->cheats & CHEAT_GODMODE2) != 0;
}

} // namespace

void P_PoisonMobj(AActor *target, AActor *inflictor, AActor *source, int damage, int duration, int period,
    FName type)
{
#ifdef THYRREL_TEST_HOOKS
	if (DamageTestHooks.PoisonMobjObserver != nullptr)
		DamageTestHooks.PoisonMobjObserver(target, inflictor, source, damage, duration, period, type);
#endif
	if (target == nullptr)
		return;
	const int inflictorFlags3 = inflictor != nullptr ? inflictor->flags3 : 0;
	const int inflictorFlags6 = inflictor != nullptr ? inflictor->flags6 : 0;
	// An invulnerable target refuses the dose unless the inflictor has POISONALWAYS; FOILINVUL
	// helps only against a target that is not a player.
	if (!(inflictorFlags6 & MF6_POISONALWAYS) && (target->flags2 & MF2_INVULNERABLE) &&
	    (target->player != nullptr || !(inflictorFlags3 & MF3_FOILINVUL)))
		return;
	// The poisoner, type and period are always overwritten; only damage and duration can
	// accumulate.
	target->Poisoner = source;
	target->PoisonDamageTypeReceived = type;
	target->PoisonPeriodReceived = period;
	// Additive: an existing 10 plus a new 5 gives 15; otherwise the new 5 replaces it.
	target->PoisonDamageReceived = (inflictorFlags6 & MF6_ADDITIVEPOISONDAMAGE)
	    ? PoisonWrappingAdd(target->PoisonDamageReceived, damage)
	    : damage;
	target->PoisonDurationReceived = (inflictorFlags6 & MF6_ADDITIVEPOISONDURATION)
	    ? PoisonWrappingAdd(target->PoisonDurationReceived, duration)
	    : duration;
}

bool P_PoisonPlayer(player_t *player, AActor *inflictor, AActor *source, int poison)
{
#ifdef THYRREL_TEST_HOOKS
	if (DamageTestHooks.PoisonPlayerObserver != nullptr)
		DamageTestHooks.PoisonPlayerObserver(player, inflictor, source, poison);
	if (DamageTestHooks.PoisonPlayerReplacement != nullptr)
		return DamageTestHooks.PoisonPlayerReplacement(player, inflictor, source, poison);
#endif
	if (player == nullptr || player->mo == nullptr)
		return false;
	if ((player->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)) || (player->mo->flags2 & MF2_INVULNERABLE))
		return false;
	// Damage from a teammate is scaled by the level's team damage and truncated: 7 at 0.5 becomes
	// 3.
	if (source != nullptr && source != player->mo && player->mo->IsTeammate(source))
		poison = TruncToInt32(poison * level.teamdamage);
	// True is returned even when the scaled dose is zero or less and nothing is added.
	if (poison > 0)
	{
		player->poisoncount = PoisonWrappingAdd(player->poisoncount, poison);
		player->poisoner = source;
		if (inflictor != nullptr)
		{
			player->poisontype = inflictor->DamageType;
			// Without a pain type, the damage type stands in for it.
			player->poisonpaintype = inflictor->PainType != NAME_None ? inflictor->PainType : inflictor->DamageType;
		}
		else
			player->poisontype = player->poisonpaintype = NAME_None;
		// The cap is applied after the wrapping add: 90 plus 30 gives 100.
		player->poisoncount = std::min(player->poisoncount, 100);
	}
	return true;
}

void P_PoisonDamage(player_t *player, AActor *source, int damage, bool playPainSound)
{
#ifdef THYRREL_TEST_HOOKS
	if (DamageTestHooks.PoisonDamageObserver != nullptr)
		DamageTestHooks.PoisonDamageObserver(player, source, damage, playPainSound);
	if (DamageTestHooks.PoisonDamageReplacement != nullptr)
	{
		DamageTestHooks.PoisonDamageReplacement(player, source, damage, playPainSound);
		return;
	}
#endif
	if (player == nullptr || player->mo == nullptr)
		return;
	AActor *pawn = player->mo;
	const bool telefrag = damage >= TELEFRAG_DAMAGE;
	if (pawn->health <= 0 || PlayerShielded(player, telefrag))
		return;
	// No threshold here: a dose of 1 is scaled too.
	damage = TruncToInt32(damage * G_SkillProperty(SKILLP_DamageFactor) * double(*sv_damagefactorplayer));
	damage = pawn->GetModifiedDamage(player->poisontype, damage, true);
	damage = pawn->ApplyDamageFactor(player->poisontype, damage);
	if (damage <= 0)
		return;
	// Asks for just enough health to survive: with 30 damage and 20 health it requests 30 − 20 + 1
	// = 11.
	if (damage >= player->health && (G_SkillProperty(SKILLP_AutoUseHealth) || *deathmatch) && player->morphTics == 0)
		P_AutoUseHealth(player, PoisonWrappingAdd(int(uint32_t(damage) - uint32_t(player->health)), 1));

	player->health = int(uint32_t(player->health) - uint32_t(damage));
	// Below 50 outside deathmatch, Calvur health is tried first. Only the player record's health
	// is floored at 0; the body's health below is not.
	if (player->health < 50)
	{
		if (!*deathmatch)
			P_AutoUseCalvurHealth(player);
		player->health = std::max(player->health, 0);
	}
	player->attacker = source;
	pawn->health = int(uint32_t(pawn->health) - uint32_t(damage));
	if (pawn->health <= 0)
	{
		const int cheats = player->cheats;
		// A telefrag overrides CHEAT_BUDDHA and MF7_BUDDHA but not CHEAT_BUDDHA2. Both health
		// values are set back to 1.
		if ((((cheats & CHEAT_BUDDHA) || (pawn->flags7 & MF7_BUDDHA)) && !telefrag) || (cheats & CHEAT_BUDDHA2))
		{
			pawn->health = player->health = 1;
			return;
		}
		// The dose that killed is kept in special1. The death's damage type is set from the poison
		// only when the player is not morphed.
		pawn->special1 = damage;
		if (player->morphTics == 0)
			pawn->DamageType = player->poisontype;
		pawn->CallDie(source, source, 0);
		return;
	}
	// At most once every 64 map tics, and only when the body has a pain state for the poison's
	// pain type.
	if (playPainSound && (level.maptime & 63) == 0)
	{
		if (FState *pain = pawn->FindState(NAME_Pain, player->poisonpaintype))
			pawn->SetState(pain);
	}
}
