#pragma once
// The walks over the blockmap that every spatial query of the play
// simulation goes through. Their order is part of their contract: cells row
// by row from the lowest row, columns from the lowest; in a cell polyobject
// lines before the cell's own lines. Collision code stops at the first
// blocking line or actor, so the same order gives the same winner.

#include <cstdint>

#include "core/m_bbox.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "mapspecials/portal.h"
#include "objects/dobject.h"
#include "playsim/p_map.h"

class AActor;
struct FBlockNode;
struct FPolyBlockLink;
struct line_t;
struct sector_t;

// The cell of a map coordinate: truncated toward zero, so a point up to a
// cell left of or below the origin still falls into cell 0.
int BlockmapColumn(double x);
int BlockmapRow(double y);

// The next cell of a walk over columns minx..maxx and rows up to maxy, row by
// row; false after the last.
inline bool NextBlockmapCell(int &curx, int &cury, int minx, int maxx, int maxy)
{
	if (++curx > maxx)
	{
		curx = minx;
		if (++cury > maxy)
			return false;
	}
	return true;
}

class FBlockLinesIterator
{
public:
	// The cells from (minx, miny) to (maxx, maxy), both inclusive; a walk
	// of its own unless keepvalidcount continues the caller's.
	FBlockLinesIterator(int minx, int miny, int maxx, int maxy, bool keepvalidcount = false);
	explicit FBlockLinesIterator(const FBoundingBox &box);

	// Each line once per walk; null at the end.
	line_t *Next();

protected:
	FBlockLinesIterator() = default;
	void init(const FBoundingBox &box);
	void StartBlock(int x, int y);

	int minx = 0, maxx = -1;
	int miny = 0, maxy = -1;
	int curx = 0, cury = 0;
	FPolyBlockLink *polyLink = nullptr;
	int polyIndex = 0;
	const int32_t *list = nullptr;

	friend class FMultiBlockLinesIterator;
};

class FBlockThingsIterator
{
public:
	// An empty walk.
	FBlockThingsIterator();
	FBlockThingsIterator(int minx, int miny, int maxx, int maxy);
	explicit FBlockThingsIterator(const FBoundingBox &box);
	~FBlockThingsIterator();
	FBlockThingsIterator(const FBlockThingsIterator &) = delete;
	FBlockThingsIterator &operator=(const FBlockThingsIterator &) = delete;

	// Each actor once per walk; null at the end. With centeronly an actor
	// that spans cells comes only in the cell holding its centre.
	AActor *Next(bool centeronly = false);
	void ClearHash();
	// Narrows the walk to one cell, keeping the actors already returned.
	void SwitchBlock(int x, int y);
	// Gives the overflow list back for other walks to use; the walk must
	// be cleared before it goes on.
	void FreeHashOverflow();
#ifdef THYRREL_TEST_HOOKS
	// How many overflow lists the process has made so far.
	static unsigned OverflowListsMade();
#endif

protected:
	struct HashEntry
	{
		AActor *Actor;
		int Next;
	};

	void init(const FBoundingBox &box, bool clearhash);
	void StartBlock(int x, int y);
	// Whether the actor was returned already; remembers it if not.
	bool SeenBefore(AActor *actor);

	int minx = 0, maxx = -1;
	int miny = 0, maxy = -1;
	int curx = 0, cury = 0;
	FBlockNode *block = nullptr;

	static constexpr int HashBuckets = 32;
	static constexpr int FixedEntries = 10;
	int Buckets[HashBuckets];
	HashEntry FixedHash[FixedEntries];
	int NumFixedHash = 0;
	// Entries past the fixed ones, in a list lent to the walk when it first
	// needs one and given back, kept with its capacity, when it ends: walks
	// run every tic and must not allocate each time.
	TArray<HashEntry> *DynHash = nullptr;

	friend class FMultiBlockThingsIterator;
};

