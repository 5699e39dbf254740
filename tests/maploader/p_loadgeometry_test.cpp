/*
 * Tests the readers for vertices, sectors, linedefs and the sidedef bookkeeping, on MapDesc maps
 * in the two layouts picked by orsek. Most tests go through LoadGeometry. A few open the map and
 * call one reader directly, reading its fatal error through ErrorOf. Results land in shared
 * globals: level, tagManager, sidetemp, linemap, Missing and ForceNodeBuild. Every looped case
 * therefore starts with ResetLevel and Wads.DeleteAll.
 */
#include "maploader/maploader_testing.h"

#include "textures/r_sky.h"
#include "video/v_colormaps.h"

namespace
{

using GeometryTest = MapLoaderTest;

// Ten one-sided lines along the x axis from vertex i to vertex i + 1, each
// with a sidedef of its own in one sector.
MapDesc TenLines(bool orsek)
{
	// Vertex i sits at (64 * i, 0), so each line is 64 units long; line i uses sidedef i as its
	// front and has the default back.
	MapDesc map;
	map.orsek = orsek;
	map.sectors.push_back(MapSector());
	for (int16_t i = 0; i <= 10; i++)
		map.vertices.push_back({int16_t(i * 64), 0});
	for (uint16_t i = 0; i < 10; i++)
	{
		MapLinedef line;
		line.v1 = i;
		line.v2 = uint16_t(i + 1);
		line.front = i;
		map.linedefs.push_back(line);
		map.sidedefs.push_back(MapSidedef());
	}
	return map;
}

// Counts the colormaps chained after NormalLight, so a test can tell how many new ones a load
// made.
int ColormapCount()
{
	int count = 0;
	for (FDynamicColormap *map = NormalLight.Next; map != nullptr; map = map->Next)
		count++;
	return count;
}

} // namespace

TEST_F(GeometryTest, VertexesAreWholeFourByteRecords)
{
	struct Case
	{
		Bytes lump;
		bool omit;
		size_t count; // 0: "Map has no vertices.\n"
	};
	// Six bytes hold one whole four-byte record and two spare bytes that are ignored. Three bytes
	// hold no whole record, which is the same as a missing lump.
	const Case cases[] = {
		{{0x40, 0x00, 0xC0, 0xFF, 0x01, 0x02}, false, 1},
		{{0x40, 0x00, 0xC0}, false, 0},
		{{}, true, 0},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		// A stale entry that a successful read must clear.
		vertexdatas.Push({1, 2, 3});
		MapDesc map = FirstTestMap();
		map.raw["VERTEXES"] = c.lump;
		Load({map.Wad("MAP01")});
		auto data = Open("MAP01");
		if (c.omit)
			data->lumps[ML_VERTEXES].Reader.reset();
		std::string error = ErrorOf([&] { P_LoadVertexes(data.get()); });
		if (c.count == 0)
		{
			EXPECT_EQ(error, "Map has no vertices.\n");
			continue;
		}
		EXPECT_EQ(error, "");
		ASSERT_EQ(level.vertexes.Size(), c.count);
		// The record's little-endian words 0x0040 and 0xFFC0 give (64, -64).
		EXPECT_EQ(level.vertexes[0].x, 64);
		EXPECT_EQ(level.vertexes[0].y, -64);
		EXPECT_EQ(vertexdatas.Size(), 0u);
	}
}

TEST_F(GeometryTest, AMapWithoutWholeSectorsIsRefused)
{
	struct Case
	{
		Bytes lump;
		bool omit;
	};
	// An empty lump, 25 bytes (one short of a whole record) and a missing lump must all be
	// refused.
	const Case cases[] = {
		{{}, false},
		{Bytes(25, 0x20), false},
		{{}, true},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.raw["SECTORS"] = c.lump;
		Load({map.Wad("MAP01")});
		auto data = Open("MAP01");
		if (c.omit)
			data->lumps[ML_SECTORS].Reader.reset();
		// The expected message keeps the space before its newline, so it must match exactly.
		EXPECT_EQ(ErrorOf([&] { P_LoadSectors(data.get(), Missing); }), "Map has no sectors. \n")
			<< c.lump.size() << " " << c.omit;
	}
}

