// Scanning a large script: every definition lump and both script compilers
// read through FScanner, so its bytes per second bound their start-up time.

#include "core/sc_man.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

// About 4 MB of script text in the style of actor definitions: keywords,
// identifiers, numbers of every kind, strings, names, operators, comments.
const FString &ScriptText()
{
	static const FString text = [] {
		std::string out;
		char block[1024];
		for (int i = 0; out.size() < 4 * 1024 * 1024; i++)
		{
			snprintf(block, sizeof(block),
			         "// Generated class %d\n"
			         "class Monster%d : Actor\n"
			         "{\n"
			         "\tDefault\n"
			         "\t{\n"
			         "\t\tHealth %d;\n"
			         "\t\tSpeed %d.5;\n"
			         "\t\tTag \"$MONSTER_%d_NAME\";\n"
			         "\t\tDamageType 'Fire';\n"
			         "\t}\n"
			         "\t/* Called every tic while the monster lives. */\n"
			         "\toverride void Tick()\n"
			         "\t{\n"
			         "\t\tSuper.Tick();\n"
			         "\t\tint count = 0x%X + %du;\n"
			         "\t\tdouble scale = 1.25e-1 * count;\n"
			         "\t\tif (count >= 10 && scale != 0) { count <<= 2; return; }\n"
			         "\t\tfor (let i = 0; i < count; i++) A_SpawnItemEx(\"Smoke\", 0, 0, scale);\n"
			         "\t}\n"
			         "}\n\n",
			         i, i, 100 + i % 900, 8 + i % 10, i, i & 0xFFFF, i % 1000);
			out += block;
		}
		return FString(out.data(), out.size());
	}();
	return text;
}

void BM_ScanTokens(benchmark::State &state)
{
	const FString &text = ScriptText();
	FScanner sc;
	sc.LanguageVersion = "4.0";
	int64_t tokens = 0;
	for (auto _ : state)
	{
		// The text ends in a line feed, so it is shared, never copied.
		sc.OpenString("bench", text);
		while (sc.GetToken())
			tokens++;
	}
	benchmark::DoNotOptimize(tokens);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.Len()));
	state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTokens)->Unit(benchmark::kMillisecond);

void BM_ScanStrings(benchmark::State &state)
{
	const FString &text = ScriptText();
	FScanner sc;
	int64_t strings = 0;
	for (auto _ : state)
	{
		sc.OpenString("bench", text);
		while (sc.GetString())
			strings++;
	}
	benchmark::DoNotOptimize(strings);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.Len()));
}
BENCHMARK(BM_ScanStrings)->Unit(benchmark::kMillisecond);

} // namespace
