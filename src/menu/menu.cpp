// The menu state that the rest of the program reads, the main menu command
// and the menus' message switch.

#include "menu/menu.h"

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/calltrace.h"
#include "menu/menudescriptor.h"
#include "menu/optionvalues.h"
#include "menu/savegamemanager.h"

DMenu *CurrentMenu;
int menuactive;
int BackbuttonTime;
float BackbuttonAlpha;
FOptionMenuSettings OptionSettings;
int M_ResponderCalls;
bool M_DemoNoPlay;

// Off: only the messages that force their way through are shown at the top
// of the screen.
CVAR(Bool, show_messages, true, CVF_ARCHIVE)
CVAR(Float, mouse_sensitivity, 1.f, CVF_ARCHIVE | CVF_GLOBAL)

// No menu can be drawn yet: opening the main menu only marks the menus as
// active, which takes the input away from the console and the game.
CCMD(menu_main)
{
	menuactive = 1;
}

bool M_Responder(event_t *)
{
	M_ResponderCalls++;
	return menuactive == 1 || menuactive == 3;
}

void M_Ticker()
{
}

// No menu object draws yet.
void M_Drawer()
{
	CallTrace.Note("M_Drawer");
}

void M_ClearMenus()
{
	CurrentMenu = nullptr;
	menuactive = 0;
	M_DemoNoPlay = false;
}

// No MENUDEF is read yet, so there are no descriptors to make or free.
void M_Init()
{
}

// Nothing of a reading survives it: the next reading, the restart and the
// exit start from empty tables.
void DeinitMenus()
{
	ClearOptionValues();
	MenuDescriptors.Clear();
	CurrentMenu = nullptr;
	savegameManager.ClearSaveGames();
}

void UpdateJoystickMenu(IJoystickConfig *)
{
}
