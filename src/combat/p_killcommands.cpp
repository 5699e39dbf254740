// The console commands that kill and remove: they only queue net commands,
// so that every machine of a game carries them out in the same tic.

#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/d_dmflags.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/m_cheat.h"

namespace
{

// The cheat numbers of the generic cheat command.
constexpr uint8_t CheatKillMonsters = 19;
constexpr uint8_t CheatKillHostileMonsters = 53;

} // namespace

CCMD(kill)
{
	if (argv.argc() > 1)
	{
		if (CheckCheatmode())
			return;
		if (strcasecmp(argv[1], "monsters") == 0)
		{
			Net_WriteByte(DEM_GENERICCHEAT);
			Net_WriteByte(CheatKillMonsters);
		}
		else if (strcasecmp(argv[1], "baddies") == 0)
		{
			Net_WriteByte(DEM_GENERICCHEAT);
			Net_WriteByte(CheatKillHostileMonsters);
		}
		else
		{
			Net_WriteByte(DEM_KILLCLASSCHEAT);
			Net_WriteString(argv[1]);
		}
	}
	else
	{
		if (dmflags2 & DF2_DISALLOW_SUICIDE)
			return;
		Net_WriteByte(DEM_SUICIDE);
	}
	C_HideConsole();
}

CCMD(remove)
{
	if (argv.argc() != 2)
	{
		Printf("Usage: remove <actor class name>\n");
		return;
	}
	if (CheckCheatmode())
		return;
	Net_WriteByte(DEM_REMOVE);
	Net_WriteString(argv[1]);
	C_HideConsole();
}
