// What a sector asks about its surroundings: the planes, lights, specials
// and textures of its neighbours, the extreme points of its own planes, and
// the heights at a point through stacked portals and 3D floors.

#include <gtest/gtest.h>

#include <cfloat>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/p_map.h"
#include "sector_level_testing.h"
#include "support/texture_builder.h"

namespace
{

class SectorQueriesTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		GridLevelDesc desc;
		// The middle bottom cell, with its left, right and upper neighbours
		// at known heights; a two-sided diagonal with the cell on both sides.
		desc.heights = {{16, 96}, {0, 128}, {32, 160}, {0, 128}, {24, 112}, {0, 128}};
		desc.diagonals = {{1, 0, -160, -190, -60, -90, false}};
		Load(desc);
		Grid->MarkTwoSided();
		// The heights run row by row, three cells to a row, so self (index 1) has floor 0 and
		// ceiling 128, left 16 and 96, right 32 and 160, and top (index 4) 24 and 112; every
		// expected value below follows from these.
		self = Grid->Cell(1, 0);
		left = Grid->Cell(0, 0);
		right = Grid->Cell(2, 0);
		top = Grid->Cell(1, 1);
	}
	void TearDown() override
	{
		// Clears each sector's 3D floor list before the base teardown, so no list keeps pointers
		// to floors that a test built on its own stack.
		for (sector_t &sector : level.sectors)
			sector.e->XFloor.ffloors.Clear();
		SectorLevelTest::TearDown();
	}

	// Gives v1 of the line that self shares with the other sector; passing nullptr gives the
	// one-sided outer wall, as the later tests use it.
	vertex_t *V1Toward(const sector_t *other) const { return Grid->Between(self, other)->v1; }

	sector_t *self = nullptr, *left = nullptr, *right = nullptr, *top = nullptr;
};

TEST_F(SectorQueriesTest, NeighbourPlanesAndTheirVertices)
{
	using Query = double (sector_t::*)(vertex_t **) const;
	struct Case
	{
		const char *what;
		Query query;
		double height;
		const sector_t *at; // the neighbour whose line's v1 is reported; null: the first line's v1
	};
	// Each expectation follows from self's 0/128. For example, the next higher floor is the
	// smallest neighbour floor above 0 among 16, 32 and 24, which is 16 at left. The next lower
	// ceiling is the largest below 128 among 96, 160 and 112, which is 112 at top. When no
	// neighbour qualifies, the sector's own height comes back with the first line's v1.
	const Case cases[] = {
	    {"lowest floor: only higher ones, so its own", &sector_t::FindLowestFloorSurrounding, 0, nullptr},
	    {"highest floor", &sector_t::FindHighestFloorSurrounding, 32, right},
	    {"next higher floor", &sector_t::FindNextHighestFloor, 16, left},
	    {"next lower floor: none, so its own", &sector_t::FindNextLowestFloor, 0, nullptr},
	    {"next lower ceiling", &sector_t::FindNextLowestCeiling, 112, top},
	    {"next higher ceiling", &sector_t::FindNextHighestCeiling, 160, right},
	    {"lowest ceiling", &sector_t::FindLowestCeilingSurrounding, 96, left},
	    {"highest ceiling", &sector_t::FindHighestCeilingSurrounding, 160, right},
	};
	for (const Case &c : cases)
	{
		vertex_t *v = nullptr;
		EXPECT_EQ((self->*c.query)(&v), c.height) << c.what;
		EXPECT_EQ(v, c.at != nullptr ? V1Toward(c.at) : self->Lines[0]->v1) << c.what;
		// A null vertex pointer must still give the same height.
		EXPECT_EQ((self->*c.query)(nullptr), c.height) << c.what;
	}
}

