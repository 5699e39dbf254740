// The mixing itself: what runs on the audio thread, once per device buffer,
// and on demand through Mix. Nothing here allocates.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "sound/mixer/mixer_renderer.h"
#include "sound/mixer/mixer_sample.h"
#include "sound/mixer/mixer_stream.h"

namespace
{

// The frame index k of a voice's sample, wrapped into the loop when the
// voice loops; 0 outside the data.
inline float MixerFrameAt(const FMixerSample &s, int64_t k, int channel, bool loop)
{
	if (loop && k > s.LoopTo())
		k = s.FoldIntoLoop(k);
	return s.At(k, channel);
}

// Four-point cubic (Catmull-Rom) between p1 and p2.
inline float MixerCubic(float p0, float p1, float p2, float p3, float t)
{
	return p1 + 0.5f * t * (p2 - p0 + t * (2.f * p0 - 5.f * p1 + 4.f * p2 - p3 + t * (3.f * (p1 - p2) + p3 - p0)));
}

} // namespace

void MixerSoundRenderer::Mix(float *out, int frames)
{
	if (frames <= 0)
		return;
	if (Inactive == Halted)
	{
		// The device stands still: nothing moves and the clock waits.
		memset(out, 0, sizeof(float) * size_t(frames) * size_t(OutChannels));
		return;
	}
	const auto start = std::chrono::steady_clock::now();
	SelectAudible();
	for (int done = 0; done < frames;)
	{
		const int n = std::min(frames - done, BlockFrames);
		MixBlock(out + size_t(done) * size_t(OutChannels), n);
		done += n;
	}
	MixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	MixedSeconds += double(frames) / MixRate;
}

void MixerSoundRenderer::SelectAudible()
{
	// Only the loudest voices are mixed; the others run on silently.
	Candidates.clear();
	for (FVoice &voice : Voices)
	{
		if (voice.State == VoicePlaying)
			Candidates.push_back(&voice);
	}
	const size_t limit = std::min(AudibleLimit, Candidates.size());
	if (Candidates.size() > limit)
	{
		std::nth_element(Candidates.begin(), Candidates.begin() + ptrdiff_t(limit), Candidates.end(),
			[](const FVoice *a, const FVoice *b) {
				return std::max(a->GainL, a->GainR) > std::max(b->GainL, b->GainR);
			});
	}
	for (size_t i = 0; i < Candidates.size(); i++)
		Candidates[i]->Virtual = i >= limit;
}

void MixerSoundRenderer::RenderVoice(FVoice &voice, float *bus, float *send, int frames, double step)
{
	const FMixerSample &s = *voice.Sample;
	const bool loop = voice.Loop;
	const int64_t loopFrom = s.LoopFrom();
	// Past the loop's last frame the position runs on through the backward
	// half of a bidirectional loop; frames are folded back when read.
	const int64_t loopEnd = s.LoopFrom() + s.LoopPeriod();
	const int64_t end = loop ? loopEnd : s.Frames;
	const bool downmix = voice.Is3D && s.Channels == 2;
	const int right = s.Channels == 2 ? 1 : 0;
	double pos = voice.Pos;
	for (int i = 0; i < frames; i++)
	{
		if (pos >= double(end))
		{
			if (!loop)
			{
				voice.State = VoiceEnded;
				pos = double(s.Frames);
				break;
			}
			pos = double(loopFrom) + std::fmod(pos - double(loopFrom), double(loopEnd - loopFrom));
		}
		if (bus != nullptr)
		{
			const int64_t k = int64_t(pos);
			const float t = float(pos - double(k));
			float l, r;
			switch (Resampler)
			{
			case ResampleNearest:
				l = MixerFrameAt(s, k, 0, loop);
				r = MixerFrameAt(s, k, right, loop);
				break;
			case ResampleCubic:
				l = MixerCubic(MixerFrameAt(s, k - 1, 0, loop), MixerFrameAt(s, k, 0, loop),
					MixerFrameAt(s, k + 1, 0, loop), MixerFrameAt(s, k + 2, 0, loop), t);
				r = right == 0 ? l
				               : MixerCubic(MixerFrameAt(s, k - 1, 1, loop), MixerFrameAt(s, k, 1, loop),
					                 MixerFrameAt(s, k + 1, 1, loop), MixerFrameAt(s, k + 2, 1, loop), t);
				break;
			default:
			{
				const float l0 = MixerFrameAt(s, k, 0, loop);
				l = l0 + (MixerFrameAt(s, k + 1, 0, loop) - l0) * t;
				if (right == 0)
				{
					r = l;
				}
				else
				{
					const float r0 = MixerFrameAt(s, k, 1, loop);
					r = r0 + (MixerFrameAt(s, k + 1, 1, loop) - r0) * t;
				}
				break;
			}
			}
			if (downmix)
				l = r = (l + r) * 0.5f;
			const float ol = l * voice.GainL, or_ = r * voice.GainR;
			bus[i * 2] += ol;
			bus[i * 2 + 1] += or_;
			if (send != nullptr)
				send[i] += (ol + or_) * 0.5f;
		}
		pos += step;
		// Wrapped at once, so the position read back lies inside the loop.
		if (loop && pos >= double(end))
			pos = double(loopFrom) + std::fmod(pos - double(loopFrom), double(loopEnd - loopFrom));
	}
	voice.Pos = pos;
}

