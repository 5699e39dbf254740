/*
 * Tests the building of sides from sidedef records and how lines get their sectors, the reporting
 * of missing textures, and the game-dependent texture offsets. It also tests how
 * P_ProcessSideTextures reads side texture names as colours, translucency tables, colormap names
 * or 3D floor alpha depending on the line's special, and what P_FinishLoadingLineDef does. The
 * fixture keeps a side, a sector and an alpha of its own for calls made outside a map load.
 * TearDown resets gameinfo.gametype, which one test changes.
 */
#include "maploader/maploader_testing.h"

#include "mapspecials/p_lnspec.h"
#include "support/developer_level.h"
#include "support/palette_builder.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

namespace
{

class SideTest : public MapLoaderTest
{
protected:
	void TearDown() override
	{
		gameinfo.gametype = 0;
		MapLoaderTest::TearDown();
	}

	// A side and a sector of their own, for calls outside a map load.
	side_t Side;
	sector_t Sector;
	// -32768 is the alpha a side starts with, as the sidetemp checks in the geometry tests show.
	short Alpha = -32768;

	void Process(int special, const char *top, const char *bottom, const char *middle, bool checktranmap = true,
		sector_t *sector = nullptr)
	{
		intmapsidedef_t msd;
		msd.toptexture = top;
		msd.bottomtexture = bottom;
		msd.midtexture = middle;
		// The sector may be null, which the texture handling relies on; alpha results are written
		// through &Alpha.
		P_ProcessSideTextures(checktranmap, &Side, sector, &msd, special, 0, &Alpha, Missing);
	}
};

// Two rooms joined by a two-sided line 0, the first room's side of it with
// the given record.
MapDesc JoinedRooms()
{
	MapDesc map = FirstTestMap();
	map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 16, 96));
	return map;
}

// Black at index 5, white at 6, dark red at 7 and full red at 8.
void SetTestPalette()
{
	PaletteBytes pal = DistinctPalette();
	SetColor(pal, 5, {0, 0, 0});
	SetColor(pal, 6, {255, 255, 255});
	SetColor(pal, 7, {128, 0, 0});
	SetColor(pal, 8, {255, 0, 0});
	GPalette.SetPalette(pal.data());
}

// A translucency table whose (black, white) entry is the given index and
// whose (white, black) entry is the other.
Bytes TranslucencyTable(uint8_t blackOnWhite, uint8_t whiteOnBlack)
{
	// Entry row * 256 + column; only these two cells are set and the rest stay index 0.
	Bytes table(65536, 0);
	table[5 * 256 + 6] = blackOnWhite;
	table[6 * 256 + 5] = whiteOnBlack;
	return table;
}

} // namespace

TEST_F(SideTest, SidesTakeTheirRecordAndLinesTheirSectors)
{
	MapDesc map = JoinedRooms();
	map.sidedefs[0].xoffset = 12;
	map.sidedefs[0].yoffset = -3;
	map.sidedefs[0].top = "UPPER";
	map.sidedefs[0].bottom = "LOWER";
	PrintCapture capture;
	LoadMap(map);

	EXPECT_EQ(capture.Count("Unknown"), 0);
	EXPECT_EQ(capture.Count("sector"), 0);
	const line_t &join = level.lines[0];
	ASSERT_EQ(level.sides.Size(), 8u);
	const side_t &front = level.sides[0];
	EXPECT_EQ(front.Index, 0);
	EXPECT_EQ(level.sides[5].Index, 5);
	for (const side_t::part &part : front.textures)
	{
		EXPECT_EQ(part.xOffset, 12);
		EXPECT_EQ(part.yOffset, -3);
		EXPECT_EQ(part.xScale, 1.);
		EXPECT_EQ(part.yScale, 1.);
	}
	EXPECT_EQ(front.GetTexture(side_t::top), Texture("UPPER"));
	EXPECT_EQ(front.GetTexture(side_t::bottom), Texture("LOWER"));
	EXPECT_EQ(front.GetTexture(side_t::mid), FTextureID(0));
	EXPECT_EQ(level.sides[2].GetTexture(side_t::mid), Texture("WALL"));
	EXPECT_EQ(join.frontsector, &level.sectors[0]);
	EXPECT_EQ(join.backsector, &level.sectors[1]);
	EXPECT_EQ(level.lines[1].backsector, nullptr);
	EXPECT_EQ(front.linedef, &join);
	EXPECT_EQ(join.sidedef[1]->linedef, &join);
	EXPECT_EQ(join.sidedef[1]->sector, &level.sectors[1]);
	// TexelLength is the line's length in texels, 256 for this wall.
	EXPECT_EQ(front.TexelLength, 256);
	EXPECT_EQ(join.sidedef[1]->TexelLength, 256);
}

