#pragma once
// Sector tags and line IDs: the numbers by which specials and scripts name
// the sectors and lines they act on. A sector or line may carry several.

#include "core/tarray.h"

struct sector_t;

class FTagManager
{
public:
	// Forgets every tag and ID.
	void Clear();

	// Tag 0 is no tag; a tag the sector has already is not added twice.
	void AddSectorTag(int sector, int tag);
	void RemoveSectorTags(int sector);
	// ID -1 is no ID; an ID the line has already is not added twice.
	void AddLineID(int line, int id);
	// Builds the lookups once every tag of a new level is in.
	void HashTags() {}

	// The sector's first tag, 0 when it has none.
	int GetFirstSectorTag(const sector_t *sect) const;
	bool SectorHasTag(int sector, int tag) const;
	bool SectorHasTags(int sector) const;
	bool LineHasID(int line, int id) const;

private:
	struct FTagItem
	{
		int target; // the sector or line number
		int tag;
	};
	TArray<FTagItem> allTags;
	TArray<FTagItem> allIDs;

public:
	// The heads of the tag and ID hash chains, -1 for an empty chain.
	int TagHashFirst[256];
	int IDHashFirst[256];

	friend class FSectorTagIterator;
	friend class FLineIdIterator;
};

extern FTagManager tagManager;

// The sectors carrying a tag, in the order they were given it; Next gives
// -1 at the end.
class FSectorTagIterator
{
public:
	explicit FSectorTagIterator(int tag) : searchtag(tag) {}
	int Next();

private:
	int searchtag;
	unsigned index = 0;
};

// The lines carrying an ID, in the order they were given it; Next gives -1
// at the end.
class FLineIdIterator
{
public:
	explicit FLineIdIterator(int id) : searchtag(id) {}
	int Next();

private:
	int searchtag;
	unsigned index = 0;
};
