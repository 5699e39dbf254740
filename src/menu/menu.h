#pragma once
// Menus: the menu that is open, if any.

class DMenu;

// The open menu, or null when no menu is open.
extern DMenu *CurrentMenu;
// Non-zero while a menu is open.
extern int menuactive;
// When the back button was last hovered, and how opaque it is drawn.
extern int BackbuttonTime;
extern float BackbuttonAlpha;

// The look of the option menus; its members come with the option menus.
struct FOptionMenuSettings
{
};
extern FOptionMenuSettings OptionSettings;

class FBoolCVar;
// Shows the messages of the notify lines.
extern FBoolCVar show_messages;