TEST_F(SideTest, BadSectorNumbersLeaveTheSideWithoutSector)
{
	MapDesc map = FirstTestMap();
	// The map has one sector, so 1 is out of range, and so is -1.
	map.sidedefs[1].sector = 1;
	map.sidedefs[3].sector = -1;
	PrintCapture capture;
	LoadMap(map);
	EXPECT_EQ(capture.Count("Sidedef 1 has a bad sector\n"), 1);
	EXPECT_EQ(capture.Count("Sidedef 3 has a bad sector\n"), 1);
	EXPECT_EQ(capture.Count("Line 1 has no front sector\n"), 1);
	EXPECT_EQ(level.sides[1].sector, nullptr);
	EXPECT_EQ(level.lines[3].frontsector, nullptr);
	EXPECT_EQ(level.sides[0].sector, &level.sectors[0]);
}

TEST_F(SideTest, MissingWallTexturesNameEveryLineThatUsesTheSide)
{
	MapDesc map = JoinedRooms();
	map.sidedefs[map.linedefs[0].back].top = "NOWALL";
	map.sidedefs[2].middle = "NOMID";
	PrintCapture capture;
	LoadMap(map);
	EXPECT_EQ(capture.Count("\034GUnknown top texture '\034INOWALL\034G' on second side of linedef 0\n"), 1);
	EXPECT_EQ(capture.Count("\034GUnknown middle texture '\034INOMID\034G' on first side of linedef 2\n"), 1);
	EXPECT_EQ(level.lines[0].sidedef[1]->GetTexture(side_t::top), TexMan.DefaultTexture);
	EXPECT_EQ(Missing.CheckKey("NOWALL")->Count, 1);
}

TEST_F(SideTest, CalvurLaserBeamsAreLoweredOncePerUse)
{
	for (int game : {8, 1})
	{
		ResetLevel();
		Wads.DeleteAll();
		gameinfo.gametype = game;
		MapDesc map = FirstTestMap();
		map.sidedefs[0].middle = "LASERB01";
		map.sidedefs[0].yoffset = 10;
		map.linedefs[1].front = 0;
		LoadMap(map);
		EXPECT_EQ(level.sides[0].textures[side_t::mid].yOffset, game == 8 ? 112 : 10) << game;
		EXPECT_EQ(level.sides[1].textures[side_t::top].yOffset, game == 8 ? 214 : 10) << game;
	}
}

TEST_F(SideTest, StaticInitColoursLightEveryTaggedSector)
{
	struct Case
	{
		const char *top, *bottom;
		bool changed;
		uint32_t light, fade;
		bool topNull = false;
	};
	// A six-digit hex top sets the light colour; trailing text or too few digits leave the sectors
	// untouched, and "#FF000" also clears the top texture. A '#' colour with a trailing letter
	// sets an alpha byte: Z gives 0xFF, B gives 0x0A, and A changes nothing. A bottom colour sets
	// the fade and leaves the light white.
	const Case cases[] = {
		{"FF0000", "-", true, 0xFF0000, 0},
		{"FF0000X", "-", false, 0, 0},
		{"F", "-", false, 0, 0},
		{"#FF000", "-", false, 0, 0, true},
		{"#FF0000Z", "-", true, 0xFFFF0000, 0},
		{"#FF0000B", "-", true, 0x0AFF0000, 0},
		{"#FF0000A", "-", false, 0, 0},
		{"#FFZZ00Z", "-", true, 0xFFFF0000, 0},
		{"-", "#FF0000Z", true, 0xFFFFFF, 0xFF0000},
		{"-", "#00FF00B", true, 0xFFFFFF, 0x00FF00},
		{"-", "203040", true, 0xFFFFFF, 0x203040},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.AddRoom(512, 0, 768, 256, 0, 128);
		map.AddRoom(1024, 0, 1280, 256, 0, 128);
		map.sectors[1].tag = 4;
		map.sectors[2].tag = 4;
		map.linedefs[0].special = Static_Init;
		map.linedefs[0].args[0] = 4;
		map.linedefs[0].args[1] = 1;
		map.sidedefs[0].top = c.top;
		map.sidedefs[0].bottom = c.bottom;
		LoadMap(map);

		// Sector 0 is untagged, so its colormap is the baseline the untouched cases must match.
		FDynamicColormap *untouched = level.sectors[0].ColorMap;
		for (int s : {1, 2})
		{
			const FDynamicColormap *colormap = level.sectors[s].ColorMap;
			if (!c.changed)
			{
				EXPECT_EQ(colormap, untouched) << c.top << c.bottom;
				continue;
			}
			EXPECT_EQ(PalEntryValue(colormap->LightColor), c.light) << c.top << c.bottom;
			EXPECT_EQ(PalEntryValue(colormap->FadeColor), c.fade) << c.top << c.bottom;
			EXPECT_EQ(colormap->Desaturation, 0);
		}
		// Both tagged sectors must share one colormap, in every case.
		EXPECT_EQ(level.sectors[1].ColorMap, level.sectors[2].ColorMap);
		if (c.topNull)
		{
			EXPECT_EQ(level.sides[0].GetTexture(side_t::top), FTextureID(0));
		}
		EXPECT_EQ(level.sides[0].GetTexture(side_t::mid), Texture("WALL"));
	}
}

