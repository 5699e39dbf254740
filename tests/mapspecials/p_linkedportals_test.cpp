// Linked portal groups: finishing a level's portals into groups, offsets
// and the portal blockmap, the repairs of portals that do not fit, and the
// questions play asks of them (the groups a box reaches, where an offset
// position ends up).

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/portal_testing.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/playsim_testing.h"
#include "support/print_capture.h"

namespace
{

// "dumplinktable" as a player types it at the console.
std::string DumpLinkTable()
{
	const int savedState = gamestate;
	gamestate = FullConsole;
	FPrintCapture print;
	C_DoCommand("dumplinktable");
	gamestate = savedState;
	return print.Text();
}

// Walled-off rooms in a row; room c spans x from -300 + 128c, y from -200,
// 128 each way.
class LinkedPortalTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		LoadRow(WalledRow(5));
	}
	void TearDown() override
	{
		// The actors leave the portals' actor lists before the records go.
		GridLevelTest::TearDown();
		P_ClearPortals();
		PortalBlockmap.Clear();
	}
	// Another row of rooms in place of the current one, with no portals.
	void LoadRow(const GridLevelDesc &desc)
	{
		Grid.reset();
		Load(desc);
		P_ClearPortals();
		ids.clear();
		pending.clear();
		lastid = 0;
	}

	line_t *Wall(int column, Side side) { return WallOf(*Grid, column, 0, side); }
	sector_t *Room(int column) { return Grid->Cell(column, 0); }

	// A linked pair between the two walls, through line IDs as a map gives
	// them.
	void Link(line_t *a, line_t *b)
	{
		ids.push_back({a, ++lastid});
		SetPortalSpecial(b, lastid, LinePortalLinked);
		ids.push_back({b, ++lastid});
		SetPortalSpecial(a, lastid, LinePortalLinked);
		pending.push_back(a);
		pending.push_back(b);
	}
	// A linked plane portal, as the portal set-up makes them.
	unsigned LinkPlane(sector_t *from, sector_t *to, int plane, DVector2 displacement)
	{
		const unsigned index = P_GetPortal(SectorPortalLinked, plane, from, to, displacement);
		from->Portals[plane] = int(index);
		return index;
	}
	// Spawns the pending lines' portals and finishes; what was printed.
	std::string Finalize()
	{
		GiveLineIDs(ids);
		for (line_t *line : pending)
			P_SpawnLinePortal(line);
		FPrintCapture print;
		P_FinalizePortals();
		return print.Text();
	}
	int Group(int column) { return Room(column)->PortalGroup; }

	std::vector<std::pair<line_t *, int>> ids;
	std::vector<line_t *> pending;
	int lastid = 0;
};

TEST_F(LinkedPortalTest, AMapWithoutLinkedPortalsKeepsOneGroupAndItsRejectTable)
{
	P_FreeReject();
	uint8_t *reject = new uint8_t[4]{};
	rejectmatrix = reject;
	EXPECT_EQ(Finalize(), "");
	EXPECT_EQ(Displacements.dimension, 1);
	for (const sector_t &sec : level.sectors)
		EXPECT_EQ(sec.PortalGroup, 0);
	EXPECT_EQ(rejectmatrix, reject);
	EXPECT_FALSE(PortalBlockmap.anyPortalLines);
	EXPECT_EQ(PortalBlockmap.dx, bmapwidth);
	EXPECT_EQ(PortalBlockmap.dy, bmapheight);
	P_FreeReject();
}

TEST_F(LinkedPortalTest, TwoAreasBecomeTwoGroupsWithOppositeOffsets)
{
	P_FreeReject();
	rejectmatrix = new uint8_t[4]{};
	Link(Wall(0, Side::East), Wall(2, Side::West));
	EXPECT_EQ(Finalize(), "");
	EXPECT_EQ(Displacements.dimension, 3);
	EXPECT_EQ(Group(0), 1);
	EXPECT_EQ(Group(2), 2);
	EXPECT_EQ(Group(1), 0);
	EXPECT_EQ(Group(4), 0);
	EXPECT_EQ(rejectmatrix, nullptr);
	EXPECT_EQ(linkedPortals.Size(), 2u);

	struct Entry
	{
		int x, y;
		DVector2 offset;
		int pass;
	};
	const Entry entries[] = {
	    {1, 2, {128, 0}, 0}, {2, 1, {-128, 0}, 0}, {1, 1, {0, 0}, 1}, {2, 2, {0, 0}, 1}};
	for (const Entry &e : entries)
	{
		EXPECT_TRUE(Displacements(e.x, e.y).resolved) << e.x << e.y;
		EXPECT_EQ(Displacements(e.x, e.y).offset, e.offset) << e.x << e.y;
		EXPECT_EQ(Displacements(e.x, e.y).chainPass, e.pass) << e.x << e.y;
	}
	EXPECT_EQ(Displacements.OffsetBetween(1, 2), DVector2(128, 0));
	EXPECT_EQ(Displacements.OffsetBetween(2, 2), DVector2(0, 0));
	EXPECT_EQ(Displacements.OffsetBetween(7, 1), DVector2(0, 0));

	EXPECT_EQ(DumpLinkTable(), "\034D(     0,      0)\034C(   128,      0)\n"
	                        "\034C(  -128,      0)\034D(     0,      0)\n");
}

