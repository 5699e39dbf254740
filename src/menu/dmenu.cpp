#include "menu/dmenu.h"

#include "menu/menu.h"

IMPLEMENT_CLASS(DMenu, false, false)

// No menu table is read yet: only the open menu is marked.
void M_MarkMenus()
{
	GC::Mark(CurrentMenu);
}

namespace
{

GC::FGCRootHook MenuRoots(GC::ROOT_Menus, M_MarkMenus);

} // namespace
