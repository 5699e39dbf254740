// Bit operators, shifts, concatenation and vector products.

#include "scripting/compiler/codegen_bitops.h"
#include "codegen_body_testing.h"

namespace
{

// Fixture for the bit-operator tests: Resolve keeps what resolution printed in Messages, and Error
// reads that text back as a single error.
class BitOpTest : public CodegenTest
{
protected:
	// A fresh context on DTestNode is built for each call. The decorate flag switches on DECORATE
	// rules: with them the Folds case 1.5 & 1 folds to 1, and without them the Errors case refuses
	// it with "Integer operand expected". The result is what the node's Resolve returns, null when
	// it failed, and Messages is replaced each time.
	FxExpression *Resolve(FxExpression *x, bool decorate = false)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), decorate);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	// Returns the text only when exactly one message was printed and it is an error. Otherwise it
	// returns the whole raw output in parentheses, so a failed comparison shows everything that
	// was printed, or "()" when nothing was.
	std::string Error()
	{
		auto messages = ParseMessages(Messages);
		return messages.size() == 1 && messages[0].Kind == "error" ? messages[0].Text : "(" + Messages + ")";
	}
	std::string Messages;
};

// A non-constant operand of the given type whose value sits in register reg, so Emit reads that
// register directly.
FxExpression *CodegenBitopsLeaf(PType *type, int reg = 0)
{
	return new FxRegisterLeaf(type, reg);
}

FxConstant *Str(const char *text)
{
	return new FxConstant(FString(text), Here);
}

// Every case must fold to a constant of type SInt32, even the unsigned one. 6 & 3 is 110 & 011 =
// 010 = 2. 1 << 33 gives 2 because the count is taken modulo 32 (33 & 31 = 1). -8 >>> 1 shifts in
// a zero bit: 0xFFFFFFF8 >> 1 = 2147483644. On UInt32 operands plain >> folds the same way.
TEST_F(BitOpTest, Folds)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		bool decorate;
		int value;
	} cases[] = {
		{"6 & 3", new FxBitOp('&', Int(6), Int(3)), false, 2},
		{"6 | 3", new FxBitOp('|', Int(6), Int(3)), false, 7},
		{"6 ^ 3", new FxBitOp('^', Int(6), Int(3)), false, 5},
		{"true & false", new FxBitOp('&', new FxConstant(true, Here), new FxConstant(false, Here)), false, 0},
		{"1.5 & 1 in DECORATE", new FxBitOp('&', new FxConstant(1.5, Here), Int(1)), true, 1},
		{"1 << 33", new FxShift(TK_LShift, Int(1), Int(33)), false, 2},
		{"-8 >> 1", new FxShift(TK_RShift, Int(-8), Int(1)), false, -4},
		{"-8 >>> 1", new FxShift(TK_URShift, Int(-8), Int(1)), false, 2147483644},
		{"uint >> is logical", new FxShift(TK_RShift, FxConstant::MakeTyped(TypeUInt32, -8, Here),
		                           FxConstant::MakeTyped(TypeUInt32, 1, Here)), false, 2147483644},
	};
	for (const Case &c : cases)
	{
		// Only out is deleted, because the node that Resolve returns is the one that survives
		// resolution.
		FxExpression *out = Resolve(c.node, c.decorate);
		// Appending Messages shows the printed reason when resolution returned null.
		ASSERT_NE(out, nullptr) << c.what << Messages;
		ASSERT_TRUE(out->isConstant()) << c.what;
		EXPECT_EQ(out->ValueType, TypeSInt32) << c.what;
		EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, c.value) << c.what;
		delete out;
	}
}

// Each case must resolve to null and print exactly one error, whose text is compared character for
// character with the expected message.
TEST_F(BitOpTest, Errors)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		const char *message;
	} cases[] = {
		{"1.5 & 1", new FxBitOp('&', new FxConstant(1.5, Here), Int(1)), "Integer operand expected"},
		{"string & 1", new FxBitOp('&', CodegenBitopsLeaf(TypeString), Int(1)), "Incompatible operands for bit operation"},
		{"x << 1.5", new FxShift(TK_LShift, CodegenBitopsLeaf(TypeSInt32), new FxConstant(1.5, Here)), "Integer operand expected"},
		{"name << 1", new FxShift(TK_LShift, CodegenBitopsLeaf(TypeName), Int(1)), "Incompatible operands for shift operation"},
		{"struct .. s", new FxConcat(CodegenBitopsLeaf(NewArray(TypeSInt32, 2)), Str("s")), "Invalid operand for string concatenation"},
		{"2D dot 3D", new FxDotCross(TK_Dot, CodegenBitopsLeaf(TypeVector2), CodegenBitopsLeaf(TypeVector3)), "Incompatible operants for dot-product"},
		{"2D cross 2D", new FxDotCross(TK_Cross, CodegenBitopsLeaf(TypeVector2), CodegenBitopsLeaf(TypeVector2)),
		    "Incompatible operants for cross-product"},
		{"float dot float", new FxDotCross(TK_Dot, CodegenBitopsLeaf(TypeFloat64), CodegenBitopsLeaf(TypeFloat64)),
		    "Incompatible operants for dot-product"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Resolve(c.node), nullptr) << c.what;
		EXPECT_EQ(Error(), c.message) << c.what;
	}
}

