// WAD files: header and directory in both byte orders, packed lumps, broken
// and damaged files, markers, skins and progress output.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/i_system.h"
#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"
#include "support/developer_level.h"

namespace
{

// The same bounded read of ShortName as in the directory tests, so an eight-character name is not
// read past.
std::string FileWadNameOf(const FResourceLump *lump)
{
	return std::string(lump->ShortName, strnlen(lump->ShortName, 8));
}

// Gathers the namespace of each lump in index order for comparing against an expected list.
std::vector<int> SpacesOf(FResourceFile *archive)
{
	std::vector<int> spaces;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		spaces.push_back(archive->GetLump(int(i))->Space);
	return spaces;
}

// Sets the global batchrun flag for one scope and restores the old value in the destructor, even
// when an assertion leaves early.
class BatchRun
{
public:
	explicit BatchRun(bool value) : Saved(batchrun) { batchrun = value; }
	~BatchRun() { batchrun = Saved; }

private:
	bool Saved;
};

// Returns the message of the CRecoverableError, or "(no error)" when the open succeeds, so one
// EXPECT_EQ shows which outcome happened. Any archive that is opened is dropped.
std::string FileWadErrorOf(const Bytes &bytes, const char *name)
{
	try
	{
		OpenFromMemory(bytes, name, true);
	}
	catch (CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

TEST(WadFileTest, LittleAndBigEndianFilesGiveTheSameLumps)
{
	Bytes red = PatternBytes(100, 1), green = PatternBytes(7, 2);
	// The first lump starts right after the 12-byte header, and the second at 12 + 100 = 112. The
	// marker has size 0. "e1m1" is upper-cased in both byte orders.
	for (bool big : { false, true })
	{
		WadBuilder builder;
		builder.Lump("PLAYPAL", red).Lump("e1m1", green).Marker("MAP01");
		if (big)
			builder.BigEndian();
		auto archive = OpenFromMemory(builder.Build(), "order.wad", true);
		ASSERT_NE(archive, nullptr) << big;
		ASSERT_EQ(archive->LumpCount, 3u);
		EXPECT_EQ(FileWadNameOf(archive->GetLump(0)), "PLAYPAL");
		EXPECT_EQ(FileWadNameOf(archive->GetLump(1)), "E1M1");
		EXPECT_EQ(FileWadNameOf(archive->GetLump(2)), "MAP01");
		EXPECT_EQ(archive->GetLump(0)->GetFileOffset(), 12);
		EXPECT_EQ(archive->GetLump(1)->GetFileOffset(), 112);
		EXPECT_EQ(LumpBytes(archive->GetLump(0)), red);
		EXPECT_EQ(LumpBytes(archive->GetLump(1)), green);
		EXPECT_EQ(archive->GetLump(2)->Size, 0);
		for (int i = 0; i < 3; i++)
		{
			const FResourceLump *lump = archive->GetLump(i);
			EXPECT_TRUE(lump->PathName.IsEmpty());
			EXPECT_EQ(lump->Flags, 0);
			EXPECT_EQ(lump->ShortName[8], '\0');
			// Each lump points back to the archive that made it.
			EXPECT_EQ(lump->OwnerFile, archive.get());
		}
	}
}

TEST(WadFileTest, AnEightCharacterNameFillsTheShortName)
{
	auto archive = OpenFromMemory(WadBuilder().Lump("ABCDEFGH", 4).Build(), "eight.wad", true);
	// Comparing 9 bytes also checks the terminator after an eight-character name.
	EXPECT_EQ(memcmp(archive->GetLump(0)->ShortName, "ABCDEFGH", 9), 0);
}

// A set high bit on the first name byte marks a packed lump. Size is the unpacked length, and the
// lump has no shared reader because it is decoded into its own buffer.
TEST(WadFileTest, PackedLumpsAreDecodedAndLoseTheirMarkBit)
{
	Bytes data = TextBytes("aaaaaaaaaabcbcbcbc this is packed text, zzzzzzzzzzzzzzzzzzzzzzzz!");
	TempDir dir;
	std::string path = WriteArchive(dir, "packed.wad", WadBuilder()
		.Packed("COLORMAP", data)
		.Packed("\xe1" "bc", data)
		.Lump("PLAIN", 16)
		.Build());
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	ASSERT_NE(archive, nullptr);

	FResourceLump *packed = archive->GetLump(0);
	EXPECT_EQ(FileWadNameOf(packed), "COLORMAP");
	EXPECT_EQ(packed->Size, int(data.size()));
	EXPECT_EQ(packed->GetReader(), nullptr);
	EXPECT_EQ(LumpBytes(packed), data);
	// Upper-casing comes before the bit is cleared.
	EXPECT_EQ(FileWadNameOf(archive->GetLump(1)), "aBC");
	// A plain lump in the same file still reads through the shared reader.
	EXPECT_NE(archive->GetLump(2)->GetReader(), nullptr);
}

TEST(WadFileTest, PackedDataThatEndsEarlyReadsAsZerosWithAWarning)
{
	// Half of a packed stream without its end marker; the entry still
	// claims all 64 bytes.
	Bytes data = PatternBytes(64, 3);
	Bytes stream = LzssPack(data, false);
	stream.resize(stream.size() / 2);
	// The file is built by hand: "PWAD", a count of 1, and a directory offset just past the
	// stream. Then comes one entry with offset 12, size 64 and a name whose first byte has the
	// packed bit.
	Bytes rebuilt = { 'P', 'W', 'A', 'D' };
	AppendLittle32(rebuilt, 1);
	AppendLittle32(rebuilt, uint32_t(12 + stream.size()));
	rebuilt.insert(rebuilt.end(), stream.begin(), stream.end());
	AppendLittle32(rebuilt, 12);
	AppendLittle32(rebuilt, 64);
	Bytes name = { 'S' | 0x80, 'H', 'O', 'R', 'T', 0, 0, 0 };
	rebuilt.insert(rebuilt.end(), name.begin(), name.end());

	PrintCapture capture;
	auto archive = OpenFromMemory(rebuilt, "cut.wad", true);
	FResourceLump *lump = archive->GetLump(0);
	const char *cache = lump->CacheLump();
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(lump->Size, 64);
	EXPECT_EQ(lump->CacheRefs, 1);
	// Whatever was decoded is kept, the rest is zero.
	size_t decoded = 0;
	// Counts how many leading bytes match the original data before the first difference.
	while (decoded < 64 && uint8_t(cache[decoded]) == data[decoded])
		decoded++;
	EXPECT_GT(decoded, 0u);
	EXPECT_LT(decoded, 64u);
	for (size_t i = decoded; i < 64; i++)
		EXPECT_EQ(cache[i], 0) << i;
	// One warning line is printed, naming the lump and the file.
	EXPECT_EQ(capture.Count("\034KWARNING: only "), 1) << capture.Text();
	EXPECT_EQ(capture.Count("lump SHORT in cut.wad"), 1) << capture.Text();
}

// Byte 4 holds the lump count and byte 8 the directory offset. For the big-endian cases both are
// stored swapped.
TEST(WadFileTest, ADirectoryOutsideTheFileInBothByteOrdersIsBroken)
{
	Bytes wad = WadBuilder().Lump("A", 4).Lump("B", 4).Build();
	struct Case
	{
		const char *what;
		uint32_t count;
		uint32_t offset;
		bool bigheader;
	} cases[] = {
		{ "offset past the end", 2, 0x00100000, false },
		{ "big-endian offset past the end", 2, 0x00100000, true },
		{ "count past the end", 1000, 28, false },
		// 16 x 0x10000000 wraps to 0 in 32 bits; swapped it is 16.
		{ "count whose directory size wraps", 0x10000000, 12, false },
		// Only the swapped header wraps.
		{ "count whose swapped directory size wraps", 0x10, 0x0C000000, false },
		{ "count of 0xF0000000", 0xF0000000, 0x20, false },
	};
	for (const Case &c : cases)
	{
		Bytes broken = wad;
		if (c.bigheader)
		{
			PutLittle32(broken, 4, __builtin_bswap32(c.count));
			PutLittle32(broken, 8, __builtin_bswap32(c.offset));
		}
		else
		{
			PutLittle32(broken, 4, c.count);
			PutLittle32(broken, 8, c.offset);
		}
		// Every case gives the same message, with the path exactly as passed.
		EXPECT_EQ(FileWadErrorOf(broken, "dir/broken.wad"), "Cannot load broken WAD file dir/broken.wad\n") << c.what;
	}
}

TEST(WadFileTest, ABigEndianHeaderIsTriedWhenTheLittleEndianOneDoesNotFit)
{
	Bytes wad = WadBuilder().BigEndian().Lump("ONE", 8).Lump("TWO", 3).Build();
	// Read little-endian the count is 0x02000000: the swap must happen.
	EXPECT_EQ(GetLittle32(wad, 4), 0x02000000u);
	auto archive = OpenFromMemory(wad, "big.wad", true);
	ASSERT_EQ(archive->LumpCount, 2u);
	EXPECT_EQ(archive->GetLump(1)->Size, 3);
	EXPECT_EQ(LumpBytes(archive->GetLump(1)), PatternBytes(3, 1));
}

TEST(WadFileTest, LumpsReachingPastTheEndAreCutToTheFile)
{
	// Four 10-byte lumps and a marker, each with one field damaged, except GOOD.
	Bytes wad = WadBuilder().Lump("GOOD", 10).Lump("PASTEND", 10).Lump("TOOLONG", 10).Lump("HUGE", 10).Marker("MARKER").Build();
	size_t length = wad.size();
	PutLittle32(wad, WadBuilder::EntryOffset(wad, 1), 0x40000000);     // offset past the end
	PutLittle32(wad, WadBuilder::EntryOffset(wad, 2) + 4, 100000);     // size past the end
	PutLittle32(wad, WadBuilder::EntryOffset(wad, 3) + 4, 0xFFFFFFFF); // size with bit 31
	PutLittle32(wad, WadBuilder::EntryOffset(wad, 4), 0xFFFFFFF0);     // a marker may point anywhere

	PrintCapture capture;
	auto archive = OpenFromMemory(wad, "damaged.wad", false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->GetLump(0)->Size, 10);
	// An offset past the end gives size 0. The too-long and 0xFFFFFFFF sizes are cut to the length
	// from their offset to the end. The zero-size marker with an outside offset stays 0.
	EXPECT_EQ(archive->GetLump(1)->Size, 0);
	FResourceLump *toolong = archive->GetLump(2);
	EXPECT_EQ(toolong->Size, int(length - toolong->GetFileOffset()));
	FResourceLump *huge = archive->GetLump(3);
	EXPECT_EQ(huge->Size, int(length - huge->GetFileOffset()));
	EXPECT_EQ(archive->GetLump(4)->Size, 0);

	// In a memory image the cache points into the image, never past it.
	const char *data = toolong->CacheLump();
	// The reference count here is -1, unlike the 1 of a load that copies the data.
	EXPECT_EQ(toolong->CacheRefs, -1);
	EXPECT_EQ(data, archive->Stream->GetBuffer() + toolong->GetFileOffset());
	EXPECT_LE(toolong->GetFileOffset() + toolong->Size, int(length));

	EXPECT_EQ(capture.Count("\034KWARNING: damaged.wad is damaged: lump PASTEND"), 1) << capture.Text();
	// Although three lumps were cut, only one WARNING line appears, naming PASTEND.
	EXPECT_EQ(capture.Count("WARNING"), 1) << capture.Text();

	// Opening the same damaged image quietly prints nothing.
	PrintCapture quiet;
	OpenFromMemory(wad, "damaged.wad", true);
	EXPECT_EQ(quiet.Text(), "");
}

TEST(WadFileTest, ACutLumpReadFromDiskIsTheBytesTheFileHolds)
{
	Bytes wad = WadBuilder().Lump("LAST", 40, 5).Build();
	size_t entry = WadBuilder::EntryOffset(wad, 0);
	// The size field of the only entry becomes 0xFFFFFFFF, so the lump is cut to the end of the
	// file.
	PutLittle32(wad, entry + 4, 0xFFFFFFFF);
	TempDir dir;
	std::string path = WriteArchive(dir, "cut.wad", wad);
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	FResourceLump *lump = archive->GetLump(0);
	// The lump runs from its offset to the end of the file, directory
	// included.
	Bytes expected(wad.begin() + 12, wad.end());
	EXPECT_EQ(lump->Size, int(expected.size()));
	EXPECT_EQ(LumpBytes(lump), expected);
}

// A packed size of 0x80000000 does not fit an int. Size becomes 0, CacheLump returns null, and a
// damage warning is printed.
TEST(WadFileTest, APackedSizeThatDoesNotFitAnIntBecomesZero)
{
	Bytes wad = WadBuilder().Packed("BIG", PatternBytes(20, 1)).Build();
	PutLittle32(wad, WadBuilder::EntryOffset(wad, 0) + 4, 0x80000000);
	PrintCapture capture;
	auto archive = OpenFromMemory(wad, "bigpacked.wad", false);
	EXPECT_EQ(archive->GetLump(0)->Size, 0);
	EXPECT_EQ(archive->GetLump(0)->CacheLump(), nullptr);
	EXPECT_EQ(capture.Count("\034KWARNING: bigpacked.wad is damaged: lump BIG"), 1) << capture.Text();
}

// An LZSS stream unpacks to at most 8 bytes per byte read, and it can read
// no further than the end of the file: a packed size beyond that is cut
// before anything is allocated for it.
TEST(WadFileTest, APackedSizeBeyondWhatTheFileCanUnpackIsCut)
{
	Bytes data = PatternBytes(20, 1);
	struct Case
	{
		const char *what;
		uint32_t offsetfield; // 0 keeps the lump's own offset
		uint32_t size;
		bool damaged;
	} cases[] = {
		{ "a gigabyte from a tiny file", 0, 0x40000000, true },
		{ "the largest int", 0, 0x7FFFFFFF, true },
		{ "data past the end", 0x00100000, 100, true },
		{ "exactly what the rest of the file can give", 0, 0, false },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Bytes wad = WadBuilder().Packed("BIG", data).Build();
		size_t entry = WadBuilder::EntryOffset(wad, 0);
		// A zero offset field keeps the lump's real offset. Otherwise the given offset is written
		// in place of it.
		uint32_t offset = c.offsetfield != 0 ? c.offsetfield : GetLittle32(wad, entry);
		// The most a packed stream can give is 8 bytes per remaining file byte, and 0 when the
		// offset is already past the end.
		uint64_t most = offset < wad.size() ? 8 * (wad.size() - offset) : 0;
		// The last case asks for exactly that limit, so nothing is cut and no warning is expected.
		uint32_t size = c.size != 0 ? c.size : uint32_t(most);
		PutLittle32(wad, entry, offset);
		PutLittle32(wad, entry + 4, size);

		PrintCapture capture;
		auto archive = OpenFromMemory(wad, "bigpacked.wad", false);
		FResourceLump *lump = archive->GetLump(0);
		EXPECT_EQ(uint64_t(lump->Size), std::min<uint64_t>(size, most));
		EXPECT_EQ(capture.Count("\034KWARNING: bigpacked.wad is damaged: lump BIG"), c.damaged ? 1 : 0) << capture.Text();
		// When anything was unpacked, its first 20 bytes must be the original data; the bytes
		// after them are not checked.
		if (lump->Size > 0)
		{
			Bytes got = LumpBytes(lump);
			ASSERT_GE(got.size(), data.size());
			EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
		}
	}
}

TEST(WadFileTest, QuietOpeningBuildsOnlyTheLumps)
{
	// Markers, a sprite, a skin lump and a map name: a quiet open must leave all five in namespace
	// 0.
	Bytes wad = WadBuilder().Marker("S_START").Lump("TROOA1", 20).Marker("S_END").Lump("S_SKIN1", 10).Lump("MAP01", 0).Build();
	PrintCapture capture;
	auto archive = OpenFromMemory(wad, "quiet.wad", true);
	EXPECT_EQ(SpacesOf(archive.get()), std::vector<int>(5, 0));
	// The skin name stays S_SKIN1, whereas a loud open renames skin lumps to S_SKIN.
	EXPECT_EQ(FileWadNameOf(archive->GetLump(3)), "S_SKIN1");
	EXPECT_EQ(capture.Text(), "");
}

TEST(WadFileTest, ProgressLineUnlessBatchRun)
{
	Bytes wad = WadBuilder().Lump("A", 1).Lump("B", 1).Lump("C", 1).Build();
	{
		PrintCapture capture;
		OpenFromMemory(wad, "progress.wad", false);
		EXPECT_EQ(capture.Text(), ", 3 lumps\n");
	}
	{
		BatchRun batch(true);
		PrintCapture capture;
		OpenFromMemory(wad, "progress.wad", false);
		EXPECT_EQ(capture.Text(), "");
	}
}

//==========================================================================
//
// Markers
//
//==========================================================================

TEST(WadMarkersTest, BlocksAndTheirWarnings)
{
	// Each case lists lump names with sizes, the namespace expected for each lump, and message
	// counts. A "WARNING" count of 0 asserts that no warning at all appeared.
	struct Case
	{
		const char *what;
		std::vector<std::pair<const char *, size_t>> lumps;
		std::vector<int> spaces;
		std::vector<std::pair<const char *, int>> messages;
	} cases[] = {
		{ "two sprite blocks",
			{ { "S_START", 0 }, { "TROOA1", 20 }, { "S_END", 0 }, { "X", 8 }, { "S_START", 0 }, { "POSSA1", 20 }, { "S_END", 0 } },
			{ 0, 1, 0, 0, 0, 1, 0 },
			{ { "WARNING", 0 } } },
		{ "duplicate start",
			{ { "S_START", 0 }, { "S_START", 0 }, { "TROOA1", 20 }, { "S_END", 0 } },
			{ 0, 0, 1, 0 },
			{ { "\034KWARNING: duplicate S_START marker found.\n", 1 }, { "WARNING", 1 } } },
		{ "duplicate end: the last one closes",
			{ { "S_START", 0 }, { "TROOA1", 20 }, { "S_END", 0 }, { "POSSA1", 20 }, { "S_END", 0 }, { "AFTER", 20 } },
			{ 0, 1, 0, 1, 0, 0 },
			{ { "\034KWARNING: duplicate S_END marker found.\n", 1 }, { "WARNING", 1 } } },
		{ "a small lump stays global in a sprite block",
			{ { "S_START", 0 }, { "TINY", 4 }, { "SEVEN", 7 }, { "EIGHT", 8 }, { "S_END", 0 } },
			{ 0, 0, 0, 1, 0 },
			{ { "WARNING", 0 } } },
		{ "start without end runs to the end of the file",
			{ { "X", 8 }, { "F_START", 0 }, { "FLAT1", 4096 }, { "FLAT2", 4096 } },
			{ 0, 0, 2, 2 },
			{ { "\034KWARNING: F_START marker without corresponding F_END found.\n", 1 } } },
		{ "end where a start is due",
			{ { "C_END", 0 }, { "C_START", 0 }, { "MAP1", 256 }, { "C_END", 0 } },
			{ 0, 0, 3, 0 },
			{ { "\034KWARNING: C_END marker without corresponding C_START found.\n", 1 }, { "WARNING", 1 } } },
		{ "a duplicate end marker becomes part of the block",
			{ { "C_START", 0 }, { "MAP1", 256 }, { "C_END", 0 }, { "C_END", 0 }, { "C_START", 0 }, { "MAP2", 256 }, { "C_END", 0 } },
			{ 0, 3, 3, 0, 0, 3, 0 },
			{ { "\034KWARNING: duplicate C_END marker found.\n", 1 }, { "WARNING", 1 } } },
		{ "doubled first letters count as markers",
			{ { "SS_START", 0 }, { "TROOA1", 20 }, { "SS_END", 0 }, { "FF_START", 0 }, { "FLAT", 4096 }, { "FF_END", 0 } },
			{ 0, 1, 0, 0, 2, 0 },
			{ { "WARNING", 0 } } },
		{ "two-letter markers match exactly only",
			{ { "TX_START", 0 }, { "TEX", 10 }, { "TTX_END", 0 }, { "LATE", 10 } },
			{ 0, 5, 5, 5 },
			{ { "\034KWARNING: TX_START marker without corresponding TX_END found.\n", 1 }, { "WARNING", 1 } } },
		{ "doubled voxel and hires markers are no markers",
			{ { "VVX_END", 0 }, { "HHI_END", 0 }, { "VX", 10 } },
			{ 0, 0, 0 },
			{ { "WARNING", 0 } } },
		{ "every namespace",
			{ { "C_START", 0 }, { "C", 1 }, { "C_END", 0 }, { "A_START", 0 }, { "A", 1 }, { "A_END", 0 }, { "TX_START", 0 }, { "T", 1 }, { "TX_END", 0 },
				{ "V_START", 0 }, { "V", 1 }, { "V_END", 0 }, { "VX_START", 0 }, { "VX", 1 }, { "VX_END", 0 } },
			{ 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 9, 0, 0, 11, 0 },
			{ { "WARNING", 0 } } },
		{ "overlapping blocks keep the first namespace and warn once per call",
			{ { "S_START", 0 }, { "F_START", 0 }, { "ONE", 4096 }, { "TWO", 4096 }, { "S_END", 0 }, { "F_END", 0 } },
			{ 0, 0, 1, 1, 2, 0 },
			{ { "\034KWARNING: Overlapping namespaces found (lump 2)\n", 1 }, { "Overlapping", 1 } } },
	};
	for (const Case &c : cases)
	{
		WadBuilder builder;
		// Lumps of size 0 act as markers; the builder lays out the rest in order.
		for (const auto &[name, size] : c.lumps)
			builder.Lump(name, size);
		PrintCapture capture;
		auto archive = OpenFromMemory(builder.Build(), "markers.wad", false);
		ASSERT_NE(archive, nullptr) << c.what;
		// Markers themselves stay in namespace 0. In the duplicate-end cases the last end closes
		// the block, so an earlier end marker becomes block content, as with the first C_END in
		// its case. Sprite lumps under 8 bytes stay global.
		EXPECT_EQ(SpacesOf(archive.get()), c.spaces) << c.what;
		for (const auto &[message, count] : c.messages)
			EXPECT_EQ(capture.Count(message), count) << c.what << ": " << message << "\n" << capture.Text();
	}
}

TEST(WadMarkersTest, FlatsBeforeALoneEndMarkerMayBeFlats)
{
	// Level 3 lets the per-lump developer messages through.
	DeveloperLevel level(3);
	PrintCapture capture;
	auto archive = OpenFromMemory(WadBuilder()
		.Lump("FLOOR1", 4096).Lump("SMALL", 100).Lump("FLOOR2", 4096).Marker("F_END").Lump("LATE", 4096)
		.Build(), "flats.wad", false);
	EXPECT_EQ(SpacesOf(archive.get()), std::vector<int>(5, 0));
	std::vector<int> flags;
	for (int i = 0; i < 5; i++)
		flags.push_back(archive->GetLump(i)->Flags);
	// Before a lone F_END, only the 4096-byte lumps are flagged. SMALL and the lump after the
	// marker are not, and namespaces stay 0.
	EXPECT_EQ(flags, (std::vector<int>{ LUMPFLAG_MAYBEFLAT, 0, LUMPFLAG_MAYBEFLAT, 0, 0 }));
	EXPECT_EQ(capture.Count("\034KWARNING: F_END marker without corresponding F_START found.\n"), 1) << capture.Text();
	EXPECT_EQ(capture.Count("Marking FLOOR1 as potential flat\n"), 1) << capture.Text();
	EXPECT_EQ(capture.Count("Marking FLOOR2 as potential flat\n"), 1);

	// Only the flat markers carry the hack.
	PrintCapture sprites;
	// The same layout with S_END flags nothing.
	archive = OpenFromMemory(WadBuilder().Lump("A", 4096).Marker("S_END").Build(), "s.wad", false);
	EXPECT_EQ(archive->GetLump(0)->Flags, 0);
}

TEST(WadMarkersTest, DeveloperMessagesFollowTheLevel)
{
	Bytes wad = WadBuilder().Marker("S_START").Lump("EMPTY", 0).Lump("TROOA1", 20).Marker("S_END").Build();
	{
		DeveloperLevel level(3);
		PrintCapture capture;
		OpenFromMemory(wad, "dev.wad", false);
		// The block range counts from the start marker to the end marker, lumps 0 to 3.
		EXPECT_EQ(capture.Count("Found S_START block at (0-3)\n"), 1) << capture.Text();
		EXPECT_EQ(capture.Count(" Skipped empty sprite EMPTY (lump 1)\n"), 1) << capture.Text();
	}
	{
		DeveloperLevel level(2);
		PrintCapture capture;
		OpenFromMemory(wad, "dev.wad", false);
		EXPECT_EQ(capture.Count("Found S_START"), 0) << capture.Text();
		// At level 2 the block message is gone, but the skipped-sprite message for the empty lump
		// remains.
		EXPECT_EQ(capture.Count(" Skipped empty sprite EMPTY (lump 1)\n"), 1) << capture.Text();
	}
	{
		DeveloperLevel level(0);
		PrintCapture capture;
		OpenFromMemory(wad, "dev.wad", false);
		// At level 0 only the progress line is left.
		EXPECT_EQ(capture.Text(), ", 4 lumps\n");
	}
}

//==========================================================================
//
// Skins
//
//==========================================================================

TEST(WadSkinTest, EachSkinWadGetsTheNextNamespaceAcrossRestarts)
{
	// The first wad has two skin lumps, S_SKIN1 and S_SKINXY, and both are renamed to S_SKIN.
	// Every lump of a skin wad, markers included, takes that wad's one namespace.
	Bytes first = WadBuilder().Lump("S_SKIN1", 10).Marker("S_START").Lump("PLAYA1", 20).Marker("S_END").Lump("S_SKINXY", 10).Build();
	Bytes second = WadBuilder().Lump("SNDX", 10).Lump("S_SKIN", 10).Build();

	auto a = OpenFromMemory(first, "a.wad", true, false);
	// Quiet opening leaves skins alone.
	EXPECT_EQ(a->GetLump(0)->Space, 0);

	int spaces[4];
	for (int round = 0; round < 2; round++)
	{
		auto one = OpenFromMemory(first, "one.wad", false);
		auto two = OpenFromMemory(second, "two.wad", false);
		// All lumps of each skin wad share the namespace of its first lump.
		EXPECT_EQ(SpacesOf(one.get()), std::vector<int>(5, one->GetLump(0)->Space));
		EXPECT_EQ(SpacesOf(two.get()), std::vector<int>(2, two->GetLump(0)->Space));
		spaces[2 * round] = one->GetLump(0)->Space;
		spaces[2 * round + 1] = two->GetLump(0)->Space;

		EXPECT_EQ(memcmp(one->GetLump(0)->ShortName, "S_SKIN\0\0", 9), 0);
		EXPECT_EQ(memcmp(one->GetLump(4)->ShortName, "S_SKIN\0\0", 9), 0);
	}
	// The four skin wads get consecutive namespaces over both rounds. Closing the archives between
	// rounds does not reset the numbering, so the second round goes on at spaces[0] + 2.
	EXPECT_GE(spaces[0], NAMESPACE_FIRSTSKIN);
	EXPECT_EQ(spaces[1], spaces[0] + 1);
	EXPECT_EQ(spaces[2], spaces[0] + 2);
	EXPECT_EQ(spaces[3], spaces[0] + 3);
}

TEST(WadSkinTest, MapsInASkinWadAreReported)
{
	struct Case
	{
		const char *map;
		bool reported;
	} cases[] = {
		{ "MAP01", true },
		{ "MAP99X", true },
		{ "E1M1", true },
		{ "E9M9ABC", true },
		{ "MAPXY", false },
		{ "MAP1", false },
		{ "E1MX", false },
		{ "E1M", false },
	};
	for (const Case &c : cases)
	{
		PrintCapture capture;
		OpenFromMemory(WadBuilder().Lump("S_SKIN", 10).Marker(c.map).Build(), "skinmap.wad", false);
		int expected = c.reported ? 1 : 0;
		EXPECT_EQ(capture.Count("\034HThe maps in skinmap.wad will not be loaded because it has a skin.\n"), expected) << c.map;
		EXPECT_EQ(capture.Count("\034HYou should remove the skin from the wad to play these maps.\n"), expected) << c.map;
	}

	// A map name with a high byte after it is no map.
	Bytes wad = WadBuilder().Lump("S_SKIN", 10).Marker("MAP01").Build();
	// Within an entry, the name starts at byte 8, and byte 5 of it is the one just after "MAP01".
	wad[WadBuilder::EntryOffset(wad, 1) + 8 + 5] = 0x80;
	PrintCapture capture;
	OpenFromMemory(wad, "skinmap.wad", false);
	EXPECT_EQ(capture.Count("The maps in"), 0);

	PrintCapture noskin;
	// Without a skin lump, maps raise no message.
	OpenFromMemory(WadBuilder().Marker("MAP01").Build(), "plain.wad", false);
	EXPECT_EQ(noskin.Count("The maps in"), 0);
}

} // namespace
