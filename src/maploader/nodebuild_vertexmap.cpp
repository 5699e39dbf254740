// The node builder's vertex lookups: a grid of 256-unit blocks for whole
// levels, a plain scan for the few vertices of a mini-BSP.

#include <cassert>

#include "maploader/nodebuild.h"

namespace
{
// Close lookups merge within 5 units; a vertex is filed in every block its
// square of 6 touches, so the block of any point within 5 holds it.
constexpr int64_t CLOSE_ENOUGH = 5;
constexpr int64_t FILE_MARGIN = 6;

bool IsClose(const FNodeBuilder::FPrivVert &a, const FNodeBuilder::FPrivVert &b)
{
	const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
	return dx >= -CLOSE_ENOUGH && dx <= CLOSE_ENOUGH && dy >= -CLOSE_ENOUGH && dy <= CLOSE_ENOUGH;
}

// Blocks covering the extent; a full-range map spans 0xFFFF0000 fixed units,
// so the span is taken in 64 bits.
unsigned BlockCount(int32_t min, int32_t max)
{
	const int64_t span = int64_t(max) - min + 1;
	return unsigned((span + FNodeBuilder::FVertexMap::BLOCK_SIZE - 1) >> FNodeBuilder::FVertexMap::BLOCK_SHIFT);
}
} // namespace

FNodeBuilder::FVertexMap::FVertexMap(FNodeBuilder &builder, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy)
	: MyBuilder(builder), MinX(minx), MinY(miny)
{
	assert(maxx >= minx && maxy >= miny);
	BlocksWide = BlockCount(minx, maxx);
	BlocksTall = BlockCount(miny, maxy);
	MaxX = int64_t(MinX) + int64_t(BlocksWide) * BLOCK_SIZE - 1;
	MaxY = int64_t(MinY) + int64_t(BlocksTall) * BLOCK_SIZE - 1;
	VertexGrid.reset(new TArray<int>[size_t(BlocksWide) * BlocksTall]);
}

unsigned FNodeBuilder::FVertexMap::GetBlock(int32_t x, int32_t y) const
{
	assert(x >= MinX && x <= MaxX && y >= MinY && y <= MaxY);
	// Unsigned differences: the span may not fit a signed 32-bit value.
	return ((uint32_t(x) - uint32_t(MinX)) >> BLOCK_SHIFT) + ((uint32_t(y) - uint32_t(MinY)) >> BLOCK_SHIFT) * BlocksWide;
}

int FNodeBuilder::FVertexMap::SelectVertexExact(FPrivVert &vert)
{
	const TArray<int> &block = VertexGrid[GetBlock(vert.x, vert.y)];
	const FPrivVert *vertices = MyBuilder.Vertices.Data();
	for (int index : block)
	{
		if (vertices[index].x == vert.x && vertices[index].y == vert.y)
			return index;
	}
	return InsertVertex(vert);
}

int FNodeBuilder::FVertexMap::SelectVertexClose(FPrivVert &vert)
{
	const TArray<int> &block = VertexGrid[GetBlock(vert.x, vert.y)];
	const FPrivVert *vertices = MyBuilder.Vertices.Data();
	for (int index : block)
	{
		if (IsClose(vertices[index], vert))
			return index;
	}
	return InsertVertex(vert);
}

int FNodeBuilder::FVertexMap::InsertVertex(FPrivVert &vert)
{
	vert.segsfrom = -1;
	vert.segsto = -1;
	const int vertnum = int(MyBuilder.Vertices.Push(vert));

	// The corners of the filing square, clamped to the grid.
	const auto clampX = [&](int64_t v) { return int32_t(v < MinX ? MinX : v > MaxX ? MaxX : v); };
	const auto clampY = [&](int64_t v) { return int32_t(v < MinY ? MinY : v > MaxY ? MaxY : v); };
	const int32_t minx = clampX(int64_t(vert.x) - FILE_MARGIN), maxx = clampX(int64_t(vert.x) + FILE_MARGIN);
	const int32_t miny = clampY(int64_t(vert.y) - FILE_MARGIN), maxy = clampY(int64_t(vert.y) + FILE_MARGIN);
	const unsigned blocks[4] = {GetBlock(minx, miny), GetBlock(maxx, miny), GetBlock(minx, maxy), GetBlock(maxx, maxy)};

	for (int i = 0; i < 4; i++)
	{
		bool seen = false;
		for (int j = 0; j < i; j++)
			seen = seen || blocks[j] == blocks[i];
		if (!seen)
			VertexGrid[blocks[i]].Push(vertnum);
	}
	return vertnum;
}

int FNodeBuilder::FVertexMapSimple::SelectVertexExact(FPrivVert &vert)
{
	const TArray<FPrivVert> &vertices = MyBuilder.Vertices;
	for (unsigned i = 0; i < vertices.Size(); i++)
	{
		if (vertices[i].x == vert.x && vertices[i].y == vert.y)
			return int(i);
	}
	return InsertVertex(vert);
}

int FNodeBuilder::FVertexMapSimple::SelectVertexClose(FPrivVert &vert)
{
	const TArray<FPrivVert> &vertices = MyBuilder.Vertices;
	for (unsigned i = 0; i < vertices.Size(); i++)
	{
		if (IsClose(vertices[i], vert))
			return int(i);
	}
	return InsertVertex(vert);
}

int FNodeBuilder::FVertexMapSimple::InsertVertex(FPrivVert &vert)
{
	vert.segsfrom = -1;
	vert.segsto = -1;
	return int(MyBuilder.Vertices.Push(vert));
}
