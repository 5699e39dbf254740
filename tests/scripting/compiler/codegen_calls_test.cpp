// What a written call becomes: methods hiding builtins, the builtin table,
// line specials, class casts, and calls on objects, type names and Super.

#include <cmath>

#include "core/m_random.h"
#include "mapspecials/p_lnspec.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_self.h"
#include "codegen_names_testing.h"

namespace
{

// The fixture runs the base setup first and then calls World(), so every test body works with the
// shared FNamesWorld and its classes from the first line on.
class CallsTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		World();
	}
};

// Builds an unresolved call by bare name. Passing no generator name gives NAME_None. A given name
// is stored as the call's RNG, looked up with FRandom::StaticFindRNG, as NamedGenerators checks.
// The node stays with the caller until ResolveIn takes it.
FxFunctionCall *CallByName(const char *name, std::initializer_list<FxExpression *> args, const char *rng = nullptr)
{
	TArray<FxExpression *> list = List(args);
	return new FxFunctionCall(FName(name), rng != nullptr ? FName(rng) : FName(NAME_None), list, Here);
}

// Builds an unresolved member call with obj as the left hand side. The left side can be a value
// leaf, Super, self or a bare type name. Each case below picks a different resolution path through
// that choice.
FxMemberFunctionCall *CallOn(FxExpression *obj, const char *name, std::initializer_list<FxExpression *> args = {})
{
	TArray<FxExpression *> list = List(args);
	return new FxMemberFunctionCall(obj, FName(name), list, Here);
}

// A non-literal operand of a chosen type, so the type alone decides what the call resolves to. For
// example, Color with one String leaf becomes EFX_ColorCast, while Color with three ints becomes
// EFX_ColorLiteral.
FxExpression *CodegenCallsLeaf(PType *type)
{
	return new FxRegisterLeaf(type, 1);
}

// Whether the call became a node of the kind (EFX_Expression: failed with
// the message); true when a node is left to look at.
bool Became(const FResolution &r, EFxType kind, const char *message)
{
	// The first message is compared even when resolution succeeds, where the case expects "". Any
	// stray warning therefore fails that case too.
	EXPECT_EQ(r.FirstText(), message) << message;
	// EFX_Expression is used only as the failure marker. Such a case must leave no node, and the
	// caller has nothing to delete.
	if (kind == EFX_Expression)
	{
		EXPECT_EQ(r.Node, nullptr) << message;
		return false;
	}
	EXPECT_NE(r.Node, nullptr) << r.Printed;
	// EXPECT_NE does not stop the test, so this return is what keeps a null node from being
	// dereferenced on the next line.
	if (r.Node == nullptr)
		return false;
	EXPECT_EQ(r.Node->Kind, kind) << message;
	return true;
}

// Wraps a double literal so that float builtins such as FRandom, ATan2 and Sin receive a float
// constant and not an int.
FxExpression *CodegenCallsFloat(double v)
{
	return new FxConstant(v, Here);
}

