// Operand promotion and the arithmetic operators: types, folds, errors,
// emitted words, and folds that agree with the code run on variables.

#include <climits>
#include <cmath>

#include "actors/states.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "textures/textures.h"
#include "codegen_body_testing.h"

namespace
{

class ArithmeticTest : public CodegenTest
{
protected:
	// Resolves against DTestNode. The decorate flag goes into the compile context, and everything
	// printed during Resolve is kept in Messages.
	FxExpression *Resolve(FxExpression *x, bool decorate = false)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), decorate);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	// The one error the last Resolve reported.
	std::string Error()
	{
		auto messages = ParseMessages(Messages);
		// Only a single message that is an error gives its text. Anything else returns all output
		// in parentheses, so a mismatch shows what was printed.
		return messages.size() == 1 && messages[0].Kind == "error" ? messages[0].Text : "(" + Messages + ")";
	}
	std::string Messages;
};

FxExpression *Leaf(PType *type, int reg = 0)
{
	// A register operand of the given type. It is not constant, so nothing folds and the emitted
	// words use its register number.
	return new FxRegisterLeaf(type, reg);
}

const ExpVal &ValueOf(FxExpression *x)
{
	// Valid only for a constant; Folds checks isConstant before calling it.
	return static_cast<FxConstant *>(x)->value;
}

FxConstant *UInt(unsigned v)
{
	// The value is kept as its int bit pattern with the unsigned type: 4294967295u is stored as
	// int -1 typed TypeUInt32.
	return FxConstant::MakeTyped(TypeUInt32, int(v), Here);
}

FxConstant *Num(double v)
{
	return new FxConstant(v, Here);
}

// Promote on its own.
class FxPromoted : public FxBinary
{
public:
	// The '&' only satisfies FxBinary. Resolve resolves both sides and promotes, nothing else, so
	// Promote's types and casts show on their own.
	FxPromoted(FxExpression *l, FxExpression *r, bool forceint) : FxBinary('&', l, r), ForceInt(forceint) {}
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		// A refused promotion returns null after printing its error.
		if (!ResolveLR(ctx) || !Promote(ctx, ForceInt))
			return nullptr;
		return this;
	}
	bool ForceInt;
};

TEST_F(ArithmeticTest, Promote)
{
	struct Case
	{
		PType *left, *right;
		bool forceint, decorate;
		PType *type;          // null: refused
		EFxType leftkind, rightkind; // after the conversions
	} cases[] = {
		{TypeUInt32, TypeUInt32, false, false, TypeUInt32, EFX_LocalVariable, EFX_LocalVariable},
		{TypeUInt32, TypeSInt32, false, false, TypeSInt32, EFX_LocalVariable, EFX_LocalVariable},
		{TypeBool, TypeSInt8, false, false, TypeSInt32, EFX_LocalVariable, EFX_LocalVariable},
		{TypeSInt32, TypeFloat64, false, false, TypeFloat64, EFX_FloatCast, EFX_LocalVariable},
		{TypeFloat64, TypeUInt16, false, false, TypeFloat64, EFX_LocalVariable, EFX_FloatCast},
		{TypeFloat64, TypeFloat64, false, false, TypeFloat64, EFX_LocalVariable, EFX_LocalVariable},
		{TypeFloat64, TypeSInt32, true, false, nullptr, EFX_LocalVariable, EFX_LocalVariable},
		{TypeFloat64, TypeFloat64, true, true, TypeSInt32, EFX_IntCast, EFX_IntCast},
	};
	// Int with float casts the int side to float. Bool with sint8 widens to sint32, and uint32
	// with sint32 gives sint32. With forceint, float operands are refused outside decorate, but
	// inside it both are cast to int.
	for (const Case &c : cases)
	{
		auto *node = new FxPromoted(Leaf(c.left), Leaf(c.right), c.forceint);
		FxExpression *out = Resolve(node, c.decorate);
		if (c.type == nullptr)
		{
			EXPECT_EQ(out, nullptr);
			EXPECT_EQ(Error(), "Integer operand expected");
			continue;
		}
		ASSERT_EQ(out, node);
		EXPECT_EQ(node->ValueType, c.type) << c.left->DescriptiveName() << " " << c.right->DescriptiveName();
		EXPECT_EQ(node->Left->Kind, c.leftkind);
		EXPECT_EQ(node->Right->Kind, c.rightkind);
		EXPECT_EQ(Messages, "");
		delete node;
	}
}