TEST_F(SectorQueriesTest, OneSidedLinesLeaveTheMissingHeight)
{
	GridLevelDesc desc;
	desc.columns = desc.rows = 1;
	// The fixture's grid is dropped first so that Load builds the single cell in its place.
	Grid.reset();
	Load(desc);
	Grid->MarkTwoSided();
	sector_t *room = Grid->Cell(0, 0);
	vertex_t *v = nullptr;
	// With no two-sided neighbour, each extreme search keeps its start value, the float maximum
	// widened to double (with its sign), and the vertex is still the first line's v1.
	EXPECT_EQ(room->FindHighestFloorSurrounding(&v), -3.4028234663852886e38);
	EXPECT_EQ(v, room->Lines[0]->v1);
	EXPECT_EQ(room->FindLowestCeilingSurrounding(), 3.4028234663852886e38);
	EXPECT_EQ(room->FindHighestCeilingSurrounding(), -3.4028234663852886e38);
	EXPECT_EQ(room->FindNextHighestFloor(), 0) << "its own floor";
	// With no neighbour to compare against, the cap itself is returned.
	EXPECT_EQ(room->FindMinSurroundingLight(300), 300);
}

TEST_F(SectorQueriesTest, ANeighbourOverTwoLinesReportsTheFirstLinesVertex)
{
	// The outer wall becomes a second line to the left neighbour.
	line_t *wall = Grid->Between(self, nullptr);
	wall->flags |= ML_TWOSIDED;
	wall->backsector = left;
	const line_t *first = nullptr;
	// Finds whichever line to the left neighbour comes first in self's line list; both lines give
	// the same heights, so the reported vertex shows which line wins.
	for (int i = 0; i < self->linecount && first == nullptr; i++)
	{
		if (self->Lines[i] == wall || self->Lines[i] == Grid->Between(self, left))
			first = self->Lines[i];
	}
	ASSERT_NE(first, nullptr);
	vertex_t *v = nullptr;
	EXPECT_EQ(self->FindLowestCeilingSurrounding(&v), 96);
	EXPECT_EQ(v, first->v1);
	EXPECT_EQ(self->FindNextHighestFloor(&v), 16);
	EXPECT_EQ(v, first->v1);
}

TEST_F(SectorQueriesTest, TheNextSearchesSkipLinkedNeighbours)
{
	// Left becomes a floor link and top a ceiling link, which takes out left's floor 16 and top's
	// ceiling 112. That leaves 24 as the next floor above 0 and 96 as the next ceiling below 128.
	self->e->Linked.Floor.Sectors.Push({left, 1});
	self->e->Linked.Ceiling.Sectors.Push({top, 2});
	EXPECT_EQ(self->FindNextHighestFloor(), 24) << "the nearer linked floor is left out";
	EXPECT_EQ(self->FindNextLowestCeiling(), 96);
	EXPECT_EQ(self->FindLowestCeilingSurrounding(), 96) << "only the Next queries skip them";
	self->e->Linked.Floor.Sectors[0].Type = 2;
	EXPECT_EQ(self->FindNextHighestFloor(), 16) << "a link of the other plane does not count";
}

TEST_F(SectorQueriesTest, ASectorWithoutLinesGivesItsTexZAndNoVertex)
{
	// This sector is outside the level and has no lines, so the surrounding queries fall back to
	// the planes' texture z (7 and 70), not the plane heights (5 and 50).
	sector_t lonely;
	lonely.floorplane.set(0, 0, 1, -5);
	lonely.ceilingplane.set(0, 0, -1, 50);
	lonely.SetPlaneTexZ(sector_t::floor, 7);
	lonely.SetPlaneTexZ(sector_t::ceiling, 70);
	vertex_t dummy;
	vertex_t *v = &dummy;
	EXPECT_EQ(lonely.FindLowestFloorSurrounding(&v), 7);
	EXPECT_EQ(v, nullptr);
	v = &dummy;
	EXPECT_EQ(lonely.FindNextHighestCeiling(&v), 70);
	EXPECT_EQ(v, nullptr);
	EXPECT_EQ(lonely.FindHighestCeilingSurrounding(), 70);
	// The floor point query instead evaluates the level floor plane, giving 5.
	EXPECT_EQ(lonely.FindHighestFloorPoint(&v), 5);
	EXPECT_EQ(v, &level.vertexes[0]) << "a level floor without lines: the level's first vertex";
	DVector2 out(9, 9);
	// With no line to measure, the output is overwritten with the origin, not left at (9, 9).
	lonely.ClosestPoint(DVector2(100, 100), out);
	EXPECT_EQ(out, DVector2(0, 0));
}

