// Vector and colour literals, sizeof and alignof, and the empty statement.

#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_literals.h"
#include "codegen_testing.h"

namespace
{

using Words = std::vector<std::tuple<int, int, int, int>>;

// Resolves nodes in a context with no module and class DTestNode; printed output goes to Messages.
class LiteralTest : public CodegenTest
{
protected:
	// Returns the resolved node, which may be the same object, a replacement or null on failure.
	FxExpression *Resolve(FxExpression *x)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	// Holds only the output of the latest Resolve call; each call overwrites it.
	std::string Messages;
};

// A double register leaf; fixed defaults to true, marking a local's register.
FxRegisterLeaf *CodegenLiteralsFloat(int reg, bool fixed = true)
{
	return new FxRegisterLeaf(TypeFloat64, reg, fixed);
}

// A double constant at Here.
FxConstant *CodegenLiteralsNum(double v)
{
	return new FxConstant(v, Here);
}

//==========================================================================
//
// Vectors
//
//==========================================================================

TEST_F(LiteralTest, ConstantVectorsLoadFromThePool)
{
	// Integer constants become double components, the vector becomes TypeVector3 and all-constant,
	// and Emit loads each with LKF into a fresh consecutive run that is not fixed.
	auto *vec = new FxVectorValue(new FxConstant(1, Here), new FxConstant(2, Here), new FxConstant(3, Here), Here);
	ASSERT_EQ(Resolve(vec), vec) << Messages;
	EXPECT_EQ(vec->ValueType, TypeVector3);
	EXPECT_TRUE(vec->AllConstant);
	for (FxExpression *c : vec->Components)
		EXPECT_EQ(c->ValueType, TypeFloat64);

	VMFunctionBuilder build;
	ExpEmit out = vec->Emit(&build);
	EXPECT_EQ(out.RegType, REGT_FLOAT);
	EXPECT_EQ(out.RegCount, 3);
	EXPECT_FALSE(out.Fixed);
	ASSERT_EQ(build.Code.Size(), 3u);
	for (unsigned i = 0; i < 3; ++i)
	{
		const VMOP &op = build.Code[i];
		EXPECT_EQ(op.op, OP_LKF);
		EXPECT_EQ(op.a, out.RegNumber + i);
		// Each component's pool index must match the double constant 1.0, 2.0 or 3.0.
		EXPECT_EQ(op.i16u, build.GetConstantFloat(i + 1.0));
	}
	delete vec;
}

// The table fixes the allowed shapes: two numbers give a 2D vector, a leading 2D vector plus one
// number gives 3D, any other use of a 2D vector fails; AllConstant holds only when every part is
// constant.
TEST_F(LiteralTest, VectorShapes)
{
	struct Case
	{
		const char *what;
		FxExpression *x, *y, *z;
		PType *type; // null: "Not a valid vector"
		bool allconstant;
	} cases[] = {
		{"two floats", CodegenLiteralsFloat(1), CodegenLiteralsNum(2), nullptr, TypeVector2, false},
		{"two constants", CodegenLiteralsNum(1), CodegenLiteralsNum(2), nullptr, TypeVector2, true},
		{"2D and float", new FxRegisterLeaf(TypeVector2, 0), CodegenLiteralsNum(3), nullptr, TypeVector3, false},
		{"float and 2D", CodegenLiteralsNum(3), new FxRegisterLeaf(TypeVector2, 0), nullptr, nullptr, false},
		{"2D, float, float", new FxRegisterLeaf(TypeVector2, 0), CodegenLiteralsNum(3), CodegenLiteralsNum(4), nullptr, false},
		{"two floats and 2D", CodegenLiteralsNum(1), CodegenLiteralsNum(2), new FxRegisterLeaf(TypeVector2, 0), nullptr, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *vec = new FxVectorValue(c.x, c.y, c.z, Here);
		FxExpression *out = Resolve(vec);
		if (c.type == nullptr)
		{
			EXPECT_EQ(out, nullptr);
			EXPECT_NE(Messages.find("Not a valid vector"), std::string::npos) << Messages;
			continue;
		}
		ASSERT_EQ(out, vec) << Messages;
		EXPECT_EQ(vec->ValueType, c.type);
		EXPECT_EQ(vec->AllConstant, c.allconstant);
		delete vec;
	}

	// A 3D vector is no component.
	auto *bad = new FxVectorValue(new FxRegisterLeaf(TypeVector3, 0), CodegenLiteralsNum(1), nullptr, Here);
	EXPECT_EQ(Resolve(bad), nullptr);
	EXPECT_NE(Messages.find("Numeric type expected"), std::string::npos) << Messages;
}

// A 2D literal inside a vector literal is split into its parts, so ((1, 2), 3) resolves to three
// constants 1, 2, 3.
TEST_F(LiteralTest, InnerVectorLiteralsAreFlattened)
{
	auto *inner = new FxVectorValue(CodegenLiteralsNum(1), CodegenLiteralsNum(2), nullptr, Here);
	auto *vec = new FxVectorValue(inner, CodegenLiteralsNum(3), nullptr, Here);
	ASSERT_EQ(Resolve(vec), vec) << Messages;
	EXPECT_EQ(vec->ValueType, TypeVector3);
	EXPECT_TRUE(vec->AllConstant);
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_NE(vec->Components[i], nullptr);
		ASSERT_TRUE(vec->Components[i]->isConstant());
		EXPECT_EQ(static_cast<FxConstant *>(vec->Components[i])->value.Float, i + 1.0);
	}
	delete vec;
}

// Emit reuses the leaves' registers when they form one run that is all locals or all temporaries;
// otherwise it copies into a fresh run, pairing adjacent registers of the same kind with MOV2.
// E.g. "apart then pair" {2, 5, 6}: 2 stands alone, MOVF 10,2; 5 and 6 form a pair, MOV2 11,5; the
// result starts at 10 and is not fixed.
TEST_F(LiteralTest, VectorRegisterRuns)
{
	// Each leaf: register and whether it is a local's (fixed).
	struct Leaf
	{
		int reg;
		bool fixed;
	};
	struct Case
	{
		const char *what;
		std::vector<Leaf> leaves; // two or three floats; a leading 2D vector when vec2 is set
		bool vec2;
		Words code;   // with R the fresh run at 10
		int result;   // first register of the result
		bool fixed;
	} cases[] = {
		{"locals side by side", {{4, true}, {5, true}}, false, {}, 4, true},
		{"temporaries side by side", {{4, false}, {5, false}}, false, {}, 4, false},
		{"apart", {{4, true}, {7, true}}, false, {{OP_MOVF, 10, 4, 0}, {OP_MOVF, 11, 7, 0}}, 10, false},
		{"temporary next to a local", {{4, false}, {5, true}}, false, {{OP_MOVF, 10, 4, 0}, {OP_MOVF, 11, 5, 0}}, 10, false},
		{"local next to a temporary", {{4, true}, {5, false}}, false, {{OP_MOVF, 10, 4, 0}, {OP_MOVF, 11, 5, 0}}, 10, false},
		{"three in a row", {{4, true}, {5, true}, {6, true}}, false, {}, 4, true},
		{"pair then apart", {{4, true}, {5, true}, {8, true}}, false, {{OP_MOV2, 10, 4, 0}, {OP_MOVF, 12, 8, 0}}, 10, false},
		{"apart then pair", {{2, true}, {5, true}, {6, true}}, false, {{OP_MOVF, 10, 2, 0}, {OP_MOV2, 11, 5, 0}}, 10, false},
		{"all apart", {{2, true}, {5, true}, {8, true}}, false,
		    {{OP_MOVF, 10, 2, 0}, {OP_MOVF, 11, 5, 0}, {OP_MOVF, 12, 8, 0}}, 10, false},
		{"three mixed", {{4, false}, {5, false}, {6, true}}, false, {{OP_MOV2, 10, 4, 0}, {OP_MOVF, 12, 6, 0}}, 10, false},
		{"2D then float in a row", {{4, true}, {6, true}}, true, {}, 4, true},
		{"2D then float apart", {{4, true}, {8, true}}, true, {{OP_MOV2, 10, 4, 0}, {OP_MOVF, 12, 8, 0}}, 10, false},
		{"2D temporary then local", {{4, false}, {6, true}}, true, {{OP_MOV2, 10, 4, 0}, {OP_MOVF, 12, 6, 0}}, 10, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		FxExpression *leaves[3] = {};
		for (size_t i = 0; i < c.leaves.size(); ++i)
		{
			// Only the first leaf can be the 2D vector; all others are doubles.
			PType *type = (i == 0 && c.vec2) ? static_cast<PType *>(TypeVector2) : TypeFloat64;
			leaves[i] = new FxRegisterLeaf(type, c.leaves[i].reg, c.leaves[i].fixed);
		}
		auto *vec = new FxVectorValue(leaves[0], leaves[1], leaves[2], Here);
		ASSERT_EQ(Resolve(vec), vec) << Messages;
		VMFunctionBuilder build;
		// Registers 0 to 9 belong to the leaves; fresh runs start at 10.
		build.Registers[REGT_FLOAT].Get(10);
		ExpEmit out = vec->Emit(&build);
		EXPECT_EQ(Decode(build), c.code);
		EXPECT_EQ(out.RegNumber, c.result);
		// A 2D vector occupies two registers, a 3D one three.
		EXPECT_EQ(out.RegCount, vec->ValueType == TypeVector3 ? 3 : 2);
		EXPECT_EQ(out.Fixed, c.fixed);
		// Freeing the result never frees a local's register.
		out.Free(&build);
		for (const Leaf &leaf : c.leaves)
		{
			if (leaf.fixed)
			{
				EXPECT_NE(build.Registers[REGT_FLOAT].Get(1), leaf.reg);
			}
		}
		delete vec;
	}
}

// f0 is reserved for the argument before emitting, so the loaded 2.5 goes into a later register
// and the run is not contiguous.
TEST_F(LiteralTest, VectorCodeRunsInTheMachine)
{
	// (f0, 2.5) with f0 an argument: f0 is fixed, the loaded 2.5 is not,
	// so the pair is copied and returned as a 2D vector.
	auto *vec = new FxVectorValue(CodegenLiteralsFloat(0), CodegenLiteralsNum(2.5), nullptr, Here);
	ASSERT_EQ(Resolve(vec), vec);
	VMFunctionBuilder build;
	build.Registers[REGT_FLOAT].Get(1);
	ExpEmit out = vec->Emit(&build);
	// REGT_MULTIREG2 returns both registers of the pair.
	build.Emit(OP_RET, 0x80, REGT_FLOAT | REGT_MULTIREG2, out.RegNumber);
	auto *func = new VMScriptFunction(FName("MakeVector"));
	build.MakeFunction(func);
	func->NumArgs = 1;
	FOutcome result = RunBoth(func, {VMValue(-1.25)}, REGT_FLOAT | REGT_MULTIREG2);
	// Running with -1.25 gives the pair (-1.25, 2.5).
	EXPECT_EQ(result.F2[0], -1.25);
	EXPECT_EQ(result.F2[1], 2.5);
	delete vec;
}

//==========================================================================
//
// Colours
//
//==========================================================================

TDeletingArray<FxExpression *> Parts(std::initializer_list<FxExpression *> parts)
{
	TDeletingArray<FxExpression *> out;
	for (FxExpression *p : parts)
		out.Push(p);
	return out;
}

// Three parts are red, green and blue with alpha 0; four put alpha first. Each part is clamped to
// 0–255: (300, -5, 1) gives 0xFF, 0x00, 0x01, i.e. 0x00FF0001.
TEST_F(LiteralTest, ConstantColoursFold)
{
	struct Case
	{
		std::vector<int> parts;
		uint32_t color;
	} cases[] = {
		{{255, 128, 0}, 0x00FF8000},
		{{128, 255, 128, 0}, 0x80FF8000},
		{{300, -5, 1}, 0x00FF0001},
		{{255, 255, 255, 255}, 0xFFFFFFFF},
	};
	for (const Case &c : cases)
	{
		TDeletingArray<FxExpression *> parts;
		for (int v : c.parts)
			parts.Push(new FxConstant(v, Here));
		auto *lit = new FxColorLiteral(parts, Here);
		// The constructor takes the parts out of the array, leaving it empty.
		EXPECT_EQ(parts.Size(), 0u);
		FxExpression *out = Resolve(lit);
		ASSERT_NE(out, nullptr) << Messages;
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(out->ValueType, TypeColor);
		EXPECT_EQ(uint32_t(static_cast<FxConstant *>(out)->value.Int), c.color);
		delete out;
	}
}

// A fractional constant and a name-typed register are both rejected as colour components.
TEST_F(LiteralTest, ColourComponentsMustBeIntegers)
{
	auto parts = Parts({new FxConstant(1, Here), new FxConstant(2.5, Here), new FxConstant(3, Here)});
	EXPECT_EQ(Resolve(new FxColorLiteral(parts, Here)), nullptr);
	EXPECT_NE(Messages.find("Integer expected for color component"), std::string::npos) << Messages;

	auto names = Parts({new FxConstant(1, Here), new FxRegisterLeaf(TypeName, 1), new FxConstant(3, Here)});
	EXPECT_EQ(Resolve(new FxColorLiteral(names, Here)), nullptr);
	EXPECT_NE(Messages.find("Integer expected for color component"), std::string::npos) << Messages;
}

TEST_F(LiteralTest, ColoursClampAtRunTimeAsTheyFold)
{
	// (d0, 128, d1): the run-time parts clamp as the folded ones do.
	struct Case
	{
		int red, blue;
		uint32_t color;
	} cases[] = {
		{255, 0, 0x00FF8000},
		{300, -5, 0x00FF8000},
		{-1, 256, 0x000080FF},
		{17, 34, 0x00118022},
	};
	auto parts = Parts({new FxRegisterLeaf(TypeSInt32, 0), new FxConstant(128, Here), new FxRegisterLeaf(TypeSInt32, 1)});
	auto *lit = new FxColorLiteral(parts, Here);
	ASSERT_EQ(Resolve(lit), lit) << Messages;
	EXPECT_EQ(lit->ValueType, TypeColor);
	// The folded constant part holds only green, 128 shifted into 0x8000.
	EXPECT_EQ(lit->ConstantPart, 0x00008000);

	VMFunctionBuilder build;
	// Two int registers are reserved for the arguments d0 and d1, so the result and its temporary
	// come after them.
	build.Registers[REGT_INT].Get(2);
	ExpEmit out = lit->Emit(&build);
	const Words code = Decode(build);
	// Red (index 1) is shifted into place; blue (index 3) already is.
	const int c = out.RegNumber, t = c + 1;
	// The clamps use the pool entries for 0 and 255, compared by index.
	const int zero = int(build.GetConstantInt(0)), full = int(build.GetConstantInt(255));
	const Words expected = {
	    {OP_LK, c, 0, int(build.GetConstantInt(0x8000))},
	    {OP_MAX_RK, t, 0, zero},
	    {OP_MIN_RK, t, t, full},
	    {OP_SLL_RI, t, t, 16},
	    {OP_OR_RR, c, c, t},
	    {OP_MAX_RK, t, 1, zero},
	    {OP_MIN_RK, t, t, full},
	    {OP_OR_RR, c, c, t},
	};
	EXPECT_EQ(code, expected);
	build.Emit(OP_RET, 0x80, REGT_INT, out.RegNumber);
	auto *func = new VMScriptFunction(FName("MakeColor"));
	build.MakeFunction(func);
	func->NumArgs = 2;
	// E.g. red 300 clamps to 255 and blue -5 to 0, giving 0x00FF8000 as in the folded case.
	for (const Case &c : cases)
		EXPECT_EQ(uint32_t(RunBoth(func, {VMValue(c.red), VMValue(c.blue)}, REGT_INT).D), c.color);
	delete lit;
}

//==========================================================================
//
// sizeof and alignof, the empty statement
//
//==========================================================================

TEST_F(LiteralTest, SizeAndAlignment)
{
	// Each operand is measured by TK_SizeOf or TK_AlignOf; a found size becomes an int constant,
	// e.g. a 3D vector of three doubles is 24.
	struct Case
	{
		FxExpression *operand;
		int which;
		int value;            // when found
		const char *message;  // else
	} cases[] = {
		{new FxRegisterLeaf(TypeFloat64, 0), TK_SizeOf, 8, nullptr},
		{new FxRegisterLeaf(TypeString, 0), TK_SizeOf, 8, nullptr},
		{new FxRegisterLeaf(NewPointer(TypeSInt32), 0), TK_AlignOf, 8, nullptr},
		{new FxRegisterLeaf(TypeUInt8, 0), TK_SizeOf, 1, nullptr},
		{new FxRegisterLeaf(TypeVector3, 0), TK_SizeOf, 24, nullptr},
		{new FxConstant(3, Here), TK_SizeOf, 0, "cannot determine size of a constant"},
		{new FxConstant(3, Here), TK_AlignOf, 0, "cannot determine alignment of a constant"},
		{nullptr, TK_AlignOf, 0, "Operand must be addressable to determine alignment"},
		{nullptr, TK_SizeOf, 0, "Operand must be addressable to determine size"},
	};
	for (Case &c : cases)
	{
		// A null operand in the table means a non-addressable int leaf, built here because it
		// needs its flag cleared.
		if (c.operand == nullptr)
		{
			auto *value = new FxRegisterLeaf(TypeSInt32, 0);
			value->Addressable = false;
			c.operand = value;
		}
		FxExpression *out = Resolve(new FxSizeAlign(c.operand, c.which));
		if (c.message != nullptr)
		{
			EXPECT_EQ(out, nullptr);
			EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
			continue;
		}
		ASSERT_NE(out, nullptr) << Messages;
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(out->ValueType, TypeSInt32);
		EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, c.value);
		delete out;
	}
}

// A Nop counts as resolved on creation; emitting it or an unresolved sizeof yields REGT_NIL,
// prints nothing and adds no code.
TEST_F(LiteralTest, NodesWithoutCode)
{
	FxNop nop(Here);
	EXPECT_TRUE(nop.Resolved);
	EXPECT_EQ(nop.Kind, EFX_Nop);
	FxSizeAlign size(new FxRegisterLeaf(TypeSInt32, 0), TK_SizeOf);
	VMFunctionBuilder build;
	std::string out = Printed([&] {
		EXPECT_EQ(nop.Emit(&build).RegType, REGT_NIL);
		EXPECT_EQ(size.Emit(&build).RegType, REGT_NIL);
		nop.EmitStatement(&build);
	});
	EXPECT_EQ(out, "");
	EXPECT_EQ(build.Code.Size(), 0u);
}

} // namespace
