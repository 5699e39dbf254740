// The size of a player skin, which a queued corpse keeps.

#include "gameflow/g_playerhooks.h"
#include "swrenderer/scene/r_sprites.h"

namespace
{

struct PlayerFlowSkinHooks
{
	PlayerFlowSkinHooks()
	{
		PlayerFlowHooks.SkinScale = [](int skin, DVector2 *scale) {
			if (skin < 0 || unsigned(skin) >= Skins.Size())
				return false;
			*scale = Skins[unsigned(skin)].Scale;
			return true;
		};
	}
} playerFlowSkinHooks;

} // namespace
