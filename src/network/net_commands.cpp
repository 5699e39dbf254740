// The console commands of the network game: packet timing per player and
// the list of setting controllers, the players besides the arbitrator who
// may change server settings.

#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"

namespace
{

// A slot without copies has no name to show, and must not end the program.
const char *NetCommandPlayerName(int player)
{
	FBaseCVar *const *copy = players[player].userinfo.CheckKey(NAME_Name);
	return copy != nullptr && (*copy)->GetRealType() == CVT_String ? players[player].userinfo.GetName() : "";
}

// The checks the add and remove requests share; the player's number, or
// -1 when the request was refused with its message.
int NetControllerRequest(FCommandLine &argv, const char *usage, bool adding)
{
	if (!netgame)
	{
		Printf("This command can only be used when playing a net game.\n");
		return -1;
	}
	if (argv.argc() < 2)
	{
		Printf("%s", usage);
		return -1;
	}
	if (consoleplayer != Net_Arbitrator)
	{
		Printf("This command is only accessible to the net arbitrator.\n");
		return -1;
	}
	const int pnum = atoi(argv[1]);
	// The slot tables have eight entries; a number past them names nobody.
	if (pnum < 0 || pnum >= MAXPLAYERS)
	{
		Printf("Player (%d) not found!\n", pnum);
		return -1;
	}
	if (adding && players[pnum].settings_controller)
	{
		Printf("%s is already on the setting controller list.\n", NetCommandPlayerName(pnum));
		return -1;
	}
	if (!adding && !players[pnum].settings_controller)
	{
		Printf("%s is not on the setting controller list.\n", NetCommandPlayerName(pnum));
		return -1;
	}
	if (!playeringame[pnum])
	{
		Printf("Player (%d) not found!\n", pnum);
		return -1;
	}
	if (players[pnum].Bot != nullptr)
	{
		Printf("Bots cannot be added to the controller list.\n");
		return -1;
	}
	if (pnum == Net_Arbitrator)
	{
		Printf("The net arbitrator cannot have their status changed on this list.\n");
		return -1;
	}
	return pnum;
}

} // namespace

CCMD(pings)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			Printf("% 4d %s\n", currrecvtime[i] - lastrecvtime[i], NetCommandPlayerName(i));
	}
}

CCMD(net_addcontroller)
{
	const int pnum = NetControllerRequest(argv, "Usage: net_addcontroller <player>\n", true);
	if (pnum < 0)
		return;
	Net_WriteByte(DEM_ADDCONTROLLER);
	Net_WriteByte(uint8_t(pnum));
}

CCMD(net_removecontroller)
{
	const int pnum = NetControllerRequest(argv, "Usage: net_removecontroller <player>\n", false);
	if (pnum < 0)
		return;
	Net_WriteByte(DEM_DELCONTROLLER);
	Net_WriteByte(uint8_t(pnum));
}

CCMD(net_listcontrollers)
{
	if (!netgame)
	{
		Printf("This command can only be used when playing a net game.\n");
		return;
	}
	Printf("The following players can change the game settings:\n");
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].settings_controller)
			Printf("- %s\n", NetCommandPlayerName(i));
	}
}
