// Finding a map in the loaded game data. Until the map loader exists this
// answers only whether a map is there: a marker lump of the directory followed
// by the lumps of a map, or a WAD file stored as "maps/<name>.wad" or
// "maps/<name>.map" in an archive (only its signature is checked; the map
// loader opens it). The "file:" form of map names comes with the loader too.

#include "maploader/p_setup.h"

#include <strings.h>

#include <cstring>

#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"

namespace
{

struct FMapLump
{
	const char Name[9];
	bool Required;
};

// In the order the lumps of a binary map follow their marker; the first slot
// is the marker itself, never matched.
const FMapLump MapLumpInfo[] = {
	{ "", true },
	{ "THINGS", true },
	{ "LINEDEFS", true },
	{ "SIDEDEFS", true },
	{ "VERTEXES", true },
	{ "SEGS", false },
	{ "SSECTORS", false },
	{ "NODES", false },
	{ "SECTORS", true },
	{ "REJECT", false },
	{ "BLOCKMAP", false },
	{ "BEHAVIOR", false },
};
constexpr int ML_BEHAVIOR = 11;
constexpr int ML_COUNT = 12;

// The lump's 8-character name; past the end of the directory, empty.
void ShortName(char (&name)[9], int lump)
{
	memset(name, 0, sizeof(name));
	if (lump < Wads.GetNumLumps())
		Wads.GetLumpName(name, lump);
}

// A text map runs from TEXTMAP to ENDMAP.
bool CheckTextMap(const char *mapname, int lump)
{
	for (;; lump++)
	{
		if (lump >= Wads.GetNumLumps())
			I_Error("Invalid map definition for %s", mapname);
		if (strcasecmp(Wads.GetLumpFullName(lump), "ENDMAP") == 0)
			return true;
	}
}

// The lumps after a binary map's marker, matched in table order: optional
// ones may be missing, a missing required one means no map.
bool CheckBinaryMap(int lump)
{
	int position = 1;
	for (;; lump++)
	{
		char name[9];
		ShortName(name, lump);
		int entry = position;
		while (entry < ML_COUNT && strncasecmp(name, MapLumpInfo[entry].Name, 8) != 0)
		{
			if (MapLumpInfo[entry].Required)
				return false;
			entry++;
		}
		if (entry == ML_COUNT || entry == ML_BEHAVIOR)
			return true;
		position = entry + 1;
	}
}

bool CheckMarkerMap(const char *mapname, int marker)
{
	int next = marker + 1;
	if (next >= Wads.GetNumLumps() || Wads.GetLumpFile(next) != Wads.GetLumpFile(marker))
		return false;
	if (Wads.IsEncryptedFile(marker))
		return false;
	if (strcasecmp(Wads.GetLumpFullName(next), "TEXTMAP") == 0)
		return CheckTextMap(mapname, next + 1);
	return CheckBinaryMap(next);
}

bool CheckArchiveMap(int lump)
{
	if (Wads.LumpLength(lump) < 4)
		return false;
	char signature[4];
	FWadLump reader = Wads.OpenLumpNum(lump);
	if (reader.Read(signature, 4) != 4)
		return false;
	return memcmp(signature, "PWAD", 4) == 0 || memcmp(signature, "IWAD", 4) == 0;
}

} // namespace

bool P_CheckMapData(const char *mapname)
{
	int marker = strlen(mapname) < 9 ? Wads.CheckNumForName(mapname, NAMESPACE_GLOBAL) : -1;
	FString path;
	path.Format("maps/%s.wad", mapname);
	int wad = Wads.CheckNumForFullName(path);
	path.Format("maps/%s.map", mapname);
	int map = Wads.CheckNumForFullName(path);

	// Lump numbers grow with load order: the item loaded last wins.
	int archive = wad > map ? wad : map;
	if (marker < 0 || archive >= marker)
		return archive >= 0 && CheckArchiveMap(archive);
	return CheckMarkerMap(mapname, marker);
}
