// The channel records' lists, stopping a record, the back end's callbacks,
// eviction and the rolloff curves.

#include "sound/s_channel.h"

#include <cmath>

#include "sound/i_sound.h"
#include "sound/s_soundcore.h"

FSoundChan *Channels;
FSoundChan *FreeChannels;
bool EffectsPaused;
int EvictionRestartTime;
uint8_t *S_SoundCurve;
int S_SoundCurveSize;

// PrevChan points at whatever link points here, the list head or the previous record's NextChan,
// so unlinking needs no head. The record must be linked.
void S_UnlinkChannel(FSoundChan *chan)
{
	*chan->PrevChan = chan->NextChan;
	if (chan->NextChan != nullptr)
		chan->NextChan->PrevChan = chan->PrevChan;
	chan->NextChan = nullptr;
	chan->PrevChan = nullptr;
}

// The old head's PrevChan now points into this record's NextChan.
void S_LinkChannel(FSoundChan *chan, FSoundChan **head)
{
	chan->NextChan = *head;
	if (*head != nullptr)
		(*head)->PrevChan = &chan->NextChan;
	*head = chan;
	chan->PrevChan = head;
}

// Reuses the head of the free list. Records are allocated here and never deleted in this file.
FSoundChan *S_GetChannel(void *syschan)
{
	FSoundChan *chan = FreeChannels;
	if (chan != nullptr)
		S_UnlinkChannel(chan);
	else
		chan = new FSoundChan();
	S_LinkChannel(chan, &Channels);
	chan->SysChannel = syschan;
	return chan;
}

void S_ReturnChannel(FSoundChan *chan)
{
	S_UnlinkChannel(chan);
	*chan = FSoundChan();
	S_LinkChannel(chan, &FreeChannels);
}

void S_StopChannel(FSoundChan *chan)
{
	if (chan == nullptr)
		return;
	// SCF_FORGET makes S_ChannelEnded return the record instead of keeping it, once the back end
	// reports the stop.
	if (chan->SysChannel != nullptr)
	{
		// An evicted record keeps what it needs to restart.
		if (!(chan->ChanFlags & SCF_EVICTED))
		{
			chan->ChanFlags |= SCF_FORGET;
			if (chan->SourceType == SRC_ACTOR)
				chan->Actor = nullptr;
		}
		if (GSnd != nullptr)
			GSnd->StopChannel(chan);
	}
	else
	{
		S_ReturnChannel(chan);
	}
}

bool S_CheckSingular(int sound_id)
{
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->OrgID == FSoundID(sound_id))
			return true;
	}
	return false;
}

void S_ChannelEnded(FISoundChannel *ichan)
{
	FSoundChan *schan = static_cast<FSoundChan *>(ichan);
	if (schan == nullptr)
		return;
	bool evicted = false;
	if (!(schan->ChanFlags & SCF_FORGET))
	{
		// A looping or evicted record waits to be restarted.
		evicted = (schan->ChanFlags & (SCF_LOOP | SCF_EVICTED)) != 0;
		if (!evicted && GSnd != nullptr)
		{
			// A sound the back end cut short plays again.
			unsigned pos = GSnd->GetPosition(schan);
			unsigned len = 0;
			const int id = schan->SoundID.GetIndex();
			if (id > 0 && unsigned(id) < S_sfx.Size())
				len = GSnd->GetSampleLength(S_sfx[id].Sample);
			// A position of 0 counts as cut short only for a sound that had just started.
			// Otherwise the sound is cut short when its position is below the sample length. len
			// stays 0 for an out-of-range ID, so such a record is returned.
			evicted = pos == 0 ? (schan->ChanFlags & SCF_JUSTSTARTED) != 0 : pos < len;
		}
	}
	if (!evicted)
	{
		S_ReturnChannel(schan);
	}
	else
	{
		// The record stays in Channels without a back-end channel; a later S_StopChannel returns
		// it.
		schan->ChanFlags |= SCF_EVICTED;
		schan->SysChannel = nullptr;
	}
}

void S_ChannelVirtualChanged(FISoundChannel *ichan, bool is_virtual)
{
	FSoundChan *schan = static_cast<FSoundChan *>(ichan);
	if (schan == nullptr)
		return;
	if (is_virtual)
		schan->ChanFlags |= SCF_VIRTUAL;
	else
		schan->ChanFlags &= ~SCF_VIRTUAL;
}

void S_EvictAllChannels()
{
	FSoundChan *next;
	// next is read first, because S_StopChannel may relink the record. The saved StartTime lets a
	// restart resume where the sound was.
	for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
	{
		next = chan->NextChan;
		if (chan->ChanFlags & SCF_EVICTED)
			continue;
		chan->ChanFlags |= SCF_EVICTED;
		if (chan->SysChannel != nullptr)
		{
			if (!(chan->ChanFlags & SCF_ATPOSITION))
			{
				chan->StartTime = GSnd != nullptr ? GSnd->GetPosition(chan) : 0;
				chan->ChanFlags |= SCF_ATPOSITION;
			}
			S_StopChannel(chan);
		}
	}
}

// Results outside 0..1 (a log rolloff with a factor of 0 or less, or a
// minimum of 0) would reach the mix as volumes; NaN gives silence.
static float S_ClampRolloff(float v)
{
	// NaN fails the comparison and gives 0.
	if (!(v >= 0.f))
		return 0.f;
	return v > 1.f ? 1.f : v;
}

float S_GetRolloff(FRolloffInfo *rolloff, float distance, bool logarithmic)
{
	if (rolloff == nullptr)
		return 0;
	if (distance <= rolloff->NearDist)
		return 1;
	if (rolloff->CurveKind == 2)
	{
		// FarDist acts as a factor here, not a limit, so this case comes before the FarDist cut.
		// For example, near 100, factor 1 and distance 200 give 100/(100+100) = 0.5.
		float v = rolloff->NearDist / (rolloff->NearDist + rolloff->FarDist * (distance - rolloff->NearDist));
		return S_ClampRolloff(v);
	}
	if (distance >= rolloff->FarDist)
		return 0;
	// The volume falls linearly from 1 at NearDist to 0 at FarDist; near 100, far 300 and distance
	// 200 give 0.5.
	float volume = (rolloff->FarDist - distance) / (rolloff->FarDist - rolloff->NearDist);
	if (rolloff->CurveKind == 3)
	{
		if (S_SoundCurve != nullptr && S_SoundCurveSize > 0)
		{
			// 1 - v rounds to 1 for tiny v: the index stays inside the curve.
			int index = int(S_SoundCurveSize * (1 - volume));
			if (index < 0)
				index = 0;
			if (index > S_SoundCurveSize - 1)
				index = S_SoundCurveSize - 1;
			volume = S_SoundCurve[index] / 127.f;
		}
		if (logarithmic)
			volume = (powf(10.f, volume) - 1.f) / 9.f;
	}
	else if (rolloff->CurveKind == 1)
	{
		if (!logarithmic)
			volume = log10f(9.f * volume + 1.f);
	}
	else if (logarithmic)
	{
		volume = (powf(10.f, volume) - 1.f) / 9.f;
	}
	return S_ClampRolloff(volume);
}
