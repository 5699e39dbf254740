// The script natives of damage, poison and death. A script override of DamageMobj
// or Die reaches the native behaviour through these.

#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

// int DamageMobj(Actor inflictor, Actor source, int damage, Name damagetype, int flags, double angle)
ACTOR_NATIVE(DamageMobj)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets,
	    P_DamageMobjNative(self, a.Object(1), a.Object(2), a.Int(3), a.Name(4), a.Int(5), a.Float(6)));
}

// Die(Actor source, Actor inflictor, int dmgflags): the native virtual, so
// that a native subclass's own death still runs under a script class.
ACTOR_NATIVE(Die)
{
	a.Self()->Die(a.Object(1), a.Object(2), a.Int(3));
	return 0;
}

// PoisonMobj(Actor inflictor, Actor source, int damage, int duration, int period, Name type)
ACTOR_NATIVE(PoisonMobj)
{
	AActor *self = a.Self();
	AActor *inflictor = a.ObjectNotNull(1, "\"inflictor\"");
	P_PoisonMobj(self, inflictor, a.Object(2), a.Int(3), a.Int(4), a.Int(5), a.Name(6));
	return 0;
}
