// Array elements: folded constant indices, run-time bounds of fixed and
// dynamic arrays, index scaling, and the errors.

#include <cstring>

#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_member.h"
#include "codegen_body_testing.h"

namespace
{

// Fixture whose SetUp builds the record types that every test in this file indexes into.
class ArrayElementTest : public CodegenTest
{
protected:
	// Builds Triple, a record of three ints, and Holder, which holds a fixed int array, a fixed
	// array of Triple and a dynamic int array.
	void SetUp() override
	{
		CodegenTest::SetUp();
		// Holder { int pad; int ints[3]; Triple triples[2]; int dyn[] }
		Triple = NewStruct(FName("ArrayTestTriple"), nullptr);
		Triple->AddField(FName("a"), TypeSInt32);
		Triple->AddField(FName("b"), TypeSInt32);
		Triple->AddField(FName("c"), TypeSInt32);
		Holder = NewStruct(FName("ArrayTestHolder"), nullptr);
		// The guard adds Holder's fields only when the struct that NewStruct returns has none yet,
		// so a second SetUp cannot add them twice.
		if (Holder->FieldList.Size() == 0)
		{
			// The pad field puts ints at a nonzero offset, so a folded offset that drops the
			// field's own offset would give a wrong result.
			Holder->AddField(FName("pad"), TypeSInt32);
			Holder->AddField(FName("ints"), NewArray(TypeSInt32, 3));
			Holder->AddField(FName("triples"), NewArray(Triple, 2));
			Holder->AddField(FName("dyn"), NewDynArray(TypeSInt32));
		}
		// The indices follow the AddField order above: 0 is pad, 1 is ints, 2 is triples, 3 is
		// dyn.
		Ints = Holder->FieldList[1];
		Triples = Holder->FieldList[2];
		Dyn = Holder->FieldList[3];
	}

	// Builds the access p->field, where Use(p) reads the pointer held in the argument's register.
	static FxExpression *Member(FxLocalVariableDeclaration *p, PField *field)
	{
		return new FxClassMember(Use(p), field, Here);
	}

	// Resolves x and captures everything it prints. The returned value is the message text only
	// when Resolve failed and printed exactly one message. In any other case the whole printed
	// output comes back in parentheses, so a failed EXPECT shows what was really said.
	std::string ErrorOf(FBody &body, FxExpression *x)
	{
		FxExpression *out = nullptr;
		std::string printed = Printed([&] { out = x->Resolve(body.Ctx); });
		auto messages = ParseMessages(printed);
		return out == nullptr && messages.size() == 1 ? messages[0].Text : "(" + printed + ")";
	}

	PStruct *Triple;
	PStruct *Holder;
	PField *Ints, *Triples, *Dyn;
};

// Each case only needs to fail at Resolve, so all of them share one body.
TEST_F(ArrayElementTest, Errors)
{
	FBody body;
	auto *p = body.Arg(NewPointer(Holder), "p");
	// A register leaf marked as not addressable. Indexing it with an index held in a register
	// needs the array's address, so Resolve gives the dereference error.
	auto *noaddress = new FxRegisterLeaf(NewArray(TypeSInt32, 3), 0);
	noaddress->Addressable = false;
	struct Case
	{
		const char *what;
		FxExpression *node;
		const char *message;
	} cases[] = {
		{"string index", new FxArrayElement(Member(p, Ints), new FxConstant(FString("x"), Here)),
		    "Array index must be integer"},
		{"not an array", new FxArrayElement(Int(1), Int(0)), "'[]' can only be used with arrays."},
		{"index 3 of 3", new FxArrayElement(Member(p, Ints), Int(3)), "Array index out of bounds"},
		{"index -1", new FxArrayElement(Member(p, Ints), Int(-1)), "Array index out of bounds"},
		{"no address", new FxArrayElement(noaddress, new FxRegisterLeaf(TypeSInt32, 0)), "Unable to dereference array."},
		{"dynamic array value", new FxArrayElement(new FxRegisterLeaf(NewDynArray(TypeSInt32), 0), Int(0)),
		    "Invalid resizable array"},
		{"through a pointer, index 3 of 3",
		    new FxArrayElement(new FxRegisterLeaf(NewPointer(NewArray(TypeSInt32, 3)), 0), Int(3)),
		    "Array index out of bounds"},
	};
	// The cases cover a constant index of 3 and of -1 against a count of 3, where only 0 to 2 are
	// valid. Both are rejected while compiling, directly on the member and also through a pointer
	// to the array.
	for (const Case &c : cases)
		EXPECT_EQ(ErrorOf(body, c.node), c.message) << c.what;
}

// The float constant 2.7 becomes index 2. The expected offset is ints' offset plus 2 * 4, so the
// index is truncated before it is folded.
TEST_F(ArrayElementTest, ConstantIndexFoldsIntoTheMemberOffset)
{
	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(Holder), "p");
	ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(Member(p, Ints), new FxConstant(2.7, Here)))})))
	    << body.Messages;
	// No bound check and no index arithmetic are emitted: a single load uses the folded offset,
	// which the pool holds at KonstD[c].
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LW, OP_RET));
	const int offset = int(Ints->FieldOffset) + 2 * 4;
	EXPECT_EQ(body.Impl->KonstD[body.Build.Code[0].c], offset);
	// The 64 zeroed bytes stand for a Holder. The value 77 is written at the folded offset, and
	// the function must read exactly that value back.
	std::vector<uint8_t> memory(64);
	const int value = 77;
	memcpy(memory.data() + offset, &value, sizeof(value));
	EXPECT_EQ(body.Run({VMValue(static_cast<void *>(memory.data()))}).D, 77);
}

