// The network folder's part in new games and level loads: the bot
// manager's reset, the local user information and the net command stream.

#include "gameflow/g_levelhooks.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"

namespace
{

const bool NetLevelLoadHooks = [] {
	LevelLoadHooks.BotInit = [] { bglobal.Init(); };
	LevelLoadHooks.D_SetupUserInfo = D_SetupUserInfo;
	LevelLoadHooks.Net_WriteByte = Net_WriteByte;
	return true;
}();

} // namespace
