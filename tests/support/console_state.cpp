#include "support/console_state.h"

#include <algorithm>
#include <iterator>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"

namespace
{

// Flag and mask variables keep their value in the variable they view,
// which is saved itself.
bool IsViewOfAnother(const FBaseCVar *var)
{
	return var->GetRealType() == CVT_Flag || var->GetRealType() == CVT_Mask;
}

// The current and default values as text; the text a variable hands out
// lives only until its next call.
std::string ValueText(const FBaseCVar *var)
{
	return var->GetGenericRep(CVT_String).AsText;
}

std::string DefaultText(const FBaseCVar *var)
{
	return var->GetGenericRepDefault(CVT_String).AsText;
}

UCVarValue TextValue(const std::string &text)
{
	UCVarValue value;
	value.AsText = text.c_str();
	return value;
}

} // namespace

FConsoleStateScope::FConsoleStateScope()
    : KeySections(::KeySections), CurrentKeySection(::CurrentKeySection), UseCallback(FBaseCVar::m_UseCallback),
      DoNoSet(FBaseCVar::m_DoNoSet)
{
	for (FBaseCVar *var = ::CVars; var != nullptr; var = var->GetNext())
	{
		if (!IsViewOfAnother(var))
			CVars.push_back({var, var->GetName(), ValueText(var), DefaultText(var), var->IsAtDefault()});
	}
	for (const TabData &entry : C_TabCommands())
		TabNames.push_back({entry.TabName, entry.UseCount});
	std::copy(std::begin(::PrintColors), std::end(::PrintColors), std::begin(PrintColors));
}

FConsoleStateScope::~FConsoleStateScope()
{
	RestoreCVars();
	RestoreTabCommands();
	::KeySections = KeySections;
	::CurrentKeySection = CurrentKeySection;
	std::copy(std::begin(PrintColors), std::end(PrintColors), std::begin(::PrintColors));
	FBaseCVar::m_UseCallback = UseCallback;
	FBaseCVar::m_DoNoSet = DoNoSet;
}

void FConsoleStateScope::RestoreCVars() const
{
	// Values are put back directly, as at start-up: no latching, no
	// server-information path, no write protection; callbacks run as they
	// did when the test began, so what they fill follows the values back.
	const int savedstate = gamestate;
	gamestate = Startup;
	FBaseCVar::m_UseCallback = UseCallback;
	FBaseCVar::m_DoNoSet = false;
	for (const FSavedCVar &saved : CVars)
	{
		// A variable the test deleted may have left its address to another;
		// only the same variable under the same name is restored.
		FBaseCVar *var = FindCVar(saved.Name.c_str(), nullptr);
		if (var != saved.Var)
			continue;
		if (DefaultText(var) != saved.Default)
			var->SetGenericRepDefault(TextValue(saved.Default), CVT_String);
		if (saved.AtDefault)
		{
			if (!var->IsAtDefault() || ValueText(var) != saved.Default)
			{
				var->ForceSet(TextValue(saved.Default), CVT_String, true);
				var->ResetToDefault();
			}
		}
		else if (var->IsAtDefault() || ValueText(var) != saved.Value)
		{
			var->ForceSet(TextValue(saved.Value), CVT_String, true);
		}
	}
	gamestate = savedstate;
}

void FConsoleStateScope::RestoreTabCommands() const
{
	const TArray<TabData> &now = C_TabCommands();
	bool same = now.Size() == TabNames.size();
	for (unsigned i = 0; same && i < now.Size(); i++)
		same = now[i].TabName == TabNames[i].Name && now[i].UseCount == TabNames[i].UseCount;
	if (same)
		return;
	C_ClearTabCommands();
	for (const FSavedTabName &saved : TabNames)
	{
		for (int i = 0; i < saved.UseCount; i++)
			C_AddTabCommand(saved.Name.GetChars());
	}
}
