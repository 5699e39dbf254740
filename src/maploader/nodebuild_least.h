#pragma once
// The node builder as level setup calls it: a builder made from the level's
// vertices, sides and lines, then extracted into the level's BSP arrays.
// This least builder makes one seg per side and puts every seg in one
// subsector with no nodes: right for a convex single-room map, a
// placeholder for any other until the partitioning builder replaces it.

#include <cstdint>

#include "core/tarray.h"
#include "maploader/r_defs.h"

class FNodeBuilder
{
public:
	struct FLevel
	{
		vertex_t *Vertices = nullptr;
		int NumVertices = 0;
		side_t *Sides = nullptr;
		int NumSides = 0;
		line_t *Lines = nullptr;
		int NumLines = 0;
		// The bounds of every line's vertices, 16.16 fixed point.
		int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

		void FindMapBounds();
	};

	// A polyobject's start spot or anchor, 16.16 fixed point.
	struct FPolyStart
	{
		int polynum;
		int32_t x, y;
	};

	FNodeBuilder(FLevel &level, TArray<FPolyStart> &polyspots, TArray<FPolyStart> &anchors, bool makeGLNodes);
	~FNodeBuilder();
	FNodeBuilder(const FNodeBuilder &) = delete;
	FNodeBuilder &operator=(const FNodeBuilder &) = delete;

	// Replaces the four arrays; the caller owns them afterwards.
	void Extract(node_t *&outNodes, int &nodeCount, seg_t *&outSegs, int &segCount, subsector_t *&outSubs,
	    int &subCount, TArray<vertex_t> &outVerts);
	// For each vertex of the level before the build, its number after it;
	// the caller owns the table (array new) and the builder keeps none.
	int *GetOldVertexTable();

private:
	FLevel &Level;
	int *OldVertexTable = nullptr;
};
