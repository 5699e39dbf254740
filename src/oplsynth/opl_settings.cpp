#include "oplsynth/opl_settings.h"

#include "music/opl_song.h"

CVAR(Int, opl_core, 0, CVF_ARCHIVE | CVF_GLOBAL)

// Every chip plays nine voices; more than eight chips gives nothing more.
CUSTOM_CVAR(Int, opl_numchips, 2, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self <= 0)
		self = 1;
	else if (self > 8)
		self = 8;
	else
		OPL_ResetPlayingSong();
}