//==========================================================================
//
// Folds and errors
//
//==========================================================================

TEST_F(ArithmeticTest, Folds)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		PType *type;
		int i;
		double f;
	} cases[] = {
		{"2 + 3", new FxAddSub('+', Int(2), Int(3)), TypeSInt32, 5, 0},
		{"2 + 0.5", new FxAddSub('+', Int(2), Num(0.5)), TypeFloat64, 0, 2.5},
		{"max + 1", new FxAddSub('+', Int(INT_MAX), Int(1)), TypeSInt32, INT_MIN, 0},
		{"5 - 7", new FxAddSub('-', Int(5), Int(7)), TypeSInt32, -2, 0},
		{"1.5 - 0.25", new FxAddSub('-', Num(1.5), Num(0.25)), TypeFloat64, 0, 1.25},
		{"3 * 4", new FxMulDiv('*', Int(3), Int(4)), TypeSInt32, 12, 0},
		{"65536 * 65536", new FxMulDiv('*', Int(65536), Int(65536)), TypeSInt32, 0, 0},
		{"7 / 2", new FxMulDiv('/', Int(7), Int(2)), TypeSInt32, 3, 0},
		{"-7 / 2", new FxMulDiv('/', Int(-7), Int(2)), TypeSInt32, -3, 0},
		{"-7 % 2", new FxMulDiv('%', Int(-7), Int(2)), TypeSInt32, -1, 0},
		{"7.5 % 2.0", new FxMulDiv('%', Num(7.5), Num(2.0)), TypeFloat64, 0, 1.5},
		// Floored, as the machine computes it.
		{"-7.5 % 2.0", new FxMulDiv('%', Num(-7.5), Num(2.0)), TypeFloat64, 0, 0.5},
		{"7.5 % -2.0", new FxMulDiv('%', Num(7.5), Num(-2.0)), TypeFloat64, 0, -0.5},
		// Unsigned operands divide unsigned.
		{"4294967295u / 2", new FxMulDiv('/', UInt(4294967295u), UInt(2)), TypeSInt32, 2147483647, 0},
		{"4294967295u % 10", new FxMulDiv('%', UInt(4294967295u), UInt(10)), TypeSInt32, 5, 0},
		{"min / -1", new FxMulDiv('/', Int(INT_MIN), Int(-1)), TypeSInt32, INT_MIN, 0},
		{"min % -1", new FxMulDiv('%', Int(INT_MIN), Int(-1)), TypeSInt32, 0, 0},
		{"2 ** 10", new FxPow(Int(2), Int(10)), TypeFloat64, 0, 1024.0},
	};
	// Each case must fold to a constant. Integers wrap: INT_MAX + 1 gives INT_MIN and 65536 ×
	// 65536 gives 0. Integer division truncates, so -7 / 2 is -3 and -7 % 2 is -1. INT_MIN / -1
	// folds to INT_MIN and INT_MIN % -1 to 0. Powers are always float.
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		ASSERT_TRUE(out->isConstant()) << c.what;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		// Float results are compared through Float, all others through Int.
		if (c.type == TypeFloat64)
			EXPECT_EQ(ValueOf(out).Float, c.f) << c.what;
		else
			EXPECT_EQ(ValueOf(out).Int, c.i) << c.what;
		delete out;
	}
}

