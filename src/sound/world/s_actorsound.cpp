// Stopping actor sounds and asking what they play, until sounds can be
// stopped and queried.

#include "core/standinlog.h"
#include "sound/s_sound.h"

FActorSoundStandIn ActorSoundStandIn;

void S_StopSound(AActor *actor, int channel)
{
	StandInRecord("S_StopSound", actor, channel);
}

void S_StopSound(int channel)
{
	StandInRecord("S_StopSound", channel);
}

bool S_IsActorPlayingSomething(AActor *actor, int channel, FSoundID sound)
{
	StandInRecord("S_IsActorPlayingSomething", actor, channel, sound);
	if (ActorSoundStandIn.Playing)
		return true;
	return actor != nullptr && actor == ActorSoundStandIn.Actor &&
	    (channel < 0 || channel == ActorSoundStandIn.Channel);
}