TEST_F(SectorQueriesTest, LightsSpecialsAndModels)
{
	self->lightlevel = 200;
	left->lightlevel = 150;
	right->lightlevel = 100;
	top->lightlevel = 180;
	// The neighbours' lights are 150, 100 and 180, so the minimum is 100; a cap of 50 lies below
	// all of them and wins.
	EXPECT_EQ(self->FindMinSurroundingLight(255), 100);
	EXPECT_EQ(self->FindMinSurroundingLight(50), 50);

	// The diagonal has the sector on both sides: the sector is never its
	// own neighbour.
	self->special = 4;
	left->special = 4;
	top->special = 3;
	EXPECT_EQ(self->NextSpecialSector(4, nullptr), left);
	EXPECT_EQ(self->NextSpecialSector(4, left), nullptr) << "the previous sector is left out";
	EXPECT_EQ(self->NextSpecialSector(3, left), top);
	EXPECT_EQ(self->NextSpecialSector(2, nullptr), nullptr);

	// Only top has floor 24. Self's own floor 0 is not counted, so asking for 0 finds nothing.
	EXPECT_EQ(self->FindModelFloorSector(24), top);
	EXPECT_EQ(self->FindModelFloorSector(24.0001), nullptr) << "only exact heights";
	EXPECT_EQ(self->FindModelFloorSector(0), nullptr);
	EXPECT_EQ(self->FindModelCeilingSector(160), right);
}

TEST_F(SectorQueriesTest, ShortestTexturesAround)
{
	const FTexture *none = TexMan[FTextureID(0)];
	ASSERT_NE(none, nullptr);
	// Heights are compared in scaled units, so every expected value is written relative to texture
	// 0's scaled height.
	const int h0 = none->GetScaledHeight();
	const FTextureID tall = TexMan.AddTexture(new FTestTexture("QTALL", TEXUSE_Wall, 8, h0 + 100));
	// An odd height at half scale: h0 + 40.5 rounds up to h0 + 41.
	auto *scaled = new FTestTexture("QSCALED", TEXUSE_Wall, 8, 2 * h0 + 81);
	scaled->ScaleY = 2;
	const FTextureID shortTex = TexMan.AddTexture(scaled);
	// Every upper and lower texture around the sector is set to -1, so nothing counts until the
	// lines below set some again.
	for (int i = 0; i < self->linecount; i++)
	{
		for (side_t *side : self->Lines[i]->sidedef)
		{
			if (side == nullptr)
				continue;
			side->SetTexture(side_t::bottom, FTextureID(-1));
			side->SetTexture(side_t::top, FTextureID(-1));
		}
	}
	EXPECT_EQ(self->FindShortestTextureAround(), none->Height) << "nothing counted: texture 0 unscaled";

	line_t *toLeft = Grid->Between(self, left);
	line_t *toRight = Grid->Between(self, right);
	toLeft->sidedef[0]->SetTexture(side_t::bottom, tall);
	toRight->sidedef[1]->SetTexture(side_t::bottom, shortTex);
	// Texture 0 on the right line's front is skipped without the compatibility flag. The minimum
	// is therefore the scaled texture's h0 + 41, not texture 0's h0.
	toRight->sidedef[0]->SetTexture(side_t::bottom, FTextureID(0));
	EXPECT_EQ(self->FindShortestTextureAround(), h0 + 41);
	toLeft->sidedef[1]->SetTexture(side_t::top, tall);
	EXPECT_EQ(self->FindShortestUpperAround(), h0 + 100);
	// The one-sided outer wall is never looked at.
	Grid->Between(self, nullptr)->sidedef[0]->SetTexture(side_t::top, shortTex);
	EXPECT_EQ(self->FindShortestUpperAround(), h0 + 100);

	// With the flag, texture 0 competes, and its h0 is below h0 + 41.
	i_compatflags |= COMPATF_SHORTTEX;
	EXPECT_EQ(self->FindShortestTextureAround(), h0) << "texture 0 counts";
}

