// Finding a map by name and opening the lumps that make it up.

#include "maploader/mapdata.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/cmdlib.h"
#include "core/i_error.h"
#include "core/md5.h"
#include "maploader/maplumps.h"
#include "resourcefiles/resourcefile.h"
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
constexpr int MapLumpCount = int(sizeof(MapLumpInfo) / sizeof(MapLumpInfo[0]));

// The lumps of a text map after TEXTMAP, and their slots.
const struct
{
	const char *Name;
	int Slot;
} TextMapLumps[] = {
	{ "YNODES", ML_YNODES },
	{ "BLOCKMAP", ML_BLOCKMAP },
	{ "REJECT", ML_REJECT },
	{ "DIALOGUE", ML_DIALOGUE },
	{ "BEHAVIOR", ML_BEHAVIOR },
};

// Where the map's lumps come from: the lump directory, or one opened WAD.
class FMapLumpSource
{
public:
	virtual ~FMapLumpSource() = default;
	virtual int Count() const = 0;
	// The 8-character name; empty past the last lump.
	virtual void ShortName(char (&name)[9], int lump) const = 0;
	virtual bool IsNamed(int lump, const char *name) const = 0;
	// A new reader, owned by the caller.
	virtual FileReader *Open(int lump) const = 0;
	// The lump directory's number, -1 for a lump of an archive.
	virtual int DirectoryNumber(int lump) const = 0;
};

class FDirectorySource : public FMapLumpSource
{
public:
	int Count() const override { return Wads.GetNumLumps(); }
	void ShortName(char (&name)[9], int lump) const override
	{
		memset(name, 0, sizeof(name));
		if (lump < Count())
			Wads.GetLumpName(name, lump);
	}
	bool IsNamed(int lump, const char *name) const override
	{
		return strcasecmp(Wads.GetLumpFullName(lump), name) == 0;
	}
	FileReader *Open(int lump) const override { return Wads.ReopenLumpNum(lump); }
	int DirectoryNumber(int lump) const override { return lump; }
};

class FArchiveSource : public FMapLumpSource
{
public:
	explicit FArchiveSource(FResourceFile *archive) : Archive(archive) {}
	int Count() const override { return int(Archive->LumpCount); }
	void ShortName(char (&name)[9], int lump) const override
	{
		memset(name, 0, sizeof(name));
		if (lump < Count())
			memcpy(name, Archive->GetLump(lump)->ShortName, 8);
	}
	bool IsNamed(int lump, const char *name) const override
	{
		return strncasecmp(Archive->GetLump(lump)->ShortName, name, 8) == 0;
	}
	FileReader *Open(int lump) const override { return Archive->GetLump(lump)->NewReader(); }
	int DirectoryNumber(int) const override { return -1; }

private:
	FResourceFile *Archive;
};

void FillSlot(MapData *map, int slot, const FMapLumpSource &source, int lump)
{
	MapData::MapLump &entry = map->lumps[slot];
	entry.Reader.reset(source.Open(lump));
	source.ShortName(entry.Name, lump);
	entry.LumpNum = source.DirectoryNumber(lump);
}

// A text map runs from TEXTMAP to ENDMAP; the lumps between fill their
// slots and any other name is skipped.
void OpenTextMap(MapData *map, const FMapLumpSource &source, int textmap, const char *mapname)
{
	map->textMap = true;
	FillSlot(map, ML_TEXTMAP, source, textmap);
	for (int lump = textmap + 1;; lump++)
	{
		if (lump >= source.Count())
			I_Error("Invalid map definition for %s", mapname);
		if (source.IsNamed(lump, "ENDMAP"))
			return;
		for (const auto &known : TextMapLumps)
		{
			if (source.IsNamed(lump, known.Name))
			{
				FillSlot(map, known.Slot, source, lump);
				if (known.Slot == ML_BEHAVIOR)
					map->behaviorPresent = true;
				break;
			}
		}
	}
}

// The lumps after a binary map's marker, matched in table order: optional
// ones may be missing, a missing required one means no map. False when a
// required lump is missing under justcheck.
bool OpenBinaryMap(MapData *map, const FMapLumpSource &source, int first, const char *mapname, bool justcheck)
{
	int position = 0;
	for (int lump = first;; lump++)
	{
		char name[9];
		source.ShortName(name, lump);
		int entry = position + 1;
		while (entry < MapLumpCount && strncasecmp(name, MapLumpInfo[entry].Name, 8) != 0)
		{
			if (MapLumpInfo[entry].Required)
			{
				if (justcheck)
					return false;
				I_Error("'%s' not found in %s\n", MapLumpInfo[entry].Name, mapname);
			}
			entry++;
		}
		if (entry == MapLumpCount)
			return true;
		position = entry;
		FillSlot(map, entry, source, lump);
		if (entry == ML_BEHAVIOR)
		{
			map->behaviorPresent = true;
			return true;
		}
	}
}

