// Compiling YScript: every start parses and compiles the engine archive's
// scripts and every mod's, inside the one-second budget of start-up. One
// lump of generated classes goes through ParseScriptLump (parse, then every
// compile step, the bodies only queued); the second figure builds the queued
// bodies as well, as start-up does right after.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "actors/info.h"
#include "actors/sprites.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "objects/dargs.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/frontends/yscript/ycc_driver.h"
#include "scripting/frontends/yscript/ycc_terminals.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

constexpr int ClassCount = 500;

void GiveDefaults(PClass *cls)
{
	if (cls == nullptr || cls->DefaultInstance != nullptr || cls->Size == ~uint32_t(0))
		return;
	if (cls != RUNTIME_CLASS(AActor))
		GiveDefaults(cls->Parent);
	cls->InitializeDefaults();
}

void SetUpEngine()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	PClass::StaticInit();
	PType::StaticInit();
	for (PClassActor *cls : PClassActor::AllActorClasses)
		GiveDefaults(cls);
	InitThingdef();
	if (TerminalMap.CountUsed() == 0)
		BuildTerminalMap();
	Args = new DArgs();
}

// ClassCount classes whose names carry the round, so that every round
// defines new classes: fields, constants, a property, a default block, five
// functions and a states block each.
std::string ScriptText(int round)
{
	std::string out = "version \"2.4\"\n";
	char block[4096];
	for (int i = 0; i < ClassCount; i++)
	{
		const std::string name = "BenchR" + std::to_string(round) + "C" + std::to_string(i);
		// A shallow tree: every tenth class derives from the one before it.
		const std::string parent =
		    i % 10 == 0 ? "Actor" : "BenchR" + std::to_string(round) + "C" + std::to_string(i - i % 10);
		snprintf(block, sizeof(block),
		    "class %s : %s\n"
		    "{\n"
		    "\tint count%d;\n"
		    "\tdouble scale%d, speed%d;\n"
		    "\tName kind%d;\n"
		    "\tconst LIMIT%d = %d * 2 + 1;\n"
		    "\tenum EMode%d { MODE%d_Off, MODE%d_On = %d, MODE%d_Auto }\n"
		    "\tproperty Count%d: count%d;\n"
		    "\tdefault\n"
		    "\t{\n"
		    "\t\t%s.Count%d %d;\n"
		    "\t\tHealth %d;\n"
		    "\t\tSpeed %d.5;\n"
		    "\t\t+SHOOTABLE\n"
		    "\t\t-FLOAT\n"
		    "\t}\n"
		    "\tvoid Grow%d(int n) { count%d += n * LIMIT%d; }\n"
		    "\tint Total%d() { return count%d + LIMIT%d; }\n"
		    "\tdouble Scaled%d(double f = 1.5) { return scale%d * f + speed%d; }\n"
		    "\tvirtual void Step%d() { for (int j = 0; j < 4; j++) Grow%d(j); }\n"
		    "\tvoid Bump%d() { if (count%d >= 10 && scale%d != 0) count%d <<= 2; else count%d++; }\n"
		    "\tstates\n"
		    "\t{\n"
		    "\tSpawn:\n"
		    "\t\tBNCH AB 10 Bump%d;\n"
		    "\t\tBNCH C 4 Grow%d(2);\n"
		    "\t\tBNCH D 4 { scale%d = Scaled%d(); }\n"
		    "\t\tLoop;\n"
		    "\tDeath:\n"
		    "\t\tBNCH E 5 Step%d;\n"
		    "\t\tBNCH F -1;\n"
		    "\t\tStop;\n"
		    "\t}\n"
		    "}\n\n",
		    name.c_str(), parent.c_str(), i, i, i, i, i, i, i, i, i, i % 7 + 2, i, i, i, name.c_str(), i, i % 100,
		    100 + i % 900, 8 + i % 10, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i);
		out += block;
	}
	return out;
}

// A one-lump WAD holding the text as its YSCRIPT lump.
std::string WriteScriptWad(const std::string &text)
{
	std::string wad = "PWAD";
	auto put32 = [&wad](uint32_t v) {
		for (int i = 0; i < 4; i++)
			wad += char((v >> (8 * i)) & 0xFF);
	};
	put32(1);
	put32(uint32_t(12 + text.size()));
	wad += text;
	put32(12);
	put32(uint32_t(text.size()));
	wad += std::string("YSCRIPT\0", 8);
	char path[] = "/tmp/yscript-bench-XXXXXX";
	const int fd = mkstemp(path);
	if (fd < 0 || write(fd, wad.data(), wad.size()) != ssize_t(wad.size()))
		std::abort();
	close(fd);
	return path;
}

void CompileRounds(benchmark::State &state, bool build)
{
	SetUpEngine();
	static int round = 0;
	int64_t bytes = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		const std::string text = ScriptText(round++);
		const std::string path = WriteScriptWad(text);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
		const int lump = Wads.CheckNumForName("YSCRIPT");
		state.ResumeTiming();

		try
		{
			ParseScriptLump(lump);
			if (build)
				FunctionBuildList.Build();
		}
		catch (const CRecoverableError &err)
		{
			state.SkipWithError(err.GetMessage());
		}

		state.PauseTiming();
		// The queue is emptied outside the first figure's time.
		if (!build)
			FunctionBuildList.Build();
		Wads.DeleteAll();
		unlink(path.c_str());
		bytes += int64_t(text.size());
		state.ResumeTiming();
	}
	state.SetBytesProcessed(bytes);
	state.counters["classes"] =
	    benchmark::Counter(double(state.iterations()) * ClassCount, benchmark::Counter::kIsRate);
	// Milliseconds per megabyte of text: the inverted rate of thousandths
	// of a megabyte.
	state.counters["ms_per_MB"] = benchmark::Counter(double(bytes) / (1024.0 * 1024.0 * 1000.0),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_YScriptCompile(benchmark::State &state)
{
	CompileRounds(state, false);
}
BENCHMARK(BM_YScriptCompile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_YScriptCompileAndBuild(benchmark::State &state)
{
	CompileRounds(state, true);
}
BENCHMARK(BM_YScriptCompileAndBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
