// The least versions of item drops, boss deaths and the massacre.

#include "actors/info.h"
#include "combat/combat_standins.h"

#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FCombatStandIn CombatStandIn;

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
