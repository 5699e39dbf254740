#pragma once
// Sector tags and line IDs: the numbers by which specials and scripts name
// the sectors and lines they act on. A sector or line may carry several.
// The loader adds every number of one sector (or line) one after the other,
// so a target's entries are contiguous in their list; hash chains on the
// number's low 8 bits then list every target of a number in list order.

#include <cstdint>

#include "core/tarray.h"
#include "objects/dobject.h"

struct sector_t;
struct line_t;

// One stored tag or ID. A removed entry and the end sentinel hold -1 in
// both fields.
struct FTagEntry
{
	int32_t targetIndex;
	int32_t tag;
	int32_t hashNext; // the next entry of the same chain, -1 at its end
};

class FTagManager
{
public:
	FTagManager();

	// Level teardown: forgets every tag and ID.
	void Reset();

	// Tag 0 is no tag; a tag the sector has already is not added twice.
	void AddSectorTag(int sector, int tag);
	// ID -1 is no ID (ID 0 is stored); an ID the line has already is not
	// added twice.
	void AddLineID(int line, int id);
	// Blanks the sector's entries; its start and the list positions stay.
	void RemoveSectorTags(int sector);
	// Builds the hash chains once every number of a new level is in. What
	// is added afterwards is in no chain, so the iterators do not see it.
	void HashTags();

	bool SectorHasTags(int sector) const;
	bool SectorHasTags(const sector_t *sector) const;
	// The sector's first tag; 0 when it has none (-1 after a removal).
	int GetFirstSectorTag(int sector) const;
	int GetFirstSectorTag(const sector_t *sector) const;
	bool SectorHasTag(int sector, int tag) const;
	bool SectorHasTag(const sector_t *sector, int tag) const;
	int GetFirstLineID(int line) const;
	int GetFirstLineID(const line_t *line) const;
	bool LineHasID(int line, int id) const;
	bool LineHasID(const line_t *line, int id) const;

	// Prints every entry of both lists, removed ones and sentinels too.
	void DumpTags() const;

	TArray<FTagEntry> sectorTags;
	TArray<FTagEntry> lineIds;
	TArray<int> sectorStart; // per sector index, -1 for none
	TArray<int> lineStart;   // per line index, -1 for none
	int sectorTagHash[256];
	int lineIdHash[256];
};

extern FTagManager tagManager;

// The sectors carrying a tag; Next gives -1 at the end.
class FSectorTagIterator
{
public:
	// Tag 0 alone walks every sector without tags, in index order.
	explicit FSectorTagIterator(int tag);
	// Tag 0 with a line stands for the line's back sector.
	FSectorTagIterator(int tag, line_t *line);
	// Only the sector of that index, once (nothing for -1).
	static FSectorTagIterator OneSector(int index);

	int Next();
	// With compat the sectors are found by a scan upward from previous, in
	// index order, instead of in chain order.
	int NextCompat(bool compat, int previous);

private:
	FSectorTagIterator() = default;
	void Start(int tag);

	int searchTag = 0;
	int current = -1;
};

// The lines carrying an ID; Next gives -1 at the end.
class FLineIdIterator
{
public:
	explicit FLineIdIterator(int id);
	int Next();

private:
	int searchTag;
	int current;
};

// The script classes over the two iterators. Their iteration state is not
// saved: the base Serialize writes nothing of it.
class DSectorTagIterator : public DObject
{
	DECLARE_CLASS(DSectorTagIterator, DObject)
public:
	explicit DSectorTagIterator(int tag) : it(tag) {}
	DSectorTagIterator(int tag, line_t *line) : it(tag, line) {}

	FSectorTagIterator it;
};

class DLineIdIterator : public DObject
{
	DECLARE_CLASS(DLineIdIterator, DObject)
public:
	explicit DLineIdIterator(int id) : it(id) {}

	FLineIdIterator it;
};