// Order of the emitted code: ADDA_RK adds ints' offset to p, BOUND checks i against 3, SLL_RI
// multiplies i by 4 with a shift of 2, and LW_R loads from the base plus the scaled index.
TEST_F(ArrayElementTest, VariableIndexIsCheckedAndScaled)
{
	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(Holder), "p");
	auto *i = body.Arg(TypeSInt32, "i");
	ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(Member(p, Ints), Use(i)))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_ADDA_RK, OP_BOUND, OP_SLL_RI, OP_LW_R, OP_RET));
	// The count of 3 fits the 16-bit operand, so it sits in the instruction itself.
	EXPECT_EQ(body.Build.Code[1].i16u, 3);
	EXPECT_EQ(body.Build.Code[2].c, 2);
	// The variable's own register is not scaled in place.
	EXPECT_NE(body.Build.Code[2].a, i->RegNumber);
	std::vector<uint8_t> memory(64);
	const int values[3] = {5, 6, 7};
	memcpy(memory.data() + Ints->FieldOffset, values, sizeof(values));
	void *base = memory.data();
	// Index 1 reads the second of 5, 6, 7. Index 3 and index -1 abort at run time, and each prints
	// its own message.
	EXPECT_EQ(body.Run({VMValue(base), VMValue(1)}).D, 6);
	FOutcome past = body.Run({VMValue(base), VMValue(3)});
	EXPECT_TRUE(past.Aborted);
	EXPECT_NE(past.Printed.find("Max.index = 3, current index = 3"), std::string::npos) << past.Printed;
	FOutcome negative = body.Run({VMValue(base), VMValue(-1)});
	EXPECT_TRUE(negative.Aborted);
	EXPECT_NE(negative.Printed.find("Negative current index = -1"), std::string::npos) << negative.Printed;
}

// Triple is 12 bytes, which is not a power of two, so the index is multiplied by 12 from the int
// pool instead of shifted.
TEST_F(ArrayElementTest, ElementsOfTwelveBytesScaleByMultiplication)
{
	FBody body;
	auto *p = body.Arg(NewPointer(Holder), "p");
	auto *i = body.Arg(TypeSInt32, "i");
	FxExpression *out = nullptr;
	// The node is resolved by hand and only its address is requested, so the emitted code ends
	// with ADDA_RR and has no load or return.
	Printed([&] { out = (new FxArrayElement(Member(p, Triples), Use(i)))->Resolve(body.Ctx); });
	ASSERT_NE(out, nullptr);
	ASSERT_TRUE(out->RequestAddress(body.Ctx, nullptr));
	out->Emit(&body.Build);
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_ADDA_RK, OP_BOUND, OP_MUL_RK, OP_ADDA_RR));
	EXPECT_EQ(body.Build.IntConstants[body.Build.Code[2].c], 12);
	delete out;
}

