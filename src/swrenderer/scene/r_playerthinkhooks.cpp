// The skins a player's pawn is drawn with and the view interpolation that
// prediction keeps up to date.

#include "player/p_user_hooks.h"
#include "swrenderer/scene/r_pastviewer.h"
#include "swrenderer/scene/r_sprites.h"

namespace
{

struct PlayerThinkSceneHooks
{
	PlayerThinkSceneHooks()
	{
		PlayerThinkHooks.SkinSprites = [](int skin, DVector2 *scale, int *sprite, int *crouchsprite) {
			if (skin < 0 || unsigned(skin) >= Skins.Size())
				return false;
			*scale = Skins[skin].Scale;
			*sprite = Skins[skin].sprite;
			*crouchsprite = Skins[skin].crouchsprite;
			return true;
		};
		PlayerThinkHooks.ViewInterpolationSuppressed = [] { return R_GetViewInterpolationStatus(); };
		PlayerThinkHooks.RebuildViewInterpolation = [](player_t *player) { R_RebuildViewInterpolation(player); };
	}
} playerThinkSceneHooks;

} // namespace
