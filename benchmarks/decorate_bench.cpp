// Reading DECORATE: every start reads every DECORATE actor of the loaded
// files, so the reader's actors per second bound that part of start-up. The
// scanner's own string-mode speed over the same text is measured beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench_scripts.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "core/sc_man.h"
#include "objects/dargs.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"

namespace
{

constexpr int ActorCount = 1000;

int DoNothing(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

// An action function of the root class: self, invoker and state, then the
// given parameters.
void DeclareAction(const char *name, std::initializer_list<PType *> params)
{
	PClass *root = RUNTIME_CLASS(AActor);
	auto *func = new PFunction(root, FName(name));
	TArray<PType *> rets, args;
	TArray<uint32_t> flags;
	TArray<FName> names;
	for (int i = 0; i < 3; i++)
	{
		args.Push(NewPointer(root));
		flags.Push(VFLAG_Implicit);
		names.Push(NAME_None);
	}
	for (PType *type : params)
	{
		args.Push(type);
		flags.Push(0);
		names.Push(NAME_None);
	}
	func->AddVariant(NewPrototype(rets, args), flags, names, new VMNativeFunction(DoNothing, FName(name)),
	    VFLAG_Action | VFLAG_Method, 0);
	root->TypeSymbols.ReplaceSymbol(func);
}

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
	for (const char *name : {"TNT1", "----", "####"})
		GetSpriteIndex(name);
	for (PClassActor *cls : PClassActor::AllActorClasses)
		GiveDefaults(cls);
	InitThingdef();
	DeclareAction("A_BenchLook", {});
	DeclareAction("A_BenchAttack", {TypeSInt32, TypeFloat64});
	DeclareAction("A_BenchJump", {TypeSInt32, TypeStateLabel});
	Args = new DArgs();
	// The program's shutdown takes the script functions down with the
	// classes; their names and default arguments are theirs to free.
	atexit(VMFunction::DestroyAll);
}

// One lump of ActorCount actors whose names carry the round, so that every
// round defines new classes.
std::string DecorateText(int round)
{
	std::string out;
	char block[4096];
	for (int i = 0; i < ActorCount; i++)
	{
		const std::string name = "BenchR" + std::to_string(round) + "A" + std::to_string(i);
		// A shallow tree: every tenth actor derives from the one before it.
		const std::string parent =
		    i % 10 == 0 ? "Actor" : "BenchR" + std::to_string(round) + "A" + std::to_string(i - i % 10);
		snprintf(block, sizeof(block),
		    "actor %s : %s %d\n"
		    "{\n"
		    "\tHealth %d\n\tRadius %d\n\tHeight 56\n\tSpeed %d.5\n\tMass 100\n"
		    "\tScale 0.5\n\tAlpha 0.75\n\tReactionTime 8\n\tMaxStepHeight 24\n\tGravity 0.5\n"
		    "\t+SOLID +SHOOTABLE -NOGRAVITY +DROPOFF +NOBLOCKMAP\n"
		    "\t+FLOAT +NOTELEPORT +MISSILE -MISSILE +NOCLIP\n"
		    "\tvar int user_count%d;\n"
		    "\tconst int BenchConst = %d * 2 + 1;\n"
		    "\tstates\n"
		    "\t{\n"
		    "\tSpawn:\n"
		    "\t\tBNCH AB 10 A_BenchLook\n"
		    "\t\tBNCH C 4 A_BenchAttack(3, 1.5)\n"
		    "\t\tBNCH D 4 A_BenchJump(128, 2)\n"
		    "\t\tBNCH E 4 BRIGHT\n"
		    "\t\tBNCH F 4 { A_BenchAttack(1 + user_count%d, 2.0); A_BenchLook; }\n"
		    "\t\tLoop\n"
		    "\tSee:\n"
		    "\t\tBNCH ABCD 3 A_BenchAttack(random(1, 8) * 2, frandom(0.5, 1.5))\n"
		    "\t\tBNCH E 3 OFFSET(1, 2)\n"
		    "\t\tBNCH F 3 { if (user_count%d > 2) { return; } A_BenchLook; }\n"
		    "\t\tLoop\n"
		    "\tMelee:\n"
		    "\t\tBNCH G 8 A_BenchAttack(10, 0.25)\n"
		    "\t\tBNCH H 6 A_BenchJump(64, 1)\n"
		    "\t\tBNCH I 6\n"
		    "\t\tGoto See\n"
		    "\tPain:\n"
		    "\t\tBNCH J 3\n"
		    "\t\tBNCH J 3 A_BenchLook\n"
		    "\t\tGoto See\n"
		    "\tDeath:\n"
		    "\t\tBNCH K 5 A_BenchAttack(0, 0)\n"
		    "\t\tBNCH L 5 { A_BenchAttack(2, 2); A_BenchAttack(3, 3); }\n"
		    "\t\tBNCH M -1\n"
		    "\t\tStop\n"
		    "\t}\n"
		    "}\n\n",
		    name.c_str(), parent.c_str(), 1000 + i % 30000, 100 + i % 900, 16 + i % 32, 8 + i % 10, i, i, i, i);
		out += block;
	}
	return out;
}

void BM_DecorateParse(benchmark::State &state)
{
	SetUpEngine();
	static int round = 0;
	int64_t bytes = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		const std::string text = DecorateText(round++);
		const std::string path = WriteBenchWad("DECORATE", text, "decorate-bench");
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		state.ResumeTiming();

		ParseAllDecorate();

		state.PauseTiming();
		// Start-up builds the queued action bodies right after reading;
		// left queued, they would pile up round after round.
		FunctionBuildList.Build();
		Wads.DeleteAll();
		unlink(path.c_str());
		bytes += int64_t(text.size());
		state.ResumeTiming();
	}
	state.SetBytesProcessed(bytes);
	state.counters["actors"] =
	    benchmark::Counter(double(state.iterations()) * ActorCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecorateParse)->Unit(benchmark::kMillisecond)->Iterations(5);

// The scanner alone over the same text in string mode, the floor under the
// reader's time.
void BM_DecorateScanStrings(benchmark::State &state)
{
	const std::string text = DecorateText(0);
	const FString source(text.data(), text.size());
	FScanner sc;
	int64_t strings = 0;
	for (auto _ : state)
	{
		sc.OpenString("bench", source);
		sc.SetCMode(true);
		while (sc.GetString())
			strings++;
	}
	benchmark::DoNotOptimize(strings);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
	state.counters["actors"] =
	    benchmark::Counter(double(state.iterations()) * ActorCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecorateScanStrings)->Unit(benchmark::kMillisecond);

} // namespace
