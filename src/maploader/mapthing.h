#pragma once
// The things of a map as every map format hands them to the play
// simulation, and the player and deathmatch starts that spawning them
// registers.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
struct FYelkEdEntry;
struct MapData;

// Bits of FMapThing::flags.
enum : uint32_t
{
	MTF_AMBUSH = 0x8,
	MTF_DORMANT = 0x10,
	MTF_CLASS_MASK = 0xE0,      // the Orsek record's class bits, all set for Yelk things
	MTF_SINGLE = 0x100,
	MTF_COOPERATIVE = 0x200,
	MTF_DEATHMATCH = 0x400,
	MTF_SHADOW = 0x800,         // translucent
	MTF_ALTSHADOW = 0x1000,     // invisible
	MTF_FRIENDLY = 0x2000,
	MTF_STANDSTILL = 0x4000,
	MTF_SECRET = 0x80000,
};

// A loaded map thing. Values of 0 (or -1 where noted) keep the class's
// defaults when it is spawned.
struct FMapThing
{
	int32_t id;           // thing ID, 0 for none
	DVector3 pos;         // z is the height above the floor
	int16_t angle;        // degrees
	uint16_t skillmask;   // bit n: present on skill n
	uint16_t classmask;   // bit n: present for player class n + 1
	int16_t type;         // editor number
	FYelkEdEntry *edentry; // what the editor number stands for, null for nothing
	uint32_t flags;       // MTF_*
	int32_t special;
	int32_t args[5];
	int32_t conversation; // dialogue ID, used above 0
	double gravity;       // > 0 factor on the class's, < 0 its absolute value, 0 none
	double alpha;         // -1 keeps the class's
	uint32_t fillcolor;
	DVector2 scale;
	double health;        // > 0 factor on the class's, < 0 its absolute value
	int32_t score;
	int16_t pitch;
	int16_t roll;
	uint32_t renderstyle; // 14 keeps the class's
	int32_t floatbobphase; // 0 to 63 apply, -1 keeps the class's
};

// A player start (type = player number + 1) or a deathmatch start (type 0).
// In a playerstarts slot, type 0 means the map has no start for that player.
struct FPlayerStart
{
	DVector3 pos;
	int16_t angle = 0;
	int16_t type = 0;
};

constexpr int MAXPLAYERSTARTS = 8;

extern FPlayerStart playerstarts[MAXPLAYERSTARTS];
extern TArray<FPlayerStart> deathmatchstarts;
// Every player start of the map, for random starts.
extern TArray<FPlayerStart> AllPlayerStarts;

// A user variable a text map gives a thing.
struct FMapThingUserData
{
	FName Property; // None ends a thing's list
	int Value;
};

// The map's things from loading until they are spawned.
extern TArray<FMapThing> MapThingsConverted;
// Each thing's user variables one after another, each list ended by None.
extern TArray<FMapThingUserData> MapThingsUserData;
// From a thing's index to the start of its list in MapThingsUserData.
extern TMap<unsigned, unsigned> MapThingsUserDataIndex;

// The skill mask of a binary thing's skill bits: easy is skills 0 and 1,
// medium skill 2, hard skills 3 and 4.
int MakeSkill(int flags);

// THINGS of the Yelk layout (10-byte records) and of the Orsek layout
// (20-byte records), in place of MapThingsConverted's contents.
void P_LoadThings(MapData *map);
void P_LoadThings2(MapData *map);

// Spawns every converted thing in order, with its user variables.
void P_SpawnThings(int position);
// One thing of P_SpawnThings, without its user variables.
AActor *SpawnMapThing(int index, FMapThing *mt, int position);
