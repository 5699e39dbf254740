// Writing built trees out: the level's BSP arrays, GL loops of subsectors,
// and polyobject mini-BSPs.

#include "maploader/nodebuild_testing.h"

#include <algorithm>
#include <set>
#include <string>

#include "mapspecials/po_man.h"

namespace
{
// The second room starts at x = 128, where the first one ends, and has a floor 16 units higher;
// JoinRooms links the two rooms.
MapDesc TwoRooms()
{
	MapDesc map;
	const int a = map.AddRoom(0, 0, 128, 128, 0, 128);
	const int b = map.AddRoom(128, 0, 320, 128, 16, 128);
	map.JoinRooms(a, b);
	return map;
}

// True when the pointer lies in the half-open range from the array's first element to one past its
// last element.
template<class T>
bool Holds(const TArray<T> &array, const T *item)
{
	return item >= array.Data() && item < array.Data() + array.Size();
}

// Every vertex of every seg in the subtree of a child.
void CollectSegs(void *child, std::vector<const seg_t *> &out)
{
	// A leaf child is a subsector, so its own segs are collected; any other child is a node, and
	// both of its sides are searched recursively.
	if (IsLeafChild(child))
	{
		const subsector_t *sub = ChildLeaf(child);
		for (uint32_t i = 0; i < sub->numsegs; i++)
			out.push_back(&sub->firstseg[i]);
		return;
	}
	const node_t *node = static_cast<const node_t *>(child);
	CollectSegs(node->children[0], out);
	CollectSegs(node->children[1], out);
}
} // namespace

TEST_F(NodeBuildTest, TheVertexArrayIsReplacedByTheBuilders)
{
	MapDesc map = TwoRooms();
	LoadLevel(map);
	// A vertex off the 16.16 grid rounds to nearest, ties to even.
	level.vertexes[0].x += 1.5 / 65536;
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	// Built with no polyobject spots or anchors.
	FNodeBuilder builder(view, none, none, false);
	const unsigned count = builder.GetVertices().Size();
	// Extract replaces level.vertexes with the builder's vertex list, so the count is taken
	// beforehand from the builder.
	builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
	ASSERT_EQ(level.vertexes.Size(), count);
	for (unsigned i = 0; i < count; i++)
	{
		// Builder vertices are 16.16 fixed point, so dividing by 65536 gives map units.
		EXPECT_EQ(level.vertexes[i].x, builder.GetVertices()[i].x / 65536.0);
		EXPECT_EQ(level.vertexes[i].y, builder.GetVertices()[i].y / 65536.0);
	}
	// Every line now points into the new array, at its own position.
	bool sawRounded = false;
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		const line_t &line = level.lines[i];
		for (const vertex_t *v : {line.v1, line.v2})
		{
			ASSERT_GE(v, level.vertexes.Data());
			ASSERT_LT(v, level.vertexes.Data() + level.vertexes.Size());
		}
		const MapLinedef &ml = map.linedefs[i];
		EXPECT_EQ(line.v2->y, map.vertices[ml.v2].y);
		if (ml.v1 == 0)
		{
			// The nudge of 1.5 fixed units sits halfway between 1 and 2, and ties go to the even
			// value, so it becomes 2 / 65536 in map units.
			EXPECT_EQ(line.v1->x, map.vertices[0].x + 2 / 65536.0);
			sawRounded = true;
		}
	}
	EXPECT_TRUE(sawRounded);
	// The test frees the old vertex table that the builder returns; every test here that calls
	// Extract on a builder does the same.
	delete[] builder.GetOldVertexTable();
}

