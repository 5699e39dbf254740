// Table sines against the computed ones, and the palette-blending loops.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/x86.h"

namespace
{

// Steps through the circle in an order that defeats the branch predictor's
// quadrant pattern.
constexpr uint32_t ANGLESTEP = 0x9E3779B9;
constexpr double UNITTORADIANS = 2 * PI / 4294967296.0;

void BM_FastTrigSin(benchmark::State &state)
{
	uint32_t angle = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(fasttrig.sin(angle));
		angle += ANGLESTEP;
	}
}
BENCHMARK(BM_FastTrigSin);

void BM_FastTrigCos(benchmark::State &state)
{
	uint32_t angle = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(fasttrig.cos(angle));
		angle += ANGLESTEP;
	}
}
BENCHMARK(BM_FastTrigCos);

void BM_CSin(benchmark::State &state)
{
	uint32_t angle = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(c_sin(angle * UNITTORADIANS));
		angle += ANGLESTEP;
	}
}
BENCHMARK(BM_CSin);

void BM_CCos(benchmark::State &state)
{
	uint32_t angle = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(c_cos(angle * UNITTORADIANS));
		angle += ANGLESTEP;
	}
}
BENCHMARK(BM_CCos);

template<void (*Blend)(const PalEntry *, PalEntry *, int, int, int, int, int)>
void BM_Blend256(benchmark::State &state)
{
	alignas(16) uint32_t from[256], to[256];
	for (int i = 0; i < 256; i++)
		from[i] = 0x01010101u * (uint32_t)i;
	const PalEntry *src = reinterpret_cast<const PalEntry *>(from);
	PalEntry *dest = reinterpret_cast<PalEntry *>(to);
	int alpha = 0;
	for (auto _ : state)
	{
		Blend(src, dest, 256, 0xFF, 0x80, 0x10, alpha);
		benchmark::ClobberMemory();
		alpha = (alpha + 1) & 0xFF;
	}
	state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Blend256<DoBlending_SSE2>)->Name("BM_BlendSSE2_256");
BENCHMARK(BM_Blend256<DoBlending_MMX>)->Name("BM_BlendMMX_256");

} // namespace
