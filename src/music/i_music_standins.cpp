// The music's per-frame update, until songs play: no song exists that could
// need it. The call is noted in CallTrace.

#include "core/calltrace.h"
#include "music/i_music.h"

void I_UpdateMusic()
{
	CallTrace.Note("I_UpdateMusic");
}
