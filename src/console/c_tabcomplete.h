#pragma once
// The console's completion list: every command, alias and variable name,
// sorted without regard to letter case. Constructors add their names,
// destructors withdraw them.

#include "core/name.h"
#include "core/tarray.h"

struct TabData
{
	int UseCount;   // names registered more than once stay until the last goes
	FName TabName;
};

void C_AddTabCommand(const char *name);
void C_RemoveTabCommand(const char *name);
// Empties the list; runs before the name table is freed at exit.
void C_ClearTabCommands();

// The list in its sorted order; empty before the first name is added.
const TArray<TabData> &C_TabCommands();

// Tab on the input line: lists the candidates for the typed prefix the first
// time, then cycles through them (backwards without goForward).
void C_TabComplete(bool goForward);
// Any edit but Tab ends a completion in progress and forgets that the
// candidates were listed.
void C_ResetTabCompletion();