TEST_F(NodeBuildTest, NodesKeepFixedPartitionsAndFloatBoxesWithTheRootLast)
{
	const MapDesc map = GenerateMap(OptionsForLines(60, 3));
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> spots, anchors;
	PolySpots(map, spots, anchors);
	FNodeBuilder builder(view, spots, anchors, false);
	builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
	ASSERT_GT(numnodes, 1);
	ASSERT_EQ(unsigned(numnodes), builder.GetNodes().Size());

	// These count how often each node and each subsector appears as some node's child.
	std::vector<int> parents(numnodes, 0);
	std::vector<int> leafParents(numsubsectors, 0);
	for (int i = 0; i < numnodes; i++)
	{
		const node_t &node = nodes[i];
		const auto &built = builder.GetNodes()[i];
		EXPECT_EQ(node.x, built.x);
		EXPECT_EQ(node.y, built.y);
		EXPECT_EQ(node.dx, built.dx);
		EXPECT_EQ(node.dy, built.dy);
		for (int c = 0; c < 2; c++)
		{
			if (IsLeafChild(node.children[c]))
				leafParents[ChildLeaf(node.children[c]) - subsectors]++;
			else
				parents[static_cast<node_t *>(node.children[c]) - nodes]++;

			// The box is the bounds of the child's segs, in map units.
			std::vector<const seg_t *> under;
			CollectSegs(node.children[c], under);
			// The starting values lie outside any map coordinate, so the first seg vertex replaces
			// all four.
			double top = -1e9, bottom = 1e9, left = 1e9, right = -1e9;
			for (const seg_t *seg : under)
				for (const vertex_t *v : {seg->v1, seg->v2})
				{
					top = std::max(top, v->y);
					bottom = std::min(bottom, v->y);
					left = std::min(left, v->x);
					right = std::max(right, v->x);
				}
			// The boxes are stored as float, so the double extremes are narrowed before they are
			// compared.
			EXPECT_EQ(node.bbox[c][BOXTOP], float(top));
			EXPECT_EQ(node.bbox[c][BOXBOTTOM], float(bottom));
			EXPECT_EQ(node.bbox[c][BOXLEFT], float(left));
			EXPECT_EQ(node.bbox[c][BOXRIGHT], float(right));
		}
	}
	// The root is the last node and nothing points to it. Every other node and every subsector has
	// exactly one parent, which means the output is a tree.
	EXPECT_EQ(parents[numnodes - 1], 0);
	for (int i = 0; i + 1 < numnodes; i++)
		EXPECT_EQ(parents[i], 1) << i;
	for (int i = 0; i < numsubsectors; i++)
		EXPECT_EQ(leafParents[i], 1) << i;
	delete[] builder.GetOldVertexTable();
}

TEST_F(NodeBuildTest, ASingleConvexRoomHasNoNodes)
{
	MapDesc map;
	map.AddRoom(0, 0, 256, 192, 0, 128);
	for (bool gl : {false, true})
	{
		// The room is built in both plain and GL mode; in each mode it must come out as one leaf
		// of four wall segs that chain end to start.
		BuildLevel(map, gl);
		EXPECT_EQ(numnodes, 0);
		ASSERT_EQ(numsubsectors, 1);
		EXPECT_EQ(subsectors[0].numsegs, 4u);
		EXPECT_EQ(numsegs, 4);
		EXPECT_EQ(P_PointInSubsector(10, 10), &subsectors[0]);
		// The loop closes without connecting segs.
		for (uint32_t i = 0; i < 4; i++)
		{
			EXPECT_NE(segs[i].linedef, nullptr);
			EXPECT_EQ(segs[i].v2, segs[(i + 1) % 4].v1) << gl;
		}
	}
}

TEST_F(NodeBuildTest, PlainOutputFollowsTheSortedSegList)
{
	const MapDesc map = TwoRooms();
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> none;
	FNodeBuilder builder(view, none, none, false);
	builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
	// Output seg i is the builder seg named by entry i of the sorted seg list, with its indices
	// turned into pointers into the level arrays. Plain output sets no partners.
	ASSERT_EQ(unsigned(numsegs), builder.GetSegList().Size());
	for (int i = 0; i < numsegs; i++)
	{
		const auto &org = builder.GetSegs()[builder.GetSegList()[i]];
		EXPECT_EQ(segs[i].linedef, &level.lines[org.linedef]);
		EXPECT_EQ(segs[i].sidedef, &level.sides[org.sidedef]);
		EXPECT_EQ(segs[i].v1, &level.vertexes[org.v1]);
		EXPECT_EQ(segs[i].v2, &level.vertexes[org.v2]);
		EXPECT_EQ(segs[i].frontsector, org.frontsector);
		EXPECT_EQ(segs[i].backsector, org.backsector);
		EXPECT_EQ(segs[i].partner, nullptr);
	}
	for (int i = 0; i < numsubsectors; i++)
	{
		// Each subsector's first index becomes a pointer into the output seg array.
		EXPECT_EQ(subsectors[i].firstseg, segs + builder.GetSubsectors()[i].first);
		EXPECT_EQ(subsectors[i].numsegs, builder.GetSubsectors()[i].numsegs);
	}
	delete[] builder.GetOldVertexTable();
}

// Subsectors laid out by hand and extracted in GL mode.
class GLExtractTest : public MiniSetTest
{
protected:
	void SetUp() override
	{
		MiniSetTest::SetUp();
		// The fake lines have no vertices to turn back into pointers.
		Level.NumLines = 0;
		// Switches Extract to GL output, where the segs of a subsector form a closed loop.
		FNodeBuilderTestAccess::GLNodes(*Builder) = true;
	}