TEST_F(GeometryTest, SectorsGetTheirRecordAndTheDefaultsOfABinaryMap)
{
	MapDesc map = FirstTestMap();
	// A sector record is {floor height, ceiling height, floor flat, ceiling flat, light, special,
	// tag}.
	map.sectors[0] = {-16, 200, "FLOOR", "CEILING", 144, 9, -2};
	map.sectors.push_back({0, 64, "CEILING", "FLOOR", 255, 0, 5});
	// The third sector copies the second, so sectors 1 and 2 both carry tag 5.
	map.sectors.push_back(map.sectors[1]);
	LoadGeometry(map);

	ASSERT_EQ(level.sectors.Size(), 3u);
	ASSERT_EQ(level.extsectors.Size(), 3u);
	const sector_t &s = level.sectors[0];
	EXPECT_EQ(s.sectornum, 0);
	EXPECT_EQ(s.e, &level.extsectors[0]);
	EXPECT_EQ(level.sectors[2].e, &level.extsectors[2]);
	// A binary map in the default layout gets SECF_FLOORDROP; the next test shows other settings
	// giving no flags.
	EXPECT_EQ(s.Flags, SECF_FLOORDROP);
	EXPECT_EQ(s.floorplane.normal.Z, 1);
	// The floor plane faces up with D = 16, the negated floor height, so ZatPoint gives -16 at any
	// point; the ceiling faces down with D = 200.
	EXPECT_EQ(s.floorplane.D, 16);
	EXPECT_EQ(s.floorplane.negiC, -1);
	EXPECT_EQ(s.floorplane.ZatPoint(5, 5), -16);
	EXPECT_EQ(s.ceilingplane.normal.Z, -1);
	EXPECT_EQ(s.ceilingplane.D, 200);
	EXPECT_EQ(s.ceilingplane.negiC, 1);
	EXPECT_EQ(s.ceilingplane.ZatPoint(5, 5), 200);
	EXPECT_EQ(s.planes[sector_t::floor].TexZ, -16);
	EXPECT_EQ(s.planes[sector_t::ceiling].TexZ, 200);
	EXPECT_EQ(s.GetTexture(sector_t::floor), Texture("FLOOR"));
	EXPECT_EQ(s.GetTexture(sector_t::ceiling), Texture("CEILING"));
	EXPECT_EQ(level.sectors[1].GetTexture(sector_t::floor), Texture("CEILING"));
	EXPECT_EQ(s.lightlevel, 144);
	EXPECT_EQ(s.special, 9);
	// A negative tag such as -2 is still stored on the sector.
	EXPECT_TRUE(tagManager.SectorHasTag(0, -2));
	EXPECT_TRUE(tagManager.SectorHasTag(2, 5));
	EXPECT_FALSE(tagManager.SectorHasTag(0, 5));
	EXPECT_EQ(s.SeqName, NAME_None);
	EXPECT_EQ(s.prevsec, -1);
	EXPECT_EQ(s.nextsec, -1);
	for (uint32_t color : s.SpecialColors)
		EXPECT_EQ(color, 0xFFFFFFFFu);
	EXPECT_EQ(s.seqType, -1);
	EXPECT_EQ(s.ZoneNumber, 0xFFFF);
	EXPECT_EQ(s.terrainnum[0], -1);
	EXPECT_EQ(s.terrainnum[1], -1);
	for (const sector_t::splane &plane : s.planes)
	{
		EXPECT_EQ(plane.alpha, 1.);
		EXPECT_EQ(plane.xScale, 1.);
		EXPECT_EQ(plane.yScale, 1.);
	}
	EXPECT_EQ(s.gravity, 1.);
	EXPECT_EQ(s.friction, 0.90625);
	EXPECT_EQ(s.movefactor, 0.03125);
}

