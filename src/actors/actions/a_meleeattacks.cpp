// Melee attacks of monsters, and damage to the calling actor itself.

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "sound/s_sound.h"

namespace
{

// The melee step both melee actions share; false when the target is out of
// reach.
bool MeleeInReach(AActor *self, int damage, FSoundID meleesound, FName damagetype, bool bleed)
{
	if (!self->CheckMeleeRange())
		return false;
	S_Sound(self, CHAN_WEAPON, meleesound, 1, ATTN_NORM);
	if (damagetype == NAME_None)
		damagetype = NAME_Melee;
	int dealt = P_DamageMobj(self->target, self, self, damage, damagetype, 0, DAngle(0.));
	if (bleed)
		P_TraceBleed(dealt > 0 ? dealt : damage, self->target, self);
	return true;
}

} // namespace

// A_CustomMeleeAttack(int damage, sound meleesound, sound misssound, name damagetype, bool bleed)
int AActor_A_CustomMeleeAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	if (self->target == nullptr)
		return 0;
	A_FaceTarget(self);
	if (!MeleeInReach(self, args.Int(0), args.Sound(1), args.Name(3), args.Bool(4)))
		S_Sound(self, CHAN_WEAPON, args.Sound(2), 1, ATTN_NORM);
	return 0;
}

// A_CustomComboAttack(class missiletype, double spawnheight, int damage, sound meleesound, name damagetype,
// bool bleed): out of reach, the missile.
int AActor_A_CustomComboAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	if (self->target == nullptr)
		return 0;
	A_FaceTarget(self);
	if (MeleeInReach(self, args.Int(2), args.Sound(3), args.Name(4), args.Bool(5)))
		return 0;

	PClassActor *missiletype = args.Class(0);
	if (missiletype == nullptr)
		return 0;
	// The spawn function fires from 32 units above the actor's feet, so the
	// actor is raised for the call by the difference.
	const double raise = self->GetBobOffset() + args.Float(1) - 32;
	self->pos.Z += raise;
	AActor *missile = P_SpawnMissileXYZ(self->pos + DVector3(0., 0., 32.), self, self->target, missiletype, false);
	self->pos.Z -= raise;
	if (missile != nullptr)
	{
		if (missile->flags2 & MF2_SEEKERMISSILE)
			missile->tracer = self->target;
		P_CheckMissileSpawn(missile, self->radius);
	}
	return 0;
}

// A_DamageSelf(int amount, name damagetype, int flags, class filter, name species, int src, int inflict)
int AActor_A_DamageSelf(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *source = COPY_AAPTR(self, args.Int(5));
	AActor *inflictor = COPY_AAPTR(self, args.Int(6));
	DamageMatchingActor(self, args.Int(0), args.Name(1), args.Int(2), args.Class(3), args.Name(4), inflictor, source);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_CustomMeleeAttack);
REGISTER_ACTION_NATIVE(AActor, A_CustomComboAttack);
REGISTER_ACTION_NATIVE(AActor, A_DamageSelf);
