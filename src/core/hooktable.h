#pragma once
// The boundary interfaces through which a lower layer calls up are filled by
// the program at start-up (D_FillInterfaces). An entry left empty would make
// the caller quietly do less; the table's check turns that into a fatal error
// naming the entry, at start-up, before anything runs on the table.

#include <initializer_list>

struct FHookEntry
{
	const char *Name;
	bool Set;
};

// An entry of the table, as its check lists it.
#define HOOK_ENTRY(table, member) FHookEntry{#member, (table).member != nullptr}

// A fatal error naming the first entry of the table that is not set.
void I_CheckHookTable(const char *table, std::initializer_list<FHookEntry> entries);
