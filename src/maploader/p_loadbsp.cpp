// The prebuilt BSP lumps of binary maps: SSECTORS, NODES and SEGS, plain and
// with 32-bit indices, and the point-to-leaf walk of the game tree.

#include "maploader/p_bsp.h"

#include <cmath>
#include <vector>

#include "console/c_console.h"
#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/maplumps.h"
#include "maploader/p_setup.h"

// Seg, subsector and node arrays are allocated with new[] by the loaders below and released by the
// P_Free functions, which also zero the counts, so a failed load leaves null arrays with count 0.
seg_t *segs;
int numsegs;
subsector_t *subsectors;
int numsubsectors;
node_t *nodes;
int numnodes;
// P_PointInSubsector walks these rather than nodes; with numgamenodes 0 it returns gamesubsectors
// itself, so a map of one leaf needs gamesubsectors to point at that leaf.
node_t *gamenodes;
int numgamenodes;
subsector_t *gamesubsectors;
int numgamesubsectors;

namespace
{

// Bytes before the first NODES record in the 32-bit layout; LumpCount subtracts them and
// P_LoadNodes starts each record after them.
constexpr int XND4_HEADER_SIZE = 8;
// ReportBadSeg has explicit cases for the first two kinds; BAD_SEG_SIDE falls to its default
// branch.
constexpr long BAD_SEG_VERTEX = 0, BAD_SEG_LINE = 1, BAD_SEG_SIDE = 2;

// Bytes per record of SEGS, SSECTORS and NODES for one layout.
struct FRecordSizes
{
	int seg, subsector, node;
};

// Plain: a seg reads two 16-bit vertices plus angle, line and side (10 of 12 bytes); a subsector
// has a 16-bit count and first seg; a node has 8 bytes of partition, 16 of boxes and two 16-bit
// children.
const FRecordSizes PlainSizes = {12, 4, 28};
// The 32-bit layout widens seg vertices to 4 bytes each (14 of 16 read), the subsector's first seg
// to 4 bytes (6) and node children to 4 bytes each (32).
const FRecordSizes XNd4Sizes = {16, 6, 32};

// While loading, a subsector's first seg is an index.
seg_t *SegIndex(uint32_t index)
{
	// P_LoadSubsectors stores the index here before any segs exist; P_LoadSegs reads it back with
	// IndexOfSeg and replaces it with a real pointer, so the subsectors must be loaded first.
	return reinterpret_cast<seg_t *>(uintptr_t(index));
}

uint32_t IndexOfSeg(const seg_t *seg)
{
	return uint32_t(reinterpret_cast<uintptr_t>(seg));
}

// Whole records after the header; trailing partial bytes are dropped, and a lump no bigger than
// the header gives 0. Example: a 30-byte plain SEGS lump holds 2 segs.
long LumpCount(MapData *map, int slot, int recordsize, int header = 0)
{
	const long size = map->Size(slot) - header;
	return size > 0 ? size / recordsize : 0;
}

// The binary angle of a direction in degrees, and back; the difference of
// two angles normalised through a 32-bit angle.
double AngleDifference(double a, double b)
{
	// Scales degrees to 2^32 units and wraps through 32 bits, so the result lies in [-180, 180).
	// Example: 359 minus 1 is 358 degrees, which wraps to -2.
	const int32_t bam = int32_t(uint32_t(int64_t(std::llround((a - b) * (4294967296.0 / 360)))));
	return bam * (360.0 / 4294967296.0);
}

struct FBadSeg
{
	// One of the BAD_SEG kinds, the seg's number and the offending index (-1 for a missing
	// sidedef).
	long kind;
	int seg;
	long number;
};

void ReportBadSeg(const FBadSeg &bad)
{
	switch (bad.kind)
	{
	case BAD_SEG_VERTEX:
		Printf("Seg %d references a nonexistant vertex %d (max %d).\n", bad.seg, int(bad.number), int(level.vertexes.Size()));
		break;
	case BAD_SEG_LINE:
		Printf("Seg %d references a nonexistant linedef %d (max %u).\n", bad.seg, int(bad.number), level.lines.Size());
		break;
	default:
		Printf("The linedef for seg %d references a nonexistant sidedef %d (max %d).\n", bad.seg, int(bad.number),
			int(level.sides.Size()));
		break;
	}
	Printf("The BSP will be rebuilt.\n");
}

// A seg whose stored angle is 1 degree or more off its vertices' direction
// had a vertex moved by the tool that made it: the end that no line uses is
// put back where the angle says.
void RepairSegAngle(uint32_t v1, uint32_t v2, uint16_t angle, std::vector<bool> &fixed)
{
	// ptp is the vertices' direction; the 16-bit angle is widened to a 32-bit angle, so 0x4000
	// becomes 90 degrees. The moved end keeps the seg's length. The higher-numbered end moves if
	// it is still free, else the lower one; a vertex in fixed is never moved, so each moves at
	// most once.
	vertex_t &a = level.vertexes[v1], &b = level.vertexes[v2];
	const double ptp = c_atan2(b.y - a.y, b.x - a.x) * (180 / M_PI);
	const uint32_t segbam = uint32_t(angle) << 16;
	const double segangle = segbam * (360.0 / 4294967296.0);
	if (std::fabs(AngleDifference(ptp, segangle)) < 1)
		return;
	const double dis = c_sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
	const double dx = fasttrig.cos(segbam) * dis, dy = fasttrig.sin(segbam) * dis;
	if (v2 > v1 && !fixed[v2])
	{
		b.x = a.x + dx;
		b.y = a.y + dy;
		fixed[v2] = true;
	}
	else if (!fixed[v1])
	{
		a.x = b.x - dx;
		a.y = b.y - dy;
		fixed[v1] = true;
	}
}

// Fills one seg from its record; false with the reason for a bad one.
bool SetSeg(seg_t *seg, int i, const uint8_t *p, bool xnd4, std::vector<bool> &fixed, FBadSeg &bad)
{
	// The 32-bit layout has 4-byte vertex numbers; angle, line and side follow at the same offsets
	// after them.
	const uint32_t v1 = xnd4 ? LumpULong(p) : LumpUShort(p);
	const uint32_t v2 = xnd4 ? LumpULong(p + 4) : LumpUShort(p + 2);
	const uint8_t *rest = p + (xnd4 ? 8 : 4);
	const uint16_t angle = LumpUShort(rest);
	const uint16_t linenum = LumpUShort(rest + 2);
	const int16_t side = LumpShort(rest + 4);

	const uint32_t numvertexes = level.vertexes.Size();
	if (v1 >= numvertexes || v2 >= numvertexes)
	{
		// The larger of the two is reported, which is out of range whenever either is.
		bad = {BAD_SEG_VERTEX, i, long(v1 > v2 ? v1 : v2)};
		return false;
	}
	seg->v1 = &level.vertexes[v1];
	seg->v2 = &level.vertexes[v2];
	RepairSegAngle(v1, v2, angle, fixed);

	if (linenum >= level.lines.Size())
	{
		bad = {BAD_SEG_LINE, i, long(linenum)};
		return false;
	}
	line_t *ld = &level.lines[linenum];
	// Only sides 0 and 1 exist; the side must be there.
	if (side != 0 && side != 1)
	{
		bad = {BAD_SEG_SIDE, i, long(side)};
		return false;
	}
	side_t *sd = ld->sidedef[side];
	// The side pointer is also checked to lie inside level.sides; the unsigned cast makes a
	// pointer before the array fail too.
	if (sd == nullptr || unsigned(sd - level.sides.Data()) >= level.sides.Size())
	{
		bad = {BAD_SEG_SIDE, i, sd == nullptr ? -1L : long(sd - level.sides.Data())};
		return false;
	}
	P_SetSegLine(seg, ld, side);
	return true;
}

// A child of NODES: a subsector (the subsector bit set) or a node; false
// with the reason printed for one out of range or used twice.
bool SetChild(int i, int j, uint32_t child, bool xnd4, int subsectorlimit, std::vector<int> &used)
{
	// The top bit of the child field marks a leaf. Example: plain child 0x8003 is subsector 3.
	const uint32_t leafbit = xnd4 ? 0x80000000u : 0x8000u;
	node_t *node = &nodes[i];
	if (child & leafbit)
	{
		const uint32_t sub = child & ~leafbit;
		if (sub >= uint32_t(subsectorlimit))
		{
			Printf("BSP node %d references invalid subsector %d.\nThe BSP will be rebuilt.\n", i, int(sub));
			return false;
		}
		node->children[j] = LeafChild(&subsectors[sub]);
		return true;
	}
	// The root is the last node: a child naming it would close a cycle.
	if (child >= uint32_t(numnodes - 1))
	{
		Printf("BSP node %d references invalid node %td.\nThe BSP will be rebuilt.\n", i, ptrdiff_t(child));
		return false;
	}
	// used holds the referring node plus 1, so 0 means free and no node gets two parents, which
	// together with the root rule keeps NODES a tree.
	if (used[child] != 0)
	{
		Printf("BSP node %d references node %d,\nwhich is already used by node %d.\nThe BSP will be rebuilt.\n", i, int(child),
			used[child] - 1);
		return false;
	}
	used[child] = i + 1;
	node->children[j] = &nodes[child];
	return true;
}

} // namespace

