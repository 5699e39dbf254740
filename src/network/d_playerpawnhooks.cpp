// Which machine sets up the bots' weapon slots.

#include "network/d_net.h"
#include "player/p_playerpawn_hooks.h"

namespace
{

struct PlayerPawnNetworkHooks
{
	PlayerPawnNetworkHooks() { PlayerPawnHooks.NetArbitrator = [] { return Net_Arbitrator; }; }
} playerPawnNetworkHooks;

} // namespace
