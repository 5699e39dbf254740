#pragma once
// Damage dealt by sectors to whatever stands in them, and the secrets found
// in them.

#include "core/name.h"

class AActor;
class PClassActor;

// Bits of P_SectorDamage's flags.
enum
{
	DAMAGE_PLAYERS = 1,
	DAMAGE_NONPLAYERS = 2,
	DAMAGE_IN_AIR = 4,
	DAMAGE_SUBCLASSES_PROTECT = 8,
	DAMAGE_NO_ARMOR = 16,
};

// Hurts the shootable actors of every sector with the tag, and of the
// sectors holding 3D floors they control; an actor carrying protectClass
// (or, with DAMAGE_SUBCLASSES_PROTECT, a subclass) is spared.
void P_SectorDamage(int tag, int amount, FName type, PClassActor *protectClass, int flags);

// Counts a found secret for the level, and for the actor's player; the
// viewer is told when the settings let it. sectornum -1 names no sector.
void P_GiveSecret(AActor *actor, bool printmessage, bool playsound, int sectornum);
