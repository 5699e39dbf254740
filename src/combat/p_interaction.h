#pragma once
// The damage pipeline.

#include "core/name.h"
#include "core/vectors.h"

class AActor;

// Flags of P_DamageMobj.
enum EDmgFlags
{
	DMG_NO_ARMOR = 0x1,
	DMG_NO_PROTECT = 0x100,      // no protection by inventory items
	DMG_THRUSTLESS = 0x4,
	DMG_FORCED = 0x8,
	DMG_NO_FACTOR = 0x10,
	DMG_FOILINVUL = 0x40,
	DMG_FOILBUDDHA = 0x80,
};

// The damage dealt; 0 or less when none.
int P_DamageMobj(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags = 0,
    DAngle angle = DAngle(0.));

// Starts poisoning the victim; true when it took the poison.
bool P_PoisonMobj(AActor *victim, AActor *inflictor, AActor *source, int damage, int duration, int period,
    FName type);

struct player_t;
// Adds poison to a player.
void P_PoisonPlayer(player_t *player, AActor *poisoner, AActor *source, int poison);
// One dose of a poisoned player's poison from source, with the pain sound
// when playPainSound is set.
void P_PoisonDamage(player_t *player, AActor *source, int damage, bool playPainSound);
