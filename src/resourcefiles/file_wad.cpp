// WAD files: a 12-byte header, the lumps' data and a directory of 16-byte
// entries. Namespaces come from marker lumps such as S_START and S_END, and
// a WAD with a player skin gets a namespace of its own.

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "core/files_decompress.h"
#include "core/tarray.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"

namespace
{

// The most an LZSS stream unpacks to per byte it reads: a two-byte
// back-reference yields at most 16 bytes.
constexpr uint64_t LZSS_MOST_PER_BYTE = 8;

// The next skin namespace. It only grows, also across restarts, so that a
// skin WAD loaded again never meets lumps of an older load in its space.
int NextSkinNamespace = NAMESPACE_FIRSTSKIN;

uint32_t SwapLong(uint32_t value)
{
	return __builtin_bswap32(value);
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// MAPxy or ExMy, with nothing above 0x7F after it.
bool IsMapName(const char *name)
{
	if (name[0] == 'M' && name[1] == 'A' && name[2] == 'P' && IsDigit(name[3]) && IsDigit(name[4]) && uint8_t(name[5]) < 0x80)
		return true;
	return name[0] == 'E' && IsDigit(name[1]) && name[2] == 'M' && IsDigit(name[3]) && uint8_t(name[4]) < 0x80;
}

} // namespace

class FWadFileLump : public FResourceLump
{
public:
	FileReader *GetReader() override;
	int GetFileOffset() override { return DataPos; }

	bool IsPacked = false;
	int DataPos = 0;

protected:
	int FillCache() override;
};

class FWadFile : public FResourceFile
{
public:
	using FResourceFile::FResourceFile;
	~FWadFile() override;

	bool Open(bool quiet) override;
	// Callers pass indices below LumpCount only.
	FResourceLump *GetLump(int index) override { return &LumpArray[index]; }

	void SetNamespace(const char *startmarker, const char *endmarker, namespace_t space, bool flathack = false);
	void SkinHack();

private:
	bool IsMarker(uint32_t lump, const char *marker) const;