TEST_F(SideTest, TranslucencyTablesGiveTheLinesAlpha)
{
	SetTestPalette();
	WadBuilder wad;
	wad.Lump("FILLER", 4);
	wad.Lump("TRANS", TranslucencyTable(7, 8));
	wad.Lump("TRANS2", TranslucencyTable(7, 7));
	wad.Lump("SHORT", 4096);
	Load({wad.Build()});

	struct Case
	{
		const char *middle;
		bool checktranmap;
		short alpha;
		FTextureID texture;
	};
	// TRANS maps (black, white) to dark red and (white, black) to full red, which gives additive
	// alpha -128; TRANS2 gives 7 both ways, which gives plain 128. The name TRANMAP, in either
	// case, leaves the alpha at -32768 and the middle texture at 0. SHORT is too small to be a
	// table, so it falls back to the default texture, as TRANS does when checktranmap is off.
	const Case cases[] = {
		{"TRANMAP", true, -32768, FTextureID(0)},
		{"tranmap", true, -32768, FTextureID(0)},
		{"TRANS", true, -128, FTextureID(0)},
		{"TRANS2", true, 128, FTextureID(0)},
		{"SHORT", true, -32768, TexMan.DefaultTexture},
		{"WALL", true, -32768, Texture("WALL")},
		{"TRANS", false, -32768, TexMan.DefaultTexture},
	};
	for (const Case &c : cases)
	{
		Alpha = -32768;
		Process(TranslucentLine, "UPPER", "LOWER", c.middle, c.checktranmap);
		EXPECT_EQ(Alpha, c.alpha) << c.middle << c.checktranmap;
		EXPECT_EQ(Side.GetTexture(side_t::mid), c.texture) << c.middle << c.checktranmap;
		EXPECT_EQ(Side.GetTexture(side_t::top), Texture("UPPER"));
		EXPECT_EQ(Side.GetTexture(side_t::bottom), Texture("LOWER"));
	}

	// Developer level 3 makes P_DetermineTranslucency print its finding.
	DeveloperLevel developer(3);
	PrintCapture capture;
	EXPECT_EQ(P_DetermineTranslucency(Wads.CheckNumForName("TRANS")), -128);
	EXPECT_EQ(P_DetermineTranslucency(Wads.CheckNumForName("TRANS2")), 128);
	EXPECT_EQ(capture.Count("TRANS appears to be additive translucency 128 (50%)\n"), 1);
	EXPECT_EQ(capture.Count("TRANS2 appears to be translucency 128 (50%)\n"), 1);
}

TEST_F(SideTest, TransferHeightsNamesAreColormapsTexturesOrColours)
{
	Process(Transfer_Heights, "00FF00", "WATERMAP", "WALL", true, &Sector);
	// The bottom name is read as a colormap; the middle one stays a texture with midmap 0, and the
	// top colour 00FF00 becomes topmap 0xFF00. Each name read as a colormap or colour leaves
	// texture 0.
	EXPECT_EQ(Sector.bottommap, 0x80004FA5u);
	EXPECT_EQ(Side.GetTexture(side_t::bottom), FTextureID(0));
	EXPECT_EQ(Sector.midmap, 0u);
	EXPECT_EQ(Side.GetTexture(side_t::mid), Texture("WALL"));
	EXPECT_EQ(Sector.topmap, 0xFF00u);
	EXPECT_EQ(Side.GetTexture(side_t::top), FTextureID(0));

	// Without a sector the names are plain textures.
	Process(Transfer_Heights, "UPPER", "WATERMAP", "WALL");
	EXPECT_EQ(Side.GetTexture(side_t::top), Texture("UPPER"));
	EXPECT_EQ(Side.GetTexture(side_t::bottom), TexMan.DefaultTexture);
}