TEST_F(CallsTest, CallsByName)
{
	FNamesWorld &w = World();
	// P_FindLineSpecial reports the argument range through min and max. Asserting number 11 and
	// maximum 3 pins the table that the Door_Open messages below depend on, namely "expected 2"
	// for too few and "expected 3" for too many.
	int min = 0, max = 0;
	ASSERT_EQ(P_FindLineSpecial("Door_Open", &min, &max), 11);
	ASSERT_EQ(max, 3);
	// Six arguments is one more than CallACS accepts, which gives the "expected 5, got 6" message.
	std::initializer_list<FxExpression *> overfull = {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6)};

	struct Case
	{
		FxExpression *call;
		EFxType kind; // EFX_Expression: fails
		const char *message;
	} cases[] = {
		{CallByName("Random", {}), EFX_Random, ""},
		{CallByName("Random", {Int(1)}), EFX_Expression, "Insufficient arguments in call to Random, expected 2, got 1"},
		{CallByName("Random", {CodegenCallsLeaf(TypeSInt32), Int(3)}), EFX_Random, ""},
		{CallByName("FRandom", {CodegenCallsFloat(1), CodegenCallsLeaf(TypeFloat64)}), EFX_FRandom, ""},
		{CallByName("Random2", {}), EFX_Random2, ""},
		{CallByName("RandomPick", {Int(1), Int(2)}), EFX_RandomPick, ""},
		{CallByName("FRandomPick", {}), EFX_Expression, "Insufficient arguments in call to FRandomPick, expected 1, got 0"},
		{CallByName("GetClass", {}), EFX_GetClass, ""},
		{CallByName("GetParentClass", {}), EFX_GetParentClass, ""},
		{CallByName("GetClass", {Int(1)}), EFX_Expression, "Too many arguments in call to GetClass, expected 0, got 1"},
		{CallByName("ATan2", {CodegenCallsLeaf(TypeFloat64), CodegenCallsFloat(1)}), EFX_ATan2, ""},
		{CallByName("VectorAngle", {CodegenCallsLeaf(TypeFloat64), CodegenCallsFloat(1)}), EFX_ATan2, ""},
		{CallByName("Abs", {CodegenCallsLeaf(TypeSInt32)}), EFX_Abs, ""},
		{CallByName("Min", {CodegenCallsLeaf(TypeSInt32), Int(2), Int(3)}), EFX_MinMax, ""},
		{CallByName("Max", {Int(2)}), EFX_Expression, "Insufficient arguments in call to Max, expected 2, got 1"},
		{CallByName("Clamp", {CodegenCallsLeaf(TypeSInt32), Int(0), Int(9)}), EFX_MinMax, ""},
		{CallByName("Color", {CodegenCallsLeaf(TypeSInt32), Int(2), Int(3)}), EFX_ColorLiteral, ""},
		{CallByName("Color", {CodegenCallsLeaf(TypeString)}), EFX_ColorCast, ""},
		{CallByName("Color", {Int(1), Int(2)}), EFX_Expression, "Too many arguments in call to Color, expected 1, got 2"},
		{CallByName("Int", {CodegenCallsLeaf(TypeFloat64)}), EFX_IntCast, ""},
		{CallByName("Double", {CodegenCallsLeaf(TypeSInt32)}), EFX_FloatCast, ""},
		{CallByName("Sin", {CodegenCallsLeaf(TypeFloat64)}), EFX_FlopFunctionCall, ""},
		{CallByName("NamesMid", {CodegenCallsLeaf(NewPointer(w.Base))}), EFX_DynamicCast, ""},
		{CallByName("TestNode", {CodegenCallsLeaf(NewPointer(w.Base))}), EFX_Expression, "Call to unknown function 'TestNode'"},
		{CallByName("NamesMid", {}), EFX_Expression, "Insufficient arguments in call to NamesMid, expected 1, got 0"},
		{CallByName("Door_Open", {Int(1), Int(2)}), EFX_ActionSpecialCall, ""},
		{CallByName("Door_Open", {Int(1)}), EFX_Expression, "Not enough parameters for 'Door_Open' (expected 2, got 1)"},
		{CallByName("Door_Open", {Int(1), Int(2), Int(3), Int(4)}), EFX_Expression,
		    "too many parameters for 'Door_Open' (expected 3, got 4)"},
		// A special with a negative minimum is no function.
		{CallByName("Line_Horizon", {}), EFX_Expression, "Call to unknown function 'Line_Horizon'"},
		{CallByName("CallACS", overfull), EFX_Expression, "too many parameters for 'CallACS' (expected 5, got 6)"},
		{CallByName("ACS_NamedExecuteWithResult", {}), EFX_Expression,
		    "Not enough parameters for 'ACS_NamedExecuteWithResult' (expected 1, got 0)"},
		{CallByName("Abs", {nullptr}), EFX_Expression, "Empty function argument."},
		{CallByName("NoSuchFunc", {}), EFX_Expression, "Call to unknown function 'NoSuchFunc'"},
	};
	// Each case resolves in a fresh body whose class and self class are both NamesOther. That
	// class has no method named Random, so the builtin table is reached. Only cases that left a
	// node have one to delete.
	for (const Case &c : cases)
	{
		FClassBody body(w.Other, w.Other);
		FResolution r = ResolveIn(body.Ctx, c.call);
		if (Became(r, c.kind, c.message))
			delete r.Node;
	}

	// Outside a function, specials and class methods are refused.
	FCompileContext constant(w.Mod, w.Low, false);
	// This context has a class but no function, so a line special is refused by name even though
	// its argument count fits.
	EXPECT_EQ(ResolveIn(constant, CallByName("Door_Open", {Int(1), Int(2)})).FirstText(),
	    "Unable to call action special Door_Open from constant declaration");
	EXPECT_EQ(ResolveIn(constant, CallByName("Wiggle", {})).FirstText(),
	    "Unable to call function Wiggle from constant declaration");
	// NamesPlain is a struct, so the implicit New() that builds the code's own class has nothing
	// to build.
	FClassBody plain(w.Plain, w.Plain);
	EXPECT_EQ(ResolveIn(plain.Ctx, CallByName("New", {})).FirstText(), "Cannot use implicit new() in a struct");
}

