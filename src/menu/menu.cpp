// The menu state that the rest of the program reads, the main menu command
// and the menus' message switch.

#include "menu/menu.h"

#include "console/c_cvars.h"
#include "console/c_dispatch.h"

DMenu *CurrentMenu;
int menuactive;
int BackbuttonTime;
float BackbuttonAlpha;
FOptionMenuSettings OptionSettings;

// Off: only the messages that force their way through are shown at the top
// of the screen.
CVAR(Bool, show_messages, true, CVF_ARCHIVE)

// No menu can be drawn yet: opening the main menu only marks the menus as
// active, which takes the input away from the console and the game.
CCMD(menu_main)
{
	menuactive = 1;
}
