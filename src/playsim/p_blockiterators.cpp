// The single-group blockmap walks over lines and actors.

#include "playsim/p_blockiterators.h"

#include <cassert>
#include <memory>
#include <vector>

#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "playsim/actor.h"
#include "playsim/p_blocknode.h"
#include "swrenderer/view/r_viewpoint.h"

// Cells are 128 units wide, counted from bmaporgx. For example, x = bmaporgx + 300 gives 2.34,
// which truncates to column 2.
int BlockmapColumn(double x)
{
	return TruncToInt32((x - bmaporgx) / 128.);
}

int BlockmapRow(double y)
{
	return TruncToInt32((y - bmaporgy) / 128.);
}

namespace
{

// A cell outside the grid has no lists. A walk over a box reaching past the map treats such cells
// as empty.
bool ValidCell(int x, int y)
{
	return x >= 0 && y >= 0 && x < bmapwidth && y < bmapheight;
}

} // namespace

//===========================================================================
// Lines
//===========================================================================

FBlockLinesIterator::FBlockLinesIterator(int _minx, int _miny, int _maxx, int _maxy, bool keepvalidcount)
    : minx(_minx), maxx(_maxx), miny(_miny), maxy(_maxy)
{
	// ValidCountNext starts a new stamp, so lines marked by earlier walks count as unseen. Keeping
	// the old stamp instead skips every line the caller's walk already returned.
	if (!keepvalidcount)
		ValidCountNext();
	// The first cell is loaded at once, so the first Next call reads it directly.
	StartBlock(minx, miny);
}

FBlockLinesIterator::FBlockLinesIterator(const FBoundingBox &box)
{
	init(box);
}

void FBlockLinesIterator::init(const FBoundingBox &box)
{
	ValidCountNext();
	minx = BlockmapColumn(box.Left());
	maxx = BlockmapColumn(box.Right());
	miny = BlockmapRow(box.Bottom());
	maxy = BlockmapRow(box.Top());
	StartBlock(minx, miny);
}

void FBlockLinesIterator::StartBlock(int x, int y)
{
	curx = x;
	cury = y;
	if (ValidCell(x, y))
	{
		const int cell = y * bmapwidth + x;
		// The polyobject links of the cell are read first, and there are none when no polyobject
		// block map exists.
		polyLink = PolyBlockMap != nullptr ? PolyBlockMap[cell] : nullptr;
		polyIndex = 0;
		// The walk starts after the list's leading entry.
		list = blockmaplump + blockmap[cell] + 1;
	}
	else
	{
		polyLink = nullptr;
		list = nullptr;
	}
}

line_t *FBlockLinesIterator::Next()
{
	for (;;)
	{
		while (polyLink != nullptr)
		{
			FPolyObj *poly = polyLink->polyobj;
			if (poly != nullptr)
			{
				// polyIndex 0 means a polyobject is being entered. One already stamped in an
				// earlier cell of this walk is skipped whole.
				if (polyIndex == 0)
				{
					if (poly->validcount == validcount)
					{
						polyLink = polyLink->next;
						continue;
					}
					poly->validcount = validcount;
				}
				if (unsigned(polyIndex) < poly->wallLines.Size())
				{
					line_t *ld = poly->wallLines[unsigned(polyIndex++)];
					// The link moves on as soon as the last line is taken, before that line is
					// returned, so the next call resumes at the following polyobject. A polyobject
					// with no lines falls through to the link advance below.
					if (unsigned(polyIndex) >= poly->wallLines.Size())
					{
						polyLink = polyLink->next;
						polyIndex = 0;
					}
					if (ld->validcount != validcount)
					{
						ld->validcount = validcount;
						return ld;
					}
					continue;
				}
			}
			polyLink = polyLink->next;
			polyIndex = 0;
		}

		if (list != nullptr)
		{
			// Each cell's list ends at -1.
			while (*list != -1)
			{
				line_t *ld = &level.lines[unsigned(*list++)];
				if (ld->validcount != validcount)
				{
					ld->validcount = validcount;
					return ld;
				}
			}
		}

		// After the last cell, the walk returns null and stays at its end.
		if (!NextBlockmapCell(curx, cury, minx, maxx, maxy))
			return nullptr;
		StartBlock(curx, cury);
	}
}

//===========================================================================
// Actors
//===========================================================================

FBlockThingsIterator::FBlockThingsIterator()
{
	ClearHash();
}

FBlockThingsIterator::FBlockThingsIterator(int _minx, int _miny, int _maxx, int _maxy)
    : minx(_minx), maxx(_maxx), miny(_miny), maxy(_maxy)
{
	ClearHash();
	StartBlock(minx, miny);
}

FBlockThingsIterator::FBlockThingsIterator(const FBoundingBox &box)
{
	ClearHash();
	// The hash was just cleared, so init need not clear it again.
	init(box, false);
}

