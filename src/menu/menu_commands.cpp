// The console commands that open, close and drive the menus.

#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/gameconfigfile.h"
#include "core/stringtable.h"
#include "menu/menu.h"
#include "platform/m_config.h"
#include "swrenderer/scene/r_utility.h"
#include "video/gi.h"

namespace
{

// Starts the control panel with makeSound true and only then selects the named menu, with -1 as
// its parameter. Every menu_ command below and openmenu go through here, so a change here affects
// all of them.
void OpenFromCommand(FName name)
{
	M_StartControlPanel(true);
	M_SetMenu(name, -1);
}

} // namespace

CCMD(menu_main) { OpenFromCommand(NAME_Mainmenu); }
CCMD(menu_load) { OpenFromCommand(NAME_Loadgamemenu); }
CCMD(menu_save) { OpenFromCommand(NAME_Savegamemenu); }
CCMD(menu_help) { OpenFromCommand(NAME_Readthismenu); }
CCMD(menu_game) { OpenFromCommand(NAME_Playerclassmenu); }
CCMD(menu_options) { OpenFromCommand(NAME_Optionsmenu); }
CCMD(menu_player) { OpenFromCommand(NAME_Playermenu); }
CCMD(menu_messages) { OpenFromCommand(NAME_MessageOptions); }
CCMD(menu_automap) { OpenFromCommand(NAME_AutomapOptions); }
CCMD(menu_scoreboard) { OpenFromCommand(NAME_ScoreboardOptions); }
CCMD(menu_mapcolors) { OpenFromCommand(NAME_MapColorMenu); }
CCMD(menu_keys) { OpenFromCommand(NAME_CustomizeControls); }
CCMD(menu_gameplay) { OpenFromCommand(NAME_GameplayOptions); }
CCMD(menu_compatibility) { OpenFromCommand(NAME_CompatibilityOptions); }
CCMD(menu_mouse) { OpenFromCommand(NAME_MouseOptions); }
CCMD(menu_joystick) { OpenFromCommand(NAME_JoystickOptions); }
CCMD(menu_sound) { OpenFromCommand(NAME_SoundOptions); }
CCMD(menu_advsound) { OpenFromCommand(NAME_AdvSoundOptions); }
CCMD(menu_modreplayer) { OpenFromCommand(NAME_ModReplayerOptions); }
CCMD(menu_display) { OpenFromCommand(NAME_VideoOptions); }
CCMD(menu_video) { OpenFromCommand(NAME_VideoModeMenu); }

CCMD(openmenu)
{
	// A bare "openmenu" only prints the usage and opens nothing. Any text in argv[1] becomes the
	// menu name as it is given.
	if (argv.argc() < 2)
	{
		Printf("Usage: openmenu \"menu_name\"");
		return;
	}
	OpenFromCommand(FName(argv[1]));
}

CCMD(closemenu)
{
	M_ClearMenus();
}

CCMD(menuconsole)
{
	// The menus are cleared before the console toggles, so the console does not come up with a
	// menu still open.
	M_ClearMenus();
	C_ToggleConsole();
}

// Printed at the level that stays visible while the messages go off.
CCMD(togglemessages)
{
	// The text shows the state after the toggle: with show_messages true it prints MSGOFF, and
	// then the value becomes false.
	Printf(128, "%s\n", GStrings(show_messages ? "MSGOFF" : "MSGON"));
	show_messages = !show_messages;
}

CCMD(sizedown)
{
	screenblocks = screenblocks - 1;
	M_MenuSound("menu/change");
}

CCMD(sizeup)
{
	screenblocks = screenblocks + 1;
	M_MenuSound("menu/change");
}

CCMD(reset2defaults)
{
	// Bindings and cvars are reset first, so R_SetViewSize then applies the default screenblocks.
	C_SetDefaultBindings();
	C_SetCVarsToDefaults();
	R_SetViewSize(screenblocks);
}

CCMD(reset2saved)
{
	// Without a loaded config nothing is re-read, but the view size is still applied again from
	// the current screenblocks.
	if (GameConfig != nullptr)
	{
		GameConfig->DoGlobalSetup();
		GameConfig->DoGameSetup(gameinfo.ConfigName.GetChars());
		GameConfig->DoModSetup(gameinfo.ConfigName.GetChars());
	}
	R_SetViewSize(screenblocks);
}

CCMD(undocolorpic)
{
	// With no menu open this command does nothing.
	if (CurrentMenu != nullptr)
		CurrentMenu->CallResetColor();
}
