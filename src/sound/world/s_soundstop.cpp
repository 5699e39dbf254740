// Stopping sounds by their source, and ending every sound at once: between
// levels, and before the definitions they play are read again.

#include "core/standinlog.h"
#include "gameflow/d_dmflags.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"

namespace
{

const void *SourceOf(const FSoundChan *chan)
{
	switch (chan->SourceType)
	{
	case SRC_ACTOR:
		return chan->Actor;
	case SRC_SECTOR:
		return chan->Sector;
	case SRC_POLYOBJ:
		return chan->Poly;
	default:
		return nullptr;
	}
}

// Every match is stopped, not only the first: a source may have several
// records on one channel while an old one is still ending.
void StopSoundFrom(int sourcetype, const void *source, int channel)
{
	const bool anychannel = (i_compatflags & COMPATF_SOUNDSLOTS) != 0;
	FSoundChan *next;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
	{
		next = chan->NextChan;
		if (chan->SourceType != sourcetype)
			continue;
		if (SourceOf(chan) != source)
			continue;
		if (!anychannel && chan->EntChannel != channel)
			continue;
		S_StopChannel(chan);
	}
}

} // namespace

// The stops the game's code makes are noted among its other calls in test
// builds, where the order of a special's or a death's effects is checked.
void S_StopSound(int channel)
{
	StandInRecord("S_StopSound", channel);
	StopSoundFrom(SRC_NONE, nullptr, channel);
}

void S_StopSound(AActor *actor, int channel)
{
	StandInRecord("S_StopSound", actor, channel);
	StopSoundFrom(SRC_ACTOR, actor, channel);
}

void S_StopSound(const sector_t *sec, int channel)
{
	StopSoundFrom(SRC_SECTOR, sec, channel);
}

void S_StopSound(const FPolyObj *poly, int channel)
{
	StopSoundFrom(SRC_POLYOBJ, poly, channel);
}

void S_StopAllChannels()
{
	SN_StopAllSequences();
	FSoundChan *next;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
	{
		next = chan->NextChan;
		S_StopChannel(chan);
	}
	// The back end delivers the ends of the channels it stopped here, so
	// that no record outlives the level whose actors and sectors it names.
	if (GSnd != nullptr)
		GSnd->UpdateSounds();
}
