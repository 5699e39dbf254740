#pragma once
// Things spawned by number: the spawn numbers of the specials that spawn
// actors.

#include "core/tarray.h"

class PClassActor;

extern TMap<int, PClassActor *> SpawnableThings;