// The shift is log2 of the element size: none for 1 byte, 1 for 2 bytes, 2 for 4 bytes and 3 for
// an 8-byte pointer. The load opcode follows the element type.
TEST_F(ArrayElementTest, IndexScalingAndTheBoundOfLargeArrays)
{
	struct Case
	{
		const char *what;
		PType *element;
		unsigned count;
		std::vector<int> ops;
		int shift; // -1: none
	} cases[] = {
		{"bytes", TypeUInt8, 4, {OP_ADDA_RK, OP_BOUND, OP_LBU_R, OP_RET}, -1},
		{"shorts", TypeSInt16, 4, {OP_ADDA_RK, OP_BOUND, OP_SLL_RI, OP_LH_R, OP_RET}, 1},
		{"pointers", NewPointer(TypeSInt32), 4, {OP_ADDA_RK, OP_BOUND, OP_SLL_RI, OP_LP_R, OP_RET}, 3},
		// A count past the 16-bit operand goes by a constant.
		{"70000 ints", TypeSInt32, 70000, {OP_ADDA_RK, OP_BOUND_K, OP_SLL_RI, OP_LW_R, OP_RET}, 2},
	};
	for (const Case &c : cases)
	{
		// The name is built from the count and the first letter of what, for example ScaleHolder4b
		// or ScaleHolder70000 followed by 7. Each case therefore gets its own holder, and the
		// guard below keeps a repeated run from adding fields twice.
		PStruct *holder = NewStruct(FName((std::string("ScaleHolder") + std::to_string(c.count) + c.what[0]).c_str()), nullptr);
		if (holder->FieldList.Size() == 0)
		{
			holder->AddField(FName("pad"), TypeSInt32);
			holder->AddField(FName("items"), NewArray(c.element, c.count));
		}
		// The function returns the element type, so the load matches the case.
		FBody body({c.element});
		auto *p = body.Arg(NewPointer(holder), "p");
		auto *i = body.Arg(TypeSInt32, "i");
		ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(Member(p, holder->FieldList[1]), Use(i)))})))
		    << c.what << body.Messages;
		EXPECT_EQ(body.Ops(), c.ops) << c.what;
		if (c.shift >= 0)
		{
			// When there is a shift, Code[2] is the SLL_RI.
			EXPECT_EQ(body.Build.Code[2].c, c.shift) << c.what;
		}
		// 70000 does not fit in 16 bits. BOUND_K uses i16u as an index into IntConstants, and the
		// entry there must be the count itself.
		if (c.count >= 65536)
		{
			EXPECT_EQ(body.Build.IntConstants[body.Build.Code[1].i16u], int(c.count)) << c.what;
			// Memory is viewed as ints: pad takes memory[0], so items[k] is memory[1 + k] and the
			// last item is memory[count]. Index count - 1 reads 123, and index count aborts.
			std::vector<int> memory(c.count + 2);
			memory[1 + c.count - 1] = 123;
			void *base = memory.data();
			EXPECT_EQ(body.Run({VMValue(base), VMValue(int(c.count) - 1)}).D, 123) << c.what;
			EXPECT_TRUE(body.Run({VMValue(base), VMValue(int(c.count))}).Aborted) << c.what;
		}
	}
}

// A dynamic array's count is only known at run time. The code loads the data pointer with LP and
// checks the index against a count held in a register with BOUND_R.
TEST_F(ArrayElementTest, DynamicArraysCheckTheCurrentCount)
{
	FBody body({TypeSInt32});
	auto *p = body.Arg(NewPointer(Holder), "p");
	auto *i = body.Arg(TypeSInt32, "i");
	ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(Member(p, Dyn), Use(i)))}))) << body.Messages;
	const std::vector<int> ops = body.Ops();
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_LP), 1);
	EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_BOUND_R), 1);

	// The header: the data pointer, then the count 8 bytes on.
	int data[4] = {10, 20, 30, 40};
	std::vector<uint8_t> memory(64);
	int *pointer = data;
	memcpy(memory.data() + Dyn->FieldOffset, &pointer, sizeof(pointer));
	// The count is 2 while the buffer holds 4 ints. Index 2 still aborts, which shows that the
	// check uses the header's count and not the buffer's size.
	const uint32_t count = 2;
	memcpy(memory.data() + Dyn->FieldOffset + sizeof(void *), &count, sizeof(count));
	void *base = memory.data();
	EXPECT_EQ(body.Run({VMValue(base), VMValue(1)}).D, 20);
	EXPECT_TRUE(body.Run({VMValue(base), VMValue(2)}).Aborted);

	// A constant index still gets the run-time test.
	FBody konst({TypeSInt32});
	auto *q = konst.Arg(NewPointer(Holder), "q");
	ASSERT_TRUE(konst.Compile(Block({Return(new FxArrayElement(Member(q, Dyn), Int(3)))}))) << konst.Messages;
	EXPECT_TRUE(konst.Run({VMValue(base)}).Aborted);
}

// A real dynamic array. Its address serves as a global field's offset below, so its count can
// change between runs.
TArray<int> ArrayTestGlobalInts;

