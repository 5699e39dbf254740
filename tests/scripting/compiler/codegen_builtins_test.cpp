// The built-in functions: what they fold to, the words they emit, what that
// code computes, and the random natives drawn on a seeded generator.

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "objects/namespaces.h"
#include "scripting/compiler/codegen_builtins.h"
#include "codegen_body_testing.h"

namespace
{

// Fixture for the built-in tests; Messages holds what the last Resolve printed and is searched for
// error text by substring.
class BuiltinsTest : public CodegenTest
{
protected:
	FxExpression *Resolve(FxExpression *x, bool decorate = false)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), decorate);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	std::string Messages;
};

// With fixed set, the leaf's register belongs to a variable and must not be overwritten. The Abs
// emission test relies on this: a fixed operand gets a new result register, while an unfixed one
// is updated in place.
FxExpression *CodegenBuiltinsLeaf(PType *type, int reg = 0, bool fixed = true)
{
	return new FxRegisterLeaf(type, reg, fixed);
}

// Callers check isConstant first; the cast assumes an FxConstant.
const ExpVal &CodegenBuiltinsValueOf(FxExpression *x)
{
	return static_cast<FxConstant *>(x)->value;
}

FxConstant *Float(double v)
{
	return new FxConstant(v, Here);
}

// The generator of the compiled draws that run: both interpreters must see
// the same outputs, so each run starts from the same seed.
FRandom TestRng;

// The generator is reseeded before each interpreter runs, so both draw the same outputs and their
// outcomes must match. The unchecked engine is selected again on exit, and its outcome is
// returned.
FOutcome RunSeeded(FBody &body, uint32_t seed, const std::vector<VMValue> &args = {}, int regtype = REGT_INT)
{
	TestRng.Init(seed);
	VMSelectEngine(EngineUnchecked);
	FOutcome unchecked = Execute(body.Impl, args, regtype);
	TestRng.Init(seed);
	VMSelectEngine(EngineChecked);
	FOutcome checked = Execute(body.Impl, args, regtype);
	VMSelectEngine(EngineUnchecked);
	EXPECT_EQ(unchecked, checked);
	return unchecked;
}

TArray<FxExpression *> Args(std::initializer_list<FxExpression *> items)
{
	return List(items);
}

//==========================================================================
// Abs
//==========================================================================

TEST_F(BuiltinsTest, AbsFolds)
{
	// INT_MIN folds to itself because negating it wraps, and the run at the end of the Abs
	// emission test shows the same at run time. The unsigned bits 0x80000001 are treated as the
	// signed value -2147483647, so the result is 0x7FFFFFFF, still typed UInt32.
	struct Case
	{
		const char *what;
		FxConstant *operand;
		PType *type;
		int i;
		double f;
	} cases[] = {
		{"negative", Int(-5), TypeSInt32, 5, 0},
		{"positive", Int(7), TypeSInt32, 7, 0},
		{"float", Float(-2.5), TypeFloat64, 0, 2.5},
		{"smallest int", Int(INT_MIN), TypeSInt32, INT_MIN, 0},
		{"large unsigned", FxConstant::MakeTyped(TypeUInt32, int(0x80000001u), Here), TypeUInt32, 0x7FFFFFFF, 0},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(new FxAbs(c.operand));
		ASSERT_NE(out, nullptr) << c.what;
		ASSERT_TRUE(out->isConstant()) << c.what;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		// Float results are compared through the Float member and all others through Int.
		if (c.type == TypeFloat64)
			EXPECT_EQ(CodegenBuiltinsValueOf(out).Float, c.f) << c.what;
		else
			EXPECT_EQ(CodegenBuiltinsValueOf(out).Int, c.i) << c.what;
		delete out;
	}
}

// Abs of a bool returns the operand node itself, so the leaf is still alive and is deleted here. A
// string operand gives null.
TEST_F(BuiltinsTest, AbsOfBoolIsTheOperandAndOfTextAnError)
{
	FxExpression *leaf = CodegenBuiltinsLeaf(TypeBool);
	EXPECT_EQ(Resolve(new FxAbs(leaf)), leaf);
	delete leaf;
	EXPECT_EQ(Resolve(new FxAbs(new FxConstant(FString("x"), Here))), nullptr);
	EXPECT_NE(Messages.find("Numeric type expected"), std::string::npos);
}

