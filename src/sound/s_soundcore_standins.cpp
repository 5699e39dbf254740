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

FSkinnedSoundStandIn SkinnedSoundStandIn;

// Player sound classes do not exist yet, so a reference name stands for
// nothing but itself.
FSoundID S_FindSkinnedSound(AActor *, FSoundID refid)
{
	return SkinnedSoundStandIn.Answer >= 0 ? FSoundID(SkinnedSoundStandIn.Answer) : refid;
}

FSoundID S_FindSkinnedSoundEx(AActor *actor, const char *logicalname, const char *extendedname)
{
	FString extended;
	extended.Format("%s-%s", logicalname, extendedname);
	const FSoundID found = S_FindSkinnedSound(actor, S_FindSound(extended.GetChars()));
	return found != FSoundID(0) ? found : S_FindSkinnedSound(actor, S_FindSound(logicalname));
}

CVAR(Bool, noisedebug, false, 0)

void S_NoiseDebug()
{
}
