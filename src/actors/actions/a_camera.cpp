// Switching a player's view to another actor, and what the view shows of
// the player: the status bar's face, the skin, the crouch.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "actors/worldimports.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "swrenderer/view/r_pastviewer.h"
#include "textures/r_sprites.h"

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

// A_SetMugshotState(string state_name): only the local view's status bar.
int AActor_A_SetMugshotState(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	if (self->CheckLocalView(consoleplayer))
		WorldImports.StatusBar.SetMugShotState(VMReadString(params, defaults, numparams, 1).GetChars(), false, false);
	return 0;
}

// PlayerSkinCheck(): whether the player's skin was made for another game.
int AActor_PlayerSkinCheck(VMValue *params, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	player_t *player = ActionSelf(params)->player;
	if (player == nullptr)
		return ActionReturnBool(ret, numret, false);
	const int skin = player->userinfo.GetSkin();
	const bool other = skin >= 0 && unsigned(skin) < Skins.Size() && Skins[skin].othergame;
	return ActionReturnBool(ret, numret, other);
}

// GetCrouchFactor(int ptr): 1 standing, less while crouching.
int AActor_GetCrouchFactor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mobj = COPY_AAPTR(ActionSelf(params), args.Int(0));
	const double factor = mobj != nullptr && mobj->player != nullptr ? mobj->player->crouchfactor : 1.;
	return ActionReturnFloat(ret, numret, factor);
}

REGISTER_ACTION_NATIVE(AActor, SetCamera);
REGISTER_ACTION_NATIVE(AActor, A_SetMugshotState);
REGISTER_ACTION_NATIVE(AActor, PlayerSkinCheck);
REGISTER_ACTION_NATIVE(AActor, GetCrouchFactor);
