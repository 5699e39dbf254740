// Starting and stopping the sound system. No sound definition is read and no
// channel plays yet, so the definitions stay as they are and nothing needs
// stopping.

#include "platform/i_system.h"
#include "sound/s_sound.h"


void S_Init()
{
	addterm(S_Shutdown, "S_Shutdown");
}

void S_Shutdown()
{
}

void S_InitData()
{
}

void S_ParseMusInfo()
{
}

FMusicRequest S_LastMusic;
int S_MusicChanges;

bool S_ChangeMusic(const char *musicname, int order, bool looping, bool force)
{
	S_LastMusic = {musicname != nullptr ? musicname : "", order, looping, force};
	S_MusicChanges++;
	return true;
}

void S_StopMusic(bool)
{
}

void S_SerializeSounds(FSerializer &)
{
}