// Without clearhash, the actors already returned stay remembered, so a walk re-aimed at a new box
// still skips them.
void FBlockThingsIterator::init(const FBoundingBox &box, bool clearhash)
{
	minx = BlockmapColumn(box.Left());
	maxx = BlockmapColumn(box.Right());
	miny = BlockmapRow(box.Bottom());
	maxy = BlockmapRow(box.Top());
	if (clearhash)
		ClearHash();
	StartBlock(minx, miny);
}

namespace
{

// The overflow lists not lent to a walk. A list is made only when every
// made one is in use, so their number is the deepest nesting of crowded
// walks seen; they live for the process (never freed, reachable from here).
template<class Entry>
struct FBlockThingsOverflowPool
{
	// The pool owns the lists that are not lent; a lent list belongs to its walk until it is given
	// back.
	std::vector<std::unique_ptr<TArray<Entry>>> Free;
	unsigned Made = 0;

	static FBlockThingsOverflowPool &Get()
	{
		// The pool is never destroyed, so a walk that ends late in the process still has somewhere
		// to return its list.
		static auto *pool = new FBlockThingsOverflowPool;
		return *pool;
	}
};

} // namespace

FBlockThingsIterator::~FBlockThingsIterator()
{
	FreeHashOverflow();
}

void FBlockThingsIterator::ClearHash()
{
	// -1 marks an empty bucket chain. A lent overflow list is emptied but stays with the walk.
	for (int &head : Buckets)
		head = -1;
	NumFixedHash = 0;
	if (DynHash != nullptr)
		DynHash->Clear();
}

void FBlockThingsIterator::FreeHashOverflow()
{
	if (DynHash == nullptr)
		return;
	// The list is emptied before it goes back, so the next borrower starts with no stale entries.
	DynHash->Clear();
	FBlockThingsOverflowPool<HashEntry>::Get().Free.emplace_back(DynHash);
	DynHash = nullptr;
}

#ifdef THYRREL_TEST_HOOKS
unsigned FBlockThingsIterator::OverflowListsMade()
{
	return FBlockThingsOverflowPool<HashEntry>::Get().Made;
}
#endif

void FBlockThingsIterator::StartBlock(int x, int y)
{
	curx = x;
	cury = y;
	block = ValidCell(x, y) ? blocklinks[y * bmapwidth + x] : nullptr;
}

void FBlockThingsIterator::SwitchBlock(int x, int y)
{
	minx = maxx = x;
	miny = maxy = y;
	StartBlock(x, y);
}

bool FBlockThingsIterator::SeenBefore(AActor *actor)
{
	// The address only picks a bucket; the walk's order never depends on it.
	int &head = Buckets[(reinterpret_cast<uintptr_t>(actor) / 8) % HashBuckets];
	for (int index = head; index >= 0;)
	{
		// Indices below FixedEntries name fixed slots, the rest name overflow slots. For example,
		// the 11th distinct actor gets index 10, which is DynHash[0].
		const HashEntry &entry = index < FixedEntries ? FixedHash[index] : (*DynHash)[unsigned(index - FixedEntries)];
		if (entry.Actor == actor)
			return true;
		index = entry.Next;
	}
	int added;
	if (NumFixedHash < FixedEntries)
	{
		added = NumFixedHash++;
		// The new entry becomes the bucket's head and links to the old head, so chains run newest
		// first.
		FixedHash[added] = {actor, head};
	}
	else
	{
		if (DynHash == nullptr)
		{
			auto &pool = FBlockThingsOverflowPool<HashEntry>::Get();
			if (pool.Free.empty())
			{
				DynHash = new TArray<HashEntry>();
				// Room for 50 entries is reserved up front.
				DynHash->Grow(50);
				pool.Made++;
			}
			else
			{
				DynHash = pool.Free.back().release();
				pool.Free.pop_back();
			}
		}
		added = FixedEntries + int(DynHash->Push({actor, head}));
	}
	head = added;
	return false;
}

AActor *FBlockThingsIterator::Next(bool centeronly)
{
	for (;;)
	{
		while (block != nullptr)
		{
			FBlockNode *node = block;
			// The cursor moves past the node before anything is returned, so the next call
			// continues after it.
			block = node->nextactor;
			AActor *me = node->actor;
			// A node released while the walk held it has lost its actor.
			if (me == nullptr)
				continue;

			// The actor's only node: it can be met in no other cell.
			if (node->nextblock == nullptr && node->blockprevlink == &me->BlockLinks)
				return me;

			if (centeronly)
			{
				// Cells are half-open. With bmaporgx 0 and curx 2, the cell spans [256, 384), and
				// an actor at x = 384 belongs to column 3.
				const double left = curx * 128. + bmaporgx;
				const double bottom = cury * 128. + bmaporgy;
				if (me->pos.X >= left && me->pos.X < left + 128. && me->pos.Y >= bottom && me->pos.Y < bottom + 128.)
					return me;
				// This path records nothing in the hash; each actor's centre lies in only one
				// cell.
				continue;
			}
			// The hash is reached only for actors linked into several cells, which keeps it small.
			if (!SeenBefore(me))
				return me;
		}

		if (!NextBlockmapCell(curx, cury, minx, maxx, maxy))
			return nullptr;
		StartBlock(curx, cury);
	}
}