// An engine global's offset is its address, which takes every bit of a
// pointer: a dynamic array there is found through its record and checked
// against its current count wherever the program lies, the top bit of the
// address's low word set or clear.
TEST_F(ArrayElementTest, DynamicArraysThatAreEngineGlobalsCheckTheCurrentCount)
{
	// Each address is only compiled, never run. Two are 64-bit addresses, one with bit 31 set and
	// one with it clear, and the third is a 32-bit address with bit 31 set. In all three the check
	// must use the count read at run time and never a fixed BOUND.
	for (uintptr_t address : {uintptr_t(0x7f0080001000), uintptr_t(0x7f0000001000), uintptr_t(0x80001000)})
	{
		// The last constructor argument is the field's offset, here the bare address.
		auto *field = new PField(FName("far"), NewDynArray(TypeSInt32), 0, address);
		FBody body({TypeSInt32});
		auto *i = body.Arg(TypeSInt32, "i");
		ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(new FxGlobalVariable(field, Here), Use(i)))})))
		    << body.Messages;
		const std::vector<int> ops = body.Ops();
		EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_LP), 1) << std::hex << address;
		EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_BOUND_R), 1) << std::hex << address;
		EXPECT_EQ(std::count(ops.begin(), ops.end(), OP_BOUND), 0) << std::hex << address;
	}

	auto *ints = new PField(FName("ints"), NewDynArray(TypeSInt32), 0, reinterpret_cast<uintptr_t>(&ArrayTestGlobalInts));
	FBody body({TypeSInt32});
	auto *i = body.Arg(TypeSInt32, "i");
	ASSERT_TRUE(body.Compile(Block({Return(new FxArrayElement(new FxGlobalVariable(ints, Here), Use(i)))})))
	    << body.Messages;
	// After each change to the real array, the same compiled code checks the count again. With 2
	// entries, index 2 aborts. After a third push, index 2 reads 9. After Clear, even index 0
	// aborts.
	ArrayTestGlobalInts.Push(7);
	ArrayTestGlobalInts.Push(8);
	EXPECT_EQ(body.Run({VMValue(1)}).D, 8);
	EXPECT_TRUE(body.Run({VMValue(2)}).Aborted);
	ArrayTestGlobalInts.Push(9);
	EXPECT_EQ(body.Run({VMValue(2)}).D, 9);
	ArrayTestGlobalInts.Clear();
	EXPECT_TRUE(body.Run({VMValue(0)}).Aborted);
}

// 300 unrelated int constants are added first, so the table's entries start at pool position 256
// or later, out of reach of an 8-bit base operand.
TEST_F(ArrayElementTest, ConstantArrayBeyondTheOperandRangeKeepsTheIndexVariable)
{
	FBody body({TypeSInt32});
	auto *i = body.Arg(TypeSInt32, "i");
	// Enough other constants first that the array starts past what the
	// 8-bit base operand can reach.
	for (int k = 0; k < 300; ++k)
		body.Build.GetConstantInt(100000 + k);
	TArray<FxExpression *> values;
	for (int v : {10, 20, 30, 40})
		values.Push(Int(v));
	auto *table = new FxStaticArray(TypeSInt32, FName("table"), values, Here);
	// table[i] + i: the index variable is read again after the element.
	auto *element = new FxArrayElement(new FxStaticArrayVariable(table, Here), Use(i));
	ASSERT_TRUE(body.Compile(Block({table, Return(new FxAddSub('+', element, Use(i)))}))) << body.Messages;
	ASSERT_GE(table->StackOffset, 256);
	// The sum goes into a register of its own, which the load then reads
	// with a base of 0. (The base constant itself is past a byte too, so
	// the builder may route it through a register.)
	const std::vector<int> ops = body.Ops();
	// The load is LK_R with c = 0. The position is found by the add just before it, which adds the
	// table's start to i and writes the sum into a new register that the load reads as b.
	const auto load = std::find(ops.begin(), ops.end(), OP_LK_R);
	ASSERT_NE(load, ops.end());
	ASSERT_NE(load, ops.begin());
	const VMOP &l = body.Build.Code[load - ops.begin()];
	const VMOP &sum = body.Build.Code[load - ops.begin() - 1];
	EXPECT_EQ(l.c, 0);
	EXPECT_TRUE(sum.op == OP_ADD_RK || sum.op == OP_ADD_RR) << int(sum.op);
	// The add reads i but writes elsewhere, because i is read again by the + i that follows.
	EXPECT_EQ(sum.b, i->RegNumber);
	EXPECT_EQ(sum.a, l.b);
	EXPECT_NE(sum.a, i->RegNumber);
	// For index at, the result is 10 * (at + 1) + at: 10, 21, 32, 43. Index 4 is past the 4
	// entries and aborts.
	for (int at = 0; at < 4; ++at)
		EXPECT_EQ(body.Run({VMValue(at)}).D, 10 * (at + 1) + at) << at;
	EXPECT_TRUE(body.Run({VMValue(4)}).Aborted);
}

} // namespace
