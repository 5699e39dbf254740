// Local variables and constant arrays: declarations, their types, places
// and initial values, their uses, and the constants of an array.

#include <algorithm>
#include <cstring>

#include "resourcefiles/w_wad.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_identifier.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "codegen_body_testing.h"

namespace
{

// Fixture for local-variable tests. On top of the base setup, it builds a struct type with a
// string member and an int member, for tests that need a non-scalar local.
class LocalTest : public CodegenTest
{
protected:
	// The base fixture's setup runs first. After it, a fresh Pair struct is built for every test.
	void SetUp() override
	{
		CodegenTest::SetUp();
		Pair = new PStruct(FName("LocalPair"));
		Pair->AddField(FName("Text"), TypeString);
		Pair->AddField(FName("Count"), TypeSInt32);
	}
	// The struct type for each test. Its string member is why two Pair locals need two frame
	// initializers in StructsAndArraysLiveInTheExtraSpace.
	PStruct *Pair = nullptr;
};

// Builds a declaration with no variable flags (the 0 argument), placed at the given line. Tests
// that check message lines pass their own line, such as 4, 6 or 7; the rest use 3.
FxLocalVariableDeclaration *Decl(PType *type, const char *name, FxExpression *init = nullptr, int line = 3)
{
	return new FxLocalVariableDeclaration(type, FName(name), init, 0, At(line));
}

// An initial value that emits no value.
class FxNoValue : public FxExpression
{
public:
	// Declares itself an int, so the declaration that holds it resolves. Emit then hands back an
	// empty ExpEmit, which is what drives the "Attempted to assign a non-value" path.
	FxNoValue() : FxExpression(EFX_FunctionCall, Here) { ValueType = TypeSInt32; }
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(); }
};

// Element i of a constant array, read with a constant index.
class FxConstantElement : public FxExpression
{
public:
	// Owns a variable node for the array, which the destructor deletes. ValueType is the array's
	// element type, so a Return of it has the element's register type.
	FxConstantElement(FxStaticArray *array, int index)
	    : FxExpression(EFX_ArrayElement, Here), Array(new FxStaticArrayVariable(array, Here)), Index(index)
	{
		ValueType = array->ElementType;
	}
	~FxConstantElement() override { delete Array; }
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		ExpEmit base = Array->Emit(build);
		// The elements of a constant array sit one after another in their pool. Element i is
		// therefore the base index plus i. For example, a base at pool index 1 and index 2 give
		// index 3, and no instruction is emitted.
		base.RegNumber = uint16_t(base.RegNumber + Index);
		return base;
	}
	FxStaticArrayVariable *Array;
	int Index;
};

FxStaticArray *Array(PType *element, std::vector<FxExpression *> values)
{
	TArray<FxExpression *> list;
	for (FxExpression *x : values)
		list.Push(x);
	auto *array = new FxStaticArray(element, FName("table"), list, At(5));
	EXPECT_EQ(list.Size(), 0u);
	return array;
}

//==========================================================================
//
// Declarations
//
//==========================================================================

TEST_F(LocalTest, DeclarationErrors)
{
	// A case holds a declaration or a constant array and says whether to wrap it in a block. A
	// null message means only the error kind is checked, because the conversion error's wording is
	// not pinned down.
	struct Case
	{
		const char *what;
		FxExpression *node;
		bool inblock;
		const char *message;
	} cases[] = {
		{"no block", Decl(TypeSInt32, "x"), false, "Variable declaration outside compound statement"},
		{"array outside a block", Array(TypeSInt32, {}), false,
		    "Variable declaration outside compound statement"},
		{"struct with a value", Decl(Pair, "pairLocal", Int(1)), true, "Cannot initialize non-scalar variable pairLocal here"},
		{"array with a value", Decl(NewArray(TypeSInt32, 3), "arrayLocal", Int(1)), true,
		    "Cannot initialize non-scalar variable arrayLocal here"},
		{"auto without a value", Decl(TypeAuto, "deducedLocal"), true,
		    "Automatic type deduction requires an initializer for variable deducedLocal"},
		{"auto from a struct", Decl(TypeAuto, "deducedLocal", new FxRegisterLeaf(Pair, 0)), true,
		    "Cannot initialize non-scalar variable deducedLocal here"},
		{"unconvertible value", Decl(TypeSInt32, "x", new FxConstant(FString("text"), Here)), true, nullptr},
	};
	// Every case must fail to resolve and print exactly one message, and that message must be an
	// error.
	for (const Case &c : cases)
	{
		FBody body;
		EXPECT_FALSE(body.Resolve(c.inblock ? Block({c.node}) : c.node)) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u) << c.what << body.Messages;
		EXPECT_EQ(messages[0].Kind, "error") << c.what;
		if (c.message != nullptr)
		{
			EXPECT_EQ(messages[0].Text, c.message) << c.what;
		}
	}
}

