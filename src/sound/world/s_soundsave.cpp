// Playing sounds in savegames: saved by key with their sources, restored as
// evicted records that start again shortly after the game is loaded.

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"

namespace
{

// One routine both writes and reads a record, depending on the archive's direction; the source
// field is chosen by SourceType, so the kind must be serialized before the switch looks at it.
void SerializeChannel(FSerializer &arc, FSoundChan &chan)
{
	Serialize(arc, "sourcetype", chan.SourceType, nullptr);
	Serialize(arc, "soundid", chan.SoundID, nullptr);
	Serialize(arc, "orgid", chan.OrgID, nullptr);
	Serialize(arc, "volume", chan.Volume, nullptr);
	Serialize(arc, "distancescale", chan.DistanceScale, nullptr);
	Serialize(arc, "pitch", chan.Pitch, nullptr);
	Serialize(arc, "chanflags", chan.ChanFlags, nullptr);
	Serialize(arc, "entchannel", chan.EntChannel, nullptr);
	Serialize(arc, "priority", chan.Priority, nullptr);
	Serialize(arc, "nearlimit", chan.NearLimit, nullptr);
	Serialize(arc, "starttime", chan.StartTime, nullptr);
	Serialize(arc, "rolloftype", chan.Rolloff.CurveKind, nullptr);
	Serialize(arc, "rolloffmin", chan.Rolloff.NearDist, nullptr);
	Serialize(arc, "rolloffmax", chan.Rolloff.FarDist, nullptr);
	Serialize(arc, "limitrange", chan.LimitRange, nullptr);
	switch (chan.SourceType)
	{
	case SRC_NONE:
		break;
	case SRC_ACTOR:
		Serialize(arc, "actor", chan.Actor, static_cast<AActor **>(nullptr));
		break;
	case SRC_SECTOR:
		Serialize(arc, "sector", chan.Sector, nullptr);
		break;
	case SRC_POLYOBJ:
		Serialize(arc, "poly", chan.Poly, nullptr);
		break;
	case SRC_POINT:
		Serialize(arc, "point", chan.Point, static_cast<float(*)[3]>(nullptr));
		break;
	default:
		if (arc.isWriting())
			I_Error("Unknown sound source type %d\n", chan.SourceType);
		// A damaged kind would stop every later save with the error above:
		// the sound plays unpositioned instead.
		chan.SourceType = SRC_NONE;
		break;
	}
}

void WriteChannels(FSerializer &arc)
{
	TArray<FSoundChan *> saved;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		// Records flagged UI or forget are never saved.
		if (!(chan->ChanFlags & (SCF_UI | SCF_FORGET)))
			saved.Push(chan);
	}
	// With nothing to save, no "sounds" array is written at all, and ReadChannels then finds no
	// array and only stops the live channels.
	if (saved.Size() == 0 || !arc.BeginArray("sounds"))
		return;
	// Channels is newest first; the save is oldest first.
	for (unsigned i = saved.Size(); i-- > 0;)
	{
		FSoundChan *chan = saved[i];
		const uint64_t starttime = chan->StartTime;
		// During the write, StartTime is swapped for the renderer's current playback position, so
		// the save stores how far each sound had played; the live record gets its own start time
		// back right after.
		chan->StartTime = GSnd != nullptr ? GSnd->GetPosition(chan) : 0;
		arc.BeginObject(nullptr);
		SerializeChannel(arc, *chan);
		arc.EndObject();
		chan->StartTime = starttime;
	}
	arc.EndArray();
}

void ReadChannels(FSerializer &arc)
{
	// Every live sound is stopped before the saved ones are read, so a load never mixes the two
	// sets.
	S_StopAllChannels();
	if (arc.BeginArray("sounds"))
	{
		const unsigned count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
		{
			// A record is taken even when its object cannot be opened; it then keeps its fresh
			// defaults and is still flagged evicted below.
			FSoundChan *chan = S_GetChannel(nullptr);
			if (arc.BeginObject(nullptr))
			{
				SerializeChannel(arc, *chan);
				arc.EndObject();
			}
			// Nothing plays yet: evicted records get no renderer channel, and the at-position flag
			// later makes S_RestartSound resume from the saved StartTime instead of the beginning.
			chan->ChanFlags |= SCF_EVICTED | SCF_ATPOSITION;
		}
		arc.EndArray();
	}
	// S_UpdateSounds restarts the evicted records once level.time reaches two tics past the loaded
	// time.
	EvictionRestartTime = level.time + 2;
}

} // namespace

void S_SerializeSounds(FSerializer &arc)
{
	// Sync(true) before the transfer and Sync(false) after it bracket the whole save or load;
	// UpdateSounds then runs once.
	if (GSnd != nullptr)
		GSnd->Sync(true);
	if (arc.isWriting())
		WriteChannels(arc);
	else if (arc.isReading())
		ReadChannels(arc);
	if (GSnd != nullptr)
	{
		GSnd->Sync(false);
		GSnd->UpdateSounds();
	}
}
