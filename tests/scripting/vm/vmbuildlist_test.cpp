// The function build list: queuing bodies, compiling each into its script
// function with the arguments in the lowest registers, counting errors
// without stopping, and the "-dumpdisasm" listing.

#include <gmock/gmock.h>

#include <unistd.h>

#include <map>

#include "../compiler/codegen_body_testing.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/vm/vmbuildlist.h"
#include "support/command_line.h"
#include "support/temp_dir.h"

namespace
{

// A body that only forwards to another function.
class FxForward : public FxExpression
{
public:
	explicit FxForward(VMFunction *target) : FxExpression(EFX_Nop, At(3)), Target(target) {}
	~FxForward() override { Destroyed = true; }
	// Build-list code calls this to ask whether the body only forwards. ForwardingBodyIsNotQueued
	// shows that a non-null answer makes AddFunction return that function, destroy the body and
	// queue nothing.
	VMFunction *GetDirectFunction(const VersionInfo &) override { return Target; }
	VMFunction *Target;
	// Set by the destructor and cleared by the test before queuing, so it shows that the build
	// list deleted the body it was given.
	static inline bool Destroyed = false;
};

// An argument by name, as identifier resolution will find it; records the
// register the build list gave it and how strict the messages were.
class FxArg : public FxExpression
{
public:
	explicit FxArg(const char *name) : FxExpression(EFX_Identifier, At(3)), Name(name) {}
	// Records the strictness in force while the build list resolves the body. It then swaps itself
	// for a local-variable node bound to the argument's declaration, so the recorded register is
	// the one the build list assigned.
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		Strict = FScriptPosition::StrictErrors;
		FxLocalVariableDeclaration *decl = ctx.FindLocalVariable(Name);
		if (decl == nullptr)
			return FxExpression::Resolve(ctx);
		Registers[Name] = decl->RegNumber;
		// The replacement is built from Position before delete this, and only locals are used
		// after the delete.
		auto *var = new FxLocalVariable(decl, Position);
		delete this;
		return var->Resolve(ctx);
	}
	FName Name;
	// Static, so it outlives each body, which is deleted during resolution. SetUp clears it so
	// every test sees only its own lookups.
	static inline std::map<FName, int> Registers;
	// Read after Build by StrictnessFollowsTheLanguage, which seeds it with the opposite value so
	// that a copy is visible.
	static inline bool Strict = false;
};

// Takes every float register while emitting.
class FxGreedy : public FxExpression
{
public:
	FxGreedy() : FxExpression(EFX_FunctionCall, At(4)) {}
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		// Eight grabs of 32 take 256 float registers. AnEmitErrorEndsOnlyItsFunction relies on
		// this passing the limit and producing "Register limit exceeded".
		for (int i = 0; i < 8; ++i)
			build->Registers[REGT_FLOAT].Get(32);
		return ExpEmit();
	}
};

class BuildListTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		// The register map is static and would otherwise carry names and numbers over from earlier
		// tests.
		FxArg::Registers.clear();
	}
	void TearDown() override
	{
		// Reset even if a build fails midway, so later tests do not start with strict messages
		// switched on.
		FScriptPosition::StrictErrors = false;
		CodegenTest::TearDown();
	}

	// A function symbol of one variant with these arguments (the implicit
	// ones included) and return types.
	PFunction *Symbol(const char *name, std::vector<PType *> args, std::vector<uint32_t> flags,
	    std::vector<const char *> names, std::vector<PType *> rets, uint32_t varflags = 0)
	{
		// No owner: these functions hang off no class.
		auto *func = new PFunction(nullptr, FName(name));
		TArray<PType *> a, r;
		TArray<uint32_t> f;
		TArray<FName> n;
		for (PType *t : args)
			a.Push(t);
		for (PType *t : rets)
			r.Push(t);
		for (uint32_t x : flags)
			f.Push(x);
		for (const char *x : names)
			n.Push(FName(x));
		func->AddVariant(NewPrototype(r, a), f, n, nullptr, varflags, 0);
		return func;
	}

	// Queues the body under the current version. decorate selects the source language, which
	// decides message strictness during Build. The result is cast because a queued body gets a
	// script function, while a forwarding body returns its target instead.
	VMScriptFunction *Queue(PFunction *symbol, FxExpression *body, const char *printable, bool decorate = false)
	{
		VMFunction *func = FunctionBuildList.AddFunction(nullptr, FBody::Version(), symbol, body, printable,
		    decorate, -1, 0, -1);
		return static_cast<VMScriptFunction *>(func);
	}

	std::string BuildAll()
	{
		// Compiles everything queued and returns what was printed meanwhile. An empty string means
		// the build gave no messages.
		return Printed([] { FunctionBuildList.Build(); });
	}
};