TEST_F(LinkedPortalTest, ThePortalBlockmapMarksPortalCellsAndTheirNeighbours)
{
	line_t *a = Wall(0, Side::East);
	Link(a, Wall(2, Side::West));
	Finalize();
	ASSERT_EQ(PortalBlockmap.dx, bmapwidth);
	ASSERT_EQ(PortalBlockmap.dy, bmapheight);
	EXPECT_TRUE(PortalBlockmap.anyPortalLines);
	EXPECT_FALSE(PortalBlockmap.anyLinkedSectorPortals);
	EXPECT_FALSE(PortalBlockmap.anyLinkedPolyPortals);
	int withA = 0;
	for (int y = 0; y < bmapheight; y++)
	{
		for (int x = 0; x < bmapwidth; x++)
		{
			const FPortalCell &cell = *PortalBlockmap.Cell(x, y);
			bool holds = false;
			for (line_t *line : cell.portalLines)
				holds |= line == a;
			withA += holds;
			if (!cell.portalLines.Size())
				continue;
			EXPECT_TRUE(cell.touchesPortalLines);
			EXPECT_TRUE(cell.hasLinkedPortals);
			for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}})
			{
				const FPortalCell *next = PortalBlockmap.Cell(nx, ny);
				EXPECT_TRUE(next == nullptr || next->touchesPortalLines) << nx << "," << ny;
			}
		}
	}
	EXPECT_GE(withA, 1);
	// Far from both lines nothing is touched.
	EXPECT_FALSE(PortalBlockmap.Cell(bmapwidth - 1, 0)->touchesPortalLines);
}

TEST_F(LinkedPortalTest, AChainOfThreeAreasDerivesTheFarOffsetsInTheFirstPass)
{
	Link(Wall(0, Side::East), Wall(2, Side::West));
	Link(Wall(2, Side::East), Wall(4, Side::West));
	EXPECT_EQ(Finalize(), "");
	ASSERT_EQ(Displacements.dimension, 4);
	EXPECT_EQ(Group(4), 3);
	EXPECT_EQ(Displacements(1, 3).offset, DVector2(256, 0));
	EXPECT_EQ(Displacements(3, 1).offset, DVector2(-256, 0));
	EXPECT_EQ(Displacements(1, 3).chainPass, 1);
	EXPECT_EQ(Displacements(3, 1).chainPass, 1);
	EXPECT_EQ(Displacements(2, 3).chainPass, 0);
	const std::string dump = DumpLinkTable();
	EXPECT_NE(dump.find("\034D(   256,      0)\n"), std::string::npos) << dump;
}

TEST_F(LinkedPortalTest, LinePortalsThatDoNotFitAreDemotedWithTheirMessage)
{
	struct Case
	{
		const char *what;
		Side firstSide, secondSide;
		int secondColumn;
		const char *message;
		int demoted; // records that end as teleports
	};
	const Case cases[] = {
	    {"both in one area", Side::East, Side::West, 0, "Portal between lines %d and %d has both sides in same group\n",
	        2},
	    {"a second pair with another offset", Side::North, Side::South, 2,
	        "Portal between lines %d and %d has displacement mismatch\n", 2},
	};
	for (const Case &c : cases)
	{
		P_ClearPortals();
		for (line_t &line : level.lines)
			line.portalindex = UINT_MAX;
		for (sector_t &sec : level.sectors)
			sec.PortalGroup = 0;
		ids.clear();
		pending.clear();
		tagManager.Reset();
		if (c.secondColumn == 2)
			Link(Wall(0, Side::East), Wall(2, Side::West));
		line_t *a = Wall(0, c.firstSide), *b = Wall(c.secondColumn, c.secondSide);
		Link(a, b);
		char expected[200];
		snprintf(expected, sizeof(expected), c.message, LineIndex(a), LineIndex(b));
		EXPECT_EQ(Finalize(), expected) << c.what;
		EXPECT_EQ(PortalOf(a)->mType, LinePortalTeleport) << c.what;
		EXPECT_EQ(PortalOf(b)->mType, LinePortalTeleport) << c.what;
		// Demoted records take no part in the groups any more.
		for (FLinePortal *port : linkedPortals)
			EXPECT_EQ(port->mType, LinePortalLinked) << c.what;
	}
}

