// Bare and member names: the search order, shadowing, access rules, type
// names as objects, Default and the ambiguous self.

#include <cfloat>

#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_locals.h"
#include "codegen_names_testing.h"

namespace
{

// Runs the base SetUp first and then World(), so each test body starts after both have run and can
// call World() again to get the same FNamesWorld reference.
class IdentifierTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		World();
	}
};

// Allocates a fresh bare-name node at each call, so no two resolutions or compiled blocks ever
// share one.
FxIdentifier *Id(const char *name)
{
	return new FxIdentifier(FName(name), Here);
}

// Wraps a left expression and a member name; the same helper builds value.member and
// TypeName.member, and the left side's resolution decides which one it is.
FxMemberIdentifier *Member(FxExpression *left, const char *name)
{
	return new FxMemberIdentifier(left, FName(name), Here);
}

// Every name is resolved in a body of class Mid with self of Mid, and the table runs in the order
// the resolver searches: class members and constants, functions, global constants, global
// variables, line specials, CVars, then the unknown and Default failures.
TEST_F(IdentifierTest, BareNamesInSearchOrder)
{
	FNamesWorld &w = World();
	FIntCVar plainvar("names_plainvar", 3, 0);
	FIntCVar uservar("names_uservar", 3, CVF_USERINFO);
	struct Case
	{
		const char *name;
		EFxType kind;        // EFX_Expression: fails
		const char *message; // the first message, or empty
	} cases[] = {
		{"midField", EFX_ClassMember, ""},  // self class
		{"baseField", EFX_ClassMember, ""}, // inherited
		{"MidConst", EFX_Constant, ""},
		{"BaseConst", EFX_Constant, ""},
		{"Wiggle", EFX_Expression, "Function 'Wiggle' used without ()."},
		{"GlobalConst", EFX_Constant, ""},
		{"ModConst", EFX_Constant, ""},
		{"globalInt", EFX_GlobalVariable, ""},
		{"globalFuture", EFX_Expression, "globalFuture not accessible to YScript version 4.0.0"},
		{"globalThing", EFX_Expression, "Invalid global identifier 'globalThing'"},
		{"NamesBase", EFX_Expression, "Invalid global identifier 'NamesBase'"},
		{"Line_Horizon", EFX_Constant, ""},
		{"names_plainvar", EFX_CVar, ""},
		{"names_uservar", EFX_Expression, "Cannot access userinfo CVARs directly. Use GetCVar() instead."},
		{"nothingAtAll", EFX_Expression, "Unknown identifier 'nothingAtAll'"},
		{"Default", EFX_Expression, "'Default' requires an actor type."},
	};
	// A fresh body per case keeps the messages and context state of one name from leaking into the
	// next.
	for (const Case &c : cases)
	{
		FClassBody body(w.Mid, w.Mid);
		FResolution r = ResolveIn(body.Ctx, Id(c.name));
		// FirstText is compared for every case, so a successful resolution must also print nothing
		// at all.
		EXPECT_EQ(r.FirstText(), c.message) << c.name;
		if (c.kind == EFX_Expression)
		{
			EXPECT_EQ(r.Node, nullptr) << c.name;
			continue;
		}
		ASSERT_NE(r.Node, nullptr) << c.name << r.Printed;
		EXPECT_EQ(r.Node->Kind, c.kind) << c.name;
		// The test owns the resolved node and deletes it before the next case.
		delete r.Node;
	}
	// A line special is its number.
	FClassBody body(w.Mid, w.Mid);
	// Resolving the line special name folds it to an integer constant whose value is checked here.
	FResolution special = ResolveIn(body.Ctx, Id("Line_Horizon"));
	EXPECT_EQ(ConstantValue(special.Node).GetInt(), 9);
}

