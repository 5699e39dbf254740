// Showing one 1920 x 1080 frame through an ARGB8888 streaming texture with
// SDL's software renderer (lock, palette conversion, present): the cost of
// every displayed frame. SDL's dummy video driver stands in for a display.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <SDL.h>

#include "platform/display/i_video.h"
#include "platform/display/sdlvideo.h"
#include "video/v_palette.h"

namespace
{

void BM_Update(benchmark::State &state)
{
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_RENDER_DRIVER", "software", 1);
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		state.SkipWithError(SDL_GetError());
		return;
	}
	for (int i = 0; i < 256; i++)
		GPalette.Colors[i] = PalEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
	vid_maxfps = 0;
	auto *fb = new SDLFB(1920, 1080, false, nullptr);
	if (!fb->IsValid() || fb->GetSDLTexture() == nullptr)
	{
		state.SkipWithError("no window or texture");
		V_DeleteFrameBuffer(fb);
		return;
	}
	fb->Lock(true);
	for (int y = 0; y < 1080; y++)
		for (int x = 0; x < 1920; x++)
			fb->GetBuffer()[y * fb->GetPitch() + x] = uint8_t(x * 7 + y);
	fb->Unlock();
	for (auto _ : state)
	{
		fb->Lock(true);
		fb->Update();
	}
	V_DeleteFrameBuffer(fb);
	state.SetItemsProcessed(state.iterations());
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

} // namespace
