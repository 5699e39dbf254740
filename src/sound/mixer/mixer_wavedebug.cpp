// The sound debug view: waves and spectra of the last mixed frames of the
// effects, the music and the whole mix, one column per output channel.

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cmath>

#include "sound/mixer/mixer_renderer.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

const char *const SpeakerNames4[4] = {"L", "R", "BL", "BR"};
const char *const SpeakerNamesMore[8] = {"L", "R", "C", "LFE", "BL", "BR", "SL", "SR"};

constexpr int WaveGraphHeight = 100;
constexpr int WaveSpectrumBins = 256;
constexpr uint32_t WaveFrameColor = 0xA00028C8;
constexpr uint32_t WaveLineColor = 0xFFFFF8F8;
// The bars' colour 0xFFFF28 at amount 0.65.
constexpr uint32_t WaveBarColor = 0xA6FFFF28;

// Draws a one-pixel border just outside the w by h area, so the graph's own pixels, x to x+w-1 and
// y to y+h-1, stay free.
void DrawGraphFrame(DCanvas *canvas, int x, int y, int w, int h)
{
	canvas->DrawLine(x - 1, y - 1, x + w, y - 1, -1, WaveFrameColor);
	canvas->DrawLine(x - 1, y + h, x + w, y + h, -1, WaveFrameColor);
	canvas->DrawLine(x - 1, y - 1, x - 1, y + h, -1, WaveFrameColor);
	canvas->DrawLine(x + w, y - 1, x + w, y + h, -1, WaveFrameColor);
}

// Frame k back from the newest of one channel of a stereo ring.
float RingValue(const std::vector<float> &ring, size_t newest, int frames, int back, int channel)
{
	// Adding frames before subtracting keeps the unsigned sum from wrapping below zero when back
	// exceeds newest. For example, newest 3, frames 1024 and back 5 give (3+1024-5)%1024 = 1022.
	// The ring holds interleaved pairs, so a frame's channel sits at at*2+channel.
	const size_t at = (newest + size_t(frames) - size_t(back)) % size_t(frames);
	return ring[at * 2 + size_t(channel)];
}

} // namespace

// mode holds two bits per row: bits 0-1 for row 0, 2-3 for row 1 and 4-5 for row 2. A value of 1
// draws the wave, 2 the spectrum, 3 both side by side, and 0 skips the row. For example, mode 13
// (binary 1101) gives row 0 a wave, row 1 both, and row 2 nothing.
void MixerSoundRenderer::DrawWaveDebug(int mode)
{
	DCanvas *canvas = screen;
	if (canvas == nullptr || mode == 0)
		return;
	const int channels = OutChannels;
	const char *const *labels = channels == 4 ? SpeakerNames4 : SpeakerNamesMore;
	const int columns = std::min(channels, 8);
	// For example, a 1280-pixel canvas with 8 columns gives (1280-16)/8 = 158 per column and a
	// graph 142 wide.
	const int width = (canvas->GetWidth() - 16) / columns;
	if (width <= 16)
		return;
	const int graph = width - 16;

	// Only the write index is read under the lock; the samples themselves are read later without
	// it.
	Lock();
	// The newest frame written; the rings are read as they are now.
	const size_t newest = (WaveAt + WaveRingFrames - 1) % WaveRingFrames;
	Unlock();

	int y = 16;
	for (int row = 0; row < 3; row++)
	{
		const int view = (mode >> (row * 2)) & 3;
		if (view == 0)
			continue;
		const std::vector<float> &ring = WaveRings[row];
		for (int c = 0; c < columns; c++)
		{
			// A mono mix shows the average the device receives.
			const int ringChannel = channels == 1 ? 0 : std::min(c, 1);
			int x = 16 + c * width;
			// With view 3 the graph is split, so 142 pixels give a 71-pixel wave and a 71-pixel
			// spectrum.
			const int waveWidth = view == 3 ? graph / 2 : graph;
			if (view & 1)
			{
				DrawGraphFrame(canvas, x, y, waveWidth, WaveGraphHeight);
				const int mid = y + WaveGraphHeight / 2;
				int lastY = mid;
				for (int i = 0; i < waveWidth; i++)
				{
					// Column i=0 shows the oldest of the waveWidth frames, and the newest lands at
					// the right edge.
					float v = RingValue(ring, newest, WaveRingFrames, waveWidth - 1 - i, ringChannel);
					if (channels == 1)
						v = (v + RingValue(ring, newest, WaveRingFrames, waveWidth - 1 - i, 1)) * 0.5f;
					v = std::clamp(v, -1.f, 1.f);
					// A value of ±1 maps to ±50 pixels around mid, kept inside the frame.
					const int py = std::clamp(mid - int(std::lrint(v * (WaveGraphHeight / 2))), y, y + WaveGraphHeight - 1);
					if (i > 0)
						canvas->DrawLine(x + i - 1, lastY, x + i, py, -1, WaveLineColor);
					lastY = py;
				}
				x += waveWidth;
			}
			if (view & 2)
			{
				const int specWidth = view == 3 ? graph - waveWidth : graph;
				DrawGraphFrame(canvas, x, y, specWidth, WaveGraphHeight);
				canvas->Dim(PalEntry{0, 0, 0, 0}, 0.3f, x, y, specWidth, WaveGraphHeight);
				// A Hann-windowed transform of the newest 512 frames.
				for (int i = 0; i < specWidth; i++)
				{
					// Columns are spread over the 256 bins; for example, with specWidth 71, column
					// 70 shows bin 252.
					const int bin = i * WaveSpectrumBins / specWidth;
					double re = 0, im = 0;
					// A direct transform per column: 512 products summed, oldest frame first.
					for (int k = 0; k < WaveSpectrumBins * 2; k++)
					{
						const double w = 0.5 - 0.5 * std::cos(2 * M_PI * k / (WaveSpectrumBins * 2 - 1));
						const double v = w * RingValue(ring, newest, WaveRingFrames, WaveSpectrumBins * 2 - 1 - k, ringChannel);
						const double a = -2 * M_PI * bin * k / (WaveSpectrumBins * 2);
						re += v * std::cos(a);
						im += v * std::sin(a);
					}
					// The magnitude divided by 256 is taken as a level in dB, floored at -150. The
					// bar height is (level/150+1)*100, so 0 dB gives 100 (held at 99), -75 dB
					// gives 50 and -150 dB gives no bar.
					const double value = std::sqrt(re * re + im * im) / WaveSpectrumBins;
					const double level = value > 0 ? std::max(20 * std::log10(value), -150.0) : -150.0;
					const int height = std::min(int((level / 150 + 1) * WaveGraphHeight), WaveGraphHeight - 1);
					if (height > 0)
						canvas->Clear(x + i, y + WaveGraphHeight - height, x + i + 1, y + WaveGraphHeight, -1, WaveBarColor);
				}
			}
		}
		if (SmallFont != nullptr)
		{
			for (int c = 0; c < columns; c++)
				canvas->DrawText(SmallFont, 13, 16 + c * width, y + WaveGraphHeight + 2, labels[c]);
		}
		// Rows are stacked 116 pixels apart; a skipped row leaves no gap because continue passes
		// over this step.
		y += WaveGraphHeight + 16;
	}
}
