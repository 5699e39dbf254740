// One subsector of the walk: its index check, polyobjects through their
// mini-BSP, the seen mark, fog and extra light, the planes it asks for, the
// light list, its things and particles, the 3D-floor passes and its segs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp_testing.h"
#include "mapspecials/po_man.h"
#include "swrenderer/scene/r_things.h"

namespace
{

// A sector from 0 to 128 with one subsector and a one-sided wall ahead.
class SubsectorTest : public testing::Test
{
protected:
	// Builds a room from floor 0 to ceiling 128 at light 160, with a one-sided wall on the line y
	// = 100 from x = -50 to 50. Its only subsector holds one seg on side 0 of that wall. With the
	// eye at the origin looking north, column = 160 + 160 x / depth puts the wall's ends at 160 -
	// 80 = 80 and 160 + 80 = 240.
	void SetUp() override
	{
		Room = &Map.AddSector(0, 128, 160);
		Wall = &Map.AddLine(-50, 100, 50, 100, Room);
		Map.AddSubsector(Room, {Map.MakeSeg(*Wall, 0)});
		Map.Install();
		Sub = &Map.SubArray[0];
	}

	// Walks one subsector, the fixture's own unless another is given. The trace is read before it
	// is stopped, as every test here does.
	std::vector<std::string> Walk(subsector_t *sub = nullptr)
	{
		CallTrace.Start();
		R_Subsector(sub != nullptr ? sub : Sub);
		std::vector<std::string> calls = BspCalls();
		CallTrace.Stop();
		return calls;
	}

	// Reduces a trace to the order of the planes asked for: "c" for a plane with normal z -1 (a
	// ceiling), "f" for normal z 1 (a floor). Other calls are ignored. rfind with position 0 is a
	// prefix test, and "0 0 -1" and "0 0 1" cannot match each other.
	static std::string Planes(const std::vector<std::string> &calls)
	{
		std::string kinds;
		for (const std::string &call : calls)
		{
			if (call.rfind("R_FindPlane 0 0 -1", 0) == 0)
				kinds += "c";
			else if (call.rfind("R_FindPlane 0 0 1", 0) == 0)
				kinds += "f";
		}
		return kinds;
	}

	// Declared before Map, so it is constructed before the level and destroyed after it.
	BspWalkState State;
	BspLevel Map;
	sector_t *Room = nullptr;
	line_t *Wall = nullptr;
	subsector_t *Sub = nullptr;
};

TEST_F(SubsectorTest, AnOuterSubsectorOutsideTheArrayIsAnError)
{
	// A second, empty subsector that exists in memory but lies past numsubsectors.
	Map.AddSubsector(Room, {});
	Map.Install();
	// With the count at 1, the index computed as sub - subsectors must be 0. Pointing at
	// SubArray[1] gives 1; pointing at SubArray[0] with the array base at SubArray[1] gives -1.
	numsubsectors = 1;
	struct Case
	{
		subsector_t *array;
		subsector_t *sub;
		const char *message;
	} cases[] = {
	    {&Map.SubArray[0], &Map.SubArray[1], "R_Subsector: ss 1 with numss = 1"},
	    {&Map.SubArray[1], &Map.SubArray[0], "R_Subsector: ss -1 with numss = 1"},
	};
	for (const Case &c : cases)
	{
		subsectors = c.array;
		// A null InSubsector makes the walked subsector an outer one, so the index check applies.
		InSubsector = nullptr;
		try
		{
			R_Subsector(c.sub);
			FAIL() << "no error";
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), c.message);
		}
	}
	// Inside an outer subsector, the subsectors of a polyobject's tree lie
	// outside the array and are walked.
	subsectors = &Map.SubArray[0];
	// Here the same out-of-range subsector is walked without an error, and the outer pointer is
	// put back afterwards.
	InSubsector = &Map.SubArray[0];
	R_Subsector(&Map.SubArray[1]);
	EXPECT_EQ(InSubsector, &Map.SubArray[0]);
}

