#pragma once
// The editor numbers of map things: each number's actor class, with the
// special and arguments a MAPINFO entry may give it.

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

#include <cstdint>
#include <type_traits>

class PClassActor;

// One resolved entry. SpecialNum: 1 to 25 for a special thing (the
// position in SpecialMapthingNames), -1 for a class entry that imposes
// nothing, -2 for a number the class declares itself, else the line special
// the entry imposes (0 for none).
struct FYelkEdEntry
{
	PClassActor *ActorClass; // null for a special thing
	int SpecialNum;
	int ArgsGiven; // how many leading arguments the entry imposes
	int ArgValues[5];
};

extern TMap<int, FYelkEdEntry> YelkEdMap;

// One entry as MAPINFO wrote it, before the classes exist.
struct MapinfoEdMapItem
{
	FName ClassName; // None for a special thing
	int16_t SpecialNum = 0;
	int8_t ArgsGiven = 0;
	int ArgValues[5] = {};
	FString SourceFile; // where it was defined, for the error messages
	int SourceLine = 0;
};

// The entries read from MAPINFO, until InitActorNumsFromMapinfo resolves them.
template<> struct IsRelocatable<MapinfoEdMapItem> : std::true_type {};
extern TMap<int, MapinfoEdMapItem> MapinfoEdMap;

// The special things by number, from 1: SpecialMapthingNames[n - 1].
extern const char *const SpecialMapthingNames[25];

// Fills YelkEdMap from MapinfoEdMap; unknown classes are reported and end
// in the recoverable error "%d unknown actor classes found".
void InitActorNumsFromMapinfo();
