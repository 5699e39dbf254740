// The least automap position: the automap follows the player until it can
// be moved, so its centre is where the console player's camera stands.

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "screens/am_map.h"

DVector2 AM_GetPosition()
{
	const AActor *camera = players[consoleplayer].camera;
	if (camera == nullptr)
		return DVector2(0, 0);
	return DVector2(camera->pos.X, camera->pos.Y);
}