TEST_F(ArithmeticTest, Errors)
{
	auto *untyped = new FxRegisterLeaf(TypeSInt32, 0);
	struct Case
	{
		const char *what;
		FxExpression *node;
		const char *message;
	} cases[] = {
		{"1 / 0", new FxMulDiv('/', Int(1), Int(0)), "Division by 0"},
		{"1 % 0", new FxMulDiv('%', Int(1), Int(0)), "Division by 0"},
		{"1.0 % 0.0", new FxMulDiv('%', Num(1.0), Num(0.0)), "Division by 0"},
		{"no type", new FxMulDiv('*', untyped, Int(2)), "ValueType not set"},
		{"vector % 2", new FxMulDiv('%', Leaf(TypeVector3), Int(2)), "Incompatible operands for modulus"},
		{"vector / vector", new FxMulDiv('/', Leaf(TypeVector2), Leaf(TypeVector2)), "Incompatible operands for division"},
		{"vector * vector", new FxMulDiv('*', Leaf(TypeVector2), Leaf(TypeVector2)), "Incompatible operands for multiplication"},
		{"2 / vector", new FxMulDiv('/', Int(2), Leaf(TypeVector2)), "Incompatible operands for division"},
		{"string * 2", new FxMulDiv('*', Leaf(TypeString), Int(2)), "Incompatible operands for multiplication"},
		{"string % 2", new FxMulDiv('%', Leaf(TypeString), Int(2)), "Incompatible operands for modulus"},
		{"2D + 3D", new FxAddSub('+', Leaf(TypeVector2), Leaf(TypeVector3)), "Incompatible operands for addition"},
		{"2D - 3D", new FxAddSub('-', Leaf(TypeVector2), Leaf(TypeVector3)), "Incompatible operands for subtraction"},
		{"string + 1", new FxAddSub('+', Leaf(TypeString), Int(1)), "Incompatible operands for addition"},
		{"2 + state", new FxAddSub('+', Int(2), Leaf(TypeState)), "Incompatible operands for addition"},
		{"state - 2", new FxAddSub('-', Leaf(TypeState), Int(2)), "Incompatible operands for subtraction"},
		{"constant state + 2", new FxAddSub('+', new FxConstant(static_cast<FState *>(nullptr), Here), Int(2)),
		    "Incompatible operands for addition"},
		{"string ** 2", new FxPow(Leaf(TypeString), Int(2)), "Numeric type expected"},
	};
	// The leaf is built typed and then stripped, so the "no type" case reaches Resolve with a null
	// ValueType.
	untyped->ValueType = nullptr;
	for (const Case &c : cases)
	{
		// Every case must fail with exactly one error, the expected text.
		EXPECT_EQ(Resolve(c.node), nullptr) << c.what;
		EXPECT_EQ(Error(), c.message) << c.what;
	}
}

//==========================================================================
//
// Emission
//
//==========================================================================

