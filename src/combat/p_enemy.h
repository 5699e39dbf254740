#pragma once
// Monster sight, hearing and turning.

#include "combat/p_sight.h"
#include "core/vectors.h"

class AActor;
class PClassActor;

// Flags of A_Face: which part of the other actor to aim at.
enum
{
	FAF_BOTTOM = 0x1,
	FAF_MIDDLE = 0x2,
	FAF_TOP = 0x4,
};

// Whether a friend of self stands in its line of fire to its target.
bool P_HitFriend(AActor *self);
// Turns self toward its target.
void A_FaceTarget(AActor *self);
// Turns self toward other. A turn limit of 0 is none; a pitch limit above
// 180 leaves the pitch alone and 0 is none.
void A_Face(AActor *self, AActor *other, DAngle max_turn = DAngle(0.), DAngle max_pitch = DAngle(270.),
    DAngle ang_offset = DAngle(0.), DAngle pitch_offset = DAngle(0.), int flags = 0, double z_add = 0);
// Wakes the monsters that can hear emitter.
void P_NoiseAlert(AActor *target, AActor *emitter, bool splash = false, double maxdist = 0);
// Drops an item of the class from source by chance (out of 255; -1
// always), with that amount (-1: the item's own); the item, or null.
AActor *P_DropItem(AActor *source, PClassActor *type, int dropamount, int chance);
// The alert of a quiet melee weapon around the actor it hit.
void P_DaggerAlert(AActor *target, AActor *emitter);
// Runs the level's boss-death actions once every boss of the actor's kind is
// dead.
void A_BossDeath(AActor *self);
// Makes a dying actor non-blocking and, with drop, drops its items.
void A_Unblock(AActor *self, bool drop);
