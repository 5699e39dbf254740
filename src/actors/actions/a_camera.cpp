// Switching a player's view to another actor.

#include "actors/actions/actionargs.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "swrenderer/scene/r_pastviewer.h"

namespace
{

// The cheat bit that hands the view back to the pawn when the camera goes.
constexpr int CF_REVERTPLEASE = 0x80;

} // namespace

// action SetCamera(Actor cam, bool revert)
int AActor_SetCamera(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	player_t *player = self->player;
	if (player == nullptr || player->mo != self)
		return 0;
	auto *cam = static_cast<AActor *>(
	    static_cast<DObject *>(VMReadPointer(params, defaults, numparams, ActionArg(0))));
	// Reading a destroyed camera gives null: it counts as none.
	AActor *const oldcam = player->camera;
	if (cam == nullptr)
	{
		player->camera = self;
	}
	else
	{
		player->camera = cam;
		if (args.Bool(1))
			player->cheats |= CF_REVERTPLEASE;
	}
	if (player->camera != oldcam)
		R_ClearPastViewer(player->camera);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, SetCamera);
