// && and ||, with their folds and flattened chains, and the conditional.

#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_logical.h"
#include "codegen_body_testing.h"

namespace
{

// Resolves an expression in a fresh context of the DTestNode class. Printed output is captured
// into Messages, and the result is returned, null when resolving fails.
class LogicalTest : public CodegenTest
{
protected:
	FxExpression *Resolve(FxExpression *x)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	std::string Messages;
};

FxExpression *CodegenLogicalLeaf(PType *type, int reg = 0)
{
	return new FxRegisterLeaf(type, reg);
}

FxExpression *And(FxExpression *l, FxExpression *r)
{
	return new FxBinaryLogical(TK_AndAnd, l, r);
}

FxExpression *Or(FxExpression *l, FxExpression *r)
{
	return new FxBinaryLogical(TK_OrOr, l, r);
}

FxExpression *Bool(bool v)
{
	return new FxConstant(v, Here);
}

// Counts its calls when the code runs: an operand with an effect.
int Calls;

// Native that counts each call. When a result is requested, it sets the first one to 1 (true) and
// reports one result.
int CountCall(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	Calls++;
	if (numrets > 0)
		rets[0].SetInt(1);
	return numrets > 0 ? 1 : 0;
}

// A call of the counting native, returning true.
class FxCountingCall : public FxExpression
{
public:
	// Typed bool so it can stand as a logical operand. Emit calls the counting native with no
	// arguments and collects its single int result into a new register.
	FxCountingCall() : FxExpression(EFX_VMFunctionCall, Here) { ValueType = TypeBool; }
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		// The native is built once, on the first emit, and shared by every later call site.
		static VMNativeFunction *native = new VMNativeFunction(CountCall, FName("CountCall"));
		ExpEmit out(build, REGT_INT);
		// The call target comes from the address pool, with 0 arguments and 1 result. OP_RESULT
		// then moves that result into out.
		build->Emit(OP_CALL_K, int(build->GetConstantAddress(native, ATAG_OBJECT)), 0, 1);
		build->Emit(OP_RESULT, 0, REGT_INT, out.RegNumber);
		return out;
	}
};

TEST_F(LogicalTest, ConstantOperandsFold)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		// -1 means the constant operand drops out and only the leaf is left; any other value is
		// the folded result.
		int constant; // -1: the node is replaced by the named leaf
	} cases[] = {
		{"false && x", And(Bool(false), CodegenLogicalLeaf(TypeBool)), 0},
		{"x && false", And(CodegenLogicalLeaf(TypeBool), Bool(false)), 0},
		{"true && true", And(Bool(true), Bool(true)), 1},
		{"true && x", And(Bool(true), CodegenLogicalLeaf(TypeBool)), -1},
		{"x && true", And(CodegenLogicalLeaf(TypeBool), Bool(true)), -1},
		{"true || x", Or(Bool(true), CodegenLogicalLeaf(TypeBool)), 1},
		{"x || true", Or(CodegenLogicalLeaf(TypeBool), Bool(true)), 1},
		{"false || false", Or(Bool(false), Int(0)), 0},
		{"x || false", Or(CodegenLogicalLeaf(TypeBool), Bool(false)), -1},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what;
		EXPECT_EQ(out->ValueType, TypeBool) << c.what;
		if (c.constant >= 0)
		{
			ASSERT_TRUE(out->isConstant()) << c.what;
			EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, c.constant) << c.what;
		}
		else
		{
			// The leaf that survives is identified by its node kind, EFX_LocalVariable.
			EXPECT_EQ(out->Kind, EFX_LocalVariable) << c.what;
		}
		delete out;
	}
	// A non-bool operand left alone is converted to bool.
	FxExpression *out = Resolve(And(Bool(true), CodegenLogicalLeaf(TypeSInt32)));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(out->Kind, EFX_BoolCast);
	delete out;
}

