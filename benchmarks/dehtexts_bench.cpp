// The [STRINGS] section of a patch: a value may go on over any number of
// lines, each ending in a backslash. One value continued over n lines is
// read; the time per read must grow in proportion to n (the reported
// complexity is the fit over the sizes timed), never with its square, as
// patches with values over ten thousand lines long exist.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/dehacked/dehpatch.h"
#include "core/stringtable.h"

namespace
{

// The section's lines after its head: one key whose value runs on over
// the given number of continued lines.
std::string ContinuedValue(int lines)
{
	std::string text = "LONGTEXT = The value starts here \\\n";
	for (int i = 0; i < lines; i++)
		text += "  and goes on with line " + std::to_string(i) + " of the value \\\n";
	text += "  and ends.\n";
	return text;
}

void BM_StringsContinuation(benchmark::State &state)
{
	const int lines = int(state.range(0));
	const std::string text = ContinuedValue(lines);
	// The reader cuts the lines in place, so every read gets a fresh copy.
	std::vector<char> buffer(text.size() + 1);
	char *const savedText = PatchText;
	char *const savedCursor = PatchCursor;
	const int savedLength = PatchLength;
	for (auto _ : state)
	{
		state.PauseTiming();
		memcpy(buffer.data(), text.c_str(), text.size() + 1);
		PatchText = buffer.data();
		PatchLength = int(text.size());
		PatchCursor = PatchText;
		state.ResumeTiming();
		benchmark::DoNotOptimize(ReadStringsSection(0));
	}
	PatchText = savedText;
	PatchCursor = savedCursor;
	PatchLength = savedLength;
	const char *value = GStrings["LONGTEXT"];
	if (value == nullptr || strstr(value, "and ends.") == nullptr)
		state.SkipWithError("the value was not read whole");
	state.SetComplexityN(lines);
	state.counters["lines"] = lines;
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StringsContinuation)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
