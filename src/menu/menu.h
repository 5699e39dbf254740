#pragma once
// Menus: the menu that is open, if any.

#include "console/c_cvars.h"

class DMenu;

// The open menu, or null when no menu is open.
extern DMenu *CurrentMenu;
// Non-zero while a menu is open.
extern int menuactive;
// When the back button was last hovered, and how opaque it is drawn.
extern int BackbuttonTime;
extern float BackbuttonAlpha;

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

class FBoolCVar;
// Shows the messages of the notify lines.
extern FBoolCVar show_messages;

struct event_t;
class IJoystickConfig;

// Menus capture input while menuactive is 1 or 3. No menu object reads the
// events yet; each call is counted in M_ResponderCalls.
bool M_Responder(event_t *ev);
extern int M_ResponderCalls;
// Per-tic work of the open menus.
void M_Ticker();
// Draws the open menus.
void M_Drawer();
// Closes every menu.
void M_ClearMenus();
// Reads the menu definitions.
void M_Init();
// Frees the menu descriptors.
void DeinitMenus();
// Rebuilds the joystick menu; joy is the device that changed, or null.
void UpdateJoystickMenu(IJoystickConfig *joy);
// The title loop shows no demos.
extern bool M_DemoNoPlay;

// Overall mouse sensitivity.
EXTERN_CVAR(Float, mouse_sensitivity)

class FName;
// Opens the menus (makeSound: with the menu's sound); then the menu of that
// name (param: the menu's argument, -1 none). Until the menus open, the
// least versions record their calls in StandInLog.
void M_StartControlPanel(bool makeSound);
void M_SetMenu(FName menu, int param = -1);
