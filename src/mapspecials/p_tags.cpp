// Sector tags and line IDs, kept in the order they were added.

#include "mapspecials/p_tags.h"

#include "maploader/r_defs.h"

FTagManager tagManager;

namespace
{

template<class Item>
bool Has(const TArray<Item> &items, int target, int tag)
{
	for (const Item &item : items)
	{
		if (item.target == target && item.tag == tag)
			return true;
	}
	return false;
}

} // namespace

void FTagManager::Clear()
{
	allTags.Clear();
	allIDs.Clear();
	for (int &head : TagHashFirst)
		head = -1;
	for (int &head : IDHashFirst)
		head = -1;
}

void FTagManager::AddSectorTag(int sector, int tag)
{
	if (tag != 0 && !Has(allTags, sector, tag))
		allTags.Push({sector, tag});
}

void FTagManager::RemoveSectorTags(int sector)
{
	for (unsigned i = allTags.Size(); i-- > 0;)
	{
		if (allTags[i].target == sector)
			allTags.Delete(i);
	}
}

void FTagManager::AddLineID(int line, int id)
{
	if (id != -1 && !Has(allIDs, line, id))
		allIDs.Push({line, id});
}

int FTagManager::GetFirstSectorTag(const sector_t *sect) const
{
	for (const FTagItem &item : allTags)
	{
		if (item.target == sect->sectornum)
			return item.tag;
	}
	return 0;
}

bool FTagManager::SectorHasTag(int sector, int tag) const
{
	return Has(allTags, sector, tag);
}

bool FTagManager::SectorHasTags(int sector) const
{
	for (const FTagItem &item : allTags)
	{
		if (item.target == sector)
			return true;
	}
	return false;
}

bool FTagManager::LineHasID(int line, int id) const
{
	return Has(allIDs, line, id);
}

int FSectorTagIterator::Next()
{
	const TArray<FTagManager::FTagItem> &items = tagManager.allTags;
	while (index < items.Size())
	{
		const FTagManager::FTagItem &item = items[index++];
		if (item.tag == searchtag)
			return item.target;
	}
	return -1;
}

int FLineIdIterator::Next()
{
	const TArray<FTagManager::FTagItem> &items = tagManager.allIDs;
	while (index < items.Size())
	{
		const FTagManager::FTagItem &item = items[index++];
		if (item.tag == searchtag)
			return item.target;
	}
	return -1;
}
