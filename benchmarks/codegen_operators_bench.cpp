// Resolving and emitting random operator trees of depth 12 over int, uint,
// float and vector locals and constants, half the leaves constant, with
// every unary, arithmetic, comparison, bit, shift, concatenation, vector,
// logical and conditional operator. items_per_second counts expressions;
// folded_share is the share of the nodes built that resolving removed.

#include <benchmark/benchmark.h>

#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_bitops.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_logical.h"
#include "scripting/compiler/codegen_unary.h"

namespace
{

const FScriptPosition OperatorsWhere("bench.ys", 1);

// Each operator recurses with depth - 1, so the trees of the main shapes have leaves twelve levels
// down, while some operands are leaves directly.
constexpr int TreeDepth = 12;
constexpr int ExpressionsPerRound = 64;

// The order of these kinds indexes both Locals and the types table in BM_CompileOperatorTrees;
// NumKinds is their count, 5.
enum EKind
{
	KInt,
	KUInt,
	KFloat,
	KVector,
	KBool,
	NumKinds
};

// A small deterministic generator: the trees are the same every run.
struct FRandomTrees
{
	uint32_t State = 12345;
	// Counts every node made, including the constants that do not go through Make.
	size_t Nodes = 0;
	FxLocalVariableDeclaration *Locals[NumKinds];

	// Uses the same linear congruential step as the other benchmarks; range must be positive.
	int Next(int range)
	{
		State = State * 1664525u + 1013904223u;
		return int((State >> 8) % uint32_t(range));
	}

	template<class T, class... Args>
	T *Make(Args &&...args)
	{
		// Counting here lets folded_share compare nodes built with nodes kept.
		Nodes++;
		return new T(std::forward<Args>(args)...);
	}

	FxExpression *Constant(EKind kind, bool nonzero = false)
	{
		// nonzero shifts v from 0..99 up to 1..100.
		const int v = Next(100) + (nonzero ? 1 : 0);
		switch (kind)
		{
		// Without nonzero the result runs from -50 to 49; with it, from 1 to 100, so a constant
		// divisor is never 0.
		case KInt: return Make<FxConstant>(v - (nonzero ? 0 : 50), OperatorsWhere);
		// MakeTyped bypasses Make, so Nodes is bumped by hand.
		case KUInt: Nodes++; return FxConstant::MakeTyped(TypeUInt32, v, OperatorsWhere);
		// With nonzero the smallest float is 0.25 + 0.5 = 0.75.
		case KFloat: return Make<FxConstant>(v * 0.25 + (nonzero ? 0.5 : 0), OperatorsWhere);
		// The parity of v picks the bool value.
		case KBool: return Make<FxConstant>(v % 2 == 0, OperatorsWhere);
		default:
			// A vector constant adds four nodes: the vector and its three components.
			return Make<FxVectorValue>(Make<FxConstant>(v * 0.5, OperatorsWhere), Make<FxConstant>(1.0, OperatorsWhere),
			    Make<FxConstant>(2.0, OperatorsWhere), OperatorsWhere);
		}
	}

	FxExpression *Leaf(EKind kind, bool nonzero = false)
	{
		if (Next(2) == 0)
			return Constant(kind, nonzero);
		// Locals[kind] must be filled before any tree is built.
		return Make<FxLocalVariable>(Locals[kind], OperatorsWhere);
	}

	FxExpression *Tree(EKind kind, int depth)
	{
		if (depth == 0)
			return Leaf(kind);
		const int d = depth - 1;
		switch (kind)
		{
		case KInt: return IntTree(KInt, d);
		case KUInt: return IntTree(KUInt, d);
		case KFloat: return FloatTree(d);
		case KVector: return VectorTree(d);
		default: return BoolTree(d);
		}
	}