// Only the last emitted word is checked, because words before it may load constants. Mixed
// unsigned and signed operands give SInt32 and the arithmetic SRA, while two unsigned operands
// give SRL. A constant shift count is masked into the immediate: -1 becomes 31 and 300 becomes 12.
// A constant on the left of | takes the RK form with x in B, while a constant shifted value takes
// the KR form.
TEST_F(BitOpTest, EmittedForms)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		PType *type;
		int op, b, c; // of the last word; -1: a constant
	} cases[] = {
		{"bools", new FxBitOp('&', CodegenBitopsLeaf(TypeBool, 0), CodegenBitopsLeaf(TypeBool, 1)), TypeBool, OP_AND_RR, 0, 1},
		{"3 | x", new FxBitOp('|', Int(3), CodegenBitopsLeaf(TypeSInt32, 0)), TypeSInt32, OP_OR_RK, 0, -1},
		{"x ^ y", new FxBitOp('^', CodegenBitopsLeaf(TypeSInt32, 0), CodegenBitopsLeaf(TypeSInt32, 1)), TypeSInt32, OP_XOR_RR, 0, 1},
		{"u >> v", new FxShift(TK_RShift, CodegenBitopsLeaf(TypeUInt32, 0), CodegenBitopsLeaf(TypeUInt32, 1)), TypeUInt32, OP_SRL_RR, 0, 1},
		{"u >> x", new FxShift(TK_RShift, CodegenBitopsLeaf(TypeUInt32, 0), CodegenBitopsLeaf(TypeSInt32, 1)), TypeSInt32, OP_SRA_RR, 0, 1},
		{"x << 3", new FxShift(TK_LShift, CodegenBitopsLeaf(TypeSInt32, 0), Int(3)), TypeSInt32, OP_SLL_RI, 0, 3},
		{"x >> -1", new FxShift(TK_RShift, CodegenBitopsLeaf(TypeSInt32, 0), Int(-1)), TypeSInt32, OP_SRA_RI, 0, 31},
		{"x >>> 300", new FxShift(TK_URShift, CodegenBitopsLeaf(TypeSInt32, 0), Int(300)), TypeSInt32, OP_SRL_RI, 0, 300 & 31},
		{"1 << x", new FxShift(TK_LShift, Int(1), CodegenBitopsLeaf(TypeSInt32, 0)), TypeSInt32, OP_SLL_KR, -1, 0},
		{"2D dot 2D", new FxDotCross(TK_Dot, CodegenBitopsLeaf(TypeVector2, 0), CodegenBitopsLeaf(TypeVector2, 2)), TypeFloat64, OP_DOTV2, 0, 2},
		{"3D dot 3D", new FxDotCross(TK_Dot, CodegenBitopsLeaf(TypeVector3, 0), CodegenBitopsLeaf(TypeVector3, 3)), TypeFloat64, OP_DOTV3, 0, 3},
		{"3D cross 3D", new FxDotCross(TK_Cross, CodegenBitopsLeaf(TypeVector3, 0), CodegenBitopsLeaf(TypeVector3, 3)), TypeVector3, OP_CROSSV, 0, 3},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		// Registers 0 to 5 of every kind are taken before emitting, so the leaves' registers (up
		// to 3 for the vectors) stay owned and new temporaries come after them.
		VMFunctionBuilder build;
		for (int set = 0; set < 4; ++set)
			build.Registers[set].Get(6);
		out->Emit(&build);
		const VMOP &last = build.Code.Last();
		EXPECT_EQ(last.op, c.op) << c.what;
		if (c.b >= 0)
		{
			EXPECT_EQ(last.b, c.b) << c.what;
		}
		if (c.c >= 0)
		{
			EXPECT_EQ(last.c, c.c) << c.what;
		}
		delete out;
	}
}

