// Formatting numbers into a stack buffer, the common case of message
// builders and the console. The C library's snprintf runs alongside as a
// yardstick.

#include "core/stringformat.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Formats come through a variable so that both functions parse them at run
// time, the same work for each.
const char *volatile IntFormat = "%d";
const char *volatile PaddedFormat = "%-8d|%08x|%+5lld";
const char *volatile FixedFormat = "%.3f";
const char *volatile GeneralFormat = "%g";
const char *volatile ShortestFormat = "%H";

void BM_FormatInt(benchmark::State &state)
{
	char buffer[64];
	unsigned value = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(mysnprintf(buffer, sizeof(buffer), IntFormat, int(value)));
		value += 7919;
	}
}
BENCHMARK(BM_FormatInt);

void BM_FormatIntLibc(benchmark::State &state)
{
	char buffer[64];
	unsigned value = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(snprintf(buffer, sizeof(buffer), IntFormat, int(value)));
		value += 7919;
	}
}
BENCHMARK(BM_FormatIntLibc);

void BM_FormatPaddedInts(benchmark::State &state)
{
	char buffer[64];
	unsigned value = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(mysnprintf(buffer, sizeof(buffer), PaddedFormat, int(value), value, (long long)int(value) * 1000003));
		value += 7919;
	}
}
BENCHMARK(BM_FormatPaddedInts);

void FormatDoubles(benchmark::State &state, const char *format, bool libc)
{
	char buffer[128];
	double value = 0.1;
	for (auto _ : state)
	{
		int length = libc ? snprintf(buffer, sizeof(buffer), format, value) : mysnprintf(buffer, sizeof(buffer), format, value);
		benchmark::DoNotOptimize(length);
		value = value * 1.37 + 0.013;
		if (value > 1e12) value = 0.1;
	}
}

void BM_FormatFixed(benchmark::State &state) { FormatDoubles(state, FixedFormat, false); }
void BM_FormatFixedLibc(benchmark::State &state) { FormatDoubles(state, FixedFormat, true); }
void BM_FormatGeneral(benchmark::State &state) { FormatDoubles(state, GeneralFormat, false); }
void BM_FormatGeneralLibc(benchmark::State &state) { FormatDoubles(state, GeneralFormat, true); }
void BM_FormatShortest(benchmark::State &state) { FormatDoubles(state, ShortestFormat, false); }
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_FormatFixedLibc);
BENCHMARK(BM_FormatGeneral);
BENCHMARK(BM_FormatGeneralLibc);
BENCHMARK(BM_FormatShortest);

} // namespace
