#include "menu/dmenu.h"

#include "menu/menu.h"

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

// No menu table is read yet: only the open menu is marked.
void M_MarkMenus()
{
	GC::Mark(CurrentMenu);
}

namespace
{

GC::FGCRootHook MenuRoots(GC::ROOT_Menus, M_MarkMenus);

} // namespace
