#pragma once
// Menu objects: the open menu and the menu descriptors are collected
// objects, kept alive as roots of the collector.

#include "objects/dobject.h"

class DMenu : public DObject
{
	DECLARE_CLASS(DMenu, DObject)
public:
	// Takes the menu off the screen and destroys it. Menus keep no parent
	// yet, so closing the open menu closes the menu system.
	void Close();
};

// Makes menu the open menu.
void M_ActivateMenu(DMenu *menu);

// Marks every menu descriptor of the menu table and the open menu.
void M_MarkMenus();
