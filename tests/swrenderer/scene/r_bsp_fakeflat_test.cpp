// Transferred heights: a room with deep water (a control sector whose floor
// is the water surface) seen from below, between and above the fake planes,
// with each of the control sector's flags, the door into deep water and the
// sky variants.

#include <gtest/gtest.h>

#include <string>

#include "bsp_testing.h"

namespace
{

constexpr double FakeFlatEpsilon = 1. / 65536;

class FakeFlatTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Room = &Map.AddSector(0, 128, 160);
		Control = &Map.AddSector(64, 100, 96);
		Control->planes[sector_t::floor].Texture = FTextureID(20);
		Control->planes[sector_t::ceiling].Texture = FTextureID(21);
		Control->planes[sector_t::floor].xOffset = 7;
		Control->planes[sector_t::ceiling].xOffset = 9;
		Control->ColorMap = &Water;
		Room->heightsec = Control;
		viewsector = Room;
	}

	BspWalkState State;
	BspLevel Map;
	sector_t *Room = nullptr;
	sector_t *Control = nullptr;
	FDynamicColormap Water;
};

TEST_F(FakeFlatTest, TheEyeBetweenBelowOrAboveTheFakePlanesWithEachFlag)
{
	const double up = 100 + FakeFlatEpsilon, down = 64 - FakeFlatEpsilon;
	struct Case
	{
		const char *what;
		uint16_t flags;
		double eye;
		bool same;
		int side;
		double floorz, ceilingz;
		int floortex, ceilingtex;
		int light;
		bool watermap;
	} cases[] = {
	    // The Part's case: under the water the surface is a ceiling just
	    // below the control floor.
	    {"below", 0, 32, false, 1, 0, down, 20, 21, 96, true},
	    {"between", 0, 80, false, 0, 64, 100, 10, 11, 160, false},
	    {"above", 0, 120, false, 2, up, 128, 20, 21, 96, true},
	    {"fake floor only, below", 0x2, 32, false, 1, 0, down, 20, 21, 96, true},
	    {"fake floor only, between", 0x2, 80, false, 0, 64, 128, 10, 11, 160, false},
	    {"fake floor only, above", 0x2, 120, false, 0, 64, 128, 10, 11, 160, false},
	    {"clip fake planes, below", 0x4, 32, false, 1, 0, down, 10, 20, 96, true},
	    {"clip fake planes, between", 0x4, 80, false, 0, 64, 100, 20, 21, 160, false},
	    {"clip fake planes, above", 0x4, 120, false, 2, up, 128, 20, 11, 96, true},
	    {"no fake light, below", 0x8, 32, false, 1, 0, down, 20, 21, 160, true},
	    {"no fake light, above", 0x8, 120, false, 2, up, 128, 20, 21, 160, true},
	    {"ignored, below", 0x10, 32, true, 0, 0, 128, 10, 11, 160, false},
	    {"ignored, above", 0x10, 120, true, 0, 0, 128, 10, 11, 160, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Control->MoreFlags = c.flags;
		ViewPos = DVector3(10, 20, c.eye);
		sector_t temp;
		int floorlight = -1, ceilinglight = -1;
		FakeFlatSide = 9;
		sector_t *seen = R_FakeFlat(Room, &temp, &floorlight, &ceilinglight, false);
		EXPECT_EQ(seen == Room, c.same);
		EXPECT_EQ(seen == &temp, !c.same);
		EXPECT_EQ(FakeFlatSide, c.side);
		EXPECT_DOUBLE_EQ(seen->floorplane.ZatPoint(10, 20), c.floorz);
		EXPECT_DOUBLE_EQ(seen->ceilingplane.ZatPoint(10, 20), c.ceilingz);
		// The floor faces up, the ceiling down, whatever they came from.
		EXPECT_GT(seen->floorplane.normal.Z, 0);
		EXPECT_LT(seen->ceilingplane.normal.Z, 0);
		EXPECT_EQ(seen->GetTexture(sector_t::floor).GetIndex(), c.floortex);
		EXPECT_EQ(seen->GetTexture(sector_t::ceiling).GetIndex(), c.ceilingtex);
		EXPECT_EQ(seen->lightlevel, c.light);
		EXPECT_EQ(floorlight, c.light);
		EXPECT_EQ(ceilinglight, c.light);
		EXPECT_EQ(seen->ColorMap == &Water, c.watermap);
		// The room itself is never changed.
		EXPECT_DOUBLE_EQ(Room->floorplane.ZatPoint(0, 0), 0);
		EXPECT_DOUBLE_EQ(Room->ceilingplane.ZatPoint(0, 0), 128);
		EXPECT_EQ(Room->GetTexture(sector_t::floor).GetIndex(), 10);
	}
}

TEST_F(FakeFlatTest, TheSurfaceTakesTheControlSectorsTextureTransforms)
{
	sector_t temp;
	ViewPos = DVector3(0, 0, 32);
	R_FakeFlat(Room, &temp, nullptr, nullptr, false);
	EXPECT_EQ(temp.planes[sector_t::floor].xOffset, 7);
	EXPECT_EQ(temp.planes[sector_t::ceiling].xOffset, 9);
	ViewPos = DVector3(0, 0, 120);
	R_FakeFlat(Room, &temp, nullptr, nullptr, false);
	EXPECT_EQ(temp.planes[sector_t::ceiling].xOffset, 9);
	EXPECT_EQ(temp.planes[sector_t::floor].xOffset, 7);
}

TEST_F(FakeFlatTest, SkyVariantsKeepTheSkyAboveTheWater)
{
	sector_t temp;
	// A sky ceiling in the control sector, seen from under the water: the
	// floor is the water surface and the ceiling shows the floor's texture.
	Control->planes[sector_t::ceiling].Texture = skyflatnum;
	ViewPos = DVector3(0, 0, 32);
	R_FakeFlat(Room, &temp, nullptr, nullptr, false);
	EXPECT_EQ(FakeFlatSide, 1);
	EXPECT_DOUBLE_EQ(temp.floorplane.ZatPoint(0, 0), 64);
	EXPECT_DOUBLE_EQ(temp.ceilingplane.ZatPoint(0, 0), 64 - FakeFlatEpsilon);
	EXPECT_EQ(temp.GetTexture(sector_t::ceiling).GetIndex(), 20);
	EXPECT_EQ(temp.planes[sector_t::ceiling].xOffset, 7);

	// A sky floor in the control sector, seen from above the fake ceiling:
	// the fake ceiling stays the ceiling.
	Control->planes[sector_t::ceiling].Texture = FTextureID(21);
	Control->planes[sector_t::floor].Texture = skyflatnum;
	ViewPos = DVector3(0, 0, 120);
	R_FakeFlat(Room, &temp, nullptr, nullptr, false);
	EXPECT_EQ(FakeFlatSide, 2);
	EXPECT_DOUBLE_EQ(temp.ceilingplane.ZatPoint(0, 0), 100);
	EXPECT_DOUBLE_EQ(temp.floorplane.ZatPoint(0, 0), 100 + FakeFlatEpsilon);
	EXPECT_EQ(temp.GetTexture(sector_t::floor).GetIndex(), 21);
	EXPECT_EQ(temp.GetTexture(sector_t::ceiling).GetIndex(), 21);
}

TEST_F(FakeFlatTest, ADoorIntoDeepWaterTurnsTheRestOfTheRenderUnderwater)
{
	// A dry corridor with a low ceiling, below the water's surface, opens
	// into the room; the eye is in the corridor.
	sector_t &dry = Map.AddSector(0, 56, 160);
	line_t &line = Map.AddLine(-50, 100, 50, 100, &dry, Room);
	seg_t seg = Map.MakeSeg(line, 0);
	curline = &seg;
	viewsector = &dry;
	ViewPos = DVector3(0, 0, 41);
	rw_frontcz1 = rw_frontcz2 = 56;
	WallC.firstColumn = 100;
	WallC.endColumn = 120;
	struct Case
	{
		const char *what;
		double frontceiling;
		bool open;
		bool door;
	} cases[] = {
	    {"open column below the surface", 56, true, true},
	    {"every column closed", 56, false, false},
	    {"the corridor reaches above the surface", 80, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		r_fakingunderwater = false;
		rw_frontcz1 = rw_frontcz2 = c.frontceiling;
		for (int x = 100; x < 120; x++)
		{
			ceilingclip[x] = 50;
			floorclip[x] = 50;
		}
		if (c.open)
			floorclip[117] = 51;
		sector_t temp;
		R_FakeFlat(Room, &temp, nullptr, nullptr, true);
		EXPECT_EQ(r_fakingunderwater, c.door);
		EXPECT_EQ(FakeFlatSide, c.door ? 1 : 0);
		if (c.door)
		{
			EXPECT_DOUBLE_EQ(temp.ceilingplane.ZatPoint(0, 0), 64 - FakeFlatEpsilon);
			EXPECT_DOUBLE_EQ(temp.floorplane.ZatPoint(0, 0), 0);
			EXPECT_EQ(temp.ColorMap, &Water);
		}
		// A back sector under water without a door keeps the fake planes.
		if (!c.door)
		{
			EXPECT_DOUBLE_EQ(temp.floorplane.ZatPoint(0, 0), 64);
		}

		// Once set, the rest of the render sees the room from under the
		// water, also as a front sector.
		R_FakeFlat(Room, &temp, nullptr, nullptr, false);
		EXPECT_EQ(FakeFlatSide, c.door ? 1 : 0);
		EXPECT_EQ(r_fakingunderwater, c.door);
	}
	curline = nullptr;
}

TEST_F(FakeFlatTest, WithoutAControlSectorTheSectorIsSeenAsItIs)
{
	sector_t &plain = Map.AddSector(8, 96, 130);
	plain.planes[sector_t::floor].Light = 20;
	plain.planes[sector_t::ceiling].Light = 200;
	plain.planes[sector_t::ceiling].Flags = 0x1; // absolute
	sector_t temp;
	temp.lightlevel = 7;
	int floorlight = 0, ceilinglight = 0;
	FakeFlatSide = 2;
	EXPECT_EQ(R_FakeFlat(&plain, &temp, &floorlight, &ceilinglight, false), &plain);
	EXPECT_EQ(floorlight, 150);
	EXPECT_EQ(ceilinglight, 200);
	EXPECT_EQ(FakeFlatSide, 0);
	// The scratch sector is not touched.
	EXPECT_EQ(temp.lightlevel, 7);
}

} // namespace
