// A seg offered to the wall code: its projection and rejection, the
// heights at its ends, the upper and lower parts, and whether it closes the
// view, leaves a window or changes nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp_testing.h"
#include "swrenderer/scene/viewimports.h"

namespace
{

// What the walk had decided when it handed a seg over, before the wall
// code went on with it.
struct AddLineHandOver
{
	bool seen = false;
	bool havehigh = false, havelow = false;
	int doorclosed = 0;
	int bottom80 = 0; // the lower row the walk projected at column 80
};
AddLineHandOver AddLineHanded;

// A wall 100 units ahead of the eye, from column 80 to 240.
class AddLineTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Front = &Map.AddSector(0, 128, 160);
		// A step up: the seg is a window unless a test changes it.
		Back = &Map.AddSector(16, 128, 160);
		Line = &Map.AddLine(-50, 100, 50, 100, Front, Back);
		Map.AddSubsector(Front, {Map.MakeSeg(*Line, 0)});
		Map.Install();
		Sub = &Map.SubArray[0];
		InSubsector = Sub;
		frontsector = Front;
	}

	// Offers the seg and returns the wall code's calls.
	std::vector<std::string> Offer(seg_t *seg = nullptr)
	{
		CallTrace.Start();
		AddLineHanded = AddLineHandOver();
		CallTrace.Observer = [](const char *call) {
			if (strncmp(call, "R_StoreWallRange", 16) == 0 && !AddLineHanded.seen)
				AddLineHanded = {true, rw_havehigh, rw_havelow, doorclosed, wallbottom[80]};
		};
		R_AddLine(seg != nullptr ? seg : Sub->firstseg);
		CallTrace.Observer = nullptr;
		std::vector<std::string> calls = BspCallsOf("R_StoreWallRange");
		CallTrace.Stop();
		return calls;
	}

	BspWalkState State;
	BspLevel Map;
	sector_t *Front = nullptr;
	sector_t *Back = nullptr;
	line_t *Line = nullptr;
	subsector_t *Sub = nullptr;
	const std::vector<std::string> Stored = {"R_StoreWallRange 80 240 seg 0"};
};

TEST_F(AddLineTest, AOneSidedWallIsStoredAndClosesItsColumns)
{
	Line->backsector = nullptr;
	Sub->firstseg->backsector = nullptr;
	int colour = 0;
	ViewImports.Scene.dc_color = &colour;
	EXPECT_EQ(Offer(), Stored);
	EXPECT_EQ(colour, 4);
	EXPECT_EQ(curline, Sub->firstseg);
	EXPECT_EQ(Sub->flags & SSECF_DRAWN, SSECF_DRAWN);
	EXPECT_FALSE(R_CheckClipWallSegment(80, 240));
	EXPECT_TRUE(R_CheckClipWallSegment(79, 240));
	EXPECT_EQ(rw_frontcz1, 128);
	EXPECT_EQ(rw_frontfz2, 0);
	// The wall code prepared the wall for its first range.
	EXPECT_TRUE(rw_prepped);
	EXPECT_EQ(WallC.firstColumn, 80);
	EXPECT_EQ(WallC.endColumn, 240);
	// Nothing new is stored behind it.
	EXPECT_EQ(Offer(), std::vector<std::string>{});
}

TEST_F(AddLineTest, TheFlatColourFollowsTheSegNumber)
{
	int colour = 0;
	ViewImports.Scene.dc_color = &colour;
	struct Case
	{
		int index, colour;
	} cases[] = {{0, 4}, {5, 44}, {40, 68}, {63, 252}};
	std::vector<seg_t> many(64, *Sub->firstseg);
	segs = many.data();
	numsegs = 64;
	for (const Case &c : cases)
	{
		R_AddLine(&many[c.index]);
		EXPECT_EQ(colour, c.colour) << c.index;
	}
}

TEST_F(AddLineTest, SegsFacingAwayOffTheWindowOrTooNearAreRejected)
{
	seg_t reversed = Map.MakeSeg(*Line, 1);
	EXPECT_EQ(Offer(&reversed), std::vector<std::string>{});
	// Edge-on: a zero-length seg.
	seg_t point = *Sub->firstseg;
	point.v2 = point.v1;
	EXPECT_EQ(Offer(&point), std::vector<std::string>{});
	WindowLeft = 240;
	EXPECT_EQ(Offer(), std::vector<std::string>{});
	WindowLeft = 0;
	WindowRight = 80;
	EXPECT_EQ(Offer(), std::vector<std::string>{});
	EXPECT_EQ(Sub->flags, 0);
	WindowRight = 81;
	EXPECT_EQ(Offer().size(), 1u);
	EXPECT_EQ(Sub->flags, SSECF_DRAWN);
}

