#pragma once
// Path-based archives (zip, 7z and directories) are sorted by path once read,
// and may carry data for several games: a folder "filter/<name>/" holds the
// lumps of one game or base-game edition. PostProcessArchive applies the
// folders that match the running game and hides the others.
//
// Lump objects have virtual functions and strings, so they are moved as
// typed objects, never as bytes. FLumpArrayRef carries one archive's lump
// array together with the typed operations on it, so that the filters
// themselves need not know the concrete lump class.

#include <algorithm>

#include "core/fstring.h"
#include "resourcefiles/resourcefile.h"

// The sort order of path-based archives: paths compared ignoring case.
int lumpcmp(const FResourceLump *a, const FResourceLump *b);

// Moves the common part of a lump into another (the cache goes with it),
// for the move operations of the concrete lump classes.
void MoveLumpBase(FResourceLump &to, FResourceLump &from) noexcept;

class FLumpArrayRef
{
public:
	// The array's lumps must be movable.
	template<class Lump>
	FLumpArrayRef(Lump *lumps, unsigned count)
		: Lumps(lumps), Count(count), At(&LumpAt<Lump>), Sorter(&SortLumps<Lump>), Rotator(&RotateLumps<Lump>)
	{
	}

	unsigned Size() const { return Count; }
	FResourceLump &operator[](unsigned index) const { return *At(Lumps, index); }

	// Equal paths keep their order, so the result is the same everywhere.
	void SortByPath() const { Sorter(Lumps, Count); }
	// Moves the lumps [first, last) behind all others; those after the
	// range move down over it, each group keeping its order.
	void MoveToEnd(unsigned first, unsigned last) const { Rotator(Lumps, first, last, Count); }

private:
	template<class Lump>
	static FResourceLump *LumpAt(void *lumps, unsigned index)
	{
		return static_cast<Lump *>(lumps) + index;
	}
	template<class Lump>
	static void SortLumps(void *lumps, unsigned count)
	{
		Lump *array = static_cast<Lump *>(lumps);
		std::stable_sort(array, array + count, [](const Lump &a, const Lump &b) { return lumpcmp(&a, &b) < 0; });
	}
	template<class Lump>
	static void RotateLumps(void *lumps, unsigned first, unsigned middle, unsigned last)
	{
		Lump *array = static_cast<Lump *>(lumps);
		std::rotate(array + first, array + middle, array + last);
	}

	void *Lumps;
	unsigned Count;
	FResourceLump *(*At)(void *lumps, unsigned index);
	void (*Sorter)(void *lumps, unsigned count);
	void (*Rotator)(void *lumps, unsigned first, unsigned middle, unsigned last);
};

// Sorts the lumps by path, applies the filters of the game type and of the
// base game's filter name, and hides the filter folders left over. Called by
// the path-based archives at the end of Open.
void PostProcessArchive(const FLumpArrayRef &lumps);

// The filters of a game type, in order; each searches only the first max
// lumps less those that earlier filters moved. Returns the lumps filtered.
int FilterLumpsByGameType(int gametype, const FLumpArrayRef &lumps, unsigned max);

// Renames the lumps of "filter/<filtername>/" among the first max lumps to
// their paths below the folder and moves them behind all others, so that
// they override the archive's own lumps. Returns how many were moved.
int FilterLumps(const FString &filtername, const FLumpArrayRef &lumps, unsigned max);

// Hides the lumps of "filter/" among the first max: no path, no short name,
// the hidden namespace.
void JunkLeftoverFilters(const FLumpArrayRef &lumps, unsigned max);

// The range [start, end) of the first max lumps (sorted by path) whose path
// begins with the prefix, ignoring case; false, with start = end = 0, when
// there is none.
bool FindPrefixRange(const FString &prefix, const FLumpArrayRef &lumps, unsigned max, unsigned &start, unsigned &end);
