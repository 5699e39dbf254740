// Name lookups: every script compile, definition parser and map load turns
// texts into names, so the hashed chain walk is on their hot path.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/name.h"

namespace
{
const char *const Existing[] = {
	"Actor", "playerpawn", "SPAWN", "Death", "Inventory", "Health", "DamageFunction", "Texturetop",
	"Player8", "a", "BuiltinCallLineSpecial", "portal_floor_useglobaltex",
};

void BM_FindPredefined(benchmark::State &state)
{
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(FName::NameData.FindName(Existing[i], false));
		i = (i + 1) % std::size(Existing);
	}
}
BENCHMARK(BM_FindPredefined);

// Lookups in a table grown to the given number of run-time names.
void BM_FindRuntime(benchmark::State &state)
{
	std::vector<std::string> texts;
	for (int i = 0; i < state.range(0); i++)
		texts.push_back("BenchRuntimeName" + std::to_string(i));
	for (const std::string &text : texts)
		FName::NameData.FindName(text.c_str(), false);

	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(FName::NameData.FindName(texts[i].c_str(), false));
		if (++i == texts.size())
			i = 0;
	}
}
BENCHMARK(BM_FindRuntime)->Arg(1000)->Arg(20000);

void BM_FindMissingNoCreate(benchmark::State &state)
{
	char text[32];
	int i = 0;
	for (auto _ : state)
	{
		snprintf(text, sizeof(text), "NotAName%d", i++ & 1023);
		benchmark::DoNotOptimize(FName::NameData.FindName(text, true));
	}
}
BENCHMARK(BM_FindMissingNoCreate);

// The scanner's form: a name made straight from characters in the text.
void BM_FindCounted(benchmark::State &state)
{
	const char *source = "Actor::Spawn";
	for (auto _ : state)
		benchmark::DoNotOptimize(FName::NameData.FindName(source, 5, false));
}
BENCHMARK(BM_FindCounted);
}
