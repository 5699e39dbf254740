// The sound core's stand-ins until channels play.

#include "sound/s_sound.h"

#include "core/standinlog.h"
#include "sound/s_channel.h"

// Nothing plays yet, so nothing is left over to stop.
void S_Start()
{
	StandInRecord("S_Start");
}

int SoundPausedState = 1;

void S_SetSoundPaused(int state)
{
	SoundPausedState = state;
}

void S_PauseSound(bool sfxOnly, bool pausableOnly)
{
	StandInRecord("S_PauseSound", sfxOnly, pausableOnly);
}

void S_ResumeSound(bool pausableOnly)
{
	StandInRecord("S_ResumeSound", pausableOnly);
}
