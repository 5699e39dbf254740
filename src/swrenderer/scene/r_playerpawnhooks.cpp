// The skins whose names are sound classes of the players wearing them.

#include "player/p_playerpawn_hooks.h"
#include "swrenderer/scene/r_sprites.h"

namespace
{

struct PlayerPawnSkinHooks
{
	PlayerPawnSkinHooks()
	{
		PlayerPawnHooks.SkinCount = [] { return Skins.Size(); };
		PlayerPawnHooks.SkinName = [](unsigned skin) { return Skins[skin].SkinName.GetChars(); };
	}
} playerPawnSkinHooks;

} // namespace