TEST_F(CallsTest, AClassMethodHidesTheBuiltinOfItsName)
{
	FNamesWorld &w = World();
	// Inside NamesLow a method called Random exists, and the bare call binds to that method as a
	// VM call instead of the builtin.
	FClassBody inside(w.Low, w.Low);
	FResolution method = ResolveIn(inside.Ctx, CallByName("Random", {}));
	ASSERT_NE(method.Node, nullptr) << method.Printed;
	EXPECT_EQ(method.Node->Kind, EFX_VMFunctionCall);
	EXPECT_EQ(static_cast<FxVMFunctionCall *>(method.Node)->Function, w.RandomMethod);
	delete method.Node;

	FClassBody elsewhere(w.Other, w.Other);
	// The same call from NamesOther, where no such method exists, falls through to the builtin
	// random node.
	FResolution builtin = ResolveIn(elsewhere.Ctx, CallByName("Random", {}));
	ASSERT_NE(builtin.Node, nullptr) << builtin.Printed;
	EXPECT_EQ(builtin.Node->Kind, EFX_Random);
	delete builtin.Node;
}

TEST_F(CallsTest, NamedGenerators)
{
	FxFunctionCall *random = nullptr;
	// A named generator is accepted for Random without any message. The call keeps the generator
	// registered under that name.
	std::string printed = Printed([&] { random = CallByName("Random", {Int(1), Int(2)}, "calls_rng"); });
	EXPECT_EQ(printed, "");
	EXPECT_EQ(random->RNG, FRandom::StaticFindRNG("calls_rng"));
	delete random;

	FxFunctionCall *sine = nullptr;
	// Sin has no use for a generator, so a message is printed as soon as the node is built. The
	// test still compiles the call and gets a usable result.
	printed = Printed([&] { sine = CallByName("Sin", {CodegenCallsFloat(0.5)}, "calls_rng"); });
	EXPECT_NE(printed.find("Cannot use named RNGs with Sin"), std::string::npos) << printed;
	FClassBody body(World().Other, nullptr, {TypeFloat64});
	ASSERT_TRUE(body.Compile(Block({Return(sine)}))) << body.Messages;
	// Sin takes degrees: 0.5 becomes 0.5·π/180 ≈ 0.0087266 radians before the sine is taken.
	EXPECT_NEAR(body.Run({}, REGT_FLOAT).F, std::sin(0.5 * M_PI / 180), 1e-8); // in degrees
}

TEST_F(CallsTest, BuiltinValues)
{
	FNamesWorld &w = World();
	// A null self class makes the body static, and its int return suits Random, which is run
	// unbounded.
	FClassBody random(w.Other, nullptr);
	ASSERT_TRUE(random.Compile(Block({Return(CallByName("Random", {}))}))) << random.Messages;
	// Fifty runs are each checked against the range 0 to 255 that an argument-less Random yields
	// here.
	for (int i = 0; i < 50; ++i)
	{
		const int v = Execute(random.Impl, {}, REGT_INT).D;
		EXPECT_GE(v, 0);
		EXPECT_LE(v, 255);
	}

	FClassBody angle(w.Other, nullptr, {TypeFloat64});
	auto *x = angle.Arg(TypeFloat64, "x");
	auto *y = angle.Arg(TypeFloat64, "y");
	ASSERT_TRUE(angle.Compile(Block({Return(CallByName("VectorAngle", {Use(x), Use(y)}))}))) << angle.Messages;
	// VectorAngle(x, y) is compared with atan2(y, x) in degrees. With x = 1 and y = 2 that is
	// about 63.435°, which shows the builtin swaps the order of its two arguments.
	EXPECT_DOUBLE_EQ(angle.Run({VMValue(1.0), VMValue(2.0)}, REGT_FLOAT).F, std::atan2(2.0, 1.0) * 180 / M_PI);

	// Clamp(v, 0, 10) covers each branch: 15 → 10 at the upper bound, -5 → 0 at the lower bound,
	// and 4 passes through unchanged.
	for (auto [value, clamped] : {std::pair{15, 10}, std::pair{-5, 0}, std::pair{4, 4}})
	{
		FClassBody clamp(w.Other, nullptr);
		auto *v = clamp.Arg(TypeSInt32, "v");
		ASSERT_TRUE(clamp.Compile(Block({Return(CallByName("Clamp", {Use(v), Int(0), Int(10)}))}))) << clamp.Messages;
		EXPECT_EQ(clamp.Run({VMValue(value)}).D, clamped) << value;
	}
}

