// The ways other code sets variables through the set rules: the console's
// set, reset to default, and setting by name.

#include "console/c_console.h"
#include "console/c_cvars.h"

// Lets the console set cheat variables and run cheat commands where they are
// otherwise refused.
CVAR(Bool, sv_cheats, false, CVF_SERVERINFO | CVF_LATCH)

bool UnsafeExecutionContext;

void FBaseCVar::MarkUnsafe()
{
	// A mod's own variables are its to set; saving them is harmless.
	if (!UnsafeExecutionContext || (Flags & CVF_MODDEFINED))
		return;
	// The safe text is empty until the first safe change. A variable at its
	// default must keep saving that default, not the empty text.
	if (Flags & CVF_ATDEFAULT)
		SafeText = GetGenericRep(CVT_String).AsText;
	Flags |= CVF_UNSAFESET;
}

void FBaseCVar::CmdSet(const char *newval)
{
	if ((Flags & CVF_CHEAT) && !sv_cheats)
	{
		Printf("sv_cheats must be true to set this console variable.\n");
		return;
	}

	MarkUnsafe();
	if ((Flags & CVF_NOSET) && m_DoNoSet)
	{
		Printf("%s is write protected.\n", VarName);
		return;
	}

	UCVarValue val;
	val.AsText = newval;
	SetGenericRep(val, CVT_String);

	// Reported by what the variable is, also when the change was applied
	// at once (full console, start-up).
	if (Flags & CVF_NOSET)
		Printf("%s is write protected.\n", VarName);
	else if (Flags & CVF_LATCH)
		Printf("%s will be changed for next game.\n", VarName);
}

void FBaseCVar::ResetToDefault()
{
	if (Flags & CVF_ATDEFAULT)
		return;

	ECVarType type;
	UCVarValue def = GetFavoriteRepDefault(&type);
	SetGenericRep(def, type);
	Flags |= CVF_ATDEFAULT;
}

FBaseCVar *cvar_set(const char *var_name, const char *val)
{
	FBaseCVar *var = FindCVar(var_name);
	if (var != nullptr)
	{
		UCVarValue value;
		value.AsText = val;
		var->SetGenericRep(value, CVT_String);
	}
	return var;
}

FBaseCVar *cvar_forceset(const char *var_name, const char *val)
{
	FBaseCVar *var = FindCVar(var_name);
	if (var != nullptr)
	{
		UCVarValue value;
		value.AsText = val;
		var->ForceSet(value, CVT_String);
	}
	return var;
}

void C_SetCVarsToDefaults()
{
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if (!(var->GetFlags() & CVF_ARCHIVE))
			continue;
		// Write-protected variables keep the value they were given.
		if ((var->GetFlags() & CVF_NOSET) && FBaseCVar::m_DoNoSet)
			continue;
		ECVarType type;
		UCVarValue def = var->GetFavoriteRepDefault(&type);
		var->SetGenericRep(def, type);
	}
}
