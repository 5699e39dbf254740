// Damage and death.

#include "core/m_random.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"

FRandom pr_damagemobj("ActorTakeDamage");

namespace
{

FVirtualSlot DieSlot = {"Die"};

} // namespace

// Until the death sequence is built, dying marks the actor a corpse with no
// health left.
void AActor::Die(AActor *, AActor *, int)
{
	flags |= MF_CORPSE;
	if (health > 0)
		health = 0;
}

void AActor::CallDie(AActor *source, AActor *inflictor, int dmgflags)
{
	if (VMFunction *func = FindScriptOverride(this, RUNTIME_CLASS(AActor), DieSlot))
		CallOverride(func, this, static_cast<DObject *>(source), static_cast<DObject *>(inflictor), dmgflags);
	else
		Die(source, inflictor, dmgflags);
}
