// The prefix operators: what they fold to, the conversions they insert,
// the words they emit and what that code computes.

#include <climits>

#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_unary.h"
#include "codegen_body_testing.h"

namespace
{

class UnaryTest : public CodegenTest
{
protected:
	FxExpression *Resolve(FxExpression *x, bool decorate = false)
	{
		// Each resolve gets a fresh context on DTestNode. decorate switches to the DECORATE rules,
		// which the bitwise-not and error cases rely on.
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), decorate);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	std::string Messages;
};

// By default register 0 and fixed, that is, a variable that must keep its value.
FxExpression *CodegenUnaryLeaf(PType *type, int reg = 0, bool fixed = true)
{
	return new FxRegisterLeaf(type, reg, fixed);
}

// Only valid when x is an FxConstant, as every folded result here is.
const ExpVal &CodegenUnaryValueOf(FxExpression *x)
{
	return static_cast<FxConstant *>(x)->value;
}

// Unary plus returns the operand node itself for ints, floats, both vector sizes and UInt8. For a
// string it returns null and reports that a number was expected.
TEST_F(UnaryTest, PlusLeavesNumbersAndVectors)
{
	for (PType *type : {static_cast<PType *>(TypeSInt32), static_cast<PType *>(TypeFloat64),
	         static_cast<PType *>(TypeVector2), static_cast<PType *>(TypeVector3), static_cast<PType *>(TypeUInt8)})
	{
		FxExpression *leaf = CodegenUnaryLeaf(type);
		FxExpression *out = Resolve(new FxPlusSign(leaf));
		EXPECT_EQ(out, leaf) << type->DescriptiveName();
		delete out;
	}
	EXPECT_EQ(Resolve(new FxPlusSign(CodegenUnaryLeaf(TypeString))), nullptr);
	EXPECT_NE(Messages.find("Numeric type expected"), std::string::npos);
}

TEST_F(UnaryTest, AnOperandWithoutAValueTypeIsReportedAndVanishes)
{
	// What an earlier error leaves in an operand's place has no value type.
	struct Case
	{
		FxExpression *op;
		bool decorate;
		const char *message;
	} cases[] = {
		{new FxPlusSign(new FxNop(Here)), false, "Numeric type expected"},
		{new FxMinusSign(new FxNop(Here)), false, "Numeric type expected"},
		{new FxUnaryNotBitwise(new FxNop(Here)), false, "Integer type expected"},
		{new FxUnaryNotBitwise(new FxNop(Here)), true, "Integer type expected"},
		{new FxUnaryNotBoolean(new FxNop(Here)), false, "Numeric type expected"},
	};
	for (const Case &c : cases)
	{
		FScriptPosition::ErrorCounter = 0;
		// Each case must vanish with exactly one error, and the DECORATE case gives the same
		// message as script code.
		EXPECT_EQ(Resolve(c.op, c.decorate), nullptr) << c.message;
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
		EXPECT_EQ(FScriptPosition::ErrorCounter, 1) << c.message;
	}
}

// The folding follows int rules. INT_MIN negated wraps back to INT_MIN, bool true folds to the int
// -1, and an unsigned 5 folds to a signed -5.
TEST_F(UnaryTest, MinusFolds)
{
	struct Case
	{
		const char *what;
		FxConstant *operand;
		PType *type;
		int i;
		double f;
	} cases[] = {
		{"int", Int(5), TypeSInt32, -5, 0},
		{"float", new FxConstant(2.5, Here), TypeFloat64, 0, -2.5},
		{"bool", new FxConstant(true, Here), TypeSInt32, -1, 0},
		{"smallest int", Int(INT_MIN), TypeSInt32, INT_MIN, 0},
		{"unsigned", FxConstant::MakeTyped(TypeUInt32, 5, Here), TypeSInt32, -5, 0},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(new FxMinusSign(c.operand));
		ASSERT_NE(out, nullptr) << c.what;
		ASSERT_TRUE(out->isConstant()) << c.what;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		if (c.type == TypeFloat64)
			EXPECT_EQ(CodegenUnaryValueOf(out).Float, c.f) << c.what;
		else
			EXPECT_EQ(CodegenUnaryValueOf(out).Int, c.i) << c.what;
		delete out;
	}
	// A string constant cannot be negated, so the result is null with a message.
	EXPECT_EQ(Resolve(new FxMinusSign(new FxConstant(FString("x"), Here))), nullptr);
	EXPECT_NE(Messages.find("Numeric type expected"), std::string::npos);
}

