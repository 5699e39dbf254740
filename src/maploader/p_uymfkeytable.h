#pragma once
// What the block readers of a text map share: their key tables, found by the
// number of the key's name so that a key costs one hash lookup however long
// the table, and the small steps every reader takes.

#include <strings.h>

#include <cstddef>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

// Entry needs a member "const char *name".
template<class Entry> class FUYMFKeyTable
{
public:
	template<size_t N> explicit FUYMFKeyTable(const Entry (&entries)[N]) : Entries(entries)
	{
		for (size_t i = 0; i < N; i++)
			Index.Insert(FName(entries[i].name).GetIndex(), unsigned(i));
	}

	// The entry of that key, or null.
	const Entry *Find(FName key) const
	{
		const unsigned *found = Index.CheckKey(key.GetIndex());
		return found != nullptr ? &Entries[*found] : nullptr;
	}

private:
	const Entry *Entries;
	TMap<int, unsigned> Index;
};

// A flag key: true sets the bit, false (or a value of the wrong kind) clears it.
template<class Word> void UYMFSetBit(Word &word, uint32_t bit, bool on)
{
	if (on)
		word = Word(word | bit);
	else
		word = Word(word & ~bit);
}

// A key a map author invented: its name begins with "user_" in any case.
inline bool IsUserKeyName(FName key)
{
	return strncasecmp(key.GetChars(), "user_", 5) == 0;
}

// "Arg0Str" and "Arg1Str" of lines and things: a script name in the first
// argument of the script specials, a class name in the second argument of
// the spawning specials, each stored as its negated name number.
void UYMFSetArgStrings(int special, int32_t args[5], const FString &arg0str, const FString &arg1str);