TEST_F(GeometryTest, BehaviorAndAutosequencesChangeTheSectorDefaults)
{
	MapDesc map = FirstTestMap();
	map.orsek = true;
	// With the orsek layout and LEVEL_SNDSEQTOTALCTRL together, sectors get no flags and sequence
	// type 0 instead of -1.
	level.flags = LEVEL_SNDSEQTOTALCTRL;
	LoadGeometry(map);
	EXPECT_EQ(level.sectors[0].Flags, 0u);
	EXPECT_EQ(level.sectors[0].seqType, 0);
}

TEST_F(GeometryTest, SkySectorsUnderOutsideFogShareTheFogColormap)
{
	// Making SKYFLAT the sky flat turns sector 1, whose ceiling uses it, into a sky sector.
	skyflatnum = Texture("SKYFLAT");
	level.FadeColor = MakePalEntry(0x102030);
	MapDesc map;
	for (int i = 0; i < 4; i++)
		map.AddRoom(int16_t(i * 128), 0, int16_t(i * 128 + 64), 64, 0, 64);
	map.sectors[1].ceilingtex = "SKYFLAT";
	// Special 87 with bit 0x100 set; the second case expects this sector fogged like the sky
	// sector.
	map.sectors[2].special = 0x100 | 87;

	struct Case
	{
		uint32_t outsideFog;
		bool fogged[4];
	};
	// With outside fog 0xFF000000 every sector keeps the normal colormap; with a real colour,
	// sectors 1 and 2 share the outside fog colormap.
	const Case cases[] = {
		{0xFF000000, {false, false, false, false}},
		{0x00405060, {false, true, true, false}},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		// ResetLevel clears the level, so the fade and outside fog colours are set again for each
		// case.
		level.FadeColor = MakePalEntry(0x102030);
		level.OutsideFog = MakePalEntry(c.outsideFog);
		const int before = ColormapCount();
		LoadGeometry(map);
		FDynamicColormap *normal = GetSpecialLights(MakePalEntry(0xffffff), level.FadeColor, NormalLight.Desaturation);
		for (int i = 0; i < 4; i++)
		{
			FDynamicColormap *expected = c.fogged[i] ? GetSpecialLights(MakePalEntry(0xffffff), level.OutsideFog, 0) : normal;
			EXPECT_EQ(level.sectors[i].ColorMap, expected) << c.outsideFog << " " << i;
		}
		// Nothing is made beyond the one or two colormaps the sectors share.
		EXPECT_LE(ColormapCount() - before, c.outsideFog == 0xFF000000 ? 1 : 2);
	}
	// Restores the sky flat so later tests do not treat SKYFLAT as sky.
	skyflatnum = FTextureID();
}

TEST_F(GeometryTest, MissingFlatsAreReportedTwentyTimesAndReplaced)
{
	MapDesc map;
	for (int i = 0; i < 21; i++)
	{
		map.AddRoom(int16_t(i * 128), 0, int16_t(i * 128 + 64), 64, 0, 64);
		map.sectors[i].floortex = "NOFLOOR";
	}
	map.sectors[3].ceilingtex = "NOCEIL";
	PrintCapture capture;
	LoadGeometry(map);

	// Only the first twenty unknown floors are printed, for sectors 0 to 19, while Missing still
	// counts all 21 uses.
	EXPECT_EQ(capture.Count("Unknown floor texture"), 20);
	// The printed message wraps the flat name in colour escape codes.
	EXPECT_EQ(capture.Count("\034GUnknown floor texture '\034INOFLOOR\034G' in sector 19\n"), 1);
	EXPECT_EQ(capture.Count("in sector 20"), 0);
	EXPECT_EQ(capture.Count("\034GUnknown ceiling texture '\034INOCEIL\034G' in sector 3\n"), 1);
	ASSERT_NE(Missing.CheckKey("NOFLOOR"), nullptr);
	EXPECT_EQ(Missing.CheckKey("NOFLOOR")->Count, 21);
	EXPECT_EQ(Missing.CheckKey("NOCEIL")->Count, 1);
	EXPECT_EQ(level.sectors[20].GetTexture(sector_t::floor), TexMan.DefaultTexture);
	EXPECT_EQ(level.sectors[3].GetTexture(sector_t::ceiling), TexMan.DefaultTexture);
}