TEST_F(AddLineTest, AMinisegOnlyMarksItsSubsector)
{
	seg_t mini = *Sub->firstseg;
	mini.linedef = nullptr;
	mini.sidedef = nullptr;
	EXPECT_EQ(Offer(&mini), std::vector<std::string>{});
	EXPECT_EQ(Sub->flags, SSECF_DRAWN);
	// Behind solid walls it does not: the line made one-sided and stored
	// closes the columns the miniseg spans.
	Line->backsector = nullptr;
	Sub->firstseg->backsector = nullptr;
	EXPECT_EQ(Offer(), Stored);
	Sub->flags = 0;
	EXPECT_EQ(Offer(&mini), std::vector<std::string>{});
	EXPECT_EQ(Sub->flags, 0);
}

TEST_F(AddLineTest, SegsBetweenTheEyeAndAPortalsDestinationAreNotDrawn)
{
	// The view through a portal lies behind its destination line: the
	// destination runs west, so the eye to the south is on its back.
	line_t &dest = Map.AddLine(100, 150, -100, 150, Front);
	PortalDrawseg portal;
	portal.destLine = &dest;
	CurrentPortal = &portal;
	EXPECT_EQ(Offer(), std::vector<std::string>{});
	// Beyond the destination line it is drawn.
	line_t &near = Map.AddLine(100, 50, -100, 50, Front);
	portal.destLine = &near;
	EXPECT_EQ(Offer().size(), 1u);
	// A skybox inside the portal does not clip.
	R_ClearClipSegs(0, 320);
	portal.destLine = &dest;
	CurrentPortalInSkybox = true;
	EXPECT_EQ(Offer().size(), 1u);
}

TEST_F(AddLineTest, TheMappingComesFromTheWallOrFromTheWholeLine)
{
	Line->backsector = nullptr;
	Offer();
	FWallTmapVals expected;
	expected.InitFromWallCoords(&WallC);
	EXPECT_EQ(WallT.UOverZOrigin, expected.UOverZOrigin);
	EXPECT_EQ(WallT.InvZStep, expected.InvZStep);

	// Half the line, on its back side: the line's ends swapped.
	line_t &longer = Map.AddLine(50, 150, -150, 150, Back, Front);
	seg_t part = Map.MakeSeg(longer, 1, Map.Vertex(-100, 150), Map.Vertex(20, 150));
	part.backsector = nullptr;
	R_ClearClipSegs(0, 320);
	ASSERT_EQ(Offer(&part).size(), 1u);
	expected.InitFromLine(DVector2(-150, 150 - 0.) - DVector2(ViewPos.X, ViewPos.Y),
	    DVector2(50, 150) - DVector2(ViewPos.X, ViewPos.Y));
	EXPECT_EQ(WallT.UOverZOrigin, expected.UOverZOrigin);
	EXPECT_EQ(WallT.UOverZStep, expected.UOverZStep);
	EXPECT_EQ(WallT.InvZOrigin, expected.InvZOrigin);
	EXPECT_EQ(WallT.InvZStep, expected.InvZStep);
}

TEST_F(AddLineTest, TheEightHeightsAreThePlanesAtTheSegsEnds)
{
	// Sloped planes: the heights differ at the two ends.
	Front->floorplane.set(0.1, 0, 1, -4);
	Front->ceilingplane.set(0, -0.2, -1, 140);
	Back->floorplane.set(0, 0.05, 1, -12);
	Back->ceilingplane.set(0.3, 0, -1, 100);
	Offer();
	const vertex_t *v1 = Line->v1, *v2 = Line->v2;
	EXPECT_EQ(rw_frontcz1, Front->ceilingplane.ZatPoint(v1->x, v1->y));
	EXPECT_EQ(rw_frontcz2, Front->ceilingplane.ZatPoint(v2->x, v2->y));
	EXPECT_EQ(rw_frontfz1, Front->floorplane.ZatPoint(v1->x, v1->y));
	EXPECT_EQ(rw_frontfz2, Front->floorplane.ZatPoint(v2->x, v2->y));
	EXPECT_EQ(rw_backcz1, Back->ceilingplane.ZatPoint(v1->x, v1->y));
	EXPECT_EQ(rw_backcz2, Back->ceilingplane.ZatPoint(v2->x, v2->y));
	EXPECT_EQ(rw_backfz1, Back->floorplane.ZatPoint(v1->x, v1->y));
	EXPECT_EQ(rw_backfz2, Back->floorplane.ZatPoint(v2->x, v2->y));
	EXPECT_NE(rw_frontfz1, rw_frontfz2);
	EXPECT_NE(rw_backcz1, rw_backcz2);
}

