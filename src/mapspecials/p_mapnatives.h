#pragma once
// What the natives of the map structs share: the self pointer, the plane
// and part numbers scripts pass, and the results they hand back.

#include "maploader/r_defs.h"
#include "scripting/vm/vm.h"

// Structs are plain pointers to scripts; a null one is the script's error.
template<class T>
T *MapNativeSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	auto *self = static_cast<T *>(VMReadPointer(params, defaults, numparams, 0));
	if (self == nullptr)
		NullParam("self");
	return self;
}

// A sector has two plane records and a side three texture parts; a number
// past them would reach other memory, so it ends the script as an array
// index out of bounds does.
inline int MapNativePlane(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	const int plane = VMReadInt(params, defaults, numparams, index);
	if (unsigned(plane) > 1)
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Invalid plane %d", plane);
	return plane;
}

inline int MapNativePart(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	const int part = VMReadInt(params, defaults, numparams, index);
	if (unsigned(part) > 2)
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Invalid texture part %d", part);
	return part;
}

// Results are written only when the caller asked for them.
inline int MapNativeReturnInt(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}

inline int MapNativeReturnFloat(VMReturn *rets, int numrets, double value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(value);
	return 1;
}

inline int MapNativeReturnPointer(VMReturn *rets, int numrets, void *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(value);
	return 1;
}
