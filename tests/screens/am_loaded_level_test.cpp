// The automap on levels set up by the map loader. Textured floors: a 3D
// floor made by its control line takes the place of the floor when it lies
// below the eye, in its own light band; turned flats and the turned map
// turn the flat's pattern; floors shown only by the cheat get a changed
// light. Lines: the edge of a 3D floor between two rooms; a polyobject
// where it stands in play, and in the outline of its subsector.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/polyobj_testing.h"
#include "mapspecials/threedfloor_testing.h"
#include "player/d_player.h"
#include "screens/am_map.h"
#include "support/automap_harness.h"
#include "support/texture_builder.h"
#include "swrenderer/view/r_viewpoint.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

// The target room (0, 0) to (256, 256) at half scale: pixels 10 to 137
// across and 30 to 157 down.
class AutomapLoadedLevelTest : public ThreeDFloorLevelTest
{
protected:
	void SetUp() override
	{
		ThreeDFloorLevelTest::SetUp();
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		win_x = win_y = 0;
		win_w = 320;
		win_h = 168;
		scale_mtof = 0.5;
		scale_ftom = 2;
		view_x = -20;
		view_y = -20;
		view_w = 640;
		view_h = 336;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;
		map_portal_group = 0;
	}
	void TearDown() override
	{
		am_cheat.ResetToDefault();
		am_rotate.ResetToDefault();
		players[consoleplayer].camera = nullptr;
		Harness.reset();
		ThreeDFloorLevelTest::TearDown();
	}

	// A 64 x 64 flat striped across its columns: the first half one index,
	// the second another.
	static FTextureID StripedFlat(const char *name, uint8_t first, uint8_t second)
	{
		std::vector<uint8_t> pixels(64 * 64, first);
		for (size_t i = 64 * 32; i < pixels.size(); i++)
			pixels[i] = second;
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Flat, 64, 64, pixels));
	}

	void Fill()
	{
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		AM_drawSubsectors();
		Harness->Screen->Unlock();
	}

	// The indices met along a row or a column of the target room's pixels.
	std::set<int> AlongRow(int y)
	{
		std::set<int> met;
		for (int x = 12; x < 136; x++)
			met.insert(Harness->Pixel(x, y));
		return met;
	}
	std::set<int> AlongColumn(int x)
	{
		std::set<int> met;
		for (int y = 32; y < 156; y++)
			met.insert(Harness->Pixel(x, y));
		return met;
	}

	// Every subsector seen, and every floor and ceiling given one plain flat
	// first: the loader's stand-in flats have no pixels to draw.
	static void SeeEverything()
	{
		for (int i = 0; i < numsubsectors; i++)
			subsectors[i].flags |= 0x2;
	}
	static void PlainFlats()
	{
		const FTextureID plain = StripedFlat("AMPLAINF", 30, 30);
		for (sector_t &sector : level.sectors)
			sector.planes[sector_t::floor].Texture = sector.planes[sector_t::ceiling].Texture = plain;
	}

	std::unique_ptr<FAutomapHarness> Harness;
};

ControlRoom SolidSlab(int16_t floor, int16_t ceiling, int16_t light)
{
	ControlRoom room;
	room.floor = floor;
	room.ceiling = ceiling;
	room.args[1] = 1;
	room.args[3] = 255;
	room.light = light;
	return room;
}