TEST_F(ArithmeticTest, EmittedForms)
{
	// Variables: x in register 0 and y in register 1 of their set.
	struct Case
	{
		const char *what;
		FxExpression *node;
		std::vector<int> ops;
		int b, c;        // of the last word; -1: a constant, checked by value
		double konst;    // the constant's value when b or c is -1
	} cases[] = {
		{"x + y", new FxAddSub('+', Leaf(TypeSInt32, 0), Leaf(TypeSInt32, 1)), {OP_ADD_RR}, 0, 1, 0},
		{"1 + x", new FxAddSub('+', Int(1), Leaf(TypeSInt32, 0)), {OP_ADD_RK}, 0, -1, 1},
		{"x - 1", new FxAddSub('-', Leaf(TypeSInt32, 0), Int(1)), {OP_SUB_RK}, 0, -1, 1},
		{"1 - x", new FxAddSub('-', Int(1), Leaf(TypeSInt32, 0)), {OP_SUB_KR}, -1, 0, 1},
		{"f + 0.5", new FxAddSub('+', Leaf(TypeFloat64, 0), Num(0.5)), {OP_ADDF_RK}, 0, -1, 0.5},
		{"0.5 - f", new FxAddSub('-', Num(0.5), Leaf(TypeFloat64, 0)), {OP_SUBF_KR}, -1, 0, 0.5},
		{"f - g", new FxAddSub('-', Leaf(TypeFloat64, 0), Leaf(TypeFloat64, 1)), {OP_SUBF_RR}, 0, 1, 0},
		{"x + f", new FxAddSub('+', Leaf(TypeSInt32, 0), Leaf(TypeFloat64, 1)), {OP_CAST, OP_ADDF_RR}, 6, 1, 0},
		{"u + v", new FxAddSub('+', Leaf(TypeUInt32, 0), Leaf(TypeUInt32, 1)), {OP_ADD_RR}, 0, 1, 0},
		{"2D + 2D", new FxAddSub('+', Leaf(TypeVector2, 0), Leaf(TypeVector2, 3)), {OP_ADDV2}, 0, 3, 0},
		{"3D - 3D", new FxAddSub('-', Leaf(TypeVector3, 0), Leaf(TypeVector3, 3)), {OP_SUBV3}, 0, 3, 0},
		{"x * 3", new FxMulDiv('*', Leaf(TypeSInt32, 0), Int(3)), {OP_MUL_RK}, 0, -1, 3},
		{"3 * x", new FxMulDiv('*', Int(3), Leaf(TypeSInt32, 0)), {OP_MUL_RK}, 0, -1, 3},
		{"f * g", new FxMulDiv('*', Leaf(TypeFloat64, 0), Leaf(TypeFloat64, 1)), {OP_MULF_RR}, 0, 1, 0},
		{"x / 3", new FxMulDiv('/', Leaf(TypeSInt32, 0), Int(3)), {OP_DIV_RK}, 0, -1, 3},
		{"3 / x", new FxMulDiv('/', Int(3), Leaf(TypeSInt32, 0)), {OP_DIV_KR}, -1, 0, 3},
		{"u / v", new FxMulDiv('/', Leaf(TypeUInt32, 0), Leaf(TypeUInt32, 1)), {OP_DIVU_RR}, 0, 1, 0},
		{"u % 3u", new FxMulDiv('%', Leaf(TypeUInt32, 0), UInt(3)), {OP_MODU_RK}, 0, -1, 3},
		{"x % y", new FxMulDiv('%', Leaf(TypeSInt32, 0), Leaf(TypeSInt32, 1)), {OP_MOD_RR}, 0, 1, 0},
		{"2.0 % f", new FxMulDiv('%', Num(2.0), Leaf(TypeFloat64, 0)), {OP_MODF_KR}, -1, 0, 2},
		{"f / g", new FxMulDiv('/', Leaf(TypeFloat64, 0), Leaf(TypeFloat64, 1)), {OP_DIVF_RR}, 0, 1, 0},
		{"3D * 2", new FxMulDiv('*', Leaf(TypeVector3, 0), Int(2)), {OP_MULV3_K}, 0, -1, 2},
		{"2 * 3D", new FxMulDiv('*', Int(2), Leaf(TypeVector3, 0)), {OP_MULV3_K}, 0, -1, 2},
		{"2D * f", new FxMulDiv('*', Leaf(TypeVector2, 0), Leaf(TypeFloat64, 2)), {OP_MULV2_R}, 0, 2, 0},
		{"2D / 2", new FxMulDiv('/', Leaf(TypeVector2, 0), Int(2)), {OP_DIVV2_K}, 0, -1, 2},
		{"3D / f", new FxMulDiv('/', Leaf(TypeVector3, 0), Leaf(TypeFloat64, 3)), {OP_DIVV3_R}, 0, 3, 0},
		{"f ** 2", new FxPow(Leaf(TypeFloat64, 0), Int(2)), {OP_POWF_RK}, 0, -1, 2},
		{"2 ** f", new FxPow(Int(2), Leaf(TypeFloat64, 0)), {OP_POWF_KR}, -1, 0, 2},
		{"x ** y", new FxPow(Leaf(TypeSInt32, 0), Leaf(TypeSInt32, 1)), {OP_CAST, OP_CAST, OP_POWF_RR}, 6, 7, 0},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		ASSERT_NE(out, nullptr) << c.what << Messages;
		VMFunctionBuilder build;
		// Registers 0 to 5 of every set are taken, so the leaves' registers stay theirs and
		// temporaries start at 6. The int operands cast for "x + f" and "x ** y" therefore land in
		// 6 and 7.
		for (int set = 0; set < 4; ++set)
			build.Registers[set].Get(6);
		ExpEmit result = out->Emit(&build);
		std::vector<int> ops;
		for (const VMOP &op : build.Code)
			ops.push_back(op.op);
		EXPECT_EQ(ops, c.ops) << c.what;
		// The last word is the operator; any casts come before it.
		const VMOP &last = build.Code.Last();
		const int regtype = out->ValueType->VmRegKind;
		// A constant is read from the float table for float results, for vector operations (2 in
		// "3D * 2" is kept as a float) and for powers, whose int constant is converted. Otherwise
		// it is read from the int table. "1 + x" and "3 * x" put the constant in c; "1 - x" and "3
		// / x" keep it in b.
		auto konst = [&](int index) {
			return regtype == REGT_FLOAT || out->ValueType->VmRegCount > 1 || last.op == OP_POWF_RK || last.op == OP_POWF_KR
			    ? build.FloatConstants[index]
			    : double(build.IntConstants[index]);
		};
		if (c.b >= 0)
			EXPECT_EQ(last.b, c.b) << c.what;
		else
			EXPECT_EQ(konst(last.b), c.konst) << c.what;
		if (c.c >= 0)
			EXPECT_EQ(last.c, c.c) << c.what;
		else
			EXPECT_EQ(konst(last.c), c.konst) << c.what;
		// The operator's destination is the register the emission returns.
		EXPECT_EQ(last.a, result.RegNumber) << c.what;
		delete out;
	}
}