// A seg gets a back sector only when its line is two-sided and has the other side; otherwise
// ML_TWOSIDED is cleared on the line itself, so this can change line flags.
void P_SetSegLine(seg_t *seg, line_t *ld, int side)
{
	seg->linedef = ld;
	seg->sidedef = ld->sidedef[side];
	seg->frontsector = seg->sidedef != nullptr ? seg->sidedef->sector : nullptr;
	side_t *other = ld->sidedef[side ^ 1];
	if ((ld->flags & ML_TWOSIDED) && other != nullptr)
	{
		seg->backsector = other->sector;
	}
	else
	{
		seg->backsector = nullptr;
		ld->flags &= ~ML_TWOSIDED;
	}
}

// Copies the first count vertices (fewer if there were fewer) and rebases each line's vertex
// pointers by index, so every line vertex must have an index below count.
void P_ResizeVertexes(unsigned count)
{
	TArray<vertex_t> resized;
	resized.Resize(count);
	for (unsigned i = 0; i < count && i < level.vertexes.Size(); i++)
		resized[i] = level.vertexes[i];
	for (line_t &ld : level.lines)
	{
		ld.v1 = &resized[unsigned(ld.v1 - level.vertexes.Data())];
		ld.v2 = &resized[unsigned(ld.v2 - level.vertexes.Data())];
	}
	level.vertexes = std::move(resized);
}

