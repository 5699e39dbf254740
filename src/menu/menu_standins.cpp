// The least versions of opening the menus: they record the call.

#include "core/name.h"
#include "menu/menu.h"
#include "core/standinlog.h"

void M_StartControlPanel(bool makeSound)
{
	StandInRecord("M_StartControlPanel", makeSound);
}

void M_SetMenu(FName menu, int param)
{
	StandInRecord("M_SetMenu", menu, param);
}