TEST_F(BuildListTest, ForwardingBodyIsNotQueued)
{
	VMScriptFunction *target = new VMScriptFunction(FName("Target"));
	FxForward::Destroyed = false;
	PFunction *symbol = Symbol("Fwd", {}, {}, {}, {});
	EXPECT_EQ(FunctionBuildList.AddFunction(nullptr, FBody::Version(), symbol, new FxForward(target), "Fwd", false,
	              -1, 0, -1),
	    target);
	// The body is deleted even though nothing was queued.
	EXPECT_TRUE(FxForward::Destroyed);
	EXPECT_EQ(FunctionBuildList.Size(), 0u);
}

TEST_F(BuildListTest, QueuedFunctionIsNamedBeforeItHasCode)
{
	// One implicit pointer argument gives ImplicitArgs 1.
	PFunction *method = Symbol("Tick", {NewPointer(TypeSInt32)}, {VFLAG_Implicit}, {"self"}, {}, VFLAG_Method);
	VMScriptFunction *func = Queue(method, Block({}), "Thing.Tick");
	EXPECT_EQ(func->Name, FName("Tick"));
	EXPECT_STREQ(func->PrintableName.GetChars(), "Thing.Tick");
	EXPECT_EQ(func->ImplicitArgs, 1);
	EXPECT_EQ(func->Proto, method->VariantList[0].Prototype);
	EXPECT_EQ(method->VariantList[0].Impl, func);
	// No code until Build runs; the symbol already points at the function.
	EXPECT_EQ(func->CodeSize, 0);

	// Anonymous: the prototype waits for the body's return type.
	PFunction *anon = Symbol(nullptr, {}, {}, {}, {});
	anon->Ident = NAME_None;
	VMScriptFunction *state = Queue(anon, Block({Return(Int(4))}), "Thing.State");
	// Build fills in the prototype, here with the int type of Return(Int(4)).
	EXPECT_EQ(state->Proto, nullptr);
	EXPECT_EQ(FunctionBuildList.Size(), 2u);

	EXPECT_EQ(BuildAll(), "");
	ASSERT_NE(state->Proto, nullptr);
	ASSERT_EQ(state->Proto->RetTypes.Size(), 1u);
	EXPECT_EQ(state->Proto->RetTypes[0], TypeSInt32);
	EXPECT_EQ(RunBoth(state, {}, REGT_INT).D, 4);
	// Build empties the list and releases its storage, even when every function was built.
	EXPECT_EQ(FunctionBuildList.Size(), 0u);
	EXPECT_EQ(FunctionBuildList.Capacity(), 0u);
	// The strictness that was raised or lowered for each body is put back after Build.
	EXPECT_FALSE(FScriptPosition::StrictErrors);
}

