// The script natives of monster movement.

#include "combat/p_enemy.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

// bool MonsterMove()
ACTOR_NATIVE(MonsterMove)
{
	return NativeReturn(rets, numrets, P_Move(a.Self()));
}

// void NewChaseDir()
ACTOR_NATIVE(NewChaseDir)
{
	P_NewChaseDir(a.Self());
	return 0;
}

// void RandomChaseDir()
ACTOR_NATIVE(RandomChaseDir)
{
	P_RandomChaseDir(a.Self());
	return 0;
}