TEST_F(LinkedPortalTest, ALinkedPortalWithoutPartnerIsDisabled)
{
	line_t *a = Wall(0, Side::East);
	SetPortalSpecial(a, 0, LinePortalLinked);
	pending.push_back(a);
	char expected[100];
	snprintf(expected, sizeof(expected), "Linked portal on line %d is unconnected and will be disabled\n",
	    LineIndex(a));
	EXPECT_EQ(Finalize(), expected);
	EXPECT_EQ(a->portalindex, UINT_MAX);
	EXPECT_EQ(linePortals[0].mType, LinePortalVisual);
	EXPECT_EQ(Displacements.dimension, 1);
	EXPECT_EQ(linkedPortals.Size(), 0u);
}

TEST_F(LinkedPortalTest, StackedAreasJoinThroughTheirPlanes)
{
	LinkPlane(Room(0), Room(2), sector_t::ceiling, DVector2(256, 0));
	LinkPlane(Room(2), Room(0), sector_t::floor, DVector2(-256, 0));
	EXPECT_EQ(Finalize(), "");
	EXPECT_EQ(Group(0), 1);
	EXPECT_EQ(Group(2), 2);
	EXPECT_EQ(Displacements(1, 2).offset, DVector2(256, 0));
	EXPECT_EQ(Displacements(2, 1).offset, DVector2(-256, 0));
	EXPECT_TRUE(Room(0)->planes[sector_t::ceiling].Flags & PLANEF_LINKED);
	EXPECT_TRUE(Room(2)->planes[sector_t::floor].Flags & PLANEF_LINKED);
	EXPECT_FALSE(Room(0)->planes[sector_t::floor].Flags & PLANEF_LINKED);
	for (int i = 0; i < Room(0)->linecount; i++)
		EXPECT_TRUE(Room(0)->Lines[i]->flags & ML_PORTALCONNECT);
	EXPECT_FALSE(Wall(1, Side::West)->flags & ML_PORTALCONNECT);
	EXPECT_TRUE(PortalBlockmap.anyLinkedSectorPortals);
	EXPECT_FALSE(PortalBlockmap.anyPortalLines);
}

TEST_F(LinkedPortalTest, PlanePortalsThatDoNotFitAreDisabled)
{
	struct PlaneLink
	{
		int from, to, plane;
	};
	struct Case
	{
		const char *what;
		std::vector<PlaneLink> links;
		unsigned disabled; // the entry, counted from the first made; ~0u none
		const char *message;
	};
	const int C = sector_t::ceiling, F = sector_t::floor;
	const Case cases[] = {
	    {"a ceiling loop of two", {{0, 2, C}, {2, 0, C}}, 1,
	        "Portal between sectors 2 and 0 closes a loop of ceiling portals and will be disabled\n"},
	    {"a ceiling ring of three", {{0, 2, C}, {2, 4, C}, {4, 0, C}}, 2,
	        "Portal between sectors 4 and 0 closes a loop of ceiling portals and will be disabled\n"},
	    {"a floor loop of two", {{0, 2, F}, {2, 0, F}}, 1,
	        "Portal between sectors 2 and 0 closes a loop of floor portals and will be disabled\n"},
	    {"up and back down is a stack", {{0, 2, C}, {2, 0, F}}, ~0u, ""},
	    {"into its own area", {{0, 0, C}}, 0,
	        "Portal between sectors 0 and 0 has both sides in same group and will be disabled\n"},
	    {"another offset between the same groups", {{0, 2, C}, {0, 2, F}}, 1,
	        "Portal between sectors 0 and 2 has displacement mismatch and will be disabled\n"},
	};
	for (const Case &c : cases)
	{
		P_ClearPortals();
		for (sector_t &sec : level.sectors)
		{
			sec.PortalGroup = 0;
			sec.Portals[0] = sec.Portals[1] = 0;
			sec.planes[0].Flags = sec.planes[1].Flags = 0;
		}
		std::vector<unsigned> made;
		for (size_t i = 0; i < c.links.size(); i++)
		{
			const PlaneLink &l = c.links[i];
			// The mismatching one is given a different offset.
			const double dx = (l.to - l.from) * 128. + (i == 1 && c.links[0].to == l.to && c.links[0].from == l.from);
			made.push_back(LinkPlane(Room(l.from), Room(l.to), l.plane, DVector2(dx, 0)));
		}
		EXPECT_EQ(Finalize(), c.message) << c.what;
		for (size_t i = 0; i < made.size(); i++)
		{
			const FSectorPortal &port = level.sectorPortals[made[i]];
			EXPECT_EQ(port.mType, i == c.disabled ? SectorPortalPortal : SectorPortalLinked) << c.what << i;
			const PlaneLink &l = c.links[i];
			EXPECT_EQ(bool(Room(l.from)->planes[l.plane].Flags & PLANEF_LINKED), i != c.disabled) << c.what << i;
		}
	}
}