// a && b and c && d merge into one four-operand && chain in source order. An && inside an || is
// not merged: it stays as the ||'s first operand.
TEST_F(LogicalTest, ChainsFlattenInSourceOrder)
{
	auto *a = CodegenLogicalLeaf(TypeBool, 0), *b = CodegenLogicalLeaf(TypeBool, 1), *c = CodegenLogicalLeaf(TypeBool, 2), *d = CodegenLogicalLeaf(TypeBool, 3);
	FxExpression *out = Resolve(And(And(a, b), And(c, d)));
	ASSERT_NE(out, nullptr);
	ASSERT_EQ(out->Kind, EFX_BinaryLogical);
	auto *chain = static_cast<FxBinaryLogical *>(out);
	EXPECT_THAT(std::vector<FxExpression *>(chain->Operands.begin(), chain->Operands.end()), testing::ElementsAre(a, b, c, d));
	delete out;

	out = Resolve(Or(And(CodegenLogicalLeaf(TypeBool, 0), CodegenLogicalLeaf(TypeBool, 1)), CodegenLogicalLeaf(TypeBool, 2)));
	ASSERT_NE(out, nullptr);
	auto *mixed = static_cast<FxBinaryLogical *>(out);
	ASSERT_EQ(mixed->Operands.Size(), 2u);
	EXPECT_EQ(mixed->Operands[0]->Kind, EFX_BinaryLogical);
	delete out;
}

// Each operand's OP_BEQ_RK falls through to a jump to the shared false load at 8. If all three are
// true, control reaches the true load at 6, which jumps past the false load.
TEST_F(LogicalTest, FailuresLandOnOneLoad)
{
	FBody body({TypeSInt32});
	auto *a = body.Arg(TypeBool, "a");
	auto *b = body.Arg(TypeBool, "b");
	auto *c = body.Arg(TypeBool, "c");
	ASSERT_TRUE(body.Compile(Block({Return(And(And(Use(a), Use(b)), Use(c)))})));
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQ_RK, OP_JMP, OP_BEQ_RK, OP_JMP, OP_BEQ_RK, OP_JMP, OP_LI, OP_JMP,
	                            OP_LI, OP_RET));
	for (unsigned jump : {1u, 3u, 5u})
		EXPECT_EQ(JumpTarget(body.Build, jump), 8);
	EXPECT_EQ(body.Build.Code[6].i16, 1);
	EXPECT_EQ(body.Build.Code[8].i16, 0);
	// bits holds a, b and c in its low three bits. Only bits == 7 (all true) gives 1.
	for (int bits = 0; bits < 8; ++bits)
	{
		const int expected = bits == 7 ? 1 : 0;
		EXPECT_EQ(body.Run({VMValue(bits & 1), VMValue((bits >> 1) & 1), VMValue((bits >> 2) & 1)}).D, expected);
	}

	FBody any({TypeSInt32});
	auto *x = any.Arg(TypeBool, "x");
	auto *y = any.Arg(TypeBool, "y");
	ASSERT_TRUE(any.Compile(Block({Return(Or(Use(x), Use(y)))})));
	for (int bits = 0; bits < 4; ++bits)
		EXPECT_EQ(any.Run({VMValue(bits & 1), VMValue(bits >> 1)}).D, bits != 0 ? 1 : 0);
}

// Folding by a constant keeps any call that comes before it, so the call's effect happens and the
// constant decides the result. A call after a deciding constant is dropped.
TEST_F(LogicalTest, ACallBeforeADecidingConstantStillRuns)
{
	// call() && false, call() || true: the call runs, the result is the
	// constant's.
	for (bool isor : {false, true})
	{
		FBody body({TypeSInt32});
		FxExpression *node = isor ? Or(new FxCountingCall, Bool(true)) : And(new FxCountingCall, Bool(false));
		ASSERT_TRUE(body.Compile(Block({Return(node)}))) << body.Messages;
		EXPECT_TRUE(WordsAreWellFormed(body.Build));
		Calls = 0;
		EXPECT_EQ(body.Run({}).D, isor ? 1 : 0);
		EXPECT_EQ(Calls, 2); // once per interpreter
	}
	// A call after a deciding constant is never made.
	FBody body({TypeSInt32});
	ASSERT_TRUE(body.Compile(Block({Return(And(Bool(false), new FxCountingCall))})));
	Calls = 0;
	EXPECT_EQ(body.Run({}).D, 0);
	EXPECT_EQ(Calls, 0);
}