	FxExpression *IntTree(EKind kind, int d)
	{
		switch (Next(12))
		{
		case 0: return Make<FxAddSub>('+', Tree(kind, d), Tree(kind, d));
		case 1: return Make<FxAddSub>('-', Tree(kind, d), Tree(kind, d));
		case 2: return Make<FxMulDiv>('*', Tree(kind, d), Tree(kind, d));
		// The divisor is a leaf built with nonzero, so a constant divisor is never zero when
		// resolving folds it.
		case 3: return Make<FxMulDiv>(Next(2) ? '/' : '%', Tree(kind, d), Leaf(kind, true));
		// Indexing the string literal picks one of the three bit operators.
		case 4: return Make<FxBitOp>("&|^"[Next(3)], Tree(kind, d), Tree(kind, d));
		case 5:
		{
			static const int shifts[] = {TK_LShift, TK_RShift, TK_URShift};
			// Every shift count is an int leaf, whatever the kind of the shifted tree.
			return Make<FxShift>(shifts[Next(3)], Tree(kind, d), Leaf(KInt));
		}
		case 6: return Make<FxUnaryNotBitwise>(Tree(kind, d));
		case 7: return Make<FxMinusSign>(Tree(kind, d));
		case 8: return Make<FxConditional>(Tree(KBool, d), Tree(kind, d), Tree(kind, d));
		case 9: return Make<FxLtGtEq>(Tree(KFloat, d), Tree(KFloat, d));
		case 10: return Make<FxPlusSign>(Tree(kind, d));
		// Adds a bool tree to an int tree.
		default: return Make<FxAddSub>('+', Tree(kind, d), Tree(KBool, d));
		}
	}

	FxExpression *FloatTree(int d)
	{
		switch (Next(9))
		{
		// Mixes float and int operands.
		case 0: return Make<FxAddSub>('+', Tree(KFloat, d), Tree(KInt, d));
		case 1: return Make<FxAddSub>('-', Tree(KFloat, d), Tree(KFloat, d));
		case 2: return Make<FxMulDiv>('*', Tree(KFloat, d), Tree(KFloat, d));
		case 3: return Make<FxMulDiv>(Next(2) ? '/' : '%', Tree(KFloat, d), Leaf(KFloat, true));
		case 4: return Make<FxPow>(Tree(KFloat, d), Leaf(KFloat));
		case 5: return Make<FxMinusSign>(Tree(KFloat, d));
		case 6: return Make<FxDotCross>(TK_Dot, Tree(KVector, d), Tree(KVector, d));
		// The branches differ in type: the true branch is float and the false branch is int.
		case 7: return Make<FxConditional>(Tree(KBool, d), Tree(KFloat, d), Tree(KInt, d));
		// Multiplies a uint tree by a float tree.
		default: return Make<FxMulDiv>('*', Tree(KUInt, d), Tree(KFloat, d));
		}
	}

	FxExpression *VectorTree(int d)
	{
		switch (Next(6))
		{
		case 0: return Make<FxAddSub>('+', Tree(KVector, d), Tree(KVector, d));
		case 1: return Make<FxAddSub>('-', Tree(KVector, d), Tree(KVector, d));
		case 2: return Make<FxMulDiv>('*', Tree(KVector, d), Tree(KFloat, d));
		case 3: return Make<FxMulDiv>('/', Tree(KVector, d), Leaf(KFloat, true));
		case 4: return Make<FxDotCross>(TK_Cross, Tree(KVector, d), Tree(KVector, d));
		default: return Make<FxMinusSign>(Tree(KVector, d));
		}
	}

	FxExpression *BoolTree(int d)
	{
		static const int relations[] = {'<', '>', TK_Leq, TK_Geq};
		static const int equalities[] = {TK_Eq, TK_Neq, TK_ApproxEq};
		switch (Next(6))
		{
		case 0: return Make<FxCompareRel>(relations[Next(4)], Tree(KInt, d), Tree(KFloat, d));
		// Next(2) limits int-to-uint equality to the first two entries; only vector comparisons
		// draw from all three.
		case 1: return Make<FxCompareEq>(equalities[Next(2)], Tree(KInt, d), Tree(KUInt, d));
		case 2: return Make<FxCompareEq>(equalities[Next(3)], Tree(KVector, d), Tree(KVector, d));
		case 3: return Make<FxBinaryLogical>(Next(2) ? TK_AndAnd : TK_OrOr, Tree(KBool, d), Tree(KBool, d));
		case 4: return Make<FxUnaryNotBoolean>(Tree(KBool, d));
		default: return Make<FxCompareRel>(relations[Next(4)], Tree(KUInt, d), Tree(KUInt, d));
		}
	}

