// The tag store: one list of entries per kind, a start table per target
// index, and hash chains built once per level.

#include "mapspecials/p_tags.h"

#include <climits>
#include <cstdint>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_level.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"

FTagManager tagManager;

namespace
{

void TagsClearHeads(int (&heads)[256])
{
	for (int &head : heads)
		head = -1;
}

// The start of target's entries, -1 when it has none or lies outside the
// table.
int TagsStartOf(const TArray<int> &start, int target)
{
	if (target < 0 || unsigned(target) >= start.Size())
		return -1;
	return start[target];
}

// A target's entries stay side by side, as every walk from its start goes
// only while the entries are its own: one added to a target that has some
// already (a map fix adding a second tag) goes right after them, and every
// position behind it moves up by one. An entry added after hashing is in no
// chain, as any addition then is.
void TagsAdd(TArray<FTagEntry> &list, TArray<int> &start, int (&heads)[256], int target, int tag)
{
	// Only the loader adds, with indices of the objects it has read.
	if (target < 0)
		return;
	while (start.Size() <= unsigned(target))
		start.Push(-1);
	if (start[target] == -1)
	{
		start[target] = int(list.Size());
		list.Push({target, tag, -1});
		return;
	}
	unsigned end = unsigned(start[target]);
	for (; end < list.Size() && list[end].targetIndex == target; end++)
	{
		if (list[end].tag == tag)
			return;
	}
	if (end == list.Size())
	{
		list.Push({target, tag, -1});
		return;
	}
	const int moved = int(end);
	auto shift = [moved](int &position) {
		if (position >= moved)
			position++;
	};
	// The target's own start stays: the entry goes at the end of its run,
	// or in front of the entries a removal left when the run is empty.
	const int own = start[target];
	for (int &first : start)
		shift(first);
	start[target] = own;
	for (FTagEntry &entry : list)
		shift(entry.hashNext);
	for (int &head : heads)
		shift(head);
	list.Insert(end, {target, tag, -1});
}

bool TagsHas(const TArray<FTagEntry> &list, const TArray<int> &start, int target, int tag)
{
	const int first = TagsStartOf(start, target);
	if (first < 0)
		return false;
	for (unsigned i = unsigned(first); i < list.Size() && list[i].targetIndex == target; i++)
	{
		if (list[i].tag == tag)
			return true;
	}
	return false;
}

int TagsFirst(const TArray<FTagEntry> &list, const TArray<int> &start, int target)
{
	const int first = TagsStartOf(start, target);
	if (first < 0 || unsigned(first) >= list.Size())
		return 0;
	return list[first].tag;
}

void TagsHash(TArray<FTagEntry> &list, int (&heads)[256])
{
	list.Push({-1, -1, -1});
	TagsClearHeads(heads);
	for (unsigned i = list.Size(); i-- > 0;)
	{
		FTagEntry &entry = list[i];
		if (entry.targetIndex < 0)
			continue;
		const int chain = entry.tag & 255;
		entry.hashNext = heads[chain];
		heads[chain] = int(i);
	}
}

// Follows a chain from current to the next entry of the tag; -1 at its end.
// A position outside the list (an iterator older than the last Reset) ends
// the walk too.
int TagsChainNext(const TArray<FTagEntry> &list, int tag, int &current)
{
	while (current >= 0 && unsigned(current) < list.Size() && list[current].tag != tag)
		current = list[current].hashNext;
	if (current < 0 || unsigned(current) >= list.Size())
	{
		current = -1;
		return -1;
	}
	const int found = list[current].targetIndex;
	current = list[current].hashNext;
	return found;
}

} // namespace

FTagManager::FTagManager()
{
	TagsClearHeads(sectorTagHash);
	TagsClearHeads(lineIdHash);
}

void FTagManager::Reset()
{
	sectorTags.Clear();
	lineIds.Clear();
	sectorStart.Clear();
	lineStart.Clear();
	TagsClearHeads(sectorTagHash);
	TagsClearHeads(lineIdHash);
}

void FTagManager::AddSectorTag(int sector, int tag)
{
	if (tag != 0)
		TagsAdd(sectorTags, sectorStart, sectorTagHash, sector, tag);
}