TEST_F(AutomapLoadedLevelTest, AThreeDFloorBelowTheEyeIsDrawnInItsOwnLight)
{
	Load({SolidSlab(64, 96, 100)});
	PlainFlats();
	sector_t *target = Sec(0), *control = Sec(1);
	ASSERT_EQ(FloorsOf(0).Size(), 1u);
	const FTextureID floor = StripedFlat("AMFLOORF", 60, 60);
	const FTextureID slab = StripedFlat("AMSLABF", 90, 90);
	target->planes[sector_t::floor].Texture = floor;
	control->planes[sector_t::ceiling].Texture = slab;
	SeeEverything();
	players[consoleplayer].camera = players[consoleplayer].mo;
	ASSERT_NE(players[consoleplayer].camera, nullptr);
	ASSERT_EQ(players[consoleplayer].camera->Sector, target);

	// The pixel in the middle of the room under each eye height and each
	// light of the two sectors.
	auto middle = [&](double eye, int ownLight, int slabLight) {
		ViewPos = DVector3(128., 128., eye);
		target->lightlevel = int16_t(ownLight);
		control->lightlevel = int16_t(slabLight);
		Fill();
		return int(Harness->Pixel(74, 94));
	};
	// Without colormaps the flats' own indices show: with the eye above the
	// slab's top (96) the slab's top, below it the room's floor.
	EXPECT_EQ(middle(120, 160, 100), 90);
	EXPECT_EQ(middle(50, 160, 100), 60);

	// With a colormap whose light band b draws every index as 150 + b, the
	// band tells the light: (196 - light) / 4, held to 0 ... 31.
	std::vector<uint8_t> bands(256 * 32);
	for (int b = 0; b < 32; b++)
		std::fill(bands.begin() + 256 * b, bands.begin() + 256 * (b + 1), uint8_t(150 + b));
	FDynamicColormap banded;
	banded.LightMaps = bands.data();
	for (sector_t &sector : level.sectors)
		sector.ColorMap = &banded;
	for (lightentry_t &entry : LightsOf(0))
		entry.colormap = &banded;
	auto band = [](int light) { return 150 + std::clamp((196 - light) >> 2, 0, 31); };
	// The plane's light band, as the level's light list gives it: the slab's
	// top is lit by the space above it, the room's own light; the floor
	// under the slab by the slab's band.
	EXPECT_EQ(middle(120, 160, 100), band(160));
	EXPECT_EQ(middle(120, 40, 100), band(40));
	EXPECT_EQ(middle(120, 160, 20), band(160));
	EXPECT_EQ(middle(50, 160, 100), band(100));
	EXPECT_EQ(middle(50, 100, 20), band(20));

	// The camera elsewhere: the room's centre spot stands for the eye's
	// place, the eye's height still decides.
	players[consoleplayer].camera = nullptr;
	EXPECT_EQ(middle(120, 160, 100), band(160));
	EXPECT_EQ(middle(50, 160, 100), band(100));

	// A slab that is not drawn (no planes) is passed over: the room's floor,
	// still under the slab's band.
	players[consoleplayer].camera = players[consoleplayer].mo;
	FloorsOf(0)[0]->flags &= ~F3D_DRAWPLANES;
	ViewPos = DVector3(128., 128., 120.);
	Fill();
	EXPECT_EQ(middle(120, 160, 100), band(100));
	FloorsOf(0)[0]->flags |= F3D_DRAWPLANES;
	for (sector_t &sector : level.sectors)
		sector.ColorMap = nullptr;
	for (lightentry_t &entry : LightsOf(0))
		entry.colormap = nullptr;

	// For a person to look at: the walls over the floors with the slab below
	// the eye.
	middle(120, 160, 100);
	Harness->Screen->Lock();
	for (line_t &line : level.lines)
		line.flags |= 0x100;
	AM_drawWalls(false);
	Harness->Screen->Unlock();
	Harness->SavePng("slab_below_the_eye");
}

