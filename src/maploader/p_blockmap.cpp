// The blockmap: loaded from the map when it can be trusted, else built.

#include "maploader/p_blockmap.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/maplumps.h"
#include "maploader/p_setup.h"
#include "objects/dargs.h"

CVAR(Bool, genblockmap, false, CVF_SERVERINFO | CVF_GLOBAL)

int32_t *blockmaplump;
int32_t *blockmap;
double bmaporgx, bmaporgy;
int bmapwidth, bmapheight;
FBlockNode **blocklinks;

namespace
{

constexpr int BLOCKSHIFT = 7; // 128 map units a cell
// Offsets are 16-bit: a lump of 65536 entries or more cannot be addressed.
constexpr long MAX_BLOCKMAP_SIZE = 0x1FFFF;
constexpr long BLOCKMAP_HEADER_SIZE = 8;
constexpr int PACK_BUCKETS = 4096;

using CellLists = std::vector<std::vector<int32_t>>;

int64_t FloorDiv(int64_t a, int64_t b)
{
	const int64_t q = a / b;
	return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The cell, along one axis, where a line from (a1, b1) with deltas (da, db)
// crosses the grid line b = boundary; all relative to the grid's origin.
// The crossing is exact: a rounded one can fall a fraction of a unit into
// the neighbouring cell and leave out a corner that the line cuts.
int CrossingCell(int a1, int b1, int da, int db, int boundary)
{
	const int64_t num = int64_t(a1) * db + int64_t(boundary - b1) * da;
	return int(FloorDiv(num, int64_t(db) << BLOCKSHIFT));
}

void SetBlockMapLump(const std::vector<int32_t> &entries)
{
	P_FreeBlockMap();
	blockmaplump = new int32_t[entries.size()];
	std::copy(entries.begin(), entries.end(), blockmaplump);
}

// The 16-bit lump widened: the origin signed, the size and everything after
// it unsigned, but 0xFFFF, the end of a list, is -1.
std::vector<int32_t> WidenBlockMap(const TArray<uint8_t> &data)
{
	std::vector<int32_t> entries(data.Size() / 2);
	for (size_t i = 0; i < entries.size(); i++)
	{
		const uint8_t *p = &data[unsigned(i * 2)];
		if (i < 2)
			entries[i] = LumpShort(p);
		else if (i >= 4 && LumpUShort(p) == 0xFFFF)
			entries[i] = -1;
		else
			entries[i] = LumpUShort(p);
	}
	return entries;
}

// The cells a line passes through, from its first vertex to its second, as
// the grid's integer arithmetic traces it.
class FLineTracer
{
public:
	FLineTracer(CellLists &cells, int width, int minx, int miny) : Cells(cells), Width(width), MinX(minx), MinY(miny) {}

	void Trace(int line, int x1, int y1, int x2, int y2)
	{
		Line = line;
		const int dx = x2 - x1, dy = y2 - y1;
		int bx = (x1 - MinX) >> BLOCKSHIFT, by = (y1 - MinY) >> BLOCKSHIFT;
		const int bx2 = (x2 - MinX) >> BLOCKSHIFT, by2 = (y2 - MinY) >> BLOCKSHIFT;
		if (bx == bx2 && by == by2)
		{
			Add(bx, by);
		}
		else if (by == by2)
		{
			for (int x = std::min(bx, bx2); x <= std::max(bx, bx2); x++)
				Add(x, by);
		}
		else if (bx == bx2)
		{
			for (int y = std::min(by, by2); y <= std::max(by, by2); y++)
				Add(bx, y);
		}
		else
		{
			TraceDiagonal(x1 - MinX, y1 - MinY, dx, dy, bx, by, bx2, by2);
		}
	}

private:
	void Add(int x, int y) { Cells[size_t(y) * size_t(Width) + size_t(x)].push_back(Line); }

	// Keeps a computed stop between the current cell and the end cell, so
	// that no rounding can step past the end.
	static int Clamp(int stop, int from, int to)
	{
		return std::clamp(stop, std::min(from, to), std::max(from, to));
	}

	void TraceDiagonal(int x1, int y1, int dx, int dy, int bx, int by, int bx2, int by2)
	{
		const int xchange = dx < 0 ? -1 : 1, ychange = dy < 0 ? -1 : 1;
		int adx = abs(dx);
		const int ady = abs(dy);
		if (adx == ady)
		{
			// A 45-degree line: the axis whose cell edge is nearer to the
			// start decides which way it is traced.
			int xb = x1 & 127, yb = y1 & 127;
			if (dx < 0)
				xb = 128 - xb;
			if (dy < 0)
				yb = 128 - yb;
			if (xb < yb)
				adx--;
		}
		if (adx >= ady)
		{
			// The row's far edge: its top going up, its bottom going down.
			const int yadd = dy < 0 ? 0 : 128;
			do
			{
				int stop = CrossingCell(x1, y1, dx, dy, (by << BLOCKSHIFT) + yadd);
				stop = Clamp(stop, bx, bx2);
				for (; bx != stop; bx += xchange)
					Add(bx, by);
				Add(bx, by);
				by += ychange;
			} while (by != by2);
			for (; bx != bx2; bx += xchange)
				Add(bx, by);
			Add(bx, by);
		}
		else
		{
			const int xadd = dx < 0 ? 0 : 128;
			do
			{
				int stop = CrossingCell(y1, x1, dy, dx, (bx << BLOCKSHIFT) + xadd);
				stop = Clamp(stop, by, by2);
				for (; by != stop; by += ychange)
					Add(bx, by);
				Add(bx, by);
				bx += xchange;
			} while (bx != bx2);
			for (; by != by2; by += ychange)
				Add(bx, by);
			Add(bx, by);
		}
	}

	CellLists &Cells;
	int Width, MinX, MinY;
	int Line = 0;
};

// Header, offset table and lists; identical lists are stored once.
std::vector<int32_t> P_PackBlockMap(const std::vector<int32_t> &header, const CellLists &cells)
{
	std::vector<int32_t> out(header);
	out.resize(header.size() + cells.size());
	std::vector<std::vector<size_t>> buckets(PACK_BUCKETS);
	for (size_t i = 0; i < cells.size(); i++)
	{
		uint32_t hash = 0;
		for (int32_t line : cells[i])
			hash = (hash * 12235 + uint32_t(line)) & 0xFFFF;
		std::vector<size_t> &bucket = buckets[hash & (PACK_BUCKETS - 1)];
		int32_t &offset = out[header.size() + i];
		auto same = std::find_if(bucket.rbegin(), bucket.rend(), [&](size_t j) { return cells[j] == cells[i]; });
		if (same != bucket.rend())
		{
			offset = out[header.size() + *same];
			continue;
		}
		offset = int32_t(out.size());
		out.push_back(0);
		out.insert(out.end(), cells[i].begin(), cells[i].end());
		out.push_back(-1);
		bucket.push_back(i);
	}
	return out;
}

bool UseBlockMapLump(long size)
{
	// A lump too short for its header is as good as none.
	return !ForceNodeBuild && !genblockmap && size <= MAX_BLOCKMAP_SIZE && size >= BLOCKMAP_HEADER_SIZE
	    && (Args == nullptr || Args->CheckParm("-blockmap") == 0);
}

} // namespace

void P_FreeBlockMap()
{
	delete[] blockmaplump;
	blockmaplump = nullptr;
	blockmap = nullptr;
	delete[] blocklinks;
	blocklinks = nullptr;
	bmapwidth = bmapheight = 0;
}

bool P_VerifyBlockMap(int count)
{
	const int width = blockmaplump[2], height = blockmaplump[3];
	const unsigned numlines = level.lines.Size();
	auto fail = [](const char *message) {
		Printf(MSG_HIGH, "%s", message);
		return false;
	};
	// A grid without cells holds no line.
	if (width == 0 || height == 0)
		return fail("P_VerifyBlockMap: block offset overflow\n");
	for (int y = 0; y < height; y++)
	{
		for (int x = 0; x < width; x++)
		{
			const int64_t slot = 4 + int64_t(y) * width + x;
			if (slot >= count)
				return fail("P_VerifyBlockMap: block offset overflow\n");
			const int32_t offset = blockmaplump[slot];
			if (offset < 4 || offset >= count)
				return fail("P_VerifyBlockMap: list offset overflow\n");
			const int32_t *list = blockmaplump + offset, *end = blockmaplump + count;
			const int32_t *last = std::find(list, end, -1);
			if (last == end)
				return fail("P_VerifyBlockMap: open blocklist\n");
			if (*list != 0)
				return fail("P_VerifyBlockMap: first entry is not 0.\n");
			for (; list != last; list++)
			{
				if (uint32_t(*list) >= numlines)
					return fail("P_VerifyBlockMap: index >= numlines\n");
			}
		}
	}
	return true;
}

void P_BuildBlockMap()
{
	P_FreeBlockMap();
	if (level.vertexes.Size() == 0)
		return;
	// The grid spans the vertices, used or not: one far vertex would ask for
	// a grid of billions of cells. Inside 16.16 range it is at most 513
	// cells a side.
	for (unsigned i = 0; i < level.vertexes.Size(); i++)
	{
		const vertex_t &v = level.vertexes[i];
		if (!InFixedRange(v.x) || !InFixedRange(v.y))
			I_Error("Vertex %d (%f, %f) is outside the blockmap's range\n", int(i), v.x, v.y);
	}
	int minx = int(level.vertexes[0].x), maxx = minx;
	int miny = int(level.vertexes[0].y), maxy = miny;
	for (const vertex_t &v : level.vertexes)
	{
		minx = std::min(minx, int(v.x));
		maxx = std::max(maxx, int(v.x));
		miny = std::min(miny, int(v.y));
		maxy = std::max(maxy, int(v.y));
	}
	const int width = ((maxx - minx) >> BLOCKSHIFT) + 1, height = ((maxy - miny) >> BLOCKSHIFT) + 1;

	CellLists cells(size_t(width) * size_t(height));
	FLineTracer tracer(cells, width, minx, miny);
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		const line_t &ld = level.lines[i];
		tracer.Trace(int(i), int(ld.v1->x), int(ld.v1->y), int(ld.v2->x), int(ld.v2->y));
	}
	SetBlockMapLump(P_PackBlockMap({minx, miny, width, height}, cells));
}

int32_t *P_LoadBlockMap(MapData *map)
{
	const long size = map->Size(ML_BLOCKMAP);
	bool loaded = false;
	if (UseBlockMapLump(size))
	{
		SetBlockMapLump(WidenBlockMap(ReadMapLump(map, ML_BLOCKMAP)));
		loaded = P_VerifyBlockMap(int(size / 2));
	}
	if (!loaded)
	{
		DPrintf(4, "Generating BLOCKMAP\n");
		P_BuildBlockMap();
	}
	return P_InitBlockMapGlobals();
}

int32_t *P_InitBlockMapGlobals()
{
	if (blockmaplump == nullptr)
		return nullptr;

	bmaporgx = blockmaplump[0];
	bmaporgy = blockmaplump[1];
	bmapwidth = blockmaplump[2];
	bmapheight = blockmaplump[3];
	blocklinks = new FBlockNode *[size_t(bmapwidth) * size_t(bmapheight)]();
	blockmap = blockmaplump + 4;
	return blockmap;
}
