// 3D floors made by their control lines on levels loaded through the map
// loader: the flags and alpha of each special, the surfaces a floor takes,
// the sorted and split list, the light bands and their colours, "dump3df",
// and control lines that ask for odd things.

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "mapspecials/threedfloor_testing.h"
#include "support/print_capture.h"
#include "video/v_colormaps.h"

namespace
{

using FloorTest = ThreeDFloorLevelTest;

// Builds one control room: its floor and ceiling heights, the kind in args[1], the second
// parameter in args[2] and the alpha in args[3]. args[0], which other tests clear to name no
// sector, and args[4] keep the ControlRoom defaults.
ControlRoom SlabRoom(int16_t floor, int16_t ceiling, uint8_t kind, uint8_t alpha = 255, uint8_t param2 = 0)
{
	ControlRoom room;
	room.floor = floor;
	room.ceiling = ceiling;
	room.args[1] = kind;
	room.args[2] = param2;
	room.args[3] = alpha;
	return room;
}

TEST_F(FloorTest, ASolidFloorTakesTheControlSectorsPlanesAndClearsItsLine)
{
	// One solid slab (kind 1), fully opaque, from 64 up to 96. Sector 0 is the target and sector 1
	// the control room.
	Load({SlabRoom(64, 96, 1)});
	sector_t *target = Sec(0), *control = Sec(1);
	ASSERT_EQ(FloorsOf(0).Size(), 1u);
	const F3DFloor *f = FloorsOf(0)[0];
	// Kind 1 with alpha 255 gives exactly these four bits and no translucency.
	EXPECT_EQ(f->flags, F3D_EXISTS | F3D_SOLID | F3D_DRAWSIDES | F3D_DRAWPLANES);
	EXPECT_EQ(f->alpha, 255);
	EXPECT_EQ(f->model, control);
	EXPECT_EQ(f->target, target);
	// The control line is the one at index 4, the first line of control room 1.
	EXPECT_EQ(f->master, &level.lines[4]);
	// The surfaces point into the control sector rather than holding copies: its ceiling is the
	// floor's top and its floor the bottom.
	EXPECT_EQ(f->top.plane, &control->ceilingplane);
	EXPECT_EQ(f->top.texture, &control->planes[sector_t::ceiling].Texture);
	EXPECT_EQ(f->top.color, &control->SpecialColors[sector_t::ceiling]);
	EXPECT_EQ(f->top.isCeiling, 1);
	EXPECT_EQ(f->bottom.plane, &control->floorplane);
	EXPECT_EQ(f->bottom.isCeiling, 0);
	EXPECT_EQ(f->topLightLevel, &control->lightlevel);
	// A single unsplit floor has no vertex index and no copied planes.
	EXPECT_EQ(f->top.vertexIndex, -1);
	EXPECT_EQ(f->bottom.vertexIndex, -1);
	EXPECT_FALSE(f->top.copied);
	// A freshly made record has no clip and has not been visited.
	EXPECT_EQ(f->floorClip, nullptr);
	EXPECT_EQ(f->validCount, 0);
	// The control sector keeps a list of the targets it feeds, one entry per target.
	ASSERT_EQ(control->e->XFloor.attached.Size(), 1u);
	EXPECT_EQ(control->e->XFloor.attached[0], target);
	// Once read, the control line loses its special and all of its arguments.
	EXPECT_EQ(level.lines[4].special, 0);
	for (int arg : level.lines[4].args)
		EXPECT_EQ(arg, 0);
	// The sector's own light above the floor, the control sector's below its
	// top.
	ASSERT_EQ(LightsOf(0).Size(), 2u);
	// Band 0 starts at the target's ceiling, with the target's own light and no caster.
	EXPECT_EQ(LightsOf(0)[0].plane, target->ceilingplane);
	EXPECT_EQ(LightsOf(0)[0].lightLevel, &target->lightlevel);
	EXPECT_EQ(LightsOf(0)[0].caster, nullptr);
	// Band 1 starts at the slab's top and uses the control sector's light; the floor is both its
	// caster and its source.
	EXPECT_EQ(LightsOf(0)[1].plane, control->ceilingplane);
	EXPECT_EQ(LightsOf(0)[1].lightLevel, &control->lightlevel);
	EXPECT_EQ(LightsOf(0)[1].caster, f);
	EXPECT_EQ(LightsOf(0)[1].lightSource, f);
	EXPECT_EQ(LightsOf(0)[1].flags, f->flags);
	// A sector without floors has no bands.
	EXPECT_EQ(LightsOf(1).Size(), 0u);
}

// Flags and alpha by special and arguments.
TEST_F(FloorTest, FlagsAndAlphaFollowTheSpecialAndItsArguments)
{
	// Each case gives the control room and the flags and alpha that the first record must end up
	// with.
	struct Case
	{
		const char *what;
		ControlRoom room;
		uint32_t flags;
		int alpha;
	};
	// base holds the bits of every drawn floor. lightOnly is what special 50 gives before its mode
	// adds a bit.
	const uint32_t base = F3D_EXISTS | F3D_DRAWSIDES | F3D_DRAWPLANES;
	const uint32_t lightOnly = F3D_EXISTS | F3D_SEETHROUGH | F3D_SHOTPASS | F3D_WALLFOG;
	// Builds a special-50 room: the mode goes in args[1], the alpha stays 0, and the top texture
	// and extra text map keys are optional.
	auto lightonly = [](uint8_t mode, const char *top = "-", std::vector<std::string> keys = {}) {
		ControlRoom room;
		room.special = 50;
		room.args[1] = mode;
		room.args[3] = 0;
		room.top = top;
		room.lineKeys = std::move(keys);
		return room;
	};
	// Adds raw text map keys to the control line, so an argument can be given outside the byte
	// range of ControlRoom::args.
	auto keyed = [](ControlRoom room, std::vector<std::string> keys) {
		room.lineKeys = std::move(keys);
		return room;
	};
	// Sets the control line's top texture, where a "#nnn" name carries an alpha.
	auto topped = [](ControlRoom room, const char *top) {
		room.top = top;
		return room;
	};
	// Worked cases: alpha 1000 ends up 255 and alpha -5 ends up 0. "#128" over alpha 0 gives 128,
	// "#128" over 255 keeps 255, and "#255" over 10 gives 255. Kind bits 16 and 32 undo SEETHROUGH
	// and SHOTPASS. FILLBELOW needs kind 3.
	const Case cases[] = {
	    {"solid, half seen", SlabRoom(64, 96, 1, 128), base | F3D_SOLID | F3D_TRANSLUCENT, 128},
	    {"solid, unseen", SlabRoom(64, 96, 1, 0), F3D_EXISTS | F3D_SOLID, 0},
	    {"alpha past 255", keyed(SlabRoom(64, 96, 1, 0), {"arg3 = 1000;"}), base | F3D_SOLID, 255},
	    {"negative alpha", keyed(SlabRoom(64, 96, 1, 0), {"arg3 = -5;"}), F3D_EXISTS | F3D_SOLID, 0},
	    {"alpha from #128", topped(SlabRoom(64, 96, 1, 0), "#128"), base | F3D_SOLID | F3D_TRANSLUCENT, 128},
	    {"#128 under alpha 255", topped(SlabRoom(64, 96, 1, 255), "#128"), base | F3D_SOLID, 255},
	    {"#255 makes it opaque", topped(SlabRoom(64, 96, 1, 10), "#255"), base | F3D_SOLID, 255},
	    {"see-through", SlabRoom(64, 96, 3), base | F3D_SEETHROUGH | F3D_SHOTPASS, 255},
	    {"see-through, both toggled off", SlabRoom(64, 96, 3 | 16 | 32), base, 255},
	    {"kind bit 4 draws both faces", SlabRoom(64, 96, 1 | 4), base | F3D_SOLID | F3D_INNERSIDES | F3D_BOTHFACES, 255},
	    {"no light, light below, fog volume", SlabRoom(64, 96, 1, 255, 1 | 2 | 4),
	        base | F3D_SOLID | F3D_NOLIGHT | F3D_LIGHTBELOW | F3D_FOGVOLUME, 255},
	    {"ceiling bottom, side textures", SlabRoom(64, 96, 1, 255, 8 | 16 | 32),
	        base | F3D_SOLID | F3D_CEILINGBOTTOM | F3D_SIDEUPPER | F3D_SIDELOWER, 255},
	    {"additive", SlabRoom(64, 96, 1, 255, 64), base | F3D_SOLID | F3D_ADDITIVE | F3D_TRANSLUCENT, 255},
	    {"fill below needs a non-solid floor", SlabRoom(64, 96, 1, 255, 128), base | F3D_SOLID, 255},
	    {"fill below", SlabRoom(64, 96, 3, 255, 128), base | F3D_SEETHROUGH | F3D_SHOTPASS | F3D_FILLBELOW, 255},
	    {"wall fog, reset light", keyed(SlabRoom(64, 96, 1), {"arg2 = 1536;"}),
	        base | F3D_SOLID | F3D_WALLFOG | F3D_RESETLIGHT, 255},
	    {"render patch", SlabRoom(64, 96, 4, 0, 1),
	        F3D_EXISTS | F3D_DRAWPLANES | F3D_NOLIGHT | F3D_FLIPPLANES | F3D_TARGETFLOOR | F3D_SEETHROUGH, 255},
	    {"content volume without contents", SlabRoom(64, 96, 0, 7),
	        base | F3D_SOLID | F3D_UPSIDEDOWN, 255},
	    {"light only, mode 0", lightonly(0), lightOnly, 0},
	    {"light only, mode 1", lightonly(1), lightOnly | F3D_LIGHTBELOW, 0},
	    {"light only, mode 2", lightonly(2), lightOnly | F3D_RESETLIGHT, 0},
	    {"light only, unknown mode", lightonly(0, "-", {"arg1 = 7;"}), lightOnly, 0},
	    {"light only, negative mode", lightonly(0, "-", {"arg1 = -1;"}), lightOnly, 0},
	};
	// Each case loads a fresh level and frees it at the end, so no floors carry over to the next
	// case.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Load({c.room});
		ASSERT_GE(FloorsOf(0).Size(), 1u);
		EXPECT_EQ(FloorsOf(0)[0]->flags, c.flags);
		EXPECT_EQ(FloorsOf(0)[0]->alpha, c.alpha);
		EXPECT_EQ(level.lines[4].special, 0);
		// The alpha is no texture once read.
		EXPECT_GE(level.lines[4].sidedef[0]->GetTexture(side_t::top).GetIndex(), 0);
		// Frees the level so the next Load starts with no records or bands.
		P_FreeLevelData();
	}
}

