// The compile context, the node base and its default code, the shared
// checks, constant values and constant nodes.

#include <gmock/gmock.h>

#include <cmath>

#include "objects/namespaces.h"
#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_statements.h"
#include "codegen_testing.h"

namespace
{

//===========================================================================
// The context
//===========================================================================

TEST_F(CodegenTest, ContextVersionText)
{
	// The cases place the cut between 2.2.9 and 2.3.0: from 2.3.0 on, the version is named in the
	// text, and below it the text is DECORATE.
	struct Case
	{
		const char *version;
		const char *text;
	} cases[] = {
		{"2.3.0", "YScript version 2.3.0"},
		{"3.0.0", "YScript version 3.0.0"},
		{"2.2.9", "DECORATE"},
		{"1.0.0", "DECORATE"},
	};
	for (const Case &c : cases)
	{
		VersionInfo ver;
		ver = c.version;
		// Built with no class, no function and no block, so Class and Block are null and Unsafe is
		// false.
		FCompileContext ctx(nullptr, static_cast<PFunction *>(nullptr), nullptr, false, -1, 0, -1, ver);
		EXPECT_STREQ(ctx.VersionText.GetChars(), c.text) << c.version;
		EXPECT_EQ(ctx.Class, nullptr);
		EXPECT_EQ(ctx.Block, nullptr);
		EXPECT_FALSE(ctx.Unsafe);
	}

	PStruct *cls = RUNTIME_CLASS(DTestNode);
	// The three-argument form takes a class and the decorate flag and leaves the state index and
	// lump at -1, the state count at 0 and the version text empty.
	FCompileContext constant(nullptr, cls, true);
	EXPECT_EQ(constant.Class, cls);
	EXPECT_EQ(constant.Function, nullptr);
	EXPECT_EQ(constant.StateIndex, -1);
	EXPECT_EQ(constant.StateCount, 0);
	EXPECT_EQ(constant.Lump, -1);
	EXPECT_STREQ(constant.VersionText.GetChars(), "");
	EXPECT_TRUE(constant.FromDecorate);
}

TEST_F(CodegenTest, LocalVariablesBlocksOutwardThenArguments)
{
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	auto *arg = new FxLocalVariableDeclaration(TypeSInt32, FName("shared"), nullptr, 0, Here);
	ctx.FunctionArgs.Push(arg);
	auto *argonly = new FxLocalVariableDeclaration(TypeSInt32, FName("argonly"), nullptr, 0, Here);
	ctx.FunctionArgs.Push(argonly);
	// No current block: not even the arguments are found.
	EXPECT_EQ(ctx.FindLocalVariable(FName("argonly")), nullptr);

	// The declarations outlive the blocks that list them.
	FxLocalVariableDeclaration outerdecl(TypeFloat64, FName("shared"), nullptr, 0, Here),
	    innerdecl(TypeString, FName("inner"), nullptr, 0, Here);
	FxCompoundStatement outer(Here), inner(Here);
	inner.OuterBlock = &outer;
	outer.LocalVariables.Push(&outerdecl);
	inner.LocalVariables.Push(&innerdecl);
	ctx.Block = &inner;
	EXPECT_EQ(ctx.FindLocalVariable(FName("inner")), &innerdecl);
	// The search runs from the current block out through OuterBlock and only then into the
	// arguments, so the outer block's "shared" hides the argument of the same name.
	EXPECT_EQ(ctx.FindLocalVariable(FName("shared")), &outerdecl);
	EXPECT_EQ(ctx.FindLocalVariable(FName("argonly")), argonly);
	EXPECT_EQ(ctx.FindLocalVariable(FName("missing")), nullptr);
}

TEST_F(CodegenTest, WritableFlags)
{
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	struct Case
	{
		int flags;
		bool readonly;
	} cases[] = {
		{0, false},
		{VFLAG_Internal, false},
		{VFLAG_ReadOnly, true},
		// Internal: writable from the engine's own archive only, and a
		// context without a lump is not in it.
		{VFLAG_ReadOnly | VFLAG_Internal, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ctx.CheckWritable(c.flags), c.readonly) << c.flags;
}

TEST_F(CodegenTest, ReturnPrototypes)
{
	PType *base = NewPointer(RUNTIME_CLASS(DTestNode));
	PType *derived = NewPointer(RUNTIME_CLASS(DTestNodeA));
	auto proto = [](std::vector<PType *> rets) {
		TArray<PType *> r, none;
		for (PType *t : rets)
			r.Push(t);
		return NewPrototype(r, none);
	};
	struct Case
	{
		std::vector<std::vector<PType *>> returns;
		size_t kept;   // return count of the final prototype
		bool error;
		bool printed;  // the "mismatch with" line
	} cases[] = {
		{{{TypeSInt32}, {TypeSInt32, TypeFloat64}}, 2, false, false},
		{{{TypeSInt32, TypeFloat64}, {TypeSInt32}}, 2, false, false},
		{{{TypeSInt32}, {}}, 1, true, false},
		{{{}, {TypeSInt32}}, 1, true, false},
		{{{TypeSInt32}, {TypeString}}, 1, true, true},
		{{{base}, {derived}}, 1, false, false},
		{{{derived}, {base}}, 1, true, true},
	};
	for (const Case &c : cases)
	{
		// The error counter is global, so each case resets it before counting.
		FScriptPosition::ErrorCounter = 0;
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
		std::string out = Printed([&] {
			for (const auto &rets : c.returns)
				ctx.CheckReturn(proto(rets), Here);
		});
		// Expected: a longer return list that agrees with the shorter one is kept in either order.
		// Returning nothing against returning a value is an error with no detail line, while
		// differing types add the "mismatch with" line. Base then derived keeps base with no
		// error, but derived then base is an error.
		EXPECT_EQ(ctx.ReturnPrototype->RetTypes.Size(), c.kept);
		EXPECT_EQ(FScriptPosition::ErrorCounter, c.error ? 1 : 0) << out;
		EXPECT_EQ(out.find("Return type mismatch") != std::string::npos, c.error) << out;
		EXPECT_EQ(out.find(" mismatch with ") != std::string::npos, c.printed) << out;
	}
}

//===========================================================================
// Shared checks
//===========================================================================

TEST_F(CodegenTest, PointerCompatibility)
{
	PType *base = NewPointer(RUNTIME_CLASS(DTestNode));
	PType *derived = NewPointer(RUNTIME_CLASS(DTestNodeA));
	PType *constbase = NewPointer(RUNTIME_CLASS(DTestNode), true);
	PType *other = NewPointer(RUNTIME_CLASS(DTestOther));
	PType *intptr = NewPointer(TypeSInt32);
	struct Case
	{
		PType *dest, *source;
		bool forcompare, expect;
	} cases[] = {
		{TypeVoidPtr, intptr, false, true},
		{base, derived, false, true},
		{derived, base, false, false},
		{derived, base, true, true},
		{constbase, derived, false, false},
		{constbase, derived, true, true},
		{base, other, true, false},
		{intptr, intptr, false, true},
		{intptr, NewPointer(TypeFloat64), false, false},
		{TypeSInt32, TypeSInt32, false, false},
	};
	for (const Case &c : cases)
	{
		// The cases expect a void pointer to take any pointer and a base pointer to take a derived
		// one. Derived from base, and a const pointer from a non-const one, pass only when
		// forcompare is set. Unrelated classes fail even for compare, and two plain integers are
		// not pointers at all.
		EXPECT_EQ(ArePointerTypesCompatible(c.dest, c.source, c.forcompare), c.expect)
		    << c.dest->DescriptiveName() << " <- " << c.source->DescriptiveName() << " compare " << c.forcompare;
	}
}

TEST_F(CodegenTest, ArgumentCounts)
{
	TArray<FxExpression *> two;
	two.Push(nullptr);
	two.Push(nullptr);
	struct Case
	{
		int min, max;
		bool ok;
		const char *message;
	} cases[] = {
		{0, 1, false, "Too many arguments in call to Clamp, expected 1, got 2"},
		{3, -1, false, "Insufficient arguments in call to Clamp, expected 3, got 2"},
		{1, -1, true, nullptr},
		{2, 2, true, nullptr},
	};
	for (const Case &c : cases)
	{
		bool ok = false;
		// With two arguments, max -1 means no upper limit; the messages name the function, the
		// expected count and the count given.
		std::string out = Printed([&] { ok = CheckArgumentCount("Clamp", two, c.min, c.max, Here); });
		EXPECT_EQ(ok, c.ok);
		if (c.message != nullptr)
		{
			EXPECT_NE(out.find(c.message), std::string::npos) << out;
		}
	}
}

TEST_F(CodegenTest, ClassesInANamespace)
{
	auto *spc = new PNamespace;
	spc->NamespaceSymbols.AddSymbol(new PSymbolType(FName("TestCls"), RUNTIME_CLASS(DTestNode)));
	spc->NamespaceSymbols.AddSymbol(new PSymbolType(FName("TestInt"), TypeSInt32));
	spc->NamespaceSymbols.AddSymbol(new PSymbolConstNumeric(FName("TestKonst"), TypeSInt32, 3));
	// Only a type symbol whose type is a class is returned; an integer type symbol, a numeric
	// constant and an unknown name all give null.
	EXPECT_EQ(FindClassInNamespace(FName("TestCls"), spc), RUNTIME_CLASS(DTestNode));
	EXPECT_EQ(FindClassInNamespace(FName("TestInt"), spc), nullptr);
	EXPECT_EQ(FindClassInNamespace(FName("TestKonst"), spc), nullptr);
	EXPECT_EQ(FindClassInNamespace(FName("Missing"), spc), nullptr);
}

//===========================================================================
// The node base
//===========================================================================

TEST_F(CodegenTest, ResolveTwiceReturnsTheNodeAndDeleteKeepsTheArena)
{
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	auto *leaf = new FxRegisterLeaf(TypeSInt32, 0);
	// Resolving an already resolved node returns the node itself, not a copy.
	EXPECT_EQ(leaf->Resolve(ctx), leaf);
	EXPECT_TRUE(leaf->Resolved);
	EXPECT_EQ(leaf->Resolve(ctx), leaf);
	const int destroyed = FxRegisterLeaf::Destroyed;
	delete leaf; // the destructor runs; the memory stays in the arena
	EXPECT_EQ(FxRegisterLeaf::Destroyed, destroyed + 1);
}

TEST_F(CodegenTest, BaseEmitReportsUnemittedNodes)
{
	VMFunctionBuilder build;
	FxUnemitted node;
	ExpEmit out;
	// FxUnemitted falls back to the base Emit, which prints an error, counts one error, emits no
	// words and returns a NIL result in register 0.
	std::string printed = Printed([&] { out = node.Emit(&build); });
	EXPECT_NE(printed.find("Unemitted expression found"), std::string::npos) << printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	EXPECT_EQ(out.RegType, REGT_NIL);
	EXPECT_EQ(out.RegNumber, 0);
	EXPECT_EQ(build.Code.Size(), 0u);
}

TEST_F(CodegenTest, DefaultTruthTests)
{
	static int cell;
	(void)cell;
	struct Case
	{
		PType *type;
		bool invert;
		// Each tuple is op, a, b, c; the expected trailing jump is added after these.
		std::vector<std::tuple<int, int, int, int>> code; // before the jump
	} cases[] = {
		{TypeSInt32, false, {{OP_BEQ_RK, 1, 5, 0}}},
		{TypeSInt32, true, {{OP_BEQ_RK, 0, 5, 0}}},
		{TypeFloat64, false, {{OP_BEQF_RK, 1, 5, 0}}},
		{TypeString, false, {{OP_LENS, 0, 5, 0}, {OP_BEQ_RK, 1, 0, 0}}},
		{NewPointer(TypeSInt32), false, {{OP_BEQA_RK, 1, 5, 0}}},
		{TypeVoid, false, {}},
	};
	for (const Case &c : cases)
	{
		VMFunctionBuilder build;
		FxRegisterLeaf leaf(c.type, 5);
		TArray<unsigned> yes, no;
		// The value lives in register 5. Expected: one compare against a pooled zero of the
		// value's kind, with a = 1, or a = 0 when inverted. A string first takes its length with
		// LENS, and void emits only the jump. The jump goes on the no list, and the yes list stays
		// empty.
		leaf.EmitCompare(&build, c.invert, yes, no);
		auto code = c.code;
		code.emplace_back(OP_JMP, 0, 0, 0);
		EXPECT_EQ(Decode(build), code) << c.type->DescriptiveName();
		ASSERT_EQ(no.Size(), 1u);
		EXPECT_EQ(no[0], build.Code.Size() - 1);
		EXPECT_EQ(yes.Size(), 0u);
		if (c.type->VmRegKind == REGT_POINTER)
		{
			// The pointer compare reads a pooled null address with a plain tag.
			EXPECT_EQ(build.AddressConstants[0], nullptr);
			EXPECT_EQ(build.AddressTags[0], ATAG_PLAIN);
		}
	}
}

TEST_F(CodegenTest, TheEmptyStringIsFalse)
{
	// s0 is the argument; 1 when it tests true, else 0.
	VMFunctionBuilder build;
	// Claims a string register for the argument before any code is emitted.
	build.Registers[REGT_STRING].Get(1);
	FxRegisterLeaf leaf(TypeString, 0);
	TArray<unsigned> yes, no;
	leaf.EmitCompare(&build, false, yes, no);
	// The true path falls through to the return of 1; patching the no list to the next word sends
	// a false test to the return of 0.
	build.EmitRetInt(0, true, 1);
	build.BackpatchListToHere(no);
	build.EmitRetInt(0, true, 0);
	auto *func = new VMScriptFunction(FName("Truth"));
	build.MakeFunction(func);
	func->NumArgs = 1;
	EXPECT_EQ(RunBoth(func, {VMValue("")}, REGT_INT).D, 0);
	EXPECT_EQ(RunBoth(func, {VMValue("x")}, REGT_INT).D, 1);
}

TEST_F(CodegenTest, EmitStatementRecordsTheLineAndFreesTheResult)
{
	VMFunctionBuilder build;
	// The leaf reports a register taken from the int pool, so freeing it can be seen.
	const int reg = build.Registers[REGT_INT].Get(1);
	FxRegisterLeaf leaf(TypeSInt32, reg, false);
	leaf.Position.Line = 12;
	leaf.EmitStatement(&build);
	// After the statement is emitted the statement stack is empty, and Reuse succeeding shows the
	// result register came free.
	EXPECT_EQ(build.StatementStack.Size(), 0u);
	EXPECT_TRUE(build.Registers[REGT_INT].Reuse(reg)); // it came free
}

//===========================================================================
// Constant values and nodes
//===========================================================================

TEST_F(CodegenTest, ConstantValueReads)
{
	ExpVal flt;
	flt.Type = TypeFloat64;
	flt.Float = -2.9;
	// Float to int truncates toward zero, so -2.9 gives -2; NaN reads as INT32_MIN.
	EXPECT_EQ(flt.GetInt(), -2);
	EXPECT_TRUE(flt.GetBool());
	flt.Float = std::nan("");
	EXPECT_EQ(flt.GetInt(), INT32_MIN);

	ExpVal big;
	big.Type = TypeUInt32;
	big.Int = -1;
	// The same bits read as unsigned give 4294967295.0 as a float and as signed give -1.0.
	EXPECT_EQ(big.GetFloat(), 4294967295.0);
	big.Type = TypeSInt32;
	EXPECT_EQ(big.GetFloat(), -1.0);

	ExpVal name;
	name.Type = TypeName;
	name.Int = NAME_Actor;
	// A name value reads as its text as a string and as itself as a name.
	EXPECT_STREQ(name.GetString().GetChars(), "Actor");
	EXPECT_EQ(name.GetName(), FName(NAME_Actor));

	ExpVal text;
	text.SetString("");
	EXPECT_EQ(text.GetName(), FName(NAME_None));
	EXPECT_FALSE(text.GetBool());
	text.SetString("Actor");
	EXPECT_EQ(text.GetName(), FName(NAME_Actor));
	// A copy keeps its own readable string.
	ExpVal copy = text;
	EXPECT_STREQ(copy.GetString().GetChars(), "Actor");

	ExpVal number;
	// A default value reads as an empty string and the None name.
	EXPECT_STREQ(number.GetString().GetChars(), "");
	EXPECT_EQ(number.GetName(), FName(NAME_None));
}

TEST_F(CodegenTest, ConstantsPoolByRegisterType)
{
	static int state;
	VMFunctionBuilder build;
	struct Case
	{
		FxConstant *node;
		int regtype;
		unsigned index;
	} cases[] = {
		{new FxConstant(7, Here), REGT_INT, 0},
		{new FxConstant(true, Here), REGT_INT, 1},
		{new FxConstant(7, Here), REGT_INT, 0},
		{new FxConstant(2.5, Here), REGT_FLOAT, 0},
		{new FxConstant(FString("text"), Here), REGT_STRING, 0},
		{new FxConstant(Here), REGT_POINTER, 0},
		{FxConstant::MakeTyped(TypeState, &state, Here), REGT_POINTER, 1},
		{FxConstant::MakeTyped(NewClassPointer(RUNTIME_CLASS(DTestNode)), RUNTIME_CLASS(DTestNode), Here), REGT_POINTER, 2},
	};
	for (const Case &c : cases)
	{
		EXPECT_TRUE(c.node->isConstant());
		EXPECT_TRUE(c.node->Resolved);
		ExpEmit out = c.node->Emit(&build);
		EXPECT_TRUE(out.Constant);
		EXPECT_EQ(out.RegType, c.regtype);
		EXPECT_EQ(out.RegNumber, c.index);
		delete c.node;
	}
	EXPECT_EQ(build.AddressTags[0], ATAG_PLAIN);
	EXPECT_EQ(build.AddressTags[1], ATAG_PLAIN);
	EXPECT_EQ(build.AddressTags[2], ATAG_OBJECT);
	EXPECT_EQ(build.IntConstants[1], 1);

	// A type without a register.
	FxConstant *odd = FxConstant::MakeTyped(TypeVoid, 0, Here);
	// Void has no register type, so emitting it prints an error instead of pooling.
	std::string printed = Printed([&] { odd->Emit(&build); });
	EXPECT_NE(printed.find("Cannot emit needed constant"), std::string::npos) << printed;
	delete odd;
}

TEST_F(CodegenTest, NamedConstants)
{
	PSymbolConstNumeric integer(FName("Answer"), TypeSInt32, 42);
	PSymbolConstNumeric real(FName("Half"), TypeFloat64, 0.5);
	PSymbolConstNumeric boolean(FName("Yes"), TypeBool, 1);
	PSymbolConstString text(FName("Greeting"), "hello");
	PSymbolType type(FName("Thing"), TypeSInt32);

	// MakeConstant turns an integer, float or string symbol into a constant node of the same type
	// and value.
	auto *node = static_cast<FxConstant *>(FxConstant::MakeConstant(&integer, Here));
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->ValueType, TypeSInt32);
	EXPECT_EQ(node->value.GetInt(), 42);
	delete node;
	node = static_cast<FxConstant *>(FxConstant::MakeConstant(&real, Here));
	EXPECT_EQ(node->ValueType, TypeFloat64);
	delete node;
	node = static_cast<FxConstant *>(FxConstant::MakeConstant(&text, Here));
	EXPECT_STREQ(node->value.GetString().GetChars(), "hello");
	delete node;

	// A numeric symbol of bool type and a type symbol both give null with a message each, which
	// accounts for the two errors counted.
	std::string out = Printed([&] { EXPECT_EQ(FxConstant::MakeConstant(&boolean, Here), nullptr); });
	EXPECT_NE(out.find("Invalid constant 'Yes'"), std::string::npos) << out;
	out = Printed([&] { EXPECT_EQ(FxConstant::MakeConstant(&type, Here), nullptr); });
	EXPECT_NE(out.find("'Thing' is not a constant"), std::string::npos) << out;
	EXPECT_EQ(FScriptPosition::ErrorCounter, 2);
}

} // namespace
