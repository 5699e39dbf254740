/*
 * Checks how a map is opened from loaded files and what the resulting MapData exposes. The
 * fixture's Load registers WADs, zips or RFF files built in memory, and Open finds a name as a
 * lump marker, as an archive entry under maps/, or as a file: path on disk. Each test then reads
 * the slot table through Reader, Size, Read and Seek, or compares GetChecksum with an MD5 of the
 * lumps it should cover. A missing or incomplete map gives null, while a malformed one raises an
 * error that ErrorOf captures as text.
 */
#include "maploader/mapdata.h"

#include <cstring>

#include "core/md5.h"
#include "maploader/maploader_testing.h"

namespace
{

using OpenMapTest = MapLoaderTest;

// Joins byte runs in the order given, to build the exact input a checksum is expected to hash.
Bytes Concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// The map's 16 checksum bytes as a fixed-length string, so zero bytes inside are kept and it
// compares directly with the Digest of raw bytes.
std::string Digest(MapData *map)
{
	uint8_t digest[16];
	map->GetChecksum(digest);
	return std::string(reinterpret_cast<char *>(digest), 16);
}

// The MD5 of plain bytes, the reference that each map checksum is checked against.
std::string Digest(const Bytes &bytes)
{
	MD5Context md5;
	md5.Update(bytes.data(), unsigned(bytes.size()));
	uint8_t digest[16];
	md5.Final(digest);
	return std::string(reinterpret_cast<char *>(digest), 16);
}

// Sizes the buffer from the slot first, so one Read fills the whole lump.
Bytes SlotBytes(MapData *map, int slot)
{
	Bytes bytes(size_t(map->Size(slot)));
	map->Read(slot, bytes.data());
	return bytes;
}

// A text map's lumps after its marker.
WadBuilder &AddTextMap(WadBuilder &wad, const std::string &marker, const Bytes &textmap, bool endmap = true)
{
	wad.Marker(marker).Lump("TEXTMAP", textmap);
	// Each lump holds eight pattern bytes with its own seed, 1 to 6 in order, so a test can tell
	// which lump reached which slot; no slot is checked for UNKNOWN's seed 3.
	wad.Lump("YNODES", 8, 1).Lump("BLOCKMAP", 8, 2).Lump("UNKNOWN", 8, 3).Lump("REJECT", 8, 4);
	wad.Lump("DIALOGUE", 8, 5).Lump("BEHAVIOR", 8, 6);
	// Leaving ENDMAP out makes the text map invalid.
	if (endmap)
		wad.Marker("ENDMAP");
	return wad;
}

} // namespace

TEST_F(OpenMapTest, MarkerMapWithoutOptionalLumpsStopsAtTheNextMarker)
{
	MapDesc plain;
	plain.AddRoom(0, 0, 64, 64, 0, 64);
	// MAP01 without BSP, reject or blockmap, followed by MAP02's marker.
	WadBuilder only;
	plain.AddTo(only, "MAP01");
	FirstTestMap().AddTo(only, "MAP02");
	Load({only.Build()});

	auto map = Open("MAP01");
	ASSERT_NE(map, nullptr);
	EXPECT_TRUE(map->inDirectory);
	EXPECT_FALSE(map->textMap);
	EXPECT_FALSE(map->behaviorPresent);
	EXPECT_EQ(map->lumpNumber, Wads.CheckNumForName("MAP01"));
	EXPECT_EQ(map->lumps[ML_LABEL].LumpNum, map->lumpNumber);
	EXPECT_STREQ(map->lumps[ML_LABEL].Name, "MAP01");
	for (int slot : {ML_THINGS, ML_LINEDEFS, ML_SIDEDEFS, ML_VERTEXES, ML_SECTORS})
	{
		EXPECT_NE(map->Reader(slot), nullptr) << slot;
		// Slots up to VERTEXES sit right after the marker at their own offset; the three node
		// lumps are absent, so SECTORS comes three places earlier than its slot number.
		EXPECT_EQ(map->lumps[slot].LumpNum, map->lumpNumber + slot - (slot == ML_SECTORS ? 3 : 0)) << slot;
	}
	for (int slot : {ML_SEGS, ML_SSECTORS, ML_NODES, ML_REJECT, ML_BLOCKMAP, ML_BEHAVIOR, ML_DIALOGUE})
		EXPECT_EQ(map->Reader(slot), nullptr) << slot;
	EXPECT_STREQ(map->lumps[ML_SECTORS].Name, "SECTORS");
	// MAP02 is a complete test map and passes the check; MAP03 was never added.
	EXPECT_TRUE(P_CheckMapData("MAP02"));
	EXPECT_FALSE(P_CheckMapData("MAP03"));
}

