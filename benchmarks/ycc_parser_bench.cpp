// Parsing YScript: every YSCRIPT lump is parsed at every start, inside the
// one-second budget of the whole compile, so parsing must stay a small
// multiple of scanning the same text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/sc_man.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "scripting/frontends/yscript/ycc_terminals.h"
#include "scripting/frontends/yscript/ycc_tokens.h"

namespace
{

// About 1 MB of script in the shapes the engine's own scripts have: classes
// with fields, constants, enums, functions with statements and expressions,
// state blocks and default blocks.
const FString &ScriptText()
{
	// Built on first use and shared by both benchmarks, so parse and scan read identical bytes.
	static const FString text = [] {
		std::string out;
		char block[4096];
		// Adds blocks until the text holds at least 1 MB; the index i makes every constant, enum
		// and class name distinct.
		for (int i = 0; out.size() < 1024 * 1024; i++)
		{
			// The block for i = 1000 has Health 200, Speed 8.5, 0x3E8 and 0u.
			snprintf(block, sizeof(block),
			         "const LIMIT%d = %d * 2 + 1;\n"
			         "enum EMode%d { MODE_Off, MODE_On = %d, MODE_Auto, }\n"
			         "class Monster%d : Actor\n"
			         "{\n"
			         "\tint count;\n"
			         "\tdouble scale, speed;\n"
			         "\tmeta Name kind;\n"
			         "\tarray<Actor> targets;\n"
			         "\tDefault\n"
			         "\t{\n"
			         "\t\tHealth %d;\n"
			         "\t\tSpeed %d.5;\n"
			         "\t\tTag \"$MONSTER_%d_NAME\";\n"
			         "\t\tDamageType 'Fire';\n"
			         "\t\t+SHOOTABLE\n"
			         "\t\t-FLOAT\n"
			         "\t}\n"
			         "\toverride void Tick()\n"
			         "\t{\n"
			         "\t\tSuper.Tick();\n"
			         "\t\tint local = 0x%X + %du;\n"
			         "\t\tscale = 1.25e-1 * count + (speed - 1) / 2;\n"
			         "\t\tif (count >= 10 && scale != 0) { count <<= 2; return; }\n"
			         "\t\telse if (kind == 'Boss') count = -1;\n"
			         "\t\tfor (let j = 0; j < targets.Size(); j++) A_SpawnItemEx(\"Smoke\", 0, 0, scale, flags: 1);\n"
			         "\t\twhile (local-- > 0) { speed = speed ** 2 ? speed : 1; }\n"
			         "\t}\n"
			         "\tStates\n"
			         "\t{\n"
			         "\tSpawn:\n"
			         "\t\tPOSS AB 10 A_Look;\n"
			         "\t\tLoop;\n"
			         "\tSee:\n"
			         "\t\tPOSS AABBCCDD 4 A_Chase;\n"
			         "\t\tPOSS E 0 { scale = 2; }\n"
			         "\t\tGoto Spawn + 1;\n"
			         "\t}\n"
			         "}\n\n",
			         i, i, i, i, i, 100 + i % 900, 8 + i % 10, i, i & 0xFFFF, i % 1000);
			out += block;
		}
		return FString(out.data(), out.size());
	}();
	return text;
}

// Each step runs only if not done yet, so every benchmark run may call this.
void InitTypes()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	if (TerminalMap.CountUsed() == 0)
		BuildTerminalMap();
}

void BM_YScriptParse(benchmark::State &state)
{
	InitTypes();
	const FString &text = ScriptText();
	int64_t nodes = 0;
	size_t nodeBytes = 0;
	for (auto _ : state)
	{
		// A new parse state, scanner and parser per iteration, so no tree or node count carries
		// over.
		YCCParseState parse;
		FScanner sc;
		sc.OpenString("bench", text);
		sc.LanguageVersion = "2.4";
		parse.sc = &sc;
		// Paired with YCCParseFree(parser, free) after the input ends.
		void *parser = YCCParseAlloc(malloc);
		int line = 1;
		// A failed token conversion stops feeding; line keeps the last token's source location for
		// the end tokens.
		while (sc.GetToken())
		{
			int terminal;
			YCCToken value;
			if (!YCC_ConvertToken(sc, parse, terminal, value))
				break;
			line = value.SourceLoc;
			YCCParse(parser, terminal, value, &parse);
		}
		YCCToken end;
		end.Bits = 0;
		end.Int = -1;
		end.SourceLoc = line;
		// End-of-file carries the last line; the scanner is detached before the final
		// end-of-input.
		YCCParse(parser, YT_EndOfFile, end, &parse);
		parse.sc = nullptr;
		YCCParse(parser, YT_EndOfInput, end, &parse);
		YCCParseFree(parser, free);
		if (parse.TopNode == nullptr)
			state.SkipWithError("the script did not parse");
		nodes += int64_t(parse.NodeCount);
		// Overwritten each run with that run's mean node size, e.g. 3,000,000 bytes over 100,000
		// nodes gives 30; the divisor falls back to 1 when no nodes were made.
		nodeBytes = parse.NodeBytes / (parse.NodeCount != 0 ? parse.NodeCount : 1);
	}
	// Iterations times text length, so the report shows throughput.
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.Len()));
	// kIsRate divides by elapsed time, giving nodes per second.
	state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
	state.counters["bytes_per_node"] = double(nodeBytes);
}
BENCHMARK(BM_YScriptParse)->Unit(benchmark::kMillisecond);

// The scanner alone over the same text, in the mode the parser reads it.
void BM_YScriptScan(benchmark::State &state)
{
	const FString &text = ScriptText();
	FScanner sc;
	int64_t tokens = 0;
	for (auto _ : state)
	{
		// Reopened on the same text each pass, at the same language version as the parse, so both
		// read in one mode.
		sc.OpenString("bench", text);
		sc.LanguageVersion = "2.4";
		while (sc.GetToken())
			tokens++;
	}
	// Keeps the counting loop from being removed.
	benchmark::DoNotOptimize(tokens);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.Len()));
	state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_YScriptScan)->Unit(benchmark::kMillisecond);

} // namespace