// The line walk repeated in every linked portal group that a box around a
// point reaches, each line reported with the point moved into its group.
class FMultiBlockLinesIterator
{
public:
	struct CheckResult
	{
		line_t *line;
		DVector3 Position;  // the third component is left as it was
		int portalflags;
	};

	// A radius of -1 stands for the origin's radius.
	FMultiBlockLinesIterator(FPortalGroupArray &check, AActor *origin, double checkradius = -1);
	FMultiBlockLinesIterator(FPortalGroupArray &check, double checkx, double checky, double checkz,
	    double checkh, double checkradius, sector_t *newsec);

	bool Next(CheckResult *item);
	void Reset();
	bool GoUp(double x, double y);
	bool GoDown(double x, double y);
	void startIteratorForGroup(int group);
	// Keeps the walk from going on through ceiling (floor) portals.
	void StopUp() { continueup = false; }
	void StopDown() { continuedown = false; }

	const FBoundingBox &Box() const { return bbox; }

private:
	// Restarts the walk beyond the current sector's plane portal while the
	// way on is open and the portal lets actors pass.
	bool GoThrough(int plane, bool &goon, int flags);

	FPortalGroupArray &checklist;
	DVector3 checkpoint;     // x, y and the search radius
	DVector2 offset;
	sector_t *startsector;
	sector_t *cursector;
	int16_t basegroup;
	int16_t portalflags = 0;
	int16_t index = -1;
	bool continueup = true;
	bool continuedown = true;
	FBlockLinesIterator blockIterator;
	FBoundingBox bbox;
};

// The actor walk repeated in every group of the list; an actor is returned
// once over the whole walk.
class FMultiBlockThingsIterator
{
public:
	struct CheckResult
	{
		AActor *thing;
		DVector3 Position;  // the check point in the actor's group; z the radius
		int portalflags;
	};

	// The flag is accepted and has no effect.
	FMultiBlockThingsIterator(FPortalGroupArray &check, AActor *origin, double checkradius = -1,
	    bool ignorerestricted = false);
	FMultiBlockThingsIterator(FPortalGroupArray &check, double checkx, double checky, double checkz,
	    double checkh, double checkradius, bool ignorerestricted, sector_t *newsec);

	bool Next(CheckResult *item);
	void Reset();
	void startIteratorForGroup(int group);
	// Gives the walk's hash overflow list back for other walks.
	void FreeHashOverflow() { blockIterator.FreeHashOverflow(); }

	const FBoundingBox &Box() const { return bbox; }

private:
	FPortalGroupArray &checklist;
	DVector3 checkpoint;
	int16_t basegroup;
	int16_t portalflags = 0;
	int16_t index = -1;
	FBlockThingsIterator blockIterator;
	FBoundingBox bbox;
};

// The script classes over the two portal-aware walks.
class DBlockLinesIterator : public DObject
{
	DECLARE_CLASS(DBlockLinesIterator, DObject)
public:
	DBlockLinesIterator(AActor *origin, double checkradius);
	DBlockLinesIterator(double x, double y, double z, double height, double radius, sector_t *sec);
	void OnDestroy() override;

	FPortalGroupArray check;
	FMultiBlockLinesIterator it;
	line_t *curline = nullptr;
	DVector3 position;       // the third component stays 0
	int portalflags = 0;
};

class DBlockThingsIterator : public DObject
{
	DECLARE_CLASS(DBlockThingsIterator, DObject)
	HAS_OBJECT_POINTERS
public:
	DBlockThingsIterator(AActor *origin, double checkradius, bool ignorerestricted);
	DBlockThingsIterator(double x, double y, double z, double height, double radius, bool ignorerestricted,
	    sector_t *sec);
	void OnDestroy() override;

	FPortalGroupArray check;
	FMultiBlockThingsIterator it;
	TGCPtr<AActor> thing;
	DVector3 position;
	int portalflags = 0;
};
