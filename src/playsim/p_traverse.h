#pragma once
// Walking a 2D segment through the blockmap: every line and actor box it
// crosses, handed out nearest first. Aiming, use actions, sliding and the
// hitscan tracer stand on it.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/vectors.h"

class AActor;
class FBlockThingsIterator;
struct line_t;

// Every side test of a traversal or an opening allows this much slack.
constexpr double EQUAL_EPSILON = 1 / 65536.;

struct divline_t
{
	double x, y;
	double dx, dy;
};

// A line's divline: its first vertex and its delta.
divline_t P_LineDivline(const line_t *line);

// 1 when the point lies on the back (left) side of the divline, beyond the
// slack; 0 on it or in front.
inline int P_PointOnDivlineSide(double px, double py, const divline_t *line)
{
	return (py - line->y) * line->dx + (line->x - px) * line->dy > EQUAL_EPSILON;
}

// The fraction along v2 where it crosses v1; 0 for parallel divlines.
double P_InterceptVector(const divline_t *v2, const divline_t *v1);

// An octagonal estimate of the length of (dx, dy).
int P_AproxDistance(int dx, int dy);

struct intercept_t
{
	double fraction; // 0 at the segment's start, 1 at its end
	bool isLine;
	bool done;     // already handed out by Next
	union
	{
		AActor *thing;
		line_t *line;
	} d;
};

// Every traversal appends to one store and cuts it back when it ends, so
// traversals nest like a stack. Entries live in fixed blocks that are never
// moved: an entry a caller holds stays valid while a nested traversal grows
// the store past its capacity.
class FInterceptStore
{
public:
	static constexpr unsigned BlockSize = 128;

	FInterceptStore() { AddBlock(); }

	unsigned Size() const { return count; }
	unsigned Capacity() const { return unsigned(blocks.size()) * BlockSize; }
	intercept_t &operator[](unsigned index) { return blocks[index / BlockSize][index % BlockSize]; }
	void Push(const intercept_t &entry)
	{
		if (count == Capacity())
			AddBlock();
		(*this)[count++] = entry;
	}
	// Keeps the storage for the next traversal.
	void Clamp(unsigned size)
	{
		if (size < count)
			count = size;
	}

private:
	void AddBlock() { blocks.push_back(std::make_unique<intercept_t[]>(BlockSize)); }

	std::vector<std::unique_ptr<intercept_t[]>> blocks;
	unsigned count = 0;
};

enum
{
	TRAVERSE_LINES = 1,
	TRAVERSE_THINGS = 2,
	TRAVERSE_COMPAT = 4,  // the old diagonal box test, under compat_hitscan
	TRAVERSE_DELTA = 8,   // the end point is given relative to the start
};

class FPathTraverse
{
public:
	static FInterceptStore intercepts;

	FPathTraverse(double x1, double y1, double x2, double y2, int flags, double startfrac = 0)
	{
		init(x1, y1, x2, y2, flags, startfrac);
	}
	virtual ~FPathTraverse();
	FPathTraverse(const FPathTraverse &) = delete;
	FPathTraverse &operator=(const FPathTraverse &) = delete;

	virtual void AddLineIntercepts(int bx, int by);
	virtual void AddThingIntercepts(int bx, int by, FBlockThingsIterator &it, bool compatible);

	intercept_t *Next();
	// Continues the trace behind a passable line portal crossed from its
	// front: 0 when the intercept is no such crossing, else 1 for a linked
	// portal and -1 for another kind. The optional point moves along.
	int PortalRelocate(intercept_t *in, int flags, DVector3 *optpos = nullptr);
	// Restarts the same segment shifted by the displacement.
	void PortalRelocate(const DVector2 &displacement, int flags, double hitfrac);

	const divline_t &Trace() const { return trace; }
	double StartFraction() const { return startFrac; }

protected:
	FPathTraverse() = default;
	void init(double x1, double y1, double x2, double y2, int flags, double startfrac = 0);

	divline_t trace;
	double startFrac = 0;
	unsigned interceptIndex = 0;
};
