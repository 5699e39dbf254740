// Explosions, thrust without damage, and damage by distance to the target.

#include <cstdlib>

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/numconv.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"

namespace
{

// Flags of A_Explode.
enum
{
	// Only XF_HURTSOURCE and XF_NOTMISSILE are passed on to P_RadiusAttack; XF_EXPLICITDAMAGETYPE
	// and XF_NOSPLASH are read by A_Explode itself.
	XF_HURTSOURCE = 0x1,
	XF_NOTMISSILE = 0x4,
	XF_EXPLICITDAMAGETYPE = 0x8,
	XF_NOSPLASH = 0x10,
};

// Flags of A_RadiusThrust and A_RadiusDamageSelf.
constexpr int RTF_THRUSTZ_AFFECTSOURCE = 0x4;
constexpr int RDSF_BFGDAMAGE = 0x1;

} // namespace

// A_Explode(int damage, int distance, int flags, bool alert, int fulldamagedistance, int nails,
// int naildamage, class pufftype, name damagetype) → int
int AActor_A_Explode(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	int damage = args.Int(0);
	int distance = args.Int(1);
	int flags = args.Int(2);
	bool alert = args.Bool(3);
	const int fulldmgdistance = args.Int(4);
	const int nails = args.Int(5);
	const int naildamage = args.Int(6);
	PClassActor *pufftype = args.Class(7);
	FName damagetype = args.Name(8);

	// A negative damage replaces the call's damage, distance, flags and alert alike; flags becomes
	// just XF_HURTSOURCE or 0, so the splash and damage type bits of the call are dropped too.
	if (damage < 0)
	{
		// The class's own explosion settings.
		damage = *static_cast<int *>(self->ScriptVar(NAME_ExplosionDamage, TypeSInt32));
		distance = *static_cast<int *>(self->ScriptVar(NAME_ExplosionRadius, TypeSInt32));
		flags = *static_cast<bool *>(self->ScriptVar(NAME_DontHurtShooter, TypeBool)) ? 0 : XF_HURTSOURCE;
		alert = false;
	}
	// A distance of zero or less takes the damage value, so damage 128 with distance 0 reaches 128
	// units.
	if (distance <= 0)
		distance = damage;

	// Nails go out at absolute angles, whatever way the actor faces.
	for (int i = 0; i < nails; i++)
	{
		// With 4 nails the shots go at 0, 90, 180 and 270 degrees; nails of zero or less fire
		// none, so the division is never reached.
		P_LineAttack(self, DAngle(i * 360.0 / nails), MISSILERANGE, DAngle(0.), naildamage, NAME_Hitscan, pufftype,
		    (self->flags & MF_MISSILE) ? LAF_TARGETISSOURCE : 0);
	}
	// With XF_EXPLICITDAMAGETYPE set, NAME_None stays as the damage type instead of taking the
	// actor's own.
	if (!(flags & XF_EXPLICITDAMAGETYPE) && damagetype == NAME_None)
		damagetype = self->DamageType;

	const int count = P_RadiusAttack(self, self->target, damage, distance, damagetype,
	    flags & (XF_HURTSOURCE | XF_NOTMISSILE), fulldmgdistance);
	if (!(flags & XF_NOSPLASH))
		P_CheckSplash(self, distance);
	if (alert && self->target != nullptr && self->target->player != nullptr)
		P_NoiseAlert(self->target, self, false, 0);
	return ActionReturnInt(rets, numrets, count);
}

// A_RadiusThrust(int force, int distance, int flags, int fullthrustdistance)
int AActor_A_RadiusThrust(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	int force = args.Int(0);
	int distance = args.Int(1);
	const int flags = args.Int(2);
	// Zero force becomes 128, and a distance of zero or less becomes the force's magnitude, so
	// force -64 reaches 64 units.
	if (force == 0)
		force = 128;
	if (distance <= 0)
		distance = std::abs(force);

	// The shooter is pushed by its own blast for the time of the blast.
	TGCPtr<AActor> source = self->target.Get();
	// The flag is cleared only when RTF_THRUSTZ_AFFECTSOURCE is clear and the source has it, and
	// only in that case set back after the attack.
	const bool restore = !(flags & RTF_THRUSTZ_AFFECTSOURCE) && source != nullptr &&
	    (source->flags2 & MF2_NODAMAGETHRUST);
	if (restore)
		source->flags2 &= ~MF2_NODAMAGETHRUST;
	// force goes in the damage slot with RADF_NODAMAGE added, and argument 3 is passed as the
	// full-thrust distance.
	P_RadiusAttack(self, self->target, force, distance, self->DamageType, flags | RADF_NODAMAGE, args.Int(3));
	P_CheckSplash(self, distance);
	if (restore && source != nullptr)
		source->flags2 |= MF2_NODAMAGETHRUST;
	return 0;
}

// A_RadiusDamageSelf(int damage, double distance, int flags, class flashtype)
int AActor_A_RadiusDamageSelf(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int damage = args.Int(0);
	const double distance = args.Float(1);
	const int flags = args.Int(2);
	PClassActor *flashtype = args.Class(3);

	AActor *target = self->target;
	if (target == nullptr)
		return 0;
	const double dist = (self->pos - target->PosRelative(self)).Length();
	// Written as a negated less-than, so a target at or beyond the distance, or a NaN comparison,
	// does nothing.
	if (!(dist < distance))
		return 0;

	// Getting here means distance is above zero, so the division has a nonzero divisor; damage
	// falls linearly, so damage 100, distance 200 and a target 50 away give 100 - 25 = 75.
	int amount = damage - TruncToInt32(dist * damage / distance);
	if (flags & RDSF_BFGDAMAGE)
	{
		// An amount of 75 then gives between 75 and 600; an amount of zero or less gives zero
		// rolls and a total of 0.
		const int rolls = amount;
		amount = 0;
		for (int i = 0; i < rolls; i++)
			amount += (pr_bfgselfdamage() & 7) + 1;
	}

	FName damagetype = NAME_BFGSplash;
	int dmgflags = 0;
	// A flash spawned a quarter of the target's height up lends its damage type and its buddha and
	// invulnerability bypasses; otherwise the type stays BFGSplash with no flags.
	if (flashtype != nullptr)
	{
		AActor *flash = AActor::StaticSpawn(flashtype,
		    DVector3(target->pos.X, target->pos.Y, target->pos.Z + target->Height / 4), ALLOW_REPLACE);
		if (flash != nullptr)
		{
			if (flash->flags5 & MF5_PUFFGETSOWNER)
				flash->target = self->target;
			damagetype = flash->DamageType;
			dmgflags = ((flash->flags7 & MF7_FOILBUDDHA) ? HURT_THROUGH_BUDDHA : 0) |
			    ((flash->flags3 & MF3_FOILINVUL) ? HURT_THROUGH_INVULNERABILITY : 0);
		}
	}
	const int dealt = P_DamageMobj(target, self, target, amount, damagetype, dmgflags, DAngle(0.));
	// Bleeding follows the damage actually dealt, or the planned amount when P_DamageMobj returns
	// zero or less.
	P_TraceBleed(dealt > 0 ? dealt : amount, target, self);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_Explode);
REGISTER_ACTION_NATIVE(AActor, A_RadiusThrust);
REGISTER_ACTION_NATIVE(AActor, A_RadiusDamageSelf);
