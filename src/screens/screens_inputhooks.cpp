// The automap's and the finale's part in the game's input.

#include "gameflow/g_inputhooks.h"
#include "screens/am_map.h"
#include "screens/intermission.h"

namespace
{

const bool ScreensInputHooks = [] {
	InputHooks.AM_Responder = AM_Responder;
	InputHooks.F_Responder = F_Responder;
	return true;
}();

} // namespace
