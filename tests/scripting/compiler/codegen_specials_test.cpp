// Line specials called like functions, the float operations and the natives
// behind them: what they fold to, what they emit and what the code does.

#include <climits>
#include <cmath>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "mapspecials/p_lnspec.h"
#include "support/special_recorder.h"
#include "scripting/compiler/codegen_specials.h"
#include "codegen_body_testing.h"

namespace
{

class SpecialsTest : public CodegenTest
{
protected:
	// Every special records its call in place of running.
	FSpecialRecorder SpecialRecording;
	// Clears the recorder's result, call count and last call, so values left by earlier tests
	// can't satisfy this test's expectations.
	void SetUp() override
	{
		CodegenTest::SetUp();
		SpecialResult = 0;
		SpecialCallCount = 0;
		LastSpecialCall = {};
	}
	// Resolves outside any function, in a DTestNode class context, with decorate passed through;
	// printed diagnostics go to Messages.
	FxExpression *Resolve(FxExpression *x, bool decorate = false)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), decorate);
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}
	std::string Messages;
};

FxConstant *CodegenSpecialsFloat(double v)
{
	return new FxConstant(v, Here);
}

FxConstant *CodegenSpecialsStr(const char *s)
{
	return new FxConstant(FString(s), Here);
}

// index selects an entry of FxFlops, not a flop number; the table test checks which entry carries
// which number.
FxExpression *Flop(int index, std::initializer_list<FxExpression *> args)
{
	TArray<FxExpression *> list = List(args);
	return new FxFlopFunctionCall(size_t(index), list, Here);
}

//==========================================================================
// CodegenSpecialsFloat operations
//==========================================================================

TEST_F(SpecialsTest, TheTableFoldsAndRunsAlike)
{
	// Each case pairs a table entry's name and flop number with an argument and the expected
	// result; angles are in degrees, so inverse trig results are scaled by 180/pi and the
	// tangent's 30 by pi/180.
	struct Case
	{
		FName name;
		int flop;
		double arg;
		double expected;
	} cases[] = {
		{NAME_Exp, 2, 0.5, c_exp(0.5)},
		{NAME_Log, 3, 0.5, c_log(0.5)},
		{NAME_Log10, 4, 0.5, c_log10(0.5)},
		{NAME_Sqrt, 5, 0.5, c_sqrt(0.5)},
		{NAME_Ceil, 6, 0.5, 1.0},
		{NAME_Floor, 7, -0.5, -1.0},
		{NAME_ACos, 14, 0.5, c_acos(0.5) * 57.29577951308232},
		{NAME_ASin, 15, 0.5, c_asin(0.5) * 57.29577951308232},
		{NAME_ATan, 16, 0.5, c_atan(0.5) * 57.29577951308232},
		{NAME_Cos, 17, 30.0, fasttrig.cos(357913941u)},
		{NAME_Sin, 18, 30.0, fasttrig.sin(357913941u)},
		{NAME_Tan, 19, 30.0, c_tan(30.0 * 0.017453292519943295)},
		{NAME_CosH, 20, 0.5, c_cosh(0.5)},
		{NAME_SinH, 21, 0.5, c_sinh(0.5)},
		{NAME_TanH, 22, 0.5, c_tanh(0.5)},
	};
	// The case list must match the table entry for entry, so a table entry without a case fails
	// here.
	ASSERT_EQ(std::size(cases), std::size(FxFlops));
	for (int i = 0; i < int(std::size(cases)); ++i)
	{
		const Case &c = cases[i];
		EXPECT_EQ(FxFlops[i].Name, c.name) << i;
		EXPECT_EQ(FxFlops[i].Flop, c.flop) << i;
		// A constant argument folds at resolve time; the compiled form below must then give the
		// same value at run time.
		FxExpression *folded = Resolve(Flop(i, {CodegenSpecialsFloat(c.arg)}));
		ASSERT_TRUE(folded != nullptr && folded->isConstant()) << i;
		EXPECT_EQ(ConstantValue(folded).Float, c.expected) << c.name.GetChars();
		delete folded;

		FBody body({TypeFloat64});
		auto *x = body.Arg(TypeFloat64, "x");
		ASSERT_TRUE(body.Compile(Block({Return(Flop(i, {Use(x)}))}))) << body.Messages;
		// One FLOP whose c operand carries the entry's flop number.
		ASSERT_THAT(body.Ops(), testing::ElementsAre(OP_FLOP, OP_RET));
		EXPECT_EQ(body.Build.Code[0].c, c.flop);
		EXPECT_NE(body.Build.Code[0].a, x->RegNumber); // the variable keeps its value
		EXPECT_EQ(body.Run({VMValue(c.arg)}, REGT_FLOAT).F, c.expected) << c.name.GetChars();
	}
}