// A struct value with an address that may not be written.
class FxFixedStruct : public FxRegisterLeaf
{
public:
	// Holds the struct value in a register leaf of that struct type.
	explicit FxFixedStruct(PStruct *type) : FxRegisterLeaf(type, 1) {}
	// Reports that an address exists but marks it not writable. This drives the read-only struct
	// path, where a call to Poke is refused and a call to Peek resolves.
	bool RequestAddress(FCompileContext &, bool *writable) override
	{
		// Callers may pass a null flag pointer when they only ask whether an address exists.
		if (writable != nullptr)
			*writable = false;
		return true;
	}
};

TEST_F(CallsTest, CallsOnObjects)
{
	FNamesWorld &w = World();
	// OverlayOnly is given usage flags 2. Its case below shows that such a function is refused on
	// any object other than self.
	PFunction *overlayonly = FNamesWorld::Method(w.Base, "OverlayOnly", VFLAG_Method);
	overlayonly->VariantList[0].UsageFlags = 2;
	// LowOnly exists only on NamesLow, so the last case, resolved with self in NamesMid, does not
	// find it.
	PFunction *lowonly = FNamesWorld::Method(w.Low, "LowOnly", VFLAG_Method);
	struct Case
	{
		// The same class is passed as both the code's class and its self class when each case's
		// body is built.
		PStruct *cls; // the code's class and self class
		FxExpression *call;
		EFxType kind;
		const char *message;
		// Expected NoVirtual flag. Calls through Super or a named class must bind to that exact
		// function, not to an override.
		bool novirtual = false;
		// False for static functions such as Helper and Make, which are called without an object.
		bool self = false; // the call has a self expression
	} cases[] = {
		{w.Low, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "Wiggle"), EFX_VMFunctionCall, "", false, true},
		{w.Low, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "Helper"), EFX_VMFunctionCall, "", false, false},
		{w.Low, CallOn(new FxSuper(Here), "Wiggle"), EFX_VMFunctionCall, "", true, true},
		{w.Low, CallOn(new FxIdentifier(FName("NamesBase"), Here), "Wiggle"), EFX_VMFunctionCall, "", true, true},
		{w.Low, CallOn(new FxIdentifier(FName("NamesBase"), Here), "Plain"), EFX_Expression,
		    "Qualified member call to parent class NamesBase::Plain is not yet implemented"},
		{w.Other, CallOn(new FxIdentifier(FName("NamesBase"), Here), "Wiggle"), EFX_Expression,
		    "Cannot call non-static function NamesBase::Wiggle from here"},
		{w.Other, CallOn(new FxIdentifier(FName("NamesBase"), Here), "Helper"), EFX_VMFunctionCall, "", true, false},
		{w.Other, CallOn(new FxIdentifier(FName("NamesPlain"), Here), "Make"), EFX_VMFunctionCall, "", true, false},
		{w.Other, CallOn(new FxIdentifier(FName("NamesPlain"), Here), "Poke"), EFX_Expression,
		    "Cannot call non-static function NamesPlain::Poke from here"},
		{w.Other, CallOn(new FxIdentifier(FName("TestNode"), Here), "Anything"), EFX_Expression,
		    "Invalid expression on left hand side of Anything"},
		{w.Plain, CallOn(new FxSuper(Here), "Poke"), EFX_Expression, "Super requires a class type"},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "OverlayOnly"), EFX_Expression,
		    "Function OverlayOnly cannot be used with a non-self object"},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "NoSuchMethodHere"), EFX_Expression, "Unknown function NoSuchMethodHere"},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "Act", {nullptr}), EFX_Expression, "Empty function argument"},
		{w.Other, CallOn(CodegenCallsLeaf(TypeSInt32), "Foo"), EFX_Expression, "Invalid expression on left hand side of Foo"},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(TypeSInt32)), "Foo"), EFX_Expression,
		    "Left hand side of Foo must point to a class object"},
		{w.Other, CallOn(CodegenCallsLeaf(NewClassPointer(w.Base)), "Foo"), EFX_Expression, "Invalid expression on left hand side of Foo"},
		{w.Other, CallOn(new FxFixedStruct(w.Plain), "Poke"), EFX_Expression,
		    "Readonly struct on left hand side of Poke not allowed"},
		{w.Other, CallOn(new FxFixedStruct(w.Plain), "Peek"), EFX_VMFunctionCall, "", false, true},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "GetClass"), EFX_GetClass, ""},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "GetClass", {Int(1)}), EFX_Expression, "Too many parameters in call to GetClass"},
		{w.Other, CallOn(CodegenCallsLeaf(NewClassPointer(w.Base)), "GetParentClass"), EFX_GetParentClass, ""},
		{w.Other, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "GetParentClass", {Int(1)}), EFX_Expression,
		    "too many parameters in call to GetParentClass"},
		{w.Other, CallOn(CodegenCallsLeaf(TypeVector3), "Length"), EFX_VectorBuiltin, ""},
		{w.Other, CallOn(CodegenCallsLeaf(TypeVector2), "Unit", {Int(1)}), EFX_Expression, "Too many parameters in call to Unit"},
		{w.Other, CallOn(CodegenCallsLeaf(TypeString), "Length"), EFX_StrLen, ""},
		{w.Other, CallOn(CodegenCallsLeaf(TypeTextureID), "SetNull", {Int(1)}), EFX_Expression, "Too many parameters in call to SetNull"},
		{w.Other, CallOn(CodegenCallsLeaf(NewArray(TypeSInt32, 5)), "Size", {Int(1)}), EFX_Expression, "Too many parameters in call to Size"},
		{w.Mid, CallOn(new FxSelf(Here), "LowOnly"), EFX_Expression, "Unknown function LowOnly"},
	};
	for (const Case &c : cases)
	{
		FClassBody body(c.cls, c.cls);
		FResolution r = ResolveIn(body.Ctx, c.call);
		// Failed cases and missing nodes are skipped, since no call remains to inspect.
		if (!Became(r, c.kind, c.message))
			continue;
		if (c.kind == EFX_VMFunctionCall)
		{
			auto *call = static_cast<FxVMFunctionCall *>(r.Node);
			// The function's identifier is printed with each failure, so a failing row can be told
			// apart in the loop.
			EXPECT_EQ(call->NoVirtual, c.novirtual) << call->Function->Ident.GetChars();
			EXPECT_EQ(call->Self != nullptr, c.self) << call->Function->Ident.GetChars();
		}
		delete r.Node;
	}
	(void)lowonly;

	// With neither class nor function, a member call is rejected as not constant, before any check
	// that names the callee.
	FCompileContext constant(w.Mod, nullptr, false);
	EXPECT_EQ(ResolveIn(constant, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "Wiggle")).FirstText(), "Expression is not constant");
	// With a class but no function, the message names the callee instead, both on an object and
	// through a type name.
	FCompileContext classconstant(w.Mod, w.Low, false);
	EXPECT_EQ(ResolveIn(classconstant, CallOn(CodegenCallsLeaf(NewPointer(w.Base)), "Wiggle")).FirstText(),
	    "Unable to call Wiggle from constant declaration");
	EXPECT_EQ(ResolveIn(classconstant, CallOn(new FxIdentifier(FName("NamesBase"), Here), "Helper")).FirstText(),
	    "Unable to call Helper from constant declaration");
}

