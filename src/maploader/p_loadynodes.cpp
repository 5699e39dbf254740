// Extended node data: vertices, subsectors, segs and nodes with 32-bit
// numbers, plain or zlib-compressed, in the layouts of normal and GL nodes.

#include <vector>

#include "core/files.h"
#include "core/files_decompress.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"

namespace
{

constexpr uint32_t LEAF_BIT = 0x80000000;

constexpr uint32_t MakeId(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

[[noreturn]] void InvalidNodes()
{
	I_Error("Invalid node data.\n");
}

// Little-endian fields; data that ends early is invalid.
class FNodeStream
{
public:
	explicit FNodeStream(FileReaderBase &reader) : Reader(reader) {}

	uint32_t U32() { return uint32_t(Bytes(4)); }
	int32_t S32() { return int32_t(uint32_t(Bytes(4))); }
	uint16_t U16() { return uint16_t(Bytes(2)); }
	int16_t S16() { return int16_t(uint16_t(Bytes(2))); }
	uint8_t U8() { return uint8_t(Bytes(1)); }

private:
	uint64_t Bytes(int count)
	{
		uint8_t bytes[4];
		if (Reader.Read(bytes, count) != count)
			InvalidNodes();
		uint64_t value = 0;
		for (int i = count; i-- > 0;)
			value = value << 8 | bytes[i];
		return value;
	}

	FileReaderBase &Reader;
};

struct FYSeg
{
	uint32_t v1, v2; // GL types: v2 is the partner
	uint32_t line;
	uint8_t side;
};

struct FYNode
{
	int32_t x, y, dx, dy;
	int16_t bbox[2][4];
	uint32_t children[2];
};

// Own vertices first, the added ones after them; lines keep their indices.
// A caller that points the lines anew itself (the node cache, whose data
// keeps no own vertices) takes the array as the data gives it.
void MergeVertices(FNodeStream &in, bool linesSetByCaller)
{
	const uint32_t orgVerts = in.U32(), newVerts = in.U32();
	const unsigned numvertexes = level.vertexes.Size();
	if (orgVerts > numvertexes)
		I_Error("Incorrect number of vertexes in nodes.\n");
	// Lines may not use a vertex that the data drops.
	for (const line_t &ld : level.lines)
	{
		if (linesSetByCaller)
			break;
		if (unsigned(ld.v1 - level.vertexes.Data()) >= orgVerts || unsigned(ld.v2 - level.vertexes.Data()) >= orgVerts)
			I_Error("Incorrect number of vertexes in nodes.\n");
	}
	std::vector<vertex_t> added;
	for (uint32_t i = 0; i < newVerts; i++)
	{
		const int32_t x = in.S32(), y = in.S32();
		added.push_back({x / 65536., y / 65536.});
	}
	if (linesSetByCaller)
	{
		TArray<vertex_t> replaced;
		replaced.Resize(orgVerts + newVerts);
		for (uint32_t i = 0; i < orgVerts; i++)
			replaced[i] = level.vertexes[i];
		for (uint32_t i = 0; i < newVerts; i++)
			replaced[orgVerts + i] = added[i];
		level.vertexes = std::move(replaced);
		return;
	}
	if (uint64_t(orgVerts) + newVerts != numvertexes)
		P_ResizeVertexes(orgVerts + newVerts);
	for (uint32_t i = 0; i < newVerts; i++)
		level.vertexes[orgVerts + i] = added[i];
}

void CheckSeg(const FYSeg &seg, int type, uint64_t numsegs)
{
	const uint32_t nolines = type < 2 ? 0xFFFF : NO_INDEX;
	if (seg.v1 >= level.vertexes.Size() || (type == 0 && seg.v2 >= level.vertexes.Size()))
		InvalidNodes();
	if (type != 0 && seg.v2 != NO_INDEX && seg.v2 >= numsegs)
		InvalidNodes();
	if (seg.line == nolines && type != 0)
		return;
	if (seg.line >= level.lines.Size() || seg.side > 1 || level.lines[seg.line].sidedef[seg.side] == nullptr)
		InvalidNodes();
}

void CheckNodes(const std::vector<FYNode> &nodes, uint32_t numsubs)
{
	std::vector<bool> used(nodes.size(), false);
	for (const FYNode &node : nodes)
	{
		for (uint32_t child : node.children)
		{
			if (child & LEAF_BIT)
			{
				if ((child & ~LEAF_BIT) >= numsubs)
					InvalidNodes();
			}
			// The root is the last node; each node has one parent.
			else if (child + 1 >= nodes.size() || used[child])
			{
				InvalidNodes();
			}
			else
			{
				used[child] = true;
			}
		}
	}
}

} // namespace

void LoadYNodes(FileReaderBase &reader, int type, bool linesSetByCaller)
{
	FNodeStream in(reader);
	MergeVertices(in, linesSetByCaller);

	// A tree needs at least one leaf: spawning and sight walk down to one.
	const uint32_t numsubs = in.U32();
	if (numsubs == 0)
		InvalidNodes();
	std::vector<uint32_t> counts;
	uint64_t total = 0;
	for (uint32_t i = 0; i < numsubs; i++)
	{
		counts.push_back(in.U32());
		total += counts.back();
	}

	const uint32_t numsegsread = in.U32();
	if (numsegsread != total)
		I_Error("Incorrect number of segs in nodes.\n");
	const uint32_t nolines = type < 2 ? 0xFFFF : NO_INDEX;
	std::vector<FYSeg> ysegs;
	for (uint32_t i = 0; i < numsegsread; i++)
	{
		FYSeg seg;
		seg.v1 = in.U32();
		seg.v2 = in.U32();
		seg.line = type == 0 || type == 1 ? in.U16() : in.U32();
		seg.side = in.U8();
		CheckSeg(seg, type, numsegsread);
		ysegs.push_back(seg);
	}
	// A leaf takes its sector from a seg on a line, so it needs one: every
	// type 0 seg lies on a line, but a leaf of no segs has none either.
	uint64_t leafStart = 0;
	for (uint32_t count : counts)
	{
		bool sided = false;
		for (uint64_t j = leafStart; j < leafStart + count; j++)
			sided = sided || type == 0 || ysegs[j].line != nolines;
		if (!sided)
			InvalidNodes();
		leafStart += count;
	}

	const uint32_t numnodesread = in.U32();
	std::vector<FYNode> ynodes;
	for (uint32_t i = 0; i < numnodesread; i++)
	{
		FYNode node;
		if (type < 3)
		{
			node.x = int32_t(uint32_t(int32_t(in.S16())) << 16);
			node.y = int32_t(uint32_t(int32_t(in.S16())) << 16);
			node.dx = int32_t(uint32_t(int32_t(in.S16())) << 16);
			node.dy = int32_t(uint32_t(int32_t(in.S16())) << 16);
		}
		else
		{
			node.x = in.S32();
			node.y = in.S32();
			node.dx = in.S32();
			node.dy = in.S32();
		}
		for (auto &box : node.bbox)
		{
			for (int16_t &value : box)
				value = in.S16();
		}
		node.children[0] = in.U32();
		node.children[1] = in.U32();
		ynodes.push_back(node);
	}
	CheckNodes(ynodes, numsubs);

	P_FreeSegs();
	P_FreeSubsectors();
	P_FreeNodes();
	subsectors = new subsector_t[numsubs]();
	numsubsectors = int(numsubs);
	segs = new seg_t[numsegsread]();
	numsegs = int(numsegsread);
	uint64_t first = 0;
	for (uint32_t i = 0; i < numsubs; i++)
	{
		subsectors[i].firstseg = segs + first;
		subsectors[i].numsegs = counts[i];
		first += counts[i];
	}

	if (type == 0)
	{
		for (uint32_t i = 0; i < numsegsread; i++)
		{
			segs[i].v1 = &level.vertexes[ysegs[i].v1];
			segs[i].v2 = &level.vertexes[ysegs[i].v2];
			P_SetSegLine(&segs[i], &level.lines[ysegs[i].line], ysegs[i].side);
		}
	}
	else
	{
		// Each leaf's segs close into a loop: a seg ends where the next
		// starts, the last where the first starts.
		for (uint32_t i = 0; i < numsubs; i++)
		{
			seg_t *leaf = subsectors[i].firstseg;
			const uint32_t count = counts[i];
			for (uint32_t j = 0; j < count; j++)
			{
				const FYSeg &yseg = ysegs[size_t(leaf - segs) + j];
				seg_t *seg = &leaf[j];
				seg->v1 = &level.vertexes[yseg.v1];
				if (j == 0)
					leaf[count - 1].v2 = seg->v1;
				else
					leaf[j - 1].v2 = seg->v1;
				seg->partner = yseg.v2 == NO_INDEX ? nullptr : &segs[yseg.v2];
				if (yseg.line == nolines)
				{
					seg->linedef = nullptr;
					seg->sidedef = nullptr;
					seg->frontsector = seg->backsector = leaf[0].frontsector;
				}
				else
				{
					P_SetSegLine(seg, &level.lines[yseg.line], yseg.side);
				}
			}
		}
	}

	nodes = new node_t[numnodesread]();
	numnodes = int(numnodesread);
	for (uint32_t i = 0; i < numnodesread; i++)
	{
		const FYNode &ynode = ynodes[i];
		node_t &node = nodes[i];
		node.x = ynode.x;
		node.y = ynode.y;
		node.dx = ynode.dx;
		node.dy = ynode.dy;
		for (int j = 0; j < 2; j++)
		{
			for (int k = 0; k < 4; k++)
				node.bbox[j][k] = ynode.bbox[j][k];
			const uint32_t child = ynode.children[j];
			if (child & LEAF_BIT)
				node.children[j] = LeafChild(&subsectors[child & ~LEAF_BIT]);
			else
				node.children[j] = &nodes[child];
		}
	}
}

void P_LoadYNodes(FileReader &reader, uint32_t magic, bool linesSetByCaller)
{
	static const struct
	{
		uint32_t magic;
		int type;
		bool compressed;
	} kinds[] = {
		{MakeId('X', 'N', 'O', 'D'), 0, false}, {MakeId('X', 'G', 'L', 'N'), 1, false},
		{MakeId('X', 'G', 'L', '2'), 2, false}, {MakeId('X', 'G', 'L', '3'), 3, false},
		{MakeId('Y', 'N', 'O', 'D'), 0, true},  {MakeId('Y', 'G', 'L', 'N'), 1, true},
		{MakeId('Y', 'G', 'L', '2'), 2, true},  {MakeId('Y', 'G', 'L', '3'), 3, true},
	};
	for (const auto &kind : kinds)
	{
		if (kind.magic != magic)
			continue;
		if (kind.compressed)
		{
			FileReaderZ inflated(reader);
			LoadYNodes(inflated, kind.type, linesSetByCaller);
		}
		else
		{
			LoadYNodes(reader, kind.type, linesSetByCaller);
		}
		return;
	}
}
