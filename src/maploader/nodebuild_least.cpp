/*
 * Stands in for the node builder without partitioning: it finds map bounds from the lines'
 * vertices, hands the caller an identity vertex table, and extracts one seg per side into a single
 * subsector with no nodes. Extract and GetOldVertexTable each pass ownership of new arrays to the
 * caller.
 */
#include "maploader/nodebuild_least.h"

#include "core/numconv.h"
#include "maploader/p_bsp.h"

void FNodeBuilder::FLevel::FindMapBounds()
{
	// With no lines or no vertices the bounds keep whatever they held.
	if (NumLines == 0 || NumVertices == 0)
		return;
	double minx = Vertices[0].x, maxx = minx;
	double miny = Vertices[0].y, maxy = miny;
	for (int i = 0; i < NumLines; i++)
	{
		for (const vertex_t *v : {Lines[i].v1, Lines[i].v2})
		{
			if (v->x < minx)
				minx = v->x;
			else if (v->x > maxx)
				maxx = v->x;
			if (v->y < miny)
				miny = v->y;
			else if (v->y > maxy)
				maxy = v->y;
		}
	}
	MinX = FloatToFixed(minx);
	MinY = FloatToFixed(miny);
	MaxX = FloatToFixed(maxx);
	MaxY = FloatToFixed(maxy);
}

// The vertices stay as they are, so every vertex keeps its number.
FNodeBuilder::FNodeBuilder(FLevel &level, TArray<FPolyStart> &, TArray<FPolyStart> &, bool) : Level(level)
{
	// At least one element is allocated, so an empty level still gets an array.
	OldVertexTable = new int[size_t(level.NumVertices > 0 ? level.NumVertices : 1)];
	for (int i = 0; i < level.NumVertices; i++)
		OldVertexTable[i] = i;
}

FNodeBuilder::~FNodeBuilder()
{
	delete[] OldVertexTable;
}

int *FNodeBuilder::GetOldVertexTable()
{
	int *table = OldVertexTable;
	// Cleared so the destructor leaves the caller's table alone; a second call returns null.
	OldVertexTable = nullptr;
	return table;
}

void FNodeBuilder::Extract(node_t *&outNodes, int &nodeCount, seg_t *&outSegs, int &segCount,
    subsector_t *&outSubs, int &subCount, TArray<vertex_t> &)
{
	// Counting first sizes the seg array exactly; with no sides one zeroed seg is still allocated
	// while segCount stays 0.
	int count = 0;
	for (int i = 0; i < Level.NumLines; i++)
	{
		for (int side = 0; side < 2; side++)
			if (Level.Lines[i].sidedef[side] != nullptr)
				count++;
	}
	outNodes = nullptr;
	nodeCount = 0;
	outSegs = new seg_t[size_t(count > 0 ? count : 1)]();
	segCount = count;
	int n = 0;
	for (int i = 0; i < Level.NumLines; i++)
	{
		line_t *line = &Level.Lines[i];
		for (int side = 0; side < 2; side++)
		{
			if (line->sidedef[side] == nullptr)
				continue;
			seg_t *seg = &outSegs[n++];
			// A back side runs the other way along its line.
			seg->v1 = side == 0 ? line->v1 : line->v2;
			seg->v2 = side == 0 ? line->v2 : line->v1;
			P_SetSegLine(seg, line, side);
		}
	}
	outSubs = new subsector_t[1]();
	subCount = 1;
	outSubs[0].firstseg = outSegs;
	outSubs[0].numsegs = uint32_t(count);
}
