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

// Stereo output even from the OPL2 core, which is mono on the real chip.
CVAR(Bool, opl_fullpan, true, CVF_ARCHIVE | CVF_GLOBAL)
// Double-voice instruments play their first voice only.
CVAR(Bool, opl_singlevoice, false, 0)
