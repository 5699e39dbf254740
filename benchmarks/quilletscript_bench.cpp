// The legacy script interpreter's hot path: a loop body is read into tokens
// and evaluated again on every pass.

#include <benchmark/benchmark.h>

#include "malloc_count.h"
#include "objects/dobjtype.h"
#include "quilletscript/qs_parser.h"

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

} // namespace
