// The comparison operators: common types, folds, truth tests, the words
// they emit as values and as conditions, and folds that agree with the
// code.

#include <climits>
#include <cmath>

#include "objects/dthinker.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_unary.h"
#include "codegen_body_testing.h"

namespace
{

class CompareTest : public CodegenTest
{
protected:
	// Resolves with no function and DTestNode as the class, and keeps everything printed during
	// resolution in Messages.
	FxExpression *Resolve(FxExpression *x)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	// Gives the text only when exactly one error was printed. Otherwise it returns everything
	// printed, in brackets, so a mismatch shows what came out.
	std::string Error()
	{
		auto messages = ParseMessages(Messages);
		return messages.size() == 1 && messages[0].Kind == "error" ? messages[0].Text : "(" + Messages + ")";
	}
	std::string Messages;
};

// An operand already sitting in the given register, so emitting it adds no code.
FxExpression *CodegenCompareLeaf(PType *type, int reg = 0)
{
	return new FxRegisterLeaf(type, reg);
}

FxConstant *CodegenCompareNum(double v)
{
	return new FxConstant(v, Here);
}

FxConstant *CodegenCompareUInt(unsigned v)
{
	// The unsigned value is stored as an int with the same bits. For example, 4294967295u is held
	// as -1 and typed UInt32.
	return FxConstant::MakeTyped(TypeUInt32, int(v), Here);
}

FxConstant *CodegenCompareStr(const char *text)
{
	return new FxConstant(FString(text), Here);
}

FxExpression *Rel(int op, FxExpression *l, FxExpression *r)
{
	return new FxCompareRel(op, l, r);
}

FxExpression *Eq(int op, FxExpression *l, FxExpression *r)
{
	return new FxCompareEq(op, l, r);
}

// Every fold yields an SInt32 constant. The uint-with-int case is 0 because the mixed comparison
// is signed, so 4294967295 acts as -1.
TEST_F(CompareTest, Folds)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		// The <>= cases expect -1, 0 or 1, and a NaN operand gives 1.
		int value;
	} cases[] = {
		{"1 < 2", Rel('<', Int(1), Int(2)), 1},
		{"2 < 1", Rel('<', Int(2), Int(1)), 0},
		{"2.5 >= 2.5", Rel(TK_Geq, CodegenCompareNum(2.5), CodegenCompareNum(2.5)), 1},
		{"2 <= 1.5", Rel(TK_Leq, Int(2), CodegenCompareNum(1.5)), 0},
		{"strings", Rel('<', CodegenCompareStr("abc"), CodegenCompareStr("abd")), 1},
		{"strings by bytes", Rel('>', CodegenCompareStr("Z"), CodegenCompareStr("a")), 0},
		{"uint > uint", Rel('>', CodegenCompareUInt(4294967295u), CodegenCompareUInt(1)), 1},
		{"uint with int is signed", Rel('>', CodegenCompareUInt(4294967295u), Int(1)), 0},
		// As the code computes them: '>' and ">=" hold for a NaN.
		{"NaN > 1", Rel('>', CodegenCompareNum(NAN), CodegenCompareNum(1)), 1},
		{"NaN < 1", Rel('<', CodegenCompareNum(NAN), CodegenCompareNum(1)), 0},
		{"1 == 1", Eq(TK_Eq, Int(1), Int(1)), 1},
		{"1 != 1", Eq(TK_Neq, Int(1), Int(1)), 0},
		{"1 == 1.0", Eq(TK_Eq, Int(1), CodegenCompareNum(1.0)), 1},
		{"1.0 ~== 1.00001", Eq(TK_ApproxEq, CodegenCompareNum(1.0), CodegenCompareNum(1.00001)), 1},
		{"1.0 ~== 1.0001", Eq(TK_ApproxEq, CodegenCompareNum(1.0), CodegenCompareNum(1.0001)), 0},
		{"letter case ~==", Eq(TK_ApproxEq, CodegenCompareStr("Abc"), CodegenCompareStr("aBC")), 1},
		{"letter case ==", Eq(TK_Eq, CodegenCompareStr("Abc"), CodegenCompareStr("aBC")), 0},
		{"name and string", Eq(TK_Eq, new FxConstant(FName("CompareName"), Here), CodegenCompareStr("comparename")), 1},
		{"two classes", Eq(TK_Eq, new FxConstant(RUNTIME_CLASS(DTestNode), NewClassPointer(RUNTIME_CLASS(DObject)), Here),
		                     new FxConstant(RUNTIME_CLASS(DTestNodeA), NewClassPointer(RUNTIME_CLASS(DObject)), Here)), 0},
		{"1 <>= 2", new FxLtGtEq(Int(1), Int(2)), -1},
		{"2 <>= 2", new FxLtGtEq(Int(2), Int(2)), 0},
		{"3 <>= 2", new FxLtGtEq(Int(3), CodegenCompareNum(2)), 1},
		{"NaN <>= 2", new FxLtGtEq(CodegenCompareNum(NAN), CodegenCompareNum(2)), 1},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		ASSERT_TRUE(out->isConstant()) << c.what;
		EXPECT_EQ(out->ValueType, TypeSInt32) << c.what;
		EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, c.value) << c.what;
		// The resolved node belongs to the test once it is returned.
		delete out;
	}
}

