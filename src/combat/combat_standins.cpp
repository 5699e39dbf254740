// The least versions of melee reach and turning.

#include "actors/info.h"
#include "combat/combat_standins.h"

#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FCombatStandIn CombatStandIn;

bool P_HitFriend(AActor *self)
{
	StandInLog.Record("P_HitFriend", self);
	return CombatStandIn.FriendInTheWay;
}

void A_FaceTarget(AActor *self)
{
	StandInLog.Record("A_FaceTarget", self);
}

void A_Face(AActor *self, AActor *other, DAngle max_turn, DAngle max_pitch, DAngle ang_offset, DAngle pitch_offset,
    int flags, double z_add)
{
	StandInLog.Record("A_Face", self, other, max_turn, max_pitch, ang_offset, pitch_offset, flags, z_add);
}

void P_NoiseAlert(AActor *target, AActor *emitter, bool splash, double maxdist)
{
	StandInLog.Record("P_NoiseAlert", target, emitter, splash, maxdist);
}

void P_DaggerAlert(AActor *target, AActor *emitter)
{
	StandInLog.Record("P_DaggerAlert", target, emitter);
}

bool AActor::CheckMeleeRange()
{
	StandInLog.Record("AActor::CheckMeleeRange", this);
	return CombatStandIn.MeleeInReach;
}
