// The legacy script interpreter's hot path: a loop body is read into tokens
// and evaluated again on every pass.

#include <benchmark/benchmark.h>

#include "malloc_count.h"
#include "objects/dobjtype.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"

namespace
{

class FBenchBuiltins : public FParser
{
public:
	void Sum()
	{
		int32_t sum = 0;
		for (int i = 0; i < ArgCount; i++)
			sum += intvalue(ArgValues[i]);
		ReturnValue.SetInt(sum);
	}
};

// Variables, arithmetic, a comparison and one built-in call: 20 tokens.
void BM_QS_EvaluateStatement(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	global_script = new DQsScript;
	global_script->NewFunction("sum", static_cast<QsHandler>(&FBenchBuiltins::Sum));
	auto *level = new DQsScript;
	level->parent = global_script;
	level->NewVariable("r", SV_INT);
	level->NewVariable("a", SV_INT)->value = 4;
	level->NewVariable("b", SV_INT)->value = 9;
	level->SetText("r = (a + b * 3) / 2 > sum(a, b) + 1;");
	level->Preprocess();

	FParser parse(level);
	int tokens = 0;
	const size_t allocations = MallocCount;
	for (auto _ : state)
	{
		parse.GetTokens(level->data);
		svalue_t result;
		parse.EvaluateExpression(result, 0, parse.TokenCount - 1);
		tokens += parse.TokenCount;
		benchmark::DoNotOptimize(result.value);
	}
	state.counters["allocations_per_statement"] =
	    state.iterations() != 0 ? double(MallocCount - allocations) / double(state.iterations()) : 0.0;
	state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
	state.SetItemsProcessed(state.iterations());

	level->Destroy();
	global_script->Destroy();
	global_script = nullptr;
}
BENCHMARK(BM_QS_EvaluateStatement);

// A level script of one loop, read again statement by statement on every
// pass: 10,000 passes of three statements and the closing brace.
void BM_QS_Loop(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	T_Init();
	auto *thinker = new DQuilletThinker;
	DQsScript *level = thinker->levelscript;
	level->SetText("int i, s; while (i < 10000) { i = i + 1; s = s + i * 2; }");
	level->Preprocess();
	int64_t statements = 0;
	for (auto _ : state)
	{
		level->ClearVariables(true);
		level->ParseScript();
		statements += 1 + 10000 * 4 + 1;
	}
	state.counters["statements"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
	thinker->Destroy();
	QS_Close();
}
BENCHMARK(BM_QS_Loop)->Unit(benchmark::kMillisecond);

// 200 runs waiting one tic each, resumed by one tick; each waits again.
void BM_QS_ThinkerTick(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	T_Init();
	auto *thinker = new DQuilletThinker;
	DQsScript *level = thinker->levelscript;
	level->SetText("script 1 { top: wait(1); goto(top); }");
	T_PreprocessScripts();
	const int runs = 200;
	for (int i = 0; i < runs; i++)
		T_RunScript(1, nullptr);
	thinker->Tick();
	int64_t resumes = 0;
	for (auto _ : state)
	{
		thinker->Tick();
		resumes += runs;
	}
	state.counters["ns_per_resume"] = benchmark::Counter(
	    double(resumes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	thinker->Destroy();
	QS_Close();
}
BENCHMARK(BM_QS_ThinkerTick);

} // namespace