TEST_F(AutomapLoadedLevelTest, TurnedFlatsAndTheTurnedMapTurnThePattern)
{
	Load({});
	PlainFlats();
	sector_t *target = Sec(0);
	target->planes[sector_t::floor].Texture = StripedFlat("AMSTRIPE", 60, 90);
	SeeEverything();
	AActor *camera = players[consoleplayer].mo;
	players[consoleplayer].camera = camera;
	ViewPos = DVector3(128., 128., 41.);

	// Unturned: the stripes run one way, so either a row or a column meets
	// one index only.
	Fill();
	const bool rowsPlain = AlongRow(94).size() == 1;
	const bool columnsPlain = AlongColumn(74).size() == 1;
	ASSERT_NE(rowsPlain, columnsPlain);
	EXPECT_EQ(AlongRow(94).size() + AlongColumn(74).size(), 3u) << "two stripe indices, one way";
	Harness->SavePng("unturned");

	// The flat turned by 90: the stripes run the other way.
	target->planes[sector_t::floor].Angle = 90.;
	Fill();
	EXPECT_EQ(AlongRow(94).size() == 1, columnsPlain);
	EXPECT_EQ(AlongColumn(74).size() == 1, rowsPlain);
	Harness->SavePng("flat_turned");

	// By 45: neither a row nor a column is plain.
	target->planes[sector_t::floor].Angle = 45.;
	Fill();
	EXPECT_GT(AlongRow(94).size(), 1u);
	EXPECT_GT(AlongColumn(74).size(), 1u);

	// The map turned with a camera facing east (a quarter turn) undoes the
	// flat's quarter turn. The room's centre is the view's centre then.
	target->planes[sector_t::floor].Angle = 90.;
	camera->angle = DAngle(0.);
	am_rotate = 1;
	view_x = 128 - 320;
	view_y = 128 - 168;
	Fill();
	// The room is now at pixels 96 to 223 across and 20 to 147 down.
	std::set<int> row, column;
	for (int x = 100; x < 220; x++)
		row.insert(Harness->Pixel(x, 84));
	for (int y = 24; y < 144; y++)
		column.insert(Harness->Pixel(160, y));
	EXPECT_EQ(row.size() == 1, rowsPlain);
	EXPECT_EQ(column.size() == 1, columnsPlain);
	Harness->SavePng("map_turned");
}

TEST_F(AutomapLoadedLevelTest, FloorsShownByTheCheatAloneHaveAChangedLight)
{
	Load({});
	PlainFlats();
	sector_t *target = Sec(0);
	target->planes[sector_t::floor].Texture = StripedFlat("AMLIGHTF", 60, 60);
	ViewPos = DVector3(128., 128., 41.);
	// The room's colormap draws light band b as 150 + b; the colormap of the
	// changed light (paler, warmer: light (100, 40, 0) becomes (177, 120,
	// 80), desaturation 20 becomes 255 - 235 / 4 = 197) as 200 + b.
	std::vector<uint8_t> roomBands(256 * 32), changedBands(256 * 32);
	for (int b = 0; b < 32; b++)
	{
		std::fill(roomBands.begin() + 256 * b, roomBands.begin() + 256 * (b + 1), uint8_t(150 + b));
		std::fill(changedBands.begin() + 256 * b, changedBands.begin() + 256 * (b + 1), uint8_t(200 + b));
	}
	FDynamicColormap room;
	room.LightMaps = roomBands.data();
	room.LightColor.r = 100;
	room.LightColor.g = 40;
	room.LightColor.b = 0;
	room.Desaturation = 20;
	PalEntry paler;
	paler.r = 177;
	paler.g = 120;
	paler.b = 80;
	paler.a = 0;
	FDynamicColormap *changed = GetSpecialLights(paler, room.FadeColor, 197);
	uint8_t *const savedMaps = changed->LightMaps;
	changed->LightMaps = changedBands.data();
	for (sector_t &sector : level.sectors)
		sector.ColorMap = &room;

	auto middle = [&](int leafflags, int cheat, int light) {
		for (int i = 0; i < numsubsectors; i++)
			subsectors[i].flags = leafflags;
		am_cheat = cheat;
		target->lightlevel = int16_t(light);
		Fill();
		return int(Harness->Pixel(74, 94));
	};
	// Seen: the room's colormap at its light, band (196 - light) / 4.
	EXPECT_EQ(middle(0x2, 0, 160), 150 + 9);
	EXPECT_EQ(middle(0x2, 1, 160), 150 + 9) << "seen floors keep their light under the cheat";
	// Shown by the cheat alone: the changed colormap at light
	// (light + 3000) / 16: 197 for 160 (band 0), 187 for 0 (band 2).
	EXPECT_EQ(middle(0, 1, 160), 200 + 0);
	EXPECT_EQ(middle(0, 1, 0), 200 + 2);
	EXPECT_EQ(middle(0, 0, 160), 0) << "unseen without the cheat";
	changed->LightMaps = savedMaps;
	for (sector_t &sector : level.sectors)
		sector.ColorMap = nullptr;
}

