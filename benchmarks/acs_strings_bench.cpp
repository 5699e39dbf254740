// Interning run-time script strings: texts already in the pool, and new
// texts that make a pool with a fixed live set grow and collect.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "acs/p_acs.h"

namespace
{

void Hits(benchmark::State &state)
{
	P_ClearACSVars(true);
	std::vector<std::string> texts;
	for (int i = 0; i < 1000; i++)
		texts.push_back("hit text " + std::to_string(i));
	for (const std::string &text : texts)
		GlobalACSStrings.LockString(GlobalACSStrings.AddString(text.c_str()));
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(GlobalACSStrings.AddString(texts[i].c_str()));
		i = i + 1 == texts.size() ? 0 : i + 1;
	}
	state.SetItemsProcessed(state.iterations());
	P_ClearACSVars(true);
}

// Every text is new; the world variables keep a live set the collections
// must not free, so they run only when the pool is full.
void Misses(benchmark::State &state)
{
	P_ClearACSVars(true);
	const int live = int(state.range(1));
	for (int i = 0; i < live; i++)
		ACS_WorldVars[i] = GlobalACSStrings.AddString(("live " + std::to_string(i)).c_str());
	char text[32];
	unsigned counter = 0;
	int64_t collections = 0;
	for (auto _ : state)
	{
		snprintf(text, sizeof(text), "miss %u", counter++);
		const unsigned before = GlobalACSStrings.GetFirstFreeEntry();
		benchmark::DoNotOptimize(GlobalACSStrings.AddString(text));
		// Only a sweep lowers the first free entry below where it stood.
		collections += GlobalACSStrings.GetFirstFreeEntry() < before;
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["collections"] = benchmark::Counter(double(collections));
	state.counters["poolsize"] = benchmark::Counter(double(GlobalACSStrings.Count()));
	P_ClearACSVars(true);
}
// miss 0: texts already interned; miss 1: new texts with that many live.
void BM_ACSStrings_AddString(benchmark::State &state)
{
	if (state.range(0) == 0)
		Hits(state);
	else
		Misses(state);
}
BENCHMARK(BM_ACSStrings_AddString)->ArgNames({"miss", "live"})->Args({0, 0})->Args({1, 16})->Args({1, 200});

} // namespace