	FxExpression *Expression(int index)
	{
		// Every eighth expression (indices 7, 15 and so on) concatenates a depth-3 int tree with a
		// string constant.
		if (index % 8 == 7)
			return Make<FxConcat>(Tree(KInt, 3), Make<FxConstant>(FString("x"), OperatorsWhere));
		// The other indices cycle through the kinds by index % 5; index 7 would have been a float
		// tree but is taken by the concatenation.
		return Tree(EKind(index % NumKinds), TreeDepth);
	}
};

// The nodes left in a resolved tree.
size_t CountNodes(FxExpression *x)
{
	if (x == nullptr)
		return 0;
	// Only the kinds listed here are walked into; any other kind counts as one node, without its
	// operands.
	switch (x->Kind)
	{
	case EFX_Binary:
	{
		auto *b = static_cast<FxBinary *>(x);
		return 1 + CountNodes(b->Left) + CountNodes(b->Right);
	}
	case EFX_DotCross:
	{
		auto *b = static_cast<FxDotCross *>(x);
		return 1 + CountNodes(b->Left) + CountNodes(b->Right);
	}
	case EFX_BinaryLogical:
	{
		size_t n = 1;
		for (FxExpression *operand : static_cast<FxBinaryLogical *>(x)->Operands)
			n += CountNodes(operand);
		return n;
	}
	case EFX_Conditional:
	{
		auto *c = static_cast<FxConditional *>(x);
		return 1 + CountNodes(c->Condition) + CountNodes(c->TrueValue) + CountNodes(c->FalseValue);
	}
	case EFX_MinusSign:
	case EFX_UnaryNotBitwise:
	case EFX_UnaryNotBoolean:
		return 1 + CountNodes(static_cast<FxUnaryOperator *>(x)->Operand);
	case EFX_BoolCast:
	case EFX_IntCast:
	case EFX_FloatCast:
		return 1 + CountNodes(static_cast<FxConversion *>(x)->Operand);
	case EFX_VectorValue:
	{
		size_t n = 1;
		for (FxExpression *c : static_cast<FxVectorValue *>(x)->Components)
			n += CountNodes(c);
		return n;
	}
	default:
		return 1;
	}
}

void BM_CompileOperatorTrees(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	// The order must follow EKind, since trees.Locals[k] takes types[k].
	PType *const types[NumKinds] = {TypeSInt32, TypeUInt32, TypeFloat64, TypeVector3, TypeBool};
	int64_t expressions = 0;
	size_t built = 0, kept = 0;
	for (auto _ : state)
	{
		FCompileContext ctx(nullptr, static_cast<PFunction *>(nullptr), nullptr, false, -1, 0, -1, VersionInfo{});
		VMFunctionBuilder build;
		FRandomTrees trees;
		for (int k = 0; k < NumKinds; ++k)
		{
			trees.Locals[k] = new FxLocalVariableDeclaration(types[k], FName(NAME_None), nullptr, 0, OperatorsWhere);
			// Each local gets VmRegCount registers of its kind, so a vector takes several
			// consecutive registers.
			trees.Locals[k]->SetReg(ExpEmit(&build, types[k]->VmRegKind, types[k]->VmRegCount));
		}
		for (int i = 0; i < ExpressionsPerRound; ++i)
		{
			FxExpression *x = trees.Expression(i)->Resolve(ctx);
			if (x == nullptr)
			{
				state.SkipWithError("an operator tree failed to compile");
				return;
			}
			// Nodes are counted after resolving and before emitting, so folded constants count
			// once.
			kept += CountNodes(x);
			x->Emit(&build).Free(&build);
			delete x;
		}
		built += trees.Nodes;
		expressions += ExpressionsPerRound;
		benchmark::DoNotOptimize(build.Code.Size());
		state.PauseTiming();
		for (FxLocalVariableDeclaration *local : trees.Locals)
			delete local;
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(expressions);
	// The share of nodes removed by resolving. For example, 1,000 built and 600 kept gives 0.4;
	// the guard covers runs that built nothing.
	state.counters["folded_share"] = built != 0 ? 1.0 - double(kept) / double(built) : 0.0;
}
BENCHMARK(BM_CompileOperatorTrees)->Unit(benchmark::kMillisecond);

} // namespace
