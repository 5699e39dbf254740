// Script natives of console variables (script struct CVar). The variable is
// the receiver; scripts may change one only while a menu is open, unless a
// mod made the variable itself.

#include "console/c_cvars.h"
#include "core/foundationimports.h"
#include "core/name.h"
#include "scripting/vm/vm.h"

namespace
{

// Reads argument cell 0 directly, with no null check and no fallback to defaults. Every native
// here except FindCVar relies on the receiver being present.
FBaseCVar *CVarSelf(VMValue *params)
{
	return static_cast<FBaseCVar *>(params[0].a);
}

// These helpers write a result only when the caller asked for at least one, and they return the
// count written, 0 or 1.
int ReturnFloat(VMReturn *rets, int numrets, double value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(value);
	return 1;
}

int ReturnString(VMReturn *rets, int numrets, const char *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(value);
	return 1;
}

int ReturnPointer(VMReturn *rets, int numrets, void *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(value);
	return 1;
}

// A variable carrying CVF_MODDEFINED may always be set. Any other variable may be set only while a
// menu is open. For example, an engine variable with no open menu returns false.
bool ScriptMaySet(FBaseCVar *var)
{
	return (var->GetFlags() & CVF_MODDEFINED) || FoundationImports.ScriptGlobal.MenuOpen();
}

// This native has no receiver: cell 0 holds a name index, which FName turns back into text for the
// lookup. The result of FindCVar is returned as it comes, without a check.
int CVar_FindCVar(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FName name = FName(VMArgument(params, defaults, numparams, 0).i);
	return ReturnPointer(rets, numrets, FindCVar(name.GetChars()));
}

int CVar_GetInt(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// GetGenericRep converts the value to the type asked for, so GetInt works on a variable of any
	// type.
	return ReturnInt(rets, numrets, CVarSelf(params)->GetGenericRep(CVT_Int).AsInt);
}

int CVar_GetFloat(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnFloat(rets, numrets, CVarSelf(params)->GetGenericRep(CVT_Float).AsFloat);
}

int CVar_GetString(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnString(rets, numrets, CVarSelf(params)->GetGenericRep(CVT_String).AsText);
}

int CVar_GetRealType(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, CVarSelf(params)->GetRealType());
}

// When ScriptMaySet refuses, the call returns with no effect and no error, and the setters below
// behave the same way.
int CVar_SetInt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FBaseCVar *var = CVarSelf(params);
	if (ScriptMaySet(var))
	{
		UCVarValue value;
		value.AsInt = VMArgument(params, defaults, numparams, 1).i;
		var->SetGenericRep(value, CVT_Int);
	}
	return 0;
}

int CVar_SetFloat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FBaseCVar *var = CVarSelf(params);
	if (ScriptMaySet(var))
	{
		UCVarValue value;
		// The script passes a double, and storing it as AsFloat narrows it to float precision.
		value.AsFloat = float(VMArgument(params, defaults, numparams, 1).f);
		var->SetGenericRep(value, CVT_Float);
	}
	return 0;
}

int CVar_SetString(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FBaseCVar *var = CVarSelf(params);
	if (ScriptMaySet(var))
	{
		UCVarValue value;
		value.AsText = VMArgument(params, defaults, numparams, 1).s().GetChars();
		var->SetGenericRep(value, CVT_String);
	}
	return 0;
}

// ResetToDefault has no ScriptMaySet check, unlike the three setters above.
int CVar_ResetToDefault(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	CVarSelf(params)->ResetToDefault();
	return 0;
}

// For example, CVAR_NATIVE(GetInt) defines CVar_GetInt_VMPtr and CVar_GetInt_Desc, which bind
// _CVar.GetInt to CVar_GetInt.
#define CVAR_NATIVE(name) \
	VMNativeFunction *CVar_##name##_VMPtr; \
	const AFuncDesc CVar_##name##_Desc = { "_CVar", #name, CVar_##name, &CVar_##name##_VMPtr };

CVAR_NATIVE(FindCVar)
CVAR_NATIVE(GetInt)
CVAR_NATIVE(GetFloat)
CVAR_NATIVE(GetString)
CVAR_NATIVE(GetRealType)
CVAR_NATIVE(SetInt)
CVAR_NATIVE(SetFloat)
CVAR_NATIVE(SetString)
CVAR_NATIVE(ResetToDefault)

#undef CVAR_NATIVE

} // namespace

// Each descriptor is entered here through AREG_RECORD, outside the anonymous namespace that
// defines them.
AREG_RECORD(CVar_FindCVar_Desc);
AREG_RECORD(CVar_GetInt_Desc);
AREG_RECORD(CVar_GetFloat_Desc);
AREG_RECORD(CVar_GetString_Desc);
AREG_RECORD(CVar_GetRealType_Desc);
AREG_RECORD(CVar_SetInt_Desc);
AREG_RECORD(CVar_SetFloat_Desc);
AREG_RECORD(CVar_SetString_Desc);
AREG_RECORD(CVar_ResetToDefault_Desc);
