#pragma once
// Polyobjects: movable groups of lines.

#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

class DInterpolation;
struct line_t;
struct side_t;
struct vertex_t;

struct FPolyObj
{
	// The distinct lines of the polyobject's sides.
	TArray<line_t *> wallLines;
	// The distinct vertices of its lines, in the level's vertex array.
	TArray<vertex_t *> Vertices;
	// The spot it turns around.
	DVector2 CenterSpot;
	// The interpolation of the polyobject's movement, if one runs.
	TGCPtr<DInterpolation> interpolation;
	// Stamps the polyobject as walked by one pass of a blockmap walk.
	int validcount = 0;

	// Unlinks every polyobject from the subsectors it was linked into, so
	// that the next frame links them anew.
	static void ClearAllSubsectorLinks();
	// The same for this polyobject, after it moved or was drawn elsewhere.
	void ClearSubsectorLinks();
	// The interpolation of its movement, shared with its other owners and
	// holding one more reference.
	DInterpolation *SetInterpolation();
	// Releases one reference of the interpolation; never destroys it.
	void StopInterpolation();
};

// One entry of a blockmap cell's polyobject list. An unlinked polyobject
// leaves its entries with a null owner, which later links reuse.
struct FPolyBlockLink
{
	FPolyObj *polyobj = nullptr;
	FPolyBlockLink *prev = nullptr;
	FPolyBlockLink *next = nullptr;
};

// One list head per blockmap cell, in the blockmap's order; null while the
// level has no polyobjects.
extern FPolyBlockLink **PolyBlockMap;

// How often the links were cleared, of all polyobjects or of one. Until
// polyobjects are linked into subsectors there is nothing else to clear.
extern int po_SubsectorLinkClears;

// The map's polyobjects.
extern FPolyObj *polyobjs;
extern int po_NumPolyobjs;

// A polyobject anchor or start spot of the map's things, for building the
// polyobjects. Spawning puts each at the head of polyspawns, so the list
// runs from the last spot spawned to the first; the records are owned by
// the list.
struct FPolySpawnRecord
{
	FPolySpawnRecord *next = nullptr;
	DVector2 pos;
	int16_t angle = 0;  // the polyobject's number
	int16_t type = 0;   // 11 anchor, 12 start spot, 13 crushing, 14 hurting
};
extern FPolySpawnRecord *polyspawns;

// Builds the polyobjects of a new level from their anchors and start spots.
void PO_Init();
// Links every polyobject into the subsectors it covers, for the renderer.
void PO_LinkToSubsectors();
// One straight piece of a polyobject side, clipped to a subsector: its ends
// and the side it shows.
struct FPolySeg
{
	DVector2 v1;
	DVector2 v2;
	side_t *wall = nullptr;
};