TEST_F(LocalTest, ANameOncePerBlockButShadowingIsAllowed)
{
	FBody body;
	EXPECT_FALSE(body.Resolve(Block({Decl(TypeSInt32, "twicedeclared", nullptr, 4), Decl(TypeFloat64, "twicedeclared", nullptr, 6)})));
	auto messages = ParseMessages(body.Messages);
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0].Text, "Local variable twicedeclared already defined");
	EXPECT_EQ(messages[0].Line, 6);
	EXPECT_EQ(messages[1].Text, "Original definition is here ");
	EXPECT_EQ(messages[1].Line, 4);

	FBody shadow;
	auto *outer = Decl(TypeSInt32, "x");
	auto *inner = Decl(TypeFloat64, "x");
	auto *innerblock = Block({inner});
	ASSERT_TRUE(shadow.Resolve(Block({outer, innerblock})));
	// Looking the name up from the inner block finds the inner declaration. Going one block out
	// through OuterBlock finds the outer one.
	EXPECT_EQ(innerblock->FindLocalVariable(FName("x"), shadow.Ctx), inner);
	EXPECT_EQ(innerblock->OuterBlock->FindLocalVariable(FName("x"), shadow.Ctx), outer);
}

// Only kept ends up in the outer block's list. gone sits under an if(false) that folds to a Nop.
// other belongs to the switch's case list.
TEST_F(LocalTest, ADeclarationFoldedAwayLeavesItsBlock)
{
	// { if (false) int gone = 1; int kept = 2; switch (1) { case 2: int other; } }
	FBody body;
	auto *kept = Decl(TypeSInt32, "kept", Int(2));
	TArray<FxExpression *> content = List({new FxCaseStatement(Int(2), Here), Decl(TypeSInt32, "other")});
	auto *block = Block({new FxIfStatement(Int(0), Decl(TypeSInt32, "gone", Int(1)), nullptr, Here), kept,
	    new FxSwitchStatement(Int(1), content, Here)});
	ASSERT_TRUE(body.Compile(block)) << body.Messages;
	ASSERT_EQ(block->LocalVariables.Size(), 1u);
	EXPECT_EQ(block->LocalVariables[0], kept);
	// The folded if statement is left in place as a Nop, which keeps the statement count
	// unchanged.
	EXPECT_EQ(block->Statements[0]->Kind, EFX_Nop);
}

// An auto local takes a widened type from its value. Small integers become SInt32, UInt32 stays
// UInt32, and Float32 becomes Float64. A Vector3 takes three registers; every other type here
// takes one.
TEST_F(LocalTest, AutomaticTypes)
{
	struct Case
	{
		PType *value;
		PType *local;
		int regcount;
	} cases[] = {
		{TypeSInt8, TypeSInt32, 1},
		{TypeUInt8, TypeSInt32, 1},
		{TypeSInt16, TypeSInt32, 1},
		{TypeUInt16, TypeSInt32, 1},
		{TypeSInt32, TypeSInt32, 1},
		{TypeUInt32, TypeUInt32, 1},
		{TypeFloat32, TypeFloat64, 1},
		{TypeFloat64, TypeFloat64, 1},
		{TypeString, TypeString, 1},
		{TypeName, TypeName, 1},
		{TypeVector3, TypeVector3, 3},
	};
	for (const Case &c : cases)
	{
		FBody body;
		// The value is a leaf in register 0. The expectations below check that the declaration
		// only reads the leaf's type and leaves the leaf unconverted.
		auto *value = new FxRegisterLeaf(c.value, 0);
		auto *decl = Decl(TypeAuto, "v", value);
		ASSERT_TRUE(body.Resolve(Block({decl}))) << c.value->DescriptiveName();
		EXPECT_EQ(decl->ValueType, c.local) << c.value->DescriptiveName();
		EXPECT_EQ(decl->RegCount, c.regcount) << c.value->DescriptiveName();
		// The value itself is not converted.
		EXPECT_EQ(decl->InitialValue, value);
		EXPECT_EQ(value->ValueType, c.value);
	}
}