bool OpenMarkerMap(MapData *map, int marker, const char *mapname, bool justcheck)
{
	map->lumpNumber = marker;
	int next = marker + 1;
	if (next >= Wads.GetNumLumps() || Wads.GetLumpFile(next) != Wads.GetLumpFile(marker))
		return false;
	FDirectorySource source;
	FillSlot(map, ML_LABEL, source, marker);
	map->encrypted = Wads.IsEncryptedFile(marker);
	map->inDirectory = true;
	if (map->encrypted)
		return false;
	if (source.IsNamed(next, "TEXTMAP"))
	{
		OpenTextMap(map, source, next, mapname);
		return true;
	}
	return OpenBinaryMap(map, source, next, mapname, justcheck);
}

// A map stored as a WAD of its own, in the game data or on disk.
bool OpenArchiveMap(MapData *map, const char *mapname, bool justcheck)
{
	FResourceFile *archive = map->archive.get();
	char signature[4] = {};
	if (archive->Stream == nullptr || archive->Stream->Seek(0, SEEK_SET) != 0
	    || archive->Stream->Read(signature, 4) != 4
	    || (memcmp(signature, "PWAD", 4) != 0 && memcmp(signature, "IWAD", 4) != 0))
		return false;
	FArchiveSource source(archive);
	if (source.Count() == 0)
		return false;
	FillSlot(map, ML_LABEL, source, 0);
	if (source.Count() < 2)
		return true;
	if (source.IsNamed(1, "TEXTMAP"))
	{
		OpenTextMap(map, source, 1, mapname);
		return true;
	}
	return OpenBinaryMap(map, source, 1, mapname, justcheck);
}

// The archive entry that holds the map, when it was loaded after the
// marker (or there is no marker); -1 for none.
int FindArchiveEntry(const char *mapname, int marker)
{
	FString path;
	path.Format("maps/%s.wad", mapname);
	int wad = Wads.CheckNumForFullName(path);
	path.Format("maps/%s.map", mapname);
	int map = Wads.CheckNumForFullName(path);
	// Lump numbers grow with load order: the item loaded last wins.
	int archive = wad > map ? wad : map;
	return archive >= marker ? archive : -1;
}

bool OpenMap(MapData *map, const char *mapname, bool justcheck)
{
	if (strncasecmp(mapname, "file:", 5) == 0)
	{
		const char *path = mapname + 5;
		if (!FileExists(path))
			return false;
		map->archive.reset(FResourceFile::OpenResourceFile(path, nullptr, true));
		return map->archive != nullptr && OpenArchiveMap(map, mapname, justcheck);
	}

	int marker = strlen(mapname) < 9 ? Wads.CheckNumForName(mapname, NAMESPACE_GLOBAL) : -1;
	int entry = FindArchiveEntry(mapname, marker);
	if (entry < 0 && marker >= 0)
		return OpenMarkerMap(map, marker, mapname, justcheck);
	if (entry < 0)
		return false;

	map->lumpNumber = entry;
	FileReader *reader = Wads.ReopenLumpNum(entry);
	map->archive.reset(FResourceFile::OpenResourceFile(Wads.GetLumpFullName(entry), reader, true));
	if (map->archive == nullptr)
	{
		delete reader;
		return false;
	}
	return OpenArchiveMap(map, mapname, justcheck);
}

} // namespace

MapData::MapData() = default;

// The slots' readers may read from the archive, so they go first.
MapData::~MapData()
{
	for (MapLump &lump : lumps)
		lump.Reader.reset();
	archive.reset();
}

long MapData::Size(int slot) const
{
	FileReader *reader = Reader(slot);
	return reader != nullptr ? reader->GetWindowLength() : 0;
}

void MapData::Seek(int slot)
{
	current = Reader(slot);
	if (current != nullptr)
		current->Seek(0, SEEK_SET);
}

void MapData::Read(int slot, void *buffer)
{
	Seek(slot);
	if (current != nullptr)
		current->Read(buffer, Size(slot));
}

void MapData::GetChecksum(uint8_t cksum[16])
{
	MD5Context md5;
	auto feed = [&](int slot) {
		Seek(slot);
		if (current != nullptr)
			md5.Update(current, unsigned(Size(slot)));
	};
	if (textMap)
	{
		feed(ML_TEXTMAP);
	}
	else
	{
		if (Size(ML_LABEL) > 0)
			feed(ML_LABEL);
		for (int slot : {ML_THINGS, ML_LINEDEFS, ML_SIDEDEFS, ML_SECTORS})
			feed(slot);
	}
	if (behaviorPresent)
		feed(ML_BEHAVIOR);
	md5.Final(cksum);
}

MapData *P_OpenMapData(const char *mapname, bool justcheck)
{
	auto map = std::make_unique<MapData>();
	if (!OpenMap(map.get(), mapname, justcheck))
		return nullptr;
	return map.release();
}

bool P_CheckMapData(const char *mapname)
{
	std::unique_ptr<MapData> map(P_OpenMapData(mapname, true));
	return map != nullptr;
}

TArray<uint8_t> ReadMapLump(MapData *map, int slot)
{
	TArray<uint8_t> data;
	data.Resize(unsigned(map->Size(slot)));
	if (data.Size() > 0)
		map->Read(slot, data.Data());
	return data;
}
