// Hash map insertion and lookup for the key types the engine uses most.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/tarray.h"

namespace
{
// A fixed seed gives every run and every benchmark the same keys; a repeated value only
// overwrites, so a map built from them may hold fewer than count entries.
std::vector<int> RandomKeys(size_t count)
{
	std::mt19937 random(42);
	std::vector<int> keys(count);
	for (int &key : keys)
		key = int(random());
	return keys;
}

// Building a map from nothing, doublings included.
void BM_IntInsert(benchmark::State &state)
{
	std::vector<int> keys = RandomKeys(state.range(0));
	for (auto _ : state)
	{
		// The map is made inside the loop so each round starts empty and pays for every growth.
		TMap<int, int> map;
		for (int key : keys)
			map[key] = key;
		benchmark::DoNotOptimize(map.CountUsed());
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_IntInsert)->Arg(64)->Arg(4096)->Arg(65536);

void BM_IntLookup(benchmark::State &state)
{
	std::vector<int> keys = RandomKeys(state.range(0));
	TMap<int, int> map;
	for (int key : keys)
		map[key] = key;
	// Every other probe misses.
	size_t i = 0;
	for (auto _ : state)
	{
		// Even rounds probe a stored key; odd rounds flip its low bit, so key 6 at round 1 probes
		// 7.
		int key = keys[i] ^ int(i & 1);
		benchmark::DoNotOptimize(map.CheckKey(key));
		if (++i == keys.size())
			i = 0;
	}
}
BENCHMARK(BM_IntLookup)->Arg(64)->Arg(4096)->Arg(65536);

void BM_NameLookup(benchmark::State &state)
{
	TMap<FName, int> map;
	std::vector<FName> names;
	for (int i = 0; i < 766; i += 3)
	{
		// i runs 0, 3, …, 765, giving 256 names.
		names.push_back(FName(ENamedName(i)));
		map[names.back()] = i;
	}
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(map.CheckKey(names[i]));
		if (++i == names.size())
			i = 0;
	}
}
BENCHMARK(BM_NameLookup);

void BM_StringLookup(benchmark::State &state)
{
	TMap<FString, int> map;
	std::vector<FString> texts;
	for (int i = 0; i < state.range(0); i++)
	{
		// The zero padding turns 7 into "textures/wall0007", so every key shares a long prefix.
		texts.push_back(FStringf("textures/wall%04d", i));
		map[texts.back()] = i;
	}
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(map.CheckKey(texts[i]));
		if (++i == texts.size())
			i = 0;
	}
}
BENCHMARK(BM_StringLookup)->Arg(256)->Arg(8192);

// Insert and remove in one chain: the freed nodes are found again.
void BM_InsertRemoveChurn(benchmark::State &state)
{
	TMap<int, int> map;
	int i = 0;
	for (auto _ : state)
	{
		map[i * 4096] = i;
		// The first 16 rounds remove keys never inserted; from round 16 on, the map holds 16 keys
		// after each round.
		map.Remove((i - 16) * 4096);
		i++;
	}
	benchmark::DoNotOptimize(map.Size);
}
BENCHMARK(BM_InsertRemoveChurn);

void BM_ArrayPush(benchmark::State &state)
{
	for (auto _ : state)
	{
		// Each round starts from an empty array, so every reallocation is timed.
		TArray<int> array;
		for (int i = 0; i < state.range(0); i++)
			array.Push(i);
		benchmark::DoNotOptimize(array.Data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayPush)->Arg(1000)->Arg(100000);
}
