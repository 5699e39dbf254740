#pragma once
// Portals: the sky and stacked-sector views of a sector plane, the line
// portals, and the linked portal groups that join areas of a map into one
// space. Until the portal set-up of a level builds them, a level has one
// group, no line portals and no linked sector portals; the records below are
// what the play simulation reads of them.

#include <cstdint>

#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

class AActor;
struct line_t;
struct portnode_t;
struct sector_t;

// Kinds of sector portal (FSectorPortal::mType).
enum
{
	SectorPortalSkyViewpoint = 0,
	SectorPortalStacked = 1,
	SectorPortalPortal = 2,
	SectorPortalLinked = 3,
	SectorPortalPlane = 4,
	SectorPortalHorizon = 5,
};

// Bits of a sector plane's Flags that decide whether its portal lets actors
// pass: a linked portal lets them when the plane's flags masked with
// PLANEF_PORTALMASK equal PLANEF_LINKED.
enum : uint32_t
{
	PLANEF_NOPASS = 0x10,
	PLANEF_DISABLED = 0x40,
	PLANEF_OBSTRUCTED = 0x80,
	PLANEF_LINKED = 0x100,
	PLANEF_PORTALMASK = 0x1D0,
};

// Bits of FSectorPortal::mFlags.
enum
{
	// The portal shows only where the plane shows the sky.
	PORTSF_SKYFLATONLY = 1,
};

// One entry of the level's sector portal table; the order of the fields is
// what scripts see.
struct FSectorPortal
{
	int mType = SectorPortalSkyViewpoint;
	int mFlags = 0;
	int mPartner = 0;  // the entry paired with this one by the portal set-up
	int mPlane = 0;    // 0 floor, 1 ceiling
	sector_t *mOrigin = nullptr;
	sector_t *mDestination = nullptr;
	DVector2 mDisplacement;  // added to a position here, the position beyond
	double mPlaneZ = 0;      // the height of the plane a linked portal lies in
	// The skybox viewpoint actor of the portal.
	TGCPtr<AActor> mSkybox;
};

// The sky viewpoint entry of the actor, appended on first use; 1 (the
// default sky) for none.
unsigned P_GetSkyboxPortal(AActor *actor);
// Appends an entry of that kind on the plane from one sector to another.
unsigned P_GetPortal(int type, int plane, sector_t *orgsec, sector_t *destsec, const DVector2 &displacement);
// Appends the stacked-sector entry of a stack point, whose target is the
// point in the sector that owns the portal.
unsigned P_GetStackPortal(AActor *point, int plane);
// Empties the table down to the two default skies every level has.
void P_ResetSectorPortals();

template<> struct IsRelocatable<FSectorPortal> : std::true_type {};

// Kinds of line portal (FLinePortal::mType).
enum
{
	PORTT_VISUAL = 0,
	PORTT_TELEPORT = 1,
	PORTT_INTERACTIVE = 2,
	PORTT_LINKED = 3,
};

// Bits of FLinePortal::mFlags.
enum
{
	PORTF_VISIBLE = 0x1,
	PORTF_PASSABLE = 0x2,
};

struct FLinePortal
{
	line_t *mOrigin = nullptr;
	line_t *mDestination = nullptr;
	DVector2 mDisplacement;
	int mType = PORTT_VISUAL;
	int mFlags = 0;
	// The turn in degrees from the origin line to the destination line,
	// with its sine and cosine; 0 for a portal that does not turn.
	double mRotation = 0;
	double mRotationSin = 0;
	double mRotationCos = 0;
	// The actors whose sprites must also be drawn through this portal.
	portnode_t *lineportal_thinglist = nullptr;
};

template<> struct IsRelocatable<FLinePortal> : std::true_type {};

// Indexed by a line's portalindex; an index not below the size means none.
extern TArray<FLinePortal> linePortals;

// Whether the line lies behind the portal's line as seen from the view
// point: on the view's side of it. partial: only when wholly behind;
// samebehind: an end on the portal's line counts as behind.
bool P_ClipLineToPortal(line_t *line, line_t *portal, DVector2 view, bool partial = true, bool samebehind = true);

// The offsets between linked portal groups: getOffset(a, b) added to a
// position in group a gives the position as group b sees it. Until linked
// portals are built every level has one group, and every offset is zero.
struct FDisplacementTable
{
	TArray<DVector2> data;   // size * size entries, a + size * b
	int size = 1;

