// Sounds that actors make, until the sound core positions them.

#include "core/standinlog.h"
#include "sound/s_sound.h"

void S_Sound(AActor *ent, int channel, FSoundID sound, float volume, float attenuation)
{
	StandInRecord("S_Sound", ent, channel, sound, double(volume), double(attenuation));
}

void S_Sound(const DVector3 &pos, int channel, FSoundID sound, float volume, float attenuation)
{
	StandInRecord("S_Sound", pos, channel, sound, double(volume), double(attenuation));
}

FActorSoundStandIn ActorSoundStandIn;

void S_PlaySound(AActor *a, int chan, FSoundID sid, float vol, float atten, bool local)
{
	StandInRecord("S_PlaySound", a, chan, sid, double(vol), double(atten), local);
}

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
