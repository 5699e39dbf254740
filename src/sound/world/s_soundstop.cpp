// Ending every sound at once: between levels, and before the definitions
// they play are read again.

#include "core/standinlog.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"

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

void S_Start()
{
	// The order of a level's set-up is noted for its tests.
	StandInRecord("S_Start");
	if (GSnd != nullptr)
		S_StopAllChannels();
}
