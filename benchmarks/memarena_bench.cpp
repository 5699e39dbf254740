// Arena pieces and shared-string lookups: both sit on paths run for every
// compiled expression and every actor property.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memarena.h"

namespace
{
// Pieces of mixed small sizes, cleared every 10,000 so the blocks are reused.
void BM_ArenaAlloc(benchmark::State &state)
{
	FMemArena arena(65536);
	const size_t sizes[] = { 16, 24, 40, 8, 64, 32, 48, 120 };
	size_t n = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(arena.Alloc(sizes[n & 7]));
		if (++n % 10000 == 0)
			arena.FreeAll();
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArenaAlloc);

std::vector<std::string> Names(size_t count)
{
	std::vector<std::string> names;
	for (size_t i = 0; i < count; i++)
		names.push_back("ActorTag" + std::to_string(i * 7919));
	return names;
}

// Every text already stored: the lookup path alone.
void BM_SharedStringHit(benchmark::State &state)
{
	auto names = Names(state.range(0));
	FSharedStringArena arena;
	for (auto &name : names)
		arena.Alloc(name.c_str(), name.size());
	size_t i = 0;
	for (auto _ : state)
	{
		auto &name = names[i++ % names.size()];
		benchmark::DoNotOptimize(arena.Alloc(name.c_str(), name.size()));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedStringHit)->Arg(64)->Arg(1024)->Arg(16384);

// Storing a set of distinct texts into an arena that is cleared and refilled.
void BM_SharedStringFill(benchmark::State &state)
{
	auto names = Names(state.range(0));
	FSharedStringArena arena;
	for (auto _ : state)
	{
		for (auto &name : names)
			benchmark::DoNotOptimize(arena.Alloc(name.c_str(), name.size()));
		arena.FreeAll();
	}
	state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SharedStringFill)->Arg(1024);
}