// Register 0 of the int set is taken first, so the fixed int operand's ABS writes to a new
// register 1 with B = 0. The unfixed float operand gets FLOP_ABS written back into its own
// register 0.
TEST_F(BuiltinsTest, AbsWritesATemporaryInPlaceAndAVariableIntoANewRegister)
{
	VMFunctionBuilder build;
	build.Registers[REGT_INT].Get(1);
	FxExpression *var = Resolve(new FxAbs(CodegenBuiltinsLeaf(TypeSInt32, 0, true)));
	ExpEmit out = var->Emit(&build);
	EXPECT_EQ(out.RegNumber, 1);
	FxExpression *temp = Resolve(new FxAbs(CodegenBuiltinsLeaf(TypeFloat64, 0, false)));
	temp->Emit(&build);
	EXPECT_THAT(Decode(build), testing::ElementsAre(std::make_tuple(OP_ABS, 1, 0, 0),
	                               std::make_tuple(OP_FLOP, 0, 0, int(FLOP_ABS))));
	delete var;
	delete temp;

	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	ASSERT_TRUE(body.Compile(Block({Return(new FxAbs(Use(x)))}))) << body.Messages;
	EXPECT_EQ(body.Run({VMValue(-7)}).D, 7);
	EXPECT_EQ(body.Run({VMValue(INT_MIN)}).D, INT_MIN);
}

//==========================================================================
// ATan2
//==========================================================================

TEST_F(BuiltinsTest, ATan2FoldsInDegrees)
{
	// atan2(1, 1) folds to 45, in degrees rather than radians.
	FxExpression *out = Resolve(new FxATan2(Int(1), Int(1), Here));
	ASSERT_NE(out, nullptr);
	ASSERT_TRUE(out->isConstant());
	EXPECT_DOUBLE_EQ(CodegenBuiltinsValueOf(out).Float, 45.0);
	delete out;
	EXPECT_EQ(Resolve(new FxATan2(new FxConstant(FString("a"), Here), Int(1), Here)), nullptr);
	EXPECT_NE(Messages.find("numeric value expected for parameter"), std::string::npos);
}

