// The network code's entries of the sprite tables' hook table: the words of
// a skin's gender and class.

#include "network/d_netinfo.h"
#include "swrenderer/scene/r_spritehooks.h"

namespace
{

const bool NetSpriteHooks = [] {
	SpriteHooks.GenderToInt = D_GenderToInt;
	SpriteHooks.PlayerClassToInt = D_PlayerClassToInt;
	return true;
}();

} // namespace
