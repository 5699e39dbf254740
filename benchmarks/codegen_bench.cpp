// Resolving and emitting the expressions every script body is made of:
// conversion chains over constants and variables, colour and vector
// literals. items_per_second counts compiled expressions; tree_bytes_per_node
// is the arena space of the tree as the front end builds it.

#include <benchmark/benchmark.h>

#include "objects/dobjtype.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"

namespace
{

const FScriptPosition CodegenWhere("bench.ys", 1);

// A local variable: a fixed register of its type.
class FxBenchLocal : public FxExpression
{
public:
	FxBenchLocal(PType *type, int reg) : FxExpression(EFX_LocalVariable, CodegenWhere), Reg(reg) { ValueType = type; }
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(Reg, ValueType->VmRegKind, false, true); }

	int Reg;
};

// Counts the nodes made and the arena bytes they take.
struct FTreeMaker
{
	template<class T, class... Args>
	T *Make(Args &&...args)
	{
		Nodes++;
		Bytes += (sizeof(T) + 15) & ~size_t(15);
		return new T(std::forward<Args>(args)...);
	}

	size_t Nodes = 0;
	size_t Bytes = 0;
};

FxExpression *Cast(FTreeMaker &m, FxExpression *x, PType *type)
{
	return m.Make<FxTypeCast>(x, type, true);
}

// One expression of each shape, in turn.
FxExpression *MakeExpression(FTreeMaker &m, int shape)
{
	switch (shape % 8)
	{
	case 0: // int variable to float to bool
		return Cast(m, Cast(m, m.Make<FxBenchLocal>(TypeSInt32, 0), TypeFloat64), TypeBool);
	case 1: // constant int to float to bool
		return Cast(m, Cast(m, m.Make<FxConstant>(shape, CodegenWhere), TypeFloat64), TypeBool);
	case 2:
		return Cast(m, m.Make<FxConstant>(FName(NAME_Actor), CodegenWhere), TypeString);
	case 3:
		return Cast(m, m.Make<FxConstant>(FString("BenchName"), CodegenWhere), TypeName);
	case 4:
		return Cast(m, m.Make<FxConstant>(FString("#ff8000"), CodegenWhere), TypeColor);
	case 5:
		return Cast(m, m.Make<FxConstant>(FString("bench/sound"), CodegenWhere), TypeSound);
	case 6:
	{
		TDeletingArray<FxExpression *> parts;
		parts.Push(m.Make<FxBenchLocal>(TypeSInt32, 1));
		parts.Push(m.Make<FxConstant>(128, CodegenWhere));
		parts.Push(m.Make<FxBenchLocal>(TypeSInt32, 2));
		return m.Make<FxColorLiteral>(parts, CodegenWhere);
	}
	default:
		return m.Make<FxVectorValue>(m.Make<FxBenchLocal>(TypeFloat64, 0), m.Make<FxConstant>(1.0, CodegenWhere),
		    m.Make<FxBenchLocal>(TypeSInt32, 3), CodegenWhere);
	}
}

void BM_ResolveEmitConversions(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	constexpr size_t TreeNodes = 10000;
	size_t expressions = 0;
	FTreeMaker counted;
	for (auto _ : state)
	{
		FTreeMaker m;
		TArray<FxExpression *> roots;
		for (int shape = 0; m.Nodes < TreeNodes; ++shape)
			roots.Push(MakeExpression(m, shape));
		FCompileContext ctx(nullptr, static_cast<PFunction *>(nullptr), nullptr, false, -1, 0, -1, VersionInfo{});
		VMFunctionBuilder build;
		// The variables' registers.
		for (int set = 0; set < 4; ++set)
			build.Registers[set].Get(4);
		for (FxExpression *&root : roots)
		{
			root = root->Resolve(ctx);
			ExpEmit out = root->Emit(&build);
			out.Free(&build);
			delete root;
		}
		benchmark::DoNotOptimize(build.Code.Size());
		expressions += roots.Size();
		counted = m;
		state.PauseTiming();
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(expressions));
	state.counters["tree_bytes_per_node"] = double(counted.Bytes) / double(counted.Nodes);
}
BENCHMARK(BM_ResolveEmitConversions)->Unit(benchmark::kMillisecond);

} // namespace
