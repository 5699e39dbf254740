#include "screens/am_map.h"

#include "core/calltrace.h"
#include "core/standinlog.h"

bool automapactive;

CVAR(Bool, am_textured, false, CVF_ARCHIVE)
CVAR(Bool, am_showtime, true, CVF_ARCHIVE)
CVAR(Bool, am_showtotaltime, false, CVF_ARCHIVE)
CVAR(Bool, am_showmonsters, true, CVF_ARCHIVE)
CVAR(Bool, am_showsecrets, true, CVF_ARCHIVE)
CVAR(Bool, am_showitems, false, CVF_ARCHIVE)
CVAR(Int, am_cheat, 0, 0)

// Nothing is drawn yet, so closing only clears the state.
void AM_Stop()
{
	automapactive = false;
}

// The automap has no definitions or colour sets yet.
void AM_StaticInit()
{
}

void AM_ClearColorsets()
{
}

void AM_Drawer()
{
	CallTrace.Note("AM_Drawer");
}

void AM_NewResolution()
{
	CallTrace.Note("AM_NewResolution");
}

void AM_Ticker()
{
	StandInRecord("AM_Ticker");
}

void AM_LevelInit()
{
	StandInRecord("AM_LevelInit");
}

void AM_ToggleMap()
{
	StandInRecord("AM_ToggleMap");
}

void AM_SerializeMarkers(FSerializer &)
{
}
