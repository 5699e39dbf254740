// What the weapon layers of the view read of the status bar.

#include "statusbar/sbar.h"
#include "swrenderer/scene/r_playersprite.h"

namespace
{

struct PlayerSpriteStatusBarHooks
{
	PlayerSpriteStatusBarHooks()
	{
		PlayerSpriteHooks.CrosshairImage = [] { return CrosshairImage; };
		PlayerSpriteHooks.TopDisplacement = [] { return StatusBar != nullptr ? StatusBar->TopDisplacement : 0.; };
		PlayerSpriteHooks.StatusBarScaled = []() -> bool { return st_scale; };
	}
} playerSpriteStatusBarHooks;

} // namespace
