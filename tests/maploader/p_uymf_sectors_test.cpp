// The "sector" block: defaults, keys by namespace, planes, colormaps,
// damage and specials.

#include <cmath>

#include "maploader/p_terrain.h"
#include "textures/r_sky.h"
#include "uymf_testing.h"
#include "video/v_colormaps.h"

namespace
{

// Fixture for the sector-block tests. It saves skyflatnum and level.OutsideFog around each test
// because the colormap tests overwrite both globals.
class SectorBlockTest : public UYMFTest
{
protected:
	// The base setup runs first, and only then are the two globals snapshotted, so the saved
	// values are the ones the base fixture leaves.
	void SetUp() override
	{
		UYMFTest::SetUp();
		SavedSky = skyflatnum;
		SavedFog = level.OutsideFog;
	}

	// Restores the two saved globals. FadeColor is never saved: it is set back to an all-zero
	// PalEntry whatever it held at SetUp.
	void TearDown() override
	{
		skyflatnum = SavedSky;
		level.OutsideFog = SavedFog;
		level.FadeColor = PalEntry{0, 0, 0, 0};
		UYMFTest::TearDown();
	}

	// The room's sector after these keys were added to its block.
	sector_t SectorWith(const std::string &ns, const std::vector<std::string> &lines)
	{
		// Each call starts from empty level arrays and an empty tag table. Without the tag reset,
		// TagsAndTextures would still see tag 5 from its first call when it checks the Yelk call.
		P_FreeLevelData();
		tagManager.Reset();
		// The given key lines go into the room's "sector" block, and the parse's printed messages
		// are kept in Output for the message checks.
		Output = ParseRoomWith(ns, "sector", lines);
		// A hard error fails the check; the namespace is streamed so a failing case in a table
		// loop can be told apart.
		EXPECT_EQ(Error, "") << ns;
		// Returns a copy of sector 0, or a default-constructed sector when the parse built none,
		// so a failed parse never indexes an empty array.
		return level.sectors.Size() > 0 ? level.sectors[0] : sector_t();
	}