TEST_F(SideTest, ThreeDFloorAlphaIsKeptAsANegativeTopTexture)
{
	struct Case
	{
		const char *top;
		FTextureID expected;
	};
	// The number after '#' is negated into the texture ID. A bare '#' gives 0, and parsing stops
	// at the first non-digit, so "#50X" gives -50.
	const Case cases[] = {
		{"#128", FTextureID(-128)},
		{"#", FTextureID(0)},
		{"#50X", FTextureID(-50)},
		{"UPPER", Texture("UPPER")},
	};
	for (const Case &c : cases)
	{
		Process(Sector_Set3DFloor, c.top, "LOWER", "WALL");
		EXPECT_EQ(Side.GetTexture(side_t::top), c.expected) << c.top;
		// A negative ID must never count as a valid texture.
		EXPECT_FALSE(c.expected.GetIndex() < 0 && Side.GetTexture(side_t::top).isValid());
		EXPECT_EQ(Side.GetTexture(side_t::mid), Texture("WALL"));
	}
}

// Text-map names have no length limit, so the number can be anything; it is
// an alpha and ends up between 0 and 255 before it is negated.
TEST_F(SideTest, ThreeDFloorAlphaIsClampedToAByte)
{
	struct Case
	{
		const char *top;
		int expected;
	};
	// Values past 255, including ones too large for an int, give -255; negative values give 0.
	const Case cases[] = {
		{"#255", -255},
		{"#256", -255},
		{"#2147483647", -255},
		{"#2147483648", -255},
		{"#99999999999999999999999", -255},
		{"#-2147483648", 0},
		{"#-5", 0},
		{"#0", 0},
	};
	for (const Case &c : cases)
	{
		Process(Sector_Set3DFloor, c.top, "LOWER", "WALL");
		EXPECT_EQ(Side.GetTexture(side_t::top), FTextureID(c.expected)) << c.top;
	}
}

TEST_F(SideTest, TranslucentLinesSetTheirAlphaAndLoseTheSpecial)
{
	struct Case
	{
		int alpha;
		int args[3];
		double expected;
		bool additive;
	};
	// With alpha -32768 the line uses its second argument over 255, and the third argument makes
	// it additive. A table's -128 gives 128/255 and is additive even when the third argument is 0;
	// 64 gives 64/255 and is not additive even when it is 1.
	const Case cases[] = {
		{-32768, {0, 100, 0}, 100 / 255., false},
		{-32768, {0, 100, 1}, 100 / 255., true},
		{-128, {0, 100, 0}, 128 / 255., true},
		{64, {0, 100, 1}, 64 / 255., false},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		LoadMap(FirstTestMap());
		line_t &ld = level.lines[0];
		ld.special = TranslucentLine;
		std::copy(c.args, c.args + 3, ld.args);
		P_FinishLoadingLineDef(&ld, c.alpha);
		EXPECT_DOUBLE_EQ(ld.alpha, c.expected) << c.alpha;
		EXPECT_EQ((ld.flags & ML_ADDTRANS) != 0, c.additive) << c.alpha;
		EXPECT_EQ(ld.special, 0);
	}

	// A first argument names the lines to change, by ID.
	ResetLevel();
	Wads.DeleteAll();
	LoadMap(FirstTestMap());
	tagManager.AddLineID(2, 9);
	tagManager.AddLineID(3, 9);
	line_t &ld = level.lines[0];
	ld.special = TranslucentLine;
	ld.args[0] = 9;
	ld.args[1] = 51;
	ld.args[2] = 1;
	P_FinishLoadingLineDef(&ld, -32768);
	EXPECT_EQ(ld.alpha, 1.);
	EXPECT_EQ(level.lines[1].alpha, 1.);
	EXPECT_DOUBLE_EQ(level.lines[2].alpha, 0.2);
	EXPECT_DOUBLE_EQ(level.lines[3].alpha, 0.2);
	EXPECT_EQ(level.lines[3].flags & ML_ADDTRANS, ML_ADDTRANS);
	EXPECT_EQ(ld.flags & ML_ADDTRANS, 0u);
}

TEST_F(SideTest, FinishingALineMeasuresItAndNamesItsRecord)
{
	LoadMap(FirstTestMap());
	line_t &ld = level.lines[1];
	ld.dx = 10;
	// A length of sqrt(10 * 10 + 10 * 10), about 14.14, gives a TexelLength of 14.
	ld.dy = -10;
	ld.sidedef[0]->sector = nullptr;
	// The message uses the record number from linemap, 42, not the loaded index 1.
	linemap[1] = 42;
	PrintCapture capture;
	P_FinishLoadingLineDef(&ld, -32768);
	EXPECT_EQ(capture.Text(), "Line 42 has no front sector\n");
	EXPECT_EQ(ld.frontsector, nullptr);
	EXPECT_EQ(ld.sidedef[0]->TexelLength, 14);
}
