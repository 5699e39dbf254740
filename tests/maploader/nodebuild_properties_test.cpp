// Whole builds of generated maps, checked by what any sound tree must
// satisfy rather than by restating how the builder gets there.

#include "maploader/nodebuild_testing.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// 6.5536 fixed units, the builder's on-line distance, plus rounding.
constexpr double ON_LINE = 8.0;

struct MapCase
{
	int across, down;
	uint32_t seed;
	bool polyobject;
};

const MapCase Maps[] = {
	{1, 1, 1, true},
	{2, 2, 2, true},
	{4, 3, 5, true},
	{6, 6, 9, false},
	{9, 7, 11, true},
};

// The sector holding the point, by the parity of crossings of a ray to the
// east with the lines that have the sector on exactly one side; -1 outside
// every sector.
int SectorAt(const MapDesc &map, double x, double y)
{
	std::vector<int> crossings(map.sectors.size(), 0);
	for (const MapLinedef &l : map.linedefs)
	{
		const MapVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
		if ((a.y > y) == (b.y > y))
			continue;
		const double cx = a.x + (y - a.y) * (b.x - a.x) / double(b.y - a.y);
		if (cx <= x)
			continue;
		const int front = l.front != NO_SIDEDEF ? map.sidedefs[l.front].sector : -1;
		const int back = l.back != NO_SIDEDEF ? map.sidedefs[l.back].sector : -1;
		if (front == back)
			continue;
		if (front >= 0)
			crossings[front]++;
		if (back >= 0)
			crossings[back]++;
	}
	for (size_t i = 0; i < crossings.size(); i++)
		if (crossings[i] & 1)
			return int(i);
	return -1;
}

// Distance from the point to the nearest line, in map units.
double NearestLine(const MapDesc &map, double x, double y)
{
	double best = 1e30;
	for (const MapLinedef &l : map.linedefs)
	{
		const MapVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
		const double dx = b.x - a.x, dy = b.y - a.y;
		double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
		t = std::clamp(t, 0.0, 1.0);
		const double px = a.x + t * dx - x, py = a.y + t * dy - y;
		best = std::min(best, std::sqrt(px * px + py * py));
	}
	return best;
}

// Cross product of the node's line and the point, in fixed units squared:
// positive in front.
double SideOf(const node_t &node, const vertex_t *v)
{
	const double px = v->x * 65536, py = v->y * 65536;
	return double(node.dx) * (node.y - py) - double(node.dy) * (node.x - px);
}

double Length(const node_t &node)
{
	return std::sqrt(double(node.dx) * node.dx + double(node.dy) * node.dy);
}

template<class T>
void Put(std::string &out, const T &value)
{
	out.append(reinterpret_cast<const char *>(&value), sizeof(value));
}
} // namespace

class NodeBuildPropertyTest : public NodeBuildTest, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
protected:
	const MapCase &Case() const { return Maps[std::get<0>(GetParam())]; }
	bool GL() const { return std::get<1>(GetParam()); }

	MapDesc Map() const
	{
		MapGeneratorOptions options;
		options.roomsAcross = Case().across;
		options.roomsDown = Case().down;
		options.seed = Case().seed;
		options.polyobject = Case().polyobject;
		return GenerateMap(options);
	}

	// Visits each subsector with the chain of (node, child) that leads to it.
	void WalkTree(void *child, std::vector<std::pair<const node_t *, int>> &path,
		const std::function<void(const subsector_t *, const std::vector<std::pair<const node_t *, int>> &)> &visit)
	{
		if (IsLeafChild(child))
		{
			visit(ChildLeaf(child), path);
			return;
		}
		const node_t *node = static_cast<const node_t *>(child);
		for (int c = 0; c < 2; c++)
		{
			path.push_back({node, c});
			WalkTree(node->children[c], path, visit);
			path.pop_back();
		}
	}

	void *Root() { return numnodes > 0 ? static_cast<void *>(&nodes[numnodes - 1]) : LeafChild(&subsectors[0]); }

	// Nodes, segs, subsectors and vertices as bytes, pointers as indices.
	std::string Serialize()
	{
		std::string out;
		const auto index = [](const void *p, const void *base, size_t size) -> int64_t {
			return p == nullptr ? -1 : int64_t((static_cast<const char *>(p) - static_cast<const char *>(base)) / size);
		};
		for (const vertex_t &v : level.vertexes)
		{
			Put(out, v.x);
			Put(out, v.y);
		}
		for (int i = 0; i < numnodes; i++)
		{
			const node_t &n = nodes[i];
			Put(out, n.x);
			Put(out, n.y);
			Put(out, n.dx);
			Put(out, n.dy);
			Put(out, n.bbox);
			for (void *child : n.children)
				Put(out, IsLeafChild(child) ? -1 - index(ChildLeaf(child), subsectors, sizeof(subsector_t))
											: index(child, nodes, sizeof(node_t)));
		}
		for (int i = 0; i < numsegs; i++)
		{
			const seg_t &s = segs[i];
			Put(out, index(s.v1, level.vertexes.Data(), sizeof(vertex_t)));
			Put(out, index(s.v2, level.vertexes.Data(), sizeof(vertex_t)));
			Put(out, index(s.sidedef, level.sides.Data(), sizeof(side_t)));
			Put(out, index(s.linedef, level.lines.Data(), sizeof(line_t)));
			Put(out, index(s.frontsector, level.sectors.Data(), sizeof(sector_t)));
			Put(out, index(s.backsector, level.sectors.Data(), sizeof(sector_t)));
			Put(out, index(s.partner, segs, sizeof(seg_t)));
		}
		for (int i = 0; i < numsubsectors; i++)
		{
			Put(out, index(subsectors[i].firstseg, segs, sizeof(seg_t)));
			Put(out, subsectors[i].numsegs);
		}
		return out;
	}
};