	// Messages printed by the most recent SectorWith parse.
	std::string Output;
	// Value of skyflatnum at SetUp, written back in TearDown.
	FTextureID SavedSky;
	// Value of level.OutsideFog at SetUp, written back in TearDown.
	PalEntry SavedFog;
};

// Yelk, Valtrin and Calvur set SECF_FLOORDROP with no key, and Yelk ignores "dropactors = false".
// Orsek and QuorvaneTranslated leave it clear, and Quorvane sets it only on request. In Vavoom the
// later of two dropactors keys wins, so true then false ends at 0.
TEST_F(SectorBlockTest, DropActorsComesFromTheNamespace)
{
	// Each case gives a namespace, the key lines, and the whole Flags value expected.
	const struct Case
	{
		const char *ns;
		std::vector<std::string> lines;
		uint32_t flags;
	} cases[] = {
		{"Yelk", {}, SECF_FLOORDROP},
		// Not a key of Yelk: the flag stays.
		{"Yelk", {"dropactors = false;"}, SECF_FLOORDROP},
		{"Valtrin", {}, SECF_FLOORDROP},
		{"Calvur", {}, SECF_FLOORDROP},
		{"Orsek", {}, 0},
		{"QuorvaneTranslated", {}, 0},
		{"Quorvane", {"dropactors = true;"}, SECF_FLOORDROP},
		{"Vavoom", {"dropactors = true;", "dropactors = false;"}, 0},
	};
	// The whole Flags word is compared, so any other bit the namespace or the keys set would also
	// fail the case.
	for (const Case &c : cases)
		EXPECT_EQ(SectorWith(c.ns, c.lines).Flags, c.flags) << c.ns;
}

// An empty Quorvane sector block shows the values a sector gets when no key sets them.
TEST_F(SectorBlockTest, Defaults)
{
	sector_t sec = SectorWith("Quorvane", {});
	// 160 is the light level when no lightlevel key is given.
	EXPECT_EQ(sec.lightlevel, 160);
	// -1 is the default sequence type when LEVEL_SNDSEQTOTALCTRL is off; the end of this test
	// covers the other case.
	EXPECT_EQ(sec.seqType, -1);
	EXPECT_EQ(sec.damageinterval, 0); // no damage: cleared
	// Every special colour slot defaults to 0xFFFFFFFF when no colour key is given.
	for (uint32_t color : sec.SpecialColors)
		EXPECT_EQ(color, 0xFFFFFFFFu);
	EXPECT_EQ(sec.terrainnum[0], -1);
	EXPECT_EQ(sec.terrainnum[1], -1);
	EXPECT_EQ(sec.prevsec, -1);
	EXPECT_EQ(sec.nextsec, -1);
	EXPECT_EQ(sec.sectornum, 0);
	EXPECT_EQ(sec.gravity, 1.0);
	// ZoneNumber starts at 0xFFFF, not 0.
	EXPECT_EQ(sec.ZoneNumber, 0xFFFF);
	// The defaults are exact binary fractions, 29/32 for friction and 1/32 for movefactor, so
	// exact equality holds.
	EXPECT_EQ(sec.friction, 0.90625);
	EXPECT_EQ(sec.movefactor, 0.03125);
	// Both planes, floor and ceiling, start with scale 1 and alpha 1.
	for (const sector_t::splane &plane : sec.planes)
	{
		EXPECT_EQ(plane.xScale, 1.0);
		EXPECT_EQ(plane.yScale, 1.0);
		EXPECT_EQ(plane.alpha, 1.0);
	}
	// With LEVEL_SNDSEQTOTALCTRL set, the default seqType is 0 instead of -1. level.flags is
	// cleared afterwards so later tests parse with no level flags.
	level.flags = LEVEL_SNDSEQTOTALCTRL;
	EXPECT_EQ(SectorWith("Quorvane", {}).seqType, 0);
	level.flags = 0;
}

// lightlevel is clamped into the signed 16-bit range: 40000 becomes 32767, -40000 becomes -32768,
// and 200 passes unchanged. Using Yelk shows it is a common key, not an ext key.
TEST_F(SectorBlockTest, LightLevelIsClamped)
{
	EXPECT_EQ(SectorWith("Yelk", {"lightlevel = 40000;"}).lightlevel, 32767);
	EXPECT_EQ(SectorWith("Yelk", {"lightlevel = -40000;"}).lightlevel, -32768);
	EXPECT_EQ(SectorWith("Yelk", {"lightlevel = 200;"}).lightlevel, 200);
}

// Every key line is parsed in each of the seven namespaces. It must take effect exactly where the
// namespace bit is in NS_EXT.
TEST_F(SectorBlockTest, ExtKeysApplyInTheirNamespaces)
{
	// Each case pairs a key line with a predicate on the parsed sector. The rotations show angles
	// folded into [0, 360): 450 becomes 90 and -90 becomes 270. The colour keys show the top byte
	// forced to 0xFF: 0x123456 becomes 0xFF123456.
	const struct Case
	{
		const char *line;
		// Returns whether the key changed the sector. Plane and MoreFlags predicates compare the
		// whole word, so a key that also set another bit would fail.
		bool (*applied)(const sector_t &);
	} cases[] = {
		{"gravity = 0.5;", [](const sector_t &s) { return s.gravity == 0.5; }},
		{"xpanningfloor = 3.5;", [](const sector_t &s) { return s.planes[0].xOffset == 3.5; }},
		{"ypanningceiling = 2;", [](const sector_t &s) { return s.planes[1].yOffset == 2; }},
		{"xscaleceiling = 2;", [](const sector_t &s) { return s.planes[1].xScale == 2; }},
		{"yscalefloor = 0.5;", [](const sector_t &s) { return s.planes[0].yScale == 0.5; }},
		{"rotationfloor = 450;", [](const sector_t &s) { return s.planes[0].Angle == 90; }},
		{"rotationceiling = -90;", [](const sector_t &s) { return s.planes[1].Angle == 270; }},
		{"lightfloor = 16;", [](const sector_t &s) { return s.planes[0].Light == 16; }},
		{"lightceilingabsolute = true;", [](const sector_t &s) { return s.planes[1].Flags == 0x1; }},
		{"alphafloor = 0.25;", [](const sector_t &s) { return s.planes[0].alpha == 0.25; }},
		{"renderstyleceiling = \"add\";", [](const sector_t &s) { return s.planes[1].Flags == 0x4; }},
		{"color_floor = 0x123456;", [](const sector_t &s) { return s.SpecialColors[0] == 0xFF123456; }},
		{"color_ceiling = 1;", [](const sector_t &s) { return s.SpecialColors[1] == 0xFF000001; }},
		{"color_walltop = 2;", [](const sector_t &s) { return s.SpecialColors[2] == 0xFF000002; }},
		{"color_wallbottom = 3;", [](const sector_t &s) { return s.SpecialColors[3] == 0xFF000003; }},
		{"color_sprites = 4;", [](const sector_t &s) { return s.SpecialColors[4] == 0xFF000004; }},
		{"soundsequence = \"Creak\";", [](const sector_t &s) { return s.SeqName == FName("Creak"); }},
		{"silent = true;", [](const sector_t &s) { return (s.Flags & 0x1) != 0; }},
		{"nofallingdamage = true;", [](const sector_t &s) { return (s.Flags & 0x2) != 0; }},
		{"norespawn = true;", [](const sector_t &s) { return (s.Flags & 0x8) != 0; }},
		{"noattack = true;", [](const sector_t &s) { return (s.Flags & 0x800) != 0; }},
		{"waterzone = true;", [](const sector_t &s) { return s.MoreFlags == 0x20; }},
		{"hidden = true;", [](const sector_t &s) { return s.MoreFlags == 0x100; }},
		{"portal_ceil_blocksound = true;", [](const sector_t &s) { return s.planes[1].Flags == 0x20; }},
		{"portal_ceil_disabled = true;", [](const sector_t &s) { return s.planes[1].Flags == 0x40; }},
		{"portal_ceil_nopass = true;", [](const sector_t &s) { return s.planes[1].Flags == 0x10; }},
		{"portal_ceil_norender = true;", [](const sector_t &s) { return s.planes[1].Flags == 0x8; }},
		{"portal_floor_blocksound = true;", [](const sector_t &s) { return s.planes[0].Flags == 0x20; }},
		{"portal_floor_disabled = true;", [](const sector_t &s) { return s.planes[0].Flags == 0x40; }},
		{"portal_floor_nopass = true;", [](const sector_t &s) { return s.planes[0].Flags == 0x10; }},
		{"portal_floor_norender = true;", [](const sector_t &s) { return s.planes[0].Flags == 0x8; }},
		{"portal_floor_overlaytype = \"additive\";", [](const sector_t &s) { return s.planes[0].Flags == 0x4; }},
		{"floorglowcolor = 0xFF0000;", [](const sector_t &s) { return s.planes[0].GlowColor == 0xFF0000; }},
		{"ceilingglowheight = 24.5;", [](const sector_t &s) { return s.planes[1].GlowHeight == 24.5f; }},
		{"damageamount = 7;", [](const sector_t &s) { return s.damageamount == 7; }},
	};
	for (const auto &c : cases)
	{
		// AllNamespaces is indexed by bit position, and namespace i is tested against bit 1 << i
		// of NS_EXT.
		for (int bit = 0; bit < 7; bit++)
		{
			const char *ns = AllNamespaces[bit];
			const bool ext = (NS_EXT & (1u << bit)) != 0;
			sector_t sec = SectorWith(ns, {c.line});
			// A key must take effect exactly when the namespace is an ext namespace, and never
			// elsewhere.
			EXPECT_EQ(c.applied(sec), ext) << c.line << " in " << ns;
			// An ext key outside its namespaces is dropped without any message.
			EXPECT_EQ(Output, "") << c.line << " in " << ns;
		}
	}
}

// The later render-style key wins, and names are matched in any case: "ADD" then "translucent"
// leaves the floor flags at 0.
TEST_F(SectorBlockTest, PlaneRenderStylesAndOverlayTypes)
{
	sector_t sec = SectorWith("Quorvane", {"renderstylefloor = \"ADD\";", "renderstylefloor = \"translucent\";"});
	EXPECT_EQ(sec.planes[0].Flags, 0u);
	sec = SectorWith("Quorvane", {"renderstylefloor = \"glow\";"});
	// An unknown render style is reported with its key's name, for floor and ceiling alike.
	EXPECT_TRUE(Contains(Output, "Unknown value \"glow\" for 'renderstylefloor'\n\n")) << Output;
	sec = SectorWith("Quorvane", {"renderstyleceiling = \"glow\";"});
	EXPECT_TRUE(Contains(Output, "Unknown value \"glow\" for 'renderstyleceiling'\n\n")) << Output;
	// An unknown overlay type is different: it prints nothing and keeps the earlier "additive"
	// value, 0x4.
	sec = SectorWith("Quorvane", {"portal_ceil_overlaytype = \"additive\";", "portal_ceil_overlaytype = \"glow\";"});
	EXPECT_EQ(sec.planes[1].Flags, 0x4u);
	EXPECT_EQ(Output, "");
	// A later "translucent" overlay type clears the earlier additive flag back to 0.
	sec = SectorWith("Quorvane", {"portal_ceil_overlaytype = \"additive\";", "portal_ceil_overlaytype = \"translucent\";"});
	EXPECT_EQ(sec.planes[1].Flags, 0u);
}

// The damage keys take effect only when damageamount is given. With an amount, damageinterval 0 is
// raised to 1. The hazard and terrain-effect flags together give 0x480.
TEST_F(SectorBlockTest, DamageNeedsAnAmount)
{
	sector_t sec = SectorWith("Quorvane", {"damageamount = 5;", "damageinterval = 0;", "damagetype = \"Fire\";",
		"leakiness = 40;", "damagehazard = true;", "damageterraineffect = true;"});
	EXPECT_EQ(sec.damageamount, 5);
	EXPECT_EQ(sec.damageinterval, 1);
	EXPECT_EQ(sec.damagetype, FName("Fire"));
	EXPECT_EQ(sec.leakydamage, 40);
	EXPECT_EQ(sec.Flags, 0x480u);
	// With an amount but no interval key, the interval defaults to 32.
	EXPECT_EQ(SectorWith("Quorvane", {"damageamount = 5;"}).damageinterval, 32);

	// With no damageamount, every damage key is dropped: interval 0, type None, leakiness 0. Only
	// the silent flag, 0x1, remains in Flags.
	sec = SectorWith("Quorvane", {"damageinterval = 0;", "damagetype = \"Fire\";", "leakiness = 40;",
		"damagehazard = true;", "damageterraineffect = true;", "silent = true;"});
	EXPECT_EQ(sec.damageinterval, 0);
	EXPECT_EQ(sec.damagetype, NAME_None);
	EXPECT_EQ(sec.leakydamage, 0);
	EXPECT_EQ(sec.Flags, 0x1u);
}

// Plane coefficients in Vavoom on a room whose floor is at 16 and ceiling at 112. The plane is
// used only when all four coefficients are present and usable.
TEST_F(SectorBlockTest, Planes)
{
	// Floor at 16, ceiling at 112 unless coefficients say otherwise.
	const std::vector<std::string> heights = {"heightfloor = 16;", "heightceiling = 112;"};
	// Takes the lines by value so that prepending the heights leaves each case's vector unchanged.
	auto with = [&](std::vector<std::string> lines) {
		lines.insert(lines.begin(), heights.begin(), heights.end());
		return SectorWith("Vavoom", lines);
	};
	// The expected floor plane for each case; negiC equals -1/c. Tracing a=0, b=3, c=4, d=10: the
	// normal has length 5, giving (0, 0.6, 0.8), D stays 10, and negiC is -1/0.8 = -1.25.
	const struct Case
	{
		std::vector<std::string> lines;
		double a, b, c, d, negiC; // the floor plane
	} cases[] = {
		{{}, 0, 0, 1, -16, -1},
		// Three of four coefficients: flat.
		{{"floorplane_a = 0;", "floorplane_b = 0;", "floorplane_c = 2;"}, 0, 0, 1, -16, -1},
		// d is not divided: the floor lies at 64.
		{{"floorplane_a = 0;", "floorplane_b = 0;", "floorplane_c = 2;", "floorplane_d = -64;"}, 0, 0, 1, -64, -1},
		{{"floorplane_a = 0;", "floorplane_b = 3;", "floorplane_c = 4;", "floorplane_d = 10;"}, 0, 0.6, 0.8, 10,
			-1.25},
		// A normal without length, or without height, keeps the flat floor.
		{{"floorplane_a = 0;", "floorplane_b = 0;", "floorplane_c = 0;", "floorplane_d = 0;"}, 0, 0, 1, -16, -1},
		{{"floorplane_a = 1;", "floorplane_b = 0;", "floorplane_c = 0;", "floorplane_d = 5;"}, 0, 0, 1, -16, -1},
	};
	// A zero normal, or one with c = 0, would give a plane with no height. Such cases keep the
	// flat floor at 16: normal (0,0,1), D -16, negiC -1.
	for (const Case &c : cases)
	{
		sector_t sec = with(c.lines);
		const secplane_t &p = sec.floorplane;
		// The last key line labels a failing case, or "none" for the empty case.
		const std::string what = c.lines.empty() ? "none" : c.lines.back();
		EXPECT_DOUBLE_EQ(p.normal.X, c.a) << what;
		EXPECT_DOUBLE_EQ(p.normal.Y, c.b) << what;
		EXPECT_DOUBLE_EQ(p.normal.Z, c.c) << what;
		EXPECT_DOUBLE_EQ(p.D, c.d) << what;
		EXPECT_DOUBLE_EQ(p.negiC, c.negiC) << what;
		// The height must be finite in every case, so no kept plane divides by a zero c.
		EXPECT_TRUE(std::isfinite(p.ZatPoint(100, 100))) << what;
	}
	// The normal (0,0,2) is normalized to (0,0,1) but D is not divided, so the floor sits at
	// -(-64) = 64 at any point.
	EXPECT_EQ(with({"floorplane_a = 0;", "floorplane_b = 0;", "floorplane_c = 2;", "floorplane_d = -64;"})
	              .floorplane.ZatPoint(5, 5),
	    64.0);

	// A default ceiling faces down: normal Z -1, D 112 and negiC 1 put it at 112.
	sector_t sec = with({});
	EXPECT_EQ(sec.ceilingplane.normal.Z, -1.0);
	EXPECT_EQ(sec.ceilingplane.D, 112.0);
	EXPECT_EQ(sec.ceilingplane.negiC, 1.0);
	EXPECT_EQ(sec.ceilingplane.ZatPoint(0, 0), 112.0);
	// Ceiling coefficients with c = -1 and d = 200 put the ceiling at 200 at the origin.
	sec = with({"ceilingplane_a = 0;", "ceilingplane_b = 0;", "ceilingplane_c = -1;", "ceilingplane_d = 200;"});
	EXPECT_EQ(sec.ceilingplane.ZatPoint(0, 0), 200.0);
	// Coefficients are ext keys.
	sec = SectorWith("Yelk", {"heightfloor = 16;", "floorplane_a = 0;", "floorplane_b = 0;", "floorplane_c = 2;",
		"floorplane_d = -64;"});
	// In Yelk the coefficients are ignored, so the floor stays at heightfloor 16.
	EXPECT_EQ(sec.floorplane.ZatPoint(0, 0), 16.0);
}

// A sector's colormap combines its own light and fade keys with the level's fade colour.
// Desaturation defaults to that of NormalLight.
TEST_F(SectorBlockTest, Colormaps)
{
	// The level fade, 0x00203040, is what a sector with no fade key gets.
	const PalEntry fade = MakePalEntry(0x00203040);
	level.FadeColor = fade;
	// Taken from NormalLight at run time, not fixed, so the test follows whatever that global
	// holds.
	const int desat = NormalLight.Desaturation;
	const struct Case
	{
		std::vector<std::string> lines;
		uint32_t light, fade;
		int desaturation;
	} cases[] = {
		{{}, 0xFFFFFF, 0x00203040, desat},
		{{"lightcolor = 0xFF0000;"}, 0xFF0000, 0x00203040, desat},
		{{"fadecolor = 0x112233;"}, 0xFFFFFF, 0x00112233, desat},
		{{"desaturation = 0.5;"}, 0xFFFFFF, 0x00203040, 127},
		{{"fogdensity = 600;"}, 0xFFFFFF, 0xFF203040, desat},
		{{"fogdensity = 100;"}, 0xFFFFFF, 0x32203040, desat},
		{{"fogdensity = -5;", "fadecolor = 0x7F112233;"}, 0xFFFFFF, 0x00112233, desat},
	};
	// Each case parses a Quorvane sector and compares its colormap's light, fade and desaturation.
	// desaturation 0.5 gives 127. fogdensity sets the fade's top byte: 100 gives 0x32 (50), and
	// 600 stops at 0xFF. With a negative density, the fade from a 0x7F-topped fadecolor ends with
	// top byte 0.
	for (const Case &c : cases)
	{
		sector_t sec = SectorWith("Quorvane", c.lines);
		const std::string what = c.lines.empty() ? "none" : c.lines.back();
		// ASSERT, not EXPECT, so a missing colormap stops the test before it is dereferenced.
		ASSERT_NE(sec.ColorMap, nullptr) << what;
		EXPECT_EQ(PalEntryValue(sec.ColorMap->LightColor), c.light) << what;
		EXPECT_EQ(PalEntryValue(sec.ColorMap->FadeColor), c.fade) << what;
		EXPECT_EQ(sec.ColorMap->Desaturation, c.desaturation) << what;
	}
	// The keys are ext keys.
	sector_t sec = SectorWith("Yelk", {"lightcolor = 0xFF0000;"});
	// In Yelk the lightcolor key is ignored and the light stays white.
	EXPECT_EQ(PalEntryValue(sec.ColorMap->LightColor), 0xFFFFFFu);
}

// A sky-ceiling sector takes level.OutsideFog as its fade with desaturation 0, and so does a
// sector with special 87 or 343. A fadecolor key replaces the fog. A lightcolor key keeps the fog
// fade but brings back the default desaturation. A plain sector gets fade 0.
TEST_F(SectorBlockTest, OutsideFogColorsSkySectors)
{
	// Setting skyflatnum makes a ceiling texture named "SKYFLAT" count as sky.
	skyflatnum = Texture("SKYFLAT");
	level.OutsideFog = MakePalEntry(0x00405060);
	const int desat = NormalLight.Desaturation;
	const struct Case
	{
		std::vector<std::string> lines;
		uint32_t light, fade;
		int desaturation;
	} cases[] = {
		{{"textureceiling = \"SKYFLAT\";"}, 0xFFFFFF, 0x00405060, 0},
		{{"special = 87;"}, 0xFFFFFF, 0x00405060, 0},
		{{"special = 343;"}, 0xFFFFFF, 0x00405060, 0},
		{{"textureceiling = \"SKYFLAT\";", "fadecolor = 0x010203;"}, 0xFFFFFF, 0x00010203, desat},
		{{"textureceiling = \"SKYFLAT\";", "lightcolor = 0x00FF00;"}, 0x00FF00, 0x00405060, desat},
		{{}, 0xFFFFFF, 0, desat},
	};
	for (const Case &c : cases)
	{
		sector_t sec = SectorWith("Quorvane", c.lines);
		const std::string what = c.lines.empty() ? "none" : c.lines.back();
		ASSERT_NE(sec.ColorMap, nullptr) << what;
		EXPECT_EQ(PalEntryValue(sec.ColorMap->LightColor), c.light) << what;
		EXPECT_EQ(PalEntryValue(sec.ColorMap->FadeColor), c.fade) << what;
		EXPECT_EQ(sec.ColorMap->Desaturation, c.desaturation) << what;
	}
	// Without an outside fog a sky sector is like any other.
	level.OutsideFog = PalEntry{0, 0, 0, 0xFF};
	sector_t sec = SectorWith("Quorvane", {"textureceiling = \"SKYFLAT\";"});
	// With this OutsideFog value, the sky sector gets fade 0, the same as the plain sector above.
	EXPECT_EQ(PalEntryValue(sec.ColorMap->FadeColor), 0u);
}

// Two rooms, the second with a sky ceiling, show that the plain and the fog colormaps are separate
// objects. Each one is fetched again on every parse.
TEST_F(SectorBlockTest, TheDefaultColormapsAreFetchedOncePerParse)
{
	MapDesc map = Room();
	// Adds a second room, so sector 1 exists to carry the sky ceiling.
	map.AddRoom(256, 0, 512, 256, 0, 128);
	map.sectors[1].ceilingtex = "SKYFLAT";
	skyflatnum = Texture("SKYFLAT");
	level.OutsideFog = MakePalEntry(0x00405060);
	level.FadeColor = MakePalEntry(0x00010101);
	ParseMap(map);
	ASSERT_EQ(Error, "");
	// The two sectors must hold different colormap pointers, each with its own fade.
	FDynamicColormap *normal = level.sectors[0].ColorMap, *fog = level.sectors[1].ColorMap;
	EXPECT_NE(normal, fog);
	EXPECT_EQ(PalEntryValue(normal->FadeColor), 0x00010101u);
	EXPECT_EQ(PalEntryValue(fog->FadeColor), 0x00405060u);
	// A new parse asks again: a changed level fade shows.
	level.FadeColor = MakePalEntry(0x00020202);
	level.OutsideFog = MakePalEntry(0x00030303);
	P_FreeLevelData();
	ParseMap(map);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(PalEntryValue(level.sectors[0].ColorMap->FadeColor), 0x00020202u);
	EXPECT_EQ(PalEntryValue(level.sectors[1].ColorMap->FadeColor), 0x00030303u);
}

// Orsek keeps only the specials on its list: 26, 4 and 41 stay, while 25, 52 and 65535 become 0.
// Quorvane and Vavoom keep any number they are given. Yelk translates type 9 to 115. Quorvane's
// 65537 comes out as 1, the value of its low 16 bits.
TEST_F(SectorBlockTest, SpecialsByNamespace)
{
	const struct Case
	{
		const char *ns;
		int special;
		int result;
	} cases[] = {
		{"Orsek", 26, 26}, {"Orsek", 25, 0}, {"Orsek", 4, 4}, {"Orsek", 41, 41}, {"Orsek", 52, 0},
		{"Orsek", 65535, 0}, {"Quorvane", 25, 25}, {"Vavoom", 300, 300},
		// Translated: type 9 is 115 in the Yelk translator; others keep their number.
		{"Yelk", 9, 115}, {"Yelk", 25, 25}, {"Quorvane", 65537, 1},
	};
	for (const Case &c : cases)
	{
		// Builds the key line from the number, for example "special = 9;".
		sector_t sec = SectorWith(c.ns, {"special = " + std::to_string(c.special) + ";"});
		EXPECT_EQ(sec.special, c.result) << c.ns << " " << c.special;
	}
}

// Tags and texture names in sector blocks.
TEST_F(SectorBlockTest, TagsAndTextures)
{
	// id gives the first tag, and moreids adds the numbers in its string. The 0 in "5 0 6" does
	// not become a tag.
	SectorWith("Quorvane", {"id = 4;", "moreids = \"5 0 6\";"});
	EXPECT_TRUE(tagManager.SectorHasTag(0, 4));
	EXPECT_TRUE(tagManager.SectorHasTag(0, 5));
	EXPECT_TRUE(tagManager.SectorHasTag(0, 6));
	EXPECT_FALSE(tagManager.SectorHasTag(0, 0));
	// In Yelk, moreids is not a key. Tag 5 from the earlier call is also gone, because SectorWith
	// resets the tag manager.
	SectorWith("Yelk", {"moreids = \"5\";"});
	EXPECT_FALSE(tagManager.SectorHasTag(0, 5));

	// A known name is used as a floor even though it is named CEILING. An unknown name falls back
	// to TexMan.DefaultTexture and is reported once.
	sector_t sec = SectorWith("Yelk", {"texturefloor = \"CEILING\";", "textureceiling = \"NOSUCHFLATNAME\";"});
	EXPECT_EQ(sec.GetTexture(sector_t::floor), Texture("CEILING"));
	EXPECT_EQ(sec.GetTexture(sector_t::ceiling), TexMan.DefaultTexture);
	// Names are not cut to eight characters.
	EXPECT_EQ(Output, "Unknown ceiling texture 'NOSUCHFLATNAME' in sector 0\n");
}

// A terrain is appended to the global Terrains table for this test only. EXPECT, not ASSERT, is
// used throughout so that the Pop at the end always runs.
TEST_F(SectorBlockTest, Terrains)
{
	FTerrainDef lava;
	lava.TerrainName = "TestLava";
	Terrains.Push(lava);
	// floorterrain resolves to the table index of the pushed entry. The name "Null" gives -1,
	// which is also the default.
	sector_t sec = SectorWith("Quorvane", {"floorterrain = \"TestLava\";", "ceilingterrain = \"Null\";"});
	EXPECT_EQ(sec.terrainnum[0], int(Terrains.Size()) - 1);
	EXPECT_EQ(sec.terrainnum[1], -1);
	// In Yelk the terrain keys are ignored and the floor terrain stays -1.
	sec = SectorWith("Yelk", {"floorterrain = \"TestLava\";"});
	EXPECT_EQ(sec.terrainnum[0], -1);
	Terrains.Pop();
}

// In QuorvaneTranslated, a user_ key is stored and can be read back by block type, index and name.
// The unknown "mystery" key prints nothing.
TEST_F(SectorBlockTest, UserKeysOfSectors)
{
	SectorWith("QuorvaneTranslated", {"user_depth = 3;", "mystery = 4;"});
	EXPECT_EQ(GetUYMFInt(UYMF_Sector, 0, "user_depth"), 3);
	EXPECT_EQ(Output, "");
}

} // namespace
