// The music selection does not exist yet: no song was chosen that could be
// restarted. The call is noted in CallTrace.

#include "sound/s_soundcore.h"

#include "core/calltrace.h"
#include "sound/s_sound.h"

void S_RestartMusic()
{
	CallTrace.Note("S_RestartMusic");
}