TEST_F(CallsTest, StringStandsForTheStringStruct)
{
	FNamesWorld &w = World();
	// Flags 0 make a static function, while VFLAG_Method makes a method that needs a self.
	PFunction *maker = FNamesWorld::Method(TypeStringStruct, "CallsStringMaker", 0);
	PFunction *method = FNamesWorld::Method(TypeStringStruct, "CallsStringMethod", VFLAG_Method);
	FClassBody body(w.Other, nullptr);
	// The type name String as the left side finds the static function on the string struct, and
	// the call is built with no Self.
	FResolution bytype = ResolveIn(body.Ctx, CallOn(new FxIdentifier(NAME_String, Here), "CallsStringMaker"));
	ASSERT_NE(bytype.Node, nullptr) << bytype.Printed;
	EXPECT_EQ(static_cast<FxVMFunctionCall *>(bytype.Node)->Function, maker);
	EXPECT_EQ(static_cast<FxVMFunctionCall *>(bytype.Node)->Self, nullptr);
	delete bytype.Node;
	// A String value as the left side finds the method on the same struct, and that value becomes
	// the call's Self.
	FResolution onvalue = ResolveIn(body.Ctx, CallOn(CodegenCallsLeaf(TypeString), "CallsStringMethod"));
	ASSERT_NE(onvalue.Node, nullptr) << onvalue.Printed;
	EXPECT_EQ(static_cast<FxVMFunctionCall *>(onvalue.Node)->Function, method);
	EXPECT_NE(static_cast<FxVMFunctionCall *>(onvalue.Node)->Self, nullptr);
	delete onvalue.Node;
}