	// One subsector of the segs in the given order.
	void OneSubsector(const std::vector<int> &order)
	{
		// Replaces the seg list and the subsector list with one subsector that covers all the
		// given segs, starting at index 0 and in the given order.
		auto &list = FNodeBuilderTestAccess::SegList(*Builder);
		list.Clear();
		for (int seg : order)
			list.Push(seg);
		auto &subs = FNodeBuilderTestAccess::Subsectors(*Builder);
		subs.Clear();
		subs.Push({0, unsigned(order.size())});
	}

	// The extracted loop as the start points of its segs, with "-" for a
	// connecting seg.
	void ResetLevelArrays()
	{
		// Frees the level's seg, subsector and node arrays so that each Extract fills them again
		// from empty.
		P_FreeSegs();
		P_FreeSubsectors();
		P_FreeNodes();
	}

	// Labels each output seg "L" plus its linedef's index in level.lines, or "-" when it has no
	// linedef, followed by its start point truncated to whole units.
	std::vector<std::string> ExtractLoop()
	{
		ResetLevelArrays();
		Builder->Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, Verts);
		std::vector<std::string> out;
		EXPECT_EQ(numsubsectors, 1);
		for (uint32_t i = 0; i < subsectors[0].numsegs; i++)
		{
			const seg_t &seg = subsectors[0].firstseg[i];
			std::string text = seg.linedef == nullptr ? "-" : "L" + std::to_string(seg.linedef - level.lines.Data());
			text += "(" + std::to_string(int(seg.v1->x)) + "," + std::to_string(int(seg.v1->y)) + ")";
			out.push_back(text);
			// A closed loop: each seg starts where the one before ends.
			const seg_t &next = subsectors[0].firstseg[(i + 1) % subsectors[0].numsegs];
			EXPECT_EQ(seg.v2, next.v1) << i;
		}
		return out;
	}

	TArray<vertex_t> Verts;
};

TEST_F(GLExtractTest, AClosedLoopGetsNoConnectingSegs)
{
	// A square room, listed out of order: the loop comes out in order.
	Add({{0, 0, 0, 64, 0}, {64, 64, 64, 0, 2}, {0, 64, 64, 64, 1}, {64, 0, 0, 0, 3}});
	Chain();
	OneSubsector({0, 1, 2, 3});
	// The segs were added in the order west, east, north, south, but the loop comes out west,
	// north, east, south.
	EXPECT_EQ(ExtractLoop(), (std::vector<std::string>{"L0(0,0)", "L1(0,64)", "L2(64,64)", "L3(64,0)"}));
}

TEST_F(GLExtractTest, GapsGetConnectingSegs)
{
	struct Case
	{
		const char *what;
		std::vector<int> walls; // of the square: 0 west, 1 north, 2 east, 3 south
		std::vector<std::string> loop;
	};
	// With the opposite walls 0 and 2, L0 runs from (0,0) to (0,64), a connecting seg crosses to
	// (64,64), L2 runs down to (64,0), and a second connecting seg closes the loop back to (0,0).
	const Case cases[] = {
		{"north wall missing", {0, 2, 3}, {"L0(0,0)", "-(0,64)", "L2(64,64)", "L3(64,0)"}},
		{"south wall missing: the closing seg", {0, 1, 2}, {"L0(0,0)", "L1(0,64)", "L2(64,64)", "-(64,0)"}},
		{"two opposite walls", {0, 2}, {"L0(0,0)", "-(0,64)", "L2(64,64)", "-(64,0)"}},
	};
	const SegDesc square[] = {{0, 0, 0, 64, 0}, {0, 64, 64, 64, 1}, {64, 64, 64, 0, 2}, {64, 0, 0, 0, 3}};
	for (const Case &c : cases)
	{
		// Each case starts with an empty builder, and the level arrays are freed again at the end
		// of the case.
		Builder->Clear();
		std::vector<SegDesc> segsIn;
		for (int w : c.walls)
			segsIn.push_back(square[w]);
		Add(segsIn);
		Chain();
		std::vector<int> order;
		// The case's walls are added in the case's own order, so the subsector simply lists
		// indices 0 to n-1.
		for (size_t i = 0; i < c.walls.size(); i++)
			order.push_back(int(i));
		OneSubsector(order);
		EXPECT_EQ(ExtractLoop(), c.loop) << c.what;
		ResetLevelArrays();
	}
}

TEST_F(GLExtractTest, SegsOnOneLineGoForwardBackAndForwardAgain)
{
	// Both faces of a thin wall on y = 0: two pieces one way, one back.
	Add({{0, 0, 64, 0, 0}, {64, 0, 128, 0, 1}, {128, 0, 0, 0, 2}});
	// All three segs lie on y = 0, so they form one plane.
	Builder->GroupSegPlanes();
	ASSERT_EQ(Builder->GetPlanes().Size(), 1u);
	OneSubsector({0, 1, 2});
	// Six segs: the three pieces, a connecting seg back to the start, L1 a second time, and a
	// closing connecting seg from (128,0).
	EXPECT_EQ(ExtractLoop(),
		(std::vector<std::string>{"L0(0,0)", "L1(64,0)", "L2(128,0)", "-(0,0)", "L1(64,0)", "-(128,0)"}));
}