// Each name is resolved either inside a function body, where a static function has no self, or in
// a bare constant-declaration context built from the module and class with no function.
TEST_F(IdentifierTest, ConstantContextsAndStaticFunctions)
{
	FNamesWorld &w = World();
	struct Case
	{
		const char *name;
		bool function;  // a function body, not a constant declaration
		bool isstatic;
		PStruct *cls;
		const char *message;
	} cases[] = {
		{"Default", false, false, w.Actor, "Unable to access class defaults from constant declaration"},
		{"Default", true, true, w.Actor, "Unable to access class defaults from static function"},
		{"baseField", false, false, w.Base, "Unable to access class member baseField from constant declaration"},
		{"BaseConst", false, false, w.Base, ""},
	};
	for (const Case &c : cases)
	{
		FResolution r;
		if (c.function)
		{
			// Passing nullptr as the self class is what makes the body static.
			FClassBody body(c.cls, c.isstatic ? nullptr : c.cls);
			r = ResolveIn(body.Ctx, Id(c.name));
		}
		else
		{
			FCompileContext ctx(w.Mod, c.cls, false);
			r = ResolveIn(ctx, Id(c.name));
		}
		EXPECT_EQ(r.FirstText(), c.message) << c.name;
		// A non-empty message must come with a null node and an empty one with a node; deleting
		// the null node of a failed case is a no-op.
		EXPECT_EQ(r.Node == nullptr, *c.message != 0) << c.name;
		delete r.Node;
	}
}

// In an Actor body returning an Actor pointer, Default compiles to CLSS (class of self), LOS (load
// the pointer at a constant offset) and RET.
TEST_F(IdentifierTest, DefaultOfAnActorIsItsReadOnlyDefaults)
{
	FNamesWorld &w = World();
	FClassBody body(w.Actor, w.Actor, {NewPointer(w.Actor, true)});
	ASSERT_TRUE(body.Compile(Block({Return(Id("Default"))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CLSS, OP_LOS, OP_RET));
	// The offset comes from the integer constant pool, indexed by the c operand of the LOS
	// instruction.
	const int offset = body.Impl->KonstD[body.Build.Code[1].c];
	// The pointer stored at that offset inside the class object must be the class's
	// DefaultInstance, so Default reads the defaults through the class.
	EXPECT_EQ(*reinterpret_cast<uint8_t **>(reinterpret_cast<char *>(w.Actor) + offset), w.Actor->DefaultInstance);
}

// Each name is declared as an outer local of 5 and an inner local of 6, and returning it must give
// 6, so the inner block wins over the outer one and locals win over fields, constants, globals,
// CVars and even self.
TEST_F(IdentifierTest, LocalsShadowEverythingAndInnerBlocksShadowOuter)
{
	FNamesWorld &w = World();
	FIntCVar shadowed("names_shadowed", 3, 0);
	for (const char *name : {"midField", "MidConst", "globalInt", "names_shadowed", "self"})
	{
		FClassBody body(w.Mid, w.Mid);
		auto *outer = new FxLocalVariableDeclaration(TypeSInt32, FName(name), Int(5), 0, Here);
		auto *inner = new FxLocalVariableDeclaration(TypeSInt32, FName(name), Int(6), 0, Here);
		ASSERT_TRUE(body.Compile(Block({outer, Block({inner, Return(Id(name))})}))) << name << body.Messages;
		// A zeroed buffer is passed as the self argument; the locals never read it.
		std::vector<uint8_t> memory(256);
		EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data()))}).D, 6) << name;
	}
	// An argument is found from a body, never from a default value.
	FClassBody body(w.Mid, w.Mid);
	// The body takes self first and then the int argument, so the run below passes the buffer and
	// 8 and gets 8 back.
	body.Arg(TypeSInt32, "argument");
	ASSERT_TRUE(body.Compile(Block({Return(Id("argument"))}))) << body.Messages;
	std::vector<uint8_t> memory(64);
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data())), VMValue(8)}).D, 8);
	// Resolving against the body's context directly, outside the compiled block, leaves the
	// argument out of scope.
	FResolution outside = ResolveIn(body.Ctx, Id("argument"));
	EXPECT_EQ(outside.FirstText(), "Unknown identifier 'argument'");
}