TEST_F(AddLineTest, SolidWindowOrNothingInTheRulesOrder)
{
	const FTextureID upper(30), lower(31), middle(32);
	struct Case
	{
		const char *what;
		double backfloor, backceiling;
		bool top, bottom, mid;
		bool skies;
		bool portal;
		bool havehigh, havelow;
		int kind; // 1 solid, 0 window, -1 nothing
		int door;
	} cases[] = {
	    {"a closed door with both textures", 64, 64, true, true, false, false, false, true, true, 1, 1},
	    {"a closed door without an upper texture", 64, 64, false, true, false, false, false, true, true, 0, 0},
	    {"a closed door under two skies", 64, 64, true, true, false, true, false, true, true, 0, 0},
	    {"a door shut to the front floor", 0, 0, false, false, false, false, false, true, false, 1, 0},
	    {"a floor up to the front ceiling", 128, 200, false, false, false, false, false, false, true, 1, 0},
	    {"a step and a lower ceiling", 16, 96, false, false, false, false, false, true, true, 0, 0},
	    {"identical sectors", 0, 128, false, false, false, false, false, false, false, -1, 0},
	    {"identical sectors with a middle texture", 0, 128, false, false, true, false, false, false, false, 0, 0},
	    {"a visible line portal", 0, 128, false, false, false, false, true, false, false, 1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		R_ClearClipSegs(0, 320);
		Sub->flags = 0;
		BspSetFloor(*Back, c.backfloor);
		BspSetCeiling(*Back, c.backceiling);
		side_t *side = Line->sidedef[0];
		side->SetTexture(side_t::top, c.top ? upper : FTextureID(0));
		side->SetTexture(side_t::bottom, c.bottom ? lower : FTextureID(0));
		side->SetTexture(side_t::mid, c.mid ? middle : FTextureID(0));
		Front->planes[sector_t::ceiling].Texture = c.skies ? skyflatnum : FTextureID(11);
		Back->planes[sector_t::ceiling].Texture = c.skies ? skyflatnum : FTextureID(11);
		linePortals.Clear();
		Line->portalindex = 0xffffffff;
		if (c.portal)
		{
			linePortals.Resize(1);
			linePortals[0].mFlags = PortalFlagVisible;
			Line->portalindex = 0;
		}
		doorclosed = 7;
		const std::vector<std::string> calls = Offer();
		EXPECT_EQ(calls, c.kind < 0 ? std::vector<std::string>{} : Stored);
		// As the walk handed the seg over, when it did.
		EXPECT_EQ(AddLineHanded.seen, c.kind >= 0);
		EXPECT_EQ(AddLineHanded.seen ? AddLineHanded.havehigh : rw_havehigh, c.havehigh);
		EXPECT_EQ(AddLineHanded.seen ? AddLineHanded.havelow : rw_havelow, c.havelow);
		EXPECT_EQ(AddLineHanded.seen ? AddLineHanded.doorclosed : doorclosed, c.door);
		// A solid seg covers its columns; a window does not.
		EXPECT_EQ(R_CheckClipWallSegment(80, 240), c.kind != 1);
		EXPECT_EQ(Sub->flags, c.kind < 0 ? 0 : SSECF_DRAWN);
	}
}

TEST_F(AddLineTest, AnyVisibleDifferenceMakesAWindow)
{
	FDynamicColormap other;
	extsector_t extra;
	lightentry_t light;
	extra.XFloor.lightlist.Push(light);
	struct Case
	{
		const char *what;
		void (*change)(sector_t &back, FDynamicColormap *map, extsector_t *extra);
		bool window;
	} cases[] = {
	    {"nothing", [](sector_t &, FDynamicColormap *, extsector_t *) {}, false},
	    {"light level", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.lightlevel = 100; }, true},
	    {"floor texture", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[0].Texture = FTextureID(40); }, true},
	    {"ceiling texture", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[1].Texture = FTextureID(40); }, true},
	    {"floor x offset", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[0].xOffset = 1; }, true},
	    {"ceiling angle", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[1].Angle = 45; }, true},
	    {"floor light", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[0].Light = 16; }, true},
	    {"ceiling light", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[1].Light = 16; }, true},
	    {"floor flag 0x4", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[0].Flags = 0x4; }, true},
	    {"ignored plane flags", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.planes[1].Flags = 0x132; }, false},
	    {"colormap", [](sector_t &b, FDynamicColormap *m, extsector_t *) { b.ColorMap = m; }, true},
	    {"a light list", [](sector_t &b, FDynamicColormap *, extsector_t *e) { b.e = e; }, true},
	    {"another floor height", [](sector_t &b, FDynamicColormap *, extsector_t *) { BspSetFloor(b, 8); }, true},
	    {"a ceiling portal", [](sector_t &b, FDynamicColormap *, extsector_t *) { b.Portals[1] = 1; }, true},
	};
	BspSetFloor(*Back, 0);
	level.sectorPortals.Resize(2);
	level.sectorPortals[0].mFlags = 1;
	level.sectorPortals[1].mType = SectorPortalPlane;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		R_ClearClipSegs(0, 320);
		Sub->flags = 0;
		sector_t saved = *Back;
		c.change(*Back, &other, &extra);
		EXPECT_EQ(Offer(), c.window ? Stored : std::vector<std::string>{});
		*Back = saved;
	}
}