TEST_F(ArithmeticTest, MixedVectorsKeepTheLeftThirdComponent)
{
	for (int op : {'+', '-'})
	{
		// Adding a 2D vector to a 3D one works on the first two components and copies the left's
		// third: (1, 2, 3) + (10, 20) gives (11, 22, 3), and minus gives (-9, -18, 3).
		FBody body({TypeVector3});
		auto *a = body.Arg(TypeVector3, "a");
		auto *b = body.Arg(TypeVector2, "b");
		ASSERT_TRUE(body.Compile(Block({Return(new FxAddSub(op, Use(a), Use(b)))}))) << body.Messages;
		// The variables' registers are kept: the result is a fresh run, and
		// the third component is copied.
		EXPECT_THAT(body.Ops(), testing::ElementsAre(op == '+' ? OP_ADDV2 : OP_SUBV2, OP_MOVF, OP_RET));
		// Five floats: the first three fill a and the last two fill b.
		FOutcome out = body.Run({VMValue(1.0), VMValue(2.0), VMValue(3.0), VMValue(10.0), VMValue(20.0)},
		    REGT_FLOAT | REGT_MULTIREG3);
		const double sign = op == '+' ? 1 : -1;
		EXPECT_EQ(out.F2[0], 1.0 + sign * 10.0);
		EXPECT_EQ(out.F2[1], 2.0 + sign * 20.0);
		EXPECT_EQ(out.F2[2], 3.0);
	}
}

TEST_F(ArithmeticTest, StatesAdvanceByRecords)
{
	// State arithmetic steps in whole FState records.
	const int size = int(sizeof(FState));
	// state + 2: the offset folds.
	FxExpression *out = Resolve(new FxAddSub('+', Leaf(TypeState, 0), Int(2)));
	ASSERT_NE(out, nullptr) << Messages;
	EXPECT_EQ(out->ValueType, TypeState);
	VMFunctionBuilder build;
	// Pointer register 0 is reserved because the leaf names it.
	build.Registers[REGT_POINTER].Get(1);
	out->Emit(&build);
	ASSERT_EQ(build.Code.Size(), 1u);
	EXPECT_EQ(build.Code[0].op, OP_ADDA_RK);
	// The constant folds to 2 × sizeof(FState) bytes.
	EXPECT_EQ(build.IntConstants[build.Code[0].c], 2 * size);
	delete out;

	// state + i at run time.
	FState states[4];
	FBody body({TypeState});
	auto *state = body.Arg(TypeState, "state");
	auto *index = body.Arg(TypeSInt32, "i");
	ASSERT_TRUE(body.Compile(Block({Return(new FxAddSub('+', Use(state), Use(index)))}))) << body.Messages;
	// At run time the index is multiplied by the record size and then added to the pointer, so
	// states[0] + 3 gives &states[3].
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_MUL_RK, OP_ADDA_RR, OP_RET));
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(&states[0])), VMValue(3)}, REGT_POINTER).A, &states[3]);
}