// Structs and arrays get byte offsets in the frame's extra space, in declaration order, each
// aligned for its type. Scalars stay in registers and keep an offset of -1.
TEST_F(LocalTest, StructsAndArraysLiveInTheExtraSpace)
{
	FBody body;
	auto *first = Decl(Pair, "first");
	auto *array = Decl(NewArray(TypeFloat64, 3), "array");
	auto *second = Decl(Pair, "second");
	auto *scalar = Decl(TypeSInt32, "n");
	ASSERT_TRUE(body.Resolve(Block({first, array, second, scalar})));
	const int pairsize = int(Pair->Size);
	// The double array starts at the pair's size rounded up to a multiple of 8. For example, a
	// size of 12 gives (12+7)&~7 = 16.
	const int arraystart = (pairsize + 7) & ~7;
	// The three doubles take 24 bytes. second then starts at the array's end rounded up to
	// Pair->Align, so with the example above, 40 aligned up to Pair->Align.
	const int secondstart = (arraystart + 24 + int(Pair->Align) - 1) & ~(int(Pair->Align) - 1);
	EXPECT_EQ(first->StackOffset, 0);
	EXPECT_EQ(array->StackOffset, arraystart);
	EXPECT_EQ(second->StackOffset, secondstart);
	EXPECT_EQ(scalar->StackOffset, -1);
	// The extra space ends right after second. Nothing follows it, since the scalar n takes no
	// frame space.
	EXPECT_EQ(body.Impl->ExtraSpace, secondstart + pairsize);
	// Each string member is constructed and destroyed with the frame.
	EXPECT_EQ(body.Impl->ExtraInits.Size(), 2u);
}

// Writes 7 to p.Count and returns it. The first instruction is OP_LF, a later OP_SW stores the int
// member, and the run reads back 7.
TEST_F(LocalTest, AStructLocalIsWrittenAndReadThroughTheFramePointer)
{
	FBody body({TypeSInt32});
	// Builds a new p.Count expression each time it is called, so the assignment and the return
	// each get their own node.
	auto count = [] { return new FxMemberIdentifier(new FxIdentifier(FName("p"), Here), FName("Count"), Here); };
	ASSERT_TRUE(body.Compile(Block({Decl(Pair, "p"), new FxAssign(count(), Int(7)), Return(count())})))
	    << body.Messages;
	ASSERT_GT(body.Impl->ExtraSpace, 0);
	const std::vector<int> ops = body.Ops();
	EXPECT_EQ(ops.front(), OP_LF);
	EXPECT_NE(std::find(ops.begin(), ops.end(), OP_SW), ops.end());
	EXPECT_EQ(body.Run({}).D, 7);
}

//==========================================================================
//
// Initial values
//
//==========================================================================

TEST_F(LocalTest, ConstantInitialValuesLoadFromThePools)
{
	// One pointer type of each kind, plus real targets for them, so the pool's stored address can
	// be compared with a known pointer.
	PType *plain = NewPointer(TypeSInt32);
	PType *object = NewPointer(RUNTIME_CLASS(DTestNode));
	int target = 0;
	DTestNode node;
	struct Case
	{
		const char *what;
		PType *type;
		FxExpression *value;
		int op;
		// Among these cases only the LKA ones check tag, which decides whether the expected
		// address is target or node.
		int tag; // address constants only
	} cases[] = {
		{"int", TypeSInt32, Int(70000), OP_LK, 0},
		{"float from int", TypeFloat64, Int(3), OP_LKF, 0},
		{"string", TypeString, new FxConstant(FString("abc"), Here), OP_LKS, 0},
		{"plain pointer", plain, FxConstant::MakeTyped(plain, &target, Here), OP_LKA, ATAG_PLAIN},
		{"object pointer", object, FxConstant::MakeTyped(object, &node, Here), OP_LKA, ATAG_OBJECT},
	};
	for (const Case &c : cases)
	{
		FBody body;
		auto *decl = Decl(c.type, "v", c.value);
		ASSERT_TRUE(body.Resolve(Block({decl}))) << c.what;
		body.Emit();
		// The declaration's load is followed by the closing return, so there are exactly two
		// instructions.
		ASSERT_EQ(body.Build.Code.Size(), 2u) << c.what;
		const VMOP &load = body.Build.Code[0];
		EXPECT_EQ(load.op, c.op) << c.what;
		// The constant is loaded straight into the declaration's register, with no temporary and
		// move.
		EXPECT_EQ(load.a, decl->RegNumber) << c.what;
		// Each load op reads its own pool at the 16-bit unsigned index i16u. Int 3 has been
		// converted to the float 3.0 in the float pool.
		switch (c.op)
		{
		case OP_LK: EXPECT_EQ(body.Build.IntConstants[load.i16u], 70000); break;
		case OP_LKF: EXPECT_EQ(body.Build.FloatConstants[load.i16u], 3.0); break;
		case OP_LKS: EXPECT_STREQ(body.Build.StringConstants[load.i16u].GetChars(), "abc"); break;
		default:
			// Covers both OP_LKA cases. The tag says which address was stored and whether the pool
			// marks it plain or object.
			EXPECT_EQ(body.Build.AddressConstants[load.i16u], c.tag == ATAG_PLAIN ? static_cast<void *>(&target) : &node);
			EXPECT_EQ(body.Build.AddressTags[load.i16u], c.tag) << c.what;
			break;
		}
	}
}