// The int argument y is cast to float first, and the int constant 0 is loaded from the float
// constants as 0.0. ATAN2 then reads the cast result in B and the constant's register in C.
// atan2(3, 0) is 90 and atan2(-3, 0) is -90.
TEST_F(BuiltinsTest, ATan2LoadsAConstantAndConvertsAnInteger)
{
	FBody body({TypeFloat64});
	auto *y = body.Arg(TypeSInt32, "y");
	ASSERT_TRUE(body.Compile(Block({Return(new FxATan2(Use(y), Int(0), Here))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CAST, OP_LKF, OP_ATAN2, OP_RET));
	const VMOP &lkf = body.Build.Code[1];
	EXPECT_EQ(body.Build.FloatConstants[lkf.i16u], 0.0);
	const VMOP &atan = body.Build.Code[2];
	EXPECT_EQ(atan.b, body.Build.Code[0].a); // y converted
	EXPECT_EQ(atan.c, lkf.a);
	EXPECT_DOUBLE_EQ(body.Run({VMValue(3)}, REGT_FLOAT).F, 90.0);
	EXPECT_DOUBLE_EQ(body.Run({VMValue(-3)}, REGT_FLOAT).F, -90.0);
}

//==========================================================================
// Min and Max
//==========================================================================

TEST_F(BuiltinsTest, MinMaxRefusesWhatIsNoNumber)
{
	// Both a vector and a string argument are refused, even when another argument is a valid int.
	for (PType *type : {static_cast<PType *>(TypeVector2), static_cast<PType *>(TypeString)})
	{
		TArray<FxExpression *> args = Args({Int(1), CodegenBuiltinsLeaf(type)});
		EXPECT_EQ(Resolve(new FxMinMax(args, NAME_Min, Here)), nullptr);
		EXPECT_NE(Messages.find("Arguments must be of type int or float"), std::string::npos);
		EXPECT_EQ(args[0], nullptr); // moved into the node
	}
}

TEST_F(BuiltinsTest, MinMaxFoldsConstants)
{
	// Min(3, 1, 2) folds to the int 1. Max(1, 2.5) folds to 2.5 typed Float64, because one float
	// operand makes the result float.
	TArray<FxExpression *> three = Args({Int(3), Int(1), Int(2)});
	FxExpression *out = Resolve(new FxMinMax(three, NAME_Min, Here));
	ASSERT_TRUE(out != nullptr && out->isConstant());
	EXPECT_EQ(out->ValueType, TypeSInt32);
	EXPECT_EQ(CodegenBuiltinsValueOf(out).Int, 1);
	delete out;

	TArray<FxExpression *> mixed = Args({Int(1), Float(2.5)});
	out = Resolve(new FxMinMax(mixed, NAME_Max, Here));
	ASSERT_TRUE(out != nullptr && out->isConstant());
	EXPECT_EQ(out->ValueType, TypeFloat64);
	EXPECT_EQ(CodegenBuiltinsValueOf(out).Float, 2.5);
	delete out;
}

TEST_F(BuiltinsTest, MinMaxKeepsOneConstantAfterTheVariables)
{
	// Min(a, 5, 3): the constants fold into one, emitted as operand C.
	TArray<FxExpression *> args = Args({CodegenBuiltinsLeaf(TypeSInt32, 0), Int(5), Int(3)});
	// The constants 5 and 3 fold to 3 and stay behind the variable, so a single MIN_RK reads the
	// leaf in B and the constant 3 in C.
	auto *node = static_cast<FxMinMax *>(Resolve(new FxMinMax(args, NAME_Min, Here)));
	ASSERT_NE(node, nullptr);
	ASSERT_EQ(node->Choices.Size(), 2u);
	EXPECT_EQ(CodegenBuiltinsValueOf(node->Choices[1]).Int, 3);
	VMFunctionBuilder build;
	build.Registers[REGT_INT].Get(1);
	node->Emit(&build);
	ASSERT_EQ(build.Code.Size(), 1u);
	EXPECT_EQ(build.Code[0].op, OP_MIN_RK);
	EXPECT_EQ(build.Code[0].b, 0);
	EXPECT_EQ(build.IntConstants[build.Code[0].c], 3);
	delete node;

	// Min(3, a): exchanged, so a stands in B.
	TArray<FxExpression *> swapped = Args({Int(3), CodegenBuiltinsLeaf(TypeSInt32, 4)});
	node = static_cast<FxMinMax *>(Resolve(new FxMinMax(swapped, NAME_Min, Here)));
	ASSERT_NE(node, nullptr);
	VMFunctionBuilder build2;
	// Registers 0 to 4 are taken, so the leaf in register 4 is owned and only appears as operand
	// B.
	build2.Registers[REGT_INT].Get(5);
	node->Emit(&build2);
	ASSERT_EQ(build2.Code.Size(), 1u);
	EXPECT_EQ(build2.Code[0].op, OP_MIN_RK);
	EXPECT_EQ(build2.Code[0].b, 4);
	delete node;
}

// With three variables the emission is a chain: the first word writes op(a, b), and the second
// reads that result as B and writes back into the same register. For 4, -2, 9 the minimum is -2
// and the maximum is 9.
TEST_F(BuiltinsTest, MinMaxOpcodesAndRuns)
{
	struct Case
	{
		FName which;
		PType *type;
		int rr;
	} cases[] = {
		{NAME_Min, TypeSInt32, OP_MIN_RR},
		{NAME_Max, TypeSInt32, OP_MAX_RR},
		{NAME_Min, TypeFloat64, OP_MINF_RR},
		{NAME_Max, TypeFloat64, OP_MAXF_RR},
	};
	for (const Case &c : cases)
	{
		FBody body({c.type});
		auto *a = body.Arg(c.type, "a");
		auto *b = body.Arg(c.type, "b");
		auto *d = body.Arg(c.type, "c");
		TArray<FxExpression *> args = Args({Use(a), Use(b), Use(d)});
		ASSERT_TRUE(body.Compile(Block({Return(new FxMinMax(args, c.which, Here))}))) << body.Messages;
		// result = op(a, b), then result = op(result, c).
		ASSERT_THAT(body.Ops(), testing::ElementsAre(c.rr, c.rr, OP_RET));
		const VMOP &first = body.Build.Code[0];
		const VMOP &second = body.Build.Code[1];
		EXPECT_EQ(first.b, a->RegNumber);
		EXPECT_EQ(first.c, b->RegNumber);
		EXPECT_EQ(second.a, first.a);
		EXPECT_EQ(second.b, first.a);
		EXPECT_EQ(second.c, d->RegNumber);
		const bool isMin = c.which == NAME_Min;
		if (c.type == TypeSInt32)
			EXPECT_EQ(body.Run({VMValue(4), VMValue(-2), VMValue(9)}).D, isMin ? -2 : 9);
		else
			EXPECT_EQ(body.Run({VMValue(4.5), VMValue(-2.5), VMValue(9.5)}, REGT_FLOAT).F, isMin ? -2.5 : 9.5);
	}
}

// Min with a single variable resolves to that variable, so nothing but the return is emitted.
TEST_F(BuiltinsTest, MinOfOneVariableIsTheVariable)
{
	FBody body({TypeSInt32});
	auto *a = body.Arg(TypeSInt32, "a");
	TArray<FxExpression *> args = Args({Use(a)});
	ASSERT_TRUE(body.Compile(Block({Return(new FxMinMax(args, NAME_Min, Here))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_RET));
	EXPECT_EQ(body.Run({VMValue(12)}).D, 12);
}

//==========================================================================
// String and vector builtins
//==========================================================================

TEST_F(BuiltinsTest, StringLength)
{
	FBody body({TypeUInt32});
	auto *s = body.Arg(TypeString, "s");
	ASSERT_TRUE(body.Compile(Block({Return(new FxStrLen(Use(s)))}))) << body.Messages;
	EXPECT_EQ(body.Tree != nullptr, true);
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LENS, OP_RET));
	EXPECT_EQ(body.Run({VMValue("four")}).D, 4);

	FBody konst({TypeUInt32});
	auto *len = new FxStrLen(new FxConstant(FString("sixsix"), Here));
	ASSERT_TRUE(konst.Compile(Block({Return(len)}))) << konst.Messages;
	EXPECT_THAT(konst.Ops(), testing::ElementsAre(OP_LKS, OP_LENS, OP_RET));
	EXPECT_EQ(konst.Run({}).D, 6);
}

// Length emits LENV2 or LENV3 into a float. Unit computes the same length and then divides the
// vector by it. (3,4) has length 5, and (3,4,12) has length 13.
TEST_F(BuiltinsTest, VectorLengthAndUnit)
{
	struct Case
	{
		PType *type;
		FName func;
		std::vector<int> ops;
	} cases[] = {
		{TypeVector2, NAME_Length, {OP_LENV2, OP_RET}},
		{TypeVector3, NAME_Length, {OP_LENV3, OP_RET}},
		{TypeVector2, NAME_Unit, {OP_LENV2, OP_DIVV2_R, OP_RET}},
		{TypeVector3, NAME_Unit, {OP_LENV3, OP_DIVV3_R, OP_RET}},
	};
	for (const Case &c : cases)
	{
		const bool unit = c.func == NAME_Unit;
		// Length returns a float, while Unit returns the vector type it was given.
		FBody body({unit ? c.type : static_cast<PType *>(TypeFloat64)});
		auto *v = body.Arg(c.type, "v");
		ASSERT_TRUE(body.Compile(Block({Return(new FxVectorBuiltin(Use(v), c.func))}))) << body.Messages;
		EXPECT_EQ(body.Ops(), c.ops);
		const bool three = c.type == TypeVector3;
		std::vector<VMValue> args = {VMValue(3.0), VMValue(4.0)};
		if (three)
			args.push_back(VMValue(12.0));
		const double len = three ? 13.0 : 5.0;
		if (!unit)
		{
			EXPECT_DOUBLE_EQ(body.Run(args, REGT_FLOAT).F, len);
			continue;
		}
		FOutcome out = body.Run(args, REGT_FLOAT | (three ? REGT_MULTIREG3 : REGT_MULTIREG2));
		EXPECT_DOUBLE_EQ(out.F2[0], 3.0 / len);
		EXPECT_DOUBLE_EQ(out.F2[1], 4.0 / len);
	}
}

//==========================================================================
// The random natives on a seeded generator
//==========================================================================

class RandomNativeTest : public BuiltinsTest
{
protected:
	// The first 16 outputs of seed 1234 are recorded, then the generator is reseeded so its next
	// draw is Outputs[0].
	void SetUp() override
	{
		BuiltinsTest::SetUp();
		Rng.Init(1234);
		for (uint32_t &out : Outputs)
			out = Rng.GenRand32();
		Rng.Init(1234);
	}

	// How many outputs were drawn since the seeding: the next output tells.
	int Drawn()
	{
		const uint32_t next = Rng.GenRand32();
		for (int i = 0; i < 16; ++i)
			if (Outputs[i] == next)
				return i;
		return -1;
	}

	// The generator is prepended as a pointer tagged ATAG_RANDOM, matching the first PARAM in the
	// random emission test. The return slot is float or int according to result's Type. With a
	// null result no slot is passed and the native is told to return 0 results. The native's
	// return value is passed back.
	int Call(VMNativeCall call, std::vector<VMValue> params, VMValue *result)
	{
		TArray<VMValue> defaults;
		params.insert(params.begin(), VMValue(static_cast<void *>(&Rng), ATAG_RANDOM));
		VMReturn ret;
		if (result != nullptr && result->Type == REGT_FLOAT)
			ret.FloatAt(&result->f);
		else if (result != nullptr)
			ret.IntAt(&result->i);
		return call(params.data(), defaults, int(params.size()), &ret, result != nullptr ? 1 : 0);
	}

	FRandom Rng;
	uint32_t Outputs[16];
};

// No parameters draws one output and keeps the low byte. One parameter is a mask: two masked draws
// are subtracted, so mask 0 gives 0 yet still draws twice. Two parameters give min + output % (max
// − min + 1), with reversed bounds swapped: (5, 1) gives 1 + output % 5. The full int span returns
// the raw output. Three parameters store nothing and draw nothing.
TEST_F(RandomNativeTest, IntegerDraws)
{
	const int m1 = -1;
	struct Case
	{
		const char *what;
		std::vector<VMValue> params;
		int expected;
		int drawn;
	} cases[] = {
		{"byte", {}, int(Outputs[0] & 255), 1},
		{"random2", {VMValue(m1)}, int(Outputs[0] & 255) - int(Outputs[1] & 255), 2},
		{"random2 mask 0", {VMValue(0)}, 0, 2},
		{"random2 mask 15", {VMValue(15)}, int(Outputs[0] & 15) - int(Outputs[1] & 15), 2},
		{"range", {VMValue(1), VMValue(6)}, 1 + int(Outputs[0] % 6), 1},
		{"reversed range", {VMValue(5), VMValue(1)}, 1 + int(Outputs[0] % 5), 1},
		{"equal bounds", {VMValue(7), VMValue(7)}, 7, 1},
		{"full span", {VMValue(INT_MIN), VMValue(INT_MAX)}, int(Outputs[0]), 1},
		{"too many", {VMValue(1), VMValue(2), VMValue(3)}, 0x5EED, 0},
	};
	for (const Case &c : cases)
	{
		// Without a return slot the native stores nothing and returns 0, yet the Drawn check
		// expects the same number of draws as with a slot.
		for (bool slot : {true, false})
		{
			Rng.Init(1234);
			// The preset value survives whenever the native stores nothing.
			VMValue result(0x5EED);
			const int stored = Call(BuiltinRandom, c.params, slot ? &result : nullptr);
			const bool stores = slot && c.drawn > 0;
			EXPECT_EQ(stored, stores ? 1 : 0) << c.what;
			EXPECT_EQ(result.i, stores ? c.expected : 0x5EED) << c.what;
			EXPECT_EQ(Drawn(), c.drawn) << c.what << (slot ? " with" : " without") << " a slot";
		}
	}
}

// Without reseeding, successive outputs are drawn. A range of (5, 1) stays within 1..5, and
// random2 with mask -1 is the difference of two bytes, so it stays within -255..255.
TEST_F(RandomNativeTest, RangesStayInside)
{
	for (int i = 0; i < 200; ++i)
	{
		VMValue r(0), r2(0);
		Call(BuiltinRandom, {VMValue(5), VMValue(1)}, &r);
		EXPECT_TRUE(r.i >= 1 && r.i <= 5) << r.i;
		Call(BuiltinRandom, {VMValue(-1)}, &r2);
		EXPECT_TRUE(r2.i >= -255 && r2.i <= 255) << r2.i;
	}
}

TEST_F(RandomNativeTest, FloatDraws)
{
	// The value expected from one draw: the first output masked with 0x3FFFFFFF and multiplied by
	// the constant.
	const double unit = (Outputs[0] & 0x3FFFFFFF) * 9.313225746154785e-10;
	VMValue r(0.0);
	EXPECT_EQ(Call(BuiltinFRandom, {}, &r), 1);
	EXPECT_EQ(r.f, unit);
	Rng.Init(1234);
	// With bounds (2.0, 1.0) the lower bound is 1.0 and the span is 1.0, so the result is 1.0 +
	// unit · 1.0. Called without a slot, the native returns 0 but still draws once.
	EXPECT_EQ(Call(BuiltinFRandom, {VMValue(2.0), VMValue(1.0)}, &r), 1);
	EXPECT_EQ(r.f, 1.0 + unit * 1.0);
	Rng.Init(1234);
	EXPECT_EQ(Call(BuiltinFRandom, {VMValue(2.0), VMValue(1.0)}, nullptr), 0);
	EXPECT_EQ(Drawn(), 1);
	for (int i = 0; i < 200; ++i)
	{
		Call(BuiltinFRandom, {VMValue(2.0), VMValue(1.0)}, &r);
		EXPECT_TRUE(r.f >= 1.0 && r.f < 2.0) << r.f;
	}
}

//==========================================================================
// Random nodes
//==========================================================================

TEST_F(BuiltinsTest, RandomNodesWrapTheirBounds)
{
	// Int bounds are wrapped in FxIntCast with NoWarn set and Explicit clear. A single bound is
	// dropped, leaving MinValue null. FFRandom wraps its bounds in FxFloatCast and yields Float64.
	// A missing random2 mask becomes the constant -1. TailCall stays false until ReturnProto sets
	// it.
	FxRandom r(&pr_exrandom, Int(1), Int(2), Here, true);
	ASSERT_EQ(r.MinValue->Kind, EFX_IntCast);
	EXPECT_TRUE(static_cast<FxIntCast *>(r.MinValue)->NoWarn);
	EXPECT_FALSE(static_cast<FxIntCast *>(r.MaxValue)->Explicit);
	FxRandom none(&pr_exrandom, Int(1), nullptr, Here, false);
	EXPECT_EQ(none.MinValue, nullptr);
	FxFRandom f(&pr_exrandom, Int(1), Int(2), Here);
	EXPECT_EQ(f.MinValue->Kind, EFX_FloatCast);
	EXPECT_EQ(f.ValueType, TypeFloat64);
	FxRandom2 r2(&pr_exrandom, nullptr, Here, false);
	ASSERT_TRUE(r2.Mask->isConstant());
	EXPECT_EQ(CodegenBuiltinsValueOf(r2.Mask).Int, -1);
	EXPECT_EQ(FRandom::StaticFindRNG("EX_Random"), &pr_exrandom);
	EXPECT_FALSE(r.TailCall);
	r.ReturnProto();
	EXPECT_TRUE(r.TailCall);
}

// Each draw emits one PARAM for the generator as a tagged address constant, then constant PARAMs
// for the mask or the bounds, typed int or float. These are followed by a CALL_K to the native
// with count parameters and one result, and a RESULT into the node's output register. The count is
// 1 for the generator alone, 2 with a mask and 3 with two bounds, so there are count + 2 words in
// all.
TEST_F(BuiltinsTest, RandomEmitsACallOfTheNative)
{
	struct Case
	{
		const char *what;
		FxRandom *node;
		const char *callee;
		int count;
		int regtype;
	} cases[] = {
		{"random", new FxRandom(&pr_exrandom, nullptr, nullptr, Here, false), "BuiltinRandom", 1, REGT_INT},
		{"range", new FxRandom(&pr_exrandom, Int(1), Int(100), Here, false), "BuiltinRandom", 3, REGT_INT},
		{"random2", new FxRandom2(&pr_exrandom, nullptr, Here, false), "BuiltinRandom", 2, REGT_INT},
		{"frandom", new FxFRandom(&pr_exrandom, Int(1), Int(2), Here), "BuiltinFRandom", 3, REGT_FLOAT},
	};
	for (const Case &c : cases)
	{
		FxExpression *node = Resolve(c.node);
		ASSERT_NE(node, nullptr) << c.what;
		VMFunctionBuilder build;
		ExpEmit out = node->Emit(&build);
		std::vector<std::tuple<int, int, int, int>> words = Decode(build);
		ASSERT_EQ(words.size(), size_t(c.count + 2)) << c.what;
		EXPECT_EQ(std::get<0>(words[0]), OP_PARAM);
		EXPECT_EQ(std::get<2>(words[0]), REGT_POINTER | REGT_KONST);
		EXPECT_EQ(build.AddressConstants[std::get<3>(words[0])], &pr_exrandom);
		EXPECT_EQ(build.AddressTags[std::get<3>(words[0])], ATAG_RANDOM);
		for (int i = 1; i < c.count; ++i)
			EXPECT_EQ(std::get<2>(words[i]), (c.regtype == REGT_FLOAT ? REGT_FLOAT : REGT_INT) | REGT_KONST) << c.what;
		const auto &call = words[c.count];
		EXPECT_EQ(std::get<0>(call), OP_CALL_K) << c.what;
		auto *callee = static_cast<VMFunction *>(build.AddressConstants[std::get<1>(call)]);
		EXPECT_EQ(callee->PrintableName, c.callee);
		EXPECT_EQ(build.AddressTags[std::get<1>(call)], ATAG_OBJECT);
		EXPECT_EQ(std::get<2>(call), c.count);
		EXPECT_EQ(std::get<3>(call), 1);
		EXPECT_EQ(words.back(), std::make_tuple(int(OP_RESULT), 0, c.regtype, int(out.RegNumber))) << c.what;
		delete node;
	}
}

// Two lookups return the same symbol and create at most one VM function. That symbol is registered
// in the root namespace as a native bound to BuiltinRandom.
TEST_F(BuiltinsTest, TheNativeIsMadeOnce)
{
	const unsigned before = VMFunction::AllFunctions.Size();
	PSymbolVMFunction *first = LookupBuiltinNative(NAME_BuiltinRandom, BuiltinRandom);
	PSymbolVMFunction *second = LookupBuiltinNative(NAME_BuiltinRandom, BuiltinRandom);
	EXPECT_EQ(first, second);
	EXPECT_LE(VMFunction::AllFunctions.Size(), before + 1);
	EXPECT_EQ(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(NAME_BuiltinRandom, false), first);
	EXPECT_TRUE(first->Function->VarFlags & VFLAG_Native);
	EXPECT_EQ(first->Function->PrintableName, "BuiltinRandom");
	EXPECT_EQ(static_cast<VMNativeFunction *>(first->Function)->NativeCall, BuiltinRandom);
}

// When the frame has no extra space, the returned draw becomes TAIL_K with no RET after it. With
// extra space, the body first loads the frame pointer with LF, so the call is an ordinary CALL_K,
// RESULT and RET. On every seed, both engines must produce the same value, and it must lie within
// 1..100.
TEST_F(BuiltinsTest, ReturnedRandomIsATailCallUnlessTheFrameHasExtraSpace)
{
	for (bool extra : {false, true})
	{
		FBody body({TypeSInt32});
		if (extra)
			body.Impl->AllocExtraStack(TypeSInt32);
		ASSERT_TRUE(body.Compile(Block({Return(new FxRandom(&TestRng, Int(1), Int(100), Here, false))})))
		    << body.Messages;
		if (extra)
			EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LF, OP_PARAM, OP_PARAM, OP_PARAM, OP_CALL_K, OP_RESULT,
			                            OP_RET));
		else
			EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_PARAM, OP_PARAM, OP_PARAM, OP_TAIL_K));
		// A tail call passes on the caller's results and expects none of
		// its own.
		const VMOP &last = body.Build.Code[body.Build.Code.Size() - 1];
		if (!extra)
		{
			EXPECT_EQ(last.c, 0);
		}
		for (uint32_t i = 0; i < 20; ++i)
		{
			const int v = RunSeeded(body, i).D;
			EXPECT_TRUE(v >= 1 && v <= 100) << v;
		}
	}
}