TEST_F(SectorQueriesTest, PlanePointsOfLevelAndSlopedPlanes)
{
	vertex_t *v = nullptr;
	// On level planes the first line's v1 already holds the extreme, and ties never replace it.
	EXPECT_EQ(self->FindHighestFloorPoint(&v), 0);
	EXPECT_EQ(v, self->Lines[0]->v1);
	EXPECT_EQ(self->FindLowestCeilingPoint(&v), 128);
	EXPECT_EQ(v, self->Lines[0]->v1);

	// The floor rises and the ceiling falls toward the right: the right
	// edge (x = -44) holds the highest floor and the lowest ceiling point.
	self->floorplane.set(-0.125, 0, 1, 0);
	self->ceilingplane.set(-0.125, 0, -1, 128);
	EXPECT_DOUBLE_EQ(self->FindHighestFloorPoint(&v), -44 * 0.125);
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->x, -44);
	EXPECT_DOUBLE_EQ(self->FindLowestCeilingPoint(&v), 128 + 44 * 0.125);
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->x, -44);
}

TEST_F(SectorQueriesTest, ClosestPointOfTheSectorsLines)
{
	// The cell spans x -172 .. -44 and y -200 .. -72.
	struct Case
	{
		DVector2 from, nearest;
	};
	// The second point is 10 from the bottom edge but 16 from the right one, so the bottom wins.
	// The third is 14 beyond the right edge, and its y lies within it.
	const Case cases[] = {
	    {{-222, -250}, {-172, -200}}, // beyond the corner: the end point
	    {{-60, -190}, {-60, -200}},   // inside, nearest the bottom
	    {{-30, -100}, {-44, -100}},   // outside the right edge
	};
	for (const Case &c : cases)
	{
		DVector2 out;
		self->ClosestPoint(c.from, out);
		EXPECT_DOUBLE_EQ(out.X, c.nearest.X) << c.from.X << "," << c.from.Y;
		EXPECT_DOUBLE_EQ(out.Y, c.nearest.Y) << c.from.X << "," << c.from.Y;
	}
}

// Three cells stacked through linked portals: each ceiling opens into the
// next cell to the right.
class StackedSectorsTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		GridLevelDesc desc;
		// The three bottom cells are stacked 0..128, 128..256 and 256..384, so each ceiling meets
		// the next floor.
		desc.heights = {{0, 128}, {128, 256}, {256, 384}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		Grid->MarkTwoSided();
		low = Grid->Cell(0, 0);
		mid = Grid->Cell(1, 0);
		high = Grid->Cell(2, 0);
		Grid->LinkCeilingPortal(low, mid, 128, 0, 128);
		Grid->LinkCeilingPortal(mid, high, 128, 0, 256);
	}
	void TearDown() override
	{
		for (sector_t &sector : level.sectors)
			sector.e->XFloor.ffloors.Clear();
		SectorLevelTest::TearDown();
	}

	DVector2 LowSpot() const { return DVector2(Grid->CenterX(0), Grid->CenterY(0)); }
	DVector2 HighSpot() const { return DVector2(Grid->CenterX(2), Grid->CenterY(0)); }

	sector_t *low = nullptr, *mid = nullptr, *high = nullptr;
};

TEST_F(StackedSectorsTest, HeightsAtAPointPassTheStackedPortals)
{
	sector_t *found = nullptr;
	// The walk goes up through both portals to high's ceiling, and down from high through both to
	// low's floor.
	EXPECT_EQ(low->HighestCeilingAt(LowSpot(), &found), 384);
	EXPECT_EQ(found, high);
	EXPECT_EQ(high->LowestFloorAt(HighSpot(), &found), 0);
	EXPECT_EQ(found, low);
	EXPECT_EQ(low->NextHighestCeilingAt(LowSpot().X, LowSpot().Y, 0, 56, 0, &found), 384);
	EXPECT_EQ(found, high);
	EXPECT_EQ(high->NextLowestFloorAt(HighSpot().X, HighSpot().Y, 300, 0, 0, &found), 0);
	EXPECT_EQ(found, low);

	// Without portals, the walk stays in the starting sector's own planes.
	EXPECT_EQ(low->NextHighestCeilingAt(LowSpot().X, LowSpot().Y, 0, 56, FLOORCEIL_NOPORTALS, &found), 128);
	EXPECT_EQ(found, low);
	EXPECT_EQ(high->NextLowestFloorAt(HighSpot().X, HighSpot().Y, 300, FLOORCEIL_NOPORTALS, 0, &found), 256);
	EXPECT_EQ(found, high);
}

