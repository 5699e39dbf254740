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