// The native draws an index from 0 to 2, and IJMP jumps into a table of three JMPs. Each JMP leads
// to an LI of its choice, and every LI except the last jumps on to the RET. A jump lands at index
// + 1 + offset, so 6 goes to 9, 8 goes to the last LI at 13, and 10 goes to the RET at 14. After
// compiling, the node holds no choices.
TEST_F(BuiltinsTest, RandomPickShapeAndResult)
{
	FBody body({TypeSInt32});
	TArray<FxExpression *> choices = Args({Int(10), Int(20), Int(30)});
	auto *pick = new FxRandomPick(&TestRng, choices, false, Here, false);
	ASSERT_TRUE(body.Compile(Block({Return(pick)}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_PARAM, OP_PARAMI, OP_PARAMI, OP_CALL_K, OP_RESULT, OP_IJMP,
	                            OP_JMP, OP_JMP, OP_JMP, OP_LI, OP_JMP, OP_LI, OP_JMP, OP_LI, OP_RET));
	EXPECT_EQ(body.Build.Code[2].i24(), 2); // the highest index
	EXPECT_EQ(JumpTarget(body.Build, 6), 9);
	EXPECT_EQ(JumpTarget(body.Build, 8), 13);
	EXPECT_EQ(JumpTarget(body.Build, 10), 14);
	std::set<int> seen;
	for (uint32_t i = 0; i < 60; ++i)
		seen.insert(RunSeeded(body, i).D);
	EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
	EXPECT_EQ(static_cast<FxRandomPick *>(static_cast<FxReturnStatement *>(
	              static_cast<FxCompoundStatement *>(body.Tree)->Statements[0])->Values[0])
	              ->Choices.Size(),
	    0u);
}

// The two int constants are converted and loaded with LKF, while the computed choice x is copied
// into the result register with MOVF. Sixty seeds reach all three values.
TEST_F(BuiltinsTest, FloatPickConvertsAndCopiesComputedChoices)
{
	FBody body({TypeFloat64});
	auto *x = body.Arg(TypeFloat64, "x");
	TArray<FxExpression *> choices = Args({Int(1), Int(2), Use(x)});
	ASSERT_TRUE(body.Compile(Block({Return(new FxRandomPick(&TestRng, choices, true, Here, false))})))
	    << body.Messages;
	std::vector<int> ops = body.Ops();
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_LKF), 2);
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_MOVF), 1);
	std::set<double> seen;
	for (uint32_t i = 0; i < 60; ++i)
		seen.insert(RunSeeded(body, i, {VMValue(7.5)}, REGT_FLOAT).F);
	EXPECT_EQ(seen, (std::set<double>{1.0, 2.0, 7.5}));
}

