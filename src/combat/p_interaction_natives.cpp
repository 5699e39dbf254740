// The script natives of damage, poison and death. A script override of DamageMobj
// or Die reaches the native behaviour through these.

#include "actors/actions/actionargs.h"
#include "combat/p_interaction.h"
#include "player/d_player.h"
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

// The player record's poison: the struct's natives, with the record as
// self. A null record is refused or left alone.

// bool PoisonPlayer(Actor inflictor, Actor source, int poison)
int _PlayerInfo_PoisonPlayer(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *player = static_cast<player_t *>(params[0].a);
	AActor *inflictor = VMReadObject<AActor>(params, defaults, numparams, 1);
	AActor *source = VMReadObject<AActor>(params, defaults, numparams, 2);
	const int poison = VMReadInt(params, defaults, numparams, 3);
	return ReturnInt(rets, numrets, player != nullptr && P_PoisonPlayer(player, inflictor, source, poison));
}

// void PoisonDamage(Actor source, int damage, bool playPainSound)
int _PlayerInfo_PoisonDamage(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *player = static_cast<player_t *>(params[0].a);
	AActor *source = VMReadObject<AActor>(params, defaults, numparams, 1);
	const int damage = VMReadInt(params, defaults, numparams, 2);
	const bool playPainSound = VMReadInt(params, defaults, numparams, 3) != 0;
	if (player != nullptr)
		P_PoisonDamage(player, source, damage, playPainSound);
	return 0;
}

REGISTER_ACTION_NATIVE(_PlayerInfo, PoisonPlayer);
REGISTER_ACTION_NATIVE(_PlayerInfo, PoisonDamage);