void FTagManager::AddLineID(int line, int id)
{
	if (id != -1)
		TagsAdd(lineIds, lineStart, lineIdHash, line, id);
}

void FTagManager::RemoveSectorTags(int sector)
{
	const int first = TagsStartOf(sectorStart, sector);
	if (first < 0)
		return;
	for (unsigned i = unsigned(first); i < sectorTags.Size() && sectorTags[i].targetIndex == sector; i++)
	{
		sectorTags[i].targetIndex = -1;
		sectorTags[i].tag = -1;
	}
}

void FTagManager::HashTags()
{
	TagsHash(sectorTags, sectorTagHash);
	TagsHash(lineIds, lineIdHash);
}

bool FTagManager::SectorHasTags(int sector) const
{
	return TagsStartOf(sectorStart, sector) >= 0;
}

bool FTagManager::SectorHasTags(const sector_t *sector) const
{
	return SectorHasTags(sector->sectornum);
}

int FTagManager::GetFirstSectorTag(int sector) const
{
	return TagsFirst(sectorTags, sectorStart, sector);
}

int FTagManager::GetFirstSectorTag(const sector_t *sector) const
{
	return GetFirstSectorTag(sector->sectornum);
}

bool FTagManager::SectorHasTag(int sector, int tag) const
{
	return TagsHas(sectorTags, sectorStart, sector, tag);
}

bool FTagManager::SectorHasTag(const sector_t *sector, int tag) const
{
	return SectorHasTag(sector->sectornum, tag);
}

int FTagManager::GetFirstLineID(int line) const
{
	return TagsFirst(lineIds, lineStart, line);
}

int FTagManager::GetFirstLineID(const line_t *line) const
{
	return GetFirstLineID(LineIndex(line));
}

bool FTagManager::LineHasID(int line, int id) const
{
	return TagsHas(lineIds, lineStart, line, id);
}

bool FTagManager::LineHasID(const line_t *line, int id) const
{
	return LineHasID(LineIndex(line), id);
}

void FTagManager::DumpTags() const
{
	for (const FTagEntry &entry : sectorTags)
		Printf("Sector %d, tag %d\n", entry.targetIndex, entry.tag);
	for (const FTagEntry &entry : lineIds)
		Printf("Line %d, ID %d\n", entry.targetIndex, entry.tag);
}

CCMD(dumptags)
{
	tagManager.DumpTags();
}

FSectorTagIterator::FSectorTagIterator(int tag)
{
	Start(tag);
}

FSectorTagIterator::FSectorTagIterator(int tag, line_t *line)
{
	if (tag != 0)
	{
		Start(tag);
		return;
	}
	searchTag = INT_MIN;
	current = line != nullptr && line->backsector != nullptr ? line->backsector->sectornum : -1;
}

FSectorTagIterator FSectorTagIterator::OneSector(int index)
{
	FSectorTagIterator it;
	it.searchTag = INT_MIN;
	it.current = index;
	return it;
}

void FSectorTagIterator::Start(int tag)
{
	searchTag = tag;
	current = tag == 0 ? 0 : tagManager.sectorTagHash[tag & 255];
}

int FSectorTagIterator::Next()
{
	if (searchTag == INT_MIN)
	{
		const int found = current;
		current = -1;
		return found;
	}
	if (searchTag != 0)
		return TagsChainNext(tagManager.sectorTags, searchTag, current);

	const int count = int(level.sectors.Size());
	if (current < 0)
		return -1;
	while (current < count && tagManager.SectorHasTags(current))
		current++;
	if (current >= count)
		return -1;
	return current++;
}

int FSectorTagIterator::NextCompat(bool compat, int previous)
{
	if (!compat)
		return Next();
	const int64_t count = level.sectors.Size();
	for (int64_t i = previous < 0 ? 0 : int64_t(previous) + 1; i < count; i++)
	{
		if (tagManager.SectorHasTag(int(i), searchTag))
			return int(i);
	}
	return -1;
}

FLineIdIterator::FLineIdIterator(int id) : searchTag(id), current(tagManager.lineIdHash[id & 255])
{
}

int FLineIdIterator::Next()
{
	return TagsChainNext(tagManager.lineIds, searchTag, current);
}