// A pick with a single choice still calls the native. Both engines reseed to 5 and draw once each,
// so the next draw after the checked run is the second output of seed 5. A pick with no choices
// makes no call and loads 0.0.
TEST_F(BuiltinsTest, PickOfOneDrawsAndOfNoneDoesNot)
{
	FBody one({TypeSInt32});
	TArray<FxExpression *> single = Args({Int(4)});
	ASSERT_TRUE(one.Compile(Block({Return(new FxRandomPick(&TestRng, single, false, Here, false))})));
	EXPECT_EQ(one.Ops()[3], OP_CALL_K);
	TestRng.Init(5);
	const uint32_t after = (TestRng.GenRand32(), TestRng.GenRand32());
	EXPECT_EQ(RunSeeded(one, 5).D, 4);
	EXPECT_EQ(TestRng.GenRand32(), after); // one output drawn

	FBody none({TypeFloat64});
	TArray<FxExpression *> empty;
	ASSERT_TRUE(none.Compile(Block({Return(new FxRandomPick(&pr_exrandom, empty, true, Here, false))})));
	EXPECT_THAT(none.Ops(), testing::ElementsAre(OP_LKF, OP_RET));
	EXPECT_EQ(none.Run({}, REGT_FLOAT).F, 0.0);
}

// The return value is the number of parameter slots. A Vector3 in a register is passed as one
// PARAM marked MULTIREG3 and counts 3. A float constant counts 1. A node that emits no value
// prints an error and is passed as NIL, which also counts 1. Three float registers are taken
// first, so the vector leaf in register 0 is owned.
TEST_F(BuiltinsTest, CallParameterKinds)
{
	VMFunctionBuilder build;
	build.Registers[REGT_FLOAT].Get(3);
	FxExpression *vec = CodegenBuiltinsLeaf(TypeVector3, 0, true);
	EXPECT_EQ(EmitCallParameter(&build, vec, Here), 3);
	FxExpression *konst = Float(1.5);
	EXPECT_EQ(EmitCallParameter(&build, konst, Here), 1);
	FxUnemitted none;
	std::string printed = Printed([&] { EXPECT_EQ(EmitCallParameter(&build, &none, Here), 1); });
	EXPECT_NE(printed.find("Attempted to pass a non-value"), std::string::npos);
	EXPECT_THAT(Decode(build), testing::ElementsAre(std::make_tuple(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG3, 0),
	                               std::make_tuple(OP_PARAM, 0, REGT_FLOAT | REGT_KONST, 0),
	                               std::make_tuple(OP_PARAM, 0, REGT_NIL, 0)));
	delete vec;
	delete konst;
}

} // namespace