// Each free resets its pointer and count, so freeing twice is harmless.
void P_FreeSegs()
{
	delete[] segs;
	segs = nullptr;
	numsegs = 0;
}

void P_FreeSubsectors()
{
	delete[] subsectors;
	subsectors = nullptr;
	numsubsectors = 0;
}

void P_FreeNodes()
{
	delete[] nodes;
	nodes = nullptr;
	numnodes = 0;
}

// Needs SEGS only for its size, to range-check first seg indices before P_LoadSegs runs. An empty
// SEGS or SSECTORS, or any bad subsector, frees subsectors and nodes and sets ForceNodeBuild.
void P_LoadSubsectors(MapData *map, bool xnd4)
{
	const FRecordSizes &sizes = xnd4 ? XNd4Sizes : PlainSizes;
	const long seglimit = LumpCount(map, ML_SEGS, sizes.seg);
	const long count = LumpCount(map, ML_SSECTORS, sizes.subsector);
	P_FreeSubsectors();
	if (seglimit == 0 || count == 0)
	{
		Printf("This map has an incomplete BSP tree.\n");
		P_FreeNodes();
		ForceNodeBuild = true;
		return;
	}
	TArray<uint8_t> data = ReadMapLump(map, ML_SSECTORS);
	subsectors = new subsector_t[size_t(count)]();
	numsubsectors = int(count);
	for (int i = 0; i < numsubsectors; i++)
	{
		const uint8_t *p = &data[unsigned(i * sizes.subsector)];
		const uint32_t numsegsin = LumpUShort(p);
		const uint32_t first = xnd4 ? LumpULong(p + 2) : LumpUShort(p + 2);
		bool bad = false;
		if (numsegsin == 0)
		{
			Printf("Subsector %i is empty.\n", i);
			bad = true;
		}
		else if (first >= uint64_t(seglimit))
		{
			Printf("Subsector %d contains invalid segs %u-%u\nThe BSP will be rebuilt.\n", i, unsigned(first),
				unsigned(first + numsegsin - 1));
			bad = true;
		}
		else if (uint64_t(first) + numsegsin > uint64_t(seglimit))
		{
			Printf("Subsector %d contains invalid segs %u-%u\nThe BSP will be rebuilt.\n", i, unsigned(seglimit),
				unsigned(first + numsegsin - 1));
			bad = true;
		}
		if (bad)
		{
			P_FreeSubsectors();
			P_FreeNodes();
			ForceNodeBuild = true;
			return;
		}
		subsectors[i].numsegs = numsegsin;
		subsectors[i].firstseg = SegIndex(first);
	}
}

