#pragma once
// Polyobjects: groups of map lines that the play simulation moves and turns
// as one rigid body (sliding and swinging doors, turning bridges, crushers).
// The lines are drawn at an anchor somewhere out of the way and moved at
// level start to the spot where the polyobject stands in play.

#include <cstdint>

#include "core/m_bbox.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

class AActor;
class DInterpolation;
class DPolyAction;
struct FPolyNode;
struct line_t;
struct side_t;
struct subsector_t;
struct vertex_t;

struct FPolyObj
{
	TArray<side_t *> wallSides;       // in collection order
	TArray<line_t *> wallLines;       // the distinct lines of those sides, first seen first
	TArray<vertex_t *> wallVertices;  // the distinct vertices of those lines, v1 before v2
	TArray<DVector2> restOffsets;     // per vertex: its offset from position at angle 0
	TArray<DVector2> lastPositions;   // per vertex: where it stood before the last move or turn
	DVector2 position;                // the start spot, moved with the polyobject
	DVector2 centroid;                // the average of the vertex positions
	FBoundingBox extent;              // of every side line's vertices, in map units
	subsector_t *centroidSubsector = nullptr; // held the centroid at level start
	int mirrorNumber = 0;             // the polyobject that mirrors every action; 0 none
	DAngle angle;                     // the turn from the drawing, not normalised
	int number = 0;                   // the polyobject's tag
	int blockBox[4] = {};             // extent in blockmap cells: top, bottom, left, right
	int turnCount = 0;                // every rotation attempt counts
	int crushDamage = 0;              // 0 plain, 3 crushing and hurting
	bool hurtOnContact = false;
	bool blocked = false;             // stopped for good: no action starts without override
	uint8_t hasPortals = 0;           // 0 none, 1 a passable line portal, 2 a linked one
	int soundSequence = 0;
	FPolyNode *pieces = nullptr;      // its subsector pieces, made on demand for drawing
	TGCPtr<DPolyAction> specialdata;  // the running action, if any
	TGCPtr<DInterpolation> interpolation; // the vertex interpolation shared by its actions
	// Stamps the polyobject as walked by one pass of a blockmap walk.
	int validcount = 0;

	FPolyObj() { extent.Clear(); }

	// Enters it into PolyBlockMap over the cells its extent covers,
	// recomputing extent and blockBox.
	void LinkPolyobj();
	// Gives up its entry in every cell of blockBox.
	void UnLinkPolyobj();
	void CalcCenter();
	// Every line's derived data anew, then the centroid.
	void UpdateBBox();
	int GetMirror() const { return mirrorNumber; }

	// Movement, tried in full and undone when an actor blocks it; force
	// skips the actors (the savegame loader restoring a position).
	bool MovePolyobj(const DVector2 &delta, bool force = false);
	bool RotatePolyobj(DAngle delta, bool force = false);
	// Refreshes the displacements of the linked line portals it carries.
	void UpdateLinks();
	// The point of its sides nearest to p, and the side it lies on.
	void ClosestPoint(const DVector2 &p, DVector2 &out, side_t **side) const;

	// Its sides cut along the BSP into one piece per subsector it covers.
	void CreateSubsectorLinks();
	void ClearSubsectorLinks();
	static void ClearAllSubsectorLinks();

	// The interpolation of its movement, shared with its other owners and
	// holding one more reference.
	DInterpolation *SetInterpolation();
	// Releases one reference of the interpolation; never destroys it.
	void StopInterpolation();

	// Shifts vertices, last positions and line boxes, nothing else.
	void DoMovePolyobj(const DVector2 &delta);
	// Whether some actor blocks the side; those found are pushed, and hurt
	// where the polyobject's kind says.
	bool CheckMobjBlocking(side_t *side);
	void ThrustMobj(AActor *actor, side_t *side);
	// Floor and ceiling anew for the actors touching the box.
	void RecalcActorFloorCeil(const FBoundingBox &box) const;
};

// The first polyobject in table order with that number, or null.
FPolyObj *PO_GetPolyobj(int number);

// One straight piece of a polyobject side, clipped to a subsector: its ends
// and the side it shows.
struct FPolySeg
{
	DVector2 v1;
	DVector2 v2;
	side_t *wall = nullptr;
};

// One piece of a polyobject inside one subsector. Owned by the polyobject's
// piece list; also linked into the subsector's.
struct FPolyNode
{
	FPolyObj *owner = nullptr;
	FPolyNode *nextInLeaf = nullptr;
	FPolyNode *prevInLeaf = nullptr;
	subsector_t *leaf = nullptr;
	FPolyNode *nextOfOwner = nullptr;
	TArray<FPolySeg> segments;
};

// One entry of a blockmap cell's polyobject list. An unlinked polyobject
// leaves its entries with a null owner, which later links reuse; entries
// live until the level is freed.
struct FPolyBlockLink
{
	FPolyObj *polyobj = nullptr;
	FPolyBlockLink *prev = nullptr;
	FPolyBlockLink *next = nullptr;
};

// One list head per blockmap cell, in the blockmap's order; null while the
// level has no polyobjects.
extern FPolyBlockLink **PolyBlockMap;

#ifdef THYRREL_TEST_HOOKS
// How often the subsector links were cleared, of all polyobjects or of one.
extern int po_SubsectorLinkClears;
#endif

// The map's polyobjects, allocated with new[] by PO_Init and freed with the
// level.
extern FPolyObj *polyobjs;
extern int po_NumPolyobjs;
// The polyobjects as the collector's sector marker walks them.
extern const GC::FGeometryMarking PolyobjGeometryMarking;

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
// Cuts every polyobject without pieces into its subsector pieces, for the
// renderer and the automap.
void PO_LinkToSubsectors();
// The capacity of the lists every split reuses; it stops growing once the
// largest polyobject has been split.
unsigned PO_SplitListCapacity();
// Whether the polyobject exists and has a live action.
bool PO_Busy(int polynum);