TEST_F(OpenMapTest, SlotsReadWholeLumpsFromTheStart)
{
	MapDesc desc = FirstTestMap();
	Load({desc.Wad("MAP01")});
	auto map = Open("MAP01");
	ASSERT_NE(map, nullptr);
	const Bytes vertexes = FindLump(desc.Lumps(), "VERTEXES");
	EXPECT_EQ(map->Size(ML_VERTEXES), long(vertexes.size()));
	EXPECT_EQ(map->Size(ML_REJECT), 0);
	EXPECT_EQ(SlotBytes(map.get(), ML_VERTEXES), vertexes);
	EXPECT_EQ(map->current, map->Reader(ML_VERTEXES));

	// A seek rewinds whatever was read before.
	uint8_t byte;
	map->Reader(ML_SEGS)->Read(&byte, 1);
	// Seek resets the slot's position to 0, even after the one-byte read above.
	map->Seek(ML_SEGS);
	EXPECT_EQ(map->current, map->Reader(ML_SEGS));
	EXPECT_EQ(map->current->Tell(), 0);
	// A slot without a lump leaves no current reader.
	map->Seek(ML_REJECT);
	EXPECT_EQ(map->current, nullptr);
}

TEST_F(OpenMapTest, TheItemLoadedLastWinsBetweenMarkerAndArchive)
{
	MapDesc marker = FirstTestMap();
	MapDesc archived = FirstTestMap();
	// Only the archived copy moves its first vertex, so the VERTEXES bytes show which copy was
	// opened.
	archived.vertices[0].x = -64;
	const Bytes markerWad = marker.Wad("MAP01");
	const Bytes archiveZip = MapZip(archived, "MAP01");
	const Bytes archivedVertexes = FindLump(archived.Lumps(), "VERTEXES");
	const Bytes markerVertexes = FindLump(marker.Lumps(), "VERTEXES");

	struct Case
	{
		bool archiveLast;
	};
	for (Case c : {Case{true}, Case{false}})
	{
		Wads.DeleteAll();
		if (c.archiveLast)
			Load({markerWad, archiveZip}, "pk3");
		else
			Load({archiveZip, markerWad}, "pk3");
		auto map = Open("MAP01");
		ASSERT_NE(map, nullptr) << c.archiveLast;
		EXPECT_EQ(map->inDirectory, !c.archiveLast);
		EXPECT_EQ(map->archive != nullptr, c.archiveLast);
		EXPECT_EQ(SlotBytes(map.get(), ML_VERTEXES), c.archiveLast ? archivedVertexes : markerVertexes);
		if (c.archiveLast)
		{
			EXPECT_EQ(map->lumpNumber, Wads.CheckNumForFullName("maps/MAP01.wad"));
			// An archived map's lumps live in the inner WAD, so no slot has a lump number in the
			// outer directory; only the label's name is set.
			for (int slot = 0; slot < ML_MAX; slot++)
				EXPECT_EQ(map->lumps[slot].LumpNum, -1) << slot;
			EXPECT_STREQ(map->lumps[ML_LABEL].Name, "MAP01");
		}
	}
}

TEST_F(OpenMapTest, MapsStoredAsDotMapAndLongNamesAreFoundOnlyInArchives)
{
	MapDesc desc = FirstTestMap();
	ZipBuilder zip;
	// Inside the WAD the marker has only eight characters; Open finds the map by the longer entry
	// name.
	zip.Stored("maps/LONGMAPNAME.wad", desc.Wad("LONGMAPN"));
	zip.Stored("maps/E1M1.map", desc.Wad("E1M1"));
	WadBuilder wad;
	desc.AddTo(wad, "MAP01XXX");
	Load({zip.Build(), wad.Build()}, "pk3");

	EXPECT_NE(Open("LONGMAPNAME"), nullptr);
	EXPECT_NE(Open("E1M1"), nullptr);
	EXPECT_NE(Open("MAP01XXX"), nullptr);
	// Nine characters: no marker lookup, which would find MAP01XXX.
	EXPECT_EQ(Open("MAP01XXXX"), nullptr);
}