TEST_F(ArithmeticTest, OffsetTextureIdsAreRangeChecked)
{
	// Three textures: ids 0 to 2 are valid.
	TexMan.DeleteAll();
	TexMan.AddTexture(new FDummyTexture);
	TexMan.AddTexture(new FDummyTexture);
	TexMan.AddTexture(new FDummyTexture);
	for (int op : {'+', '-'})
	{
		FBody body({TypeTextureID});
		auto *id = body.Arg(TypeTextureID, "id");
		auto *step = body.Arg(TypeSInt32, "step");
		ASSERT_TRUE(body.Compile(Block({Return(new FxAddSub(op, Use(id), Use(step)))}))) << body.Messages;
		// After the add or subtract, the texture count's address is loaded, its word read at
		// offset 0, and the sum bounded against it.
		EXPECT_THAT(body.Ops(), testing::ElementsAre(op == '+' ? OP_ADD_RR : OP_SUB_RR, OP_LKA, OP_LW, OP_BOUND_R, OP_RET))
		    << char(op);
		const VMOP &load = body.Build.Code[1];
		EXPECT_EQ(body.Impl->KonstA[load.i16u], TexMan.NumTexturesAddress());
		EXPECT_EQ(body.Impl->KonstATags()[load.i16u], ATAG_PLAIN);
		EXPECT_EQ(body.Impl->KonstD[body.Build.Code[2].c], 0);
		// The bound checks the sum's register against the register holding the count just loaded.
		EXPECT_EQ(body.Build.Code[3].a, body.Build.Code[0].a);
		EXPECT_EQ(body.Build.Code[3].b, body.Build.Code[2].a);

		const int sign = op == '+' ? 1 : -1;
		// With ids 0 to 2 valid: 1 + 1 = 2 and 1 - 1 = 0 pass, while 3 and -1 abort.
		EXPECT_EQ(body.Run({VMValue(1), VMValue(sign)}).D, 2);
		EXPECT_EQ(body.Run({VMValue(1), VMValue(-sign)}).D, 0);
		FOutcome past = body.Run({VMValue(1), VMValue(2 * sign)});
		EXPECT_TRUE(past.Aborted);
		EXPECT_NE(past.Printed.find("Max.index = 3, current index = 3"), std::string::npos) << past.Printed;
		EXPECT_TRUE(body.Run({VMValue(1), VMValue(-2 * sign)}).Aborted);
	}
	// The count is read when the code runs: a texture added after the
	// compile makes id 3 valid.
	FBody body({TypeTextureID});
	auto *id = body.Arg(TypeTextureID, "id");
	ASSERT_TRUE(body.Compile(Block({Return(new FxAddSub('+', Use(id), Int(1)))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_ADD_RK, OP_LKA, OP_LW, OP_BOUND_R, OP_RET));
	EXPECT_TRUE(body.Run({VMValue(2)}).Aborted);
	// The count is loaded on every run, so the fourth texture makes id 3 valid without a
	// recompile.
	TexMan.AddTexture(new FDummyTexture);
	EXPECT_EQ(body.Run({VMValue(2)}).D, 3);
	TexMan.DeleteAll();
}

TEST_F(ArithmeticTest, TextureIdTypes)
{
	// A texture id offset by an integer stays a texture id; a texture id is
	// no number, so nothing else adds to it.
	struct Case
	{
		const char *what;
		FxExpression *node;
		PType *type; // null: "Incompatible operands for addition"
	} cases[] = {
		{"id + i", new FxAddSub('+', Leaf(TypeTextureID, 0), Leaf(TypeSInt32, 1)), TypeTextureID},
		{"id - 1", new FxAddSub('-', Leaf(TypeTextureID, 0), Int(1)), TypeTextureID},
		{"id + u", new FxAddSub('+', Leaf(TypeTextureID, 0), Leaf(TypeUInt32, 1)), TypeTextureID},
		{"i + id", new FxAddSub('+', Leaf(TypeSInt32, 0), Leaf(TypeTextureID, 1)), nullptr},
		{"id + f", new FxAddSub('+', Leaf(TypeTextureID, 0), Leaf(TypeFloat64, 1)), nullptr},
		{"id + id", new FxAddSub('+', Leaf(TypeTextureID, 0), Leaf(TypeTextureID, 1)), nullptr},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Resolve(c.node);
		if (c.type == nullptr)
		{
			EXPECT_EQ(out, nullptr) << c.what;
			EXPECT_EQ(Error(), "Incompatible operands for addition") << c.what;
			continue;
		}
		ASSERT_NE(out, nullptr) << c.what << Messages;
		EXPECT_EQ(out->ValueType, c.type) << c.what;
		delete out;
	}
	// Two constants fold as integers.
	FxExpression *out = Resolve(new FxAddSub('+', FxConstant::MakeTyped(TypeTextureID, 5, Here), Int(2)));
	ASSERT_NE(out, nullptr) << Messages;
	ASSERT_TRUE(out->isConstant());
	// The folded 5 + 2 = 7 has type SInt32, while the non-constant cases keep TypeTextureID.
	EXPECT_EQ(out->ValueType, TypeSInt32);
	EXPECT_EQ(ValueOf(out).GetInt(), 7);
	delete out;
}

//==========================================================================
//
// Folds agree with the code
//
//==========================================================================

// One operand: its type and value.
struct FOperand
{
	PType *Type;
	// A double holds every operand's value, including 4294967295 for uint32.
	double Value;

	FxExpression *Constant() const
	{
		if (Type == TypeFloat64)
			return new FxConstant(Value, Here);
		// Converting through int64_t first keeps the double-to-integer step in range; the
		// narrowing to int then turns 4294967295 into -1 with the unsigned type.
		return FxConstant::MakeTyped(Type, int(int64_t(Value)), Here);
	}
	VMValue Argument() const { return Type == TypeFloat64 ? VMValue(Value) : VMValue(int(int64_t(Value))); }
};

TEST_F(ArithmeticTest, FoldsComputeWhatTheCodeComputes)
{
	const FOperand i7{TypeSInt32, 7}, in7{TypeSInt32, -7}, i2{TypeSInt32, 2}, in2{TypeSInt32, -2};
	const FOperand imin{TypeSInt32, INT_MIN}, ineg1{TypeSInt32, -1}, imax{TypeSInt32, INT_MAX};
	const FOperand umax{TypeUInt32, 4294967295.0}, u2{TypeUInt32, 2}, u10{TypeUInt32, 10};
	const FOperand fn75{TypeFloat64, -7.5}, f2{TypeFloat64, 2.0}, fn2{TypeFloat64, -2.0}, f75{TypeFloat64, 7.5};
	struct Case
	{
		int op;
		FOperand left, right;
	} cases[] = {
		{'+', imax, i2}, {'-', imin, i7}, {'*', imax, imax}, {'/', i7, i2}, {'/', in7, i2}, {'%', in7, i2},
		{'%', i7, in2}, {'/', imin, ineg1}, {'%', imin, ineg1}, {'/', umax, u2}, {'%', umax, u10},
		{'%', fn75, f2}, {'%', f75, fn2}, {'/', fn75, f2}, {'+', i7, f2}, {'*', fn75, i2}, {'-', u2, umax},
	};
	for (const Case &c : cases)
	{
		const bool isfloat = c.left.Type == TypeFloat64 || c.right.Type == TypeFloat64;
		// Any float operand gives a float result; all other cases, uint32 included, return a plain
		// int register.
		PType *ret = isfloat ? static_cast<PType *>(TypeFloat64) : TypeSInt32;
		auto make = [&](FxExpression *l, FxExpression *r) -> FxExpression * {
			if (c.op == '+' || c.op == '-')
				return new FxAddSub(c.op, l, r);
			return new FxMulDiv(c.op, l, r);
		};
		// The folded body has no arguments, so its constants fold at compile time. The computed
		// body takes the same operands as arguments, so the machine does the arithmetic; both
		// outcomes must match, and the computed run must not abort, not even for INT_MIN / -1.
		FBody folded({ret});
		ASSERT_TRUE(folded.Compile(Block({Return(make(c.left.Constant(), c.right.Constant()))}))) << folded.Messages;
		FBody computed({ret});
		auto *l = computed.Arg(c.left.Type, "l");
		auto *r = computed.Arg(c.right.Type, "r");
		ASSERT_TRUE(computed.Compile(Block({Return(make(Use(l), Use(r)))})));
		const int regtype = isfloat ? REGT_FLOAT : REGT_INT;
		FOutcome a = folded.Run({}, regtype);
		FOutcome b = computed.Run({c.left.Argument(), c.right.Argument()}, regtype);
		EXPECT_EQ(a, b) << char(c.op) << " " << c.left.Value << " " << c.right.Value;
		EXPECT_FALSE(b.Aborted);
	}
}

TEST_F(ArithmeticTest, DivisionByZeroAbortsAtRunTime)
{
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	// A variable divisor cannot be checked at compile time: 7 / 0 aborts when run, while 7 / 2
	// truncates to 3.
	ASSERT_TRUE(body.Compile(Block({Return(new FxMulDiv('/', Int(7), Use(x)))})));
	FOutcome out = body.Run({VMValue(0)});
	EXPECT_TRUE(out.Aborted);
	EXPECT_EQ(body.Run({VMValue(2)}).D, 3);
}

} // namespace
