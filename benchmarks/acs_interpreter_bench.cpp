// The script interpreter: a loop over locals in the two chunked formats, a
// module function call, a built-in function call, and one tic of the
// script thinker resuming many delayed scripts. Read against the script
// VM's loop and call benchmarks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "core/files.h"
#include "gameflow/g_level.h"
#include "malloc_count.h"
#include "objects/dobjtype.h"
#include "writers/acs_assembler.h"

namespace
{

using Header = AcsAssembler::Header;

// The operation count of one pass of the loop below: push, push constant,
// add, assign, push, push constant, compare, branch.
constexpr int LOOP_OPCODES = 8;
constexpr int LOOP_PASSES = 225000;

void Prepare()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	DThinker::DestroyAllThinkers();
	FBehavior::StaticUnloadModules();
	P_ClearACSVars(true);
	level.MapName = "MAP01";
}

FBehavior *Load(const AcsAssembler &acs)
{
	const AcsAssembler::Bytes bytes = acs.Build();
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return FBehavior::StaticLoadModule(-1, &reader, int(bytes.size()));
}

DLevelScript *Start(int number)
{
	P_StartScript(nullptr, nullptr, number, nullptr, nullptr, 0, ACS_ALWAYS);
	return DACSThinker::Active()->Scripts;
}

// Gives the assembled code script 1 with four locals starting at "start",
// loads it and reruns that script's pass for every iteration; a pass does
// itemsPerRun items. With allocations counted, one pass runs first so that
// only the steady state is counted.
void RunScriptPasses(benchmark::State &state, AcsAssembler &acs, int64_t itemsPerRun, bool countAllocations = false)
{
	AcsAssembler::ScriptDef loop;
	loop.Number = 1;
	loop.Code = "start";
	loop.VarCount = 4;
	acs.Script(loop);
	if (Load(acs) == nullptr)
	{
		state.SkipWithError("the module did not load");
		return;
	}
	DLevelScript *script = Start(1);
	if (countAllocations)
		script->RunScript();
	const size_t before = MallocCount;
	for (auto _ : state)
	{
		script->statedata = 1;
		script->state = SCRIPT_Running;
		benchmark::DoNotOptimize(script->RunScript());
	}
	if (countAllocations)
		state.counters["allocations"] = benchmark::Counter(double(MallocCount - before));
	state.SetItemsProcessed(state.iterations() * itemsPerRun);
	Prepare();
}

// local 0 counts up to the limit; the script waits a tic after each loop.
void BM_ACS_Loop(benchmark::State &state)
{
	Prepare();
	const Header form = state.range(0) == 0 ? Header::Enhanced : Header::Compact;
	AcsAssembler acs(form);
	acs.Label("start").Op(3).Int(0).Op(25).Index(0);
	acs.Label("loop").Op(28).Index(0).Op(3).Int(1).Op(14).Op(25).Index(0);
	acs.Op(28).Index(0).Op(3).Int(LOOP_PASSES).Op(21).Op(53).LabelRef("loop");
	acs.Op(56).Int(1).Op(52).LabelRef("start");
	RunScriptPasses(state, acs, int64_t(LOOP_PASSES) * LOOP_OPCODES);
}
BENCHMARK(BM_ACS_Loop)->Arg(0)->Name("BM_ACS_Loop/enhanced");
BENCHMARK(BM_ACS_Loop)->Arg(1)->Name("BM_ACS_Loop/compact");

constexpr int CALLS = 100000;

// A loop of CALLS calls of a two-argument function returning their sum.
void BM_ACS_FunctionCall(benchmark::State &state)
{
	Prepare();
	AcsAssembler acs(Header::Enhanced);
	acs.Label("start").Op(3).Int(0).Op(25).Index(0);
	acs.Label("loop").Op(28).Index(0).Op(3).Int(2).Op(203).Index(0).Op(25).Index(1);
	acs.Op(46).Index(0).Op(28).Index(0).Op(3).Int(CALLS).Op(21).Op(53).LabelRef("loop");
	acs.Op(56).Int(1).Op(52).LabelRef("start");
	acs.Label("add").Op(28).Index(0).Op(28).Index(1).Op(14).Op(206);
	acs.Function({"", 2, 0, true, 0, "add", {}});
	RunScriptPasses(state, acs, int64_t(CALLS), true);
}
BENCHMARK(BM_ACS_FunctionCall);

// Opcode 351 to the integer square root, CALLS times a run.
void BM_ACS_CallFunction(benchmark::State &state)
{
	Prepare();
	AcsAssembler acs(Header::Enhanced);
	acs.Label("start").Op(3).Int(0).Op(25).Index(0);
	acs.Label("loop").Op(28).Index(0).Op(351).Index(1).Int(48).Op(25).Index(1);
	acs.Op(46).Index(0).Op(28).Index(0).Op(3).Int(CALLS).Op(21).Op(53).LabelRef("loop");
	acs.Op(56).Int(1).Op(52).LabelRef("start");
	RunScriptPasses(state, acs, int64_t(CALLS));
}
BENCHMARK(BM_ACS_CallFunction);

// 1,000 scripts, each waking from a one-tic delay into the next one.
void BM_ACS_ThinkerTick(benchmark::State &state)
{
	Prepare();
	AcsAssembler acs(Header::Enhanced);
	acs.Label("wait").Op(56).Int(1).Op(52).LabelRef("wait");
	acs.Script(1, 0, 0, "wait");
	if (Load(acs) == nullptr)
	{
		state.SkipWithError("the module did not load");
		return;
	}
	constexpr int SCRIPTS = 1000;
	for (int i = 0; i < SCRIPTS; i++)
		Start(1);
	DACSThinker *thinker = DACSThinker::Active();
	thinker->Tick();
	for (auto _ : state)
		thinker->Tick();
	state.SetItemsProcessed(state.iterations() * SCRIPTS);
	Prepare();
}
BENCHMARK(BM_ACS_ThinkerTick);

} // namespace