// A name constant concatenated with a string constant folds into one string constant. Any other
// operand is converted at run time with the cast code of its type; bool, int and state label all
// share CAST_I2S.
TEST_F(BitOpTest, ConcatenationFoldsTextsAndConvertsTheRest)
{
	FxExpression *out = Resolve(new FxConcat(new FxConstant(FName("Concat"), Here), Str("enated")));
	ASSERT_NE(out, nullptr);
	ASSERT_TRUE(out->isConstant());
	EXPECT_STREQ(static_cast<FxConstant *>(out)->value.GetString().GetChars(), "Concatenated");
	delete out;

	struct Case
	{
		PType *type;
		int cast;
	} cases[] = {
		{TypeFloat64, CAST_F2S}, {TypeVector2, CAST_V22S}, {TypeVector3, CAST_V32S}, {TypeUInt32, CAST_U2S},
		{TypeName, CAST_N2S}, {TypeSound, CAST_SOUND2S}, {TypeColor, CAST_COLOR2S}, {TypeSpriteID, CAST_SPRITE2S},
		{TypeTextureID, CAST_TEXTURE2S}, {NewPointer(RUNTIME_CLASS(DTestNode)), CAST_P2S}, {TypeBool, CAST_I2S},
		{TypeSInt32, CAST_I2S}, {TypeStateLabel, CAST_I2S},
	};
	for (const Case &c : cases)
	{
		// With registers 0 to 5 taken, "v=" is loaded into register 6 and the leaf in register 0
		// is cast into register 7. ElementsAre then demands exactly one more word, which must be
		// the OP_CONCAT.
		out = Resolve(new FxConcat(Str("v="), CodegenBitopsLeaf(c.type, 0)));
		ASSERT_NE(out, nullptr) << c.type->DescriptiveName();
		VMFunctionBuilder build;
		for (int set = 0; set < 4; ++set)
			build.Registers[set].Get(6);
		out->Emit(&build);
		EXPECT_THAT(Decode(build), testing::ElementsAre(std::make_tuple(int(OP_LKS), 6, 0, 0),
		                               std::make_tuple(int(OP_CAST), 7, 0, c.cast), testing::_))
		    << c.type->DescriptiveName();
		EXPECT_EQ(build.Code.Last().op, OP_CONCAT);
		delete out;
	}
}

// The int constant 5 is not folded into the text: it is loaded with LK and cast at run time, so
// the result is "n=" then "5" then "0.50000".
TEST_F(BitOpTest, ConcatenationRuns)
{
	// "n=" .. 5 .. x, with x a float argument.
	FBody body({TypeString});
	auto *x = body.Arg(TypeFloat64, "x");
	ASSERT_TRUE(body.Compile(Block({Return(new FxConcat(new FxConcat(Str("n="), Int(5)), Use(x)))}))) << body.Messages;
	EXPECT_EQ(body.Ops()[0], OP_LKS);
	EXPECT_EQ(body.Ops()[1], OP_LK);
	EXPECT_EQ(body.Ops()[2], OP_CAST);
	// Floats print with the machine's five decimals.
	EXPECT_EQ(body.Run({VMValue(0.5)}, REGT_STRING).S, "n=50.50000");
}

// Each operator, value and count is compiled three ways: folded entirely, count constant with the
// value in a register, and value constant with the count in a register. All three must agree, so
// counts outside 0..31 (33, -1, 255, 300) wrap the same way at compile time and at run time.
TEST_F(BitOpTest, ShiftsRunAsTheyFold)
{
	const int values[] = {-8, 1, 0x40000000, -1};
	const int counts[] = {1, 31, 33, -1, 255, 300};
	for (int op : {int(TK_LShift), int(TK_RShift), int(TK_URShift)})
	{
		for (int v : values)
		{
			for (int n : counts)
			{
				FBody folded({TypeSInt32});
				ASSERT_TRUE(folded.Compile(Block({Return(new FxShift(op, Int(v), Int(n)))})));
				FBody computed({TypeSInt32});
				auto *x = computed.Arg(TypeSInt32, "x");
				ASSERT_TRUE(computed.Compile(Block({Return(new FxShift(op, Use(x), Int(n)))})));
				FBody counted({TypeSInt32});
				auto *y = counted.Arg(TypeSInt32, "y");
				ASSERT_TRUE(counted.Compile(Block({Return(new FxShift(op, Int(v), Use(y)))})));
				const int expected = folded.Run({}).D;
				EXPECT_EQ(computed.Run({VMValue(v)}).D, expected) << op << " " << v << " " << n;
				EXPECT_EQ(counted.Run({VMValue(n)}).D, expected) << op << " " << v << " " << n;
			}
		}
	}
}

// The six arguments fill a = (1,2,3) and b = (4,5,6). The dot product is 4 + 10 + 18 = 32, and the
// cross product is (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3).
TEST_F(BitOpTest, VectorProductsRun)
{
	FBody dot({TypeFloat64});
	auto *a = dot.Arg(TypeVector3, "a");
	auto *b = dot.Arg(TypeVector3, "b");
	ASSERT_TRUE(dot.Compile(Block({Return(new FxDotCross(TK_Dot, Use(a), Use(b)))})));
	const std::vector<VMValue> args = {VMValue(1.0), VMValue(2.0), VMValue(3.0), VMValue(4.0), VMValue(5.0), VMValue(6.0)};
	// Only the unchecked interpreter: the checked one reads the dot
	// product's single result register as a whole vector and refuses a
	// result in the last float register.
	VMSelectEngine(EngineUnchecked);
	EXPECT_EQ(Execute(dot.Impl, args, REGT_FLOAT).F, 32.0);

	FBody cross({TypeVector3});
	auto *c = cross.Arg(TypeVector3, "a");
	auto *d = cross.Arg(TypeVector3, "b");
	ASSERT_TRUE(cross.Compile(Block({Return(new FxDotCross(TK_Cross, Use(c), Use(d)))})));
	// REGT_MULTIREG3 asks for three float results, which are read back from F2.
	FOutcome out = cross.Run(args, REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(out.F2[0], -3.0);
	EXPECT_EQ(out.F2[1], 6.0);
	EXPECT_EQ(out.F2[2], -3.0);
}

} // namespace
