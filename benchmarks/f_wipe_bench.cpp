// One step of each screen wipe on a 1920 x 1080 canvas: a wipe runs one step
// per displayed frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench_framebuffer.h"
#include "core/colormatcher.h"
#include "platform/display/f_wipe.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

void Fill(uint8_t base)
{
	for (int y = 0; y < screen->GetHeight(); y++)
		memset(screen->GetBuffer() + y * screen->GetPitch(), uint8_t(base + y), size_t(screen->GetWidth()));
}

// The old picture captured, the new one drawn and captured.
void StartWipe(int type)
{
	Fill(10);
	wipe_StartScreen(type);
	Fill(200);
	wipe_EndScreen();
}

void BM_WipeStep(benchmark::State &state)
{
	const int type = int(state.range(0));
	uint8_t greys[768];
	for (int i = 0; i < 768; i++)
		greys[i] = uint8_t(i / 3);
	GPalette.SetPalette(greys);
	ColorMatcher.SetPalette(GPalette.Colors);
	V_BuildTransTables(GPalette.Colors);
	screen = new BenchFrameBuffer(1920, 1080);
	screen->Lock(true);
	StartWipe(type);
	for (auto _ : state)
	{
		if (wipe_ScreenWipe(1))
		{
			state.PauseTiming();
			wipe_Cleanup();
			StartWipe(type);
			state.ResumeTiming();
		}
		benchmark::DoNotOptimize(screen->GetBuffer());
	}
	wipe_Cleanup();
	screen->Unlock();
	screen->Destroy();
	screen = nullptr;
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WipeStep)->ArgName("type")->Arg(wipe_Melt)->Arg(wipe_Burn)->Arg(wipe_Fade);

} // namespace
