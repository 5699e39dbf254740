// The random generators: every actor spawn, attack and monster decision
// draws from them, and the game ticker sums four of them every tic for the
// network consistency check. Draws per second include the regeneration of
// the state every 20 draws.

#include <benchmark/benchmark.h>

#include "core/m_random.h"

namespace
{

FRandom pr_bench("BenchmarkDraws");

void BM_GenRand32(benchmark::State &state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(pr_bench.GenRand32());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenRand32);

void BM_ByteDraw(benchmark::State &state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(pr_bench());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ByteDraw);

void BM_StaticSumSeeds(benchmark::State &state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(FRandom::StaticSumSeeds());
}
BENCHMARK(BM_StaticSumSeeds);

} // namespace
