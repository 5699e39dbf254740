// The least versions of opening the menus: they record the call.

#include "core/name.h"
#include "menu/menu.h"
#include "playsim/standinlog.h"

void M_StartControlPanel(bool makeSound)
{
	StandInLog.Record("M_StartControlPanel", makeSound);
}

void M_SetMenu(FName menu, int param)
{
	StandInLog.Record("M_SetMenu", menu, param);
}