// Initializing from another variable copies it with the move op of its register type. Vectors have
// their own 2-wide and 3-wide moves.
TEST_F(LocalTest, AnotherVariableIsCopied)
{
	struct Case
	{
		PType *type;
		int op;
	} cases[] = {
		{TypeSInt32, OP_MOV}, {TypeFloat64, OP_MOVF}, {TypeString, OP_MOVS},
		{NewPointer(TypeSInt32), OP_MOVA}, {TypeVector2, OP_MOV2}, {TypeVector3, OP_MOV3},
	};
	for (const Case &c : cases)
	{
		FBody body;
		auto *source = body.Arg(c.type, "source");
		auto *copy = Decl(c.type, "copy", Use(source));
		ASSERT_TRUE(body.Resolve(Block({copy})));
		body.Emit();
		ASSERT_EQ(body.Build.Code.Size(), 2u);
		const VMOP &move = body.Build.Code[0];
		EXPECT_EQ(move.op, c.op) << c.type->DescriptiveName();
		EXPECT_EQ(move.a, copy->RegNumber);
		EXPECT_EQ(move.b, source->RegNumber);
		// The copy gets its own register, so later writes to copy leave source unchanged.
		EXPECT_NE(copy->RegNumber, source->RegNumber);
	}
}

// The float-to-int cast writes its result straight into the local's register, so only CAST and RET
// are emitted.
TEST_F(LocalTest, AComputedValueIsTakenOver)
{
	FBody body;
	auto *f = body.Arg(TypeFloat64, "f");
	auto *decl = Decl(TypeSInt32, "n", Use(f));
	ASSERT_TRUE(body.Resolve(Block({decl})));
	body.Emit();
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CAST, OP_RET));
	EXPECT_EQ(body.Build.Code[0].a, decl->RegNumber);
}

TEST_F(LocalTest, ANonValueIsReported)
{
	FBody body;
	auto *decl = Decl(TypeSInt32, "n", new FxNoValue, 7);
	ASSERT_TRUE(body.Resolve(Block({decl})));
	body.Emit();
	auto messages = ParseMessages(body.Messages);
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Text, "Attempted to assign a non-value");
	EXPECT_EQ(messages[0].Line, 7);
	EXPECT_EQ(decl->RegNumber, -1);
}

// Locals with no value get registers but no code, so only RET is emitted. Both locals sit at
// register 0 of their own register files.
TEST_F(LocalTest, WithoutValueRegistersAreTakenButNotCleared)
{
	FBody body;
	auto *vec = Decl(TypeVector3, "v");
	auto *out = new FxLocalVariableDeclaration(TypeSInt32, FName("o"), nullptr, VFLAG_Out, Here);
	ASSERT_TRUE(body.Resolve(Block({vec, out})));
	body.Emit();
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_RET));
	EXPECT_EQ(vec->RegNumber, 0);
	EXPECT_EQ(out->RegNumber, 0);
	// The block gave the three float registers back; the pointer register
	// too, though the out variable's type is an int.
	EXPECT_EQ(body.Build.Registers[REGT_FLOAT].Get(3), 0);
}

