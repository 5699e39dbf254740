#pragma once
// The per-map compatibility table: known maps, found by the MD5 digest of
// their lumps, that need options of their own or small repairs of their
// data after loading.

#include <cstdint>
#include <cstring>

#include "core/fstring.h"
#include "core/tarray.h"

struct MapData;

// Compatibility bits the table forces for the current map, on top of the
// console words; 0 for a map the table does not name.
extern int ii_compatflags;
extern int ii_compatflags2;

// Options that exist only per map, read directly by the code they concern.
enum
{
	BCOMPATF_SETSLOPEOVERFLOW = 0x1,    // slope setup keeps the old overflow
	BCOMPATF_RESETPLAYERSPEED = 0x2,    // arriving players get their class's speed
	BCOMPATF_VILEGHOSTS = 0x4,          // resurrected crushed monsters become ghosts
	BCOMPATF_IGNORETELEPORTTAGS = 0x8,  // teleporters ignore their sector tags
	BCOMPATF_REBUILDNODES = 0x20,       // the map's own nodes are not used
	BCOMPATF_LINKFROZENPROPS = 0x40,    // freezing stops the props of the sector too
	BCOMPATF_FLOATBOB = 0x100,          // bobbing things take the old z movement
	BCOMPATF_NOSLOPEID = 0x200,         // Plane_Align lines get no line ID
};
extern int ib_compatflags;

// The stream position of the current map's first fix-up command; -1 for
// none.
extern int ii_compatparams;

// A map's digest as four words; hashed by the first.
struct FMD5Holder
{
	uint32_t Words[4];

	const uint8_t *Bytes() const { return reinterpret_cast<const uint8_t *>(Words); }
	uint8_t *Bytes() { return reinterpret_cast<uint8_t *>(Words); }
	bool operator==(const FMD5Holder &other) const { return memcmp(Words, other.Words, sizeof(Words)) == 0; }
};

template<>
struct THashTraits<FMD5Holder>
{
	static hash_t Hash(const FMD5Holder &key) { return hash_t(key.Words[0]); }
	static bool Equal(const FMD5Holder &left, const FMD5Holder &right) { return left == right; }
};

// One map's entry: option words 0 (the compatflags bits), 1 (the
// compatflags2 bits) and 2 (ib_compatflags), and the stream position of its
// first fix-up command, -1 for none.
struct FCompatValues
{
	int CompatFlags[3];
	int ExtCommandIndex;
};

extern TMap<FMD5Holder, FCompatValues> BCompatMap;

// Command numbers of the fix-up stream; each is followed by its operands,
// one integer each, and a map's commands end with CP_END.
enum ECompatCommand
{
	CP_END,
	CP_CLEARFLAGS,
	CP_SETFLAGS,
	CP_SETSPECIAL,
	CP_CLEARSPECIAL,
	CP_SETACTIVATION,
	CP_SETSECTOROFFSET,
	CP_SETSECTORSPECIAL,
	CP_SETWALLYSCALE,
	CP_SETWALLTEXTURE,
	CP_SETTHINGXY,
	CP_SETTHINGZ,
	CP_SETTAG,
	CP_SETTHINGFLAGS,
	CP_SETVERTEX,
	CP_SETTHINGSKILLS,
	CP_SETSECTORTEXTURE,
	CP_SETSECTORLIGHT,
};

// The fix-up commands of every map in the table.
extern TArray<int> CompatParams;
// The texture names the commands refer to by index. Equal names, letter
// case included, share an entry; the list keeps its names across restarts.
extern TArray<FString> CompatTexNames;

// Reads "compatibility.txt" into the table, replacing what it held.
void ParseCompatibility();
// Sets the map words and the first command for the map about to be loaded.
void CheckCompatibility(MapData *map);
// Applies the current map's fix-up commands to the loaded lines, sides,
// sectors, vertices and things.
void SetCompatibilityParams();