TEST_F(UnaryTest, MinusOfVariables)
{
	struct Case
	{
		PType *operand;
		PType *result;
		std::vector<int> ops;
		int c; // FLOP's function
	} cases[] = {
		{TypeSInt32, TypeSInt32, {OP_NEG}, 0},
		{TypeBool, TypeSInt32, {OP_NEG}, 0},
		{TypeUInt32, TypeUInt32, {OP_NEG}, 0},
		{TypeFloat64, TypeFloat64, {OP_FLOP}, FLOP_NEG},
		{TypeVector2, TypeVector2, {OP_NEGV2}, 0},
		{TypeVector3, TypeVector3, {OP_NEGV3}, 0},
	};
	for (const Case &c : cases)
	{
		// fixed decides whether the leaf's register may be overwritten.
		for (bool fixed : {true, false})
		{
			FxExpression *out = Resolve(new FxMinusSign(CodegenUnaryLeaf(c.operand, 0, fixed)));
			ASSERT_NE(out, nullptr);
			EXPECT_EQ(out->ValueType, c.result) << c.operand->DescriptiveName();
			VMFunctionBuilder build;
			// The operand's registers are reserved first, so a new register starts right after
			// them. For example, a Vector3 takes registers 0 to 2, so a fixed operand's result is
			// written to 3.
			build.Registers[c.operand->VmRegKind].Get(c.operand->VmRegCount);
			ExpEmit result = out->Emit(&build);
			ASSERT_EQ(build.Code.Size(), 1u);
			EXPECT_EQ(build.Code[0].op, c.ops[0]) << c.operand->DescriptiveName();
			EXPECT_EQ(build.Code[0].b, 0);
			EXPECT_EQ(build.Code[0].c, c.c);
			// A variable keeps its value; a temporary is negated in place.
			EXPECT_EQ(build.Code[0].a, fixed ? c.operand->VmRegCount : 0) << c.operand->DescriptiveName();
			EXPECT_EQ(result.RegCount, c.operand->VmRegCount);
			// The result is always a fresh temporary, even when the operand was fixed.
			EXPECT_FALSE(result.Fixed);
			delete out;
		}
	}
}

TEST_F(UnaryTest, BitwiseNot)
{
	// ~0 folds to -1, typed SInt32.
	FxExpression *out = Resolve(new FxUnaryNotBitwise(Int(0)));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(CodegenUnaryValueOf(out).Int, -1);
	EXPECT_EQ(out->ValueType, TypeSInt32);
	delete out;

	// The unsigned operand keeps its UInt32 type, while the stored int still reads -1.
	out = Resolve(new FxUnaryNotBitwise(FxConstant::MakeTyped(TypeUInt32, 0, Here)));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(CodegenUnaryValueOf(out).Int, -1);
	EXPECT_EQ(out->ValueType, TypeUInt32);
	delete out;

	// DECORATE truncates; YScript refuses. The conversion of a constant
	// tells what it cut off, as every implicit one does.
	out = Resolve(new FxUnaryNotBitwise(new FxConstant(1.5, Here)), true);
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(CodegenUnaryValueOf(out).Int, -2);
	auto messages = ParseMessages(Messages);
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Kind, "warning");
	EXPECT_EQ(messages[0].Text, "Truncation of floating point constant 1.500000");
	delete out;
	// The same operand in script code is refused rather than truncated.
	EXPECT_EQ(Resolve(new FxUnaryNotBitwise(new FxConstant(1.5, Here))), nullptr);
	EXPECT_NE(Messages.find("Integer type expected"), std::string::npos);
	for (PType *type : {static_cast<PType *>(TypeString), static_cast<PType *>(TypeVector2), static_cast<PType *>(TypeName)})
	{
		EXPECT_EQ(Resolve(new FxUnaryNotBitwise(CodegenUnaryLeaf(type))), nullptr) << type->DescriptiveName();
		EXPECT_NE(Messages.find("Integer type expected"), std::string::npos);
	}

	out = Resolve(new FxUnaryNotBitwise(CodegenUnaryLeaf(TypeUInt32)));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(out->ValueType, TypeUInt32);
	VMFunctionBuilder build;
	// Register 0 is taken first, so the result goes to register 1: NOT 1 from 0.
	build.Registers[REGT_INT].Get(1);
	out->Emit(&build);
	EXPECT_THAT(Decode(build), testing::ElementsAre(std::make_tuple(OP_NOT, 1, 0, 0)));
	delete out;
}