TEST_F(SubsectorTest, ItMarksItsSectorHandsOnPlanesThingsAndSegsInOrder)
{
	// Ceiling, then floor, then things, then segs. The floor plane's D prints as -0 because it is
	// the negated floor height 0.
	const std::vector<std::string> expected = {
	    "R_FindPlane 0 0 -1 128 tex 11 light 160 alpha 0 add 0 sky 0 portal 0",
	    "R_FindPlane 0 0 1 -0 tex 10 light 160 alpha 0 add 0 sky 0 portal 0",
	    "R_AddSprites sector 0 light 160 side 0",
	    "R_StoreWallRange 80 240 seg 0",
	};
	CallTrace.Start();
	// The observer runs at each traced call, so InSubsector can be checked while things are added,
	// not only after the walk.
	CallTrace.Observer = [](const char *call) {
		if (std::string(call).rfind("R_AddSprites", 0) == 0)
		{
			EXPECT_EQ(InSubsector, &subsectors[0]);
		}
	};
	R_Subsector(Sub);
	EXPECT_EQ(BspCalls(), expected);
	CallTrace.Stop();
	CallTrace.Observer = nullptr;
	EXPECT_EQ(Room->MoreFlags, 0x80);
	EXPECT_EQ(Sub->flags, SSECF_DRAWN);
	EXPECT_EQ(InSubsector, nullptr);
	EXPECT_EQ(frontsector, Room);
	EXPECT_EQ(basecolormap, Room->ColorMap);
}

TEST_F(SubsectorTest, FogTurnsTheExtraLightOff)
{
	FDynamicColormap fogged;
	fogged.FadeColor = PalEntry{0, 0, 40, 0};
	struct Case
	{
		const char *what;
		PalEntry levelfade;
		bool sectorfog;
		uint32_t flags;
		bool foggy;
	} cases[] = {
	    {"clear", {0, 0, 0, 0}, false, 0, false},
	    {"level fade", {0, 10, 0, 0}, false, 0, true},
	    {"sector fade", {0, 0, 0, 0}, true, 0, true},
	    {"fade table", {0, 0, 0, 0}, false, LEVEL_HASFADETABLE, true},
	};
	// An extralight of 2 becomes 32 levels in r_actualextralight, so a clear view asks for planes
	// at 160 + 32 = 192.
	extralight = 2;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Any one of a level fade colour, a sector colormap with a fade colour, or the fade-table
		// flag makes the view foggy and drops the extra light to 0.
		level.FadeColor = c.levelfade;
		level.flags = c.flags;
		Room->ColorMap = c.sectorfog ? &fogged : nullptr;
		const std::vector<std::string> calls = Walk();
		EXPECT_EQ(foggy, c.foggy);
		EXPECT_EQ(r_actualextralight, c.foggy ? 0 : 32);
		EXPECT_NE(calls[0].find(c.foggy ? "light 160 " : "light 192 "), std::string::npos) << calls[0];
		// Things are lit without the extra light; the walk adds none.
		EXPECT_EQ(calls[2], "R_AddSprites sector 0 light 160 side 0");
	}
}

