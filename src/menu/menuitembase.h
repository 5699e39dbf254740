#pragma once
// Menu items: script objects whose behaviour is the script class's. Native
// code keeps their position, action and enabled state, reaches their values
// through five script virtuals and creates items of six fixed classes.

#include "core/name.h"
#include "core/palentry.h"
#include "objects/dobject.h"
#include "textures/textures.h"

class FFont;
class FKeyBindings;
class IJoystickConfig;

// Known to scripts as "MenuItemBase".
class DMenuItemBase : public DObject
{
	DECLARE_CLASS(DMenuItemBase, DObject)
public:
	double mXpos, mYpos;
	FName mAction;
	bool mEnabled;

	// Each calls the script virtual of the same name. An item whose class has
	// no entry for the virtual answers false and leaves the outputs alone.
	bool Activate();
	bool SetString(int i, const char *s);
	// The text is cut to len - 1 bytes and the rest of the buffer zeroed, so
	// the buffer always ends in a terminator.
	bool GetString(int i, char *s, int len);
	bool SetValue(int i, int value);
	bool GetValue(int i, int *pvalue);
};

// Each creates an item of its fixed script class and calls the class's own
// Init (InitDirect for the list items) with the arguments in this order. A
// missing class or method is fatal.
DMenuItemBase *CreateOptionMenuItemStaticText(const char *name, bool header);
DMenuItemBase *CreateOptionMenuItemJoyConfigMenu(const char *label, IJoystickConfig *joy);
DMenuItemBase *CreateOptionMenuItemSubmenu(const char *label, FName cmd, int param);
DMenuItemBase *CreateOptionMenuItemControl(const char *label, FName cmd, FKeyBindings *bindings);
// The patch item takes the texture before the hotkey, the text item the
// hotkey before the text, as their script classes declare them.
DMenuItemBase *CreateListMenuItemPatch(double x, double y, int height, int hotkey, FTextureID tex, FName command,
    int param);
DMenuItemBase *CreateListMenuItemText(double x, double y, int height, int hotkey, const char *text, FFont *font,
    PalEntry color1, PalEntry color2, FName command, int param);
