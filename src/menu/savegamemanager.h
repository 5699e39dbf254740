#pragma once
// The save-slot list of the load and save menus.

#include "core/fstring.h"

class FSavegameManager
{
public:
	// Adds or updates the entry of a savegame just written. Until the
	// save-slot list exists, the call is recorded in StandInLog.
	void NotifyNewSave(const FString &file, const FString &title, bool okForQuicksave);
	// Empties the list. Until the list exists, the call is recorded in
	// StandInLog.
	void ClearSaveGames();
};

extern FSavegameManager savegameManager;