TEST_F(LinkedPortalTest, ASlopedLinkedPlaneIsDisabled)
{
	LinkPlane(Room(0), Room(2), sector_t::floor, DVector2(256, 0));
	LinkPlane(Room(2), Room(0), sector_t::ceiling, DVector2(-256, 0));
	Room(0)->floorplane.set(0.1, 0, 1, 0);
	EXPECT_EQ(Finalize(), "Portal on floor of sector 0 is sloped and will be disabled\n");
	EXPECT_EQ(Room(0)->Portals[sector_t::floor], 0);
	EXPECT_FALSE(Room(0)->planes[sector_t::floor].Flags & PLANEF_LINKED);
	EXPECT_TRUE(Room(2)->planes[sector_t::ceiling].Flags & PLANEF_LINKED);
}

TEST_F(LinkedPortalTest, ABoxCollectsTheGroupsItsPortalLinesLeadTo)
{
	Link(Wall(0, Side::East), Wall(2, Side::West));
	Finalize();
	const double wallx = -172, y = -136;
	struct Case
	{
		const char *what;
		int start;
		double x, radius;
		int method;
		bool found;
		int group;
	};
	const Case cases[] = {
	    {"across the line", 1, wallx - 10, 16, FPortalGroupArray::CollectLinesOnly, true, 2},
	    {"nothing above or below", 1, wallx + 128 - 10, 16, FPortalGroupArray::CollectAtPosition,
	        false, 0},
	    {"near the line, clear of it", 1, wallx - 40, 16, FPortalGroupArray::CollectLinesOnly, false, 0},
	    {"touching the line's straight only", 1, wallx - 16, 16, FPortalGroupArray::CollectLinesOnly, false, 0},
	    {"a start group outside the table", 9, wallx - 10, 16, FPortalGroupArray::CollectLinesOnly, false, 0},
	};
	for (const Case &c : cases)
	{
		FPortalGroupArray out(c.method);
		EXPECT_EQ(P_CollectConnectedGroups(c.start, DVector3(c.x, y, 0), 56, c.radius, out), c.found) << c.what;
		EXPECT_TRUE(out.filled) << c.what;
		ASSERT_EQ(out.Size(), c.found ? 1u : 0u) << c.what;
		if (c.found)
		{
			EXPECT_EQ(out[0], c.group) << c.what;
		}
	}
	// Group 2's own portal line, seen from group 2.
	FPortalGroupArray out;
	EXPECT_TRUE(P_CollectConnectedGroups(2, DVector3(wallx + 128 + 10, y, 0), 56, 16, out));
	EXPECT_EQ(out[0], 1);
}

TEST_F(LinkedPortalTest, OneGroupCollectsNothing)
{
	EXPECT_EQ(Finalize(), "");
	FPortalGroupArray out(FPortalGroupArray::CollectAtPosition);
	EXPECT_FALSE(P_CollectConnectedGroups(0, DVector3(0, 0, 0), 56, 16, out));
	EXPECT_TRUE(out.filled);
	EXPECT_EQ(out.Size(), 0u);
}

TEST_F(LinkedPortalTest, PlanesAreFollowedUpAndDownByPosition)
{
	// Room 2 above room 0 and room 4 below it.
	LinkPlane(Room(0), Room(2), sector_t::ceiling, DVector2(256, 0));
	LinkPlane(Room(2), Room(0), sector_t::floor, DVector2(-256, 0));
	LinkPlane(Room(0), Room(4), sector_t::floor, DVector2(512, 0));
	LinkPlane(Room(4), Room(0), sector_t::ceiling, DVector2(-512, 0));
	ASSERT_EQ(Finalize(), "");
	const DVector3 pos(Grid->CenterX(0), Grid->CenterY(0), 64);
	struct Case
	{
		const char *what;
		int method;
		double z, top;
		std::vector<int> entries;
	};
	const Case cases[] = {
	    {"lines only", FPortalGroupArray::CollectLinesOnly, 64, 200, {}},
	    {"clear of both planes", FPortalGroupArray::CollectAtPosition, 64, 100, {}},
	    {"through the ceiling", FPortalGroupArray::CollectAtPosition, 64, 200, {Group(2) | PortalGroupUpper}},
	    {"through the floor", FPortalGroupArray::CollectAtPosition, -8, 100, {Group(4) | PortalGroupLower}},
	    {"full 3D: the same", FPortalGroupArray::CollectFull3D, -8, 200,
	        {Group(2) | PortalGroupUpper, Group(4) | PortalGroupLower}},
	};
	for (const Case &c : cases)
	{
		FPortalGroupArray out(c.method);
		EXPECT_EQ(P_CollectConnectedGroups(Group(0), DVector3(pos.X, pos.Y, c.z), c.top, 16, out),
		    !c.entries.empty())
		    << c.what;
		ASSERT_EQ(out.Size(), c.entries.size()) << c.what;
		for (unsigned i = 0; i < out.Size(); i++)
			EXPECT_EQ(out[i], c.entries[i]) << c.what;
	}
}

