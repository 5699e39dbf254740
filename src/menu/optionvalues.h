#pragma once
// The named lists of values that option menu lines show: each pairs a
// possible value of a setting with the text the menu shows for it.

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

class FScanner;

class FOptionValues
{
public:
	struct Pair
	{
		double Value = 0;
		FString TextValue;
		FString Text;
	};

	// In definition order.
	TArray<Pair> mValues;
};

template<> struct IsRelocatable<FOptionValues::Pair> : std::true_type {};

// The lists by name. The map owns the lists, which are plain allocations:
// a list is freed when a later definition replaces it and by
// DeinitMenus, which leaves the map empty.
typedef TMap<FName, FOptionValues *> FOptionMap;
extern FOptionMap OptionValues;

// The value of every entry of an OPTIONSTRING list.
constexpr double OptionStringValue = 1.7976931348623157e308;

// Read the name and the entry block after the keyword OPTIONVALUE or
// OPTIONSTRING; the list replaces any earlier list of that name whole.
void ParseOptionValue(FScanner &sc);
void ParseOptionString(FScanner &sc);
// Frees every list and empties the map.
void ClearOptionValues();
