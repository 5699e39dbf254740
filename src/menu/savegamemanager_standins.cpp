// The least version of the save-slot list: it records what it is told.

#include "menu/savegamemanager.h"

#include "core/standinlog.h"

FSavegameManager savegameManager;

void FSavegameManager::NotifyNewSave(const FString &file, const FString &title, bool okForQuicksave)
{
	StandInRecord("FSavegameManager::NotifyNewSave", file.GetChars(), title.GetChars(), okForQuicksave);
}

void FSavegameManager::ClearSaveGames()
{
	StandInRecord("FSavegameManager::ClearSaveGames");
}
