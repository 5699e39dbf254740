// Until the menus exist there is no mode list to rebuild or mark.

#include "menu/videomenu.h"

CVAR(Bool, vid_tft, true, CVF_ARCHIVE)

void M_InitVideoModesMenu()
{
}

void M_RefreshModesList()
{
}

int testingmode;

// No mode test can start before the menus exist; ending one only ends it.
void M_SetDefaultMode()
{
	testingmode = 0;
}

void M_RestoreMode()
{
	testingmode = 0;
}

// The video-mode menu comes with the mode list; until then there is nothing
// to refresh before it opens.
void M_InitVideoModes()
{
}