TEST_F(SubsectorTest, PlanesAreFoundWhereTheEyeSeesTheirFrontSkyPortalOrControlSky)
{
	sector_t &control = Map.AddSector(0, 128, 160);
	// Portal entry 1 is a plane portal, so setting Portals to 1 below gives a real portal. Entry 0
	// has flag 1.
	level.sectorPortals.Resize(2);
	level.sectorPortals[0].mFlags = 1;
	level.sectorPortals[1].mType = SectorPortalPlane;
	struct Case
	{
		const char *what;
		double eye;
		bool ceilingsky, floorsky, ceilingportal, floorportal;
		// Each test case expects planes the eye could not otherwise see to be asked for because of
		// a sky on the control sector's opposite plane: a floor sky for an eye above, a ceiling
		// sky for an eye below.
		int heightsecsky; // 0 none, 1 its floor, 2 its ceiling
		bool ignored;
		const char *planes;
	} cases[] = {
	    {"between", 41, false, false, false, false, 0, false, "cf"},
	    {"above the ceiling", 200, false, false, false, false, 0, false, "f"},
	    {"1/65536 below the ceiling", 128 - 1. / 65536, false, false, false, false, 0, false, "f"},
	    {"2/65536 below the ceiling", 128 - 2. / 65536, false, false, false, false, 0, false, "cf"},
	    {"above a sky ceiling", 200, true, false, false, false, 0, false, "cf"},
	    {"above a ceiling portal", 200, false, false, true, false, 0, false, "cf"},
	    {"above, control floor sky", 200, false, false, false, false, 1, false, "cf"},
	    {"above, control floor sky ignored", 200, false, false, false, false, 1, true, "f"},
	    {"below the floor", -10, false, false, false, false, 0, false, "c"},
	    {"below a sky floor", -10, false, true, false, false, 0, false, "cf"},
	    {"below a floor portal", -10, false, false, false, true, 0, false, "cf"},
	    {"below, control ceiling sky", -10, false, false, false, false, 2, false, "cf"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ViewPos = DVector3(0, 0, c.eye);
		Room->planes[sector_t::ceiling].Texture = c.ceilingsky ? skyflatnum : FTextureID(11);
		Room->planes[sector_t::floor].Texture = c.floorsky ? skyflatnum : FTextureID(10);
		Room->Portals[sector_t::ceiling] = c.ceilingportal ? 1 : 0;
		Room->Portals[sector_t::floor] = c.floorportal ? 1 : 0;
		control.planes[sector_t::floor].Texture = c.heightsecsky == 1 ? skyflatnum : FTextureID(10);
		control.planes[sector_t::ceiling].Texture = c.heightsecsky == 2 ? skyflatnum : FTextureID(11);
		// The "ignored" case sets 0x10 on the control sector, and then its floor sky no longer
		// brings in the ceiling.
		control.MoreFlags = c.ignored ? 0x10 : 0;
		Room->heightsec = c.heightsecsky != 0 ? &control : nullptr;
		EXPECT_EQ(Planes(Walk()), c.planes);
		// The globals hold a plane exactly when one was asked for and are null otherwise.
		EXPECT_EQ(ceilingplane != nullptr, strchr(c.planes, 'c') != nullptr);
		EXPECT_EQ(floorplane != nullptr, strchr(c.planes, 'f') != nullptr);
	}
}

TEST_F(SubsectorTest, ALightListGivesThePlanesTheirBandsLightAndColormap)
{
	FDynamicColormap own, band;
	int16_t bandlight = 200;
	extsector_t extra;
	lightentry_t top;
	// The top band is bounded by the room's own ceiling and reads the room's light through a
	// pointer. The lower band starts at a ceiling-facing plane at height 64.
	top.plane = Room->ceilingplane;
	top.lightLevel = &Room->lightlevel;
	top.colormap = &own;
	lightentry_t lower;
	lower.plane.set(0, 0, -1, 64);
	lower.lightLevel = &bandlight;
	lower.colormap = &band;
	extra.XFloor.lightlist.Push(top);
	extra.XFloor.lightlist.Push(lower);
	Room->e = &extra;
	// Set after the pointer to it was taken, so the top band reads 150. The ceiling at 128 lies in
	// that band; the floor at 0 lies under 64, in the band with light 200.
	Room->lightlevel = 150;
	// Static because the observer is a lambda without captures; it reads basecolormap at each
	// R_FindPlane call.
	static std::vector<FDynamicColormap *> colormaps;
	colormaps.clear();
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (std::string(call).rfind("R_FindPlane", 0) == 0)
			colormaps.push_back(basecolormap);
	};
	R_Subsector(Sub);
	// The ceiling is in the sector's own band: its own light; the floor in
	// the lower band.
	std::vector<std::string> planes = BspCallsOf("R_FindPlane");
	ASSERT_EQ(planes.size(), 2u);
	EXPECT_NE(planes[0].find("light 150 "), std::string::npos) << planes[0];
	EXPECT_NE(planes[1].find("light 200 "), std::string::npos) << planes[1];
	EXPECT_EQ(colormaps, (std::vector<FDynamicColormap *>{&own, &band}));
	// Things keep the sector's light as the fake-flat step gave it.
	EXPECT_EQ(BspCallsOf("R_AddSprites"), (std::vector<std::string>{"R_AddSprites sector 0 light 150 side 0"}));
	CallTrace.Stop();

	// A fixed light ignores the bands.
	fixedlightlev = 0;
	colormaps.clear();
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (std::string(call).rfind("R_FindPlane", 0) == 0)
			colormaps.push_back(basecolormap);
	};
	R_Subsector(Sub);
	planes = BspCallsOf("R_FindPlane");
	EXPECT_NE(planes[1].find("light 150 "), std::string::npos) << planes[1];
	EXPECT_EQ(colormaps, (std::vector<FDynamicColormap *>{&FullNormalLight, &FullNormalLight}));
	CallTrace.Stop();
	CallTrace.Observer = nullptr;
	Room->e = nullptr;
}