TEST_P(NodeBuildPropertyTest, EverySegLiesOnTheSideOfItsAncestors)
{
	BuildLevel(Map(), GL());
	std::vector<std::pair<const node_t *, int>> path;
	int leaves = 0;
	WalkTree(Root(), path, [&](const subsector_t *sub, const std::vector<std::pair<const node_t *, int>> &ancestors) {
		leaves++;
		for (const auto &[node, child] : ancestors)
		{
			const double tolerance = ON_LINE * Length(*node);
			for (uint32_t i = 0; i < sub->numsegs; i++)
			{
				for (const vertex_t *v : {sub->firstseg[i].v1, sub->firstseg[i].v2})
				{
					const double s = SideOf(*node, v);
					if (child == 0)
						EXPECT_GT(s, -tolerance) << "front child, vertex " << v->x << "," << v->y;
					else
						EXPECT_LT(s, tolerance) << "back child, vertex " << v->x << "," << v->y;
				}
			}
		}
	});
	EXPECT_EQ(leaves, numsubsectors);
}

TEST_P(NodeBuildPropertyTest, EverySegIsInExactlyOneConvexSubsector)
{
	const MapDesc map = Map();
	LoadLevel(map);
	FNodeBuilder::FLevel view = View();
	TArray<FNodeBuilder::FPolyStart> spots, anchors;
	PolySpots(map, spots, anchors);
	FNodeBuilder builder(view, spots, anchors, GL());
	std::vector<int> seen(builder.GetSegs().Size(), 0);
	for (int seg : builder.GetSegList())
		seen[seg]++;
	for (size_t i = 0; i < seen.size(); i++)
		EXPECT_EQ(seen[i], 1) << "seg " << i;

	// Convex: no vertex of a subsector lies behind one of its segs.
	const auto &verts = builder.GetVertices();
	const auto &segsBuilt = builder.GetSegs();
	for (const auto &sub : builder.GetSubsectors())
	{
		for (uint32_t i = 0; i < sub.numsegs; i++)
		{
			const auto &wall = segsBuilt[builder.GetSegList()[sub.first + i]];
			const auto &a = verts[wall.v1], &b = verts[wall.v2];
			const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
			const double tolerance = ON_LINE * std::sqrt(dx * dx + dy * dy);
			for (uint32_t j = 0; j < sub.numsegs; j++)
			{
				const auto &other = segsBuilt[builder.GetSegList()[sub.first + j]];
				for (int vi : {other.v1, other.v2})
				{
					const double s = dx * (double(a.y) - verts[vi].y) - dy * (double(a.x) - verts[vi].x);
					EXPECT_GT(s, -tolerance) << "vertex " << verts[vi].x / 65536.0 << "," << verts[vi].y / 65536.0
											 << " behind seg of line " << wall.linedef;
				}
			}
		}
	}
	delete[] builder.GetOldVertexTable();
}