TEST_F(OpenMapTest, MapsThatAreNotThereOrNotWholeAreNull)
{
	WadBuilder first;
	first.Lump("OTHER", 4);
	FirstTestMap().AddTo(first, "MAP01");
	first.Marker("MAP02"); // its next lump is in the next file
	WadBuilder second;
	second.Lump("THINGS", 10);
	second.Marker("MAP03"); // the last lump of the directory
	ZipBuilder zip;
	// MAP04 holds text and MAP05 holds a zip, so neither entry is a readable WAD.
	zip.Stored("maps/MAP04.wad", TextBytes("JUNKJUNKJUNK"));
	zip.Stored("maps/MAP05.wad", ZipBuilder().Stored("a.txt", TextBytes("zip")).Build());
	Load({first.Build(), second.Build(), zip.Build()}, "pk3");

	EXPECT_NE(Open("MAP01"), nullptr);
	for (const char *name : {"MAP02", "MAP03", "MAP04", "MAP05", "MAP06", "file:/nonexistent/map.wad"})
		EXPECT_EQ(Open(name), nullptr) << name;
}

TEST_F(OpenMapTest, AScrambledMarkerIsNoMap)
{
	RffBuilder rff;
	// The map's marker lump is added encrypted; the other lumps are plain.
	rff.Lump("MAP01", "MAP", Bytes(), true);
	for (const auto &[name, bytes] : FirstTestMap().Lumps())
		rff.Lump(name, "MAP", bytes);
	Load({rff.Build()}, "rff");
	ASSERT_GE(Wads.CheckNumForName("MAP01"), 0);
	ASSERT_TRUE(Wads.IsEncryptedFile(Wads.CheckNumForName("MAP01")));
	EXPECT_EQ(Open("MAP01"), nullptr);
}

TEST_F(OpenMapTest, AnArchivedWadWithOnlyItsMarkerFillsSlotZero)
{
	// The inner WAD has one lump named MAP01, with content, and nothing after it.
	Load({ZipBuilder().Stored("maps/MAP01.wad", WadBuilder().Lump("MAP01", TextBytes("label")).Build()).Build()}, "pk3");
	auto map = Open("MAP01");
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(SlotBytes(map.get(), ML_LABEL), TextBytes("label"));
	for (int slot = 1; slot < ML_MAX; slot++)
		EXPECT_EQ(map->Reader(slot), nullptr) << slot;
}

TEST_F(OpenMapTest, FilePrefixOpensAWadOnDiskIgnoringCase)
{
	MapDesc desc = FirstTestMap();
	// Written to disk under the test directory, because the file: prefix opens a path rather than
	// a loaded lump.
	const std::string path = WriteArchive(Dir, "disk.wad", desc.Wad("MAP07"));
	for (const std::string prefix : {"file:", "FILE:", "File:"})
	{
		auto map = Open((prefix + path).c_str());
		ASSERT_NE(map, nullptr) << prefix;
		EXPECT_EQ(map->lumpNumber, -1);
		EXPECT_FALSE(map->inDirectory);
		EXPECT_EQ(SlotBytes(map.get(), ML_LINEDEFS), FindLump(desc.Lumps(), "LINEDEFS"));
	}
}

TEST_F(OpenMapTest, TextMapLumpsFillTheirSlotsUpToEndmap)
{
	WadBuilder wad;
	AddTextMap(wad, "MAP01", TextBytes("namespace = \"Yelk\";"));
	Load({wad.Build()});
	auto map = Open("MAP01");
	ASSERT_NE(map, nullptr);
	EXPECT_TRUE(map->textMap);
	EXPECT_TRUE(map->behaviorPresent);
	EXPECT_EQ(SlotBytes(map.get(), ML_TEXTMAP), TextBytes("namespace = \"Yelk\";"));
	const struct
	{
		int slot;
		uint8_t seed;
	} slots[] = {{ML_YNODES, 1}, {ML_BLOCKMAP, 2}, {ML_REJECT, 4}, {ML_DIALOGUE, 5}, {ML_BEHAVIOR, 6}};
	for (const auto &s : slots)
		EXPECT_EQ(SlotBytes(map.get(), s.slot), PatternBytes(8, s.seed)) << s.slot;
	for (int slot : {ML_LINEDEFS, ML_SIDEDEFS, ML_VERTEXES, ML_SEGS, ML_NODES, ML_SECTORS})
		EXPECT_EQ(map->Reader(slot), nullptr) << slot;
}

TEST_F(OpenMapTest, TextMapWithoutEndmapIsInvalid)
{
	WadBuilder wad;
	AddTextMap(wad, "MAP01", TextBytes("x"), false);
	// The same lumps are loaded twice, directly as MAP01 and inside a zip as maps/MAP02.wad, so
	// both lookup paths are checked; each error names the map that was asked for.
	const Bytes inner = wad.Build();
	Load({wad.Build(), ZipBuilder().Stored("maps/MAP02.wad", inner).Build()}, "pk3");
	EXPECT_EQ(ErrorOf([&] { Open("MAP01"); }), "Invalid map definition for MAP01");
	EXPECT_EQ(ErrorOf([&] { Open("MAP02"); }), "Invalid map definition for MAP02");
}