TEST_F(CompareTest, Errors)
{
	PType *nodes = NewPointer(RUNTIME_CLASS(DTestNode));
	PType *thinkers = NewPointer(RUNTIME_CLASS(DTestThinker));
	// A one-field struct shows that struct values cannot be compared.
	auto *pair = new PStruct(FName("ComparePair"));
	pair->AddField(FName("A"), TypeSInt32);
	struct Case
	{
		const char *what;
		FxExpression *node;
		const char *message;
	} cases[] = {
		// A number is not converted to a string.
		{"\"10\" < 9", Rel('<', CodegenCompareStr("10"), Int(9)), "Cannot convert to string"},
		{"name < 1", Rel('<', CodegenCompareLeaf(TypeName), Int(1)), "Incompatible operands for relative comparison"},
		{"unrelated classes", Eq(TK_Eq, CodegenCompareLeaf(nodes, 0), CodegenCompareLeaf(thinkers, 1)), "Incompatible operands for == comparison"},
		{"~== on ints", Eq(TK_ApproxEq, CodegenCompareLeaf(TypeSInt32, 0), CodegenCompareLeaf(TypeSInt32, 1)),
		    "Incompatible operands for ~== comparison"},
		{"structs", Eq(TK_Neq, CodegenCompareLeaf(pair, 0), CodegenCompareLeaf(pair, 1)), "Incompatible operands for != comparison"},
		{"string and int", Eq(TK_Eq, CodegenCompareLeaf(TypeString), Int(1)), "Incompatible operands for == comparison"},
		{"<>= of strings", new FxLtGtEq(CodegenCompareStr("a"), CodegenCompareStr("b")), "<>= expects two numeric operands"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Resolve(c.node), nullptr) << c.what;
		EXPECT_EQ(Error(), c.message) << c.what;
	}
}

TEST_F(CompareTest, RelatedPointersCompare)
{
	// A pointer to a subclass compares with a pointer to its base, and the result is a bool.
	FxExpression *out = Resolve(Eq(TK_Eq, CodegenCompareLeaf(NewPointer(RUNTIME_CLASS(DTestNodeA)), 0), CodegenCompareLeaf(NewPointer(RUNTIME_CLASS(DTestNode)), 1)));
	ASSERT_NE(out, nullptr) << Messages;
	EXPECT_EQ(out->ValueType, TypeBool);
	delete out;
}