TEST_F(AddLineTest, IdenticalSectorsMarkTheSubsectorOnlyWithGLNodes)
{
	struct Case
	{
		bool gl;
		bool covered;
		int flags;
	} cases[] = {{false, false, 0}, {true, false, SSECF_DRAWN}, {true, true, 0}};
	BspSetFloor(*Back, 0);
	for (const Case &c : cases)
	{
		hasglnodes = c.gl;
		Sub->flags = 0;
		// Covered: a window of no columns, every column solid already.
		R_ClearClipSegs(0, c.covered ? 0 : 320);
		EXPECT_EQ(Offer(), std::vector<std::string>{});
		EXPECT_EQ(Sub->flags, c.flags) << c.gl << c.covered;
	}
}

TEST_F(AddLineTest, AHorizonLineDrawsFloorAndCeilingToTheCentreRow)
{
	Line->special = 9;
	BspSetFloor(*Back, 16);
	for (int x = 0; x < 320; x++)
		walltop[x] = wallbottom[x] = -5;
	EXPECT_EQ(Offer(), Stored);
	for (int x = 0; x < 320; x++)
	{
		const bool inside = x >= 80 && x < 240;
		EXPECT_EQ(walltop[x], inside ? 100 : -5) << x;
		EXPECT_EQ(wallbottom[x], inside ? 100 : -5) << x;
	}
	// Otherwise the rows are the planes' projection.
	Line->special = 0;
	R_ClearClipSegs(0, 320);
	EXPECT_EQ(Offer(), Stored);
	// 100 + 41 * 160 / 100 = 165.6, as handed to the wall code.
	EXPECT_EQ(AddLineHanded.bottom80, 166);
	EXPECT_EQ(rw_floorstat, 0);
	EXPECT_EQ(rw_ceilstat, 3);
}

TEST_F(AddLineTest, ABackPassOfA3DFloorMarksWhereItsSurfacesLie)
{
	// In the back pass the back sector is the 3D floor's slab; the solid
	// list is never changed.
	sector_t slab = *Back;
	backsector = &slab;
	struct Case
	{
		double bottom, top;
		int bits;
		bool havehigh;
	} cases[] = {
	    {40, 80, 0, true},           // inside the front's space
	    {-50, -10, 8, true},         // its top at or below the front floor
	    {140, 200, 0x10, false},     // its bottom at or above the front ceiling
	    {140, -10, 8 | 0x10, false}, // both
	};
	for (const Case &c : cases)
	{
		// The slab's floor is the 3D floor's top, its ceiling the bottom.
		BspSetFloor(slab, c.top);
		BspSetCeiling(slab, c.bottom);
		R_ClearClipSegs(0, 320);
		fake3D = 4;
		EXPECT_EQ(Offer(), Stored);
		EXPECT_EQ(backsector, &slab);
		EXPECT_EQ(fake3D, 4 | c.bits) << c.bottom << " " << c.top;
		EXPECT_EQ(rw_havehigh, c.havehigh);
		EXPECT_TRUE(R_CheckClipWallSegment(80, 240));
	}
}

} // namespace