TEST_F(GeometryTest, LineRecordsAreCheckedInBothLayouts)
{
	struct Case
	{
		const char *what;
		void (*change)(MapDesc &);
		std::string error;
		std::string message;
	};
	const Case cases[] = {
		{"a vertex number past the vertices", [](MapDesc &m) { m.linedefs[3].v2 = 11; },
			"Line 3 has invalid vertices: 3 and/or 11.\nThe map only contains 11 vertices.", ""},
		{"a sidedef past the records", [](MapDesc &m) { m.linedefs[4].back = 10; },
			"Line 4 has invalid sidedefs: 4 and/or 10.\nThe map only contains 10 sidedefs.", ""},
		{"no first side, no sidedefs at all",
			[](MapDesc &m) {
				// With no sidedefs, a line without a first side is printed as a warning and then
				// refused, with NO_SIDEDEF shown as 65535.
				m.sidedefs.clear();
				m.linedefs.resize(1);
				m.linedefs[0].front = NO_SIDEDEF;
			},
			"Line 0 has invalid sidedefs: 0 and/or 65535.\nThe map only contains 0 sidedefs.", "Line 0 has no first side.\n"},
		{"unused sidedefs", [](MapDesc &m) { m.sidedefs.resize(13); }, "", "Map has 3 unused sidedefs\n"},
	};
	for (bool orsek : {false, true})
	{
		for (const Case &c : cases)
		{
			ResetLevel();
			Wads.DeleteAll();
			MapDesc map = TenLines(orsek);
			c.change(map);
			PrintCapture capture;
			EXPECT_EQ(ErrorOf([&] { LoadGeometry(map); }), c.error) << c.what << orsek;
			if (!c.message.empty())
			{
				EXPECT_EQ(capture.Count(c.message), 1) << c.what << orsek << capture.Text();
			}
		}
	}
}

TEST_F(GeometryTest, ZeroLengthLinesAreRemovedAndTheBspRebuilt)
{
	for (bool orsek : {false, true})
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = TenLines(orsek);
		map.linedefs[5].v2 = map.linedefs[5].v1;
		PrintCapture capture;
		LoadGeometry(map);
		EXPECT_EQ(capture.Count("Removing 0-length line 5\n"), 1);
		EXPECT_TRUE(ForceNodeBuild);
		ASSERT_EQ(level.lines.Size(), 9u);
		const int expected[] = {0, 1, 2, 3, 4, 6, 7, 8, 9};
		ASSERT_EQ(linemap.Size(), 9u);
		for (unsigned i = 0; i < 9; i++)
			EXPECT_EQ(linemap[i], expected[i]) << i;
		EXPECT_EQ(level.lines[5].v1, &level.vertexes[6]);
		EXPECT_EQ(level.sides.Size(), 9u);
		EXPECT_EQ(sidetemp[5].map, 6);
	}

	// Different vertices at one place are zero length too.
	ResetLevel();
	Wads.DeleteAll();
	MapDesc map = TenLines(false);
	map.vertices.push_back(map.vertices[2]);
	map.linedefs[2].v2 = 11;
	LoadGeometry(map);
	EXPECT_EQ(level.lines.Size(), 9u);
	EXPECT_EQ(linemap[2], 3);
}

