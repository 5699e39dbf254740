// Sprite lookups by name: every state line of every class runs one while
// the definitions load, without adding once the sprite is known.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "actors/sprites.h"

namespace
{

constexpr int SpriteCount = 3000;

// A table of 3,000 distinct four-letter names, "S000" and on.
void FillSprites()
{
	static bool filled = [] {
		sprites.Clear();
		for (int i = 0; i < SpriteCount; i++)
		{
			spritedef_t def = {};
			snprintf(def.name, sizeof(def.name), "%c%03d", 'S' + i / 1000, i % 1000);
			sprites.Push(def);
		}
		return true;
	}();
	benchmark::DoNotOptimize(filled);
}

// Two names looked up in turn, so the remembered last key never answers.
void BM_GetSpriteIndex(benchmark::State &state)
{
	FillSprites();
	const char *const pairs[][2] = {{"S003", "S004"}, {"U997", "U998"}, {"ZZZ1", "ZZZ2"}};
	const auto &names = pairs[state.range(0)];
	int turn = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(GetSpriteIndex(names[turn], false));
		turn ^= 1;
	}
	state.SetLabel(state.range(0) == 0 ? "hit near the start" : state.range(0) == 1 ? "hit near the end" : "miss");
}
BENCHMARK(BM_GetSpriteIndex)->Arg(0)->Arg(1)->Arg(2);

} // namespace
