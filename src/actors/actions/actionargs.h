#pragma once
// Reading the explicit arguments of an action native by position: an action
// function's first explicit argument is cell 3, a plain method's cell 1.
// Names, sounds and booleans travel as integers, classes as pointers.

#include "actors/actionparams.h"
#include "actors/info.h"
#include "core/name.h"
#include "scripting/vm/vm.h"
#include "sound/s_sound.h"

class FActionArgs
{
public:
	FActionArgs(VMValue *params, TArray<VMValue> &defaults, int numparams, int first)
	    : Params(params), Defaults(defaults), NumParams(numparams), First(first)
	{
	}

	int Int(int i) const { return VMReadInt(Params, Defaults, NumParams, First + i); }
	double Float(int i) const { return VMReadFloat(Params, Defaults, NumParams, First + i); }
	bool Bool(int i) const { return Int(i) != 0; }
	FName Name(int i) const { return FName(Int(i)); }
	FSoundID Sound(int i) const { return FSoundID(Int(i)); }
	PClassActor *Class(int i) const
	{
		return static_cast<PClassActor *>(VMReadPointer(Params, Defaults, NumParams, First + i));
	}

private:
	VMValue *Params;
	TArray<VMValue> &Defaults;
	int NumParams;
	int First;
};

// The arguments of a plain method and of an action function.
#define METHOD_ARGS FActionArgs(params, defaults, numparams, 1)
#define ACTION_ARGS FActionArgs(params, defaults, numparams, ActionArg(0))

// Whether an action function runs on a weapon or overlay layer of a player:
// only then does it spend ammunition.
inline bool ActionOnWeaponLayer(VMValue *params, int numparams)
{
	FStateParamInfo *info = numparams > 2 ? ActionStateInfo(params) : nullptr;
	return info != nullptr && info->StateKind == STATE_Psprite;
}

// Registers the native function cls##_##name under the script class (with
// its prefix letter) and the script name.
#define REGISTER_ACTION_NATIVE(cls, name) \
	VMNativeFunction *cls##_##name##_VMPtr; \
	const AFuncDesc cls##_##name##_Desc = {#cls, #name, cls##_##name, &cls##_##name##_VMPtr}; \
	AREG_RECORD(cls##_##name##_Desc)