TEST_F(BuildListTest, ArgumentsTakeTheLowestRegistersInOrder)
{
	// Register plan: self a0, a d0, b (out, an address) a1, v f0 to f2, c d1.
	PFunction *method = Symbol("Mix", {NewPointer(TypeSInt32), TypeSInt32, TypeSInt32, TypeVector3, TypeSInt32},
	    {VFLAG_Implicit, 0, VFLAG_Out, 0, 0}, {"self", "a", "b", "v", "c"}, {TypeSInt32}, VFLAG_Method);
	VMScriptFunction *func =
	    Queue(method, Block({Return(new FxAddSub('+', new FxArg("a"), new FxArg("c")))}), "Thing.Mix");
	// The body names every argument so that each one's register is seen.
	EXPECT_EQ(BuildAll(), "");
	EXPECT_EQ(FxArg::Registers[FName("a")], 0);
	// c follows a in the integer set, skipping the out argument and the vector in between.
	EXPECT_EQ(FxArg::Registers[FName("c")], 1);
	ASSERT_GT(func->CodeSize, 0);
	// self, a, b (one address), v (three floats), c.
	EXPECT_EQ(func->NumArgs, 7);
	int out = 0;
	// Values in argument order. a=5 and c=30 are added, so the result is 35. The three floats fill
	// v, and both pointers aim at out.
	EXPECT_EQ(RunBoth(func, {VMValue(&out), VMValue(5), VMValue(&out), VMValue(1.0), VMValue(2.0), VMValue(3.0),
	                            VMValue(30)},
	              REGT_INT)
	              .D,
	    35);
}

TEST_F(BuildListTest, OutAndVectorArgumentsTakeTheirSets)
{
	PFunction *method = Symbol("Regs", {NewPointer(TypeSInt32), TypeSInt32, TypeSInt32, TypeVector3},
	    {VFLAG_Implicit, 0, VFLAG_Out, 0}, {"self", "a", "b", "v"}, {}, VFLAG_Method);
	// Each argument is looked up once, for its register.
	Queue(method, Block({new FxArg("self"), new FxArg("a"), new FxArg("b"), new FxArg("v")}), "Thing.Regs");
	BuildAll();
	// Each set is counted separately, so self and a both get register 0, in different sets.
	EXPECT_EQ(FxArg::Registers[FName("self")], 0); // a0
	EXPECT_EQ(FxArg::Registers[FName("a")], 0);    // d0
	EXPECT_EQ(FxArg::Registers[FName("b")], 1);    // a1
	EXPECT_EQ(FxArg::Registers[FName("v")], 0);    // f0 to f2
}

TEST_F(BuildListTest, ImplicitReturns)
{
	// void without return: its code ends in a return.
	PFunction *proc = Symbol("Proc", {}, {}, {}, {});
	VMScriptFunction *procFunc = Queue(proc, Block({}), "Thing.Proc");
	// int without return on every path: an error.
	PFunction *valued = Symbol("Valued", {}, {}, {}, {TypeSInt32});
	VMScriptFunction *valuedFunc = Queue(valued, Block({}), "Thing.Valued");
	const std::string printed = BuildAll();
	ASSERT_GT(procFunc->CodeSize, 0);
	// With no return statement, a trailing return is still emitted, so the void function can be
	// called and gives no results.
	EXPECT_EQ(procFunc->Code[procFunc->CodeSize - 1].op, OP_RET);
	EXPECT_EQ(RunBoth(procFunc, {}, REGT_INT, 0).NumRet, 0);
	EXPECT_THAT(printed, testing::HasSubstr("Return type mismatch"));
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	// The function whose body is rejected still exists as an object; only its code is missing.
	EXPECT_NE(valuedFunc, nullptr);
}

TEST_F(BuildListTest, AnEmitErrorEndsOnlyItsFunction)
{
	PFunction *big = Symbol("Big", {}, {}, {}, {});
	VMScriptFunction *bigFunc = Queue(big, Block({new FxGreedy()}), "Thing.Big");
	PFunction *after = Symbol("After", {}, {}, {}, {TypeSInt32});
	VMScriptFunction *afterFunc = Queue(after, Block({Return(Int(9))}), "Thing.After");
	// Big comes first, so After being runnable shows that the build went on past the error.
	const std::string printed = BuildAll();
	EXPECT_THAT(printed, testing::HasSubstr("Register limit exceeded in Thing.Big"));
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	// A function that fails while emitting is left without code.
	EXPECT_EQ(bigFunc->CodeSize, 0);
	EXPECT_EQ(RunBoth(afterFunc, {}, REGT_INT).D, 9);
}

