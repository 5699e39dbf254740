#pragma once
// Menus: the chain of open menus, the routing of input, tics and frames into
// the current menu's script, and the opening of menus by name.

#include "console/c_cvars.h"
#include "menu/dmenu.h"

struct FButtonStatus;
struct FGameStartup;

// The open menu, or null when no menu is open.
extern DMenu *CurrentMenu;
// One of EMenuState.
extern int menuactive;
// Counts every call of M_Ticker, with or without a menu.
extern int MenuTime;
// The back button stays shown while the time is positive and fades by the
// alpha, which moves in steps of 0.1 between 0 and 1.
extern int BackbuttonTime;
extern float BackbuttonAlpha;
// Whether a closed menu system reacts to the menu key.
extern bool MenuEnabled;
// The choices the new-game menus collected.
extern FGameStartup GameStartupInfo;

// The look of the option menus: colour ranges from the game's settings and
// the distance between lines. Scripts see it as "OptionMenuSettings".
struct FOptionMenuSettings
{
	int mTitleColor;
	int mFontColor;
	int mFontColorValue;
	int mFontColorMore;
	int mFontColorHeader;
	int mFontColorHighlight;
	int mFontColorSelection;
	// Only OPTIONMENUSETTINGS sets it; it outlives restarts.
	int mLinespacing;
};
extern FOptionMenuSettings OptionSettings;

// Shows the messages of the notify lines.
EXTERN_CVAR(Bool, show_messages)
// Overall mouse sensitivity.
EXTERN_CVAR(Float, mouse_sensitivity)
EXTERN_CVAR(Float, snd_menuvolume)
EXTERN_CVAR(Int, m_use_mouse)
EXTERN_CVAR(Bool, m_blockcontrollers)

struct event_t;
class IJoystickConfig;
class FName;

// Offers an event to the menus; true when they took it. Every call is
// counted in M_ResponderCalls.
bool M_Responder(const event_t *ev);
extern int M_ResponderCalls;
// Once per game tic: the current menu's ticker and the menu keys' repeats.
void M_Ticker();
// Once per frame: dims the screen behind the current menu and draws it.
void M_Drawer();
// Closes every menu.
void M_ClearMenus();
// Reads MENUDEF and builds the generated menus; a script abort is fatal.
void M_Init();
// Frees the menu descriptors.
void DeinitMenus();
// Rebuilds the joystick menu; joy is the device that changed, or null.
void UpdateJoystickMenu(IJoystickConfig *joy);
// The title loop shows no demos.
extern bool M_DemoNoPlay;
void M_EnableMenu(bool on);

// Prepares the menus for a first menu (makeSound: with "menu/activate");
// nothing while a menu is current.
void M_StartControlPanel(bool makeSound);
// Opens the menu of that name, or does the game action the name stands for
// (param: the new-game menus' index, -1 none).
void M_SetMenu(FName menu, int param = -1);
// Plays a menu sound by its logical name at the menu volume.
void M_MenuSound(const char *name);

// Fills the generated menus and lists from the game data.
void M_CreateMenus();
// Fills "Skillmenu" for the new-game choices so far.
void M_StartupSkillMenu(FGameStartup *gs);
// The restart count of the last skill menu layout; -1 before the first.
extern int SkillMenuGeneration;

// A message box on top of the current menu, starting the menus when none
// is open: mode 0 asks yes or no, mode 1 is a notice (messagebox.h).
void M_StartMessage(const char *message, int messagemode, FName action);
void ActivateEndGameMenu();
