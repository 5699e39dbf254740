// The least SNDINFO reader: no definition lump is read yet, so the table
// keeps what the game defined by other means, and each call is noted.

#include "core/standinlog.h"
#include "sound/s_sound.h"

void S_ParseSndInfo(bool redefine)
{
	StandInRecord("S_ParseSndInfo", redefine);
}

void S_AddLocalSndInfo(int lump)
{
	StandInRecord("S_AddLocalSndInfo", lump);
}
