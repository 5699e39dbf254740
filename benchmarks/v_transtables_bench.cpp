// The blending tables built at every start and restart: 294,912 nearest-
// colour searches and the packed colour tables.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/colormatcher.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

void BM_BuildTransTables(benchmark::State &state)
{
	uint8_t rgb[768];
	uint32_t seed = 11;
	for (uint8_t &c : rgb)
	{
		seed = seed * 1103515245u + 12345u;
		c = uint8_t(seed >> 16);
	}
	GPalette.SetPalette(rgb);
	ColorMatcher.SetPalette(GPalette.Colors);
	for (auto _ : state)
	{
		V_BuildTransTables(GPalette.Colors);
		benchmark::DoNotOptimize(RGB32k.All);
	}
}
BENCHMARK(BM_BuildTransTables)->Unit(benchmark::kMillisecond);

} // namespace