// Constants fold to a bool 1 or 0; any nonzero value, such as 2.5, gives 0.
TEST_F(UnaryTest, LogicalNot)
{
	struct Case
	{
		FxExpression *operand;
		int value;
	} cases[] = {
		{Int(0), 1},
		{new FxConstant(2.5, Here), 0},
		{new FxConstant(false, Here), 1},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(new FxUnaryNotBoolean(c.operand));
		ASSERT_NE(out, nullptr);
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(out->ValueType, TypeBool);
		EXPECT_EQ(CodegenUnaryValueOf(out).Int, c.value);
		delete out;
	}

	FxExpression *out = Resolve(new FxUnaryNotBoolean(CodegenUnaryLeaf(TypeBool)));
	ASSERT_NE(out, nullptr);
	VMFunctionBuilder build;
	build.Registers[REGT_INT].Get(1);
	out->Emit(&build);
	ASSERT_EQ(build.Code.Size(), 1u);
	EXPECT_EQ(build.Code[0].op, OP_XOR_RK);
	// At run time the logical not is an XOR with the int constant 1, which flips a bool between 0
	// and 1. The constant is looked up through operand c.
	EXPECT_EQ(build.IntConstants[build.Code[0].c], 1);
	delete out;
}

// Plain and negated conditions compile to the same four ops. Only the BEQ_RK's a changes, 0 when
// negated and CMP_CHECK when plain, so the not costs no instruction.
TEST_F(UnaryTest, NotAsAConditionCostsNothing)
{
	// if (!flag) return 1; return 2;
	for (bool negated : {false, true})
	{
		FBody body({TypeSInt32});
		auto *flag = body.Arg(TypeBool, "flag");
		FxExpression *cond = negated ? static_cast<FxExpression *>(new FxUnaryNotBoolean(Use(flag))) : Use(flag);
		ASSERT_TRUE(body.Compile(Block({new FxIfStatement(cond, Return(Int(1)), nullptr, Here), Return(Int(2))})));
		EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQ_RK, OP_JMP, OP_RET, OP_RET));
		EXPECT_EQ(body.Build.Code[0].a, negated ? 0 : CMP_CHECK);
		// With flag 0, the negated form takes the if branch and returns 1, and the plain form
		// returns 2.
		EXPECT_EQ(body.Run({VMValue(0)}).D, negated ? 1 : 2);
		EXPECT_EQ(body.Run({VMValue(1)}).D, negated ? 2 : 1);
	}
}

// Worked values: -7, -2.25, ~5 = -6, !5 = 0 and !0 = 1.
TEST_F(UnaryTest, NegatedAndNotValuesRun)
{
	struct Case
	{
		const char *what;
		PType *type;
		VMValue arg;
		FxExpression *(*make)(FxExpression *);
		int regtype;
		int d;
		double f;
	} cases[] = {
		{"-int", TypeSInt32, VMValue(7), [](FxExpression *x) -> FxExpression * { return new FxMinusSign(x); }, REGT_INT, -7, 0},
		{"-float", TypeFloat64, VMValue(2.25), [](FxExpression *x) -> FxExpression * { return new FxMinusSign(x); }, REGT_FLOAT, 0, -2.25},
		{"~int", TypeSInt32, VMValue(5), [](FxExpression *x) -> FxExpression * { return new FxUnaryNotBitwise(x); }, REGT_INT, -6, 0},
		{"!int", TypeSInt32, VMValue(5), [](FxExpression *x) -> FxExpression * { return new FxUnaryNotBoolean(x); }, REGT_INT, 0, 0},
		{"!zero", TypeSInt32, VMValue(0), [](FxExpression *x) -> FxExpression * { return new FxUnaryNotBoolean(x); }, REGT_INT, 1, 0},
	};
	for (const Case &c : cases)
	{
		// The return type follows the register kind read back, a float for REGT_FLOAT and an int
		// otherwise.
		FBody body({c.regtype == REGT_FLOAT ? static_cast<PType *>(TypeFloat64) : TypeSInt32});
		ASSERT_TRUE(body.Compile(Block({Return(c.make(Use(body.Arg(c.type, "x"))))}))) << c.what << body.Messages;
		FOutcome out = body.Run({c.arg}, c.regtype);
		if (c.regtype == REGT_FLOAT)
			EXPECT_EQ(out.F, c.f) << c.what;
		else
			EXPECT_EQ(out.D, c.d) << c.what;
	}

	FBody vec({TypeVector3});
	ASSERT_TRUE(vec.Compile(Block({Return(new FxMinusSign(Use(vec.Arg(TypeVector3, "v"))))})));
	// The three components are passed as three float arguments, and the result is read back as
	// three float registers in F2.
	FOutcome out = vec.Run({VMValue(1.0), VMValue(-2.0), VMValue(0.5)}, REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(out.F2[0], -1.0);
	EXPECT_EQ(out.F2[1], 2.0);
	EXPECT_EQ(out.F2[2], -0.5);
}

} // namespace