// Code of class Other whose function variant has self struct Mid: Mid's fields resolve silently
// and stay safe, but reading a field of Other needs an invoker check.
TEST_F(IdentifierTest, FieldsOfAnotherClassThanSelfNeedTheInvoker)
{
	FNamesWorld &w = World();
	// Code of Other running with self of class Mid.
	FClassBody body(w.Other, w.Other);
	body.Func->VariantList[0].SelfStruct = w.Mid;
	FResolution silent = ResolveIn(body.Ctx, Id("midField"));
	ASSERT_NE(silent.Node, nullptr);
	EXPECT_EQ(silent.Printed, "");
	EXPECT_FALSE(body.Ctx.Unsafe);
	delete silent.Node;

	body.Arg(NewPointer(w.Other), "invoker");
	ASSERT_TRUE(body.Compile(Block({Return(Id("otherField"))}))) << body.Messages;
	// Reaching otherField through the ambiguous self prints this warning and marks the context
	// unsafe.
	EXPECT_NE(body.Messages.find("Self pointer used in ambiguous context; VM execution may abort!"), std::string::npos);
	EXPECT_TRUE(body.Ctx.Unsafe);
	// The pointer compare guards a THROW, so LW runs only when the two pointers match: the same
	// buffer twice returns 12, two different buffers abort with "invalid self pointer."
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQA_RR, OP_JMP, OP_THROW, OP_LW, OP_RET));
	std::vector<uint8_t> a(256), b(256);
	*reinterpret_cast<int *>(a.data() + w.OtherField->FieldOffset) = 12;
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(a.data())), VMValue(static_cast<void *>(a.data()))}).D, 12);
	FOutcome other = body.Run({VMValue(static_cast<void *>(a.data())), VMValue(static_cast<void *>(b.data()))});
	EXPECT_TRUE(other.Aborted);
	EXPECT_NE(other.Printed.find("invalid self pointer."), std::string::npos) << other.Printed;
}

// The code's class and language version vary while obj points to Low; only errors null the node,
// so a deprecation warning still resolves the member.
TEST_F(IdentifierTest, MemberAccessRules)
{
	FNamesWorld &w = World();
	struct Case
	{
		PStruct *from;     // the code's class
		const char *code;  // its language version
		const char *field;
		const char *message; // empty: reached silently
		int severity;        // of the message: 'e'rror or 'w'arning
	} cases[] = {
		{w.Base, "4.0", "hushNumber", "", 0},
		{w.Mid, "4.0", "hushNumber", "Private member hushNumber not accessible", 'e'},
		{w.Mid, "4.0", "guarded", "", 0},
		{w.Other, "4.0", "guarded", "Protected member guarded not accessible", 'e'},
		{w.Plain, "4.0", "guarded", "Protected member guarded not accessible", 'e'},
		{w.Other, "4.4", "newField", "newField not accessible to YScript version 4.4.0", 'e'},
		{w.Other, "2.0", "newField", "newField not accessible to DECORATE", 'e'},
		{w.Other, "4.5", "newField", "", 0},
		{w.Other, "3.5", "oldField", "Accessing deprecated member variable oldField - deprecated since 3.5.0", 'w'},
		{w.Other, "3.4.9", "oldField", "", 0},
		{w.Other, "4.0", "Wiggle", "Function 'Wiggle' used without ().", 'e'},
		{w.Other, "4.0", "noSuchIdentHere", "Unknown identifier 'noSuchIdentHere'", 'e'},
	};
	for (const Case &c : cases)
	{
		FClassBody body(c.from, c.from);
		body.Ctx.Version = c.code;
		// VersionText is recomputed after Version changes because the messages quote it, e.g.
		// "4.4" prints as 4.4.0.
		body.Ctx.VersionText = VersionTextOf(body.Ctx.Version);
		auto *obj = body.Arg(NewPointer(w.Low), "obj");
		FResolution r = ResolveIn(body.Ctx, Member(Use(obj), c.field));
		auto messages = ParseMessages(r.Printed);
		// An empty message means the access must print nothing and yield a class member node.
		if (*c.message == 0)
		{
			EXPECT_EQ(r.Printed, "") << c.field;
			ASSERT_NE(r.Node, nullptr) << c.field;
			EXPECT_EQ(r.Node->Kind, EFX_ClassMember);
			continue;
		}
		ASSERT_FALSE(messages.empty()) << c.field << r.Printed;
		EXPECT_EQ(messages[0].Text, c.message);
		// The first character of the parsed message kind is compared with 'e' or 'w'.
		EXPECT_EQ(messages[0].Kind[0], c.severity) << c.field;
		EXPECT_EQ(r.Node == nullptr, c.severity == 'e') << c.field;
	}
}