TEST_F(StackedSectorsTest, APortalNotBeyondThePreviousEndsTheWalk)
{
	// Mid's portal plane now sits at 100, below the 128 of the portal just passed, so the walk
	// stops in mid at 256.
	level.sectorPortals[unsigned(mid->Portals[sector_t::ceiling])].mPlaneZ = 100;
	sector_t *found = nullptr;
	EXPECT_EQ(low->HighestCeilingAt(LowSpot(), &found), 256);
	EXPECT_EQ(found, mid);
	EXPECT_EQ(low->NextHighestCeilingAt(LowSpot().X, LowSpot().Y, 0, 56, 0, &found), 256);
	EXPECT_EQ(found, mid);
	mid->planes[sector_t::ceiling].Flags |= 0x80; // obstructed
	EXPECT_EQ(low->HighestCeilingAt(LowSpot(), &found), 256);
	// With the plane back at 256, only the obstructed flag still stops the walk.
	level.sectorPortals[unsigned(mid->Portals[sector_t::ceiling])].mPlaneZ = 256;
	EXPECT_EQ(low->HighestCeilingAt(LowSpot(), &found), 256) << "an obstructed portal blocks";
}

TEST_F(StackedSectorsTest, SolidThreeDFloorsOnTheWay)
{
	secplane_t top, bottom;
	// The rover's top is at 150 and its bottom at 130, both inside mid's 128..256.
	top.set(0, 0, 1, -150);
	bottom.set(0, 0, -1, 130);
	F3DFloor rover;
	rover.top.plane = &top;
	rover.bottom.plane = &bottom;
	rover.flags = F3D_EXISTS | F3D_SOLID;
	mid->e->XFloor.ffloors.Push(&rover);

	sector_t *found = nullptr;
	F3DFloor *floor = nullptr;
	// Coming down from 300, the rover's top at 150 is met before mid's floor; going up from a head
	// at 56, its bottom at 130 is met before the ceiling.
	EXPECT_EQ(high->NextLowestFloorAt(HighSpot().X, HighSpot().Y, 300, 0, 0, &found, &floor), 150);
	EXPECT_EQ(found, mid);
	EXPECT_EQ(floor, &rover);
	EXPECT_EQ(low->NextHighestCeilingAt(LowSpot().X, LowSpot().Y, 0, 56, 0, &found, &floor), 130);
	EXPECT_EQ(found, mid);
	EXPECT_EQ(floor, &rover);

	// Standing in the middle cell at 140: the floor's top is 10 above, in
	// reach of a step of 24, and its bottom is below.
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	EXPECT_EQ(mid->NextLowestFloorAt(x, y, 140, 0, 24, &found, &floor), 150);
	EXPECT_EQ(floor, &rover);
	// Beyond the step's reach, the rover is passed and the walk ends at the low cell's floor, 0.
	EXPECT_EQ(mid->NextLowestFloorAt(x, y, 140, 0, 8, &found, &floor), 0) << "out of the step's reach";
	EXPECT_EQ(floor, nullptr);
	EXPECT_EQ(mid->NextLowestFloorAt(x, y, 140, FLOORCEIL_3DLIMIT, 24, &found, &floor), 0)
	    << "only floors at or below z";
	// Without F3D_SOLID the rover is skipped, even from above its top.
	rover.flags = F3D_EXISTS;
	EXPECT_EQ(mid->NextLowestFloorAt(x, y, 200, 0, 0, &found, &floor), 0) << "not solid";
}

} // namespace