// a's block ends before b's begins, so b reuses a's register. kept lives across both blocks and so
// stays apart from them.
TEST_F(LocalTest, SiblingBlocksShareRegisters)
{
	FBody body;
	auto *a = Decl(TypeSInt32, "a");
	auto *b = Decl(TypeSInt32, "b");
	auto *kept = Decl(TypeSInt32, "kept");
	ASSERT_TRUE(body.Compile(Block({kept, Block({a, new FxAddTo(a, Int(1))}), Block({b, new FxAddTo(b, Int(1))})})));
	EXPECT_EQ(a->RegNumber, b->RegNumber);
	EXPECT_NE(a->RegNumber, kept->RegNumber);
}

// With n = 41, a is 41 and b is 41 + 1 = 42. The loop returns each in turn.
TEST_F(LocalTest, InitialValuesRun)
{
	// int a = n; int b = a; b += 1; return a or b; float f = 3; string s = "abc".
	for (bool second : {false, true})
	{
		FBody body({TypeSInt32});
		auto *n = body.Arg(TypeSInt32, "n");
		auto *a = Decl(TypeSInt32, "a", Use(n));
		auto *b = Decl(TypeSInt32, "b", Use(a));
		ASSERT_TRUE(body.Compile(Block({a, b, new FxAddTo(b, Int(1)), Return(Use(second ? b : a))})));
		EXPECT_EQ(body.Run({VMValue(41)}).D, second ? 42 : 41);
	}
	FBody floats({TypeFloat64});
	auto *f = Decl(TypeFloat64, "f", Int(3));
	ASSERT_TRUE(floats.Compile(Block({f, Return(Use(f))})));
	// Int(3) is converted at compile time and loaded as 3.0.
	EXPECT_EQ(floats.Run({}, REGT_FLOAT).F, 3.0);

	FBody strings({TypeString});
	auto *s = Decl(TypeString, "s", new FxConstant(FString("abc"), Here));
	ASSERT_TRUE(strings.Compile(Block({s, Return(Use(s))})));
	EXPECT_EQ(strings.Run({}, REGT_STRING).S, "abc");
}

//==========================================================================
//
// Uses
//
//==========================================================================

TEST_F(LocalTest, UsesNameTheVariablesRegisters)
{
	// A use of a local names the local's registers directly and emits no code. It starts out Fixed
	// and is not a Target until its address is requested.
	FBody body;
	auto *vec = body.Arg(TypeVector3, "v");
	auto *whole = new FxLocalVariable(vec, Here);
	ExpEmit out = whole->Emit(&body.Build);
	EXPECT_EQ(out.RegNumber, vec->RegNumber);
	EXPECT_EQ(out.RegType, REGT_FLOAT);
	EXPECT_EQ(out.RegCount, 3);
	EXPECT_TRUE(out.Fixed);
	EXPECT_FALSE(out.Target);

	bool writable = false;
	// Asking for the address marks the use writable. From then on, each emit is flagged as a
	// Target for stores.
	EXPECT_TRUE(whole->RequestAddress(body.Ctx, &writable));
	EXPECT_TRUE(writable);
	EXPECT_TRUE(whole->Emit(&body.Build).Target);

	// The z component.
	auto *z = new FxLocalVariable(vec, Here);
	// An offset of 2, together with the element type, narrows the use to the third float register.
	// Still no code is emitted.
	z->RegisterOffset = 2;
	z->ValueType = TypeFloat64;
	out = z->Emit(&body.Build);
	EXPECT_EQ(out.RegNumber, vec->RegNumber + 2);
	EXPECT_EQ(out.RegCount, 1);
	EXPECT_EQ(body.Build.Code.Size(), 0u);
	delete whole;
	delete z;
}