	FWadFileLump *LumpArray = nullptr;
};

//==========================================================================
//
// FWadFileLump
//
//==========================================================================

FileReader *FWadFileLump::GetReader()
{
	if (IsPacked)
		return nullptr;
	OwnerFile->Stream->Seek(DataPos, SEEK_SET);
	return OwnerFile->Stream;
}

int FWadFileLump::FillCache()
{
	FileReader *stream = OwnerFile->Stream;
	const char *image = stream->GetBuffer();
	if (!IsPacked && image != nullptr && DataPos >= 0 && long(DataPos) + Size <= stream->GetWindowLength())
	{
		CacheData = const_cast<char *>(image) + DataPos;
		CacheRefs = -1;
		return -1;
	}

	stream->Seek(DataPos, SEEK_SET);
	if (IsPacked)
	{
		FileReaderLZSS lzss(*stream);
		ReadIntoCache(lzss, OwnerFile->FilePath);
	}
	else
	{
		ReadIntoCache(*stream, OwnerFile->FilePath);
	}
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FWadFile
//
//==========================================================================

FWadFile::~FWadFile()
{
	delete[] LumpArray;
}

bool FWadFile::Open(bool quiet)
{
	uint8_t header[12];
	Stream->Seek(0, SEEK_SET);
	Stream->Read(header, sizeof(header));
	uint32_t numlumps = ReadLittleLong(header + 4);
	uint32_t infotableofs = ReadLittleLong(header + 8);

	// In 64 bits, so that a huge lump count cannot wrap 16 x count round
	// into a directory that seems to fit.
	long length = Stream->GetWindowLength();
	auto fits = [length](uint32_t offset, uint32_t count) {
		return uint64_t(offset) + 16 * uint64_t(count) <= uint64_t(std::max(length, 0L));
	};
	bool bigendian = false;
	if (!fits(infotableofs, numlumps))
	{
		numlumps = SwapLong(numlumps);
		infotableofs = SwapLong(infotableofs);
		bigendian = true;
		if (!fits(infotableofs, numlumps))
			I_Error("Cannot load broken WAD file %s\n", FilePath);
	}
	LumpCount = numlumps;

	std::unique_ptr<uint8_t[]> directory(new uint8_t[size_t(numlumps) * 16]);
	Stream->Seek(long(infotableofs), SEEK_SET);
	long dirlength = long(numlumps) * 16;
	if (Stream->Read(directory.get(), dirlength) != dirlength)
		I_Error("Cannot load broken WAD file %s\n", FilePath);

	LumpArray = new FWadFileLump[numlumps];
	FLumpRangeCheck ranges(length);
	for (uint32_t i = 0; i < numlumps; i++)
	{
		const uint8_t *entry = directory.get() + 16 * size_t(i);
		FWadFileLump &lump = LumpArray[i];
		char name[9] = {};
		memcpy(name, entry + 8, 8);
		uppercopy(lump.ShortName, name);
		lump.ShortName[8] = '\0';
		// Console WADs mark LZSS-packed lumps with bit 7 of the first name
		// byte; it is cleared after upper-casing, so 0xE1 becomes 'a'.
		lump.IsPacked = (entry[8] & 0x80) != 0;
		lump.ShortName[0] &= 0x7f;
		lump.OwnerFile = this;

		uint32_t position = ReadLittleLong(entry);
		uint32_t size = ReadLittleLong(entry + 4);
		if (bigendian)
		{
			position = SwapLong(position);
			size = SwapLong(size);
		}
		if (lump.IsPacked)
			ranges.PlacePacked(lump.ShortName, position, size, LZSS_MOST_PER_BYTE, lump.DataPos, lump.Size);
		else
			ranges.Place(lump.ShortName, position, size, lump.DataPos, lump.Size);
	}

	// The base-game scan needs only the names.
	if (quiet)
		return true;

	if (!batchrun)
		Printf(", %d lumps\n", LumpCount);
	ranges.Report(FilePath, quiet);

	SetNamespace("S_START", "S_END", NAMESPACE_SPRITES);
	SetNamespace("F_START", "F_END", NAMESPACE_FLATS, true);
	SetNamespace("C_START", "C_END", NAMESPACE_COLORMAPS);
	SetNamespace("A_START", "A_END", NAMESPACE_ACS);
	SetNamespace("TX_START", "TX_END", NAMESPACE_TEXTURES);
	SetNamespace("V_START", "V_END", NAMESPACE_VOICES);
	SetNamespace("HI_START", "HI_END", NAMESPACE_HIRES);
	SetNamespace("VX_START", "VX_END", NAMESPACE_VOXELS);
	SkinHack();
	return true;
}

// SS_START, FF_END and the like count as their markers: the doubled letter
// was how old editors kept a block from replacing the base game's.
bool FWadFile::IsMarker(uint32_t lump, const char *marker) const
{
	const char *name = LumpArray[lump].ShortName;
	if (name[0] != marker[0])
		return false;
	return strcmp(name, marker) == 0 || (marker[1] == '_' && strcmp(name + 1, marker) == 0);
}

void FWadFile::SetNamespace(const char *startmarker, const char *endmarker, namespace_t space, bool flathack)
{
	struct Marker
	{
		int markertype; // 0 start, 1 end
		uint32_t index;
	};

	TArray<Marker> markers;
	int numstartmarkers = 0, numendmarkers = 0;
	for (uint32_t i = 0; i < LumpCount; i++)
	{
		if (IsMarker(i, startmarker))
		{
			markers.Push({ 0, i });
			numstartmarkers++;
		}
		else if (IsMarker(i, endmarker))
		{
			markers.Push({ 1, i });
			numendmarkers++;
		}
	}

	if (numstartmarkers == 0)
	{
		if (numendmarkers == 0)
			return;
		Printf("\034KWARNING: %s marker without corresponding %s found.\n", endmarker, startmarker);
		if (flathack)
		{
			// Old flat replacements often came without F_START: anything of
			// a flat's size before the end marker may be one.
			uint32_t end = markers.Last().index;
			for (uint32_t i = 0; i < end; i++)
			{
				if (LumpArray[i].Size == 4096)
				{
					LumpArray[i].Flags |= LUMPFLAG_MAYBEFLAT;
					DPrintf(3, "Marking %s as potential flat\n", LumpArray[i].ShortName);
				}
			}
		}
		return;
	}

	bool warned = false;
	unsigned i = 0;
	while (i < markers.Size())
	{
		if (markers[i].markertype != 0)
		{
			Printf("\034KWARNING: %s marker without corresponding %s found.\n", endmarker, startmarker);
			i++;
			continue;
		}

		uint32_t start = markers[i++].index;
		while (i < markers.Size() && markers[i].markertype == 0)
		{
			Printf("\034KWARNING: duplicate %s marker found.\n", startmarker);
			i++;
		}
		// Of a run of end markers the last one closes the block.
		while (i + 1 < markers.Size() && markers[i].markertype == 1 && markers[i + 1].markertype == 1)
		{
			Printf("\034KWARNING: duplicate %s marker found.\n", endmarker);
			i++;
		}

		uint32_t end;
		if (i >= markers.Size())
		{
			Printf("\034KWARNING: %s marker without corresponding %s found.\n", startmarker, endmarker);
			end = LumpCount;
		}
		else
		{
			end = markers[i++].index;
		}

		DPrintf(3, "Found %s block at (%d-%d)\n", startmarker, int(start), int(end));
		for (uint32_t j = start + 1; j < end; j++)
		{
			FWadFileLump &lump = LumpArray[j];
			if (lump.Space != NAMESPACE_GLOBAL)
			{
				if (!warned)
				{
					Printf("\034KWARNING: Overlapping namespaces found (lump %d)\n", int(j));
					warned = true;
				}
			}
			else if (space == NAMESPACE_SPRITES && lump.Size < 8)
			{
				// Empty sprite lumps would only produce broken frames.
				DPrintf(2, " Skipped empty sprite %s (lump %d)\n", lump.ShortName, int(j));
			}
			else
			{
				lump.Space = space;
			}
		}
	}
}

void FWadFile::SkinHack()
{
	bool skinned = false;
	bool hasmap = false;
	for (uint32_t i = 0; i < LumpCount; i++)
	{
		FWadFileLump &lump = LumpArray[i];
		if (strncmp(lump.ShortName, "S_SKIN", 6) == 0)
		{
			// Every skin definition answers to the same name.
			lump.ShortName[6] = lump.ShortName[7] = '\0';
			if (!skinned)
			{
				skinned = true;
				for (uint32_t j = 0; j < LumpCount; j++)
					LumpArray[j].Space = NextSkinNamespace;
				NextSkinNamespace++;
			}
		}
		if (IsMapName(lump.ShortName))
			hasmap = true;
	}
	if (skinned && hasmap)
	{
		Printf("\034HThe maps in %s will not be loaded because it has a skin.\n", FilePath);
		Printf("\034HYou should remove the skin from the wad to play these maps.\n");
	}
}

//==========================================================================
//
// The probe
//
//==========================================================================

FResourceFile *CheckWad(const char *filename, FileReader *reader, bool quiet)
{
	if (!ProbeSignature(reader, 12, "IWAD", 4) && !ProbeSignature(reader, 12, "PWAD", 4))
		return nullptr;
	return OpenProbedArchive<FWadFile>(filename, reader, quiet);
}
