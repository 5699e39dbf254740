#pragma once
// The user keys of a text map: keys whose names a map author invents for
// lines, sides and sectors ("user_..."), kept with their values for scripts
// and ACS to read while the level lives.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

// One key of one map object. All three value forms are always filled.
struct FUYMFKey
{
	enum
	{
		UYMF_Int = 0,
		UYMF_Float = 1,
		UYMF_String = 2,
	};

	FName key;
	int type = UYMF_Int;
	int32_t intValue = 0;
	double floatValue = 0;
	FString stringValue;
};
template<> struct IsRelocatable<FUYMFKey> : std::true_type {};

// The keys of one map object; sorted by name number on the first lookup.
struct FUYMFKeys
{
	TArray<FUYMFKey> keys;
	bool sorted = false;

	void Sort();
	// The key of that name, or null; sorts first when needed.
	FUYMFKey *Find(FName key);
};
template<> struct IsRelocatable<FUYMFKeys> : std::true_type {};

// The kinds of map object that carry user keys. Things keep theirs in
// MapThingsUserData; their map is kept and cleared but never filled.
enum
{
	UYMF_Line = 0,
	UYMF_Side = 1,
	UYMF_Sector = 2,
	UYMF_Thing = 3,
};

// By kind, from an object's index to its keys: a line's index in the
// level, a side's Index field (its sidedef's number in the text) and a
// sector's index.
extern TMap<int, FUYMFKeys> userKeyMaps[4];

// The value of the object's key; 0, 0.0 or "" when the object, the key or
// the kind is not there.
int GetUYMFInt(int kind, int index, FName key);
double GetUYMFFloat(int kind, int index, FName key);
FString GetUYMFString(int kind, int index, FName key);

// Forgets every user key; called when the level is freed.
void P_ClearUYMFKeys();
