// The console commands and the statistics page of the bot manager.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stats.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "player/m_cheat.h"

CCMD(addbot)
{
	if (gamestate != InLevel && gamestate != Intermission)
	{
		Printf("Bots cannot be added when not in a game!\n");
		return;
	}
	if (!players[consoleplayer].settings_controller)
	{
		Printf("Only setting controllers can add bots\n");
		return;
	}
	if (argv.argc() > 2)
	{
		Printf("addbot [botname] : add a bot to the game\n");
		return;
	}
	bglobal.SpawnBot(argv.argc() > 1 ? argv[1] : nullptr, 11);
}

CCMD(removebots)
{
	if (!players[consoleplayer].settings_controller)
	{
		Printf("Only setting controllers can remove bots\n");
		return;
	}
	Net_WriteByte(DEM_KILLBOTS);
}

CCMD(freeze)
{
	// The check answers whether cheats are refused here.
	if (CheckCheatmode())
		return;
	if (netgame && !players[consoleplayer].settings_controller)
	{
		Printf("Only setting controllers can use freeze mode\n");
		return;
	}
	Net_WriteByte(DEM_GENERICCHEAT);
	Net_WriteByte(CHT_FREEZE);
}

CCMD(listbots)
{
	int count = 0;
	for (const botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
	{
		Printf("%s%s\n", def->name.GetChars(), def->inuse == BOTUSE_Yes ? " (active)" : "");
		count++;
	}
	Printf("> %d bots\n", count);
}

namespace
{

// The bots' cost of the last tic: the brains' thinking, the routing of
// BotTick, and how many items the brains weighed.
class Stat_bots : public FStat
{
public:
	Stat_bots() : FStat("bots") {}

	FString GetStats() override
	{
		FString out;
		out.Format("think = %04.1f ms  support = %04.1f ms  wtg = %d", BotThinkCycles * 1000, BotSupportCycles * 1000,
		    BotWTG);
		return out;
	}
};

Stat_bots StaticStat_bots;

} // namespace
