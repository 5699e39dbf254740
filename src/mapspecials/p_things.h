#pragma once
// Things spawned by number: the spawn numbers of the specials that spawn
// actors.

#include "core/tarray.h"

class AActor;
class PClass;
class PClassActor;

extern TMap<int, PClassActor *> SpawnableThings;

// The actors of the class near self (within distance, as the flags choose);
// counting gives their number, otherwise whether the flags' comparison with
// count holds.
int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting);
