#pragma once
// The sectors a legacy script's tag selects.

#include "gameflow/g_level.h"
#include "mapspecials/p_tags.h"

// The sectors a script's tag selects: a negative tag names one sector by
// its index (-32768 the first), any other the sectors with that tag.
class FSectorSelection
{
public:
	explicit FSectorSelection(int tag) : it(Start(tag)) {}
	int Next() { return it.Next(); }

private:
	static FSectorTagIterator Start(int tag)
	{
		// An index the level does not have selects nothing, so that a
		// level without sectors is never read at sector 0.
		if (tag < 0)
		{
			const int index = tag == -32768 ? 0 : -tag;
			return FSectorTagIterator::OneSector(index < int(level.sectors.Size()) ? index : -1);
		}
		return FSectorTagIterator(tag);
	}

	FSectorTagIterator it;
};
