// The channel list and the music selection do not exist yet: no sound plays
// that could be evicted, and no song was chosen that could be restarted. The
// calls are noted in CallTrace.

#include "sound/s_soundcore.h"

#include "core/calltrace.h"
#include "sound/s_sound.h"

void S_EvictAllChannels()
{
	CallTrace.Note("S_EvictAllChannels");
}

void S_RestoreEvictedChannels()
{
	CallTrace.Note("S_RestoreEvictedChannels");
}

void S_RestartMusic()
{
	CallTrace.Note("S_RestartMusic");
}

CVAR(Bool, noisedebug, false, 0)

void S_NoiseDebug()
{
}
