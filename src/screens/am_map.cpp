#include "screens/am_map.h"

#include <cstdio>

#include "core/calltrace.h"
#include "core/i_error.h"
#include "core/standinlog.h"
#include "screens/am_shapes.h"
#include "textures/textures.h"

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

FTextureID mark_digits[10];
int markpointnum;
FTextureID background_tex;

void AM_StaticInit()
{
	AM_LoadShapes();
	if (MapArrow.Size() == 0)
		I_FatalError("No automap arrow defined");

	for (int n = 0; n < 10; n++)
	{
		char name[9];
		snprintf(name, sizeof(name), "AMMNUM%u", unsigned(n) % 10u);
		mark_digits[n] = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	}
	markpointnum = 0;
	background_tex = FTextureID(-1);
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
