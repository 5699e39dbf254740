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

#include "bench_scripts.h"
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
#include "scripting/vm/vmfunction.h"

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
	// The program's shutdown takes the script functions down with the
	// classes; their names and default arguments are theirs to free.
	atexit(VMFunction::DestroyAll);
}

// ClassCount classes whose names carry the round, so that every round
// defines new classes.
std::string ScriptText(int round)
{
	return BenchClassScript("BenchR" + std::to_string(round) + "C", ClassCount);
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
		const std::string path = WriteBenchWad("YSCRIPT", text, "yscript-bench");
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