TEST_F(SpecialsTest, FoldedValues)
{
	struct Case
	{
		int index;
		FxConstant *arg;
		double expected;
	} cases[] = {
		{3, Int(16), 4.0},
		{6, Int(0), 90.0},
		{9, Int(90), fasttrig.cos(0x40000000u)},
	};
	for (const Case &c : cases)
	{
		// Index 3 is Sqrt, so 16 folds to 4; index 6 is ACos, so 0 folds to 90 degrees; index 9 is
		// Cos, so 90 folds to the fast table's value; integer arguments still give a double.
		FxExpression *out = Resolve(Flop(c.index, {c.arg}));
		ASSERT_TRUE(out != nullptr && out->isConstant());
		EXPECT_EQ(out->ValueType, TypeFloat64);
		EXPECT_DOUBLE_EQ(ConstantValue(out).Float, c.expected) << c.index;
		delete out;
	}
	// The table's cosine of a right angle is near 0, not the library's.
	EXPECT_NEAR(fasttrig.cos(0x40000000u), 0.0, 1e-9);
}

TEST_F(SpecialsTest, AnIntegerArgumentIsConverted)
{
	FBody body({TypeFloat64});
	auto *x = body.Arg(TypeSInt32, "x");
	ASSERT_TRUE(body.Compile(Block({Return(Flop(3, {Use(x)}))}))) << body.Messages;
	// The int argument is cast to float before the FLOP, so 25 gives 5.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CAST, OP_FLOP, OP_RET));
	EXPECT_EQ(body.Run({VMValue(25)}, REGT_FLOAT).F, 5.0);
}

TEST_F(SpecialsTest, FlopErrors)
{
	// Sqrt with two arguments and Exp (index 0) with none both fail: each entry takes exactly one
	// argument.
	EXPECT_EQ(Resolve(Flop(3, {Int(1), Int(2)})), nullptr);
	EXPECT_NE(Messages.find("Sqrt only has one parameter"), std::string::npos) << Messages;
	EXPECT_EQ(Resolve(Flop(0, {})), nullptr);
	EXPECT_NE(Messages.find("Exp only has one parameter"), std::string::npos) << Messages;
	// A string is refused even with the right count.
	EXPECT_EQ(Resolve(Flop(0, {CodegenSpecialsStr("x")})), nullptr);
	EXPECT_NE(Messages.find("numeric value expected for parameter"), std::string::npos) << Messages;
}

//==========================================================================
// Line specials
//==========================================================================

FxActionSpecialCall *Special(int special, std::initializer_list<FxExpression *> args, FxExpression *self = nullptr)
{
	TArray<FxExpression *> list = List(args);
	// Without an explicit self a constant built from the position alone takes its place; the
	// named-form test shows it reaching the special as a null activator.
	return new FxActionSpecialCall(self != nullptr ? self : new FxConstant(Here), special, list, Here);
}

TEST_F(SpecialsTest, ArgumentsMustBeNumbersAndTheScriptNameAName)
{
	// A negative special number selects the named form, whose parameter 0 must be a name; other
	// arguments must be numeric, so a string or a vector is refused with its parameter index.
	struct Case
	{
		FxActionSpecialCall *call;
		const char *message;
	} cases[] = {
		{Special(12, {Int(1), CodegenSpecialsStr("x")}), "Integer expected for parameter 1"},
		{Special(-84, {Int(1)}), "Name expected for parameter 0"},
		{Special(84, {new FxRegisterLeaf(TypeVector2, 0)}), "Integer expected for parameter 0"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Resolve(c.call), nullptr);
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
	}
	FxExpression *ok = Resolve(Special(-84, {CodegenSpecialsStr("Script"), CodegenSpecialsFloat(2.5)}));
	ASSERT_NE(ok, nullptr) << Messages;
	EXPECT_EQ(ok->ValueType, TypeSInt32);
	auto *call = static_cast<FxActionSpecialCall *>(ok);
	EXPECT_TRUE(call->ArgList[1]->isConstant()); // a constant float is not hidden in a conversion
	delete ok;
	// A float variable can't be converted at compile time, so it is wrapped in an int cast node.
	FxExpression *var = Resolve(Special(12, {new FxRegisterLeaf(TypeFloat64, 0)}));
	ASSERT_NE(var, nullptr);
	EXPECT_EQ(static_cast<FxActionSpecialCall *>(var)->ArgList[0]->Kind, EFX_IntCast);
	delete var;
}

