// A dying player's death sequence.

#include "player/p_playerpawn_hooks.h"
#include "screens/intermission.h"

namespace
{

struct PlayerPawnScreensHooks
{
	PlayerPawnScreensHooks() { PlayerPawnHooks.StartIntermission = F_StartIntermission; }
} playerPawnScreensHooks;

} // namespace
