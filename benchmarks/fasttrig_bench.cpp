// Table sines against the computed ones, and palette blending.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/x86.h"
#include "core/palentry.h"
#include "video/v_blend.h"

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

// 256 entries, the size of a palette, through the SSE2 loop that DoBlending
// picks on every x86-64 processor.
void BM_DoBlending256(benchmark::State &state)
{
	CheckCPUID(&CPU);
	alignas(16) PalEntry from[256], to[256];
	for (int i = 0; i < 256; i++)
		from[i] = PalEntry{ (uint8_t)i, (uint8_t)i, (uint8_t)i, (uint8_t)i };
	int alpha = 1;
	for (auto _ : state)
	{
		DoBlending(from, to, 256, 0xFF, 0x80, 0x10, alpha);
		benchmark::ClobberMemory();
		alpha = alpha % 255 + 1; // 1 to 255: 0 and 256 only copy or fill
	}
	state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DoBlending256);

} // namespace
