#pragma once
// The calling convention of action natives, on top of the native parameter
// readers: an action finds self in cell 0, the invoker (the state's owner)
// in cell 1 and the state information in cell 2, and its explicit arguments
// from cell 3; a plain method finds self in cell 0 and its arguments from
// cell 1. Omitted trailing arguments come from the declaration's defaults.
// A result is written only when a slot was asked for; the native then
// returns 1, else 0.

#include "actors/info.h"
#include "actors/states.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

// The cell of an action's explicit argument i.
constexpr int ActionArg(int i)
{
	return 3 + i;
}

inline AActor *ActionSelf(VMValue *params)
{
	return static_cast<AActor *>(static_cast<DObject *>(params[0].a));
}

inline AActor *ActionInvoker(VMValue *params)
{
	return static_cast<AActor *>(static_cast<DObject *>(params[1].a));
}

inline FStateParamInfo *ActionStateInfo(VMValue *params)
{
	return static_cast<FStateParamInfo *>(params[2].a);
}

// A jump target passed as a state-label value, resolved for the invoker's
// class, not exact, so that labels in a weapon's or an item's states name
// states of that weapon or item.
inline FState *ActionReadState(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	DObject *invoker = static_cast<DObject *>(params[1].a);
	PClassActor *cls = invoker != nullptr ? dyn_cast<PClassActor>(static_cast<DObject *>(invoker->GetClass())) : nullptr;
	return StateLabels.GetState(VMReadInt(params, defaults, numparams, index), cls, false);
}

inline bool ActionReadBool(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return VMReadInt(params, defaults, numparams, index) != 0;
}

// Results. A jump is a state pointer, null for none; a bool is 0 or 1.
inline int ActionReturnState(VMReturn *rets, int numrets, FState *state)
{
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(state);
	return 1;
}

inline int ActionReturnBool(VMReturn *rets, int numrets, bool value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value ? 1 : 0);
	return 1;
}

inline int ActionReturnInt(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}

inline int ActionReturnFloat(VMReturn *rets, int numrets, double value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(value);
	return 1;
}

inline int ActionReturnObject(VMReturn *rets, int numrets, DObject *object)
{
	if (numrets < 1)
		return 0;
	rets[0].SetObject(object);
	return 1;
}

// A bool and an object; the object is written only when the caller asks for
// both.
inline int ActionReturnBoolObject(VMReturn *rets, int numrets, bool value, DObject *object)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value ? 1 : 0);
	if (numrets < 2)
		return 1;
	rets[1].SetObject(object);
	return 2;
}