TEST_F(CallsTest, TextureIdAndArrayBuiltinsRun)
{
	FNamesWorld &w = World();
	struct Case
	{
		const char *name;
		// For the inputs -1, 0 and 5: IsValid is true only for 5, IsNull only for 0, and Exists
		// for 0 and 5.
		int results[3]; // for -1, 0 and 5
	} tests[] = {{"IsValid", {0, 0, 1}}, {"IsNull", {0, 1, 0}}, {"Exists", {0, 1, 1}}};
	for (const Case &c : tests)
	{
		FClassBody body(w.Other, nullptr, {TypeBool});
		auto *tex = body.Arg(TypeTextureID, "tex");
		ASSERT_TRUE(body.Compile(Block({Return(CallOn(Use(tex), c.name))}))) << body.Messages;
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(body.Run({VMValue(std::array{-1, 0, 5}[i])}).D, c.results[i]) << c.name << i;
	}
	FClassBody setter(w.Other, nullptr, {TypeTextureID});
	auto *tex = setter.Arg(TypeTextureID, "tex");
	FxExpression *set = CallOn(Use(tex), "SetInvalid");
	// SetInvalid is only resolved, not run; the check is that it yields no value.
	FResolution r = ResolveIn(setter.Ctx, set);
	ASSERT_NE(r.Node, nullptr) << r.Printed;
	EXPECT_EQ(r.Node->ValueType, TypeVoid);
	delete r.Node;

	FClassBody fixed(w.Other, nullptr);
	// A fixed-size array's Size folds to an unsigned constant at compile time, so no code reads
	// memory for it.
	FResolution size = ResolveIn(fixed.Ctx, CallOn(CodegenCallsLeaf(NewArray(TypeSInt32, 5)), "Size"));
	ASSERT_NE(size.Node, nullptr) << size.Printed;
	ASSERT_TRUE(size.Node->isConstant());
	EXPECT_EQ(size.Node->ValueType, TypeUInt32);
	EXPECT_EQ(ConstantValue(size.Node).GetInt(), 5);
}

