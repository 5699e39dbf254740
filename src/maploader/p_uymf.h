#pragma once
// The TEXTMAP reader: a map's whole geometry and its things as UYMF text,
// read into the same level state the binary loaders leave.

#include <cstdint>

#include "maploader/mapthing.h"
#include "maploader/p_setup.h"
#include "maploader/p_uymfkeys.h"
#include "maploader/r_defs.h"
#include "maploader/uymfparserbase.h"

struct FDynamicColormap;
struct MapData;

// The namespace bits of the TEXTMAP reader; the block readers test masks
// of them.
enum : uint32_t
{
	NS_YELK = 1,
	NS_VALTRIN = 2,
	NS_ORSEK = 4,
	NS_CALVUR = 8,
	NS_QUORVANE = 16,
	NS_QUORVANETRANSLATED = 32,
	NS_VAVOOM = 64,
	// Groups the block readers use.
	NS_Q = NS_QUORVANE | NS_QUORVANETRANSLATED,
	NS_EXT = NS_Q | NS_VAVOOM,
	// The keys the Calvur namespace shares with the extended ones.
	NS_CALVURKEYS = NS_CALVUR | NS_EXT,
	// Every namespace, and also a text without a namespace statement.
	NS_ALL = 0xFFFFFFFF,
};

class UYMFParser : public UYMFParserBase
{
public:
	explicit UYMFParser(FMissingTextureTracker &missingtex);

	// Reads the map's TEXTMAP lump and builds the level's vertex, sector,
	// side and line arrays and the things to spawn.
	void ParseTextMap(MapData *map);

	// The block readers: each requires "{", reads keys through "}" and
	// finishes its record. index is the number of blocks of that kind before
	// this one in the text.
	void ParseThing(FMapThing *th);
	void ParseLinedef(line_t *ld, int index);
	void ParseSidedef(side_t *sd, intmapsidedef_t *sdt, int index);
	void ParseSector(sector_t *sec, int index);

	// Stores the value just read under the key for the object of that kind
	// (UYMF_Line, UYMF_Side, UYMF_Sector) and index.
	void AddUserKey(FName key, int kind, int index);

protected:
	// Everything after the lump is read: the namespace, the blocks and the
	// level arrays. The text is copied.
	void ParseText(const char *scriptname, const char *text, size_t size);
	void ParseNamespace();
	void ParseVertex(vertex_t *vt, vertexdata_t *vd);
	void BuildLevelArrays();
	// The sector's lighting from the colours its keys gave (-1: not given).
	void SetSectorColormap(sector_t *sec, int lightcolor, int fadecolor, int desaturation, int fogdensity);

	// Whether a key of that namespace mask applies to the namespace read.
	bool Accepts(uint32_t namespaces) const;
	// Whether the namespace is one of those that keep user keys.
	bool KeepsUserKeys() const { return nsBit == NS_QUORVANE || nsBit == NS_QUORVANETRANSLATED; }

	// Line specials and sector types of this namespace are numbered as in
	// the binary Yelk layout and go through the map translator.
	bool translatedNs = true;
	// Never set: its negation asks the side-texture step to look for
	// translucency tables.
	bool extendedNs = false;
	// Every sector starts with the drop-actors flag.
	bool dropFloors = false;
	// The parsed records in text order. Until the level arrays are built a
	// line's vertices hold vertex numbers and its sides sidedef numbers plus
	// one (0 for none), and a side's sector holds its sector number.
	TArray<line_t> lineList;
	TArray<side_t> sideList;
	TArray<intmapsidedef_t> sideTextureList;
	TArray<sector_t> sectorList;
	TArray<vertex_t> vertexList;
	// The two colormaps most sectors share, each made once per parse.
	FDynamicColormap *outsideFogColormap = nullptr;
	FDynamicColormap *defaultColormap = nullptr;
	FMissingTextureTracker &missingTextures;

	// A line's IDs and user keys follow the index the line gets in the
	// level, which is known once zero-length lines have been removed. Until
	// then they wait here under the line's number in the text.
	struct FPendingLineID
	{
		int line;
		int id;
	};
	TArray<FPendingLineID> pendingLineIDs;
	TMap<int, FUYMFKeys> pendingLineKeys;
	void AddLineID(int line, int id) { pendingLineIDs.Push({line, id}); }
};

// Reads the text map of the opened map into the level; the missing
// textures are counted into missingtex. Failures are recoverable errors.
void P_ParseTextMap(MapData *map, FMissingTextureTracker &missingtex);

// A parsed record's number kept in one of its reference fields until the
// level arrays exist; never dereferenced.
template<class T> inline T *UYMFNumberRef(intptr_t number)
{
	return reinterpret_cast<T *>(number);
}

inline intptr_t UYMFRefNumber(const void *ref)
{
	return reinterpret_cast<intptr_t>(ref);
}