TEST_F(LinkedPortalTest, OffsetPositionsCrossLinkedLines)
{
	Link(Wall(0, Side::East), Wall(2, Side::West));
	Finalize();
	const double y = -136;
	struct Case
	{
		const char *what;
		double x, dx, dy;
		DVector2 result;
	};
	const Case cases[] = {
	    {"across the line", -180, 16, 0, {-164 + 128, y}},
	    {"short of it", -200, 16, 0, {-184, y}},
	    {"back across from the other side", -36, -16, 0, {-52 - 128, y}},
	    {"a portal-free cell", Grid->CenterX(4), 8, 3, {Grid->CenterX(4) + 8, y + 3}},
	    {"a long move left from far away", Grid->CenterX(4), -1000, 0, {Grid->CenterX(4) - 1000 - 128, y}},
	    {"a long move left that stays short of it", Grid->CenterX(4), -300, 0, {Grid->CenterX(4) - 300, y}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(P_GetOffsetPosition(c.x, y, c.dx, c.dy), c.result) << c.what;
}

// A long move is carried through the portals it crosses whichever way it
// goes, also when it starts in a cell that no portal line touches.
TEST_F(LinkedPortalTest, LongMovesCrossPortalsInEveryDirection)
{
	struct End
	{
		int column, row;
		Side side;
	};
	// Three areas in a row, joined by two linked pairs, the middle one far
	// from both: the columns are walled off from each other.
	const std::vector<std::pair<End, End>> row = {
	    {{0, 0, Side::East}, {2, 0, Side::West}}, {{6, 0, Side::East}, {8, 0, Side::West}}};
	// Two tall areas side by side (rows are not walled), the bottom of the
	// first linked to the top of the second.
	const std::vector<std::pair<End, End>> column = {{{0, 0, Side::South}, {2, 8, Side::North}}};
	struct Case
	{
		const char *what;
		int columns, rows;
		const std::vector<std::pair<End, End>> &links;
		int startColumn, startRow;
		double dx, dy;
		// Where the move ends, from the start cell's centre.
		DVector2 offset;
	};
	const Case cases[] = {
	    {"right", 9, 1, row, 4, 0, 1000, 0, {1000 + 128, 0}},
	    {"left", 9, 1, row, 4, 0, -1000, 0, {-1000 - 128, 0}},
	    {"up", 3, 9, column, 2, 4, 0, 600, {-256, 600 - 9 * 128}},
	    {"down", 3, 9, column, 0, 4, 0, -600, {256, -600 + 9 * 128}},
	};
	for (const Case &c : cases)
	{
		LoadRow(WalledRow(c.columns, c.rows));
		for (const auto &[from, to] : c.links)
			Link(WallOf(*Grid, from.column, from.row, from.side), WallOf(*Grid, to.column, to.row, to.side));
		EXPECT_EQ(Finalize(), "") << c.what;
		const double x = Grid->CenterX(c.startColumn), y = Grid->CenterY(c.startRow);
		const FPortalCell *start = PortalBlockmap.Cell(BlockmapColumn(x), BlockmapRow(y));
		ASSERT_NE(start, nullptr) << c.what;
		ASSERT_FALSE(start->touchesPortalLines) << c.what;
		EXPECT_EQ(P_GetOffsetPosition(x, y, c.dx, c.dy), DVector2(x, y) + c.offset) << c.what;
		P_ClearPortals();
		PortalBlockmap.Clear();
	}
}

TEST_F(LinkedPortalTest, ClearingEmptiesEveryTable)
{
	Link(Wall(0, Side::East), Wall(2, Side::West));
	LinkPlane(Room(1), Room(3), sector_t::ceiling, DVector2(256, 0));
	Finalize();
	P_ClearPortals();
	EXPECT_EQ(Displacements.dimension, 1);
	EXPECT_EQ(Displacements.data.Size(), 1u);
	EXPECT_GE(Displacements.data.Max(), 16u);
	EXPECT_EQ(linePortals.Size(), 0u);
	EXPECT_EQ(linkedPortals.Size(), 0u);
	EXPECT_EQ(level.sectorPortals.Size(), 2u);
	EXPECT_FALSE(PortalBlockmap.anyPortalLines);
	EXPECT_EQ(PortalBlockmap.Cell(0, 0), nullptr);
	EXPECT_EQ(P_GetOffsetPosition(-180, -136, 16, 0), DVector2(-164, -136));
}

// Whether one of the actor's blockmap links is the cell that holds the point.
bool LinkedInCellOf(const AActor *actor, double x, double y)
{
	const int cell = int((x - bmaporgx) / 128) + int((y - bmaporgy) / 128) * bmapwidth;
	for (const FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
	{
		if (node->cellindex == cell)
			return true;
	}
	return false;
}

// Whether a blockmap search of the cells around the point meets the actor.
bool FoundNear(const AActor *actor, double x, double y)
{
	FBlockThingsIterator it(FBoundingBox(x, y, 1));
	while (AActor *other = it.Next())
	{
		if (other == actor)
			return true;
	}
	return false;
}

TEST_F(LinkedPortalTest, ActorsReachingAcrossAPortalLineJoinTheOtherGroupsCells)
{
	// Room 0's east wall (x -172) leads to room 2's west wall (x -44), 128
	// units east. Each actor is 16 units in radius; far is the edge of its
	// box away from the line, as the group beyond sees it, in a cell its own
	// box does not touch.
	Link(Wall(0, Side::East), Wall(2, Side::West));
	const double y = Grid->CenterY(0);
	struct Case
	{
		const char *what;
		double x, far;
		bool relinked;
	};
	const Case cases[] = {
	    {"across room 0's portal line", -182, -182 + 16 + 128, true},
	    {"across room 2's portal line", -40, -40 - 16 - 128, true},
	    {"near room 0's line, clear of it", -240, -240 + 16 + 128, false},
	};
	std::vector<AActor *> actors;
	for (const Case &c : cases)
	{
		actors.push_back(Place(c.x, y, 16.));
		// Spawned before the groups exist, the actor knows only its own cells.
		EXPECT_FALSE(LinkedInCellOf(actors.back(), c.far, y)) << c.what;
		EXPECT_TRUE(LinkedInCellOf(actors.back(), c.x, y)) << c.what;
	}
	EXPECT_FALSE(FoundNear(actors[0], cases[0].far, y));
	ASSERT_EQ(Finalize(), "");
	for (size_t i = 0; i < actors.size(); i++)
	{
		const Case &c = cases[i];
		EXPECT_EQ(LinkedInCellOf(actors[i], c.far, y), c.relinked) << c.what;
		EXPECT_TRUE(LinkedInCellOf(actors[i], c.x, y)) << c.what;
		EXPECT_EQ(actors[i]->Sector, Room(c.x < -172 ? 0 : 2)) << c.what;
	}
	// A search of the cells beyond the line now meets the actor there.
	EXPECT_TRUE(FoundNear(actors[0], cases[0].far, y));
}

TEST_F(LinkedPortalTest, PortalTransitionsEndWherePlanePortalsLoop)
{
	const int C = sector_t::ceiling, F = sector_t::floor;
	struct PlaneLink
	{
		int from, to, plane;
	};
	struct Case
	{
		const char *what;
		std::vector<PlaneLink> links;
		int start;     // the actor's room
		double z;      // the actor's height: above the ceilings at 128 or below the floors at 0
		int end;       // the room of the spot reached
	};
	const std::vector<PlaneLink> two = {{0, 2, C}, {2, 0, C}}, ring = {{0, 2, C}, {2, 4, C}, {4, 0, C}},
	                             floors = {{0, 2, F}, {2, 0, F}};
	const Case cases[] = {
	    {"two ceilings into each other, from the first", two, 0, 200, 2},
	    {"two ceilings into each other, from the second", two, 2, 200, 2},
	    {"a ring of three ceilings, from its start", ring, 0, 200, 4},
	    {"a ring of three ceilings, from its middle", ring, 2, 200, 4},
	    {"a ring of three ceilings, from its end", ring, 4, 200, 4},
	    {"two floors into each other, from the first", floors, 0, -10, 2},
	    {"two floors into each other, from the second", floors, 2, -10, 2},
	};
	for (const Case &c : cases)
	{
		TearDown();
		SetUp();
		for (const PlaneLink &l : c.links)
			LinkPlane(Room(l.from), Room(l.to), l.plane, DVector2((l.to - l.from) * 128., 0));
		Finalize();
		const double x = Grid->CenterX(c.start), y = Grid->CenterY(0);
		const DVector3 beyond(x + (c.end - c.start) * 128., y, 0);

		// The spot an offset from the actor's feet leads to.
		AActor *probe = Place(x, y, 16.);
		sector_t *sec = nullptr;
		EXPECT_EQ(probe->GetPortalTransition(c.z, &sec), beyond) << c.what;
		EXPECT_EQ(sec, Room(c.end)) << c.what;

		// An actor at that height is carried there.
		AActor *mover = Place(x, y, 16., c.z);
		mover->floorz = -100;
		mover->CheckPortalTransition();
		EXPECT_EQ(mover->pos, DVector3(beyond.X, y, c.z)) << c.what;
		EXPECT_EQ(mover->Sector, Room(c.end)) << c.what;
	}
}

TEST_F(LinkedPortalTest, OffsetsThatDoNotLeadBackAreReported)
{
	// Lines of unequal length: room 0's 64-unit wall at x -180, facing west,
	// paired with room 2's 128-unit west wall. There and back comes out 64
	// units north.
	GridLevelDesc desc = WalledRow(5);
	desc.diagonals = {{0, 0, -180, -100, -180, -164, true}};
	LoadRow(desc);
	line_t *shortwall = &level.lines[unsigned(Grid->FirstDiagonal())];
	Link(shortwall, Wall(2, Side::West));
	EXPECT_EQ(Finalize(), "Link offset mismatch between sectors 0 and 2\n");
	// Reported only: both records stay linked with the offsets they gave.
	EXPECT_EQ(linkedPortals.Size(), 2u);
	EXPECT_EQ(Displacements(1, 2).offset, DVector2(136, 28));
	EXPECT_EQ(Displacements(2, 1).offset, DVector2(-136, 36));

	// Plane portals up and back down with offsets that differ.
	LoadRow(WalledRow(5));
	const unsigned up = LinkPlane(Room(0), Room(2), sector_t::ceiling, DVector2(256, 0));
	const unsigned down = LinkPlane(Room(2), Room(0), sector_t::floor, DVector2(-250, 0));
	EXPECT_EQ(Finalize(), "Link offset mismatch between sectors 0 and 2\n");
	EXPECT_EQ(level.sectorPortals[up].mType, SectorPortalLinked);
	EXPECT_EQ(level.sectorPortals[down].mType, SectorPortalLinked);
	EXPECT_EQ(Displacements(1, 2).offset, DVector2(256, 0));
	EXPECT_EQ(Displacements(2, 1).offset, DVector2(-250, 0));
}

TEST_F(LinkedPortalTest, ASectorThatNoGroupReachesIsReported)
{
	// Room 4 holds a square whose four lines have sector 5 on both sides: a
	// self-referencing sector, which no two-sided line joins to any other
	// and which has no outer wall.
	GridLevelDesc desc = WalledRow(5);
	desc.extraSectors = 1;
	const int16_t x1 = 240, x2 = 310, y1 = -170, y2 = -100;
	desc.diagonals = {{4, 0, x1, y1, x1, y2, false, 5}, {4, 0, x1, y2, x2, y2, false, 5},
	    {4, 0, x2, y2, x2, y1, false, 5}, {4, 0, x2, y1, x1, y1, false, 5}};
	LoadRow(desc);
	ASSERT_EQ(level.sectors[5].linecount, 4);
	Link(Wall(0, Side::East), Wall(2, Side::West));
	EXPECT_EQ(Finalize(), "Unable to assign sector 5 to any group. Possibly self-referencing\n");
	EXPECT_EQ(level.sectors[5].PortalGroup, 0);
	// The rooms outside the groups, marked while looking, are groupless again.
	for (int room : {1, 3, 4})
		EXPECT_EQ(Group(room), 0) << room;
	EXPECT_EQ(Group(0), 1);
	EXPECT_EQ(Group(2), 2);
	EXPECT_EQ(linkedPortals.Size(), 2u);
}

TEST_F(LinkedPortalTest, PortalsIntoAGroupOutsideTheTableAreDisabled)
{
	// Room 2 carries a group that the table built now does not cover, as
	// one left from an earlier build would: the flood does not renumber it.
	struct Case
	{
		const char *what;
		bool lines;
	};
	for (const Case &c : {Case{"a plane pair", false}, Case{"a line pair", true}})
	{
		LoadRow(WalledRow(5));
		Room(2)->PortalGroup = 7;
		if (c.lines)
		{
			line_t *a = Wall(0, Side::East), *b = Wall(2, Side::West);
			Link(a, b);
			char expected[100];
			snprintf(expected, sizeof(expected), "Portal between lines %d and %d has invalid group\n", LineIndex(a),
			    LineIndex(b));
			EXPECT_EQ(Finalize(), expected) << c.what;
			EXPECT_EQ(PortalOf(a)->mType, LinePortalTeleport) << c.what;
			EXPECT_EQ(PortalOf(b)->mType, LinePortalTeleport) << c.what;
			EXPECT_EQ(linkedPortals.Size(), 0u) << c.what;
		}
		else
		{
			const unsigned up = LinkPlane(Room(0), Room(2), sector_t::ceiling, DVector2(256, 0));
			const unsigned down = LinkPlane(Room(2), Room(0), sector_t::floor, DVector2(-256, 0));
			EXPECT_EQ(Finalize(), "Portal between sectors 0 and 2 has invalid group and will be disabled\n"
			                      "Portal between sectors 2 and 0 has invalid group and will be disabled\n")
			    << c.what;
			EXPECT_EQ(level.sectorPortals[up].mType, SectorPortalPortal) << c.what;
			EXPECT_EQ(level.sectorPortals[down].mType, SectorPortalPortal) << c.what;
			EXPECT_FALSE(Room(0)->planes[sector_t::ceiling].Flags & PLANEF_LINKED) << c.what;
			EXPECT_FALSE(Room(2)->planes[sector_t::floor].Flags & PLANEF_LINKED) << c.what;
		}
		EXPECT_EQ(Displacements.dimension, 2) << c.what;
		EXPECT_FALSE(Displacements(1, 1).resolved) << c.what;
	}
}

TEST_F(LinkedPortalTest, ACeilingPortalBelowTheFloorPortalLosesOneOfThem)
{
	// Room 0 has room 2 above its ceiling and room 4 below its floor, but
	// its ceiling lies below its floor.
	struct Case
	{
		int16_t floor, ceiling;
		const char *message;
		int cleared;
	};
	const Case cases[] = {
	    {128, 0, "Error in sector 0: Ceiling portal at z=0.000000 is below floor portal at z=128.000000\n",
	        sector_t::floor},
	    // A floor portal at 0 is at the floor plane's own D: the ceiling goes.
	    {0, -64, "Error in sector 0: Ceiling portal at z=-64.000000 is below floor portal at z=0.000000\n",
	        sector_t::ceiling},
	};
	for (const Case &c : cases)
	{
		GridLevelDesc desc = WalledRow(5);
		desc.heights = {{c.floor, c.ceiling}};
		LoadRow(desc);
		const int ceilingportal = int(LinkPlane(Room(0), Room(2), sector_t::ceiling, DVector2(256, 0)));
		LinkPlane(Room(2), Room(0), sector_t::floor, DVector2(-256, 0));
		const int floorportal = int(LinkPlane(Room(0), Room(4), sector_t::floor, DVector2(512, 0)));
		LinkPlane(Room(4), Room(0), sector_t::ceiling, DVector2(-512, 0));
		EXPECT_EQ(Finalize(), c.message) << c.floor;
		const int kept = c.cleared == sector_t::floor ? sector_t::ceiling : sector_t::floor;
		EXPECT_EQ(Room(0)->Portals[c.cleared], 0) << c.floor;
		EXPECT_EQ(Room(0)->Portals[kept], kept == sector_t::floor ? floorportal : ceilingportal) << c.floor;
		EXPECT_FALSE(Room(0)->planes[c.cleared].Flags & PLANEF_LINKED) << c.floor;
		EXPECT_TRUE(Room(0)->planes[kept].Flags & PLANEF_LINKED) << c.floor;
		// Its lines were marked while both planes were linked.
		for (int i = 0; i < Room(0)->linecount; i++)
			EXPECT_TRUE(Room(0)->Lines[i]->flags & ML_PORTALCONNECT) << c.floor;
	}
}

TEST(DisplacementTableTest, ShiftingAGroupMovesItsOffsetsBothWays)
{
	FDisplacementTable table;
	EXPECT_EQ(table.dimension, 1);
	table.Reset(3);
	table(1, 2).offset = DVector2(10, 0);
	table(2, 1).offset = DVector2(-10, 0);
	table.ShiftGroup(2, DVector2(1, 2));
	EXPECT_EQ(table(1, 2).offset, DVector2(11, 2));
	EXPECT_EQ(table(2, 1).offset, DVector2(-11, -2));
	EXPECT_EQ(table(2, 2).offset, DVector2(0, 0));
	EXPECT_EQ(table(0, 2).offset, DVector2(0, 0));
}

} // namespace
