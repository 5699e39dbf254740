#pragma once
// The actor natives' side of the call convention: parameters read by index
// (self first, omitted trailing ones from the declaration's defaults) and at
// most one result written.

#include "core/name.h"
#include "core/vectors.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

class PClassActor;
struct FState;

struct FNativeArgs
{
	VMValue *params;
	TArray<VMValue> &defaults;
	int numparams;

	AActor *Self() const { return VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self"); }
	int Int(int i) const { return VMReadInt(params, defaults, numparams, i); }
	bool Bool(int i) const { return Int(i) != 0; }
	double Float(int i) const { return VMReadFloat(params, defaults, numparams, i); }
	DAngle Angle(int i) const { return DAngle(Float(i)); }
	FName Name(int i) const { return FName(ENamedName(Int(i))); }
	const FString &String(int i) const { return VMReadString(params, defaults, numparams, i); }
	// Vectors take one float cell per component.
	DVector2 Vec2(int i) const { return DVector2(Float(i), Float(i + 1)); }
	DVector3 Vec3(int i) const { return DVector3(Float(i), Float(i + 1), Float(i + 2)); }
	template<class T = AActor>
	T *Object(int i) const
	{
		return VMReadObject<T>(params, defaults, numparams, i);
	}
	// A required object: null aborts the script, naming the parameter.
	template<class T = AActor>
	T *ObjectNotNull(int i, const char *name) const
	{
		return VMReadObjectNotNull<T>(params, defaults, numparams, i, name);
	}
	PClassActor *Class(int i) const
	{
		return static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, i));
	}
	// Structures that are no collected objects: sectors, lines, records.
	template<class T>
	T *Pointer(int i) const
	{
		return static_cast<T *>(VMReadPointer(params, defaults, numparams, i));
	}
	FState *State(int i) const { return static_cast<FState *>(VMReadPointer(params, defaults, numparams, i)); }
};

// Each writes the result when the caller asked for one, and returns how
// many results were written.
inline int NativeReturn(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}
inline int NativeReturn(VMReturn *rets, int numrets, bool value)
{
	return NativeReturn(rets, numrets, int(value));
}
inline int NativeReturn(VMReturn *rets, int numrets, double value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(value);
	return 1;
}
inline int NativeReturn(VMReturn *rets, int numrets, const DVector2 &value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetVector2(value);
	return 1;
}
inline int NativeReturn(VMReturn *rets, int numrets, const DVector3 &value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetVector(value);
	return 1;
}
inline int NativeReturn(VMReturn *rets, int numrets, const FString &value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(value);
	return 1;
}
inline int NativeReturnObject(VMReturn *rets, int numrets, DObject *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetObject(value);
	return 1;
}
inline int NativeReturnPointer(VMReturn *rets, int numrets, void *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(value);
	return 1;
}

// Defines the native AActor_name and its record for the script class
// "Actor"; the body sees a (FNativeArgs), rets and numrets.
#define ACTOR_NATIVE(name) \
	int AActor_##name##_Body(const FNativeArgs &a, VMReturn *rets, int numrets); \
	int AActor_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets) \
	{ \
		return AActor_##name##_Body(FNativeArgs{params, defaults, numparams}, rets, numrets); \
	} \
	VMNativeFunction *AActor_##name##_VMPtr; \
	const AFuncDesc AActor_##name##_Desc = {"AActor", #name, AActor_##name, &AActor_##name##_VMPtr}; \
	AREG_RECORD(AActor_##name##_Desc); \
	int AActor_##name##_Body([[maybe_unused]] const FNativeArgs &a, [[maybe_unused]] VMReturn *rets, \
	    [[maybe_unused]] int numrets)