// Two rooms side by side, (0, 0) to (256, 256) and (256, 0) to (512, 256),
// joined by one two-sided line at x 256 whose front is the first room; the
// rooms' tags, and control rooms far off whose first lines make 3D floors
// of those tags.
MapDesc TwoRoomsWithSlabs(int16_t firstTag, int16_t secondTag, const std::vector<int> &slabTags)
{
	MapDesc map;
	map.AddRoom(0, 0, 256, 256, 0, 256);
	map.AddRoom(256, 0, 512, 256, 0, 256);
	map.sectors[0].tag = firstTag;
	map.sectors[1].tag = secondTag;
	map.JoinRooms(0, 1);
	for (size_t i = 0; i < slabTags.size(); i++)
	{
		const int16_t x = int16_t(1024 + 128 * int(i));
		const size_t first = map.linedefs.size();
		map.AddRoom(x, 0, int16_t(x + 64), 64, 64, 96);
		MapLinedef &line = map.linedefs[first];
		line.special = 160;
		line.args[0] = uint8_t(slabTags[i]);
		line.args[1] = 1;
		line.args[3] = 255;
	}
	MapThing start;
	start.x = 128;
	start.y = 128;
	start.type = 1;
	start.flags = 0x7 | 0x700;
	map.things.push_back(start);
	map.orsek = true;
	return map;
}