// A type name before a dot is treated as an object: basic types give their limits as constants of
// that type, classes give their constants, including inherited ones, and instance fields fail as
// static.
TEST_F(IdentifierTest, TypeNamesAsObjects)
{
	FNamesWorld &w = World();
	struct Case
	{
		const char *type;
		const char *member;
		PType *valuetype; // null: fails
		double value;
		const char *message;
	} cases[] = {
		{"Int", "Max", TypeSInt32, 2147483647.0, ""},
		{"uint8", "Max", TypeUInt8, 255.0, ""},
		{"sByte", "Min", TypeSInt8, -128.0, ""},
		{"Double", "Epsilon", TypeFloat64, DBL_EPSILON, ""},
		// As the member-constant rules have it, Float is the 4-byte float
		// here, unlike the type name Float elsewhere.
		{"Float", "Max", TypeFloat32, 3.4028234663852886e+38, ""},
		{"NamesPlain", "PlainConst", TypeSInt32, 72, ""},
		{"NamesMid", "BaseConst", TypeSInt32, 70, ""},
		{"NamesMid", "midField", nullptr, 0, "Unable to access 'NamesMid.midField' in a static context"},
		{"TestNode", "Anything", nullptr, 0, "Left side of Anything is not a struct or class"},
	};
	for (const Case &c : cases)
	{
		FClassBody body(w.Other, w.Other);
		FResolution r = ResolveIn(body.Ctx, Member(Id(c.type), c.member));
		EXPECT_EQ(r.FirstText(), c.message) << c.type << "." << c.member;
		if (c.valuetype == nullptr)
		{
			EXPECT_EQ(r.Node, nullptr);
			continue;
		}
		ASSERT_NE(r.Node, nullptr) << c.type;
		ASSERT_TRUE(r.Node->isConstant());
		EXPECT_EQ(r.Node->ValueType, c.valuetype) << c.type;
		// Every value is compared as a float; Int.Max 2147483647 and the float maximum both fit a
		// double exactly.
		EXPECT_EQ(ConstantValue(r.Node).GetFloat(), c.value) << c.type;
	}

	// A struct named like a basic type wins over the basic type.
	PStruct *shadow = NewStruct(FName("Byte"), nullptr);
	shadow->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("Max"), TypeSInt32, 5));
	FClassBody body(w.Other, w.Other);
	body.Ctx.CurrentNamespace = new PNamespace(3, w.Mod);
	body.Ctx.CurrentNamespace->ObjFlags |= ObjFixed;
	body.Ctx.CurrentNamespace->NamespaceSymbols.AddSymbol(new PSymbolType(FName("Byte"), shadow));
	FResolution r = ResolveIn(body.Ctx, Member(Id("Byte"), "Max"));
	ASSERT_NE(r.Node, nullptr) << r.Printed;
	EXPECT_EQ(ConstantValue(r.Node).GetInt(), 5);
}

// A colour's g member extracts its byte: 0x11223344 yields 0x33; a plain int has no members and
// fails.
TEST_F(IdentifierTest, ValuesWithADot)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, w.Other, {TypeSInt32});
	auto *colour = body.Arg(TypeColor, "c");
	ASSERT_TRUE(body.Compile(Block({Return(Member(Use(colour), "g"))}))) << body.Messages;
	std::vector<uint8_t> memory(64);
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data())), VMValue(0x11223344)}).D, 0x33);

	FClassBody ints(w.Other, w.Other);
	auto *i = ints.Arg(TypeSInt32, "i");
	FResolution r = ResolveIn(ints.Ctx, Member(Use(i), "zorpValue"));
	EXPECT_EQ(r.Node, nullptr);
	EXPECT_EQ(r.FirstText(), "Left side of zorpValue is not a struct or class");
}

// The global compiles to LKA (its address from the pool) and LW, so a value stored after
// compiling, 77, is still what the run returns.
TEST_F(IdentifierTest, GlobalsLoadFromTheirAddress)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, w.Other);
	ASSERT_TRUE(body.Compile(Block({Return(Id("globalInt"))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LKA, OP_LW, OP_RET));
	std::vector<uint8_t> memory(64);
	NamesGlobalInt = 77;
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data()))}).D, 77);
}

} // namespace
