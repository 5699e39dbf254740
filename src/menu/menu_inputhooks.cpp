// The menus' part in the game's input: the mouse factor, and the main menu
// that a key opens in attract mode.

#include "core/name.h"
#include "gameflow/g_inputhooks.h"
#include "menu/menu.h"

namespace
{

const bool MenuInputHooks = [] {
	InputHooks.MouseSensitivity = [] { return float(mouse_sensitivity); };
	InputHooks.OpenMainMenu = [] {
		M_StartControlPanel(true);
		M_SetMenu(FName("Mainmenu"), -1);
	};
	return true;
}();

} // namespace
