// Decal groups: a weighted random choice among other decals.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "combat/decallib.h"
#include "core/m_random.h"

// Decorative only: how often it is drawn depends on local settings, so
// nothing of the play simulation may draw from it.
static FRandom pr_decalchoice("DecalChoice");

FDecalGroup::~FDecalGroup()
{
	while (WeightedEntries != nullptr)
	{
		FWeightedEntry *next = WeightedEntries->Next;
		delete WeightedEntries;
		WeightedEntries = next;
	}
}

void FDecalGroup::SetEntries(const TArray<FWeightedEntry> &written)
{
	// Ascending weight with later members first among equals: the order a
	// list gets when each member goes before the first node not lighter
	// than itself. Sorting keeps a group of many members from taking
	// quadratic time.
	std::vector<FWeightedEntry> sorted(written.begin(), written.end());
	std::reverse(sorted.begin(), sorted.end());
	std::stable_sort(sorted.begin(), sorted.end(),
	    [](const FWeightedEntry &a, const FWeightedEntry &b) { return a.Weight < b.Weight; });

	uint64_t total = 0;
	for (const FWeightedEntry &entry : sorted)
		total += entry.Weight;

	FWeightedEntry **link = &WeightedEntries;
	while (*link != nullptr)
		link = &(*link)->Next;
	const double share = total != 0 ? 1.0 / double(total) : 0;
	double sum = 0;
	for (size_t i = 0; i < sorted.size(); i++)
	{
		FWeightedEntry *node = new FWeightedEntry(sorted[i]); // owned by the list
		node->Next = nullptr;
		if (i + 1 == sorted.size())
		{
			node->Threshold = 255;
		}
		else
		{
			sum += node->Weight * share;
			node->Threshold = uint8_t(255 * sum);
		}
		*link = node;
		link = &node->Next;
	}
}

FDecalBase *FDecalGroup::Choose() const
{
	const uint32_t choice = pr_decalchoice.GenRand32() & 255;
	for (const FWeightedEntry *node = WeightedEntries; node != nullptr; node = node->Next)
	{
		if (node->Threshold >= choice)
			return node->Entry;
	}
	return nullptr;
}

const FDecalTemplate *FDecalGroup::GetDecal() const
{
	// Redefinitions can make groups name each other; a chain longer than the
	// library without reaching a template is such a loop and places nothing.
	const FDecalBase *entry = this;
	for (size_t steps = 0; steps <= DecalLibrary.EntryCount(); steps++)
	{
		const FDecalGroup *group = dynamic_cast<const FDecalGroup *>(entry);
		if (group == nullptr)
			return entry->GetDecal();
		entry = group->Choose();
		if (entry == nullptr)
			return nullptr;
	}
	return nullptr;
}

void FDecalGroup::ReplaceDecalRef(FDecalBase *from, FDecalBase *to)
{
	for (FWeightedEntry *node = WeightedEntries; node != nullptr; node = node->Next)
	{
		if (node->Entry == from)
			node->Entry = to;
	}
}
