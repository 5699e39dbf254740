#pragma once
// The editor numbers of map things: each number's actor class, with the
// special and arguments a MAPINFO entry may give it.

#include "core/tarray.h"

class PClassActor;

struct FYelkEdEntry
{
	PClassActor *ActorClass;
	int SpecialNum;   // -2: the class's own editor number
	int ArgsGiven;
	int ArgValues[5];
};

extern TMap<int, FYelkEdEntry> YelkEdMap;
