// The least versions of the game ticker's actions. Each records its call; the actions then leave the
// action GameFlowStandIn names, so that the ticker's loop ends.

#include "gameflow/g_gameactions_standins.h"

#include "core/i_error.h"
#include "playsim/standinlog.h"

FGameFlowStandIn GameFlowStandIn;

namespace
{

void FailWhenAsked(const char *name)
{
	if (GameFlowStandIn.FailIn.Compare(name) == 0)
		I_Error("%s failed", name);
}

void Leave(const char *name, EGameAction after)
{
	FailWhenAsked(name);
	gameaction = after;
}

} // namespace

void G_DoPlayDemo()
{
	StandInLog.Record("G_DoPlayDemo");
	Leave("G_DoPlayDemo", GameFlowStandIn.AfterPlayDemo);
}

void G_WriteDemoTiccmd(ticcmd_t *, int player, int buf)
{
	StandInLog.Record("G_WriteDemoTiccmd", player, buf);
}
