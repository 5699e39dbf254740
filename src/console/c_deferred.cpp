// What the deferred-command thinkers run.

#include "console/c_deferred.h"

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "gameflow/g_players.h"

FDeferredCommandHooks DeferredCommandHooks = {nullptr, nullptr};

void C_RunWaitingText(const char *text)
{
	FUnsafeScope scope(true);
	AddCommandString(text, 0);
}

void C_RunStoredCommand(FConsoleCommand *command, const char *text)
{
	FCommandLine args(text);
	command->Run(args, players[consoleplayer].mo, 0);
}
