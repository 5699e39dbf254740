// Sounds that actors make, until the sound core positions them.

#include "playsim/standinlog.h"
#include "sound/s_sound.h"

void S_Sound(AActor *ent, int channel, FSoundID sound, float volume, float attenuation)
{
	StandInLog.Record("S_Sound", ent, channel, sound, double(volume), double(attenuation));
}

FPlayingStandIn S_PlayingStandIn;

bool S_IsActorPlayingSomething(AActor *actor, int channel, int)
{
	return actor != nullptr && actor == S_PlayingStandIn.Actor && (channel < 0 || channel == S_PlayingStandIn.Channel);
}