TEST_P(NodeBuildPropertyTest, LinesAreCoveredAndGLLeavesAreClosed)
{
	BuildLevel(Map(), GL());
	EXPECT_EQ(CountMissingSegs(), 0);
	if (!GL())
		return;
	EXPECT_TRUE(P_CheckForGLNodes());
	for (int i = 0; i < numsubsectors; i++)
	{
		const subsector_t &sub = subsectors[i];
		ASSERT_GT(sub.numsegs, 0u);
		for (uint32_t j = 0; j < sub.numsegs; j++)
			EXPECT_EQ(sub.firstseg[j].v2, sub.firstseg[(j + 1) % sub.numsegs].v1) << "subsector " << i;
	}
	int partnered = 0;
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		if (seg.partner == nullptr)
			continue;
		partnered++;
		EXPECT_EQ(seg.partner->partner, &seg) << i;
		EXPECT_EQ(seg.partner->v1, seg.v2);
		EXPECT_EQ(seg.partner->v2, seg.v1);
	}
	// Two rooms or more have two-sided walls, and they have partners.
	if (Case().across * Case().down > 1)
	{
		EXPECT_GT(partnered, 0);
	}
}

TEST_P(NodeBuildPropertyTest, MinisegsLieInsideTheirSectors)
{
	const MapDesc map = Map();
	BuildLevel(map, GL());
	if (!GL())
	{
		// Plain trees have none: every seg is on a line.
		for (int i = 0; i < numsegs; i++)
			EXPECT_NE(segs[i].linedef, nullptr) << i;
		return;
	}
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		if (seg.linedef != nullptr || seg.frontsector == nullptr)
			continue;
		// Connecting segs have no sector; minisegs have both.
		ASSERT_NE(seg.backsector, nullptr);
		const double dx = seg.v2->x - seg.v1->x, dy = seg.v2->y - seg.v1->y;
		const double len = std::sqrt(dx * dx + dy * dy);
		ASSERT_GT(len, 0);
		// Just in front of the middle: inside the map, in the front sector.
		const double mx = (seg.v1->x + seg.v2->x) / 2 + dy / len * 0.25;
		const double my = (seg.v1->y + seg.v2->y) / 2 - dx / len * 0.25;
		EXPECT_EQ(SectorAt(map, mx, my), seg.frontsector->sectornum) << "miniseg " << i << " at " << mx << "," << my;
		// Never along a wall: its two ends are not the ends of a real seg.
		for (int j = 0; j < numsegs; j++)
		{
			if (segs[j].linedef == nullptr)
				continue;
			const bool same = (segs[j].v1 == seg.v1 && segs[j].v2 == seg.v2) || (segs[j].v1 == seg.v2 && segs[j].v2 == seg.v1);
			EXPECT_FALSE(same) << "miniseg " << i << " duplicates seg " << j;
		}
	}
}

TEST_P(NodeBuildPropertyTest, PointsFindTheirSector)
{
	const MapDesc map = Map();
	BuildLevel(map, GL());
	const int s = 256;
	// Near each room's corners: always the room itself.
	for (int j = 0; j < Case().down; j++)
	{
		for (int i = 0; i < Case().across; i++)
		{
			const int room = j * Case().across + i;
			for (double x : {i * s + 16.0, (i + 1) * s - 16.0})
				for (double y : {j * s + 16.0, (j + 1) * s - 16.0})
				{
					const subsector_t *sub = P_PointInSubsector(x, y);
					ASSERT_NE(sub, nullptr);
					EXPECT_EQ(sub->sector, &level.sectors[room]) << x << "," << y;
				}
		}
	}
	// A fixed stream of points over the grid, away from the lines, against
	// the brute-force answer.
	uint32_t state = 12345;
	int checked = 0;
	for (int n = 0; n < 400; n++)
	{
		state = state * 1664525u + 1013904223u;
		const double x = (state >> 8) % (Case().across * s * 16) / 16.0;
		state = state * 1664525u + 1013904223u;
		const double y = (state >> 8) % (Case().down * s * 16) / 16.0;
		const int sector = SectorAt(map, x, y);
		if (sector < 0 || NearestLine(map, x, y) < 0.5)
			continue;
		checked++;
		EXPECT_EQ(P_PointInSubsector(x, y)->sector, &level.sectors[sector]) << x << "," << y;
	}
	EXPECT_GT(checked, 100);
}

TEST_P(NodeBuildPropertyTest, BuildingTwiceGivesTheSameBytes)
{
	const MapDesc map = Map();
	BuildLevel(map, GL());
	const std::string first = Serialize();
	BuildLevel(map, GL());
	const std::string second = Serialize();
	EXPECT_GT(first.size(), 0u);
	EXPECT_TRUE(first == second);
}