TEST_F(SpecialsTest, ACallRunsTheSpecialWithItsArguments)
{
	FBody body({TypeSInt32});
	auto *self = body.Arg(TypeState, "self");
	auto *f = body.Arg(TypeFloat64, "f");
	auto *n = body.Arg(TypeSInt32, "n");
	ASSERT_TRUE(body.Compile(Block({Return(Special(12, {CodegenSpecialsFloat(-3.75), Use(f), Use(n)}, Use(self)))})))
	    << body.Messages;
	// The call pushes the special number, the self pointer, then the arguments: -3.75 becomes the
	// integer constant -3 and f is cast to int before its PARAM; TAIL_K passes 5 parameters, so
	// the special's result is the function's.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_PARAMI, OP_PARAM, OP_PARAMI, OP_CAST, OP_PARAM, OP_PARAM,
	                            OP_TAIL_K));
	EXPECT_EQ(body.Build.Code[0].i24(), 12);
	EXPECT_EQ(body.Build.Code[1].b, REGT_POINTER);
	EXPECT_EQ(body.Build.Code[2].i24(), -3);
	EXPECT_EQ(body.Build.Code.Last().b, 5);
	int actor = 0;
	SpecialResult = 77;
	// f = 9.9 truncates to 9, so the recorded arguments are -3, 9, 4 with the two unused ones 0,
	// and the special's 77 comes back.
	FOutcome out = body.Run({VMValue(static_cast<void *>(&actor)), VMValue(9.9), VMValue(4)});
	EXPECT_EQ(out.D, 77);
	EXPECT_EQ(SpecialCallCount, 2); // both interpreters
	EXPECT_EQ(LastSpecialCall.Special, 12);
	EXPECT_EQ(LastSpecialCall.Activator, reinterpret_cast<AActor *>(&actor));
	EXPECT_EQ(LastSpecialCall.Line, nullptr);
	EXPECT_FALSE(LastSpecialCall.BackSide);
	EXPECT_THAT(LastSpecialCall.Args, testing::ElementsAre(-3, 9, 4, 0, 0));
}

TEST_F(SpecialsTest, TheNamedFormPassesTheNegatedNameIndex)
{
	const int index = FName("SomeScript").GetIndex();
	struct Case
	{
		FxExpression *name;
		int expected;
	} cases[] = {
		{CodegenSpecialsStr("SomeScript"), -index},
		{CodegenSpecialsStr(""), 0},
		{new FxConstant(FName("SomeScript"), Here), -index},
	};
	for (const Case &c : cases)
	{
		FBody body({TypeSInt32});
		// The emitted special number is 84, not -84; the name goes in as its negated name index,
		// and with no self the activator is a null constant.
		ASSERT_TRUE(body.Compile(Block({Return(Special(-84, {c.name, Int(5)}))}))) << body.Messages;
		EXPECT_EQ(body.Build.Code[0].i24(), 84);
		EXPECT_EQ(body.Build.Code[1].b, REGT_POINTER | REGT_KONST); // no actor
		body.Run({});
		EXPECT_EQ(LastSpecialCall.Special, 84);
		EXPECT_EQ(LastSpecialCall.Activator, nullptr);
		EXPECT_THAT(LastSpecialCall.Args, testing::ElementsAre(c.expected, 5, 0, 0, 0));
	}

	// A name computed at run time arrives negated as well.
	FBody body({TypeSInt32});
	auto *name = body.Arg(TypeName, "script");
	ASSERT_TRUE(body.Compile(Block({Return(Special(-84, {Use(name)}))}))) << body.Messages;
	// A name from a register is negated by OP_NEG before it is passed.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_PARAMI, OP_PARAM, OP_NEG, OP_PARAM, OP_TAIL_K));
	body.Run({VMValue(index)});
	EXPECT_EQ(LastSpecialCall.Args[0], -index);
}

