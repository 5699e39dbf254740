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
enum : uint8_t
{
	LinePortalVisual = 0,      // only seen through
	LinePortalTeleport = 1,    // what crosses it goes on at the destination
	LinePortalInteractive = 2, // a teleport that, with a partner pointing back, lets actors interact across
	LinePortalLinked = 3,      // both sides are one space at a fixed offset
};

// Bits of FLinePortal::mFlags and mKindFlags.
enum : uint8_t
{
	PortalFlagVisible = 1,
	PortalFlagPassable = 2,
	PortalFlagSound = 4,
	PortalFlagInteractive = 8, // only while both ends point at each other
	PortalFlagPolyobj = 16,    // a polyobject carries an end: the turn is recomputed before use
};

// One portal line. The savegame writes the first seven fields; the turn and
// the actor links are rebuilt.
struct FLinePortal
{
	line_t *mOrigin = nullptr;
	line_t *mDestination = nullptr; // null when no line carries the destination ID
	DVector2 mDisplacement;         // linked: destination's v2 minus origin's v1
	uint8_t mType = LinePortalVisual;
	uint8_t mFlags = 0;
	uint8_t mKindFlags = 0; // what the kind gives; mFlags is derived from it
	uint8_t mHeightAlign = 0; // 0 none, 1 floors, 2 ceilings
	// The turn in degrees from the origin line to the destination line,
	// with its sine and cosine.
	double mRotation = 0;
	double mRotationSin = 0;
	double mRotationCos = 0;
	// The actors whose boxes touch the portal line; kept by actor linking.
	portnode_t *mActorLinks = nullptr;
};

template<> struct IsRelocatable<FLinePortal> : std::true_type {};

// Indexed by a line's portalindex; an index not below the size means none.
extern TArray<FLinePortal> linePortals;
// The linked records of linePortals, in table order.
extern TArray<FLinePortal *> linkedPortals;

// Creates the portal record(s) of a Line_SetPortal line at level start.
void P_SpawnLinePortal(line_t *line);
// Settles flags, kind and turn once every portal of the level exists.
void P_UpdatePortal(FLinePortal *port);
// Points the portals of the lines with thisid (or of line, for 0) at the
// line with destid; whether one changed.
bool P_ChangePortal(line_t *line, int thisid, int destid);
// Rebuilds linkedPortals from linePortals.
void P_CollectLinkedPortals();
// Recomputes the turn of a portal whose ends may have moved.
void RefreshPortalRotation(FLinePortal *port);

// Whether the line lies behind the portal's line as seen from the view
// point, so it must not be drawn in the view through that portal. The last
// two arguments are accepted for the renderer's calls and change nothing.
bool P_ClipLineToPortal(line_t *line, line_t *portal, DVector2 view, bool partial = true, bool samebehind = true);

// The offset between two linked portal groups, and how it was found.
struct FGroupOffset
{
	DVector2 offset;
	bool resolved = false;
	uint8_t chainPass = 0; // 0 taken from a portal, n derived in chaining pass n
};

template<> struct IsRelocatable<FGroupOffset> : std::true_type {};

// Entry (x, y), at x + dimension * y, added to a position expressed in group
// x gives the same place expressed in group y. Group 0 is the groupless
// rest of the map.
struct FDisplacementTable
{
	TArray<FGroupOffset> data;
	int dimension = 1;

	FDisplacementTable() { Reset(1); }
	// n groups (group 0 included), every entry zeroed.
	void Reset(int n);
	FGroupOffset &operator()(int x, int y) { return data[unsigned(x + dimension * y)]; }
	const FGroupOffset &operator()(int x, int y) const { return data[unsigned(x + dimension * y)]; }
	// (0, 0) from a group to itself, and for a group outside the table.
	DVector2 OffsetBetween(int from, int to) const
	{
		if (from == to || unsigned(from) >= unsigned(dimension) || unsigned(to) >= unsigned(dimension))
			return DVector2(0., 0.);
		return (*this)(from, to).offset;
	}
	// A polyobject carrying linked portals moved group g by delta.
	void ShiftGroup(int g, const DVector2 &delta);
};
extern FDisplacementTable Displacements;

// A set of group numbers.
class FPortalBits
{
public:
	void setSize(int num) { data.Resize(unsigned((num + 31) / 32)); clear(); }
	unsigned Capacity() const { return data.Max(); }
	void clear()
	{
		for (uint32_t &word : data)
			word = 0;
	}
	void setBit(int group)
	{
		if (unsigned(group) < data.Size() * 32u)
			data[unsigned(group) >> 5] |= 1u << (unsigned(group) & 31);
	}
	bool getBit(int group) const
	{
		return unsigned(group) < data.Size() * 32u && (data[unsigned(group) >> 5] & (1u << (unsigned(group) & 31)));
	}

private:
	TArray<uint32_t> data;
};

// The point reached from (x, y) by (dx, dy), carried through every linked
// line portal the path crosses.
DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy);

// What the portal blockmap knows of one blockmap cell.
struct FPortalCell
{
	bool touchesPortalLines = false; // this cell or an edge neighbour holds portal lines
	bool hasLinkedPortals = false;   // a linked line portal, or a line by a linked plane portal
	TArray<line_t *> portalLines;
};

template<> struct IsRelocatable<FPortalCell> : std::true_type {};

// One cell per blockmap cell, in the blockmap's order.
struct FPortalBlockmap
{
	TArray<FPortalCell> data;
	int dx = 0, dy = 0; // width and height in cells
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
// half-width checkradius around position reaches through linked portals,
// upperz being the box's top; marks out filled. True when a group was added.
// Its working sets are shared by all calls: not re-entrant.
bool P_CollectConnectedGroups(int startgroup, const DVector3 &position, double upperz, double checkradius,
    FPortalGroupArray &out);

// Carry a position, a velocity, an angle and a height through the line's
// portal, in place. A null line, a line without a portal or a portal
// without a destination leaves them.
void P_TranslatePortalXY(const line_t *src, double &x, double &y);
void P_TranslatePortalVXVY(const line_t *src, double &vx, double &vy);
void P_TranslatePortalAngle(const line_t *src, DAngle &angle);
void P_TranslatePortalZ(const line_t *src, double &z);

// Empties every portal table for a new level.
void P_ClearPortals();
// Finishes the portals of a new level once its specials and polyobjects
// exist: flags and turns, the portal blockmap, the groups and offsets.
void P_FinalizePortals();
// Divides the sectors into linked portal groups and fills Displacements.
void P_CreateLinkedPortals();