TEST_F(GLExtractTest, PartnersGoThroughTheOutputIndex)
{
	// Seg 0's partner is seg 2, which is emitted; seg 1's partner, seg 4,
	// is in no subsector and has no output index.
	Add({{0, 0, 0, 64, 0}, {0, 64, 64, 64, 1}, {64, 64, 64, 0, 2}, {64, 0, 0, 0, 3}, {64, 64, 0, 64, 4}});
	Chain();
	auto &segsIn = Segs();
	// Seg 1 points to seg 4 but seg 4 does not point back; after extraction seg 1 must still have
	// a null partner.
	segsIn[0].partner = 2;
	segsIn[2].partner = 0;
	segsIn[1].partner = 4;
	OneSubsector({0, 1, 2, 3});
	ExtractLoop();
	ASSERT_EQ(numsegs, 4);
	EXPECT_EQ(segs[0].partner, &segs[2]);
	EXPECT_EQ(segs[2].partner, &segs[0]);
	EXPECT_EQ(segs[1].partner, nullptr);
	EXPECT_EQ(segs[3].partner, nullptr);
}

TEST_F(MiniSetTest, ExtractMiniFillsTheTreeAndStaysWithinItsArrays)
{
	// A subsector's four walls and a polyobject square inside it.
	level.lines[8].frontsector = &level.sectors[0];
	level.sides[16].sector = &level.sectors[0];
	FMiniBSP bsp;
	// These hold each output array's capacity from the round before, for the nodes, segs,
	// subsectors and vertices.
	size_t capacity[4] = {};
	for (int round = 0; round < 3; round++)
	{
		Builder->Clear();
		Add({{0, 0, 0, 128, 0}, {0, 128, 128, 128, 1}, {128, 128, 128, 0, 2}, {128, 0, 0, 0, 3}});
		FPolySeg poly[4] = {{{48, 48}, {80, 48}, &level.sides[16]}, {{80, 48}, {80, 80}, &level.sides[16]},
			{{80, 80}, {48, 80}, &level.sides[16]}, {{48, 80}, {48, 48}, &level.sides[16]}};
		Builder->AddPolySegs(poly, 4);
		Builder->BuildMini(false);
		// Set beforehand so the test can see ExtractMini clear it.
		bsp.bDirty = true;
		Builder->ExtractMini(&bsp);
		EXPECT_FALSE(bsp.bDirty);
		ASSERT_EQ(bsp.Nodes.Size(), Builder->GetNodes().Size());
		ASSERT_GT(bsp.Nodes.Size(), 0u);
		ASSERT_EQ(bsp.Subsectors.Size(), Builder->GetSubsectors().Size());
		ASSERT_EQ(bsp.Segs.Size(), Builder->GetSegs().Size());
		ASSERT_EQ(bsp.Verts.Size(), Builder->GetVertices().Size());
		for (const node_t &node : bsp.Nodes)
		{
			for (void *child : node.children)
			{
				if (IsLeafChild(child))
				{
					EXPECT_TRUE(Holds(bsp.Subsectors, ChildLeaf(child)));
				}
				else
				{
					EXPECT_TRUE(Holds(bsp.Nodes, static_cast<node_t *>(child)));
				}
			}
		}
		for (const subsector_t &sub : bsp.Subsectors)
		{
			EXPECT_TRUE(Holds(bsp.Segs, sub.firstseg));
			// The last seg of each subsector must also lie within the seg array, not only the
			// first.
			EXPECT_TRUE(Holds(bsp.Segs, sub.firstseg + sub.numsegs - 1));
		}
		int polySegs = 0;
		for (const seg_t &seg : bsp.Segs)
		{
			EXPECT_TRUE(Holds(bsp.Verts, seg.v1));
			if (seg.sidedef == &level.sides[16])
			{
				polySegs++;
				EXPECT_EQ(seg.linedef, &level.lines[8]);
				EXPECT_EQ(seg.frontsector, &level.sectors[0]);
			}
		}
		EXPECT_EQ(polySegs, 4);
		// The arrays keep their storage from one rebuild to the next.
		const size_t now[4] = {bsp.Nodes.Max(), bsp.Segs.Max(), bsp.Subsectors.Max(), bsp.Verts.Max()};
		// The first round only records capacities; the later rounds must match the previous round.
		if (round > 0)
		{
			for (int i = 0; i < 4; i++)
				EXPECT_EQ(now[i], capacity[i]);
		}
		std::copy(now, now + 4, capacity);
	}
}
