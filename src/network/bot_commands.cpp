// The console commands and the statistics page of the bot manager.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/stats.h"
#include "network/b_bot.h"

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
