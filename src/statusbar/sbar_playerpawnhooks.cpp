// The flash of an item a player uses.

#include "player/p_playerpawn_hooks.h"
#include "statusbar/sbar.h"

namespace
{

struct PlayerPawnStatusBarHooks
{
	PlayerPawnStatusBarHooks()
	{
		PlayerPawnHooks.FlashItem = [](const PClass *itemtype) {
			if (StatusBar != nullptr)
				StatusBar->FlashItem(itemtype);
		};
	}
} playerPawnStatusBarHooks;

} // namespace
