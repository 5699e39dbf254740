// One lighting colormap block: 32 rows of 256 nearest-colour searches, made
// during play for every new combination of light, fade and desaturation.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/colormatcher.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

namespace
{

void BM_BuildLights(benchmark::State &state)
{
	uint8_t rgb[768];
	uint32_t seed = 7;
	for (uint8_t &c : rgb)
	{
		seed = seed * 1103515245u + 12345u;
		c = uint8_t(seed >> 16);
	}
	GPalette.SetPalette(rgb);
	ColorMatcher.SetPalette(GPalette.Colors);

	static uint8_t block[COLORMAP_BLOCK_SIZE];
	FDynamicColormap light;
	light.LightMaps = block;
	light.LightColor = MakePalEntry(0xff8040);
	light.FadeColor = MakePalEntry(0x203040);
	light.Desaturation = 64;
	for (auto _ : state)
	{
		light.BuildLights();
		benchmark::DoNotOptimize(block);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildLights)->Unit(benchmark::kMicrosecond);

} // namespace