// A comparison with zero or null resolves into a truth test. == becomes a not and != becomes a
// bool cast, whichever side the zero is on. ~== and the empty string keep the binary form.
TEST_F(CompareTest, ComparisonsWithZeroAreTruthTests)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		EFxType kind;
	} cases[] = {
		{"x == 0", Eq(TK_Eq, CodegenCompareLeaf(TypeSInt32), Int(0)), EFX_UnaryNotBoolean},
		{"0 != x", Eq(TK_Neq, Int(0), CodegenCompareLeaf(TypeSInt32)), EFX_BoolCast},
		{"f == 0.0", Eq(TK_Eq, CodegenCompareLeaf(TypeFloat64), CodegenCompareNum(0.0)), EFX_UnaryNotBoolean},
		{"p != null", Eq(TK_Neq, CodegenCompareLeaf(NewPointer(RUNTIME_CLASS(DTestNode))), new FxConstant(Here)), EFX_BoolCast},
		{"f ~== 0.0 stays", Eq(TK_ApproxEq, CodegenCompareLeaf(TypeFloat64), CodegenCompareNum(0.0)), EFX_Binary},
		{"s == \"\" stays", Eq(TK_Eq, CodegenCompareLeaf(TypeString), CodegenCompareStr("")), EFX_Binary},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		EXPECT_EQ(out->Kind, c.kind) << c.what;
		EXPECT_EQ(out->ValueType, TypeBool) << c.what;
		delete out;
	}
}