// Arguments take one register count byte: past 255 argument registers the
// function is refused, though each register set alone would have room.
TEST_F(BuildListTest, TooManyArgumentRegistersEndOnlyTheirFunction)
{
	// Ints+Floats against one byte: 200+55=255 builds; 200+56=256 and 150+150=300 are refused,
	// though no single set exceeds 200.
	struct Case
	{
		int Ints, Floats;
		bool Built;
	} cases[] = {{200, 55, true}, {200, 56, false}, {150, 150, false}};
	for (const Case &c : cases)
	{
		// Reset per case so each iteration's count stands alone.
		FScriptPosition::ErrorCounter = 0;
		std::vector<PType *> args(size_t(c.Ints), TypeSInt32);
		args.insert(args.end(), size_t(c.Floats), TypeFloat64);
		PFunction *wide = Symbol("Wide", args, {}, {}, {TypeSInt32});
		VMScriptFunction *wideFunc = Queue(wide, Block({Return(Int(4))}), "Thing.Wide");
		const std::string printed = BuildAll();
		if (c.Built)
		{
			EXPECT_EQ(FScriptPosition::ErrorCounter, 0) << printed;
			// Every int and float argument takes one register, so NumArgs equals the sum, 255 in
			// the built case.
			EXPECT_EQ(wideFunc->NumArgs, c.Ints + c.Floats);
		}
		else
		{
			EXPECT_THAT(printed, testing::HasSubstr("Too many function arguments in Thing.Wide"));
			EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
			EXPECT_EQ(wideFunc->CodeSize, 0);
		}
	}
}

// The front ends report such arguments where they are declared and may
// still queue the body; it gets no code and the next function is built.
TEST_F(BuildListTest, AnArgumentWithoutRegistersEndsOnlyItsFunction)
{
	struct Case
	{
		PType *Type;
		const char *Shown;
	};
	// A by-value struct, void, and a missing type. The null type prints as "..." in the message.
	const Case cases[] = {
	    {new PStruct(FName("BuildByValue")), "Invalid type Struct<BuildByValue> for function parameter in Thing.Bad"},
	    {TypeVoid, "Invalid type Type for function parameter in Thing.Bad"},
	    {nullptr, "Invalid type ... for function parameter in Thing.Bad"},
	};
	for (const Case &c : cases)
	{
		FScriptPosition::ErrorCounter = 0;
		PFunction *bad = Symbol("Bad", {TypeSInt32, c.Type}, {0, 0}, {"a", "b"}, {TypeSInt32});
		// The first argument is a valid int, so only the second one stops the body.
		VMScriptFunction *badFunc = Queue(bad, Block({Return(new FxArg("a"))}), "Thing.Bad");
		PFunction *after = Symbol("After", {TypeSInt32}, {0}, {"a"}, {TypeSInt32});
		VMScriptFunction *afterFunc = Queue(after, Block({Return(new FxArg("a"))}), "Thing.After");
		const std::string printed = BuildAll();
		EXPECT_THAT(printed, testing::HasSubstr(c.Shown));
		EXPECT_EQ(FScriptPosition::ErrorCounter, 1) << c.Shown;
		EXPECT_EQ(badFunc->CodeSize, 0);
		// The list is emptied even when one of its functions failed.
		EXPECT_EQ(FunctionBuildList.Size(), 0u);
		// After is queued second and still builds; it returns its only argument.
		EXPECT_EQ(RunBoth(afterFunc, {VMValue(6)}, REGT_INT).D, 6);
	}
}

TEST_F(BuildListTest, StrictnessFollowsTheLanguage)
{
	struct Case
	{
		bool FromDecorate;
		bool Strict;
	};
	// ZScript (not decorate) resolves strictly and decorate does not.
	for (const Case c : {Case{false, true}, Case{true, false}})
	{
		PFunction *symbol = Symbol("Lang", {TypeSInt32}, {0}, {"a"}, {});
		// Seeded opposite to the expected value so that the check cannot pass unless resolution
		// overwrote it.
		FxArg::Strict = !c.Strict;
		Queue(symbol, Block({new FxArg("a")}), "Thing.Lang", c.FromDecorate);
		BuildAll();
		EXPECT_EQ(FxArg::Strict, c.Strict) << c.FromDecorate;
		EXPECT_FALSE(FScriptPosition::StrictErrors);
	}
}

