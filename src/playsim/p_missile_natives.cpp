// The script natives of the missile family. The actor a spawn native is
// called on is the shooter; a null shooter gives null, a null required
// actor aborts the script call.

#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_attacks.h"
#include "playsim/p_explodemissile.h"

// ExplodeMissile(line, target, onsky)
ACTOR_NATIVE(ExplodeMissile)
{
	P_ExplodeMissile(a.Self(), a.Pointer<line_t>(1), a.Object(2), a.Bool(3));
	return 0;
}

// PlaySpawnSound(missile)
ACTOR_NATIVE(PlaySpawnSound)
{
	AActor *spawner = a.Self();
	P_PlaySpawnSound(a.ObjectNotNull(1, "\"missile\""), spawner);
	return 0;
}

// CheckMissileSpawn(maxdist)
ACTOR_NATIVE(CheckMissileSpawn)
{
	return NativeReturn(rets, numrets, P_CheckMissileSpawn(a.Self(), a.Float(1)));
}

// SpawnMissileXYZ(pos, dest, type, checkspawn, owner)
ACTOR_NATIVE(SpawnMissileXYZ)
{
	AActor *source = a.Object(0);
	const DVector3 pos = a.Vec3(1);
	AActor *dest = a.ObjectNotNull(4, "\"dest\"");
	AActor *missile = P_SpawnMissileXYZ(pos, source, dest, a.Class(5), a.Bool(6), a.Object(7));
	return NativeReturnObject(rets, numrets, missile);
}

// SpawnMissileZ(z, dest, type)
ACTOR_NATIVE(SpawnMissileZ)
{
	AActor *source = a.Object(0);
	const double z = a.Float(1);
	AActor *dest = a.ObjectNotNull(2, "\"dest\"");
	return NativeReturnObject(rets, numrets, P_SpawnMissileZ(source, z, dest, a.Class(3)));
}

// SpawnMissile(dest, type, owner)
ACTOR_NATIVE(SpawnMissile)
{
	AActor *source = a.Object(0);
	AActor *dest = a.ObjectNotNull(1, "\"dest\"");
	return NativeReturnObject(rets, numrets, P_SpawnMissile(source, dest, a.Class(2), a.Object(3)));
}

// OldSpawnMissile(dest, type, owner)
ACTOR_NATIVE(OldSpawnMissile)
{
	AActor *source = a.Object(0);
	AActor *dest = a.ObjectNotNull(1, "\"dest\"");
	return NativeReturnObject(rets, numrets, P_OldSpawnMissile(source, a.Object(3), dest, a.Class(2)));
}

// SpawnSubMissile(type, target)
ACTOR_NATIVE(SpawnSubMissile)
{
	AActor *source = a.Object(0);
	PClassActor *type = a.Class(1);
	AActor *target = a.ObjectNotNull(2, "\"target\"");
	return NativeReturnObject(rets, numrets, P_SpawnSubMissile(source, type, target));
}

// SpawnMissileZAimed(z, dest, type)
ACTOR_NATIVE(SpawnMissileZAimed)
{
	AActor *source = a.Object(0);
	const double z = a.Float(1);
	AActor *dest = a.ObjectNotNull(2, "\"dest\"");
	return NativeReturnObject(rets, numrets, P_SpawnMissileZAimed(source, z, dest, a.Class(3)));
}

// SpawnMissileAngleZSpeed(z, type, angle, vz, speed, owner, checkspawn)
ACTOR_NATIVE(SpawnMissileAngleZSpeed)
{
	AActor *missile = P_SpawnMissileAngleZSpeed(a.Object(0), a.Float(1), a.Class(2), a.Angle(3), a.Float(4),
	    a.Float(5), a.Object(6), a.Bool(7));
	return NativeReturnObject(rets, numrets, missile);
}

namespace
{

// SpawnPlayerMissile(type, angle, x, y, z, pLineTarget, nofreeaim,
// noautoaim, aimflags): the missile that passed its spawn check, and the
// missile that was spawned whatever the check said. An angle of 1e37 or
// more is the shooter's own.
int AActor_SpawnPlayerMissile(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FNativeArgs a{params, defaults, numparams};
	AActor *source = a.Object(0);
	if (source == nullptr)
	{
		for (int i = 0; i < numrets && i < 2; i++)
			rets[i].SetObject(nullptr);
		return numrets < 2 ? numrets : 2;
	}
	double angle = a.Float(2);
	if (angle >= 1e37)
		angle = source->angle.Degrees;
	AActor *spawned = nullptr;
	AActor *missile = P_SpawnPlayerMissile(source, a.Float(3), a.Float(4), a.Float(5), a.Class(1), DAngle(angle),
	    a.Pointer<FTranslatedLineTarget>(6), &spawned, a.Bool(7), a.Bool(8), a.Int(9));
	if (numrets > 0)
		rets[0].SetObject(missile);
	if (numrets > 1)
		rets[1].SetObject(spawned);
	return numrets < 2 ? numrets : 2;
}

VMNativeFunction *AActor_SpawnPlayerMissile_VMPtr;
const AFuncDesc AActor_SpawnPlayerMissile_Desc = {"AActor", "SpawnPlayerMissile", AActor_SpawnPlayerMissile,
    &AActor_SpawnPlayerMissile_VMPtr};

} // namespace

AREG_RECORD(AActor_SpawnPlayerMissile_Desc);