TEST_F(CompareTest, EmittedWords)
{
	// Variables: x in register 0 and y in register 1 of their set; values
	// materialise 0 or 1 around the compare.
	struct Case
	{
		// Inverted compares use CMP_CHECK. For example, x > 5 is BLE with the check set, and s > t
		// is CMPS LE with the check set. A constant on the left of == is swapped to the right. A
		// name compared with a string becomes a constant name compare.
		const char *what;
		FxExpression *node;
		int op, a, b, c; // the compare; -1: a constant
	} cases[] = {
		{"x > 5", Rel('>', CodegenCompareLeaf(TypeSInt32, 0), Int(5)), OP_BLE_RK, CMP_CHECK, 0, -1},
		{"x < y", Rel('<', CodegenCompareLeaf(TypeSInt32, 0), CodegenCompareLeaf(TypeSInt32, 1)), OP_BLT_RR, 0, 0, 1},
		{"2 < x", Rel('<', Int(2), CodegenCompareLeaf(TypeSInt32, 0)), OP_BLT_KR, 0, -1, 0},
		{"x >= y", Rel(TK_Geq, CodegenCompareLeaf(TypeSInt32, 0), CodegenCompareLeaf(TypeSInt32, 1)), OP_BLT_RR, CMP_CHECK, 0, 1},
		{"u < v", Rel('<', CodegenCompareLeaf(TypeUInt32, 0), CodegenCompareLeaf(TypeUInt32, 1)), OP_BLTU_RR, 0, 0, 1},
		{"u <= x", Rel(TK_Leq, CodegenCompareLeaf(TypeUInt32, 0), CodegenCompareLeaf(TypeSInt32, 1)), OP_BLE_RR, 0, 0, 1},
		{"f <= 2.0", Rel(TK_Leq, CodegenCompareLeaf(TypeFloat64, 0), CodegenCompareNum(2.0)), OP_BLEF_RK, 0, 0, -1},
		{"s < \"b\"", Rel('<', CodegenCompareLeaf(TypeString, 0), CodegenCompareStr("b")), OP_CMPS, CMP_LT | CMP_KONST_C, 0, -1},
		{"s > t", Rel('>', CodegenCompareLeaf(TypeString, 0), CodegenCompareLeaf(TypeString, 1)), OP_CMPS, CMP_LE | CMP_CHECK, 0, 1},
		{"5 == x", Eq(TK_Eq, Int(5), CodegenCompareLeaf(TypeSInt32, 0)), OP_BEQ_RK, 0, 0, -1},
		{"x != y", Eq(TK_Neq, CodegenCompareLeaf(TypeSInt32, 0), CodegenCompareLeaf(TypeSInt32, 1)), OP_BEQ_RR, CMP_CHECK, 0, 1},
		{"v == w", Eq(TK_Eq, CodegenCompareLeaf(TypeVector3, 0), CodegenCompareLeaf(TypeVector3, 3)), OP_BEQV3_R, 0, 0, 3},
		{"v ~== w", Eq(TK_ApproxEq, CodegenCompareLeaf(TypeVector2, 0), CodegenCompareLeaf(TypeVector2, 2)), OP_BEQV2_R, CMP_APPROX, 0, 2},
		{"f ~== 1.0", Eq(TK_ApproxEq, CodegenCompareLeaf(TypeFloat64, 0), CodegenCompareNum(1.0)), OP_BEQF_RK, CMP_APPROX, 0, -1},
		{"s ~== t", Eq(TK_ApproxEq, CodegenCompareLeaf(TypeString, 0), CodegenCompareLeaf(TypeString, 1)), OP_CMPS, CMP_EQ | CMP_APPROX, 0, 1},
		{"n == \"x\"", Eq(TK_Eq, CodegenCompareLeaf(TypeName, 0), CodegenCompareStr("x")), OP_BEQ_RK, 0, 0, -1},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		// Each case is emitted twice: once as a value and once as a condition that jumps when
		// false.
		for (bool value : {true, false})
		{
			VMFunctionBuilder build;
			// Six registers are taken in each of the four sets, so the leaves' registers 0 to 3
			// are in use and new results land beyond them.
			for (int set = 0; set < 4; ++set)
				build.Registers[set].Get(6);
			TArray<unsigned> yes, no;
			if (value)
			{
				ExpEmit result = out->Emit(&build);
				// The value form is four words: LI result 0, the compare, JMP over one word, and
				// LI 1.
				ASSERT_EQ(build.Code.Size(), 4u) << c.what;
				EXPECT_EQ(Decode(build)[0], std::make_tuple(int(OP_LI), int(result.RegNumber), 0, 0)) << c.what;
				EXPECT_EQ(build.Code[2].op, OP_JMP);
				EXPECT_EQ(build.Code[2].i24(), 1);
				EXPECT_EQ(build.Code[3].op, OP_LI);
				EXPECT_EQ(build.Code[3].i16, 1);
			}
			else
			{
				out->EmitCompare(&build, false, yes, no);
				ASSERT_EQ(build.Code.Size(), 2u) << c.what;
				// The condition form is the compare and a jump, and the jump at index 1 is listed
				// for patching.
				EXPECT_THAT(no, testing::ElementsAre(1u));
			}
			// The compare is word 1 in the value form and word 0 in the condition form.
			const VMOP &cmp = build.Code[value ? 1 : 0];
			EXPECT_EQ(cmp.op, c.op) << c.what;
			EXPECT_EQ(cmp.a, c.a) << c.what;
			// A -1 field holds a constant index and is not checked.
			if (c.b >= 0)
			{
				EXPECT_EQ(cmp.b, c.b) << c.what;
			}
			if (c.c >= 0)
			{
				EXPECT_EQ(cmp.c, c.c) << c.what;
			}
		}
		delete out;
	}
}

TEST_F(CompareTest, ThreeWayCode)
{
	FBody body({TypeSInt32});
	auto *a = body.Arg(TypeFloat64, "a");
	auto *b = body.Arg(TypeFloat64, "b");
	ASSERT_TRUE(body.Compile(Block({Return(new FxLtGtEq(Use(a), Use(b)))}))) << body.Messages;
	// Two float compares split the result into -1, 0 and 1 through jumps, ending in one return.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LI, OP_BLTF_RR, OP_JMP, OP_LI, OP_JMP, OP_BLEF_RR, OP_JMP, OP_LI, OP_RET));
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	struct Case
	{
		double a, b;
		int result;
	} cases[] = {{1, 2, -1}, {2, 2, 0}, {3, 2, 1}, {NAN, 2, 1}};
	for (const Case &c : cases)
		EXPECT_EQ(body.Run({VMValue(c.a), VMValue(c.b)}).D, c.result) << c.a << " " << c.b;
}

