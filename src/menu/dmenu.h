#pragma once
// Menu objects: the open menu and the menu descriptors are collected
// objects, kept alive as roots of the collector.

#include "objects/dobject.h"

class DMenu : public DObject
{
	DECLARE_CLASS(DMenu, DObject)
};

// Marks every menu descriptor of the menu table and the open menu.
void M_MarkMenus();
