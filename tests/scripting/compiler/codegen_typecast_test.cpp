// The general conversion: which of its rules decides, in order, and the
// font conversion it hands fonts to.

#include <cmath>

#include "actors/info.h"
#include "actors/states.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_states.h"
#include "support/state_table_driver.h"
#include "video/v_font.h"
#include "codegen_testing.h"

namespace
{

class TypeCastTest : public CodegenTest
{
protected:
	// Resolves the cast in a function serving states (stateindex,
	// statecount); the printed messages land in Messages.
	FxExpression *Cast(FxExpression *x, PType *target, bool isExplicit = false, int stateindex = 4,
	    int statecount = 1, bool fromdecorate = false)
	{
		VersionInfo ver;
		ver.Major = 4;
		// stateindex and statecount pass straight into the context, which is how the state-label
		// tests switch between a function serving one anonymous state, a multistate definition
		// (count 2) and no state at all (index -1).
		FCompileContext ctx(nullptr, static_cast<PFunction *>(nullptr), nullptr, fromdecorate, stateindex, statecount, -1,
		    ver);
		// State labels are resolved against the states of an actor class.
		if (target == TypeStateLabel)
			ctx.Class = StateOwner();
		FxExpression *out = nullptr;
		// Printed wraps the resolve so that every message it prints lands in Messages. Each call
		// overwrites Messages, so a test must read it before the next Cast. Callers keep and
		// delete only the returned node, never x.
		Messages = Printed([&] { out = (new FxTypeCast(x, target, false, isExplicit))->Resolve(ctx); });
		return out;
	}
	std::string Messages;

