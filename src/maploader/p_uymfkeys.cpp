// The store of user keys and its lookups.

#include "maploader/p_uymfkeys.h"

#include <algorithm>
#include <iterator>

// There is one map per kind, indexed by UYMF_Line to UYMF_Thing.
TMap<int, FUYMFKeys> userKeyMaps[4];

void FUYMFKeys::Sort()
{
	// Keys are ordered by name number, not alphabetically, and the lower_bound in Find relies on
	// this same ordering.
	std::sort(keys.begin(), keys.end(),
	    [](const FUYMFKey &a, const FUYMFKey &b) { return a.key.GetIndex() < b.key.GetIndex(); });
}

FUYMFKey *FUYMFKeys::Find(FName key)
{
	// Sorting happens on the first lookup rather than on each insert.
	if (!sorted)
	{
		Sort();
		sorted = true;
	}
	FUYMFKey *first = keys.begin(), *last = keys.end();
	FUYMFKey *found = std::lower_bound(first, last, key.GetIndex(),
	    [](const FUYMFKey &entry, int index) { return entry.key.GetIndex() < index; });
	// lower_bound gives the first key whose number is not less than the wanted one, and the
	// equality test rejects a name that is absent.
	return found != last && found->key == key ? found : nullptr;
}

namespace
{

FUYMFKey *FindUserKey(int kind, int index, FName key)
{
	// A kind outside 0 to 3 finds nothing instead of indexing past the array.
	if (kind < 0 || kind >= int(std::size(userKeyMaps)))
		return nullptr;
	FUYMFKeys *object = userKeyMaps[kind].CheckKey(index);
	return object != nullptr ? object->Find(key) : nullptr;
}

} // namespace

int GetUYMFInt(int kind, int index, FName key)
{
	const FUYMFKey *found = FindUserKey(kind, index, key);
	return found != nullptr ? found->intValue : 0;
}

double GetUYMFFloat(int kind, int index, FName key)
{
	const FUYMFKey *found = FindUserKey(kind, index, key);
	return found != nullptr ? found->floatValue : 0.0;
}

FString GetUYMFString(int kind, int index, FName key)
{
	const FUYMFKey *found = FindUserKey(kind, index, key);
	return found != nullptr ? found->stringValue : FString();
}

void P_ClearUYMFKeys()
{
	// All four kinds are emptied, including the thing map.
	for (TMap<int, FUYMFKeys> &map : userKeyMaps)
		map.Clear();
}
