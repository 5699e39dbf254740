#pragma once
// What the type descriptors' own files share; nothing outside them includes
// this.

#include "core/tarray.h"

// The header of a dynamic array value, laid out as TArray's: script code
// and native code see the same array, whatever its element type.
struct FArrayHeader
{
	void *Array;
	unsigned int Count;
	unsigned int Most;
};
static_assert(sizeof(FArrayHeader) == sizeof(TArray<int>));
