// The least versions of the attack services: each records its call and
// answers from AttackStandIn, until the traces and blasts that do the work
// exist.

#include "playsim/p_attacks.h"

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

FAttackStandIn AttackStandIn;

AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    PClassActor *pufftype, int flags, FTranslatedLineTarget *victim, int *actualdamage)
{
	StandInLog.Record("P_LineAttack", t1, angle, distance, pitch, damage, damageType, pufftype, flags);
	if (victim != nullptr)
	{
		*victim = FTranslatedLineTarget();
		victim->linetarget = AttackStandIn.Victim;
		victim->sourceAngle = AttackStandIn.SourceAngle;
		victim->attackAngle = angle;
	}
	if (actualdamage != nullptr)
		*actualdamage = AttackStandIn.ActualDamage;
	return (flags & LAF_NOINTERACT) ? AttackStandIn.PlacedPuff : AttackStandIn.Puff;
}

void P_RailAttack(FRailParams *p)
{
	StandInLog.Record("P_RailAttack", p->source, p->damage, p->offset_xy, p->offset_z, p->color1, p->color2,
	    p->maxdiff, p->flags, p->puff, p->angleoffset, p->pitchoffset, p->distance, p->duration, p->sparsity,
	    p->drift, p->spawnclass, p->SpiralOffset, p->limit);
}

int P_RadiusAttack(AActor *spot, AActor *source, int damage, int distance, FName damageType, int flags,
    int fulldamagedistance)
{
	StandInLog.Record("P_RadiusAttack", spot, source, damage, distance, damageType, flags, fulldamagedistance);
	return AttackStandIn.RadiusCount;
}

bool P_CheckSplash(AActor *self, double distance)
{
	StandInLog.Record("P_CheckSplash", self, distance);
	return false;
}

AActor *P_SpawnPuff(AActor *source, PClassActor *pufftype, const DVector3 &pos, DAngle hitdir, DAngle particledir,
    int updown, int flags, AActor *vict)
{
	StandInLog.Record("P_SpawnPuff", source, pufftype, pos, hitdir, particledir, updown, flags, vict);
	return nullptr;
}

void P_SpawnBlood(const DVector3 &pos, DAngle angle, int damage, AActor *originator)
{
	StandInLog.Record("P_SpawnBlood", pos, angle, damage, originator);
}

void P_TraceBleed(int damage, AActor *target, AActor *missile)
{
	StandInLog.Record("P_TraceBleed", damage, target, missile);
}

void P_TraceBleed(int damage, AActor *target)
{
	StandInLog.Record("P_TraceBleed", damage, target);
}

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

AActor *P_RoughMonsterSearch(AActor *mo, int distance, bool onlyseekable, bool frontonly)
{
	StandInLog.Record("P_RoughMonsterSearch", mo, distance, onlyseekable, frontonly);
	return AttackStandIn.Found;
}
