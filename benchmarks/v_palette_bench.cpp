// Colour matching and palette blending: every colormap row, translation and
// translucency table goes through the nearest-colour search, and the screen
// flash blends the whole palette whenever it changes.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/x86.h"
#include "core/palentry.h"
#include "video/v_bestcolor.h"
#include "video/v_blend.h"

namespace
{

struct BenchPalette
{
	BenchPalette()
	{
		uint32_t seed = 99;
		for (uint32_t &c : Words)
		{
			seed = seed * 1103515245u + 12345u;
			c = (seed >> 8) & 0xffffff;
		}
	}
	alignas(16) uint32_t Words[256];
	PalEntry *Entries() { return reinterpret_cast<PalEntry *>(Words); }
};

BenchPalette Palette;

void BM_BestColor(benchmark::State &state)
{
	int r = 0;
	for (auto _ : state)
	{
		// A colour that is in no palette entry, so all 254 are visited.
		benchmark::DoNotOptimize(BestColor(Palette.Words, r & 255, 77, 200, 1, 255));
		r += 37;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BestColor);

// Range 0: the processor's vector path; 1: the plain loop alone.
void BM_DoBlending256(benchmark::State &state)
{
	CheckCPUID(&CPU);
	CPUInfo saved = CPU;
	if (state.range(0) == 1)
		CPU.FeatureEDX &= ~((1u << 26) | (1u << 23));
	alignas(16) uint32_t out[256];
	PalEntry *to = reinterpret_cast<PalEntry *>(out);
	for (auto _ : state)
	{
		DoBlending(Palette.Entries(), to, 256, 200, 100, 50, 100);
		benchmark::DoNotOptimize(out);
	}
	CPU = saved;
	state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DoBlending256)->Arg(0)->Arg(1);

} // namespace
