#pragma once
// A named list of option values for the option menus.

#include "core/fstring.h"
#include "core/tarray.h"

class FOptionValues
{
public:
	struct Pair
	{
		double Value = 0;
		FString TextValue;
		FString Text;
	};

	TArray<Pair> mValues;
};

template<> struct IsRelocatable<FOptionValues::Pair> : std::true_type {};
