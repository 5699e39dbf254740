// The OPL stream block shared by the MIDI device and the raw file player.

#include "oplsynth/opl_musicblock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oplsynth/opl.h"
#include "oplsynth/opl_settings.h"

namespace
{
// Length of the ramp over which OffsetSamples moves from the old offset to the new one when the
// buffer holds at least this many floats. Shorter buffers ramp over at least SHORT_RAMP_MIN
// floats, capped at the buffer's length.
constexpr int RAMP_VALUES = 512;
constexpr int SHORT_RAMP_MIN = 196;
// Offsets closer to zero than this are dropped to zero.
constexpr double QUIET_OFFSET = 1.0 / 256;
// While no offset is applied, a buffer whose peaks stay within this limit is left as it is.
constexpr float CLEAN_LIMIT = 1.1f;
} // namespace

OPLmusicBlock::OPLmusicBlock()
{
	// The cvar allows up to eight chips; this block asks for at most two.
	chipsInUse = std::min<int>(opl_numchips, 2);
	// A plain register layer, owned by the block. A derived class may delete it and put another in
	// its place, as the dump devices do.
	registerLayer = new OPLio;
}

OPLmusicBlock::~OPLmusicBlock()
{
	delete registerLayer;
	registerLayer = nullptr;
}

void OPLmusicBlock::ResetChips()
{
	// Holding the stream lock keeps ServiceStream from rendering through chips that are being
	// deleted.
	streamLock.Enter();
	registerLayer->OPLdeinit();
	chipsInUse = registerLayer->OPLinit(uint32_t(std::min<int>(opl_numchips, 2)), widePan, false);
	streamLock.Leave();
}

void OPLmusicBlock::Restart()
{
	streamLock.Enter();
	OPLstopMusic();
	OPLplayMusic(127);
	tickClock = 0;
	// Clearing the offset makes the next buffer start with no correction.
	dcOffset = 0;
	streamLock.Leave();
}

void OPLmusicBlock::OffsetSamples(float *buff, int count)
{
	if (count <= 0)
		return;

	double max = -1e10, min = 1e10;
	int last = 0;
	for (int i = 0; i < count; i++)
	{
		if (buff[i] > max)
		{
			max = buff[i];
			last = i;
		}
		if (buff[i] < min)
		{
			min = buff[i];
			last = i;
		}
	}

	double target;
	if (dcOffset == 0 && max <= CLEAN_LIMIT && min >= -CLEAN_LIMIT)
		target = 0;
	else
	{
		// The midpoint of the peaks: max 0.9 and min -0.5 give an offset of 0.2.
		target = (max + min) / 2;
		if (std::fabs(target) < QUIET_OFFSET)
			target = 0;
	}

	// Example: count 1000 gives a ramp of 512. Count 300, with the last new peak at index 50,
	// gives max(50, 196) = 196.
	const int ramp = count >= RAMP_VALUES ? RAMP_VALUES : std::min(std::max(last, SHORT_RAMP_MIN), count);
	const double step = (target - dcOffset) / ramp;
	double offset = dcOffset;
	int i = 0;
	if (step != 0)
	{
		for (; i < ramp; i++)
		{
			buff[i] = float(buff[i] - offset);
			offset += step;
		}
		// The sum of the steps drifts; the ramp ends on the target itself.
		offset = target;
	}
	if (offset != 0)
	{
		for (; i < count; i++)
			buff[i] = float(buff[i] - offset);
	}
	// Kept for the next call, so the correction carries on without a jump.
	dcOffset = offset;
}

void OPLmusicBlock::RenderFrames(float *buff, int frames, int channels)
{
	for (OPLChipEmulator *chip : registerLayer->chipSlots)
	{
		if (chip != nullptr)
			chip->Update(buff, frames);
	}
	OffsetSamples(buff, frames * channels);
}

bool OPLmusicBlock::ServiceStream(void *buff, int numbytes)
{
	float *samples = static_cast<float *>(buff);
	// Must match the layout the stream was opened with: stereo for OPL3 or wide panning, else
	// mono.
	const int channels = (registerLayer->opl3Mode || widePan) ? 2 : 1;
	int frames = numbytes / (4 * channels);
	memset(buff, 0, size_t(numbytes));

	streamLock.Enter();
	bool restarted = false;
	while (frames > 0)
	{
		const double due = samplesToTick;
		// The whole frames due before the next tick, or frames + 1 when the tick lies past this
		// buffer, which takes the render-everything branch. Example: samplesToTick 10.7 gives 10.
		const int n = due > double(frames) + 1 ? frames + 1 : (due >= 1 ? int(due) : 0);
		if (frames < n)
		{
			RenderFrames(samples, frames, channels);
			samplesToTick -= frames;
			break;
		}
		if (n >= 1)
		{
			RenderFrames(samples, n, channels);
			samplesToTick -= n;
			frames -= n;
			samples += n * channels;
		}
		if (samplesToTick < 1)
		{
			// A return of 0 is the song's end. With looping on, the song restarts once, and a
			// second 0 straight after that restart ends the stream.
			const int ticks = PlayTick();
			bool ended = false;
			if (ticks != 0)
			{
				registerLayer->WriteDelay(ticks);
				tickClock += uint32_t(ticks);
				samplesToTick += ticks * tickLength;
				restarted = false;
				// A tick of no length never lets time pass: the song would
				// only ever play ticks, here under the lock.
				if (!(samplesToTick >= 1) && !(tickLength > 0))
					ended = true;
			}
			else if (!looped || restarted)
				ended = true;
			else
			{
				Restart();
				restarted = true;
			}
			if (ended)
			{
				// The remaining frames are still rendered, so the buffer is filled with chip
				// output to its end.
				if (frames > 0)
					RenderFrames(samples, frames, channels);
				streamLock.Leave();
				return false;
			}
		}
	}
	streamLock.Leave();
	return true;
}
