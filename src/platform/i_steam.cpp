// Game-store folders. Reading the store client's library list is left to
// the platform layer proper; until then no store folder is searched.

#include "platform/i_steam.h"

TArray<FString> I_GetGogPaths()
{
	return TArray<FString>();
}

TArray<FString> I_GetSteamPath()
{
	return TArray<FString>();
}
