// A hit roll by distance in place of a traced shot.

#include <cmath>

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/numconv.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "sound/s_sound.h"

namespace
{

enum
{
	WAF_NORANDOM = 0x1,
	WAF_USEPUFF = 0x2,
};

// A target facing the shooter this closely may dodge.
constexpr double DodgeAngle = 360. / 16.875;

// The shot at a target in sight; the sound plays whatever the shot does.
void Shoot(AActor *self, AActor *target, int flags, double snipe, int maxdamage, int blocksize, int pointblank,
    int longrange, double runspeed, PClassActor *pufftype)
{
	A_FaceTarget(self);
	const bool dodge = P_CheckSight(target, self, 0) &&
	    std::fabs((target->angle - target->AngleTo(self)).Normalized180().Degrees) < DodgeAngle;

	// No block size gives no distance in blocks, and no shot.
	if (blocksize <= 0)
		return;
	const DVector3 tpos = target->PosRelative(self);
	const double dist = std::max(std::fabs(tpos.X - self->pos.X), std::fabs(tpos.Y - self->pos.Y)) * snipe;
	const int blocks = TruncToInt32(dist / blocksize);

	int hitchance = runspeed > target->Vel.LengthSquared() ? 256 : 160;
	hitchance -= blocks * (dodge ? 16 : 8);
	if (target->flags & MF_SHADOW)
		hitchance >>= 2;
	if (pr_cabullet() >= hitchance)
		return;

	const DAngle angle = target->AngleTo(self);
	const DVector3 hitpos = target->pos + DVector3(target->radius * angle.Cos(), target->radius * angle.Sin(),
	    target->Height / 2);
	int damage = maxdamage;
	if (!(flags & WAF_NORANDOM))
	{
		// The roll stays drawn even when it cannot give a damage.
		if (maxdamage <= 0)
			return;
		damage = (pr_cabullet() % maxdamage) + 1;
	}
	if (dist >= pointblank)
		damage >>= 1;
	if (dist >= longrange)
		damage >>= 1;

	FName mod = NAME_None;
	bool spawnblood = !((target->flags & MF_NOBLOOD) || (target->flags2 & (MF2_INVULNERABLE | MF2_DORMANT)));
	if ((flags & WAF_USEPUFF) && pufftype != nullptr)
	{
		AActor *puffdefaults = GetDefaultByType(pufftype->GetReplacement());
		mod = puffdefaults->DamageType;
		if ((puffdefaults->flags2 & MF2_THRUGHOST) && (target->flags3 & MF3_GHOST))
			damage = 0;
		if (!spawnblood)
			P_SpawnPuff(self, pufftype, hitpos, angle, angle, 0);
	}
	else if (target->flags3 & MF3_GHOST)
	{
		damage >>= 2;
	}
	if (damage <= 0)
		return;
	const int dealt = P_DamageMobj(target, self, self, damage, mod, HURT_NO_KNOCKBACK, DAngle(0.));
	if (spawnblood)
	{
		const int bled = dealt > 0 ? dealt : damage;
		P_SpawnBlood(hitpos, angle, bled, target);
		P_TraceBleed(bled, target, self);
	}
}

} // namespace

// A_KelvanmoorAttack(int flags, sound sound, double snipe, int maxdamage, int blocksize, int pointblank,
// int longrange, double runspeed, class pufftype)
int AActor_A_KelvanmoorAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *target = self->target;
	if (target == nullptr || !P_CheckSight(self, target, 0))
		return 0;
	Shoot(self, target, args.Int(0), args.Float(2), args.Int(3), args.Int(4), args.Int(5), args.Int(6),
	    args.Float(7), args.Class(8));
	S_Sound(self, CHAN_WEAPON, args.Sound(1), 1, ATTN_NORM);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_KelvanmoorAttack);