TEST_F(GeometryTest, SidesFollowTheLinesOnePerReference)
{
	MapDesc map = TenLines(false);
	map.linedefs.resize(3);
	map.sidedefs.resize(2);
	map.linedefs[0].front = 1;
	map.linedefs[1].front = 1;
	map.linedefs[1].back = 0;
	map.linedefs[2].front = NO_SIDEDEF;
	PrintCapture capture;
	LoadGeometry(map);

	EXPECT_EQ(capture.Count("Line 2 has no first side.\n"), 1);
	ASSERT_EQ(level.sides.Size(), 4u);
	EXPECT_EQ(level.lines[0].sidedef[0], &level.sides[0]);
	EXPECT_EQ(level.lines[0].sidedef[1], nullptr);
	EXPECT_EQ(level.lines[1].sidedef[0], &level.sides[1]);
	EXPECT_EQ(level.lines[1].sidedef[1], &level.sides[2]);
	EXPECT_EQ(level.lines[2].sidedef[0], &level.sides[3]);
	const int records[] = {1, 1, 0, 0};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(sidetemp[i].map, records[i]) << i;
		EXPECT_EQ(sidetemp[i].alpha, -32768) << i;
	}
	// Room for every vertex, for the side loops later.
	EXPECT_EQ(sidetemp.Size(), level.vertexes.Size());
}

TEST_F(GeometryTest, YelkLinesKeepTheirTagAsIdAndGetTheirBox)
{
	MapDesc map = FirstTestMap();
	map.linedefs[2].tag = 7;
	map.linedefs[3].tag = -1;
	// The level's clip and switch-range flags turn into the matching flags on every line.
	level.flags2 = LEVEL2_CLIPMIDTEX | LEVEL2_CHECKSWITCHRANGE;
	LoadGeometry(map);

	const line_t &ld = level.lines[1]; // (0, 256) to (256, 256)
	EXPECT_EQ(ld.dx, 256);
	EXPECT_EQ(ld.dy, 0);
	EXPECT_EQ(ld.bbox[BOXLEFT], 0);
	EXPECT_EQ(ld.bbox[BOXRIGHT], 256);
	EXPECT_EQ(ld.bbox[BOXBOTTOM], 256);
	EXPECT_EQ(ld.bbox[BOXTOP], 256);
	const line_t &down = level.lines[2]; // (256, 256) to (256, 0)
	EXPECT_EQ(down.dy, -256);
	EXPECT_EQ(down.bbox[BOXBOTTOM], 0);
	EXPECT_EQ(down.bbox[BOXTOP], 256);
	EXPECT_EQ(ld.portalindex, 0xFFFFFFFFu);
	EXPECT_EQ(ld.alpha, 1.);
	EXPECT_EQ(ld.flags, ML_CLIP_MIDTEX | ML_CHECKSWITCHRANGE);
	// The tag is also kept as the line's first argument and in sidetemp for the front side.
	EXPECT_EQ(down.args[0], 7);
	EXPECT_TRUE(tagManager.LineHasID(2, 7));
	EXPECT_TRUE(tagManager.LineHasID(0, 0));
	EXPECT_FALSE(tagManager.LineHasID(3, -1));
	EXPECT_EQ(sidetemp[2].tag, 7);
}