void P_LoadNodes(MapData *map, bool xnd4)
{
	const FRecordSizes &sizes = xnd4 ? XNd4Sizes : PlainSizes;
	const int header = xnd4 ? XND4_HEADER_SIZE : 0;
	const long count = LumpCount(map, ML_NODES, sizes.node, header);
	const long subsectorlimit = LumpCount(map, ML_SSECTORS, sizes.subsector);
	P_FreeNodes();
	// A rebuild is forced with no SSECTORS lump, no subsectors, or no nodes for more than one
	// subsector; no nodes with exactly one subsector is a valid single-leaf map and returns with
	// nodes null.
	if (map->Reader(ML_SSECTORS) == nullptr || (count == 0 && subsectorlimit != 1) || subsectorlimit == 0)
	{
		ForceNodeBuild = true;
		return;
	}
	if (count == 0)
		return;
	TArray<uint8_t> data = ReadMapLump(map, ML_NODES);
	nodes = new node_t[size_t(count)]();
	numnodes = int(count);
	std::vector<int> used(size_t(count), 0); // the referring node + 1
	for (int i = 0; i < numnodes; i++)
	{
		const uint8_t *p = &data[unsigned(header + i * sizes.node)];
		node_t *node = &nodes[i];
		// Map units become 16.16 fixed point; the shift goes through unsigned to keep the sign.
		// Example: -1 becomes 0xFFFF0000, that is -65536.
		node->x = int32_t(uint32_t(int32_t(LumpShort(p))) << 16);
		node->y = int32_t(uint32_t(int32_t(LumpShort(p + 2))) << 16);
		node->dx = int32_t(uint32_t(int32_t(LumpShort(p + 4))) << 16);
		node->dy = int32_t(uint32_t(int32_t(LumpShort(p + 6))) << 16);
		for (int j = 0; j < 2; j++)
		{
			// Children follow the 8 partition bytes and 16 box bytes, 2 or 4 bytes each.
			const uint8_t *c = p + 24 + j * (xnd4 ? 4 : 2);
			const uint32_t child = xnd4 ? LumpULong(c) : LumpUShort(c);
			if (!SetChild(i, j, child, xnd4, int(subsectorlimit), used))
			{
				P_FreeNodes();
				ForceNodeBuild = true;
				return;
			}
			// Child j's box is 4 shorts at 8 + 8j; it is read only after that child passed
			// SetChild.
			for (int k = 0; k < 4; k++)
				node->bbox[j][k] = LumpShort(p + 8 + j * 8 + k * 2);
		}
	}
}

// Must follow P_LoadSubsectors, whose seg indices it turns into pointers, and the line loader,
// whose vertices it pins. A bad seg frees segs, subsectors and nodes and forces a node build.
void P_LoadSegs(MapData *map, bool xnd4)
{
	const FRecordSizes &sizes = xnd4 ? XNd4Sizes : PlainSizes;
	const long count = LumpCount(map, ML_SEGS, sizes.seg);
	P_FreeSegs();
	if (count == 0)
	{
		Printf("This map has no segs.\n");
		P_FreeSubsectors();
		P_FreeNodes();
		ForceNodeBuild = true;
		return;
	}
	TArray<uint8_t> data = ReadMapLump(map, ML_SEGS);
	segs = new seg_t[size_t(count)]();
	numsegs = int(count);
	// The indices were checked against this same lump's record count, so each pointer lands inside
	// segs.
	for (int i = 0; i < numsubsectors; i++)
		subsectors[i].firstseg = segs + IndexOfSeg(subsectors[i].firstseg);

	// Vertices that lines use never move.
	std::vector<bool> fixed(level.vertexes.Size(), false);
	for (const line_t &ld : level.lines)
	{
		fixed[unsigned(ld.v1 - level.vertexes.Data())] = true;
		fixed[unsigned(ld.v2 - level.vertexes.Data())] = true;
	}

	for (int i = 0; i < numsegs; i++)
	{
		FBadSeg bad;
		if (!SetSeg(&segs[i], i, &data[unsigned(i * sizes.seg)], xnd4, fixed, bad))
		{
			ReportBadSeg(bad);
			P_FreeSegs();
			P_FreeSubsectors();
			P_FreeNodes();
			ForceNodeBuild = true;
			return;
		}
	}
}

subsector_t *P_PointInSubsector(double x, double y)
{
	if (numgamenodes == 0)
		return gamesubsectors;
	// Both coordinates become 16.16 fixed point, matching the node fields.
	const int64_t fx = FloatToFixed(x), fy = FloatToFixed(y);
	// The walk starts at the root, the last node.
	void *child = &gamenodes[numgamenodes - 1];
	do
	{
		const node_t *node = static_cast<const node_t *>(child);
		// Far points may overflow the products; they wrap as 64-bit integers.
		const int64_t cross = int64_t(uint64_t(fy - node->y) * uint64_t(int64_t(node->dx))
			+ uint64_t(node->x - fx) * uint64_t(int64_t(node->dy)));
		// The cross product is in 2^32 units, so >>32 is its whole part. Example: a node at (0,0)
		// with dx 1.0, dy 0: a point at y 1.0 gives 2^32, shift 1, child 1; y -1.0 goes to child
		// 0.
		child = node->children[(cross >> 32) > 0 ? 1 : 0];
	} while (!IsLeafChild(child));
	return ChildLeaf(child);
}
