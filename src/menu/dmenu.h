#pragma once
// Menu objects: every open menu is a script object whose class derives from
// "Menu"; the native part holds the chain of open menus and reaches the
// script's behaviour through its virtuals.

#include "objects/dobject.h"

struct event_t;

// The nine abstract keys a menu understands; the numbers are the scripts'.
enum EMenuKey
{
	MK_Up,
	MK_Down,
	MK_Left,
	MK_Right,
	MK_PageUp,
	MK_PageDown,
	MK_Enter,
	MK_Back,
	MK_Clear,
	NUM_MENUKEYS
};

// menuactive's values: 1 and 2 pause single play, 2 hands raw keys to the
// current menu.
enum EMenuState
{
	MS_Off,
	MS_On,
	MS_WaitKey,
	MS_OnNoPause
};

// Known to scripts as "Menu".
class DMenu : public DObject
{
	DECLARE_CLASS(DMenu, DObject)
	HAS_OBJECT_POINTERS
public:
	// The menu that was current when this one opened; null for the first.
	DMenu *mParentMenu = nullptr;
	bool mMouseCapture = false;
	bool mBackbuttonSelected = false;
	bool DontDim = false;

	DMenu() = default;
	explicit DMenu(DMenu *parent);

	// Makes the parent current again and destroys this menu.
	virtual void Close();

	// The script virtuals. A class without the virtual gets the defaults:
	// false for the event calls, true for the keyboard translation.
	bool CallResponder(const event_t *ev);
	bool CallMenuEvent(int key, bool fromController);
	void CallTicker();
	void CallDrawer();
	bool TranslateKeyboardEvents();
	void CallResetColor();
};

// Makes menu the current menu; the old one stays alive as its parent.
void M_ActivateMenu(DMenu *menu);

// Marks every menu descriptor of the menu table and the open menu.
void M_MarkMenus();