TEST_F(SubsectorTest, ThingsAreLitByTheCeilingUnderASkyElseByTheFloor)
{
	// Things take the floor's added light, 160 + 10 = 170, unless the ceiling is sky. In that case
	// they take the ceiling's, 160 + 20 = 180.
	Room->planes[sector_t::floor].Light = 10;
	Room->planes[sector_t::ceiling].Light = 20;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_AddSprites"), (std::vector<std::string>{"R_AddSprites sector 0 light 170 side 0"}));
	CallTrace.Stop();
	Room->planes[sector_t::ceiling].Texture = skyflatnum;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_AddSprites"), (std::vector<std::string>{"R_AddSprites sector 0 light 180 side 0"}));
	CallTrace.Stop();
}

TEST_F(SubsectorTest, ParticlesOfTheChainAreProjectedWithTheSectorsShade)
{
	Particles.Resize(4);
	for (unsigned i = 0; i < 4; i++)
	{
		Particles[i].PaletteColor = i + 5;
		Particles[i].NextInSubsector = NO_PARTICLE;
	}
	ParticlesInSubsec.Resize(1);
	// Subsector 0's chain starts at particle 0, which links to 3, which ends it, so the colours 5
	// and 8 are projected.
	ParticlesInSubsec[0] = 0;
	Particles[0].NextInSubsector = 3;
	struct Case
	{
		int light, floorlight, ceilinglight, extra;
		// The expected shade is (244 - light - 16 × extra) shifted left by 14, where light
		// averages light + floor light and light + ceiling light.
		int shade;
	} cases[] = {
	    {160, 0, 0, 0, (244 - 160) << 14},
	    // (161 + 162) / 2 = 161, rounding toward zero.
	    {161, 0, 1, 0, (244 - 161) << 14},
	    {161, 0, 1, 1, (244 - 161 - 16) << 14},
	    // Brighter than the table: a negative shade.
	    {255, 0, 0, 2, (244 - 255 - 32) * (1 << 14)},
	};
	for (const Case &c : cases)
	{
		Room->lightlevel = int16_t(c.light);
		Room->planes[sector_t::floor].Light = c.floorlight;
		Room->planes[sector_t::ceiling].Light = c.ceilinglight;
		extralight = c.extra;
		Walk();
		CallTrace.Start();
		R_Subsector(Sub);
		const std::string shade = " shade " + std::to_string(c.shade) + " side 0";
		EXPECT_EQ(BspCallsOf("R_ProjectParticle"), (std::vector<std::string>{
		    "R_ProjectParticle 5 sector 0" + shade, "R_ProjectParticle 8 sector 0" + shade}));
		CallTrace.Stop();
	}

	// A broken chain: a loop ends after as many particles as the pool
	// holds, an index beyond the pool ends it at once.
	Particles[3].NextInSubsector = 0;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_ProjectParticle").size(), 4u);
	CallTrace.Stop();
	Particles[3].NextInSubsector = 999;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_ProjectParticle").size(), 2u);
	CallTrace.Stop();
}