TEST_F(AutomapLoadedLevelTest, TheEdgeOfAThreeDFloorBetweenTwoRooms)
{
	using C = AutomapColorSet;
	struct Case
	{
		const char *name;
		int16_t firstTag, secondTag;
		std::vector<int> slabs;
		bool edge;
	};
	const Case cases[] = {
	    {"no slab", 0, 0, {}, false},
	    {"a slab in the front room", 1, 0, {1}, true},
	    {"a slab in the back room", 0, 1, {1}, true},
	    {"one slab in both rooms", 1, 1, {1}, false},
	    {"a slab of its own in each room", 1, 2, {1, 2}, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadText(TwoRoomsWithSlabs(c.firstTag, c.secondTag, c.slabs), {});
		for (int i = 0; i < C::AM_NUM_COLORS; i++)
			current_colorset[i] = {100 + i, 0xff000000u | uint32_t(i + 1)};
		line_t *between = nullptr;
		for (line_t &line : level.lines)
		{
			line.flags |= 0x100;
			if (line.backsector != nullptr)
				between = &line;
		}
		ASSERT_NE(between, nullptr);
		ASSERT_EQ(between->frontsector, Sec(0));
		EXPECT_EQ(AM_Check3DFloors(between), c.edge);
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		AM_drawWalls(false);
		Harness->Screen->Unlock();
		// The line at x 256: pixel column 138, rows 30 to 158.
		EXPECT_EQ(Harness->Pixel(138, 94), c.edge ? 100 + C::EFWallColor : 0);
		EXPECT_EQ(Harness->Pixel(10, 94), 100 + C::WallColor) << "the first room's west wall";
	}
}

// One pair of rooms per line kind, the pairs in a grid of four across: pair
// k's rooms are 128 units square at (320 (k % 4), 192 (k / 4)), joined by
// one two-sided line whose front is the first room. What makes the kind is
// written into the map: the line's special, activation and flags, the
// second room's heights, tag and sector special, and a control room whose
// line makes a 3D floor.
struct LineKind
{
	const char *name;
	int16_t special = 0;
	uint8_t args[5] = {};
	uint16_t flags = 0;        // beyond two-sided: activation (0x400 per kind), secret, hidden
	int16_t backFloor = 0, backCeiling = 128;
	int16_t backSpecial = 0;   // 0x400: secret
	bool found = false;        // the secret was found
	bool slab = false;         // a 3D floor in the second room
	// The entry drawn at am_cheat 0, 1 and 4, or -1 for nothing.
	int cheat0, cheat1, cheat4;
};

TEST_F(AutomapLoadedLevelTest, EachLineKindOfALoadedLevelInItsColour)
{
	using C = AutomapColorSet;
	constexpr int None = -1;
	constexpr uint16_t Use = 1 << 10, MonsterCross = 2 << 10;
	std::vector<LineKind> kinds = {
	    {"plain two-sided", 0, {}, 0, 0, 128, 0, false, false, None, C::TSWallColor, None},
	    {"floor step", 0, {}, 0, 8, 128, 0, false, false, C::FDWallColor, C::FDWallColor, C::FDWallColor},
	    {"ceiling step", 0, {}, 0, 0, 120, 0, false, false, C::CDWallColor, C::CDWallColor, C::CDWallColor},
	    {"teleporter", 70, {1}, Use, 0, 128, 0, false, false, C::IntraTeleportColor, C::IntraTeleportColor,
	        C::IntraTeleportColor},
	    {"teleporter the monsters cross", 70, {1}, MonsterCross, 0, 128, 0, false, false, None, C::TSWallColor, None},
	    {"exit", 243, {}, 0, 0, 128, 0, false, false, C::InterTeleportColor, C::InterTeleportColor,
	        C::InterTeleportColor},
	    {"locked door", 13, {0, 16, 150, 2}, Use, 0, 128, 0, false, false, C::LockedColor, C::LockedColor,
	        C::LockedColor},
	    {"trigger", 20, {0, 8, 8}, Use, 0, 128, 0, false, false, C::SpecialWallColor, C::SpecialWallColor,
	        C::SpecialWallColor},
	    {"secret line", 0, {}, 0x20, 0, 128, 0, false, false, C::WallColor, C::SecretWallColor, C::SecretWallColor},
	    {"hidden line", 0, {}, 0x80, 0, 128, 0, false, false, None, C::TSWallColor, None},
	    {"found secret sector", 0, {}, 0, 0, 128, 0x400, true, false, C::SecretSectorColor, C::SecretSectorColor,
	        C::SecretSectorColor},
	    {"unfound secret sector", 0, {}, 0, 0, 128, 0x400, false, false, None, C::TSWallColor, None},
	    {"3D floor edge", 0, {}, 0, 0, 128, 0, false, true, C::EFWallColor, C::EFWallColor, C::EFWallColor},
	};
	MapDesc map;
	std::vector<size_t> joins;
	for (size_t k = 0; k < kinds.size(); k++)
	{
		const LineKind &kind = kinds[k];
		const int16_t x = int16_t(320 * int(k % 4)), y = int16_t(192 * int(k / 4));
		const int first = map.AddRoom(x, y, int16_t(x + 128), int16_t(y + 128), 0, 128);
		const size_t east = map.linedefs.size() - 2;
		const int second = map.AddRoom(int16_t(x + 128), y, int16_t(x + 256), int16_t(y + 128), kind.backFloor,
		    kind.backCeiling);
		map.sectors[second].special = kind.backSpecial;
		if (kind.slab)
			map.sectors[second].tag = 5;
		map.JoinRooms(first, second);
		MapLinedef &line = map.linedefs[east];
		line.special = kind.special;
		for (int a = 0; a < 5; a++)
			line.args[a] = kind.args[a];
		line.flags |= kind.flags;
		joins.push_back(east);
	}
	// The teleporter's destination in the first room; the slab's control room
	// far off.
	{
		const size_t first = map.linedefs.size();
		map.AddRoom(2000, 0, 2064, 64, 64, 96);
		map.linedefs[first].special = 160;
		map.linedefs[first].args[0] = 5;
		map.linedefs[first].args[1] = 1;
		map.linedefs[first].args[3] = 255;
	}
	MapThing start;
	start.x = 64;
	start.y = 64;
	start.type = 1;
	start.flags = 0x7 | 0x700;
	map.things.push_back(start);
	map.orsek = true;
	LoadMap(map);
	P_SetupLevel("MAP01", 0);
	ASSERT_EQ(level.lines.Size(), map.linedefs.size());

	for (size_t k = 0; k < kinds.size(); k++)
	{
		line_t &line = level.lines[joins[k]];
		ASSERT_NE(line.backsector, nullptr) << kinds[k].name;
		if (kinds[k].found)
			line.backsector->Flags &= ~SECF_SECRET;
	}
	for (line_t &line : level.lines)
		line.flags |= 0x100;
	for (int i = 0; i < C::AM_NUM_COLORS; i++)
		current_colorset[i] = {100 + i, 0xff000000u | uint32_t(i + 1)};
	current_colorset.showlocks = false;
	am_showtriggerlines = 1;
	// The whole grid at a fifth of its size, (-20, -20) at the window's lower
	// left corner: the join of pair k is at pixel (0.2 (320 (k % 4) + 148),
	// 168 - 0.2 (192 (k / 4) + 84)).
	scale_mtof = 0.2;
	scale_ftom = 5;
	view_x = view_y = -20;
	view_w = 1600;
	view_h = 840;
	view_x2 = view_x + view_w;
	view_y2 = view_y + view_h;
	for (int cheat : {0, 1, 4})
	{
		am_cheat = cheat;
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		AM_drawWalls(false);
		Harness->Screen->Unlock();
		for (size_t k = 0; k < kinds.size(); k++)
		{
			const LineKind &kind = kinds[k];
			SCOPED_TRACE(testing::Message() << kind.name << " at am_cheat " << cheat);
			const int expected = cheat == 0 ? kind.cheat0 : cheat == 1 ? kind.cheat1 : kind.cheat4;
			const int x = TruncToInt32(0.2 * (320 * int(k % 4) + 148));
			const int y = TruncToInt32(168 - 0.2 * (192 * int(k / 4) + 84));
			EXPECT_EQ(Harness->Pixel(x, y), expected == None ? 0 : 100 + expected);
		}
		Harness->SavePng("kinds_at_cheat" + std::to_string(cheat));
	}
	am_showtriggerlines.ResetToDefault();
}

// A room 1,024 units square at a quarter scale, (-20, -20) in the window's
// lower left corner.
class AutomapPolyobjTest : public PolyobjTest
{
protected:
	void SetUp() override
	{
		PolyobjTest::SetUp();
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		win_x = win_y = 0;
		win_w = 320;
		win_h = 168;
		scale_mtof = 0.25;
		scale_ftom = 4;
		view_x = view_y = -20;
		view_w = 1280;
		view_h = 672;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;
		map_portal_group = 0;
		for (int i = 0; i < AutomapColorSet::AM_NUM_COLORS; i++)
			current_colorset[i] = {100 + i, 0xff000000u | uint32_t(i + 1)};
	}
	void TearDown() override
	{
		am_showsubsector.ResetToDefault();
		Harness.reset();
		PolyobjTest::TearDown();
	}

	std::unique_ptr<FAutomapHarness> Harness;
};

TEST_F(AutomapPolyobjTest, APolyobjectWhereItStandsAndInItsSubsectorsOutline)
{
	// Drawn in the void west of the room, standing at (512, 512): its south
	// line runs from (480, 480) to (544, 480), pixels 125 to 141 on row 43.
	PolyMap map;
	map.StartLineSquare(-200, 200, 32, 1);
	map.Place(1, -200, 200, 512, 512);
	Load(map.map);
	ASSERT_EQ(po_NumPolyobjs, 1);
	for (line_t &line : level.lines)
		line.flags |= 0x100;
	auto draw = [&](auto pass) {
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		pass();
		Harness->Screen->Unlock();
	};
	draw([] { AM_drawWalls(false); });
	EXPECT_EQ(Harness->Pixel(133, 43), 100 + AutomapColorSet::WallColor);
	EXPECT_EQ(Harness->Pixel(5, 94), 100 + AutomapColorSet::WallColor) << "the room's west wall";

	// The outline of the subsector holding the polyobject's middle: its own
	// segs in yellow, the polyobject's pieces in it in red.
	subsector_t *held = P_PointInSubsector(512, 512);
	am_showsubsector = int(held - subsectors);
	draw([] { AM_showSS(); });
	EXPECT_EQ(Harness->Pixel(133, 43), Harness->Nearest(0xff0000));
	int yellow = 0;
	for (int y = 0; y < 168; y++)
		for (int x = 0; x < 320; x++)
			yellow += Harness->Pixel(x, y) == Harness->Nearest(0xffff00);
	EXPECT_GT(yellow, 10);
	Harness->SavePng("polyobject_outline");

	// Another subsector without it: no red.
	subsector_t *other = P_PointInSubsector(16, 16);
	if (other != held)
	{
		am_showsubsector = int(other - subsectors);
		draw([] { AM_showSS(); });
		EXPECT_NE(Harness->Pixel(133, 43), Harness->Nearest(0xff0000));
	}
}

} // namespace