// An out local's register holds a pointer to its value. A plain read loads through it with OP_LW.
// An address request gives back the pointer itself at offset 0, or adds the offset with
// OP_ADDA_RK.
TEST_F(LocalTest, OutVariablesGoThroughTheirAddress)
{
	FBody body({TypeSInt32});
	auto *out = new FxLocalVariableDeclaration(TypeSInt32, FName("o"), nullptr, VFLAG_Out, Here);
	// The local gets a pointer register and is registered as a function argument taking one
	// parameter cell, as the caller's pointer would be.
	out->SetReg(ExpEmit(&body.Build, REGT_POINTER));
	body.Ctx.FunctionArgs.Push(out);
	body.ParamCells++;

	struct Case
	{
		bool address;
		int offset;
		std::vector<int> ops;
	} cases[] = {
		{true, 0, {}},
		{true, 8, {OP_ADDA_RK}},
		{false, 0, {OP_LW}},
		{false, 4, {OP_LW}},
	};
	for (const Case &c : cases)
	{
		VMFunctionBuilder build;
		FxLocalVariable use(out, Here);
		use.RegisterOffset = c.offset;
		if (c.address)
			use.RequestAddress(body.Ctx, nullptr);
		ExpEmit result = use.Emit(&build);
		EXPECT_EQ(Decode(build).size(), c.ops.size());
		if (c.address)
		{
			EXPECT_EQ(result.RegType, REGT_POINTER);
			// Only offset 0 can hand back the argument's own register unchanged. Any other offset
			// computes a new address into a fresh register.
			EXPECT_EQ(result.Fixed, c.offset == 0);
		}
		else
		{
			EXPECT_EQ(result.RegType, REGT_INT);
			EXPECT_FALSE(result.Fixed);
		}
		if (!c.ops.empty())
		{
			EXPECT_EQ(build.Code[0].op, c.ops[0]);
			EXPECT_EQ(build.Code[0].b, out->RegNumber);
			// The instruction reads through the out local's pointer register, and its c operand
			// indexes the int pool entry that holds the byte offset.
			EXPECT_EQ(build.IntConstants[build.Code[0].c], c.offset);
		}
	}

	// return o; with the address of a value that holds 42, then of the
	// second of two values.
	ASSERT_TRUE(body.Compile(Block({Return(Use(out))})));
	int values[2] = {42, 43};
	// The argument points at values, so reading o through its pointer gives 42.
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(values))}).D, 42);
}

// Builds two archives, each with an empty YSCRIPT lump, and loads them in order, so own.wad is
// file 0 and mod.wad is file 1.
class WritableTest : public LocalTest
{
protected:
	void SetUp() override
	{
		LocalTest::SetUp();
		for (const char *name : {"own.wad", "mod.wad"})
		{
			Bytes wad = WadBuilder().Lump("YSCRIPT", TextBytes("")).Build();
			Dir.Write(name, std::string(wad.begin(), wad.end()));
		}
		TArray<FString> files;
		files.Push(FString(Dir.File("own.wad").c_str()));
		files.Push(FString(Dir.File("mod.wad").c_str()));
		Wads.InitMultipleFiles(files);
	}
	void TearDown() override
	{
		// The loaded archives are released before the base teardown runs.
		Wads.DeleteAll();
		LocalTest::TearDown();
	}
	TempDir Dir;
};

// A plain local and an Internal-only local are writable from both files. A read-only local is
// writable only when it is also Internal and the lump is in file 0.
TEST_F(WritableTest, ReadOnlyLocalsAreWritableOnlyWithInternalAccessInTheFirstFile)
{
	const int ownlump = Wads.CheckNumForName("YSCRIPT", NAMESPACE_GLOBAL, 0, false);
	const int modlump = Wads.CheckNumForName("YSCRIPT", NAMESPACE_GLOBAL, 1, false);
	ASSERT_EQ(Wads.GetLumpFile(ownlump), 0);
	ASSERT_EQ(Wads.GetLumpFile(modlump), 1);
	struct Case
	{
		int flags;
		bool own, mod;
	} cases[] = {
		{0, true, true},
		{VFLAG_ReadOnly, false, false},
		{VFLAG_ReadOnly | VFLAG_Internal, true, false},
		{VFLAG_Internal, true, true},
	};
	for (const Case &c : cases)
	{
		for (int lump : {ownlump, modlump})
		{
			FBody body;
			body.Ctx.Lump = lump;
			auto *decl = new FxLocalVariableDeclaration(TypeSInt32, FName("x"), nullptr, c.flags, Here);
			FxLocalVariable use(decl, Here);
			// writable starts at the opposite of the expected answer, so the test fails unless
			// RequestAddress sets it in every case.
			bool writable = !(lump == ownlump ? c.own : c.mod);
			EXPECT_TRUE(use.RequestAddress(body.Ctx, &writable));
			EXPECT_EQ(writable, lump == ownlump ? c.own : c.mod) << c.flags << " in lump " << lump;
			// The address request succeeds and marks the address as taken even when the local is
			// not writable.
			EXPECT_TRUE(use.AddressTaken);
			delete decl;
		}
	}
}

//==========================================================================
//
// Constant arrays
//
//==========================================================================

