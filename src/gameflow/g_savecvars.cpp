// The autosave settings.

#include "gameflow/g_game.h"

// A negative count makes no sense; it is read as none.
CUSTOM_CVAR(Int, autosavecount, 4, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (*self < 0)
		self = 0;
}
CVAR(Int, disableautosave, 0, CVF_ARCHIVE | CVF_GLOBAL)

// Savegames and snapshots written with line breaks and indentation, for
// reading them by eye.
CVAR(Bool, save_formatted, false, CVF_ARCHIVE | CVF_GLOBAL)

// The savegame settings.
CVAR(Bool, storesavepic, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, save_dir, "", CVF_ARCHIVE | CVF_GLOBAL)
// The tic clock stands still while a savegame is written, so the game does
// not run the missed tics at once afterwards.
CVAR(Bool, cl_waitforsave, true, CVF_ARCHIVE | CVF_GLOBAL)
// Written by the autosave itself, never from the console.
CVAR(Int, autosavenum, 0, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSET)
CVAR(Bool, saveloadconfirmation, true, CVF_ARCHIVE | CVF_GLOBAL)
