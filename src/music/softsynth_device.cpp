// The software synthesizers' common stream and event queue.

#include "music/softsynth_device.h"

#include <cstdio>
#include <cstring>

#include "console/c_cvars.h"
#include "music/i_music.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

CVAR(Bool, synth_watch, false, 0)

SoftSynthMIDIDevice::SoftSynthMIDIDevice()
{
	SampleRate = MusicOutputRate();
}

SoftSynthMIDIDevice::~SoftSynthMIDIDevice()
{
	Close();
}

int SoftSynthMIDIDevice::OpenStream(int chunks, int flags, MidiCallback callback, void *userdata)
{
	// A rate and chunk count from a subclass are small, but the byte count
	// is worked out wide so a wild rate cannot wrap into a tiny buffer.
	const int64_t frames = int64_t(SampleRate) / chunks;
	const int64_t bytes = frames * ((flags & STREAMF_MONO) ? 4 : 8);
	if (GSnd == nullptr || bytes <= 0 || bytes > INT32_MAX)
		return 2;
	Stream = GSnd->CreateStream(FillStream, int(bytes), flags | STREAMF_FLOAT, SampleRate, this);
	if (Stream == nullptr)
		return 2;
	Tempo = 500000;
	Notify = callback;
	NotifyData = userdata;
	Division = 100;
	CalcTickRate();
	return 0;
}

void SoftSynthMIDIDevice::Close()
{
	// Deleting the stream waits for a fill that is still running.
	delete Stream;
	Stream = nullptr;
	Running = false;
}

bool SoftSynthMIDIDevice::IsOpen() const
{
	return Stream != nullptr;
}

int SoftSynthMIDIDevice::GetTechnology() const
{
	return TECH_SWSYNTH;
}

void SoftSynthMIDIDevice::CalcTickRate()
{
	FramesPerTick = Tempo * 0.000001 * SampleRate / Division;
}

int SoftSynthMIDIDevice::SetTempo(int tempo)
{
	Tempo = tempo;
	CalcTickRate();
	return 0;
}

int SoftSynthMIDIDevice::SetTimeDiv(int timediv)
{
	Division = timediv;
	CalcTickRate();
	return 0;
}

int SoftSynthMIDIDevice::StreamOut(MIDIHDR *header)
{
	header->Chain = nullptr;
	if (Queue == nullptr)
	{
		Queue = header;
		QueuePos = 0;
		const uint32_t firstDelta = header->UsedBytes >= 12 ? reinterpret_cast<const uint32_t *>(header->EventData)[0] : 0;
		FramesToNextTick = FramesPerTick * firstDelta;
	}
	else
	{
		MIDIHDR **link = &Queue;
		while (*link != nullptr)
			link = &(*link)->Chain;
		*link = header;
	}
	return 0;
}

int SoftSynthMIDIDevice::StreamOutSync(MIDIHDR *header)
{
	Lock.Enter();
	StreamOut(header);
	Lock.Leave();
	return 0;
}

int SoftSynthMIDIDevice::Resume()
{
	if (!Running)
	{
		if (Stream == nullptr || !Stream->Play(true, 1.f))
			return 1;
		Running = true;
	}
	return 0;
}

void SoftSynthMIDIDevice::Stop()
{
	if (Running)
	{
		Stream->Stop();
		Running = false;
	}
}

bool SoftSynthMIDIDevice::Pause(bool paused)
{
	if (Stream != nullptr)
		return Stream->SetPaused(paused);
	return true;
}

void SoftSynthMIDIDevice::WatchEvent(int status, int parm1, int parm2)
{
	static const char *const kinds[8] = {"Note off", "Note on", "Poly press", "Ctrl change", "Prgm change", "Chan press",
		"Pitch bend", "SysEx"};
	fprintf(stderr, "C%02d: %11s %3d %3d\n", (status & 15) + 1, kinds[(status >> 4) & 7], parm1, parm2);
}

int SoftSynthMIDIDevice::PlayTick()
{
	while (Queue != nullptr)
	{
		const uint32_t *event = reinterpret_cast<const uint32_t *>(Queue->EventData + QueuePos);
		const uint32_t kind = MEVT_EVENTTYPE(event[2]);
		const uint32_t data = MEVT_EVENTPARM(event[2]);
		uint32_t size = 12;
		if (kind & 0x80)
			size += (data + 3) & ~3u;

		// A long message is only played when all its bytes are in the
		// buffer: the words after a truncated one are not its own.
		if (kind == MEV_TEMPO)
			SetTempo(int(data));
		else if (kind == MEV_LONGMSG && size <= Queue->UsedBytes - QueuePos)
			HandleLongEvent(reinterpret_cast<const uint8_t *>(event + 3), int(data));
		else if (kind == MEV_SHORTMSG)
		{
			const int status = data & 0xFF;
			const int parm1 = (data >> 8) & 127;
			const int parm2 = (data >> 16) & 127;
			HandleEvent(status, parm1, parm2);
			if (synth_watch)
				WatchEvent(status, parm1, parm2);
		}

		QueuePos += size;
		if (QueuePos + 12 > Queue->UsedBytes)
		{
			Queue = Queue->Chain;
			QueuePos = 0;
			if (Notify != nullptr)
				Notify(BUFFER_DONE, NotifyData, 0, 0);
			if (Queue == nullptr)
				return int(Division);
		}
		const uint32_t *next = reinterpret_cast<const uint32_t *>(Queue->EventData + QueuePos);
		if (next[0] != 0)
			return int(next[0]);
	}
	return 0;
}

bool SoftSynthMIDIDevice::ServiceStream(void *buff, int numbytes)
{
	memset(buff, 0, numbytes);
	float *out = static_cast<float *>(buff);
	int frames = numbytes / 8;
	bool more = true;

	Lock.Enter();
	// The loop also runs on after the queue has emptied, so that the quarter
	// note of grace PlayTick gave for the last buffer is rendered before the
	// stream reports its end.
	while (frames > 0)
	{
		const int due = int(FramesToNextTick);
		if (frames < due)
		{
			ComputeOutput(out, frames);
			FramesToNextTick -= frames;
			frames = 0;
		}
		else if (due > 0)
		{
			ComputeOutput(out, due);
			out += due * 2;
			frames -= due;
			FramesToNextTick -= due;
		}
		if (FramesToNextTick < 1)
		{
			const int ticks = PlayTick();
			if (ticks == 0)
			{
				if (frames > 0)
					ComputeOutput(out, frames);
				more = false;
				break;
			}
			FramesToNextTick += ticks * FramesPerTick;
		}
	}
	Lock.Leave();
	return more;
}

bool SoftSynthMIDIDevice::FillStream(SoundStream *, void *buff, int len, void *userdata)
{
	return static_cast<SoftSynthMIDIDevice *>(userdata)->ServiceStream(buff, len);
}
