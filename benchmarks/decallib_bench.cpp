// Reading DECALDEF definitions whose names come in name order, as a mod
// that generates its decals writes them: the library's name tree then
// becomes a list as deep as it is long, and no definition may walk it to
// find its place. Read "ns_per_name" across the sizes: it stays about flat
// when start-up is linear in the names, and grows with the count when each
// definition walks the entries before it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "combat/decallib.h"
#include "core/sc_man.h"

namespace
{

FString SortedDecalNames(int count)
{
	std::string text;
	char line[64];
	for (int i = 0; i < count; i++)
	{
		snprintf(line, sizeof(line), "decal Sorted%07d { }\n", i);
		text += line;
	}
	return FString(text.c_str());
}

void BM_ReadSortedDecalNames(benchmark::State &state)
{
	const int count = int(state.range(0));
	const FString script = SortedDecalNames(count);
	for (auto _ : state)
	{
		DecalLibrary.Clear();
		FScanner sc;
		sc.OpenString("DECALDEF", script);
		DecalLibrary.ReadDecals(sc);
	}
	if (DecalLibrary.EntryCount() != size_t(count))
		state.SkipWithError("not every name was defined");
	DecalLibrary.Clear();
	state.counters["ns_per_name"] = benchmark::Counter(double(state.iterations()) * count,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSortedDecalNames)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