TEST_F(SpecialsTest, AValueThatIsNotReturnedIsACall)
{
	FBody body({TypeSInt32});
	// The special's result initializes a local instead of being returned, so it can't be a tail
	// call: a CALL_K and a RESULT must appear, and -6 flows through the local.
	auto *decl = new FxLocalVariableDeclaration(TypeSInt32, FName("r"), Special(12, {Int(1)}), 0, Here);
	ASSERT_TRUE(body.Compile(Block({decl, Return(new FxLocalVariable(decl, Here))}))) << body.Messages;
	std::vector<int> ops = body.Ops();
	EXPECT_NE(std::find(ops.begin(), ops.end(), OP_CALL_K), ops.end());
	EXPECT_NE(std::find(ops.begin(), ops.end(), OP_RESULT), ops.end());
	SpecialResult = -6;
	EXPECT_EQ(body.Run({}).D, -6);
}

TEST_F(SpecialsTest, TheNativeFillsMissingArguments)
{
	TArray<VMValue> defaults;
	// The native's parameters are the special number, the activator and the arguments; with 4
	// parameters only two arguments are given, and the rest of the five are filled with 0.
	VMValue params[] = {VMValue(12), VMValue(static_cast<void *>(nullptr)), VMValue(1), VMValue(2)};
	int result = 0;
	VMReturn ret(&result);
	SpecialResult = 3;
	EXPECT_EQ(BuiltinCallLineSpecial(params, defaults, 4, &ret, 1), 1);
	EXPECT_EQ(result, 3);
	EXPECT_THAT(LastSpecialCall.Args, testing::ElementsAre(1, 2, 0, 0, 0));
	// With only the special number and activator every argument is 0, and with no result asked for
	// the native returns 0 results.
	EXPECT_EQ(BuiltinCallLineSpecial(params, defaults, 2, &ret, 0), 0);
	EXPECT_THAT(LastSpecialCall.Args, testing::ElementsAre(0, 0, 0, 0, 0));
	EXPECT_EQ(SpecialCallCount, 2);
}

TEST_F(SpecialsTest, NameToClassKeepsTheRequiredHierarchy)
{
	PClass *node = RUNTIME_CLASS(DTestNode);
	PClass *object = RUNTIME_CLASS(DObject);
	struct Case
	{
		FName name;
		PClass *required;
		PClass *expected;
	} cases[] = {
		{node->TypeIdent, node, node},
		{node->TypeIdent, object, node},
		{object->TypeIdent, node, nullptr},
		{NAME_None, object, nullptr},
		{FName("NoSuchClassAnywhere"), object, nullptr},
	};
	for (const Case &c : cases)
	{
		TArray<VMValue> defaults;
		// The native takes a name index and the class the result must descend from, and returns
		// the named class only when it is that class or derives from it, otherwise null.
		VMValue params[] = {VMValue(int(c.name.GetIndex())), VMValue(static_cast<void *>(c.required))};
		// Starts non-null so that a null result shows the native wrote it.
		void *result = &defaults;
		uint8_t tag = 0xFF; // the tag is one byte
		VMReturn ret;
		ret.PointerAt(&result);
		// TagOffset is the distance in bytes from the result to the tag byte, so the native's tag
		// lands in tag.
		ret.TagOffset = int16_t(reinterpret_cast<uint8_t *>(&tag) - reinterpret_cast<uint8_t *>(&result));
		EXPECT_EQ(BuiltinNameToClass(params, defaults, 2, &ret, 1), 1);
		EXPECT_EQ(result, c.expected) << c.name.GetChars();
		// Every outcome, null included, is tagged as an object.
		EXPECT_EQ(tag, ATAG_OBJECT);
	}
}

TEST_F(SpecialsTest, TheTableFindsTheResultSpecialButNotALineOnlyOne)
{
	int min = 0, max = 0;
	// 84 is found with a minimum of 1 argument; Line_Horizon is found as 9 but its minimum is
	// negative.
	EXPECT_EQ(P_FindLineSpecial("acs_executewithresult", &min, &max), 84);
	EXPECT_EQ(min, 1);
	EXPECT_EQ(P_FindLineSpecial("Line_Horizon", &min, &max), 9);
	EXPECT_LT(min, 0);
}

} // namespace
