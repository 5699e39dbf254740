// Things spawned by number.

#include "mapspecials/p_things.h"

TMap<int, PClassActor *> SpawnableThings;
