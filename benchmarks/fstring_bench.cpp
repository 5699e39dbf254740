// Building a string piece by piece: a file read in 4 KB chunks and a text
// made a character at a time. Appending grows the block geometrically, so
// the time is linear in the length (the reported complexity is O(N)).

#include <benchmark/benchmark.h>

#include <string>

#include "core/fstring.h"

namespace
{

void AppendPieces(benchmark::State &state, size_t piece)
{
	const size_t total = size_t(state.range(0));
	const std::string chunk(piece, 'c');
	for (auto _ : state)
	{
		FString text;
		for (size_t length = 0; length < total; length += piece)
			text.AppendCStrPart(chunk.data(), piece);
		benchmark::DoNotOptimize(text.GetChars());
	}
	state.SetComplexityN(state.range(0));
	state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_AppendFileChunks(benchmark::State &state)
{
	AppendPieces(state, 4096);
}
BENCHMARK(BM_AppendFileChunks)->RangeMultiplier(4)->Range(1 << 16, 1 << 24)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AppendCharacters(benchmark::State &state)
{
	const size_t total = size_t(state.range(0));
	for (auto _ : state)
	{
		FString text;
		for (size_t length = 0; length < total; length++)
			text += 'c';
		benchmark::DoNotOptimize(text.GetChars());
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendCharacters)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
