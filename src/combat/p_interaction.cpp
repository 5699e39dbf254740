// The entry to an actor's death, through a script class's own Die.

#include "core/m_random.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"

FRandom pr_damagemobj("ActorTakeDamage");

namespace
{

FVirtualSlot DieSlot = {"Die"};

} // namespace

void AActor::CallDie(AActor *source, AActor *inflictor, int dmgflags)
{
	if (VMFunction *func = FindScriptOverride(this, RUNTIME_CLASS(AActor), DieSlot))
		CallOverride(func, this, static_cast<DObject *>(source), static_cast<DObject *>(inflictor), dmgflags);
	else
		Die(source, inflictor, dmgflags);
}
