// What sources play, and changing the volume of an actor's sound.

#include "gameflow/d_dmflags.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"

namespace
{

bool AnySoundSlot()
{
	// With this flag set, channel numbers stop mattering: the volume change takes the actor's
	// first channel, and the playing test uses channel 0.
	return (i_compatflags & COMPATF_SOUNDSLOTS) != 0;
}

// Evicted records count: they play again when the back end has room.
bool PlaysFrom(int sourcetype, const void *source, int sound_id)
{
	// An id of zero or below never matches.
	if (sound_id <= 0)
		return false;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->SourceType != sourcetype || chan->OrgID.GetIndex() != sound_id)
			continue;
		// The pointer compared depends on the source type; any type other than actor or sector
		// reads Poly.
		const void *from = sourcetype == SRC_ACTOR ? static_cast<const void *>(chan->Actor)
		    : sourcetype == SRC_SECTOR             ? static_cast<const void *>(chan->Sector)
		                                           : static_cast<const void *>(chan->Poly);
		if (from == source)
			return true;
	}
	return false;
}

} // namespace

bool S_ChangeSoundVolume(AActor *actor, int channel, float volume)
{
	const bool anychannel = AnySoundSlot();
	// Only the first matching channel changes. False is returned when the actor has none.
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->SourceType != SRC_ACTOR || chan->Actor != actor)
			continue;
		if (!anychannel && chan->EntChannel != channel)
			continue;
		// NaN becomes silence rather than reaching the mix.
		if (!(volume >= 0.f))
			volume = 0.f;
		else if (volume > 1.f)
			volume = 1.f;
		if (GSnd != nullptr)
			GSnd->ChannelVolume(chan, volume);
		// The record keeps the clamped volume even when there is no back end.
		chan->Volume = volume;
		return true;
	}
	return false;
}

bool S_GetSoundPlayingInfo(const AActor *actor, int sound_id)
{
	return PlaysFrom(SRC_ACTOR, actor, sound_id);
}

bool S_GetSoundPlayingInfo(const sector_t *sec, int sound_id)
{
	return PlaysFrom(SRC_SECTOR, sec, sound_id);
}

bool S_GetSoundPlayingInfo(const FPolyObj *poly, int sound_id)
{
	return PlaysFrom(SRC_POLYOBJ, poly, sound_id);
}

bool S_IsActorPlayingSomething(AActor *actor, int channel, int sound_id)
{
	if (AnySoundSlot())
		channel = 0;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->SourceType != SRC_ACTOR || chan->Actor != actor)
			continue;
		// Channel 0 matches every channel of the actor.
		if (channel != 0 && chan->EntChannel != channel)
			continue;
		// The first (newest) match decides alone.
		return sound_id <= 0 || chan->OrgID.GetIndex() == sound_id;
	}
	return false;
}