	// count groups, every offset zero.
	void Create(int count);
	DVector2 getOffset(int fromgroup, int togroup) const
	{
		if (fromgroup == togroup || fromgroup < 0 || togroup < 0 || fromgroup >= size || togroup >= size ||
		    data.Size() == 0)
			return DVector2(0., 0.);
		return data[fromgroup + size * togroup];
	}
	DVector2 &operator()(int fromgroup, int togroup) { return data[fromgroup + size * togroup]; }
};
extern FDisplacementTable Displacements;

// The point reached from (x, y) by (dx, dy), through the linked line portals
// on the way. Until line portals exist, the plain sum.
DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy);
// What the portal blockmap knows of one blockmap cell.
struct FPortalCell
{
	bool touchesPortalLines = false; // this cell or an edge neighbour holds portal lines
	bool hasLinkedPortals = false;
	TArray<line_t *> portalLines;
};

template<> struct IsRelocatable<FPortalCell> : std::true_type {};

// One cell per blockmap cell, in the blockmap's order; empty until the
// level's portals are set up.
struct FPortalBlockmap
{
	TArray<FPortalCell> data;
	int dx = 0, dy = 0;             // width and height in cells
	bool anyPortalLines = false;
	bool anyLinkedSectorPortals = false;
	bool anyLinkedPolyPortals = false;

	void Clear();
	// Null outside the grid.
	FPortalCell *Cell(int x, int y)
	{
		if (x < 0 || y < 0 || x >= dx || y >= dy || data.Size() == 0)
			return nullptr;
		return &data[unsigned(x + y * dx)];
	}
};
extern FPortalBlockmap PortalBlockmap;

// Bits of an FPortalGroupArray entry besides the group number.
enum : uint16_t
{
	PortalGroupLower = 0x4000, // reached downward through a floor portal
	PortalGroupUpper = 0x8000, // reached upward through a ceiling portal
	PortalGroupMask = 0x3FFF,
};

// The groups a box reaches, as P_CollectConnectedGroups found them. The
// first four entries need no allocation.
class FPortalGroupArray
{
public:
	enum
	{
		CollectLinesOnly = 0,
		CollectAtPosition = 1, // also the floor and ceiling portals above and below the position
		CollectFull3D = 2,
	};

	explicit FPortalGroupArray(int collectionmethod = CollectLinesOnly) : collectMethod(collectionmethod) {}

	void Clear()
	{
		inlineCount = 0;
		overflow.Clear();
		filled = false;
	}
	unsigned Size() const { return inlineCount + overflow.Size(); }
	void Add(uint16_t entry)
	{
		if (inlineCount < 4)
			inlineEntries[inlineCount++] = entry;
		else
			overflow.Push(entry);
	}
	uint16_t operator[](unsigned index) const { return index < 4 ? inlineEntries[index] : overflow[index - 4]; }
	// Frees the storage of the entries past the fourth.
	void FreeOverflow()
	{
		overflow.Clear();
		overflow.ShrinkToFit();
	}

	bool filled = false;
	int collectMethod;

private:
	uint16_t inlineEntries[4] = {};
	uint8_t inlineCount = 0;
	TArray<uint16_t> overflow;
};

// Adds to out every group other than startgroup that a square box of
// half-width radius around position reaches through linked portals, top
// being the box's top; marks out filled. True when a group was added.
bool P_CollectConnectedGroups(int startgroup, const DVector3 &position, double upperz, double checkradius,
    FPortalGroupArray &out);

// Move a position and a height through the line's portal to the far side,
// in place. A line without a portal leaves them. A portal that does not turn
// moves positions by its displacement; one that turns turns them about its
// line's first vertex onto its destination's second. Heights stay.
void P_TranslatePortalXY(const line_t *src, double &x, double &y);
void P_TranslatePortalZ(const line_t *src, double &z);

// Finishes the portals of a new level once its polyobjects exist: links,
// portal groups and displacements.
void P_FinalizePortals();
// Forgets the portals of the level being freed.
void P_ClearPortals();
// Turn a velocity and an angle through the line's portal by its rotation,
// in place; a portal that leads nowhere turns nothing.
void P_TranslatePortalVXVY(const line_t *src, double &vx, double &vy);
void P_TranslatePortalAngle(const line_t *src, DAngle &angle);