TEST_F(GeometryTest, OrsekLinesTakeTheirIdFromTheSpecialsArgument)
{
	struct Case
	{
		int special;
		uint8_t args[5];
		int id; // -1: none
		uint32_t extraFlags;
		int specialAfter;
		uint32_t flags2 = 0;
		int compat = 0;
	};
	// Special 1 takes its ID from the fourth argument (4), and special 5 from the fifth (5).
	// Special 121 with args {3, 0x12, 0, 0, 2} gives ID 515, extra flags 0x120000 and special 0,
	// except under LEVEL2_OLDMAPDEFINITION where it gives ID 3 only. Special 190 gives an ID only
	// when its second argument is 3 here, not 1; special 80 gives none.
	const Case cases[] = {
		{1, {1, 2, 3, 4, 5}, 4, 0, 1},
		{5, {1, 2, 3, 4, 5}, 5, 0, 5},
		{121, {3, 0x12, 0, 0, 2}, 3 + 512, 0x120000, 0},
		{121, {3, 0x12, 0, 0, 2}, 3, 0, 0, LEVEL2_OLDMAPDEFINITION},
		{156, {1, 9, 0, 0, 0}, 9, 0, 156},
		{181, {0, 0, 6, 0, 0}, 6, 0, 181},
		{181, {0, 0, 6, 0, 0}, -1, 0, 181, 0, BCOMPATF_NOSLOPEID},
		{190, {8, 3, 0, 0, 0}, 8, 0, 190},
		{190, {8, 1, 0, 0, 0}, -1, 0, 190},
		{208, {11, 128, 0, 0x40, 0}, 11, 0x400000, 208},
		{215, {12, 0, 0, 0, 0}, 12, 0, 215},
		{222, {13, 0, 0, 0, 0}, 13, 0, 222},
		{80, {14, 0, 0, 0, 0}, -1, 0, 80},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.linedefs[0].special = int16_t(c.special);
		std::copy(c.args, c.args + 5, map.linedefs[0].args);
		level.flags2 = c.flags2;
		// BCOMPATF_NOSLOPEID stops special 181 from giving an ID.
		ib_compatflags = c.compat;
		LoadGeometry(map);
		const line_t &ld = level.lines[0];
		// ID 515 is checked too, which only special 121 can give.
		for (int id : {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 515})
			EXPECT_EQ(tagManager.LineHasID(0, id), id == c.id) << c.special << " " << id;
		// Only bits 16 to 23 are compared, where the extra flags land.
		EXPECT_EQ(ld.flags & 0xFF0000, c.extraFlags) << c.special;
		EXPECT_EQ(ld.special, c.specialAfter) << c.special;
		for (int a = 0; a < 5; a++)
			EXPECT_EQ(ld.args[a], c.args[a]) << c.special;
	}
}

TEST_F(GeometryTest, OrsekActivationComesFromBitsTenToTwelve)
{
	struct Case
	{
		uint16_t field;
		uint32_t activation;
	};
	const Case cases[] = {
		{0, SPAC_Cross}, {1, SPAC_Use}, {2, SPAC_MCross}, {3, SPAC_Impact | SPAC_PCross},
		{4, SPAC_Push}, {5, SPAC_PCross}, {6, SPAC_UseThrough}, {7, SPAC_Impact | SPAC_PCross},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		// Bits 10 to 12 hold the activation field; the loaded flags keep bit 0 and bit 15 but not
		// these bits.
		map.linedefs[0].flags = uint16_t(0x8001 | c.field << 10);
		level.flags2 = LEVEL2_WRAPMIDTEX;
		LoadGeometry(map);
		EXPECT_EQ(level.lines[0].activation, c.activation) << c.field;
		EXPECT_EQ(level.lines[0].flags, 0x8001u | ML_WRAP_MIDTEX) << c.field;
	}
}

TEST_F(GeometryTest, TheFrontSideRemembersTheLinesSpecial)
{
	struct Case
	{
		int special;
		uint8_t args[5];
		int16_t saved;
	};
	// Special 190 with a second argument of 3 saves special 0 on the front side, while 1 keeps
	// 190.
	const Case cases[] = {
		{208, {4, 100, 0, 0, 0}, 208},
		{190, {4, 1, 0, 0, 0}, 190},
		{190, {4, 3, 0, 0, 0}, 0},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 0, 128));
		map.linedefs[0].special = int16_t(c.special);
		std::copy(c.args, c.args + 5, map.linedefs[0].args);
		LoadGeometry(map);
		EXPECT_EQ(sidetemp[0].special, c.saved) << c.special << c.args[1];
		// The front side's tag is the special's first argument, 4.
		EXPECT_EQ(sidetemp[0].tag, 4) << c.special;
		// The back side keeps nothing.
		EXPECT_EQ(sidetemp[1].special, 0);
		EXPECT_EQ(sidetemp[1].tag, 0);
	}
}
