// The code builder: registers, emission with constant remapping, parameter
// bookkeeping, jumps, line tables, constant pools, the finished function
// and expression results.

#include <gtest/gtest.h>

#include <cmath>

#include "scripting/compiler/codegen.h"
#include "scripting/vm/vmbuilder.h"
#include "vmexec_testing.h"

namespace
{

// A statement that only has a line.
class FxTestStatement : public FxExpression
{
public:
	// Positioned in file "s" at the given line; only the line matters to the line table.
	explicit FxTestStatement(int line) : FxExpression(EFX_Nop, FScriptPosition("s", line)) {}
};

// Reads the instruction word at an index of the builder's code.
VMOP Word(const VMFunctionBuilder &build, unsigned index)
{
	return build.Code[index];
}

// Get(n) returns the first register of a free run of n, and -1 for zero or more than 32.
// GetMostUsed is the high-water mark. Traced: two runs of 32 start at 0 and 32, leaving the mark
// at 64.
TEST(VMBuilderRegistersTest, FirstFitRuns)
{
	VMFunctionBuilder::RegAvailability regs;
	EXPECT_EQ(regs.Get(0), -1);
	EXPECT_EQ(regs.Get(33), -1);
	EXPECT_EQ(regs.GetMostUsed(), 0);
	EXPECT_EQ(regs.Get(32), 0);
	EXPECT_EQ(regs.Get(32), 32);
	EXPECT_EQ(regs.GetMostUsed(), 64);

	VMFunctionBuilder::RegAvailability spans;
	// A run may cross a multiple of 32. Freeing 30 to 32 and retaking 32 leaves 30 and 31 too
	// short for three, so the next run starts at 33 and the mark rises to 36.
	EXPECT_EQ(spans.Get(30), 0);
	EXPECT_EQ(spans.Get(3), 30); // 30, 31 and 32
	spans.Return(30, 3);
	spans.Reuse(32);
	EXPECT_EQ(spans.Get(3), 33);
	EXPECT_EQ(spans.GetMostUsed(), 36);

	// Given back, the same run comes back; the high water stays.
	spans.Return(33, 3);
	EXPECT_EQ(spans.Get(3), 33);
	EXPECT_EQ(spans.GetMostUsed(), 36);

	// Reuse takes a single register and returns true only if it was free. 40 is taken by the first
	// call, and 0 is held by the first run.
	EXPECT_TRUE(spans.Reuse(40));
	EXPECT_FALSE(spans.Reuse(40));
	EXPECT_FALSE(spans.Reuse(0));

	// Every register taken: nothing left.
	VMFunctionBuilder::RegAvailability full;
	// Eight runs of 32 use all 256 registers.
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(full.Get(32), i * 32);
	EXPECT_EQ(full.Get(1), -1);
}

// 300 does not fit the 8-bit constant operand. Emit loads it with OP_LK into a temporary int
// register and switches to the register form OP_ADD_RR. It returns the index of that final
// instruction, here 1.
TEST(VMBuilderEmitTest, RemapsConstantsThatDoNotFit)
{
	VMFunctionBuilder build;
	const unsigned at = build.Emit(OP_ADD_RK, 1, 2, 300);
	ASSERT_EQ(build.Code.Size(), 2u);
	EXPECT_EQ(at, 1u);
	EXPECT_EQ(Word(build, 0).op, OP_LK);
	EXPECT_EQ(Word(build, 0).i16u, 300);
	const int temp = Word(build, 0).a;
	EXPECT_EQ(Word(build, 1).op, OP_ADD_RR);
	EXPECT_EQ(Word(build, 1).a, 1);
	EXPECT_EQ(Word(build, 1).b, 2);
	EXPECT_EQ(Word(build, 1).c, temp);
	// The temporary was given back.
	EXPECT_EQ(build.Registers[REGT_INT].Get(1), temp);

	// A constant index of 40000 is refused with a recoverable error instead of being emitted.
	try
	{
		build.Emit(OP_ADD_RK, 1, 2, 40000);
		ADD_FAILURE() << "no error";
	}
	catch (CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Register limit exceeded");
	}
	// Not the remappable operand, or no remap at all.
	EXPECT_THROW(build.Emit(OP_ADD_RK, 1, 300, 2), CRecoverableError);
	EXPECT_THROW(build.Emit(OP_MOV, 256, 0, 0), CRecoverableError);
	EXPECT_THROW(build.Emit(OP_RET, 0, REGT_INT | REGT_KONST, 300), CRecoverableError);

	// A constant function, operand a.
	VMFunctionBuilder call;
	call.Emit(OP_CALL_K, 400, 0, 0);
	EXPECT_EQ(Word(call, 0).op, OP_LKA);
	EXPECT_EQ(Word(call, 1).op, OP_CALL);
}

TEST(VMBuilderEmitTest, ParamBookkeeping)
{
	VMFunctionBuilder build;
	// An oversized float constant parameter becomes an OP_LKF into a temporary. OP_PARAM then
	// passes that register with REGT_KONST cleared from b.
	build.Emit(OP_PARAM, 0, REGT_FLOAT | REGT_KONST, 300);
	ASSERT_EQ(build.Code.Size(), 2u);
	EXPECT_EQ(Word(build, 0).op, OP_LKF);
	EXPECT_EQ(Word(build, 1).op, OP_PARAM);
	EXPECT_EQ(Word(build, 1).b, REGT_FLOAT);
	EXPECT_EQ(Word(build, 1).c, Word(build, 0).a);
	EXPECT_EQ(build.PendingParams, 1);
	// A register parameter of 300 has no remap and throws.
	EXPECT_THROW(build.Emit(OP_PARAM, 0, REGT_FLOAT, 300), CRecoverableError);

	VMFunctionBuilder counts;
	// PendingParams counts registers passed, not parameters: 2 for a vector2, 3 for a vector3 and
	// 1 for OP_PARAMI, 6 in all. The call resets the count and records 6 in MaxParam.
	counts.Emit(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG2, 0);
	EXPECT_EQ(counts.PendingParams, 2);
	counts.Emit(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG3, 0);
	EXPECT_EQ(counts.PendingParams, 5);
	counts.Emit(OP_PARAMI, 7);
	EXPECT_EQ(counts.PendingParams, 6);
	counts.Emit(OP_CALL_K, 0, 6, 0);
	EXPECT_EQ(counts.PendingParams, 0);
	EXPECT_EQ(counts.MaxParam, 6);

	VMFunctionBuilder three;
	for (int i = 0; i < 3; ++i)
		three.Emit(OP_PARAM, 0, REGT_INT, i);
	three.Emit(OP_CALL, 0, 3, 0);
	EXPECT_EQ(three.PendingParams, 0);
	EXPECT_EQ(three.MaxParam, 3);
}

// OP_PARAMI holds a signed 24-bit value, from -8388608 to 8388607. OP_LI holds a signed 16-bit
// value. Outside those ranges the value goes to the int pool and the constant form is emitted,
// still as a single instruction.
TEST(VMBuilderEmitTest, IntegerShortcuts)
{
	struct Case
	{
		int which; // 0 param, 1 load, 2 return
		int value;
		int op;
	} cases[] = {
		{0, 8388607, OP_PARAMI},
		{0, -8388608, OP_PARAMI},
		{0, 8388608, OP_PARAM},
		{1, 32767, OP_LI},
		{1, -32768, OP_LI},
		{1, -32769, OP_LK},
		{2, 5, OP_RETI},
		{2, 40000, OP_RET},
	};
	for (const Case &c : cases)
	{
		VMFunctionBuilder build;
		if (c.which == 0)
			build.EmitParamInt(c.value);
		else if (c.which == 1)
			build.EmitLoadInt(3, c.value);
		else
			build.EmitRetInt(0, true, c.value);
		ASSERT_EQ(build.Code.Size(), 1u) << c.value;
		EXPECT_EQ(Word(build, 0).op, c.op) << c.value;
		if (c.which == 0)
		{
			EXPECT_EQ(build.PendingParams, 1);
		}
		if (c.op == OP_PARAMI)
		{
			EXPECT_EQ(Word(build, 0).i24(), c.value);
		}
		if (c.op == OP_LI)
		{
			EXPECT_EQ(Word(build, 0).i16, c.value);
		}
		// The constant forms put the value at the first int pool index.
		if (c.op == OP_LK || c.op == OP_PARAM || c.op == OP_RET)
		{
			EXPECT_EQ(build.IntConstants[0], c.value);
		}
	}
	VMFunctionBuilder ret;
	ret.EmitRetInt(0, true, 5);
	// The true argument sets bit 0x80 of operand a over return index 0, giving 128.
	EXPECT_EQ(Word(ret, 0).a, 128);
	EXPECT_EQ(Word(ret, 0).i16, 5);
}

// Backpatch(at, target) makes the word an OP_JMP with offset target - at - 1, so 1 to 2 gives 0
// and 2 to 2 gives -1. BackpatchListToHere aims at the current end, 4, giving offsets 3 and 0.
TEST(VMBuilderJumpTest, BackpatchOffsets)
{
	VMFunctionBuilder build;
	for (int i = 0; i < 4; ++i)
		build.Emit(OP_NOP, 0, 0, 0);
	build.Backpatch(1, 2);
	build.Backpatch(2, 2);
	EXPECT_EQ(Word(build, 1).op, OP_JMP);
	EXPECT_EQ(Word(build, 1).i24(), 0);
	EXPECT_EQ(Word(build, 2).i24(), -1);
	TArray<unsigned> list;
	list.Push(0);
	list.Push(3);
	build.BackpatchListToHere(list);
	EXPECT_EQ(Word(build, 0).i24(), 3);
	EXPECT_EQ(Word(build, 3).i24(), 0);
}

TEST(VMBuilderLinesTest, StatementsMakeLineEntries)
{
	FxTestStatement line10(10), line11(11), other10(10);
	// Flattens the line table into (instruction index, line) pairs for comparison.
	auto table = [](const VMFunctionBuilder &build) {
		std::vector<std::pair<int, int>> out;
		for (const VMLineInfo &entry : build.LineTable)
			out.push_back({entry.InstructionIndex, entry.LineNumber});
		return out;
	};

	// Two statements on one line: one entry. An empty statement: none.
	VMFunctionBuilder same;
	same.BeginStatement(&line10);
	same.Emit(OP_NOP, 0, 0, 0);
	same.EndStatement();
	same.BeginStatement(&other10);
	same.Emit(OP_NOP, 0, 0, 0);
	same.EndStatement();
	same.BeginStatement(&line11);
	same.EndStatement();
	EXPECT_EQ(table(same), (std::vector<std::pair<int, int>>{{0, 10}}));

	// Nested: the code after the inner statement is the outer's again.
	VMFunctionBuilder nested;
	nested.BeginStatement(&line10);
	nested.Emit(OP_NOP, 0, 0, 0);
	nested.BeginStatement(&line11);
	nested.Emit(OP_NOP, 0, 0, 0);
	nested.EndStatement();
	nested.Emit(OP_NOP, 0, 0, 0);
	nested.EndStatement();
	EXPECT_EQ(table(nested), (std::vector<std::pair<int, int>>{{0, 10}, {1, 11}, {2, 10}}));
}

TEST(VMBuilderKonstTest, Pools)
{
	VMFunctionBuilder build;
	// 0.0 and -0.0 share index 0, while each NaN gets a new entry because NaN never compares
	// equal.
	EXPECT_EQ(build.GetConstantFloat(0.0), 0u);
	EXPECT_EQ(build.GetConstantFloat(-0.0), 0u);
	const unsigned nan1 = build.GetConstantFloat(std::nan(""));
	EXPECT_NE(build.GetConstantFloat(std::nan("")), nan1);

	static int a, b;
	// A null address is stored as plain whatever tag is asked. A second request for &a returns the
	// same index and keeps the first tag, ATAG_OBJECT.
	EXPECT_EQ(build.GetConstantAddress(nullptr, ATAG_OBJECT), 0u);
	EXPECT_EQ(build.AddressTags[0], ATAG_PLAIN);
	EXPECT_EQ(build.GetConstantAddress(&a, ATAG_OBJECT), 1u);
	EXPECT_EQ(build.GetConstantAddress(&a, ATAG_PLAIN), 1u);
	EXPECT_EQ(build.AddressTags[1], ATAG_OBJECT);

	EXPECT_EQ(build.GetConstantInt(5), 0u);
	int block[] = {5, 5};
	EXPECT_EQ(build.AllocConstantsInt(2, block), 1u);
	// After the block, the lookup for 5 yields 2, the later copy.
	EXPECT_EQ(build.GetConstantInt(5), 2u);

	// String constants are matched case-sensitively.
	EXPECT_EQ(build.GetConstantString("Text"), 0u);
	EXPECT_EQ(build.GetConstantString("text"), 1u);
	EXPECT_EQ(build.GetConstantString("Text"), 0u);
	void *ptrs[] = {&b, nullptr};
	EXPECT_EQ(build.AllocConstantsAddress(2, ptrs, ATAG_OBJECT), 2u);
	EXPECT_EQ(build.AddressTags[3], ATAG_OBJECT);
	// The lookup for null now yields 3, the null from the block, not index 0.
	EXPECT_EQ(build.GetConstantAddress(nullptr, ATAG_PLAIN), 3u);
}

// The function counts each constant pool in 16 bits: a pool beyond that is
// refused, not wrapped.
TEST(VMBuilderMakeTest, RefusesPoolsLargerThanTheCounts)
{
	// A pool of 65535 entries is accepted and one of 65536 refused, for each of the four pools.
	// Only one pool is filled, so the four counts add up to count.
	for (unsigned count : {65535u, 65536u})
	{
		for (int kind = 0; kind < 4; ++kind)
		{
			VMFunctionBuilder build;
			std::vector<int> ints(count, 1);
			std::vector<double> floats(count, 1.0);
			std::vector<FString> strings(count);
			std::vector<void *> ptrs(count, nullptr);
			switch (kind)
			{
			case 0: build.AllocConstantsInt(count, ints.data()); break;
			case 1: build.AllocConstantsFloat(count, floats.data()); break;
			case 2: build.AllocConstantsString(count, strings.data()); break;
			default: build.AllocConstantsAddress(count, ptrs.data(), ATAG_PLAIN); break;
			}
			build.Emit(OP_RET, 0x80, REGT_NIL, 0);
			auto *func = new VMScriptFunction(FName("Pooled"));
			if (count <= 65535)
			{
				build.MakeFunction(func);
				EXPECT_EQ(func->NumKonstD + func->NumKonstF + func->NumKonstS + func->NumKonstA, int(count)) << kind;
				continue;
			}
			try
			{
				build.MakeFunction(func);
				ADD_FAILURE() << "no error for kind " << kind;
			}
			catch (CRecoverableError &err)
			{
				EXPECT_STREQ(err.GetMessage(), "Too many constants") << kind;
			}
			// A refused build leaves the function without code.
			EXPECT_EQ(func->Code, nullptr) << kind;
		}
	}
}

// MakeFunction copies each register set's high-water mark into NumReg. MaxParam takes the two
// parameters still pending with no call after them. CodeSize 3 is two OP_PARAMI and an OP_RET
// whose 70000 went to the int pool.
TEST(VMBuilderMakeTest, FillsTheFunction)
{
	VMFunctionBuilder build;
	build.Registers[REGT_INT].Get(3);
	build.Registers[REGT_FLOAT].Get(2);
	build.Registers[REGT_POINTER].Get(1);
	static int cell;
	build.GetConstantAddress(&cell, ATAG_RANDOM);
	build.GetConstantString("hello");
	build.GetConstantFloat(2.5);
	build.EmitParamInt(1);
	build.EmitParamInt(2);
	build.EmitRetInt(0, true, 70000);
	auto *func = new VMScriptFunction(FName("Made"));
	build.MakeFunction(func);
	EXPECT_EQ(func->CodeSize, 3);
	EXPECT_EQ(func->NumRegD, 3);
	EXPECT_EQ(func->NumRegF, 2);
	EXPECT_EQ(func->NumRegS, 0);
	EXPECT_EQ(func->NumRegA, 1);
	EXPECT_EQ(func->MaxParam, 2);
	// NumArgs is left at 0 by MakeFunction; MakeWrapper below sets it by hand afterwards.
	EXPECT_EQ(func->NumArgs, 0);
	EXPECT_EQ(func->KonstA[0], &cell);
	EXPECT_EQ(func->KonstATags()[0], ATAG_RANDOM);
	EXPECT_STREQ(func->KonstS[0].GetChars(), "hello");
	EXPECT_EQ(func->KonstF[0], 2.5);
	EXPECT_EQ(func->KonstD[0], 70000);
	// With no statements there is no line info, and PCToLine gives -1.
	EXPECT_EQ(func->LineInfoCount, 0);
	EXPECT_EQ(func->PCToLine(func->Code), -1);

	// A set whose register 255 was handed out cannot be recorded.
	VMFunctionBuilder full;
	// Eight runs of 32 hand out all 256 float registers, 255 included.
	for (int i = 0; i < 8; ++i)
		full.Registers[REGT_FLOAT].Get(32);
	auto *toolarge = new VMScriptFunction(FName("TooLarge"));
	EXPECT_THROW(full.MakeFunction(toolarge), CRecoverableError);
}

TEST(VMBuilderExpEmitTest, RunsFreeAndReuse)
{
	VMFunctionBuilder build;
	// The default emit is nil register 0, one wide, with no flags. Free and Reuse on it must not
	// disturb the sets.
	ExpEmit none;
	EXPECT_EQ(none.RegNumber, 0);
	EXPECT_EQ(none.RegType, REGT_NIL);
	EXPECT_EQ(none.RegCount, 1);
	EXPECT_FALSE(none.Constant || none.Fixed || none.Final || none.Target);
	EXPECT_EQ(build.FramePointer.RegType, REGT_NIL);
	none.Free(&build);
	none.Reuse(&build);

	ExpEmit vec(&build, REGT_FLOAT, 3);
	EXPECT_EQ(vec.RegNumber, 0);
	EXPECT_EQ(vec.RegCount, 3);
	// Constant and fixed emits do not give registers back, so Get(1) finds 3 while 0 to 2 are
	// still held by vec.
	ExpEmit konst(0, REGT_FLOAT, true);
	konst.Free(&build);
	ExpEmit fixed(1, REGT_FLOAT, false, true);
	fixed.Free(&build);
	EXPECT_EQ(build.Registers[REGT_FLOAT].Get(1), 3); // nothing came free
	vec.Free(&build);
	EXPECT_EQ(build.Registers[REGT_FLOAT].Get(3), 0);

	// A run that could not be had fails at its first use.
	VMFunctionBuilder full;
	for (int i = 0; i < 8; ++i)
		full.Registers[REGT_INT].Get(32);
	// The failed run holds 65535 as its register. Free does not throw, but using it as an operand
	// does.
	ExpEmit failed(&full, REGT_INT);
	EXPECT_EQ(failed.RegNumber, 65535);
	failed.Free(&full);
	EXPECT_THROW(full.Emit(OP_ADD_RR, failed.RegNumber, 0, 0), CRecoverableError);
}

// A wrapper built without an expression tree, as the patch reader builds
// them: implicit pointers passed on, constant parameters, nil, and a tail
// call with no return after it.
int WrappedCalls;
// The parameters of the target's latest call.
std::vector<VMValue> WrappedParams;
// Counts calls, records the parameters, and returns their count as an int when a result is wanted.
int RecordingTarget(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	WrappedCalls++;
	WrappedParams.assign(params, params + numparams);
	if (numrets > 0)
		rets[0].SetInt(numparams);
	return numrets > 0 ? 1 : 0;
}

// The three incoming pointer arguments occupy the first pointer registers and are passed on
// unchanged. Then come an int, a float constant, the state address tagged ATAG_RANDOM and a nil,
// seven parameters in all.
VMScriptFunction *MakeWrapper(VMFunction *target, void *state)
{
	VMFunctionBuilder build(3);
	const int first = build.Registers[REGT_POINTER].Get(3);
	for (int i = 0; i < 3; ++i)
		build.Emit(OP_PARAM, 0, REGT_POINTER, first + i);
	build.EmitParamInt(12);
	build.Emit(OP_PARAM, 0, REGT_FLOAT | REGT_KONST, build.GetConstantFloat(0.5));
	build.Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, build.GetConstantAddress(state, ATAG_RANDOM));
	build.Emit(OP_PARAM, 0, REGT_NIL, 0);
	// Operand b is the parameter count, 3 + 4 = 7. No OP_RET follows, so the target's results are
	// the wrapper's.
	build.Emit(OP_TAIL_K, build.GetConstantAddress(target, ATAG_OBJECT), 3 + 4, 0);
	auto *func = new VMScriptFunction(FName("Wrapper"));
	build.MakeFunction(func);
	func->NumArgs = 3;
	func->ImplicitArgs = 3;
	return func;
}