// The two branches must have a common type. Same types stay as they are, mixed integers widen to
// SInt32, int with float gives Float64, and null takes the pointer's type on either side. String
// with int is refused with an error and a null result.
TEST_F(LogicalTest, ConditionalTypes)
{
	PType *object = NewPointer(RUNTIME_CLASS(DTestNode));
	struct Case
	{
		const char *what;
		FxExpression *t, *f;
		PType *type; // null: refused
	} cases[] = {
		{"same", CodegenLogicalLeaf(TypeString, 0), CodegenLogicalLeaf(TypeString, 1), TypeString},
		{"integers", CodegenLogicalLeaf(TypeUInt8, 0), CodegenLogicalLeaf(TypeSInt32, 1), TypeSInt32},
		{"numbers", CodegenLogicalLeaf(TypeSInt32, 0), CodegenLogicalLeaf(TypeFloat64, 1), TypeFloat64},
		{"pointer and null", CodegenLogicalLeaf(object, 0), new FxConstant(Here), object},
		{"null and pointer", new FxConstant(Here), CodegenLogicalLeaf(object, 0), object},
		{"string and int", CodegenLogicalLeaf(TypeString, 0), Int(1), nullptr},
	};
	for (const Case &c : cases)
	{
		// The condition is a bool leaf in register 5, so none of the cases is folded.
		FxExpression *out = Resolve(new FxConditional(CodegenLogicalLeaf(TypeBool, 5), c.t, c.f));
		if (c.type == nullptr)
		{
			EXPECT_EQ(out, nullptr) << c.what;
			EXPECT_NE(Messages.find("Incompatible types for ?: operator"), std::string::npos) << c.what;
			continue;
		}
		ASSERT_NE(out, nullptr) << c.what << Messages;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		delete out;
	}
}

// A constant condition still converts the chosen branch to the common type. Here 1 becomes the
// float 1.0. A false condition such as Int(0) keeps the leaf in register 1.
TEST_F(LogicalTest, ConstantConditionsConvertTheChosenBranch)
{
	// (true ? 1 : 2.5): the float result, as a variable condition gives.
	FxExpression *out = Resolve(new FxConditional(Bool(true), Int(1), new FxConstant(2.5, Here)));
	ASSERT_NE(out, nullptr);
	ASSERT_TRUE(out->isConstant());
	EXPECT_EQ(out->ValueType, TypeFloat64);
	EXPECT_EQ(static_cast<FxConstant *>(out)->value.Float, 1.0);
	delete out;

	out = Resolve(new FxConditional(Int(0), CodegenLogicalLeaf(TypeSInt32, 0), CodegenLogicalLeaf(TypeSInt32, 1)));
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(static_cast<FxRegisterLeaf *>(out)->Reg, 1);
	delete out;
}

TEST_F(LogicalTest, ConditionalCode)
{
	// flag ? 1 : 2
	FBody ints({TypeSInt32});
	auto *flag = ints.Arg(TypeBool, "flag");
	ASSERT_TRUE(ints.Compile(Block({Return(new FxConditional(Use(flag), Int(1), Int(2)))})));
	EXPECT_THAT(ints.Ops(), testing::ElementsAre(OP_BEQ_RK, OP_JMP, OP_LI, OP_JMP, OP_LI, OP_RET));
	// Both branch loads write the same register, which the return then reads.
	EXPECT_EQ(ints.Build.Code[2].a, ints.Build.Code[4].a);
	EXPECT_EQ(ints.Run({VMValue(1)}).D, 1);
	EXPECT_EQ(ints.Run({VMValue(0)}).D, 2);

	// flag ? x : y.5, with x an int variable: copied, converted.
	FBody mixed({TypeFloat64});
	auto *f = mixed.Arg(TypeBool, "flag");
	auto *x = mixed.Arg(TypeSInt32, "x");
	auto *y = mixed.Arg(TypeFloat64, "y");
	ASSERT_TRUE(mixed.Compile(Block({Return(new FxConditional(Use(f), Use(x), Use(y)))}))) << mixed.Messages;
	EXPECT_TRUE(WordsAreWellFormed(mixed.Build));
	EXPECT_EQ(mixed.Run({VMValue(1), VMValue(7), VMValue(2.5)}, REGT_FLOAT).F, 7.0);
	EXPECT_EQ(mixed.Run({VMValue(0), VMValue(7), VMValue(2.5)}, REGT_FLOAT).F, 2.5);

	// flag ? s : "none", with s a string variable copied first.
	FBody strings({TypeString});
	auto *g = strings.Arg(TypeBool, "flag");
	auto *s = strings.Arg(TypeString, "s");
	ASSERT_TRUE(strings.Compile(Block({Return(new FxConditional(Use(g), Use(s), new FxConstant(FString("none"), Here)))})));
	// The string variable is copied with OP_MOVS as the third instruction, into the register that
	// the "none" branch also fills.
	EXPECT_EQ(strings.Ops()[2], OP_MOVS);
	EXPECT_EQ(strings.Run({VMValue(1), VMValue("text")}, REGT_STRING).S, "text");
	EXPECT_EQ(strings.Run({VMValue(0), VMValue("text")}, REGT_STRING).S, "none");
}

} // namespace