TEST_F(FloorTest, ContentLinesGiveTranslucencyAndLiquidColours)
{
	struct Case
	{
		const char *what;
		int content, percent, bits;
		uint32_t flags;
		int alpha;
		uint32_t fade; // 0: the control sector's colormap is not replaced
	};
	// Here base includes UPSIDEDOWN, because the room's kind is 0 and a contents line (special
	// 161) gives the volume.
	const uint32_t base = F3D_EXISTS | F3D_SOLID | F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_UPSIDEDOWN;
	// These are the bits that contents 3 and 9 add to base.
	const uint32_t liquid = F3D_LIQUID | F3D_BOTHFACES | F3D_INNERSIDES | F3D_FILLBELOW;
	// Worked cases: a percent of 150 acts as 100 and gives alpha 255, while 50 gives 127. Bits 1 |
	// 2 | 4 drop SOLID and add SEETHROUGH and SHOTPASS, and bit 8 adds ADDITIVE. Content 12 adds
	// the liquid bits but leaves the fade untouched.
	const Case cases[] = {
	    {"plain, opaque", 0, 100, 0, base, 255, 0},
	    {"percent past 100", 0, 150, 0, base, 255, 0},
	    {"half, not solid, see and shoot through", 0, 50, 1 | 2 | 4,
	        (base & ~F3D_SOLID) | F3D_SEETHROUGH | F3D_SHOTPASS | F3D_TRANSLUCENT, 127, 0},
	    {"additive", 0, 100, 8, base | F3D_ADDITIVE, 255, 0},
	    {"unseen", 0, 0, 0, base | F3D_TRANSLUCENT, 0, 0},
	    {"content 3", 3, 100, 1, (base & ~F3D_SOLID) | liquid, 255, 0x9632FF32},
	    {"content 9", 9, 100, 0, base | liquid, 255, 0x80004FA5},
	    {"content 12 is past the table", 12, 100, 0, base | liquid, 255, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Kind 0 and alpha 0 leave the contents line as the only source of flags and alpha.
		ControlRoom room = SlabRoom(64, 96, 0, 0);
		MapDesc map = FloorMap({room});
		// The control room's second line holds the contents.
		MapLinedef &contents = map.linedefs[4 * 1 + 1];
		// The content, the percent and the bits travel as the first three bytes of the contents
		// line.
		contents.special = 161;
		contents.args[0] = uint8_t(c.content);
		contents.args[1] = uint8_t(c.percent);
		contents.args[2] = uint8_t(c.bits);
		LoadText(map, {room});
		ASSERT_GE(FloorsOf(0).Size(), 1u);
		// With BOTHFACES an inside copy is added and may sort first; the outside record is the one
		// without F3D_INSIDE.
		const F3DFloor *f = FloorsOf(0)[0]->flags & F3D_INSIDE ? FloorsOf(0)[1] : FloorsOf(0)[0];
		EXPECT_EQ(f->flags, c.flags);
		EXPECT_EQ(f->alpha, c.alpha);
		// Upside down: the top is the control floor.
		EXPECT_EQ(f->top.plane, &Sec(1)->floorplane);
		// A sector with no colormap of its own is read through NormalLight.
		const FDynamicColormap *cm = Sec(1)->ColorMap != nullptr ? Sec(1)->ColorMap : &NormalLight;
		if (c.fade != 0)
			EXPECT_EQ(PalEntryValue(cm->FadeColor), c.fade);
		else
			EXPECT_EQ(PalEntryValue(cm->FadeColor), 0u);
		// There are two records exactly when the flags include BOTHFACES, and one otherwise.
		EXPECT_EQ(FloorsOf(0).Size(), (c.flags & F3D_BOTHFACES) ? 2u : 1u);
		P_FreeLevelData();
	}
}

TEST_F(FloorTest, ALiquidGetsAnInsideCopyReachingDownToTheTargetFloor)
{
	// Kind 2 makes a liquid whose alpha is 100.
	Load({SlabRoom(64, 96, 2, 100)});
	ASSERT_EQ(FloorsOf(0).Size(), 2u);
	const F3DFloor *outside = nullptr, *inside = nullptr;
	// Sorts the two records into the inside and outside slots by F3D_INSIDE.
	for (const F3DFloor *f : FloorsOf(0))
		(f->flags & F3D_INSIDE ? inside : outside) = f;
	ASSERT_NE(outside, nullptr);
	ASSERT_NE(inside, nullptr);
	// The inside copy keeps only ADDITIVE, UPSIDEDOWN and TRANSLUCENT from the outside record and
	// adds a fixed set of bits.
	EXPECT_EQ(inside->flags, (outside->flags & (F3D_ADDITIVE | F3D_UPSIDEDOWN | F3D_TRANSLUCENT)) | F3D_INSIDE |
	        F3D_SHOTPASS | F3D_SEETHROUGH | F3D_NOLIGHT | F3D_DRAWPLANES | F3D_EXISTS);
	// The inside copy keeps the given alpha of 100.
	EXPECT_EQ(inside->alpha, 100);
	// Seen from inside, the surfaces change places.
	EXPECT_EQ(inside->top.plane, outside->bottom.plane);
	EXPECT_EQ(inside->bottom.plane, outside->top.plane);
	// One attachment for both records.
	EXPECT_EQ(Sec(1)->e->XFloor.attached.Size(), 1u);
}

TEST_F(FloorTest, ALiquidContentVolumeReachesDownToTheTargetFloor)
{
	ControlRoom room = SlabRoom(64, 96, 0);
	MapDesc map = FloorMap({room});
	// Content 1 at 100 percent, given on the control room's second line at index 5.
	map.linedefs[5].special = 161;
	map.linedefs[5].args[0] = 1;
	map.linedefs[5].args[1] = 100;
	LoadText(map, {room});
	const F3DFloor *outside = FloorsOf(0)[0]->flags & F3D_INSIDE ? FloorsOf(0)[1] : FloorsOf(0)[0];
	// Turned upside down, the top is the control floor and the bottom is taken from the target
	// sector's floor.
	EXPECT_EQ(outside->top.plane, &Sec(1)->floorplane);
	EXPECT_EQ(outside->bottom.plane, &Sec(0)->floorplane);
	EXPECT_EQ(outside->bottom.model, Sec(0));
	EXPECT_EQ(outside->bottom.isCeiling, 0);
	// Its texture stays the control sector's.
	EXPECT_EQ(outside->bottom.texture, &Sec(1)->planes[sector_t::ceiling].Texture);
}

TEST_F(FloorTest, TargetFloorAndCeilingBottomPickOtherSurfaces)
{
	// Sector 1 holds a render patch (kind 4). Sector 2 holds a solid slab with the second
	// parameter 8, which gives CEILINGBOTTOM.
	Load({SlabRoom(64, 96, 4), SlabRoom(32, 160, 1, 255, 8)});
	const F3DFloor *patch = nullptr, *slab = nullptr;
	// Sorts the two records into patch and slab by the TARGETFLOOR bit.
	for (const F3DFloor *f : FloorsOf(0))
		(f->flags & F3D_TARGETFLOOR ? patch : slab) = f;
	ASSERT_NE(patch, nullptr);
	ASSERT_NE(slab, nullptr);
	// The patch's top is the target's floor plane and takes its light from the target, but its
	// texture is the control sector's floor.
	EXPECT_EQ(patch->top.plane, &Sec(0)->floorplane);
	EXPECT_EQ(patch->top.model, Sec(0));
	EXPECT_EQ(patch->top.texture, &Sec(1)->planes[sector_t::floor].Texture);
	EXPECT_EQ(patch->topLightLevel, &Sec(0)->lightlevel);
	// With CEILINGBOTTOM the slab's bottom surface is its control sector's ceiling plane.
	EXPECT_EQ(slab->bottom.plane, &Sec(2)->ceilingplane);
	EXPECT_EQ(slab->bottom.isCeiling, 1);
}

TEST_F(FloorTest, TheSameControlLineTwiceAddsOneFloor)
{
	ControlRoom room = SlabRoom(64, 96, 1);
	MapDesc map = FloorMap({room});
	map.linedefs[5].special = 160;
	for (int a = 0; a < 5; a++)
		map.linedefs[5].args[a] = room.args[a];
	LoadText(map, {room});
	// The duplicate adds neither a second record nor a second attachment.
	EXPECT_EQ(FloorsOf(0).Size(), 1u);
	EXPECT_EQ(Sec(1)->e->XFloor.attached.Size(), 1u);
	// Both lines lose their special.
	EXPECT_EQ(level.lines[5].special, 0);
}

TEST_F(FloorTest, EveryTaggedSectorGetsItsOwnFloor)
{
	// The checks below expect sectors 0, 2 and 3 as targets of control sector 1.
	Load({SlabRoom(64, 96, 1)}, 2);
	const int targets[] = {0, 2, 3};
	for (int t : targets)
	{
		ASSERT_EQ(FloorsOf(t).Size(), 1u) << t;
		EXPECT_EQ(FloorsOf(t)[0]->target, Sec(t));
	}
	// One attachment per target, and each target gets its own record rather than a shared one.
	EXPECT_EQ(Sec(1)->e->XFloor.attached.Size(), 3u);
	EXPECT_NE(FloorsOf(0)[0], FloorsOf(2)[0]);
}

TEST_F(FloorTest, TagsThatNameNoSectorMakeNothing)
{
	// None of these tags is carried by a sector: zero, an unused value, a negative one and the int
	// maximum.
	const char *keys[] = {"arg0 = 0;", "arg0 = 9999;", "arg0 = -1;", "arg0 = 2147483647;"};
	for (const char *key : keys)
	{
		SCOPED_TRACE(key);
		ControlRoom room = SlabRoom(64, 96, 1);
		// args[0] is cleared so that the key alone sets the tag.
		room.args[0] = 0;
		room.lineKeys = {key};
		Load({room});
		EXPECT_EQ(FloorsOf(0).Size(), 0u);
		// With no floor, no light bands are built either.
		EXPECT_EQ(LightsOf(0).Size(), 0u);
		// The special goes whatever the tag.
		EXPECT_EQ(level.lines[4].special, 0);
		P_FreeLevelData();
	}
}

// In the Orsek binary format each argument is a byte: the fifth carries the
// tag's high byte, or with kind bit 8 a line ID for the control line.
TEST_F(FloorTest, OrsekBinaryLinesCarryAWideTagOrALineID)
{
	struct Case
	{
		const char *what;
		uint8_t kind, fifth;
		// targetTag is given to sector 0. made says whether a floor must appear, and lineId is the
		// ID expected on the control line.
		int16_t targetTag;
		bool made;
		int lineId; // -1: none
	};
	// Worked cases: a fifth byte of 1 plus tag byte 1 names tag 257. If sector 0 carries only tag
	// 1, nothing is made. With kind bit 8 the fifth byte 9 becomes line ID 9 and the tag stays 1.
	const Case cases[] = {
	    {"tag 1 + 256", 1, 1, 257, true, -1},
	    {"the low byte alone names another sector", 1, 1, 1, false, -1},
	    {"a line ID", 1 | 8, 9, 1, true, 9},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ControlRoom room = SlabRoom(64, 96, c.kind);
		room.args[4] = c.fifth;
		MapDesc map = FloorMap({room});
		map.sectors[0].tag = c.targetTag;
		// Loads the map in its binary form rather than as a text map.
		LoadFiles({map.Wad("MAP01")});
		P_SetupLevel("MAP01", 0);
		ASSERT_EQ(level.maptype, MAPTYPE_ORSEK);
		EXPECT_EQ(FloorsOf(0).Size(), c.made ? 1u : 0u);
		if (c.made)
		{
			EXPECT_EQ(FloorsOf(0)[0]->flags & F3D_SOLID, F3D_SOLID);
		}
		// Added after the tags were hashed: the line's own list has it.
		EXPECT_EQ(tagManager.LineHasID(4, 9), c.lineId == 9);
		// The player's pawn pointer is cleared before the level data is freed, as in the other
		// per-case loops.
		players[0].mo = nullptr;
		P_FreeLevelData();
	}
}

TEST_F(FloorTest, ASectorMayControlItsOwnFloor)
{
	MapDesc map = FloorMap({});
	map.linedefs[0].special = 160;
	map.linedefs[0].args[0] = 1;
	map.linedefs[0].args[1] = 1 | 4;
	map.linedefs[0].args[3] = 255;
	LoadText(map, {});
	// Kind bit 4 gives both faces, hence two records.
	ASSERT_EQ(FloorsOf(0).Size(), 2u);
	EXPECT_EQ(FloorsOf(0)[0]->model, Sec(0));
	EXPECT_EQ(Sec(0)->e->XFloor.attached.Size(), 1u);
	// Recalculating the sector and its attached floors leaves both records in place.
	P_Recalculate3DFloors(Sec(0));
	P_RecalculateAttached3DFloors(Sec(0));
	EXPECT_EQ(FloorsOf(0).Size(), 2u);
	// Its top straddles its own ceiling: band 0 only.
	EXPECT_GE(LightsOf(0).Size(), 1u);
}

TEST_F(FloorTest, ThousandsOfFloorsInOneSector)
{
	std::vector<ControlRoom> rooms;
	for (int i = 0; i < 2000; i++)
		rooms.push_back(SlabRoom(int16_t(1 + i % 250), int16_t(2 + i % 250), uint8_t(i % 3 == 0 ? 1 : 3), 128));
	Load(rooms);
	// At least 2000, since splitting may add records.
	ASSERT_GE(FloorsOf(0).Size(), 2000u);
	// Highest first after sorting.
	double last = 1e9;
	for (const F3DFloor *f : FloorsOf(0))
	{
		const double top = f->top.plane->ZatPoint(128, 128);
		EXPECT_LE(top, last);
		last = top;
	}
	// A further recalculation must not grow the list.
	const unsigned count = FloorsOf(0).Size();
	P_Recalculate3DFloors(Sec(0));
	EXPECT_EQ(FloorsOf(0).Size(), count);
}

// Sorting and splitting, as the list reads after level start and again
// after a second recalculation.
TEST_F(FloorTest, NonSolidFloorsAreSplitWhereSolidOnesCutThem)
{
	struct Piece
	{
		// The Piece fields give, for each expected record in order, its model, flag bits, and top
		// and bottom heights.
		int control;    // the record's model sector
		uint32_t flags; // the bits among EXISTS, SPLIT and DYNAMIC
		double top, bottom;
	};
	struct Case
	{
		const char *what;
		std::vector<ControlRoom> rooms;
		std::vector<Piece> list;
	};
	// Only these three bits are compared.
	const uint32_t E = F3D_EXISTS, S = F3D_SPLIT, D = F3D_DYNAMIC;
	// Worked case: translucent 32..160 cut by solid 64..96. The original stays as SPLIT without
	// EXISTS, and dynamic copies 160..96 and 64..32 sit on either side of the solid. A room whose
	// floor 160 is above its ceiling 128 lists top 128 and bottom 160.
	const Case cases[] = {
	    {"one floor is left alone", {SlabRoom(64, 96, 1)}, {{1, E, 96, 64}}},
	    {"a solid floor cuts a translucent one", {SlabRoom(32, 160, 1, 128), SlabRoom(64, 96, 1)},
	        {{1, S, 160, 32}, {1, E | D, 160, 96}, {2, E, 96, 64}, {1, E | S | D, 64, 32}}},
	    {"a translucent floor inside a solid one", {SlabRoom(32, 160, 1), SlabRoom(64, 96, 1, 128)},
	        {{1, E, 160, 32}, {2, S, 96, 64}}},
	    {"a translucent floor reaching below a solid one", {SlabRoom(64, 160, 1), SlabRoom(32, 96, 1, 128)},
	        {{1, E, 160, 64}, {2, S, 96, 32}, {2, E | D, 64, 32}}},
	    {"an upside-down translucent floor", {SlabRoom(160, 128, 1, 128), SlabRoom(32, 64, 1)},
	        {{1, S, 128, 160}, {1, E | D, 128, 128}, {2, E, 64, 32}}},
	    {"solid floors in any order", {SlabRoom(32, 64, 1), SlabRoom(128, 160, 1), SlabRoom(80, 96, 1)},
	        {{2, E, 160, 128}, {3, E, 96, 80}, {1, E, 64, 32}}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Load(c.rooms);
		// Pass 0 checks the list after level start; pass 1 checks it after the recalculation at
		// the end of pass 0, which must give the same list.
		for (int pass = 0; pass < 2; pass++)
		{
			SCOPED_TRACE(pass);
			const TArray<F3DFloor *> &list = FloorsOf(0);
			ASSERT_EQ(list.Size(), c.list.size());
			for (size_t i = 0; i < c.list.size(); i++)
			{
				const F3DFloor *f = list[unsigned(i)];
				EXPECT_EQ(f->model, Sec(c.list[i].control)) << i;
				EXPECT_EQ(f->flags & (E | S | D), c.list[i].flags) << i;
				EXPECT_EQ(f->top.plane->ZatPoint(128, 128), c.list[i].top) << i;
				EXPECT_EQ(f->bottom.plane->ZatPoint(128, 128), c.list[i].bottom) << i;
				// A record has a copied plane exactly when it is DYNAMIC.
				EXPECT_EQ(f->top.copied || f->bottom.copied, (f->flags & D) != 0) << i;
			}
			P_Recalculate3DFloors(Sec(0));
		}
		P_FreeLevelData();
	}
}

TEST_F(FloorTest, LightBandsFollowTheFloorsTopDown)
{
	struct Band
	{
		// Each band gives the height where it starts, the light level in force below that height,
		// and its caster's model sector (0 for none).
		double height;
		int light; // the light level in force below it
		int caster; // the caster's model sector, 0 for none
	};
	struct Case
	{
		const char *what;
		std::vector<ControlRoom> rooms;
		std::vector<Band> bands;
	};
	auto lit = [](ControlRoom room, int16_t light) {
		room.light = light;
		return room;
	};
	// Gives arg2 through a text map key, for a value past a byte.
	auto keyed_reset = [](ControlRoom room) {
		room.args[2] = 0;
		room.lineKeys = {"arg2 = 1026;"};
		return room;
	};
	// Worked case: a slab 128..160 lit 50 with light below gives 200 down to 160, then 50, then
	// 200 again from 128, cast by sector 1. With reset light under a 70 slab, the light returns to
	// 200 rather than 70. A slab reaching 300, past the ceiling, relights band 0.
	const Case cases[] = {
	    {"two floors", {lit(SlabRoom(128, 160, 1), 50), lit(SlabRoom(32, 64, 1), 60)},
	        {{256, 200, 0}, {160, 50, 1}, {64, 60, 2}}},
	    {"light below returns to the light above", {lit(SlabRoom(128, 160, 1, 255, 2), 50)},
	        {{256, 200, 0}, {160, 50, 1}, {128, 200, 1}}},
	    {"light below after another floor", {lit(SlabRoom(192, 224, 1), 70), lit(SlabRoom(128, 160, 1, 255, 2), 50)},
	        {{256, 200, 0}, {224, 70, 1}, {160, 50, 2}, {128, 70, 2}}},
	    {"reset light returns to the sector's own", {lit(SlabRoom(192, 224, 1), 70),
	        lit(keyed_reset(SlabRoom(128, 160, 1)), 50)},
	        {{256, 200, 0}, {224, 70, 1}, {160, 50, 2}, {128, 200, 2}}},
	    {"a floor without light casts none", {lit(SlabRoom(128, 160, 1, 255, 1), 50)}, {{256, 200, 0}}},
	    {"a floor across the ceiling lights band 0", {lit(SlabRoom(128, 300, 1), 50)}, {{256, 50, 1}}},
	    {"a floor below the sector floor ends the walk", {lit(SlabRoom(-64, -32, 1), 50)}, {{256, 200, 0}}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Load(c.rooms);
		const TArray<lightentry_t> &bands = LightsOf(0);
		ASSERT_EQ(bands.Size(), c.bands.size());
		for (size_t i = 0; i < c.bands.size(); i++)
		{
			EXPECT_EQ(bands[unsigned(i)].plane.ZatPoint(128, 128), c.bands[i].height) << i;
			EXPECT_EQ(*bands[unsigned(i)].lightLevel, c.bands[i].light) << i;
			const F3DFloor *caster = bands[unsigned(i)].caster;
			// The caster is reported by its model sector's number, or 0 when there is none.
			EXPECT_EQ(caster != nullptr ? caster->model->sectornum : 0, c.bands[i].caster) << i;
		}
		P_FreeLevelData();
	}
}

TEST_F(FloorTest, APlaneLightsFromTheBandItOpens)
{
	// Three bands, starting at 256, 160 and 64.
	Load({SlabRoom(128, 160, 1), SlabRoom(32, 64, 1)});
	TArray<lightentry_t> &bands = LightsOf(0);
	ASSERT_EQ(bands.Size(), 3u);
	struct Case
	{
		double height;
		bool underside;
		unsigned band;
	};
	// Worked cases: a plane at 160 seen from above lights from band 0 and its underside from band
	// 1. At 64 the same happens with bands 1 and 2. Anything below 64, even -50, uses the last
	// band.
	const Case cases[] = {
	    {200, false, 0}, {160, false, 0}, {160, true, 1}, {100, false, 1}, {64, false, 1}, {64, true, 2},
	    {10, false, 2}, {-50, false, 2},
	};
	for (const Case &c : cases)
	{
		secplane_t plane;
		// A level plane at z = height.
		plane.set(0, 0, 1, -c.height);
		EXPECT_EQ(P_GetPlaneLight(Sec(0), &plane, c.underside), &bands[c.band]) << c.height << " " << c.underside;
	}
}

TEST_F(FloorTest, ColoursComeFromTheModelWithTheTargetsFade)
{
	Load({SlabRoom(128, 160, 1)});
	F3DFloor *f = FloorsOf(0)[0];
	const PalEntry red = MakePalEntry(0xFF0000), blue = MakePalEntry(0x0000FF);
	// The model is lit red with desaturation 10, and both sectors start with a black fade.
	Sec(1)->ColorMap = GetSpecialLights(red, MakePalEntry(0), 10);
	Sec(0)->ColorMap = GetSpecialLights(MakePalEntry(0xFFFFFF), MakePalEntry(0), 0);
	// Both fades black: the model's own colormap, no blend.
	EXPECT_EQ(f->GetColormap(), Sec(1)->ColorMap);
	EXPECT_EQ(f->GetBlend(), 0u);
	// The target fades to blue: the model's light in the target's fog.
	Sec(0)->ColorMap = GetSpecialLights(MakePalEntry(0xFFFFFF), blue, 0);
	// A blue fade on the target gives the model's light and desaturation in the target's fog. The
	// blend stays 0 until the model's own fade is coloured, and then it is that fade.
	EXPECT_EQ(f->GetColormap(), GetSpecialLights(red, blue, 10));
	EXPECT_EQ(f->GetBlend(), 0u); // the model's fade is black
	Sec(1)->ColorMap = GetSpecialLights(red, MakePalEntry(0x00FF00), 10);
	EXPECT_EQ(f->GetBlend(), 0x00FF00u);
	// Under WALLFOG, and under FOGVOLUME as well, the model's own colormap is used; under WALLFOG
	// the blend is 0.
	f->flags |= F3D_WALLFOG;
	EXPECT_EQ(f->GetColormap(), Sec(1)->ColorMap);
	EXPECT_EQ(f->GetBlend(), 0u);
	f->flags &= ~F3D_WALLFOG;
	f->flags |= F3D_FOGVOLUME;
	EXPECT_EQ(f->GetColormap(), Sec(1)->ColorMap);
	f->flags &= ~F3D_FOGVOLUME;

	// A band is refreshed after a colour change, through the control sector.
	Sec(1)->SetFade(0, 0, 0xFF);
	EXPECT_EQ(LightsOf(0)[1].colormap, Sec(1)->ColorMap); // the fades are equal
	EXPECT_EQ(LightsOf(0)[1].blend, 0u);
	EXPECT_EQ(LightsOf(0)[0].colormap, Sec(0)->ColorMap);
	// Changing the control sector's fade to red refreshes band 1: red light in the target's blue
	// fog, with the red fade as the blend.
	Sec(1)->SetFade(0xFF, 0, 0);
	EXPECT_EQ(LightsOf(0)[1].colormap, GetSpecialLights(red, blue, 10));
	EXPECT_EQ(LightsOf(0)[1].blend, 0xFF0000u);
	// A colormap that already fits is kept.
	FDynamicColormap *kept = LightsOf(0)[1].colormap;
	// UpdateColormap keeps the pointer when the colormap already fits.
	f->UpdateColormap(LightsOf(0)[1].colormap);
	EXPECT_EQ(LightsOf(0)[1].colormap, kept);
}

TEST_F(FloorTest, AFloorOnASlopeGetsTheSlopeAlphaAndItsInsideCopyKeepsTheGivenOne)
{
	// The control ceiling is tilted by the map.
	MapDesc map = FloorMap({SlabRoom(64, 96, 1 | 4, 128, 64)});
	TextMapOptions options;
	options.ns = "Quorvane";
	// These keys tilt sector 1's ceiling plane, so the floor's top is a slope.
	options.extra[{"sector", 1}] = {"ceilingplane_a = 0.1;", "ceilingplane_b = 0.0;", "ceilingplane_c = 1.0;",
	    "ceilingplane_d = -96.0;"};
	LoadFiles({TextMapWad("MAP01", map, options)});
	P_SetupLevel("MAP01", 0);
	ASSERT_TRUE(Sec(1)->ceilingplane.isSlope());
	ASSERT_EQ(FloorsOf(0).Size(), 2u);
	const F3DFloor *outside = FloorsOf(0)[0]->flags & F3D_INSIDE ? FloorsOf(0)[1] : FloorsOf(0)[0];
	const F3DFloor *inside = FloorsOf(0)[0]->flags & F3D_INSIDE ? FloorsOf(0)[0] : FloorsOf(0)[1];
	// On the slope the outside record's alpha is 65536 and ADDITIVE is gone; the inside copy keeps
	// 128.
	EXPECT_EQ(outside->alpha, 65536);
	EXPECT_EQ(outside->flags & F3D_ADDITIVE, 0u);
	EXPECT_EQ(inside->alpha, 128);
}

TEST_F(FloorTest, Dump3dfListsTheFloorsOfASector)
{
	Load({SlabRoom(32, 160, 1, 128), SlabRoom(64, 96, 1)});
	struct Case
	{
		const char *command;
		std::string output;
	};
	// No argument, and sector 1 with no floors, print nothing; a number outside the sector range
	// prints a message. Each record line gives its index, the top and bottom heights with their
	// models, the flags, the alpha, and the names of EXISTS and DYNAMIC where set.
	const Case cases[] = {
	    {"dump3df", ""},
	    {"dump3df 99", "Sector 99 does not exist.\n"},
	    {"dump3df -1", "Sector -1 does not exist.\n"},
	    {"dump3df 1", ""},
	    {"dump3df 0",
	        "FFloor 0 @ top = 160.000000 (model = 1), bottom = 32.000000 (model = 1), flags = 1000000000000100000001110, "
	        "alpha = 128  \n"
	        "FFloor 1 @ top = 160.000000 (model = 1), bottom = 96.000000 (model = 2), flags = 100000000000100000001111, "
	        "alpha = 128 Exists Dynamic\n"
	        "FFloor 2 @ top = 96.000000 (model = 2), bottom = 64.000000 (model = 2), flags = 1111, alpha = 255 Exists \n"
	        "FFloor 3 @ top = 64.000000 (model = 2), bottom = 32.000000 (model = 1), flags = "
	        "1100000000000100000001111, alpha = 128 Exists Dynamic\n"},
	};
	// Before the game runs, commands wait for it.
	const int savedState = gamestate;
	// Commands are run in the full-console state, so they run at once; the saved state is put back
	// after the cases.
	gamestate = FullConsole;
	for (const Case &c : cases)
	{
		// Collects what the command prints, for comparison with the expected text.
		FPrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(capture.Text(), c.output) << c.command;
	}
	gamestate = savedState;
}

} // namespace
