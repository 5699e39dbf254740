// The network's tic counters, local command ring and debug file, for the
// player's thinking and its prediction.

#include "network/d_net.h"
#include "player/p_user_hooks.h"

namespace
{

struct PlayerThinkNetHooks
{
	PlayerThinkNetHooks()
	{
		PlayerThinkHooks.DebugFile = [] { return debugfile; };
		PlayerThinkHooks.MakeTic = [] { return maketic; };
		PlayerThinkHooks.TicDup = [] { return ticdup; };
		PlayerThinkHooks.LocalCmd = [](int tic) -> const ticcmd_t * { return &localcmds[tic % LOCALCMDTICS]; };
	}
} playerThinkNetHooks;

} // namespace