// A struct-typed local needs frame space. Its code starts by loading the frame pointer into the
// first free address register.
TEST_F(BuildListTest, StructLocalsStartWithTheFramePointer)
{
	auto *pair = new PStruct(FName("BuildPair"));
	pair->AddField(FName("Count"), TypeSInt32);
	PFunction *symbol = Symbol("Local", {TypeSInt32}, {0}, {"a"}, {TypeSInt32});
	auto *decl = new FxLocalVariableDeclaration(pair, FName("p"), nullptr, 0, At(3));
	VMScriptFunction *func = Queue(symbol, Block({decl, Return(new FxArg("a"))}), "Thing.Local");
	EXPECT_EQ(BuildAll(), "");
	ASSERT_GT(func->ExtraSpace, 0);
	EXPECT_EQ(func->Code[0].op, OP_LF);
	// After the argument's registers: none of the address set.
	EXPECT_EQ(func->Code[0].a, 0);
	EXPECT_EQ(RunBoth(func, {VMValue(12)}, REGT_INT).D, 12);
}

class DumpTest : public BuildListTest
{
protected:
	// Turns on -dumpdisasm and moves into a temporary directory, so Build writes disasm.txt there
	// and not in the tests' working directory.
	void SetUp() override
	{
		BuildListTest::SetUp();
		SavedArgs = Args;
		Args = NewArgs({"thyrrel", "-dumpdisasm"});
		// getcwd returns its buffer on success, null on failure.
		ASSERT_EQ(getcwd(SavedDir, sizeof(SavedDir)), SavedDir);
		ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
	}
	void TearDown() override
	{
		// Leaves the temporary directory before it is removed along with the fixture.
		EXPECT_EQ(chdir(SavedDir), 0);
		delete Args;
		Args = SavedArgs;
		BuildListTest::TearDown();
	}
	DArgs *SavedArgs = nullptr;
	char SavedDir[4096] = {};
	TempDir Dir;
};

// Separates the function listings from the totals at the end of disasm.txt.
const char kBanner[] = "\n*************************************************************************\n";

TEST_F(DumpTest, NothingQueuedLeavesOnlyTheBanner)
{
	// A stale file must be replaced, not appended to.
	Dir.Write("disasm.txt", "an older listing");
	EXPECT_EQ(BuildAll(), "");
	EXPECT_EQ(Dir.Read("disasm.txt"), std::string(kBanner) + "0 code bytes\n0 data bytes");
}

TEST_F(DumpTest, EveryFunctionIsListedAndCounted)
{
	PFunction *symbol = Symbol("Five", {}, {}, {}, {TypeSInt32});
	VMScriptFunction *func = Queue(symbol, Block({Return(Int(70000))}), "Thing.Five");
	EXPECT_EQ(BuildAll(), "");
	const std::string text = Dir.Read("disasm.txt");
	EXPECT_THAT(text, testing::StartsWith("\n================================= Thing.Five =================================\n"));
	EXPECT_THAT(text, testing::HasSubstr("\nConstant integers:\n  0. 70000"));
	// One integer constant and one line entry, four bytes each.
	EXPECT_THAT(text, testing::EndsWith(std::string(kBanner) + std::to_string(func->CodeSize * 4) +
	                                    " code bytes\n" + std::to_string(4 * (1 + func->LineInfoCount)) +
	                                    " data bytes"));
}

TEST_F(DumpTest, AnUnopenableListingIsReportedAndTheBuildGoesOn)
{
	// A directory under the listing's name makes opening it for writing fail.
	ASSERT_EQ(mkdir(Dir.File("disasm.txt").c_str(), 0755), 0);
	PFunction *symbol = Symbol("Still", {}, {}, {}, {TypeSInt32});
	VMScriptFunction *func = Queue(symbol, Block({Return(Int(3))}), "Thing.Still");
	EXPECT_THAT(BuildAll(), testing::StartsWith("Could not open disasm.txt: "));
	// The failed listing does not stop compilation: the function still runs.
	EXPECT_EQ(RunBoth(func, {}, REGT_INT).D, 3);
}

} // namespace
