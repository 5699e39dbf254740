// The least message boxes: until the boxes are built the calls are noted
// and nothing opens.

#include "core/name.h"
#include "core/standinlog.h"
#include "menu/menu.h"

void M_StartMessage(const char *message, int messagemode, FName action)
{
	StandInRecord("M_StartMessage", message, messagemode, action);
}

void ActivateEndGameMenu()
{
	StandInRecord("ActivateEndGameMenu");
}