TEST_F(SubsectorTest, PolyobjectsAreDrawnThroughTheirMiniBSPOnly)
{
	// Any polyobject piece makes the subsector one, even an empty one; the
	// particles are the main tree's and are not drawn through the mini-BSP.
	FPolyNode link;
	// An empty polyobject node is enough to send the subsector through its mini-BSP.
	Sub->polys = &link;
	// The mini-BSP's builder knows lines and sides by their place in the
	// level's arrays: the wall and its side are lent to them.
	level.lines.Resize(1);
	level.sides.Resize(1);
	level.lines[0] = *Wall;
	level.sides[0] = *Wall->sidedef[0];
	// The copies' links are repointed at each other, so the copied line and side refer to the
	// copies and not to the fixture's originals.
	level.lines[0].sidedef[0] = &level.sides[0];
	level.sides[0].linedef = &level.lines[0];
	Sub->firstseg[0].linedef = &level.lines[0];
	Sub->firstseg[0].sidedef = &level.sides[0];
	Particles.Resize(1);
	Particles[0].NextInSubsector = NO_PARTICLE;
	ParticlesInSubsec.Resize(1);
	ParticlesInSubsec[0] = 0;
	// Static so the capture-free observer can record which subsector is current while things are
	// added.
	static subsector_t *walked;
	walked = nullptr;
	CallTrace.Start();
	CallTrace.Observer = [](const char *call) {
		if (std::string(call).rfind("R_AddSprites", 0) == 0)
			walked = InSubsector;
	};
	R_Subsector(Sub);
	const std::vector<std::string> first = BspCalls();
	CallTrace.Stop();
	CallTrace.Observer = nullptr;
	ASSERT_NE(Sub->BSP, nullptr);
	EXPECT_EQ(first, (std::vector<std::string>{"BuildPolyBSP",
	    "R_FindPlane 0 0 -1 128 tex 11 light 160 alpha 0 add 0 sky 0 portal 0",
	    "R_FindPlane 0 0 1 -0 tex 10 light 160 alpha 0 add 0 sky 0 portal 0", "R_AddSprites sector 0 light 160 side 0",
	    "R_StoreWallRange 80 240 seg -1"}));
	// The outer subsector is the one being walked, and the one marked.
	EXPECT_EQ(walked, Sub);
	EXPECT_EQ(Sub->flags, SSECF_DRAWN);
	EXPECT_EQ(InSubsector, nullptr);

	// Built once; rebuilt when marked dirty.
	R_ClearClipSegs(0, 320);
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("BuildPolyBSP").size(), 0u);
	EXPECT_EQ(BspCallsOf("R_StoreWallRange").size(), 1u);
	CallTrace.Stop();
	// Marking the tree dirty makes the next walk build it again.
	Sub->BSP->bDirty = true;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("BuildPolyBSP").size(), 1u);
	CallTrace.Stop();
	delete Sub->BSP;
	Sub->BSP = nullptr;
	Sub->polys = nullptr;
	level.lines.Clear();
	level.sides.Clear();
}

TEST_F(SubsectorTest, PolyobjectSidesInAnOuterSubsectorAreLeftToTheMiniBSP)
{
	// A polyobject side in an outer subsector is skipped here because the mini-BSP draws it
	// instead.
	Wall->sidedef[0]->Flags = WALLF_POLYOBJ;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_StoreWallRange").size(), 0u);
	CallTrace.Stop();
	// Inside another subsector's walk they are drawn.
	subsector_t outer;
	// Any non-null outer subsector makes this an inner walk, which draws the side and leaves the
	// pointer as it found it.
	InSubsector = &outer;
	CallTrace.Start();
	R_Subsector(Sub);
	EXPECT_EQ(BspCallsOf("R_StoreWallRange").size(), 1u);
	CallTrace.Stop();
	EXPECT_EQ(InSubsector, &outer);
	InSubsector = nullptr;
}

} // namespace