namespace
{
// A square 40,000 units across cut into strips by lines that each run the
// whole width, so that partitions along them are longer than 16.16 deltas
// hold, with two small rooms whose sides split those lines far from their
// start.
MapDesc LongStrips()
{
	constexpr int16_t H = 20000;
	const int16_t left[] = {-H, -15000, -9000, -2000, 4000, 11000, 17000, H};
	const int16_t right[] = {-H, -17000, -6000, 1000, 5000, 9000, 16000, H};
	constexpr int N = int(std::size(left));
	MapDesc map;
	for (int i = 0; i < N; i++)
	{
		map.vertices.push_back({-H, left[i]});
		map.vertices.push_back({H, right[i]});
	}
	const int strips = N - 1;
	for (int k = 0; k < strips; k++)
	{
		map.sectors.push_back({});
		for (int i = 0; i < 4; i++)
		{
			MapSidedef side;
			side.sector = int16_t(k);
			map.sidedefs.push_back(side);
		}
	}
	// Strip k owns sides 4k (its right edge), 4k + 1 (its left edge),
	// 4k + 2 (its top line) and 4k + 3 (its bottom line); every line has
	// the strip on its right in front.
	auto line = [&map](int v1, int v2, int front, int back) {
		MapLinedef ld;
		ld.v1 = uint16_t(v1);
		ld.v2 = uint16_t(v2);
		ld.front = uint16_t(front);
		ld.back = back >= 0 ? uint16_t(back) : NO_SIDEDEF;
		ld.flags = back >= 0 ? 0x4 : 0x1;
		if (back >= 0)
		{
			map.sidedefs[size_t(front)].middle = "-";
			map.sidedefs[size_t(back)].middle = "-";
		}
		map.linedefs.push_back(ld);
	};
	line(1, 0, 3, -1); // the bottom edge, right to left
	for (int k = 0; k < strips; k++)
	{
		line(2 * k + 3, 2 * k + 1, 4 * k, -1);
		line(2 * k, 2 * k + 2, 4 * k + 1, -1);
		// Left to right along row k + 1: strip k below it is in front.
		line(2 * k + 2, 2 * k + 3, 4 * k + 2, k + 1 < strips ? 4 * (k + 1) + 3 : -1);
	}
	// Two rooms near the right edge: partitions along their sides split the
	// strip lines more than 32767 units from their start.
	const struct
	{
		int strip;
		int16_t x0, y0, x1, y1;
	} rooms[] = {{3, 14000, 1000, 15000, 2000}, {1, 15000, -12000, 16000, -11000}};
	for (const auto &room : rooms)
	{
		const int first = int(map.vertices.size());
		map.vertices.push_back({room.x0, room.y0});
		map.vertices.push_back({room.x1, room.y0});
		map.vertices.push_back({room.x1, room.y1});
		map.vertices.push_back({room.x0, room.y1});
		const int16_t inner = int16_t(map.sectors.size());
		map.sectors.push_back({});
		// Counterclockwise, so the strip outside is on each line's right.
		for (int i = 0; i < 4; i++)
		{
			MapSidedef outside, inside;
			outside.sector = int16_t(room.strip);
			inside.sector = inner;
			map.sidedefs.push_back(outside);
			map.sidedefs.push_back(inside);
			const int side = int(map.sidedefs.size()) - 2;
			line(first + i, first + (i + 1) % 4, side, side + 1);
		}
	}
	return map;
}
} // namespace

TEST_F(NodeBuildTest, PartitionsLongerThanFixedPointDeltasFindTheirSectors)
{
	const MapDesc map = LongStrips();
	for (bool gl : {false, true})
	{
		BuildLevel(map, gl);
		uint32_t state = 4321;
		int checked = 0, wrong = 0;
		for (int n = 0; n < 2000; n++)
		{
			state = state * 1664525u + 1013904223u;
			const double x = int((state >> 8) % 40000u) - 20000 + 0.5;
			state = state * 1664525u + 1013904223u;
			const double y = int((state >> 8) % 40000u) - 20000 + 0.5;
			const int sector = SectorAt(map, x, y);
			if (sector < 0 || NearestLine(map, x, y) < 0.5)
				continue;
			checked++;
			if (P_PointInSubsector(x, y)->sector != &level.sectors[sector] && ++wrong <= 5)
				ADD_FAILURE() << (gl ? "GL " : "") << x << "," << y << " is not in sector " << sector;
		}
		EXPECT_EQ(wrong, 0) << (gl ? "GL" : "plain");
		EXPECT_GT(checked, 1900);
	}
}

INSTANTIATE_TEST_SUITE_P(GeneratedMaps, NodeBuildPropertyTest,
	::testing::Combine(::testing::Range(0, int(std::size(Maps))), ::testing::Bool()),
	[](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
		const MapCase &c = Maps[std::get<0>(info.param)];
		return std::to_string(c.across) + "x" + std::to_string(c.down) + (std::get<1>(info.param) ? "_gl" : "_plain");
	});
