// Whether a monster's target is within melee reach, whether a missile
// attack is worth it from here, and whether a friend stands in the way.

#include "combat/p_enemy.h"
#include "combat/p_sight.h"
#include "core/m_random.h"
#include "gameflow/g_skill.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

static FRandom pr_checkmissilerange("CheckMissileRange");
static FRandom pr_defect("Defect");

namespace
{

// Actors standing in such a sector never attack.
bool StandsInNoAttackSector(const AActor *actor)
{
	return actor->Sector != nullptr && (actor->Sector->Flags & SECF_NOATTACK);
}

// The target every range test starts from; none in a no-attack sector, and
// none when a script made the actor its own target: nothing attacks itself.
AActor *RangeCheckTarget(AActor *actor)
{
	AActor *target = actor->target;
	if (target == nullptr || target == actor || StandsInNoAttackSector(actor))
		return nullptr;
	return target;
}

// Neither stands wholly above the other.
bool MeleeHeightsOverlap(const AActor *actor, const AActor *target)
{
	return !(target->pos.Z > actor->pos.Z + actor->Height) && !(actor->pos.Z > target->pos.Z + target->Height);
}

// int(d) for the comparison with a chance of at most 255, without
// converting a distance beyond int's range: every value at or above the
// chance compares alike, and so does every value at or below -1.
int TruncatedMissileDistance(double dist, int chance)
{
	if (dist >= chance)
		return chance;
	if (!(dist > -1))
		return -1;
	return int(dist);
}

// A monster its target just hurt answers at once; a friendly one is slower
// to turn on a friend.
bool MissileAnswersTheHit(AActor *actor, AActor *target)
{
	actor->flags &= ~MF_JUSTHIT;
	if (!(actor->flags & MF_FRIENDLY))
		return true;
	if (target->health <= 0)
		return false;
	if (!actor->IsFriend(target))
		return true;
	if (target->player == nullptr && (target->flags & MF_JUSTHIT))
		return false;
	return pr_defect() > 128;
}

} // namespace

bool AActor::CheckMeleeRange()
{
	AActor *pl = RangeCheckTarget(this);
	if (pl == nullptr)
		return false;
	if (Distance2D(pl) >= meleerange + pl->radius)
		return false;
	// A goal is reached by distance alone.
	if (pl == goal)
		return true;
	if (!(flags5 & MF5_NOVERTICALMELEERANGE) && !MeleeHeightsOverlap(this, pl))
		return false;
	if (IsFriend(pl))
		return false;
	return P_CheckSight(this, pl, 0);
}

bool P_CheckMeleeRange2(AActor *actor)
{
	AActor *pl = RangeCheckTarget(actor);
	if (pl == nullptr)
		return false;
	const double dist = actor->Distance2D(pl);
	if (dist >= 128 || dist < actor->meleerange + pl->radius)
		return false;
	if (!MeleeHeightsOverlap(actor, pl))
		return false;
	if (actor->IsFriend(pl))
		return false;
	return P_CheckSight(actor, pl, 0);
}

bool AActor::SuggestMissileAttack(double dist)
{
	if (maxtargetrange > 0 && dist > maxtargetrange)
		return false;
	if (MeleeState != nullptr && dist < meleethreshold)
		return false;
	if (flags4 & MF4_MISSILEMORE)
		dist *= 0.5;
	if (flags4 & MF4_MISSILEEVENMORE)
		dist *= 0.125;
	const int chance = int(MinMissileChance * G_SkillProperty(SKILLP_Aggressiveness));
	return int(pr_checkmissilerange()) >= TruncatedMissileDistance(dist, chance);
}

bool P_CheckMissileRange(AActor *actor)
{
	AActor *target = RangeCheckTarget(actor);
	if (target == nullptr || !P_CheckSight(actor, target, SIGHT_PASTSCRIPTBLOCKALL))
		return false;
	if (actor->flags & MF_JUSTHIT)
		return MissileAnswersTheHit(actor, target);
	if (actor->reactiontime != 0)
		return false;
	if (actor->IsFriend(target))
		return false;
	if ((actor->flags & MF_FRIENDLY) && P_HitFriend(actor))
		return false;
	double dist = actor->Distance2D(target) - 64;
	// Without a melee attack the missile is all it has.
	if (actor->MeleeState == nullptr)
		dist -= 128;
	return actor->SuggestMissileAttack(dist);
}

bool P_HitFriend(AActor *self)
{
	AActor *target = self->target;
	if (!(self->flags & MF_FRIENDLY) || target == nullptr)
		return false;
	FTranslatedLineTarget t;
	P_AimLineAttack(self, self->AngleTo(target), self->Distance2D(target), &t, DAngle(0.), AIM_NO_SMART);
	if (t.linetarget != nullptr && t.linetarget != target)
		return self->IsFriend(t.linetarget);
	return false;
}

// bool CheckMeleeRange()
ACTOR_NATIVE(CheckMeleeRange)
{
	return NativeReturn(rets, numrets, a.Self()->CheckMeleeRange());
}

// bool CheckMeleeRange2()
ACTOR_NATIVE(CheckMeleeRange2)
{
	return NativeReturn(rets, numrets, P_CheckMeleeRange2(a.Self()));
}

// bool CheckMissileRange()
ACTOR_NATIVE(CheckMissileRange)
{
	return NativeReturn(rets, numrets, P_CheckMissileRange(a.Self()));
}

// bool HitFriend()
ACTOR_NATIVE(HitFriend)
{
	return NativeReturn(rets, numrets, P_HitFriend(a.Self()));
}