TEST_F(CompareTest, ConditionsBranch)
{
	// if (x > 5 && ...) written as if (x > 5) return 1; return 0; and with
	// the comparison inverted by a not.
	for (bool negated : {false, true})
	{
		FBody body({TypeSInt32});
		auto *x = body.Arg(TypeSInt32, "x");
		FxExpression *cond = Rel('>', Use(x), Int(5));
		if (negated)
			cond = new FxUnaryNotBoolean(cond);
		ASSERT_TRUE(body.Compile(Block({new FxIfStatement(cond, Return(Int(1)), nullptr, Here), Return(Int(0))})));
		EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BLE_RK, OP_JMP, OP_RET, OP_RET));
		// Both forms emit the same BLE_RK. The not only clears CMP_CHECK, so the sense of the
		// branch flips.
		EXPECT_EQ(body.Build.Code[0].a, negated ? 0 : CMP_CHECK);
		// x = 6 passes x > 5, and x = 5 does not.
		EXPECT_EQ(body.Run({VMValue(6)}).D, negated ? 0 : 1);
		EXPECT_EQ(body.Run({VMValue(5)}).D, negated ? 1 : 0);
	}
}

// One operand: its type and value.
struct CodegenCompareFOperand
{
	PType *Type;
	double Value;

	FxExpression *Constant() const
	{
		// A float operand becomes a double constant. Other types are narrowed through int64_t, so
		// 4294967295.0 becomes the 32-bit pattern of -1 typed UInt32.
		if (Type == TypeFloat64)
			return new FxConstant(Value, Here);
		return FxConstant::MakeTyped(Type, int(int64_t(Value)), Here);
	}
	// The run-time argument uses the same conversion, so the folded code and the run code see the
	// same bits.
	VMValue Argument() const { return Type == TypeFloat64 ? VMValue(Value) : VMValue(int(int64_t(Value))); }
};

// Every operator is tried on every pair, folded from constants and run from arguments, and the two
// results must be equal.
TEST_F(CompareTest, FoldsComputeWhatTheCodeComputes)
{
	const CodegenCompareFOperand nan{TypeFloat64, NAN}, one{TypeFloat64, 1.0}, two{TypeFloat64, 2.0};
	const CodegenCompareFOperand umax{TypeUInt32, 4294967295.0}, u1{TypeUInt32, 1}, im1{TypeSInt32, -1}, i1{TypeSInt32, 1};
	const int ops[] = {'<', '>', TK_Leq, TK_Geq, TK_Eq, TK_Neq, TK_LtGtEq};
	// The pairs cover NaN on either side, unsigned extremes and mixed signs.
	const std::pair<CodegenCompareFOperand, CodegenCompareFOperand> pairs[] = {
		{nan, one}, {one, nan}, {one, two}, {two, two}, {umax, u1}, {u1, umax}, {umax, im1}, {im1, u1}, {i1, im1},
	};
	for (int op : ops)
	{
		for (const auto &[left, right] : pairs)
		{
			// Builds the node for the current operator. <>=, ==/!= and the relative operators each
			// have their own node type.
			auto make = [&](FxExpression *l, FxExpression *r) -> FxExpression * {
				if (op == TK_LtGtEq)
					return new FxLtGtEq(l, r);
				if (op == TK_Eq || op == TK_Neq)
					return new FxCompareEq(op, l, r);
				return new FxCompareRel(op, l, r);
			};
			// Constant operands, so the whole comparison folds before any code is built.
			FBody folded({TypeSInt32});
			ASSERT_TRUE(folded.Compile(Block({Return(make(left.Constant(), right.Constant()))})));
			// The same comparison on arguments, so the generated compare words decide the result.
			FBody computed({TypeSInt32});
			auto *l = computed.Arg(left.Type, "l");
			auto *r = computed.Arg(right.Type, "r");
			ASSERT_TRUE(computed.Compile(Block({Return(make(Use(l), Use(r)))})));
			EXPECT_EQ(folded.Run({}).D, computed.Run({left.Argument(), right.Argument()}).D)
			    << op << " " << left.Value << " " << right.Value;
		}
	}
}

} // namespace