TEST_F(OpenMapTest, AMissingRequiredLumpIsFatalOrNullWithJustcheck)
{
	MapDesc desc = FirstTestMap();
	MapLumps lumps = desc.Lumps();
	WadBuilder wad;
	wad.Marker("MAP01");
	// SECTORS ahead of VERTEXES.
	for (const char *name : {"THINGS", "LINEDEFS", "SIDEDEFS", "SECTORS", "VERTEXES"})
		wad.Lump(name, FindLump(lumps, name));
	Load({wad.Build()});
	// The lumps are matched in their expected order, so a VERTEXES lump after SECTORS counts as
	// missing; with justcheck set, Open returns null instead of raising the error.
	EXPECT_EQ(ErrorOf([&] { Open("MAP01"); }), "'VERTEXES' not found in MAP01\n");
	EXPECT_EQ(Open("MAP01", true), nullptr);
	EXPECT_FALSE(P_CheckMapData("MAP01"));
}

TEST_F(OpenMapTest, MatchingEndsAfterBehavior)
{
	MapDesc desc = FirstTestMap();
	desc.raw["BEHAVIOR"] = TextBytes("ACS");
	WadBuilder wad;
	desc.AddTo(wad, "MAP01");
	// A BLOCKMAP placed after BEHAVIOR is not taken into the map.
	wad.Lump("BLOCKMAP", 8);
	Load({wad.Build()});
	auto map = Open("MAP01");
	ASSERT_NE(map, nullptr);
	EXPECT_TRUE(map->behaviorPresent);
	EXPECT_EQ(map->Reader(ML_BLOCKMAP), nullptr);
	EXPECT_EQ(SlotBytes(map.get(), ML_BEHAVIOR), TextBytes("ACS"));
}

TEST_F(OpenMapTest, BinaryChecksumCoversLabelThingsLinesSidesSectorsAndBehavior)
{
	MapDesc desc = FirstTestMap();
	MapLumps lumps = desc.Lumps();
	const Bytes body = Concat({FindLump(lumps, "THINGS"), FindLump(lumps, "LINEDEFS"), FindLump(lumps, "SIDEDEFS"),
		FindLump(lumps, "SECTORS")});

	WadBuilder wad;
	desc.AddTo(wad, "MAP01");
	// MAP02's marker has content and is followed by the same lumps as MAP01.
	wad.Lump("MAP02", TextBytes("label"));
	for (const auto &[name, bytes] : lumps)
		wad.Lump(name, bytes);
	MapDesc orsek = desc;
	orsek.raw["BEHAVIOR"] = TextBytes("ACS");
	orsek.AddTo(wad, "MAP03");
	Load({wad.Build()});

	auto map1 = Open("MAP01");
	auto map2 = Open("MAP02");
	auto map3 = Open("MAP03");
	// MAP01's empty marker adds nothing, MAP02's label bytes come first, and MAP03's BEHAVIOR
	// comes last.
	EXPECT_EQ(Digest(map1.get()), Digest(body));
	EXPECT_EQ(Digest(map2.get()), Digest(Concat({TextBytes("label"), body})));
	EXPECT_EQ(Digest(map3.get()), Digest(Concat({body, TextBytes("ACS")})));
}

TEST_F(OpenMapTest, TextChecksumDependsOnTextmapAndBehaviorOnly)
{
	WadBuilder wad;
	wad.Marker("MAPA").Lump("TEXTMAP", TextBytes("same")).Marker("ENDMAP");
	wad.Lump("MAPB", TextBytes("label")).Lump("TEXTMAP", TextBytes("same")).Lump("REJECT", 4).Marker("ENDMAP");
	AddTextMap(wad, "MAPC", TextBytes("same"));
	Load({wad.Build()});

	auto a = Open("MAPA"), b = Open("MAPB"), c = Open("MAPC");
	EXPECT_EQ(Digest(a.get()), Digest(TextBytes("same")));
	// MAPB's label bytes and its REJECT lump leave the digest unchanged.
	EXPECT_EQ(Digest(b.get()), Digest(a.get()));
	// MAPC adds AddTextMap's BEHAVIOR lump, pattern seed 6, after the TEXTMAP bytes.
	EXPECT_EQ(Digest(c.get()), Digest(Concat({TextBytes("same"), PatternBytes(8, 6)})));
}
