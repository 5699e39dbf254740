// The least versions of the attack services: each records its call and
// answers from AttackStandIn, until the traces and blasts that do the work
// exist.

#include "playsim/p_attacks.h"

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

FAttackStandIn AttackStandIn;

bool P_CheckSplash(AActor *self, double distance)
{
	StandInLog.Record("P_CheckSplash", self, distance);
	return false;
}

AActor *P_SpawnPuff(AActor *source, PClassActor *pufftype, const DVector3 &pos, DAngle hitdir, DAngle particledir,
    int updown, int flags, AActor *vict)
{
	StandInLog.Record("P_SpawnPuff", source, pufftype, pos, hitdir, particledir, updown, flags, vict);
	return AttackStandIn.Puff;
}

void P_SpawnBlood(const DVector3 &pos, DAngle angle, int damage, AActor *originator)
{
	StandInLog.Record("P_SpawnBlood", pos, angle, damage, originator);
}
