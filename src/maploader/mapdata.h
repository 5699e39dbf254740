#pragma once
// An opened map: the lumps that make it up, by slot, wherever the map was
// found (marker lumps of the lump directory, a WAD stored in an archive, or
// a WAD file on disk).

#include <cstdint>
#include <memory>

class FileReader;
class FResourceFile;

// Slots of MapData::lumps. A text map uses slot 1 for TEXTMAP and slot 6 for
// YNODES.
enum
{
	ML_LABEL = 0,
	ML_THINGS = 1,
	ML_TEXTMAP = 1,
	ML_LINEDEFS = 2,
	ML_SIDEDEFS = 3,
	ML_VERTEXES = 4,
	ML_SEGS = 5,
	ML_SSECTORS = 6,
	ML_YNODES = 6,
	ML_NODES = 7,
	ML_SECTORS = 8,
	ML_REJECT = 9,
	ML_BLOCKMAP = 10,
	ML_BEHAVIOR = 11,
	ML_DIALOGUE = 12,
	ML_MAX = 13,
};

struct MapData
{
	struct MapLump
	{
		char Name[9] = {};
		std::unique_ptr<FileReader> Reader;
		// The lump directory's number for maps found through marker lumps;
		// -1 for maps read from an archive entry or a file.
		int LumpNum = -1;
	};

	MapData();
	~MapData();
	MapData(const MapData &) = delete;
	MapData &operator=(const MapData &) = delete;

	MapLump lumps[ML_MAX];
	bool behaviorPresent = false;
	bool encrypted = false;   // the marker's file stores scrambled data
	bool textMap = false;
	bool inDirectory = false; // found through marker lumps
	// The marker's or the archive entry's lump number; -1 for a "file:" map.
	int32_t lumpNumber = -1;
	// The reader the last Seek positioned; not owned.
	FileReader *current = nullptr;
	// The opened WAD of a map read from an archive entry or a file.
	std::unique_ptr<FResourceFile> archive;

	// The slot's length, 0 when it is empty.
	long Size(int slot) const;
	// Makes the slot's reader current, at its start.
	void Seek(int slot);
	// The whole slot into the buffer, which holds Size(slot) bytes.
	void Read(int slot, void *buffer);
	FileReader *Reader(int slot) const { return lumps[slot].Reader.get(); }

	// The MD5 digest that keys the compatibility table, GL nodes and the
	// node cache: TEXTMAP of a text map, or the label (when not empty),
	// THINGS, LINEDEFS, SIDEDEFS and SECTORS of a binary map; then BEHAVIOR.
	void GetChecksum(uint8_t cksum[16]);
};

// The map of that name, or null when there is none. A binary map without a
// required lump raises "'%s' not found in %s\n", or is null with justcheck.
// The caller deletes the result.
MapData *P_OpenMapData(const char *mapname, bool justcheck);
// Whether a map of that name exists in the loaded game data.
bool P_CheckMapData(const char *mapname);
