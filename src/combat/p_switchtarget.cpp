// Whether a hurt actor turns against whoever hurt it.

#include "combat/p_sight.h"
#include "core/m_random.h"
#include "gameflow/g_skill.h"
#include "playsim/actor.h"

static FRandom pr_switcher("SwitchTarget");

namespace
{

bool IsAlive(AActor *actor)
{
	return actor != nullptr && actor->health > 0;
}

// Two actors bound by a master of the other's exact class keep peace unless
// they hate each other by tid.
bool BoundByMaster(AActor *self, AActor *other)
{
	AActor *mine = self->master, *theirs = other->master;
	const bool bound = (IsAlive(mine) && mine->GetClass() == other->GetClass()) ||
	    (IsAlive(theirs) && theirs->GetClass() == self->GetClass());
	return bound && !self->IsHostile(other) && (other->tid != self->TIDtoHate || self->TIDtoHate == 0) &&
	    other->TIDtoHate == self->TIDtoHate;
}

bool RefusesSwitch(AActor *self, AActor *other)
{
	if (other == self || (other->flags7 & MF7_NEVERTARGET) || !(other->flags & MF_SHOOTABLE))
		return true;
	if ((self->flags4 & MF4_NOTARGETSWITCH) && IsAlive(self->target))
		return true;
	if (BoundByMaster(self, other))
		return true;
	if ((self->flags7 & MF7_NOINFIGHTSPECIES) && self->GetSpecies() == other->GetSpecies())
		return true;
	if ((other->flags3 & MF3_NOTARGET) && !self->IsHostile(other) &&
	    (other->tid != self->TIDtoHate || self->TIDtoHate == 0))
		return true;
	if (self->threshold != 0 && !(self->flags4 & MF4_QUICKTORETALIATE))
		return true;
	if (self->IsFriend(other))
		return true;
	const bool infightingOff = (self->flags5 & MF5_NOINFIGHTING) || G_SkillProperty(SKILLP_Infight) < 0;
	if (!(self->flags7 & MF7_FORCEINFIGHTING) && infightingOff && other->player == nullptr && !self->IsHostile(other))
		return true;
	if (self->TIDtoHate != 0 && self->TIDtoHate == other->TIDtoHate)
		return true;
	return other->player != nullptr && (self->flags4 & MF4_NOHATEPLAYERS);
}

} // namespace

bool AActor::OkayToSwitchTarget(AActor *other)
{
	if (RefusesSwitch(this, other))
		return false;
	// The target it was sent to hate holds it while it can see it, mostly.
	AActor *current = target;
	if (IsAlive(current) && TIDtoHate != 0 && current->tid == TIDtoHate)
	{
		if (pr_switcher() & 0x80)
			return true;
		return !P_CheckSight(this, current, 0);
	}
	return true;
}