TEST_F(CallsTest, DynamicArrayMethods)
{
	FNamesWorld &w = World();
	PDynArray *array = NewDynArray(NewPointer(w.Mid));
	PStruct *backing = array->MethodStruct;
	// Size and Push are added only when absent, so a backing struct that already has them is not
	// given duplicate symbols.
	if (backing->TypeSymbols.FindSymbol(NAME_Size, false) == nullptr)
		backing->AddNativeField(NAME_Size, TypeUInt32, sizeof(void *), VFLAG_ReadOnly);
	if (backing->TypeSymbols.FindSymbol(FName("Push"), false) == nullptr)
	{
		// The natives take a neutral pointer.
		auto *push = new PFunction(backing, FName("Push"));
		TArray<PType *> rets, args;
		TArray<uint32_t> argflags;
		TArray<FName> argnames;
		// The implicit self is a pointer to the backing struct and comes first, before the item.
		args.Push(NewPointer(backing));
		argflags.Push(VFLAG_Implicit);
		argnames.Push(NAME_self);
		args.Push(TypeVoidPtr);
		argflags.Push(0);
		argnames.Push(FName("item"));
		push->AddVariant(NewPrototype(rets, args), argflags, argnames, new VMNativeFunction(WorldNative, FName("Push")),
		    VFLAG_Method, 1);
		// Setting SelfStruct ties the method's self to this backing struct.
		push->VariantList[0].SelfStruct = backing;
		backing->TypeSymbols.AddSymbol(push);
	}
	// The int pad in front of the list field gives it a nonzero offset, so the run below proves
	// the field offset is actually applied.
	PStruct *holder = NewStruct(FName("CallsArrayHolder"), nullptr);
	holder->AddField(FName("pad"), TypeSInt32);
	PField *list = holder->AddField(FName("list"), array);

	// Size reads the count behind the data pointer when the code runs.
	FClassBody size(w.Other, nullptr, {TypeUInt32});
	auto *h = size.Arg(NewPointer(holder), "h");
	auto *member = new FxMemberIdentifier(Use(h), FName("list"), Here);
	ASSERT_TRUE(size.Compile(Block({Return(CallOn(member, "Size"))}))) << size.Messages;
	TArray<int> elements;
	elements.Push(1);
	elements.Push(2);
	elements.Push(3);
	std::vector<uint8_t> memory(64);
	// The TArray header is copied bytewise into the holder image at the list field. The compiled
	// code then finds its data pointer there and its count of 3 right after it.
	memcpy(memory.data() + list->FieldOffset, static_cast<void *>(&elements), sizeof(elements));
	EXPECT_EQ(size.Run({VMValue(static_cast<void *>(memory.data()))}).D, 3);
	memset(memory.data(), 0, memory.size()); // the array stays the owner of its data

	// A pointer of an unrelated class is refused; a derived one or null is not.
	struct Case
	{
		FxExpression *arg;
		const char *message;
	} cases[] = {
		{CodegenCallsLeaf(NewPointer(w.Low)), ""},
		{new FxConstant(Here), ""},
		{CodegenCallsLeaf(NewPointer(w.Other)), "Type mismatch in function argument. Got Pointer<Class<NamesOther>>, expected Pointer<Class<NamesMid>>"},
	};
	for (const Case &c : cases)
	{
		FClassBody body(w.Other, nullptr);
		auto *hh = body.Arg(NewPointer(holder), "h");
		FResolution r = ResolveIn(body.Ctx, CallOn(new FxMemberIdentifier(Use(hh), FName("list"), Here), "Push", {c.arg}));
		EXPECT_EQ(r.FirstText(), c.message);
		// A node must remain exactly when no message is expected.
		EXPECT_EQ(r.Node == nullptr, *c.message != 0);
		delete r.Node;
	}

	// Another array as the argument: of the same element type and with an
	// address.
	PDynArray *ints = NewDynArray(TypeSInt32);
	// The leaf has the holder's own array type, so only the missing address, not the type, can
	// cause the refusal.
	auto *unaddressable = new FxRegisterLeaf(array, 1);
	unaddressable->Addressable = false;
	struct ArrayCase
	{
		FxExpression *arg;
		const char *message;
	} arrays[] = {
		{CodegenCallsLeaf(ints), "Type mismatch in function argument"},
		{unaddressable, "Unable to dereference array variable"},
	};
	for (const ArrayCase &c : arrays)
	{
		FClassBody body(w.Other, nullptr);
		auto *hh = body.Arg(NewPointer(holder), "h");
		FResolution r = ResolveIn(body.Ctx, CallOn(new FxMemberIdentifier(Use(hh), FName("list"), Here), "Push", {c.arg}));
		EXPECT_EQ(r.FirstText(), c.message);
		EXPECT_EQ(r.Node, nullptr);
	}
}

