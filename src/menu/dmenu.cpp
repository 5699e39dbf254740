#include "menu/dmenu.h"

#include "menu/menu.h"
#include "menu/menudef.h"

IMPLEMENT_CLASS(DMenu, false, false)

void DMenu::Close()
{
	if (CurrentMenu == this)
		M_ClearMenus();
	Destroy();
}

void M_ActivateMenu(DMenu *menu)
{
	CurrentMenu = menu;
}

void M_MarkMenus()
{
	for (auto &pair : MenuDescriptors)
		GC::Mark(pair.Value);
	M_MarkMenuDefaults();
	GC::Mark(CurrentMenu);
}
