// Text maps are not read yet: a text map ends the load, and there are no
// user keys to forget.

#include "core/i_error.h"
#include "maploader/p_setup.h"
#include "playsim/standinlog.h"

void P_ParseTextMap(MapData *, FMissingTextureTracker &)
{
	I_Error("Text maps are not supported yet\n");
}

void P_ClearUYMFKeys()
{
	StandInLog.Record("P_ClearUYMFKeys");
}
