// The least versions of melee reach, item drops and turning.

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

// Fires only at a target in sight with no reaction time left; the odds by
// distance come with the real range checks.
bool P_CheckMissileRange(AActor *actor)
{
	return actor->target != nullptr && actor->reactiontime == 0 && P_CheckSight(actor, actor->target, SIGHT_PASTSCRIPTBLOCKALL);
}

AActor *P_DropItem(AActor *source, PClassActor *type, int dropamount, int chance)
{
	StandInLog.Record("P_DropItem", source, static_cast<PClass *>(type), dropamount, chance);
	return CombatStandIn.Dropped;
}

void A_BossDeath(AActor *self)
{
	StandInLog.Record("A_BossDeath", self);
}

void A_Unblock(AActor *self, bool drop)
{
	StandInLog.Record("A_Unblock", self, drop);
}

// Nothing is killed yet: the level's monsters stay.
int P_Massacre(bool baddiesOnly)
{
	StandInLog.Record("P_Massacre", baddiesOnly);
	return 0;
}