TEST_F(CallsTest, SizeOfAResizableArrayReadsTheCountAfterItsData)
{
	FNamesWorld &w = World();
	PStruct *holder = NewStruct(FName("CallsResizableHolder"), nullptr);
	holder->AddField(FName("pad"), TypeSInt32);
	// The field is a pointer to a resizable array, and its count is written just past that pointer
	// in the holder image.
	PField *list = holder->AddField(FName("list"), NewPointer(NewResizableArray(TypeSInt32)));
	FClassBody body(w.Other, nullptr, {TypeUInt32});
	auto *h = body.Arg(NewPointer(holder), "h");
	ASSERT_TRUE(body.Compile(Block({Return(CallOn(new FxMemberIdentifier(Use(h), FName("list"), Here), "Size"))})))
	    << body.Messages;
	std::vector<uint8_t> memory(64);
	const unsigned count = 7;
	// Seven is stored at FieldOffset + sizeof(void *). The compiled Size returns 7 with no data
	// behind the pointer, because it only reads the count.
	memcpy(memory.data() + list->FieldOffset + sizeof(void *), &count, sizeof(count));
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data()))}).D, 7);

	FClassBody other(w.Other, nullptr);
	// A bare pointer leaf is not a field, so there is no place next to it to read a count from,
	// and Size is refused.
	FResolution r = ResolveIn(other.Ctx, CallOn(CodegenCallsLeaf(NewPointer(NewResizableArray(TypeSInt32))), "Size"));
	EXPECT_EQ(r.FirstText(), "Cannot retrieve size of array");
	EXPECT_EQ(r.Node, nullptr);
}

TEST_F(CallsTest, TheFloatConversionIsTheEightByteFloat)
{
	// Unlike CodegenCallsFloat.Max, which names the limit of the four-byte float.
	FClassBody body(World().Other, nullptr);
	// The Float conversion of an int gives the eight-byte float type, not the four-byte one.
	FResolution r = ResolveIn(body.Ctx, CallByName("Float", {CodegenCallsLeaf(TypeSInt32)}));
	ASSERT_NE(r.Node, nullptr) << r.Printed;
	EXPECT_EQ(r.Node->ValueType, TypeFloat64);
	delete r.Node;
}

TEST_F(CallsTest, ImplicitNewMakesTheCodesClass)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, w.Other);
	// Inside a class, an argument-less New builds an object of that class and yields a pointer to
	// it.
	FResolution r = ResolveIn(body.Ctx, CallByName("New", {}));
	ASSERT_NE(r.Node, nullptr) << r.Printed;
	EXPECT_EQ(r.Node->Kind, EFX_New);
	EXPECT_EQ(r.Node->ValueType, NewPointer(w.Other));
	delete r.Node;
}

TEST_F(CallsTest, FunctionCompatibility)
{
	FNamesWorld &w = World();
	PFunction *lowmethod = FNamesWorld::Method(w.Low, "CompatLow", VFLAG_Method);
	PFunction *overlay = FNamesWorld::Method(w.Base, "CompatOverlay", VFLAG_Method);
	// Usage flags 2 restrict CompatOverlay, and calling it from NamesLow is refused as
	// incompatible with the context.
	overlay->VariantList[0].UsageFlags = 2;
	struct Case
	{
		PStruct *self; // null: a static caller
		PFunction *callee;
		const char *message;
	} cases[] = {
		{w.Low, w.Static, ""},
		{w.Low, w.Virtual, ""},
		{w.Base, w.Virtual, ""},
		{w.Mid, lowmethod, "Call to member function CompatLow with incompatible self pointer."},
		{w.Other, w.Virtual, "Call to member function Wiggle with incompatible self pointer."},
		{nullptr, w.Virtual, "Call to non-static function Wiggle from a static context"},
		{w.Low, overlay, "Function CompatOverlay incompatible with current context"},
	};
	for (const Case &c : cases)
	{
		// A static caller still needs a class for the body, so NamesBase is used while self stays
		// null.
		FClassBody body(c.self != nullptr ? c.self : w.Base, c.self);
		FScriptPosition pos = Here;
		bool ok = false;
		// Messages are captured while the check runs. The returned flag and the first message are
		// compared separately.
		std::string printed = Printed([&] { ok = CheckFunctionCompatibility(pos, body.Func, c.callee); });
		auto messages = ParseMessages(printed);
		// The check succeeds exactly when the case expects no message.
		EXPECT_EQ(ok, *c.message == 0) << c.message;
		EXPECT_EQ(messages.empty() ? std::string() : messages[0].Text, c.message);
	}
}

} // namespace
