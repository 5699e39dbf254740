// The least versions of the attack services: each records its call and
// answers from AttackStandIn, until the traces and blasts that do the work
// exist.

#include "playsim/p_attacks.h"

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

FAttackStandIn AttackStandIn;

AActor *P_SpawnMissileXYZ(DVector3 pos, AActor *source, AActor *dest, PClassActor *type, bool checkspawn,
    AActor *owner)
{
	StandInLog.Record("P_SpawnMissileXYZ", pos, source, dest, type, checkspawn, owner);
	return AttackStandIn.Missile;
}

AActor *P_SpawnMissileAngleZSpeed(AActor *source, double z, PClassActor *type, DAngle angle, double vz, double speed,
    AActor *owner, bool checkspawn)
{
	StandInLog.Record("P_SpawnMissileAngleZSpeed", source, source->pos, z, type, angle, vz, speed, owner, checkspawn);
	return AttackStandIn.Missile;
}

AActor *P_SpawnPlayerMissile(AActor *source, double x, double y, double z, PClassActor *type, DAngle angle,
    FTranslatedLineTarget *pLineTarget, AActor **MissileActor, bool nofreeaim, bool noautoaim, int aimflags)
{
	StandInLog.Record("P_SpawnPlayerMissile", source, x, y, z, type, angle, pLineTarget != nullptr,
	    MissileActor != nullptr, nofreeaim, noautoaim, aimflags);
	AttackStandIn.PlayerMissilePitch = source->pitch;
	if (pLineTarget != nullptr)
	{
		*pLineTarget = FTranslatedLineTarget();
		pLineTarget->linetarget = AttackStandIn.Victim;
		pLineTarget->unlinkedPortal = AttackStandIn.VictimUnlinked;
	}
	if (MissileActor != nullptr)
		*MissileActor = AttackStandIn.Missile;
	return AttackStandIn.Missile;
}

bool P_CheckMissileSpawn(AActor *missile, double maxdist)
{
	StandInLog.Record("P_CheckMissileSpawn", missile, maxdist);
	return AttackStandIn.MissileSpawnKept;
}