TEST(VMBuilderWrapperTest, PassesImplicitsOnToNativeAndScriptTargets)
{
	static int state;
	auto *native = new VMNativeFunction(RecordingTarget, FName("Target"));
	VMScriptFunction *wrapper = MakeWrapper(native, &state);
	EXPECT_EQ(wrapper->MaxParam, 7);
	EXPECT_EQ(wrapper->LineInfoCount, 0);
	int self;
	std::vector<VMValue> params = {VMValue(static_cast<void *>(&self)), VMValue(static_cast<void *>(nullptr)),
	    VMValue(static_cast<void *>(nullptr))};
	WrappedCalls = 0;
	// RunBoth leads to two calls of the target, and D carries the count of 7 the target returned.
	FOutcome out = RunBoth(wrapper, params, REGT_INT);
	EXPECT_EQ(WrappedCalls, 2);
	EXPECT_EQ(out.NumRet, 1);
	EXPECT_EQ(out.D, 7);
	ASSERT_EQ(WrappedParams.size(), 7u);
	EXPECT_EQ(WrappedParams[0].a, &self);
	EXPECT_EQ(WrappedParams[3].i, 12);
	EXPECT_EQ(WrappedParams[4].f, 0.5);
	EXPECT_EQ(WrappedParams[5].a, &state);
	EXPECT_EQ(WrappedParams[5].atag, ATAG_RANDOM);
	EXPECT_EQ(WrappedParams[6].Type, REGT_NIL);

	// A script target: returns its fourth parameter plus one.
	FAsmFunction src;
	src.NumArgs = 7;
	src.NumRegA = 5;
	// The int 12 is the first int parameter and lands in int register 0. OP_ADDI makes it 13, and
	// NumRegA 5 gives room for the pointer parameters.
	src.Code = {AsmOp(OP_ADDI, 0, 0, 1), AsmOp(OP_RET, 0x80, REGT_INT, 0)};
	VMScriptFunction *scripted = MakeWrapper(Assemble(src), &state);
	EXPECT_EQ(RunBoth(scripted, params, REGT_INT).D, 13);
}

} // namespace
