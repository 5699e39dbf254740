// The node builder's input: bounds, vertices, segs from sides, vertex maps,
// planes and polyobject container loops.

#include "maploader/nodebuild_testing.h"

#include <algorithm>
#include <functional>
#include <string>

#include "core/i_error.h"
#include "resourcefiles/resourcefiles_testing.h"

namespace
{
// A room of four one-sided lines (sector 0) around (x0, y0)-(x1, y1).
MapDesc SquareRoom(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
	MapDesc map;
	map.AddRoom(x0, y0, x1, y1, 0, 128);
	return map;
}

std::string ErrorOf(const std::function<void()> &run)
{
	try
	{
		run();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}
} // namespace

TEST(NodeBuildAngleTest, PointToAngleIsAHalfTurnForMinusX)
{
	struct Case
	{
		int32_t dx, dy;
		uint32_t angle;
	};
	const Case cases[] = {
		{1, 0, 0},
		{0, 1, 0x40000000},
		{-1, 0, 0x80000000},
		{0, -1, 0xC0000000},
		{0, 0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FNodeBuilder::PointToAngle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
	// Any direction: the lowest bit is clear, and a diagonal is an eighth.
	EXPECT_EQ(FNodeBuilder::PointToAngle(65536, 65536) & 1, 0u);
	EXPECT_NEAR(double(FNodeBuilder::PointToAngle(65536, 65536)), 536870912.0, 4);
}

TEST_F(MiniSetTest, VerticesRoundToNearestTiesToEven)
{
	struct Case
	{
		double units;
		int32_t fixed;
	};
	const Case cases[] = {
		{0.5 / 65536, 0},
		{1.5 / 65536, 2},
		{2.5 / 65536, 2},
		{1.25 / 65536, 1},
		{-1.5 / 65536, -2},
		{-0.5 / 65536, 0},
		{3.75, 245760},
	};
	for (const Case &c : cases)
	{
		Builder->Clear();
		Add({{c.units, 0, 64, 64, 0}});
		EXPECT_EQ(Builder->GetVertices()[0].x, c.fixed) << c.units * 65536;
	}
}

TEST_F(NodeBuildTest, MapBoundsCoverEveryLineVertex)
{
	MapDesc map = SquareRoom(-64, 32, 192, 256);
	// The lowest and highest points are not on the first line.
	map.vertices.push_back({100, -300});
	map.vertices.push_back({500, 100});
	map.vertices.push_back({-400, 1000});
	map.linedefs.push_back({});
	map.linedefs.back().v1 = 4;
	map.linedefs.back().v2 = 5;
	map.linedefs.back().front = 0;
	map.linedefs.push_back({});
	map.linedefs.back().v1 = 5;
	map.linedefs.back().v2 = 6;
	map.linedefs.back().front = 0;
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	EXPECT_EQ(view.minx, -400 * 65536);
	EXPECT_EQ(view.maxx, 500 * 65536);
	EXPECT_EQ(view.miny, -300 * 65536);
	EXPECT_EQ(view.maxy, 1000 * 65536);
}

TEST_F(NodeBuildTest, VerticesBeyondTheFixedRangeAreRefused)
{
	struct Case
	{
		double x, y;
		bool refused;
	};
	const Case cases[] = {
		{40000, 0, true},
		{32768, 0, true},
		{-32768.5, 0, true},
		{0, -40000, true},
		{32767.75, 0, false},
		{-32768, 0, false},
		{0, 32767, false},
	};
	for (const Case &c : cases)
	{
		LoadLevel(SquareRoom(0, 0, 256, 256));
		level.vertexes[2] = {c.x, c.y};
		char expected[128];
		snprintf(expected, sizeof(expected), "Vertex 2 (%f, %f) is outside the node builder's range\n", c.x, c.y);
		const std::string error = ErrorOf([&] { View(); });
		EXPECT_EQ(error, c.refused ? std::string(expected) : std::string()) << c.x << "," << c.y;
	}
}

TEST_F(NodeBuildTest, AFarVertexNoLineUsesIsNeitherCheckedNorCounted)
{
	MapDesc map = SquareRoom(0, 0, 256, 256);
	map.vertices.insert(map.vertices.begin(), {0, 0});
	for (MapLinedef &line : map.linedefs)
	{
		line.v1++;
		line.v2++;
	}
	LoadLevel(map);
	level.vertexes[0] = {40000, 40000};
	FNodeBuilder::FLevel view = View();
	EXPECT_EQ(view.maxx, 256 * 65536);
	EXPECT_EQ(view.maxy, 256 * 65536);
}

TEST_F(NodeBuildTest, UsedVerticesMergeAndUnusedOnesStayUnmapped)
{
	MapDesc map = SquareRoom(0, 0, 256, 256);
	// A second vertex at the first corner's place, used by the last line,
	// and one vertex that no line uses.
	map.vertices.push_back(map.vertices[0]);
	map.vertices.push_back({77, 77});
	map.linedefs.back().v2 = 4;
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	FNodeBuilder builder(view, none, none, false);
	const int *table = FNodeBuilderTestAccess::OldVertexTable(builder);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table[0], table[4]);
	EXPECT_EQ(table[5], -1);
	for (int i = 0; i < 4; i++)
	{
		ASSERT_GE(table[i], 0);
		EXPECT_EQ(builder.GetVertices()[table[i]].x, int32_t(map.vertices[i].x) * 65536);
		EXPECT_EQ(builder.GetVertices()[table[i]].y, int32_t(map.vertices[i].y) * 65536);
	}
	int *owned = builder.GetOldVertexTable();
	EXPECT_EQ(owned, table);
	EXPECT_EQ(builder.GetOldVertexTable(), nullptr);
	delete[] owned;
}

TEST_F(NodeBuildTest, AMapWithoutLinesIsEmpty)
{
	LoadLevel(MapDesc{});
	level.vertexes.Resize(1);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	EXPECT_EQ(ErrorOf([&] { FNodeBuilder builder(view, none, none, false); }), "Map is empty.\n");
}

TEST_F(NodeBuildTest, LinesWithoutAnySideLeaveTheMapEmpty)
{
	MapDesc map = SquareRoom(0, 0, 64, 64);
	for (MapLinedef &line : map.linedefs)
		line.front = NO_SIDEDEF;
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	PrintCapture capture;
	EXPECT_EQ(ErrorOf([&] { FNodeBuilder builder(view, none, none, false); }), "Map is empty.\n");
	EXPECT_EQ(capture.Count("does not have a front side.\n"), 4);
}

TEST_F(NodeBuildTest, SegsFromSidesPairTwoSidedLines)
{
	// Two rooms joined by a two-sided line; the first room's west wall has
	// only a back side, facing in.
	MapDesc map;
	const int a = map.AddRoom(0, 0, 128, 128, 0, 128);
	const int b = map.AddRoom(128, 0, 256, 128, 0, 128);
	map.JoinRooms(a, b);
	int west = -1;
	for (size_t i = 0; i < map.linedefs.size(); i++)
	{
		const MapLinedef &l = map.linedefs[i];
		if (map.vertices[l.v1].x == 0 && map.vertices[l.v2].x == 0)
			west = int(i);
	}
	ASSERT_GE(west, 0);
	std::swap(map.linedefs[west].v1, map.linedefs[west].v2);
	map.linedefs[west].back = map.linedefs[west].front;
	map.linedefs[west].front = NO_SIDEDEF;

	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	PrintCapture capture;
	FNodeBuilder builder(view, none, none, false);
	EXPECT_EQ(capture.Count("Linedef " + std::to_string(west) + " does not have a front side.\n"), 1);

	// Before any split each line's segs are the first ones made, in line
	// order; splits only append.
	const auto &segs = builder.GetSegs();
	int twoSided = -1;
	for (unsigned i = 0; i < level.lines.Size(); i++)
		if (level.lines[i].sidedef[0] != nullptr && level.lines[i].sidedef[1] != nullptr)
			twoSided = int(i);
	ASSERT_GE(twoSided, 0);

	int westSegs = 0, pairSegs = 0;
	for (unsigned i = 0; i < segs.Size(); i++)
	{
		const auto &seg = segs[i];
		if (seg.linedef == west)
		{
			westSegs++;
			EXPECT_EQ(seg.partner, -1);
			EXPECT_EQ(seg.sidedef, int(level.lines[west].sidedef[1] - level.sides.Data()));
			EXPECT_EQ(seg.frontsector, level.lines[west].backsector);
		}
		if (seg.linedef == twoSided)
		{
			pairSegs++;
			ASSERT_GE(seg.partner, 0);
			EXPECT_EQ(segs[seg.partner].partner, int(i));
			EXPECT_EQ(segs[seg.partner].v1, seg.v2);
			EXPECT_EQ(segs[seg.partner].v2, seg.v1);
			EXPECT_NE(seg.frontsector, seg.backsector);
		}
	}
	EXPECT_GE(westSegs, 1);
	EXPECT_GE(pairSegs, 2);
}

TEST_F(MiniSetTest, CloseVerticesMergeWithinFiveFixedUnits)
{
	Add({{0, 0, 1, 0, 0}, {0, 1, 1, 1, 1}});
	FNodeBuilder::IVertexMap *map = Builder->GetVertexMap();
	struct Case
	{
		int32_t dx, dy;
		bool merged;
	};
	const Case cases[] = {{5, 0, true}, {0, -5, true}, {5, 5, true}, {6, 0, false}, {0, 6, false}, {-6, 5, false}};
	for (const Case &c : cases)
	{
		const unsigned before = Builder->GetVertices().Size();
		FNodeBuilder::FPrivVert v;
		v.x = 0 + c.dx;
		v.y = 0 + c.dy;
		const int index = map->SelectVertexClose(v);
		EXPECT_EQ(index == 0, c.merged) << c.dx << "," << c.dy;
		EXPECT_EQ(Builder->GetVertices().Size(), before + (c.merged ? 0 : 1));
	}
}

TEST_F(MiniSetTest, TheFirstCloseVertexInListOrderWins)
{
	// Vertices 0 and 2 are both within 5 units of the point; the simple map
	// scans the whole list from the start.
	Add({{0, 0, 1, 0, 0}, {4.0 / 65536, 0, 1, 1, 1}});
	FNodeBuilder::FPrivVert v;
	v.x = 2;
	v.y = 0;
	EXPECT_EQ(Builder->GetVertexMap()->SelectVertexClose(v), 0);
	v.x = 9;
	EXPECT_EQ(Builder->GetVertexMap()->SelectVertexClose(v), 2);
	v.x = 4;
	EXPECT_EQ(Builder->GetVertexMap()->SelectVertexExact(v), 2);
}

TEST_F(NodeBuildTest, GridBlocksAre256UnitsAndVerticesFileInEveryTouchedBlock)
{
	FNodeBuilder::FLevel view;
	FNodeBuilder builder(view);
	builder.Clear();
	// A grid from -512 to 511 units: four blocks each way.
	FNodeBuilder::FVertexMap grid(builder, -512 * 65536, -512 * 65536, 512 * 65536 - 1, 512 * 65536 - 1);
	EXPECT_EQ(grid.BlocksAcross(), 4u);
	EXPECT_EQ(grid.BlocksDown(), 4u);

	// 3 fixed units left of a block edge: its +-6 square reaches the block to
	// the east as well; in the middle of a block it is filed once.
	FNodeBuilder::FPrivVert edge;
	edge.x = -3;
	edge.y = 128 * 65536;
	const int e = grid.SelectVertexExact(edge);
	FNodeBuilder::FPrivVert middle;
	middle.x = 128 * 65536;
	middle.y = 128 * 65536;
	const int m = grid.SelectVertexExact(middle);
	FNodeBuilder::FPrivVert corner;
	corner.x = 0;
	corner.y = 0;
	const int c = grid.SelectVertexExact(corner);

	const auto holds = [&](int32_t x, int32_t y, int v) { return grid.BlockAt(x, y).Find(v) < grid.BlockAt(x, y).Size(); };
	EXPECT_TRUE(holds(-1, 128 * 65536, e));
	EXPECT_TRUE(holds(1, 128 * 65536, e));
	EXPECT_FALSE(holds(-300 * 65536, 128 * 65536, e));
	EXPECT_TRUE(holds(128 * 65536, 128 * 65536, m));
	EXPECT_FALSE(holds(-1, 128 * 65536, m));
	// A corner vertex sits in all four blocks around it, once each.
	for (int32_t x : {-1, 1})
		for (int32_t y : {-1, 1})
		{
			const TArray<int> &block = grid.BlockAt(x, y);
			EXPECT_EQ(std::count(block.begin(), block.end(), c), 1);
		}

	// A close lookup from the other side of the edge finds the vertex.
	FNodeBuilder::FPrivVert near;
	near.x = 2;
	near.y = 128 * 65536;
	EXPECT_EQ(grid.SelectVertexClose(near), e);
}

TEST_F(NodeBuildTest, AFullRangeGridDoesNotOverflow)
{
	FNodeBuilder::FLevel view;
	FNodeBuilder builder(view);
	builder.Clear();
	FNodeBuilder::FVertexMap grid(builder, INT32_MIN, INT32_MIN, 32767 * 65536, 32767 * 65536);
	EXPECT_EQ(grid.BlocksAcross(), 256u);
	EXPECT_EQ(grid.BlocksDown(), 256u);
	FNodeBuilder::FPrivVert far;
	far.x = 32767 * 65536;
	far.y = INT32_MIN;
	const int v = grid.SelectVertexExact(far);
	EXPECT_EQ(grid.SelectVertexExact(far), v);
	EXPECT_TRUE(grid.BlockAt(far.x, far.y).Find(v) < grid.BlockAt(far.x, far.y).Size());
}

TEST(NodeBuildOnLineTest, OnLineThresholds)
{
	struct Case
	{
		double d, dx, dy;
		bool on;
	};
	// With a unit direction d is the distance itself.
	const Case cases[] = {
		{6.5, 1, 0, true},
		{-6.5, 0, 1, true},
		{6.6, 1, 0, false},
		{0, 1, 1, true},
		// Beyond 2^34 the size alone decides, however long the line.
		{17179869184.0, 1e12, 0, false},
		{17179869183.0, 1e12, 0, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FNodeBuilder::PointOnLine(c.d, c.dx, c.dy), c.on) << c.d;
}

TEST_F(MiniSetTest, ColinearSegsShareAPlaneWhicheverWayTheyRun)
{
	Add({
		{0, 0, 64, 0, 0},        // plane 0
		{128, 0, 256, 0, 1},     // same line, same way
		{64, 0, 0, 0, 2},        // 180 degrees: the same plane, reversed
		{300, 6.0 / 65536, 400, 6.0 / 65536, 3}, // within 6.5536 fixed units
		{0, 7.0 / 65536, 64, 7.0 / 65536, 4},    // 7 units off: a plane of its own
		{0, 0, 0, 64, 5},        // another direction
		{0, 64, 0, 0, 6},
	});
	Builder->GroupSegPlanes();
	const auto &segs = Builder->GetSegs();
	EXPECT_EQ(segs[1].planenum, segs[0].planenum);
	EXPECT_EQ(segs[2].planenum, segs[0].planenum);
	EXPECT_EQ(segs[3].planenum, segs[0].planenum);
	EXPECT_NE(segs[4].planenum, segs[0].planenum);
	EXPECT_EQ(segs[6].planenum, segs[5].planenum);
	EXPECT_TRUE(segs[0].planefront);
	EXPECT_TRUE(segs[1].planefront);
	EXPECT_FALSE(segs[2].planefront);
	EXPECT_TRUE(segs[5].planefront);
	EXPECT_FALSE(segs[6].planefront);
	EXPECT_EQ(Builder->GetPlanes().Size(), 3u);
	EXPECT_EQ(Builder->GetPlaneChecked().Size(), (3u + 7) / 8);
	// Set 0 holds every seg in order.
	EXPECT_EQ(SetOf(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(MiniSetTest, PlaneCheckedHasABitPerPlane)
{
	for (int n : {1, 8, 9, 17})
	{
		Builder->Clear();
		std::vector<SegDesc> segs;
		for (int i = 0; i < n; i++)
			segs.push_back({0, 0, 64, double(i + 1), i % 16});
		Add(segs);
		Builder->GroupSegPlanes();
		EXPECT_EQ(Builder->GetPlanes().Size(), unsigned(n));
		EXPECT_EQ(Builder->GetPlaneChecked().Size(), unsigned((n + 7) / 8)) << n;
	}
}

// A room holding a polyobject spot, with the polyobject's square in the void
// west of it.
class NodeBuildPolyTest : public NodeBuildTest
{
protected:
	MapDesc PolyRoom()
	{
		MapGeneratorOptions options;
		options.roomsAcross = options.roomsDown = 1;
		options.polyobject = true;
		return GenerateMap(options);
	}

	std::unique_ptr<FNodeBuilder> Build(const MapDesc &map, bool withSpots, bool withAnchors)
	{
		LoadLevel(map);
		View_ = View();
		TArray<FNodeBuilder::FPolyStart> spots, anchors;
		PolySpots(map, spots, anchors);
		if (!withSpots)
			spots.Clear();
		if (!withAnchors)
			anchors.Clear();
		return std::make_unique<FNodeBuilder>(View_, spots, anchors, false);
	}

	// Lines whose front sector is the room and that have no special: the
	// room's own walls.
	static bool IsRoomWall(const MapDesc &map, int line)
	{
		const MapLinedef &l = map.linedefs[line];
		return l.special == 0 && map.vertices[l.v1].x >= 0 && map.vertices[l.v2].x >= 0;
	}

	FNodeBuilder::FLevel View_;
};

TEST_F(NodeBuildPolyTest, TheRoomAroundAPolyobjectSpotIsLoopOne)
{
	const MapDesc map = PolyRoom();
	auto builder = Build(map, true, true);
	int roomSegs = 0;
	for (const auto &seg : builder->GetSegs())
	{
		if (seg.linedef != -1 && IsRoomWall(map, seg.linedef))
		{
			EXPECT_EQ(seg.loopnum, 1) << "line " << seg.linedef;
			roomSegs++;
		}
		else
		{
			EXPECT_EQ(seg.loopnum, 0);
		}
	}
	EXPECT_GE(roomSegs, 4);
}

TEST_F(NodeBuildPolyTest, SpotsWithoutAnchorOrExtentsMarkNothing)
{
	const MapDesc map = PolyRoom();
	for (bool spots : {false, true})
	{
		auto builder = Build(map, spots, false);
		for (const auto &seg : builder->GetSegs())
			EXPECT_EQ(seg.loopnum, 0);
	}
	// A spot for polyobject 2, which has no lines.
	MapDesc other = map;
	for (MapThing &t : other.things)
		if (t.type == GEN_POLY_SPOT || t.type == GEN_POLY_ANCHOR)
			t.angle = 2;
	auto builder = Build(other, true, true);
	for (const auto &seg : builder->GetSegs())
		EXPECT_EQ(seg.loopnum, 0);
}

TEST_F(NodeBuildPolyTest, ExtentsFollowTheStartLoopOrGatherExplicitLines)
{
	MapDesc map = PolyRoom();
	auto builder = Build(map, true, true);
	int32_t bbox[4];
	ASSERT_TRUE(builder->GetPolyExtents(1, bbox));
	// The generator's polyobject is a 32-unit square around (-256, 64).
	EXPECT_EQ(bbox[BOXLEFT], -272 * 65536);
	EXPECT_EQ(bbox[BOXRIGHT], -240 * 65536);
	EXPECT_EQ(bbox[BOXBOTTOM], 48 * 65536);
	EXPECT_EQ(bbox[BOXTOP], 80 * 65536);
	EXPECT_FALSE(builder->GetPolyExtents(2, bbox));

	// The same square as explicit lines, numbered 3: only those lines count.
	for (MapLinedef &l : map.linedefs)
	{
		if (l.special == 1)
			l.special = 0;
		if (map.vertices[l.v1].x < 0 && map.vertices[l.v2].x < 0 && map.vertices[l.v1].y > 60)
		{
			l.special = 5;
			l.args[0] = 3;
		}
	}
	builder = Build(map, false, false);
	ASSERT_TRUE(builder->GetPolyExtents(3, bbox));
	EXPECT_EQ(bbox[BOXTOP], 80 * 65536);
	EXPECT_EQ(bbox[BOXBOTTOM], 48 * 65536); // the two lines touching y = 80 reach down
	EXPECT_FALSE(builder->GetPolyExtents(1, bbox));
}

TEST_F(NodeBuildPolyTest, NoHonouredSplitterCrossesTheLoop)
{
	const MapDesc map = PolyRoom();
	auto builder = Build(map, true, true);
	// Every seg of the room keeps its whole line: nothing was cut.
	for (const auto &seg : builder->GetSegs())
	{
		if (seg.linedef == -1 || !IsRoomWall(map, seg.linedef))
			continue;
		const MapLinedef &l = map.linedefs[seg.linedef];
		EXPECT_EQ(builder->GetVertices()[seg.v1].x, map.vertices[l.v1].x * 65536);
		EXPECT_EQ(builder->GetVertices()[seg.v2].x, map.vertices[l.v2].x * 65536);
	}

	// Chain every seg into one set again to score lines over the whole map.
	auto &segs = FNodeBuilderTestAccess::Segs(*builder);
	for (unsigned i = 0; i < segs.Size(); i++)
		segs[i].next = i + 1 < segs.Size() ? int(i + 1) : -1;
	const auto line = [](double x, double y, int32_t dx, int32_t dy) {
		FNodeBuilder::FPrivNode node;
		node.x = int32_t(x * 65536);
		node.y = int32_t(y * 65536);
		node.dx = dx;
		node.dy = dy;
		return node;
	};

	// Across the room: refused while honouring loops. Without honour the
	// axis-aligned line earns 8 per seg for the loop split, which a line a
	// hair off the axis, crossing the same segs, does not.
	FNodeBuilder::FPrivNode across = line(100, 0, 0, 64 * 65536);
	FNodeBuilder::FPrivNode tilted = line(100, 0, 1, 64 * 65536);
	EXPECT_EQ(builder->Heuristic(across, 0, true), -1);
	const int axis = builder->Heuristic(across, 0, false);
	const int off = builder->Heuristic(tilted, 0, false);
	EXPECT_GT(off, 0);
	EXPECT_EQ(axis - off, 8 * int(segs.Size()));

	// Through one corner only: the loop is touched but not run along.
	FNodeBuilder::FPrivNode corner = line(0, 0, 65536, -65536);
	EXPECT_EQ(builder->Heuristic(corner, 0, true), -1);
	EXPECT_GT(builder->Heuristic(corner, 0, false), 0);
	// Along the west wall: touched and colinear, so allowed.
	FNodeBuilder::FPrivNode west = line(0, 0, 0, 65536);
	EXPECT_GT(builder->Heuristic(west, 0, true), 0);
}