void MixerSoundRenderer::MixBlock(float *out, int frames)
{
	std::fill_n(SfxBus.data(), frames * 2, 0.f);
	std::fill_n(SendBus.data(), frames, 0.f);
	std::fill_n(MusicBus.data(), frames * 2, 0.f);

	const bool paused = PausedSlots != 0;
	for (FVoice &voice : Voices)
	{
		if (voice.State != VoicePlaying)
			continue;
		if (paused && !voice.NoPause)
		{
			voice.Audibility = 0;
			continue;
		}
		const double step = voice.Step * (voice.NoPause ? 1.0 : double(PausablePitch));
		RenderVoice(voice, voice.Virtual ? nullptr : SfxBus.data(), voice.NoReverb ? nullptr : SendBus.data(), frames,
			step);
		voice.Audibility = voice.Virtual ? 0.f : std::max(voice.GainL, voice.GainR) * SfxVolume;
	}

	Reverb.Process(SendBus.data(), SfxBus.data(), frames);

	// Music: full, centred, dry, and untouched by the effects' pause,
	// pitch and filter.
	if (!PlayingStreams.empty())
	{
		const auto start = std::chrono::steady_clock::now();
		for (MixerStream *stream : PlayingStreams)
		{
			if (!stream->IsPaused())
				stream->Render(MusicBus.data(), frames, MixRate, Resampler == ResampleNearest);
		}
		StreamSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}

	if (Underwater)
	{
		std::copy_n(SfxBus.data(), frames * 2, WaterBus.data());
		WaterLowPass.Process(WaterBus.data(), frames);
		if (WaterReverb)
		{
			// Only the filtered path, through its own dark room.
			for (int i = 0; i < frames; i++)
				SendBus[i] = (WaterBus[i * 2] + WaterBus[i * 2 + 1]) * 0.5f;
			WaterReverbUnit.Process(SendBus.data(), WaterBus.data(), frames);
			std::copy_n(WaterBus.data(), frames * 2, SfxBus.data());
		}
		else
		{
			for (int i = 0; i < frames * 2; i++)
				SfxBus[i] = WaterBus[i] + SfxBus[i] * 0.1f;
		}
	}

	const bool silenced = Inactive == Silenced;
	for (int i = 0; i < frames; i++)
	{
		float mixed[2];
		for (int c = 0; c < 2; c++)
		{
			const float sfx = SfxBus[i * 2 + c] * SfxVolume;
			const float music = MusicBus[i * 2 + c] * MusicVolume;
			mixed[c] = silenced ? 0.f : sfx + music;
			const size_t at = (WaveAt * 2) + size_t(c);
			WaveRings[0][at] = sfx;
			WaveRings[1][at] = music;
			WaveRings[2][at] = mixed[c];
		}
		WaveAt = (WaveAt + 1) % WaveRingFrames;
		if (OutChannels == 1)
		{
			out[i] = (mixed[0] + mixed[1]) * 0.5f;
		}
		else
		{
			out[i * 2] = mixed[0];
			out[i * 2 + 1] = mixed[1];
		}
	}
	Clock += uint64_t(frames);
}
