// Player names for the network code's messages, which may be printed before
// the user information of a player has been exchanged.

#include "network/net_names.h"

#include "core/name.h"
#include "gameflow/g_players.h"

FString NetPlayerName(int player)
{
	if (player >= 0 && player < MAXPLAYERS)
	{
		FBaseCVar *const *cvar = players[player].userinfo.CheckKey(NAME_Name);
		if (cvar != nullptr && (*cvar)->GetRealType() == CVT_String)
			return players[player].userinfo.GetName();
	}
	FString name;
	name.Format("Player %d", player + 1);
	return name;
}