TEST_F(LocalTest, ConstantArraysFillTheirPools)
{
	// Every pool already holds one entry at index 0, so each array starts at index 1. "first" is
	// stored again rather than matched to the string already in the pool.
	FBody body;
	// Something in every pool first: the arrays go after it, unmerged.
	body.Build.GetConstantInt(1);
	body.Build.GetConstantFloat(2.0);
	body.Build.GetConstantString("first");
	body.Build.GetConstantAddress(nullptr, ATAG_PLAIN);
	// -2.0 is converted to -2 and true to 1, giving 1, -2, 1.
	auto *ints = Array(TypeSInt32, {Int(1), new FxConstant(-2.0, Here), new FxConstant(true, Here)});
	auto *floats = Array(TypeFloat64, {Int(1), new FxConstant(2.5, Here), Int(-3)});
	// The name constant is stored as a string in the string pool.
	auto *strings = Array(TypeString, {new FxConstant(FString("first"), Here), new FxConstant(FName("SecondEntry"), Here)});
	// A null constant in an object-pointer array still gets ATAG_OBJECT.
	auto *objects = Array(NewPointer(RUNTIME_CLASS(DTestNode)), {new FxConstant(Here)});
	ASSERT_TRUE(body.Resolve(Block({ints, floats, strings, objects}))) << body.Messages;
	EXPECT_EQ(ints->VarFlags, VFLAG_Static | VFLAG_ReadOnly);
	EXPECT_EQ(ints->ValueType, NewArray(TypeSInt32, 3));
	body.Emit();
	// Constant arrays emit no instructions; only the final RET remains.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_RET));

	// For a constant array, StackOffset holds the pool index of its first element.
	EXPECT_EQ(ints->StackOffset, 1);
	EXPECT_THAT(std::vector<int>(&body.Build.IntConstants[1], &body.Build.IntConstants[1] + 3),
	    testing::ElementsAre(1, -2, 1));
	EXPECT_EQ(floats->StackOffset, 1);
	EXPECT_THAT(std::vector<double>(&body.Build.FloatConstants[1], &body.Build.FloatConstants[1] + 3),
	    testing::ElementsAre(1.0, 2.5, -3.0));
	EXPECT_EQ(strings->StackOffset, 1);
	EXPECT_STREQ(body.Build.StringConstants[1].GetChars(), "first");
	EXPECT_STREQ(body.Build.StringConstants[2].GetChars(), "SecondEntry");
	EXPECT_EQ(objects->StackOffset, 1);
	EXPECT_EQ(body.Build.AddressTags[1], ATAG_OBJECT);

	// A use of the array is a constant operand whose register number is the pool index, in this
	// case 1 in the float pool. Its address can be taken but is never writable.
	FxStaticArrayVariable use(floats, Here);
	ExpEmit out = use.Emit(&body.Build);
	EXPECT_TRUE(out.Constant);
	EXPECT_EQ(out.RegNumber, 1);
	EXPECT_EQ(out.RegType, REGT_FLOAT);
	bool writable = true;
	EXPECT_TRUE(use.RequestAddress(body.Ctx, &writable));
	EXPECT_FALSE(writable);
}

TEST_F(LocalTest, ConstantArrayErrors)
{
	struct Case
	{
		const char *what;
		FxStaticArray *array;
		const char *message;
	} cases[] = {
		{"variable value", Array(TypeSInt32, {Int(1), new FxRegisterLeaf(TypeSInt32, 0)}), "Initializer must be constant"},
		{"struct elements", Array(Pair, {}), "Invalid type for constant array"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		EXPECT_FALSE(body.Resolve(Block({c.array}))) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u) << c.what;
		EXPECT_EQ(messages[0].Text, c.message) << c.what;
		EXPECT_EQ(messages[0].Line, 5) << c.what;
	}
}

TEST_F(LocalTest, ConstantArraysReadWithConstantIndices)
{
	const double values[] = {0.5, 7.0, -3.25};
	for (int i = 0; i < 3; ++i)
	{
		FBody body({TypeFloat64});
		// Int(7) is converted to 7.0, so for i = 1 the second element reads back as 7.0.
		auto *array = Array(TypeFloat64, {new FxConstant(values[0], Here), Int(7), new FxConstant(values[2], Here)});
		ASSERT_TRUE(body.Compile(Block({array, Return(new FxConstantElement(array, i))})));
		EXPECT_EQ(body.Run({}, REGT_FLOAT).F, values[i]);
	}
}

} // namespace
