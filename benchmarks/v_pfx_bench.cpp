// Converting a presented 1920 x 1080 frame from 8 bits into the display
// surface, once per frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/v_pfx.h"

namespace
{

void BM_ConvertFrame(benchmark::State &state)
{
	const int bits = int(state.range(0));
	const int scale = int(state.range(1));
	const int width = 1920, height = 1080;
	// The source frame is width / scale by height / scale bytes: 1920 x 1080 at scale 1, and 960 x
	// 540 = 518,400 bytes at scale 2.
	std::vector<uint8_t> frame(size_t(width / scale) * (height / scale));
	for (size_t i = 0; i < frame.size(); i++)
		frame[i] = uint8_t(i * 7 + i / 1920);
	PalEntry palette[256];
	for (int i = 0; i < 256; i++)
		palette[i] = PalEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 255};
	// The 16-bit masks give a 5-6-5 layout (red 0xF800, green 0x07E0, blue 0x1F); the 32-bit masks
	// give 8 bits per channel.
	if (bits == 16)
		GPfx.SetFormat(16, 0xF800, 0x07E0, 0x1F);
	else
		GPfx.SetFormat(32, 0xFF0000, 0xFF00, 0xFF);
	GPfx.SetPalette(palette);
	const int bytes = bits / 8;
	std::vector<uint8_t> surface(size_t(width) * height * bytes);
	// The step is 65536 divided by scale: 65536 at scale 1 and 32768 at scale 2, paired with a
	// source pitch of width / scale.
	const int step = 65536 / scale;
	for (auto _ : state)
	{
		GPfx.Convert(frame.data(), width / scale, surface.data(), width * bytes, width, height, step, step, 0, 0);
		benchmark::DoNotOptimize(surface.data());
	}
	// One item per converted frame, so items_per_second reads as frames per second.
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertFrame)->ArgNames({"bits", "scale"})->Args({32, 1})->Args({16, 1})->Args({32, 2})->Args({16, 2})
    ->Unit(benchmark::kMicrosecond);

} // namespace
