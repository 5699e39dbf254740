// The least versions of item drops and turning.

#include "actors/info.h"
#include "combat/combat_standins.h"

#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FCombatStandIn CombatStandIn;

void A_FaceTarget(AActor *self)
{
	StandInLog.Record("A_FaceTarget", self);
}

void A_Face(AActor *self, AActor *other, DAngle max_turn, DAngle max_pitch, DAngle ang_offset, DAngle pitch_offset,
    int flags, double z_add)
{
	StandInLog.Record("A_Face", self, other, max_turn, max_pitch, ang_offset, pitch_offset, flags, z_add);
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
