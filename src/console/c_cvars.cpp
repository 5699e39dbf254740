// The variable base: registration, the registry and its lookups, creation and
// removal at run time, and the start-up switches.

#include "console/c_cvars.h"

#include <strings.h>

#include <cstring>

#include "console/c_tabcomplete.h"
#include "core/cmdlib.h"
#include "core/name.h"
#include "core/tarray.h"
#include "platform/i_system.h"

// Constant-initialised: variables of other files register before this
// file's dynamic initialisation runs.
FBaseCVar *CVars = nullptr;

bool FBaseCVar::m_UseCallback = false;
bool FBaseCVar::m_DoNoSet = false;

FBaseCVar::FBaseCVar(const char *name, uint32_t flags, void (*callback)(FBaseCVar &))
{
	VarName = nullptr;
	if (name != nullptr)
	{
		if ((flags & CVF_SERVERINFO) && strlen(name) > MAX_SERVERINFO_NAME)
		{
			I_FatalError("Name of the server console variable \"%s\" is too long.\nIts length should not exceed %zu characters.\n",
			    name, MAX_SERVERINFO_NAME);
		}
		C_AddTabCommand(name);
		VarName = copystring(name);
		NextVar = CVars;
		CVars = this;
	}
	Flags = flags | CVF_ATDEFAULT;
	OnChange = callback;
}

FBaseCVar::~FBaseCVar()
{
	if (VarName != nullptr)
	{
		FBaseCVar *prev;
		if (FindCVar(VarName, &prev) == this)
		{
			if (prev != nullptr)
				prev->NextVar = NextVar;
			else
				CVars = NextVar;
		}
		C_RemoveTabCommand(VarName);
		delete[] VarName;
	}
	C_ForgetLatchedValues(this);
}

const char *FBaseCVar::GetHumanString(int) const
{
	return GetGenericRep(CVT_String).AsText;
}

const char *FBaseCVar::GetHumanStringDefault(int) const
{
	return GetGenericRepDefault(CVT_String).AsText;
}

void FBaseCVar::Callback()
{
	if (OnChange != nullptr)
		OnChange(*this);
}

//==========================================================================
// Lookups
//==========================================================================

FBaseCVar *FindCVar(const char *name, FBaseCVar **prev)
{
	if (prev != nullptr)
		*prev = nullptr;
	if (name == nullptr)
		return nullptr;

	FBaseCVar *last = nullptr;
	for (FBaseCVar *var = CVars; var != nullptr; last = var, var = var->NextVar)
	{
		if (strcasecmp(var->VarName, name) == 0)
		{
			if (prev != nullptr)
				*prev = last;
			return var;
		}
	}
	return nullptr;
}

FBaseCVar *FindCVarSub(const char *name, int len)
{
	if (name == nullptr || len < 0)
		return nullptr;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->NextVar)
	{
		if (strncasecmp(var->VarName, name, len) == 0 && var->VarName[len] == '\0')
			return var;
	}
	return nullptr;
}

//==========================================================================
// Run-time creation and removal
//==========================================================================

// Variables made from a mod's data must not end the program over a name the
// network cannot carry, unlike the engine's own (constructed at load).
FBaseCVar *C_CreateCVar(const char *var_name, ECVarType var_type, uint32_t flags)
{
	if (var_name != nullptr && (flags & CVF_SERVERINFO) && strlen(var_name) > MAX_SERVERINFO_NAME)
	{
		I_Error("Name of the server console variable \"%s\" is too long.\nIts length should not exceed %zu characters.\n",
		    var_name, MAX_SERVERINFO_NAME);
	}

	flags |= CVF_RUNTIME;
	switch (var_type)
	{
	case CVT_Bool: return new FBoolCVar(var_name, false, flags);
	case CVT_Int: return new FIntCVar(var_name, 0, flags);
	case CVT_Float: return new FFloatCVar(var_name, 0.f, flags);
	case CVT_String: return new FStringCVar(var_name, nullptr, flags);
	case CVT_Color: return new FColorCVar(var_name, 0, flags);
	default: return nullptr;
	}
}

void DestroyCVarsFlagged(uint32_t flags)
{
	FBaseCVar *var = CVars;
	while (var != nullptr)
	{
		FBaseCVar *next = var->NextVar;
		if (var->Flags & flags)
			delete var;
		var = next;
	}
}

//==========================================================================
// Start-up switches
//==========================================================================

void FBaseCVar::DisableCallbacks()
{
	m_UseCallback = false;
}

// Every owner sees the value that start-up settled on.
void FBaseCVar::EnableCallbacks()
{
	m_UseCallback = true;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->NextVar)
	{
		if (!(var->Flags & CVF_NOSTARTCALL))
			var->Callback();
	}
}

void FBaseCVar::EnableNoSet()
{
	m_DoNoSet = true;
}

// Palette indices can be matched only once the frame buffer exists.
void FBaseCVar::ResetColors()
{
	for (FBaseCVar *var = CVars; var != nullptr; var = var->NextVar)
	{
		if (var->GetRealType() == CVT_Color)
			var->DoSet(var->GetGenericRep(CVT_Int), CVT_Int);
	}
}
