// Until the menus exist there is no mode list to rebuild or mark.

#include "menu/videomenu.h"

CVAR(Bool, vid_tft, true, CVF_ARCHIVE)

void M_InitVideoModesMenu()
{
}

void M_RefreshModesList()
{
}
