// The node builder on generated maps of about 2,000 and 10,000 lines.
//
// Read BM_NodeBuild against BM_LoadPrebuiltNodes: the same map's nodes,
// once built, loaded from the plain lumps or from the compressed GL layout
// the node cache writes. Building costs far more than loading; that gap is
// what the node cache exists for. BM_PointInSubsector is the lookup the play
// simulation makes for every moving actor, and BM_MiniBSP the rebuild the
// renderer makes for a moving polyobject each frame: it must allocate
// nothing once its arrays have their size.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/files.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/mapdata.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "mapspecials/po_man.h"
#include "support/map_generator.h"
#include "support/map_to_level.h"
#include "swrenderer/scene/r_utility.h"

#include "malloc_count.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Generated maps are put into the level's arrays through FBenchLevel, then the node builder is
// timed, its output is read back as plain or compressed GL lumps, point lookups run on the built
// trees, and a polyobject mini-tree is rebuilt. FBenchLevel keeps the loaded vertices and each
// line's vertex indices, because a build adds split vertices to level.vertexes; Restore frees the
// segs, subsectors and nodes and re-points the lines before the next run. The lump writers read
// the nodes, segs and subsectors globals that Extract fills, so they run only after a Build.
// Append16 and Append32 write values lowest byte first.
void Append16(Bytes &out, int value)
{
	// Only the low 16 bits are kept: -1 becomes FF FF, and 0x12345 becomes 45 23.
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void Append32(Bytes &out, uint32_t value)
{
	// Lowest byte first: 0x01020304 is written as 04 03 02 01.
	for (int i = 0; i < 4; i++)
		out.push_back(uint8_t(value >> (8 * i)));
}

// A generated map put straight into the level's arrays, and what a build
// changes, to put it back between runs.
struct FBenchLevel
{
	MapDesc Map;
	// The vertex array as loaded, before any build added split points.
	TArray<vertex_t> Vertices;
	// Each line's vertex indices, so that lines can be pointed back into a restored vertex array.
	std::vector<std::pair<unsigned, unsigned>> LineVertices;
	TArray<FNodeBuilder::FPolyStart> Spots, Anchors;

	explicit FBenchLevel(int lines)
	{
		Map = GenerateMap(OptionsForLines(lines));
		// Clears any earlier level before this map's arrays are filled.
		P_FreeLevelData();
		PutMapIntoLevel(Map);
		for (const MapLinedef &ml : Map.linedefs)
			LineVertices.push_back({ml.v1, ml.v2});
		Vertices = level.vertexes;
		PolyStartsOf(Map, Spots, Anchors);
	}

	~FBenchLevel()
	{
		// The game-tree globals are emptied before the level is freed, so none is left pointing
		// into its arrays.
		gamenodes = nullptr;
		numgamenodes = 0;
		gamesubsectors = nullptr;
		numgamesubsectors = 0;
		P_FreeLevelData();
	}

	void Restore()
	{
		P_FreeSegs();
		P_FreeSubsectors();
		P_FreeNodes();
		// Copying the saved vertices drops the split vertices a build added. The copy can sit at a
		// new address, so every line is pointed at it again.
		level.vertexes = Vertices;
		for (unsigned i = 0; i < level.lines.Size(); i++)
		{
			level.lines[i].v1 = &level.vertexes[LineVertices[i].first];
			level.lines[i].v2 = &level.vertexes[LineVertices[i].second];
		}
	}

	FNodeBuilder::FLevel View() { return NodeBuilderView(); }

	// Builds and extracts into the level's arrays.
	void Build(bool gl)
	{
		FNodeBuilder::FLevel view = View();
		FNodeBuilder builder(view, Spots, Anchors, gl);
		// Extract fills the node, seg and subsector globals and can grow level.vertexes with split
		// points.
		builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
		// The old vertex table is freed after each build, as the timed loop does too.
		delete[] builder.GetOldVertexTable();
	}
};

void BM_NodeBuild(benchmark::State &state, bool gl)
{
	FBenchLevel bench(int(state.range(0)));
	for (auto _ : state)
	{
		FNodeBuilder::FLevel view = bench.View();
		FNodeBuilder builder(view, bench.Spots, bench.Anchors, gl);
		builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
		// Freeing, counting and restoring are kept out of the timing, so each iteration times only
		// the view, the build and the extraction.
		state.PauseTiming();
		delete[] builder.GetOldVertexTable();
		state.counters["segs"] = numsegs;
		state.counters["subsectors"] = numsubsectors;
		state.counters["nodes"] = numnodes;
		bench.Restore();
		state.ResumeTiming();
	}
	state.counters["lines"] = double(level.lines.Size());
	// kIsIterationInvariantRate multiplies the line count by the iterations and divides by the
	// time, giving lines built per second.
	state.counters["lines_per_second"] =
		benchmark::Counter(double(level.lines.Size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_NodeBuild, plain, false)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NodeBuild, gl, true)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The built plain tree as SEGS, SSECTORS and NODES lumps over the built
// vertex array; the 32-bit records when the 16-bit ones cannot hold it.
void PlainLumps(Bytes &segLump, Bytes &subLump, Bytes &nodeLump, bool &xnd4)
{
	// Any index past the 16-bit records' reach switches all three lumps to 32-bit ones. Child
	// indices carry the leaf flag in their top bit, so with 16-bit records nodes and subsectors
	// must stay below 0x8000.
	xnd4 = level.vertexes.Size() > 0xFFFF || numsegs > 0xFFFF || numnodes >= 0x8000 || numsubsectors >= 0x8000;
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		const uint32_t v1 = uint32_t(seg.v1 - level.vertexes.Data()), v2 = uint32_t(seg.v2 - level.vertexes.Data());
		if (xnd4)
		{
			Append32(segLump, v1);
			Append32(segLump, v2);
		}
		else
		{
			Append16(segLump, int(v1));
			Append16(segLump, int(v2));
		}
		// Only the vertices, the line and the side carry values; the other two fields are written
		// as zero.
		Append16(segLump, 0);
		Append16(segLump, int(seg.linedef - level.lines.Data()));
		// Side 0 when the seg lies on the line's front sidedef, 1 otherwise.
		Append16(segLump, seg.sidedef == seg.linedef->sidedef[0] ? 0 : 1);
		Append16(segLump, 0);
	}
	for (int i = 0; i < numsubsectors; i++)
	{
		Append16(subLump, int(subsectors[i].numsegs));
		const uint32_t first = uint32_t(subsectors[i].firstseg - segs);
		if (xnd4)
			Append32(subLump, first);
		else
			Append16(subLump, int(first));
	}
	if (xnd4)
	{
		// The 32-bit node lump starts with the xNd4 tag and four zero bytes before its records.
		for (char c : {'x', 'N', 'd', '4'})
			nodeLump.push_back(uint8_t(c));
		Append32(nodeLump, 0);
	}
	for (int i = 0; i < numnodes; i++)
	{
		const node_t &node = nodes[i];
		// Node coordinates are 16.16 fixed point; the shift keeps only the whole-unit part, so
		// 0x00408000 (64.5) is written as 64.
		for (int32_t v : {node.x, node.y, node.dx, node.dy})
			Append16(nodeLump, v >> 16);
		for (const auto &box : node.bbox)
			for (float v : box)
				Append16(nodeLump, int(v));
		for (void *child : node.children)
		{
			const bool leaf = IsLeafChild(child);
			// A leaf child is numbered within the subsectors and any other within the nodes; the
			// top bit tells them apart.
			const uint32_t index = leaf ? uint32_t(ChildLeaf(child) - subsectors) : uint32_t(static_cast<node_t *>(child) - nodes);
			if (xnd4)
				Append32(nodeLump, index | (leaf ? 0x80000000u : 0));
			else
				Append16(nodeLump, int(index | (leaf ? 0x8000u : 0)));
		}
	}
}

void SetLump(MapData &map, int slot, const Bytes &bytes)
{
	map.lumps[slot].Reader = std::make_unique<MemoryReader>(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
}

void BM_LoadPrebuiltNodesPlain(benchmark::State &state)
{
	FBenchLevel bench(int(state.range(0)));
	bench.Build(false);
	Bytes segLump, subLump, nodeLump;
	bool xnd4;
	PlainLumps(segLump, subLump, nodeLump, xnd4);
	MapData map;
	for (auto _ : state)
	{
		// The readers are made anew each iteration, so every load reads from a fresh reader over
		// the same bytes.
		SetLump(map, ML_SEGS, segLump);
		SetLump(map, ML_SSECTORS, subLump);
		SetLump(map, ML_NODES, nodeLump);
		// Cleared first so that a refusal is caught in the iteration in which it happens.
		ForceNodeBuild = false;
		P_LoadSubsectors(&map, xnd4);
		P_LoadNodes(&map, xnd4);
		P_LoadSegs(&map, xnd4);
		if (ForceNodeBuild)
		{
			state.SkipWithError("the written lumps were refused");
			break;
		}
	}
	state.counters["segs"] = numsegs;
	state.counters["lines"] = double(level.lines.Size());
}
BENCHMARK(BM_LoadPrebuiltNodesPlain)->Name("BM_LoadPrebuiltNodes/plain")->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The GL tree in the compressed layout the node cache writes: the vertices
// the lines use are the map's own, the split points are added.
Bytes YGL3Lump(unsigned own)
{
	Bytes body;
	Append32(body, own);
	// The counts of the map's own vertices and of the added ones; only the added ones are listed,
	// as 16.16 fixed point.
	Append32(body, level.vertexes.Size() - own);
	for (unsigned i = own; i < level.vertexes.Size(); i++)
	{
		const vertex_t &v = level.vertexes[i];
		Append32(body, uint32_t(int32_t(v.x * 65536)));
		Append32(body, uint32_t(int32_t(v.y * 65536)));
	}
	Append32(body, uint32_t(numsubsectors));
	for (int i = 0; i < numsubsectors; i++)
		Append32(body, subsectors[i].numsegs);
	Append32(body, uint32_t(numsegs));
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		Append32(body, uint32_t(seg.v1 - level.vertexes.Data()));
		// 0xFFFFFFFF marks a seg with no partner or no line.
		Append32(body, seg.partner != nullptr ? uint32_t(seg.partner - segs) : 0xFFFFFFFFu);
		Append32(body, seg.linedef != nullptr ? uint32_t(seg.linedef - level.lines.Data()) : 0xFFFFFFFFu);
		// One byte: 1 for the back side of the line, 0 for the front or for a seg without a line.
		body.push_back(seg.linedef != nullptr && seg.sidedef != seg.linedef->sidedef[0] ? 1 : 0);
	}
	Append32(body, uint32_t(numnodes));
	for (int i = 0; i < numnodes; i++)
	{
		const node_t &node = nodes[i];
		for (int32_t v : {node.x, node.y, node.dx, node.dy})
			Append32(body, uint32_t(v));
		for (const auto &box : node.bbox)
			for (float v : box)
				Append16(body, int(v));
		for (void *child : node.children)
		{
			const bool leaf = IsLeafChild(child);
			const uint32_t index = leaf ? uint32_t(ChildLeaf(child) - subsectors) : uint32_t(static_cast<node_t *>(child) - nodes);
			Append32(body, index | (leaf ? 0x80000000u : 0));
		}
	}
	uLongf size = compressBound(uLong(body.size()));
	Bytes packed(size);
	// compress uses zlib's default level.
	compress(packed.data(), &size, body.data(), uLong(body.size()));
	packed.resize(size);
	return packed;
}

void BM_LoadPrebuiltNodesYGL3(benchmark::State &state)
{
	FBenchLevel bench(int(state.range(0)));
	bench.Build(true);
	// The built vertices stand for the map's own; the lines' vertices come
	// first in them.
	const TArray<vertex_t> built = level.vertexes;
	std::vector<std::pair<unsigned, unsigned>> lineVertices;
	unsigned own = 0;
	for (const line_t &line : level.lines)
	{
		lineVertices.push_back({unsigned(line.v1 - level.vertexes.Data()), unsigned(line.v2 - level.vertexes.Data())});
		own = std::max({own, lineVertices.back().first + 1, lineVertices.back().second + 1});
	}
	const Bytes lump = YGL3Lump(own);
	// The four tag bytes packed lowest first, as they sit in memory when read as a little-endian
	// 32-bit value.
	const uint32_t magic = uint32_t('Y') | uint32_t('G') << 8 | uint32_t('L') << 16 | uint32_t('3') << 24;
	for (auto _ : state)
	{
		// Each load starts from the built vertices with the tree removed; that reset is outside
		// the timing.
		state.PauseTiming();
		bench.Restore();
		level.vertexes = built;
		for (unsigned i = 0; i < level.lines.Size(); i++)
		{
			level.lines[i].v1 = &level.vertexes[lineVertices[i].first];
			level.lines[i].v2 = &level.vertexes[lineVertices[i].second];
		}
		state.ResumeTiming();
		MemoryReader reader(reinterpret_cast<const char *>(lump.data()), long(lump.size()));
		try
		{
			// A load error arrives as CRecoverableError, and its message ends this benchmark
			// instead of the program.
			P_LoadYNodes(reader, magic);
		}
		catch (const CRecoverableError &err)
		{
			state.SkipWithError(err.GetMessage());
			break;
		}
	}
	state.counters["segs"] = numsegs;
	state.counters["lines"] = double(level.lines.Size());
}
BENCHMARK(BM_LoadPrebuiltNodesYGL3)->Name("BM_LoadPrebuiltNodes/ygl3")->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

int TreeDepth(void *child)
{
	// Depth counts node tests: a leaf alone is 0, a node with two leaf children is 1.
	if (IsLeafChild(child))
		return 0;
	const node_t *node = static_cast<const node_t *>(child);
	return 1 + std::max(TreeDepth(node->children[0]), TreeDepth(node->children[1]));
}

void BM_PointInSubsector(benchmark::State &state)
{
	FBenchLevel bench(10000);
	bench.Build(false);
	// The lookup walks the game tree, so the built tree is made the game tree too.
	gamenodes = nodes;
	numgamenodes = numnodes;
	gamesubsectors = subsectors;
	numgamesubsectors = numsubsectors;
	const double width = OptionsForLines(10000).roomsAcross * 256.0;
	std::vector<std::pair<double, double>> points(4096);
	uint32_t seed = 0x2545F491u;
	for (auto &p : points)
	{
		seed = seed * 1664525u + 1013904223u;
		// Each coordinate is a multiple of 1/16 in [0, width): the draw is taken modulo width *
		// 16, then divided by 16.
		p.first = (seed >> 8) % uint32_t(width * 16) / 16.0;
		seed = seed * 1664525u + 1013904223u;
		p.second = (seed >> 8) % uint32_t(width * 16) / 16.0;
	}
	size_t i = 0;
	for (auto _ : state)
	{
		// Masking with 4095 cycles through the 4,096 points without a branch.
		const auto &p = points[i++ & 4095];
		benchmark::DoNotOptimize(P_PointInSubsector(p.first, p.second));
	}
	// The root is taken as the last node in the array.
	state.counters["depth"] = TreeDepth(numnodes > 0 ? static_cast<void *>(&nodes[numnodes - 1]) : nullptr);
}
BENCHMARK(BM_PointInSubsector);

// The renderer's lookup on the render tree of a map of about 1,000
// subsectors, with its 16.16 arguments; the floor is about log2(1,000) node
// tests. Read it against BM_PointInSubsector.
void BM_R_PointInSubsector(benchmark::State &state)
{
	FBenchLevel bench(2000);
	bench.Build(false);
	const double width = OptionsForLines(2000).roomsAcross * 256.0;
	std::vector<std::pair<int32_t, int32_t>> points(4096);
	uint32_t seed = 0x2545F491u;
	for (auto &p : points)
	{
		seed = seed * 1664525u + 1013904223u;
		// The draw is in sixteenths, and multiplying by 4096 turns it into 16.16 fixed point: 16
		// sixteenths, one unit, become 65536.
		p.first = int32_t((seed >> 8) % uint32_t(width * 16) * 4096u);
		seed = seed * 1664525u + 1013904223u;
		p.second = int32_t((seed >> 8) % uint32_t(width * 16) * 4096u);
	}
	size_t i = 0;
	for (auto _ : state)
	{
		const auto &p = points[i++ & 4095];
		benchmark::DoNotOptimize(R_PointInSubsector(p.first, p.second));
	}
	state.counters["subsectors"] = numsubsectors;
	state.counters["depth"] = TreeDepth(numnodes > 0 ? static_cast<void *>(&nodes[numnodes - 1]) : nullptr);
}
BENCHMARK(BM_R_PointInSubsector);

void BM_MiniBSP(benchmark::State &state)
{
	P_FreeLevelData();
	level.sectors.Resize(1);
	level.lines.Resize(12);
	level.sides.Resize(12);
	for (unsigned i = 0; i < 12; i++)
	{
		level.sides[i].sector = &level.sectors[0];
		level.sides[i].linedef = &level.lines[i];
		level.lines[i].sidedef[0] = &level.sides[i];
		level.lines[i].frontsector = &level.sectors[0];
	}
	// An octagonal subsector and a square polyobject piece inside it.
	const double ring[8][2] = {{0, 64}, {64, 128}, {192, 128}, {256, 64}, {256, -64}, {192, -128}, {64, -128}, {0, -64}};
	vertex_t verts[8];
	seg_t sub[8];
	for (int i = 0; i < 8; i++)
		verts[i] = {ring[i][0], ring[i][1]};
	for (int i = 0; i < 8; i++)
	{
		sub[i].v1 = &verts[i];
		sub[i].v2 = &verts[(i + 1) % 8];
		sub[i].linedef = &level.lines[i];
		sub[i].sidedef = &level.sides[i];
		sub[i].frontsector = &level.sectors[0];
	}
	// The polyobject square spans 112 to 144 in x and -16 to 16 in y, inside the octagon; it uses
	// sides 8 to 11, while the octagon uses 0 to 7.
	FPolySeg poly[4] = {{{112, -16}, {144, -16}, &level.sides[8]}, {{144, -16}, {144, 16}, &level.sides[9]},
		{{144, 16}, {112, 16}, &level.sides[10]}, {{112, 16}, {112, -16}, &level.sides[11]}};

	FNodeBuilder::FLevel view;
	view.Sides = level.sides.Data();
	view.NumSides = int(level.sides.Size());
	view.Lines = level.lines.Data();
	view.NumLines = int(level.lines.Size());
	FNodeBuilder builder(view);
	FMiniBSP bsp;
	const auto rebuild = [&] {
		// Clear empties the builder, so every rebuild starts from the same segs.
		builder.Clear();
		builder.AddSegs(sub, 8);
		builder.AddPolySegs(poly, 4);
		builder.BuildMini(false);
		builder.ExtractMini(&bsp);
	};
	// The counter is read only after this first rebuild, so it counts only what later rebuilds
	// allocate.
	rebuild(); // the arrays reach their size
	const size_t allocations = MallocCount;
	for (auto _ : state)
		rebuild();
	// Zero means the timed rebuilds allocated nothing. Under a sanitizer, malloc_count's hooks are
	// left out and this always reads zero.
	state.counters["allocations"] = double(MallocCount - allocations);
	state.counters["nodes"] = double(bsp.Nodes.Size());
	P_FreeLevelData();
}
BENCHMARK(BM_MiniBSP);
} // namespace