	// An actor class with eight states of its own.
	static PClassActor *StateOwner()
	{
		// Made once and kept for the rest of the run, so every state-label cast resolves against
		// the same class and the same eight states.
		static PClassActor *cls = nullptr;
		if (cls == nullptr)
		{
			EnsureActorClasses();
			cls = NewActorClass(RootActorClass(), "CastStates");
			// One label whose frames run A to H gives eight states. The jump test below counts
			// from state 4 into this array.
			DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 ABCDEFGH 1", .Stop = true}});
		}
		return cls;
	}
};

// Always register 1 and always fixed, so every leaf here behaves as a variable; only the type
// differs between cases.
FxRegisterLeaf *CodegenTypecastLeaf(PType *type)
{
	return new FxRegisterLeaf(type, 1);
}

FxConstant *StringConst(const char *text)
{
	// Also used with an empty text, for the empty-sound and empty-label cases.
	return new FxConstant(FString(text), Here);
}

// What the cast should give: a node of a kind and type, the operand itself,
// or a message and nothing.
struct Expected
{
	// The loop uses the null type to mark a failure case. For those cases it expects no node, the
	// message, and exactly one counted error; kind is checked only on success.
	EFxType kind;
	PType *type; // null: the operand's own type after the cast
	bool same;   // the operand itself comes back
	// On a success case a non-null message must appear in the output, but the error count is then
	// left unchecked. A null message means no error may be counted.
	const char *message;
};

// Case names number the rules in the order the conversion tries them. Several pairs pin one rule's
// edge: sprite IDs come from an int but not from a float, and a class constant converts to a name
// only when the cast is explicit.
TEST_F(TypeCastTest, FirstRuleThatAppliesDecides)
{
	// Pointer types for the null-constant rule, for pointer widening toward a base class or void,
	// and for the class-pointer rule.
	PType *intptr = NewPointer(TypeSInt32);
	PType *objptr = NewPointer(RUNTIME_CLASS(DTestNode));
	PType *derivedptr = NewPointer(RUNTIME_CLASS(DTestNodeA));
	PClassPointer *clsptr = NewClassPointer(RUNTIME_CLASS(DTestNode));
	// The table shows that narrow targets settle on the register-wide type. A cast to Float32
	// gives an FxFloatCast typed Float64. A float cast to UInt32 gives an FxIntCast typed SInt32.
	// An int cast to UInt8 returns the same leaf, still typed SInt32.
	struct Case
	{
		const char *rule;
		FxExpression *input;
		PType *target;
		bool isExplicit;
		Expected out;
	} cases[] = {
		{"1 error target", CodegenTypecastLeaf(TypeSInt32), TypeError, false, {EFX_Expression, nullptr, false, "Trying to cast to invalid type."}},
		{"1 error source", CodegenTypecastLeaf(TypeError), TypeSInt32, false, {EFX_Expression, nullptr, false, "Trying to cast to invalid type."}},
		{"2 void", CodegenTypecastLeaf(TypeVoid), TypeSInt32, false, {EFX_Expression, nullptr, false, "Cannot convert"}},
		{"3 same", CodegenTypecastLeaf(TypeString), TypeString, false, {EFX_LocalVariable, TypeString, true, nullptr}},
		{"4 null to pointer", new FxConstant(Here), intptr, false, {EFX_Constant, intptr, true, nullptr}},
		{"4 null to state", new FxConstant(Here), TypeState, false, {EFX_Constant, TypeState, true, nullptr}},
		{"5 int to float", CodegenTypecastLeaf(TypeSInt32), TypeFloat64, false, {EFX_FloatCast, TypeFloat64, false, nullptr}},
		{"5 float32 target", CodegenTypecastLeaf(TypeSInt32), TypeFloat32, false, {EFX_FloatCast, TypeFloat64, false, nullptr}},
		{"6 float to uint", CodegenTypecastLeaf(TypeFloat64), TypeUInt32, false, {EFX_IntCast, TypeSInt32, false, nullptr}},
		{"6 int to byte", CodegenTypecastLeaf(TypeSInt32), TypeUInt8, false, {EFX_LocalVariable, TypeSInt32, true, nullptr}},
		{"6 name implicit", CodegenTypecastLeaf(TypeName), TypeSInt32, false, {EFX_Constant, TypeSInt32, false, "Numeric type expected, got a name"}},
		{"6 name explicit", CodegenTypecastLeaf(TypeName), TypeSInt32, true, {EFX_LocalVariable, TypeSInt32, true, nullptr}},
		{"7 bool", CodegenTypecastLeaf(TypeFloat64), TypeBool, false, {EFX_BoolCast, TypeBool, false, nullptr}},
		{"8 string", CodegenTypecastLeaf(TypeName), TypeString, false, {EFX_StringCast, TypeString, false, nullptr}},
		{"9 class name implicit", new FxConstant(RUNTIME_CLASS(DTestNode), clsptr, Here), TypeName, false, {EFX_Expression, nullptr, false, "Cannot convert to name"}},
		{"9 class name explicit", new FxConstant(RUNTIME_CLASS(DTestNode), clsptr, Here), TypeName, true, {EFX_Constant, TypeName, false, nullptr}},
		{"10 sound", StringConst(""), TypeSound, false, {EFX_Constant, TypeSound, false, nullptr}},
		{"11 colour", CodegenTypecastLeaf(TypeString), TypeColor, false, {EFX_ColorCast, TypeColor, false, nullptr}},
		{"12 sprite from int", CodegenTypecastLeaf(TypeSInt32), TypeSpriteID, false, {EFX_LocalVariable, TypeSpriteID, true, nullptr}},
		{"12 sprite from float falls through", CodegenTypecastLeaf(TypeFloat64), TypeSpriteID, false, {EFX_Expression, nullptr, false, "Cannot convert"}},
		{"13 null label", new FxConstant(Here), TypeStateLabel, false, {EFX_Constant, TypeStateLabel, false, nullptr}},
		{"13 text label", StringConst("Death.Fire"), TypeStateLabel, false, {EFX_Constant, TypeStateLabel, false, nullptr}},
		{"13 name label", new FxConstant(FName("Spawn"), Here), TypeStateLabel, false, {EFX_Constant, TypeStateLabel, false, nullptr}},
		{"13 runtime index", CodegenTypecastLeaf(TypeSInt32), TypeStateLabel, false, {EFX_RuntimeStateIndex, TypeStateLabel, false, nullptr}},
		{"13 constant index", new FxConstant(2, Here), TypeStateLabel, false, {EFX_Constant, TypeStateLabel, false, nullptr}},
		{"13 truncated index", new FxConstant(2.9, Here), TypeStateLabel, false, {EFX_Constant, TypeStateLabel, false, nullptr}},
		{"13 index 0", new FxConstant(0, Here), TypeStateLabel, false, {EFX_Expression, nullptr, false, "State index must be positive"}},
		{"13 empty label", StringConst(""), TypeStateLabel, false, {EFX_Expression, nullptr, false, "State jump to empty label."}},
		{"13 colour is no index", CodegenTypecastLeaf(TypeColor), TypeStateLabel, false, {EFX_Expression, nullptr, false, "Cannot convert"}},
		{"14 class pointer", CodegenTypecastLeaf(TypeName), clsptr, false, {EFX_ClassTypeCast, clsptr, false, nullptr}},
		{"15 derived class", CodegenTypecastLeaf(RUNTIME_CLASS(DTestNodeA)), RUNTIME_CLASS(DTestNode), false, {EFX_LocalVariable, RUNTIME_CLASS(DTestNode), true, nullptr}},
		{"15 unrelated class", CodegenTypecastLeaf(RUNTIME_CLASS(DTestOther)), RUNTIME_CLASS(DTestNode), false, {EFX_Expression, nullptr, false, "Cannot convert"}},
		{"17 derived pointer", CodegenTypecastLeaf(derivedptr), objptr, false, {EFX_LocalVariable, objptr, true, nullptr}},
		{"17 base pointer", CodegenTypecastLeaf(objptr), derivedptr, false, {EFX_Expression, nullptr, false, "Cannot convert"}},
		{"17 void pointer", CodegenTypecastLeaf(intptr), TypeVoidPtr, false, {EFX_LocalVariable, TypeVoidPtr, true, nullptr}},
		{"18 nothing", CodegenTypecastLeaf(TypeString), intptr, false, {EFX_Expression, nullptr, false, "Cannot convert"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.rule);
		// Reset per case so that the exactly-one check counts only this cast's errors.
		FScriptPosition::ErrorCounter = 0;
		// Kept so it can be compared with out, which tells whether the conversion returned the
		// operand node itself.
		FxExpression *input = c.input;
		FxExpression *out = Cast(input, c.target, c.isExplicit);
		if (c.out.type == nullptr)
		{
			EXPECT_EQ(out, nullptr);
			EXPECT_NE(Messages.find(c.out.message), std::string::npos) << Messages;
			// A failed cast must report exactly one error, counted since the reset above.
			EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
			continue;
		}
		ASSERT_NE(out, nullptr) << Messages;
		EXPECT_EQ(out->Kind, c.out.kind);
		EXPECT_EQ(out->ValueType, c.out.type);
		// same separates retyping in place from wrapping. For example, the null constant comes
		// back as the same node now typed as the pointer, while int to float comes back as a new
		// FxFloatCast.
		EXPECT_EQ(out == input, c.out.same);
		// Resolved must be set on whatever comes back, even when that is the operand itself.
		EXPECT_TRUE(out->Resolved);
		if (c.out.message != nullptr)
		{
			EXPECT_NE(Messages.find(c.out.message), std::string::npos) << Messages;
		}
		else
		{
			// Only errors are counted here; warnings printed by a success case are not checked.
			EXPECT_EQ(FScriptPosition::ErrorCounter, 0) << Messages;
		}
		delete out;
	}
}

TEST_F(TypeCastTest, ImpossibleCastsNameBothTypes)
{
	EXPECT_EQ(Cast(CodegenTypecastLeaf(TypeString), TypeVoid), nullptr);
	// Built from DescriptiveName, so the expected text follows whatever names the types print:
	// source first, then target.
	EXPECT_NE(Messages.find(std::string("Cannot convert ") + TypeString->DescriptiveName() + " to " +
	              TypeVoid->DescriptiveName()),
	    std::string::npos)
	    << Messages;
}

// An integer index needs a function serving exactly one anonymous state. A constant index and a
// runtime index are refused with the same multistate message.
TEST_F(TypeCastTest, StateLabelsByIndexNeedOneAnonymousState)
{
	struct Case
	{
		int stateindex, statecount;
		bool fromdecorate;
		FxExpression *input;
		// The last case is the only one that succeeds: from DECORATE with no state, an empty text
		// gives the None label. The table showed that the same empty text in script code is an
		// error.
		const char *message; // null: a node
	} cases[] = {
		{-1, 1, false, new FxConstant(1, Here), "State jumps with index can only be used in anonymous state functions."},
		{4, 2, false, new FxConstant(1, Here), "State jumps with index cannot be used on multistate definitions"},
		{4, 2, false, CodegenTypecastLeaf(TypeSInt32), "State jumps with index cannot be used on multistate definitions"},
		{-1, 0, true, StringConst(""), nullptr},
	};
	for (const Case &c : cases)
	{
		// Reset per case, so that errors from one case are not counted in the next.
		FScriptPosition::ErrorCounter = 0;
		FxExpression *out = Cast(c.input, TypeStateLabel, false, c.stateindex, c.statecount, c.fromdecorate);
		if (c.message == nullptr)
		{
			ASSERT_NE(out, nullptr) << Messages;
			EXPECT_EQ(out->Kind, EFX_Constant); // the label None
			// The expected value is built from NAME_None. It is not the plain zero that a null
			// constant gives further below.
			EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, 0x10000000 + int(NAME_None));
			delete out;
			continue;
		}
		EXPECT_EQ(out, nullptr);
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
	}
}

TEST_F(TypeCastTest, StateLabelNodesCarryTheirTargets)
{
	// Index 2 in a function serving state 4 with a count of 1. 4 + 2 = 6, so GetState must decode
	// the constant to StateArray[6] of StateOwner.
	FxExpression *byindex = Cast(new FxConstant(2, Here), TypeStateLabel, false, 4, 1);
	ASSERT_TRUE(byindex != nullptr && byindex->isConstant()) << Messages;
	// Two states after the one the function serves.
	EXPECT_EQ(StateLabels.GetState(static_cast<FxConstant *>(byindex)->value.Int, StateOwner()),
	    &StateOwner()->StateArray[6]);
	delete byindex;

	// An index past every state is refused by the state reference; adding
	// it is no overflow.
	EXPECT_EQ(Cast(new FxConstant(INT32_MAX, Here), TypeStateLabel, false, 4, 1), nullptr);
	// The refusal is reported as a printed message, and the cast returns null.
	EXPECT_NE(Messages.find("Attempt to jump to non existing state index"), std::string::npos) << Messages;

	// The qualified label splits into the class name, then each dotted part, in order.
	FxMultiNameState named("TypeCastBase::Death.Fire", Here);
	ASSERT_EQ(named.Names.Size(), 3u);
	EXPECT_STREQ(named.Names[0].GetChars(), "TypeCastBase");
	EXPECT_STREQ(named.Names[1].GetChars(), "Death");
	EXPECT_STREQ(named.Names[2].GetChars(), "Fire");

	// The node's ValueType is the state label (see the table), but the value it stores is an
	// SInt32 zero.
	auto *none = static_cast<FxConstant *>(Cast(new FxConstant(Here), TypeStateLabel));
	ASSERT_NE(none, nullptr);
	EXPECT_EQ(none->value.Type, TypeSInt32);
	EXPECT_EQ(none->value.Int, 0);
	delete none;
}

// A constant 3.7 cast to UInt32 truncates to 3 and comes back typed SInt32. The implicit cast
// warns and prints the constant with six decimals; the explicit cast asks for the cut and stays
// silent.
TEST_F(TypeCastTest, IntegerTargetsGiveSignedInts)
{
	// A cast to uint of a float is an int, and warns of the truncation.
	FxExpression *out = Cast(new FxConstant(3.7, Here), TypeUInt32);
	ASSERT_NE(out, nullptr);
	EXPECT_EQ(out->ValueType, TypeSInt32);
	EXPECT_EQ(static_cast<FxConstant *>(out)->value.Int, 3);
	EXPECT_NE(Messages.find("Truncation of floating point constant 3.700000"), std::string::npos) << Messages;
	delete out;

	out = Cast(new FxConstant(3.7, Here), TypeUInt32, true);
	ASSERT_NE(out, nullptr);
	// The whole output must be empty, not just free of errors.
	EXPECT_EQ(Messages, "");
	delete out;
}

TEST_F(TypeCastTest, NativeStructsBecomePointersOnlyWithAnAddress)
{
	// The font's struct is taken from the TypeFont pointer's target. A null target leaves font
	// null, and the ASSERT further down fails instead of dereferencing it.
	PStruct *font = static_cast<PPointer *>(TypeFont)->TargetType == nullptr
	    ? nullptr
	    : static_cast<PStruct *>(static_cast<PPointer *>(TypeFont)->TargetType);
	// A fresh native struct and a pointer to it, used as the target type.
	PStruct *native = NewNativeStruct("TestNative", nullptr);
	PType *ptr = NewPointer(native);

	FxRegisterLeaf *variable = CodegenTypecastLeaf(native);
	// An addressable leaf converts by retyping the same node to the pointer type; no wrapper node
	// is made.
	FxExpression *out = Cast(variable, ptr);
	EXPECT_EQ(out, variable);
	EXPECT_EQ(out->ValueType, ptr);
	delete out;

	// A value without an address is no pointer.
	FxRegisterLeaf *value = CodegenTypecastLeaf(native);
	// With Addressable off, RequestAddress reports no address, and the conversion to a pointer
	// fails.
	value->Addressable = false;
	EXPECT_EQ(Cast(value, ptr), nullptr);
	EXPECT_NE(Messages.find("Cannot convert"), std::string::npos) << Messages;

	// Nor when the pointer is a font's.
	ASSERT_NE(font, nullptr);
	// The font struct gets no exception: without an address it fails the same way.
	FxRegisterLeaf *fontvalue = CodegenTypecastLeaf(font);
	fontvalue->Addressable = false;
	EXPECT_EQ(Cast(fontvalue, TypeFont), nullptr);
	EXPECT_NE(Messages.find("Cannot convert"), std::string::npos) << Messages;
}

// Both string and name constants find a font by its name. A non-constant string, or an int, cannot
// convert, and an unknown name is reported by name.
TEST_F(TypeCastTest, FontsByName)
{
	// Constructed here so the lookup by name can find them. The constants hold their addresses, so
	// both fonts must outlive every check in this test.
	FFont small(FName("TestSmallFont"));
	FFont big(FName("TestBigFont"));
	struct Case
	{
		FxExpression *input;
		FFont *font;
		const char *message;
	} cases[] = {
		{StringConst("TestSmallFont"), &small, nullptr},
		{new FxConstant(FName("TestBigFont"), Here), &big, nullptr},
		{StringConst("NoSuchFont"), nullptr, "Unknown font 'NoSuchFont'"},
		{CodegenTypecastLeaf(TypeString), nullptr, "Cannot convert to font"},
		{new FxConstant(3, Here), nullptr, "Cannot convert to font"},
	};
	for (const Case &c : cases)
	{
		FxExpression *out = Cast(c.input, TypeFont);
		if (c.message != nullptr)
		{
			EXPECT_EQ(out, nullptr);
			EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
			continue;
		}
		ASSERT_NE(out, nullptr) << Messages;
		ASSERT_TRUE(out->isConstant());
		EXPECT_EQ(out->ValueType, TypeFont);
		EXPECT_EQ(static_cast<FxConstant *>(out)->value.pointer, c.font);
		// A font constant is no collected object.
		VMFunctionBuilder build;
		ExpEmit emitted = out->Emit(&build);
		EXPECT_TRUE(emitted.Constant);
		// GetConstantAddress with ATAG_PLAIN must give back the slot Emit used, so the font
		// pointer sits under the plain tag.
		EXPECT_EQ(build.GetConstantAddress(c.font, ATAG_PLAIN), emitted.RegNumber);
		delete out;
	}

	// A font already is one.
	FxRegisterLeaf *font = CodegenTypecastLeaf(TypeFont);
	// A value that is already a font comes back as the same node, which is why the leaf itself is
	// deleted next.
	EXPECT_EQ(Cast(font, TypeFont), font);
	delete font;
}

// A cast is meant to be replaced while resolving. Emitting one that was never resolved gives a NIL
// register, prints nothing and adds no code.
TEST_F(TypeCastTest, NeverEmitsItself)
{
	FxTypeCast cast(CodegenTypecastLeaf(TypeSInt32), TypeFloat64, false);
	VMFunctionBuilder build;
	std::string out = Printed([&] {
		ExpEmit emitted = cast.Emit(&build);
		EXPECT_EQ(emitted.RegType, REGT_NIL);
	});
	EXPECT_EQ(out, "");
	EXPECT_EQ(build.Code.Size(), 0u);
}

TEST_F(TypeCastTest, ResolvingTwiceKeepsTheNode)
{
	// An unresolved cast resolved once is gone; the conversion it gave
	// stays itself when resolved again.
	FxExpression *out = Cast(CodegenTypecastLeaf(TypeSInt32), TypeFloat64);
	ASSERT_NE(out, nullptr);
	VersionInfo ver;
	// A fresh context with no state and a count of 0; the FloatCast must resolve again without
	// one.
	FCompileContext ctx(nullptr, static_cast<PFunction *>(nullptr), nullptr, false, -1, 0, -1, ver);
	// The leaf under the FloatCast counts its own Resolve calls.
	auto *leaf = static_cast<FxRegisterLeaf *>(static_cast<FxFloatCast *>(out)->Operand);
	const int before = leaf->Resolves;
	EXPECT_EQ(out->Resolve(ctx), out);
	// An unchanged count shows that the second resolve returned early and did not resolve the
	// operand again.
	EXPECT_EQ(leaf->Resolves, before);
	delete out;
}

} // namespace
