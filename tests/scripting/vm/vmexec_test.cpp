// The interpreter loop: engine selection, control flow, parameters, calls
// and returns, objects, script exceptions, abort unwinding and the checked
// interpreter's verdicts.

#include <gmock/gmock.h>

#include <fstream>
#include <new>
#include <pthread.h>

#include "objects/objects_testing.h"
#include "scripting/vm/vmbuilder.h"
#include "vmexec_testing.h"
#include "support/source_dir.h"

// The exception class scripts would declare, and one derived from it.
class DTestException : public VMException
{
	// Tests the interpreter loop: engine selection and the vmengine command, jumps, parameter
	// pushes, script and native calls and their results, tail calls, object instructions, script
	// exceptions, aborts with their traces, frame-stack cleanup on every exit, the recursion
	// limit, re-entry from natives and the checked interpreter's assertions. DTestException and
	// its subclass let catches tell classes apart. The test natives write into the shared Received
	// and NativeStores, which the VMExecTest fixture resets before each test; the fixture also
	// restores the unchecked engine afterwards. Most tests assemble functions and run them with
	// RunBoth; single-engine cases select one and call Execute or GlobalVMStack.Call.
	DECLARE_CLASS(DTestException, VMException)
};
class DTestSubException : public DTestException
{
	DECLARE_CLASS(DTestSubException, DTestException)
};
IMPLEMENT_CLASS(DTestException, false, false)
IMPLEMENT_CLASS(DTestSubException, false, false)

namespace
{

// Same final-return flag as the data tests: ORed into RET's first operand, whose low bits pick the
// result slot.
constexpr int VMEXEC_FINAL = 0x80;

//===========================================================================
// Test natives
//===========================================================================

std::vector<VMValue> Received;
// Tests set this to 0, 1 or 2 to check how a call treats a native's result count.
int NativeStores = 1; // how many results the recording native stores

// Walks up to the larger of numparams and the default count, so VMArgument fills the missing tail
// from defaults: one argument with two defaults records two values. Stores 100, 101, ... into at
// most min(NativeStores, numrets) slots and returns that count.
int RecordingNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	Received.clear();
	for (int i = 0; i < numparams || unsigned(i) < defaults.Size(); ++i)
		Received.push_back(VMArgument(params, defaults, numparams, i));
	for (int i = 0; i < NativeStores && i < numrets; ++i)
		rets[i].SetInt(100 + i);
	return std::min(NativeStores, numrets);
}

int AbortingNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	// The abort carries VMABORT_OTHER, so the printed line shows only this text after the abort
	// prefix.
	ThrowAbortException(VMABORT_OTHER, "native failed");
}

int ThrowingNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Reads parameter 0 as an object and throws it as a script exception, letting tests choose the
	// exception's class.
	ThrowVMException(static_cast<VMException *>(VMReadObject(params, defaults, numparams, 0)));
}

VMNativeFunction *MakeNative(VMNativeCall call, const char *name)
{
	auto *native = new VMNativeFunction(call, FName(name));
	// Traces and the scope hooks print PrintableName, such as "Called from Failing".
	native->PrintableName = name;
	return native;
}

class VMExecTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// Resets the natives' shared state so one test's settings do not reach the next.
		NativeStores = 1;
		Received.clear();
	}
	void TearDown() override
	{
		// Tests switch engines freely; restoring the unchecked one gives later tests a known
		// starting point.
		VMSelectEngine(EngineUnchecked);
		ObjectTest::TearDown();
	}
};

// The first test of the program: nothing has selected an engine yet.
TEST(VMEngineTest, StartsUnchecked)
{
	// VMExec is the dispatch pointer that VMSelectEngine changes.
	EXPECT_EQ(VMExec, &VMExec_Unchecked::Exec);
}

TEST(VMEngineTest, SelectionAndCommand)
{
	struct Case
	{
		int engine;
		VMExecFunc expect;
	} cases[] = {
		{EngineDefault, VMExec_Checked::Exec},
		{EngineUnchecked, VMExec_Unchecked::Exec},
		{EngineChecked, VMExec_Checked::Exec},
		{7, VMExec_Checked::Exec}, // unchanged from the case before
	};
	for (const Case &c : cases)
	{
		VMSelectEngine(EVMEngine(c.engine));
		EXPECT_EQ(VMExec, c.expect) << c.engine;
	}

	struct CommandCase
	{
		const char *command;
		VMExecFunc expect;
		bool usage;
	} commands[] = {
		{"vmengine unchecked", VMExec_Unchecked::Exec, false},
		{"vmengine DEFAULT", VMExec_Checked::Exec, false},
		{"vmengine Unchecked", VMExec_Unchecked::Exec, false},
		{"vmengine checked", VMExec_Checked::Exec, false},
		{"vmengine", VMExec_Checked::Exec, true},
		{"vmengine fast", VMExec_Checked::Exec, true},
		{"vmengine unchecked now", VMExec_Checked::Exec, true},
	};
	for (const CommandCase &c : commands)
	{
		std::string printed = RunCommand(c.command);
		EXPECT_EQ(VMExec, c.expect) << c.command;
		EXPECT_EQ(printed.find("Usage: vmengine <default|checked|unchecked>\n") != std::string::npos, c.usage) << c.command;
	}
	// Leaves the unchecked engine in place, since this test does not use the fixture's teardown.
	VMSelectEngine(EngineUnchecked);
}

//===========================================================================
// Control flow
//===========================================================================

TEST_F(VMExecTest, JumpsAndTests)
{
	struct Case
	{
		std::vector<VMOP> code;
		int input, expect;
	} cases[] = {
		// jmp skips one word.
		{{AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 2)}, 0, 2},
		// ijmp through a table of jumps after it, by d0.
		{{AsmBC(OP_IJMP, 0, 0), AsmABC(OP_JMP, 1), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 10), AsmBC(OP_RETI, VMEXEC_FINAL, 20)},
		    1, 20},
		{{AsmBC(OP_IJMP, 0, 0), AsmABC(OP_JMP, 1), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 10), AsmBC(OP_RETI, VMEXEC_FINAL, 20)},
		    0, 10},
		// test runs into the jump when d0 equals bc.
		{{AsmBC(OP_TEST, 0, 5), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 1)}, 5, 1},
		{{AsmBC(OP_TEST, 0, 5), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 1)}, 4, 0},
		{{AsmBC(OP_TESTN, 0, 5), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 1)}, -5, 1},
		// A backward jump: count d0 down to 0.
		{{AsmOp(OP_ADDI, 1, 1, 3), AsmOp(OP_ADDI, 0, 0, 0xFF), AsmOp(OP_BEQ_RK, 0, 0, 0), AsmABC(OP_JMP, -4),
		     AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 1)},
		    4, 12},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.NumArgs = 1;
		src.KonstD = {0};
		src.Code = c.code;
		EXPECT_EQ(RunBoth(Assemble(src), {VMValue(c.input)}, REGT_INT).D, c.expect);
	}
}

//===========================================================================
// Parameters, calls and returns
//===========================================================================

TEST_F(VMExecTest, ParamForms)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	FAsmFunction src;
	src.NumArgs = 4; // d0, f0, s0, a0
	src.KonstD = {-9};
	src.KonstF = {2.5};
	src.KonstS = {"konst"};
	// ka[0] is the recording native that every case calls; ka[1] is a tagged pointer for the
	// constant-pointer row.
	src.KonstA = {{native, ATAG_OBJECT}, {&Received, ATAG_RANDOM}};
	struct Case
	{
		std::vector<VMOP> params;
		int type;       // of the first cell
		int count;      // cells pushed
		double value;   // of an integer or float first cell
	} cases[] = {
		{{AsmOp(OP_PARAM, 0, REGT_INT, 0)}, REGT_INT, 1, 7},
		{{AsmOp(OP_PARAM, 0, REGT_FLOAT, 0)}, REGT_FLOAT, 1, 1.5},
		{{AsmOp(OP_PARAM, 0, REGT_INT | REGT_KONST, 0)}, REGT_INT, 1, -9},
		{{AsmOp(OP_PARAM, 0, REGT_FLOAT | REGT_KONST, 0)}, REGT_FLOAT, 1, 2.5},
		{{AsmOp(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG2, 0)}, REGT_FLOAT, 2, 1.5},
		{{AsmOp(OP_PARAM, 0, REGT_FLOAT | REGT_MULTIREG3, 0)}, REGT_FLOAT, 3, 1.5},
		{{AsmOp(OP_PARAM, 0, REGT_NIL, 0)}, REGT_NIL, 1, 0},
		{{AsmABC(OP_PARAMI, -8388608)}, REGT_INT, 1, -8388608},
		{{AsmOp(OP_PARAM, 0, REGT_POINTER | REGT_KONST, 1)}, REGT_POINTER, 1, 0},
		{{AsmOp(OP_PARAM, 0, REGT_ADDROF | REGT_FLOAT, 0)}, REGT_POINTER, 1, 0},
	};
	for (const Case &c : cases)
	{
		src.Code = c.params;
		// c.count must equal the cells pushed, since CALL_K's b operand tells the callee how many
		// there are.
		src.Code.push_back(AsmOp(OP_CALL_K, 0, c.count, 0));
		src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 0));
		RunBoth(Assemble(src), {VMValue(7), VMValue(1.5), VMValue("s"), VMValue(static_cast<void *>(nullptr))}, REGT_INT);
		// RecordingNative clears Received on entry, so its size reflects only the last run.
		ASSERT_EQ(Received.size(), size_t(c.count));
		EXPECT_EQ(Received[0].Type, c.type);
		if (c.type == REGT_INT)
		{
			EXPECT_EQ(Received[0].i, int(c.value));
		}
		if (c.type == REGT_FLOAT)
		{
			EXPECT_EQ(Received[0].f, c.value);
		}
	}
	// The constant pointer keeps its tag; an address-of cell is plain.
	src.Code = {AsmOp(OP_PARAM, 0, REGT_POINTER | REGT_KONST, 1), AsmOp(OP_CALL_K, 0, 1, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	RunBoth(Assemble(src), {VMValue(0), VMValue(0.0), VMValue(""), VMValue(static_cast<void *>(nullptr))}, REGT_INT);
	EXPECT_EQ(Received[0].a, &Received);
	EXPECT_EQ(Received[0].atag, ATAG_RANDOM);
}

TEST_F(VMExecTest, StringParamsTakeAReferenceAndCallsReleaseIt)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	FAsmFunction src;
	src.NumArgs = 1;
	src.KonstA = {{native, ATAG_OBJECT}};
	src.KonstS = {"konst"};
	src.Code = {AsmOp(OP_PARAM, 0, REGT_STRING, 0), AsmOp(OP_PARAM, 0, REGT_STRING | REGT_KONST, 0),
	    AsmOp(OP_CALL_K, 0, 2, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	VMScriptFunction *func = Assemble(src);
	FString text = "shared text";
	// Measured before the runs, so any reference held afterward would show as a higher count.
	const int before = text.Data()->RefCount;
	RunBoth(func, {VMValue(text)}, REGT_INT);
	ASSERT_EQ(Received.size(), 2u);
	EXPECT_STREQ(Received[0].s().GetChars(), "shared text");
	EXPECT_STREQ(Received[1].s().GetChars(), "konst");
	// Received's copies are dropped first so the check measures only what the VM still holds.
	Received.clear();
	EXPECT_EQ(text.Data()->RefCount, before);
}

TEST_F(VMExecTest, NativeResultsAndTheirCount)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	// The native declares two defaults; only the first is overridden by the one PARAMI.
	native->DefaultArgs.Push(VMValue(1));
	native->DefaultArgs.Push(VMValue(55));
	FAsmFunction src;
	src.KonstA = {{native, ATAG_OBJECT}};
	// Two results expected: d0 and d1, both preset to -1.
	src.Code = {AsmBC(OP_LI, 0, -1), AsmBC(OP_LI, 1, -1), AsmABC(OP_PARAMI, 1), AsmOp(OP_CALL_K, 0, 1, 2),
	    AsmOp(OP_RESULT, 0, REGT_INT, 0), AsmOp(OP_RESULT, 0, REGT_INT, 1), AsmOp(OP_ADD_RR, 0, 0, 1),
	    AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	VMScriptFunction *func = Assemble(src);
	NativeStores = 1;
	VMSelectEngine(EngineUnchecked);
	// 100 stored, the second register keeps -1.
	EXPECT_EQ(Execute(func, {}, REGT_INT).D, 99);
	// The native saw its declared defaults beyond what was passed.
	ASSERT_EQ(Received.size(), 2u);
	EXPECT_EQ(Received[1].i, 55);
	// With two stores, d0 = 100 and d1 = 101, so the sum is 201.
	NativeStores = 2;
	EXPECT_EQ(RunBoth(func, {}, REGT_INT).D, 201);
}

TEST_F(VMExecTest, ScriptCallsCountFramesAndResults)
{
	// callee(x, y) returns x - y and x.
	FAsmFunction calleesrc;
	calleesrc.Name = "Callee";
	calleesrc.NumArgs = 2;
	// d2 = x - y goes to slot 0 and x to slot 1, which carries the final flag.
	calleesrc.Code = {AsmOp(OP_SUB_RR, 2, 0, 1), AsmOp(OP_RET, 0, REGT_INT, 2), AsmOp(OP_RET, 1 | VMEXEC_FINAL, REGT_INT, 0)};
	VMScriptFunction *callee = Assemble(calleesrc);

	FAsmFunction src;
	src.KonstA = {{callee, ATAG_OBJECT}};
	// 10 and 3 give results 7 and 10; their product is 70.
	src.Code = {AsmABC(OP_PARAMI, 10), AsmABC(OP_PARAMI, 3), AsmOp(OP_CALL_K, 0, 2, 2), AsmOp(OP_RESULT, 0, REGT_INT, 0),
	    AsmOp(OP_RESULT, 0, REGT_INT, 1), AsmOp(OP_MUL_RR, 0, 0, 1), AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	VMScriptFunction *caller = Assemble(src);
	const int calls = VMCalls[0];
	EXPECT_EQ(RunBoth(caller, {}, REGT_INT).D, 70);
	EXPECT_EQ(VMCalls[0] - calls, 4); // two runs, each the entry and the callee
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

TEST_F(VMExecTest, ScriptCalleesTakeEachKindOfArgumentIntoItsOwnRegisters)
{
	// The callee hands its first register of each set to the recording
	// native; each set of the callee may be one register too small.
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	static int target;
	struct Case
	{
		// Each argument kind needs at least one register in its own set. The {3, 2, 2, 3} row
		// shows that larger sets are fine, and each zero row aborts before the callee runs, so the
		// native records nothing.
		int numd, numf, nums, numa;
		bool fits;
	} cases[] = {
		{1, 1, 1, 1, true},
		{3, 2, 2, 3, true},
		{0, 1, 1, 1, false},
		{1, 0, 1, 1, false},
		{1, 1, 0, 1, false},
		{1, 1, 1, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.numd << c.numf << c.nums << c.numa);
		FAsmFunction calleesrc;
		calleesrc.Name = "Shapes";
		calleesrc.NumArgs = 4;
		calleesrc.NumRegD = c.numd;
		calleesrc.NumRegF = c.numf;
		calleesrc.NumRegS = c.nums;
		calleesrc.NumRegA = c.numa;
		// MaxParam 4 gives the callee room to push all four cells on to the native.
		calleesrc.MaxParam = 4;
		calleesrc.KonstA = {{native, ATAG_OBJECT}};
		calleesrc.Code = {AsmOp(OP_PARAM, 0, REGT_INT, 0), AsmOp(OP_PARAM, 0, REGT_FLOAT, 0),
		    AsmOp(OP_PARAM, 0, REGT_STRING, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_CALL_K, 0, 4, 0),
		    AsmBC(OP_RETI, VMEXEC_FINAL, 5)};
		FAsmFunction src;
		src.NumArgs = 4; // d0, f0, s0, a0
		// Assembled per case so each row's register counts apply.
		src.KonstA = {{Assemble(calleesrc), ATAG_OBJECT}};
		src.Code = {AsmOp(OP_PARAM, 0, REGT_INT, 0), AsmOp(OP_PARAM, 0, REGT_FLOAT, 0), AsmOp(OP_PARAM, 0, REGT_STRING, 0),
		    AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_CALL_K, 0, 4, 1), AsmOp(OP_RESULT, 0, REGT_INT, 1),
		    AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 1)};
		Received.clear();
		FOutcome out = RunBoth(Assemble(src),
		    {VMValue(-7), VMValue(2.25), VMValue("text"), VMValue(static_cast<void *>(&target), ATAG_RANDOM)}, REGT_INT);
		if (!c.fits)
		{
			EXPECT_TRUE(out.Aborted);
			// The message begins with a space and matches in full, so nothing else is printed.
			EXPECT_EQ(out.Printed, AbortText(" Function Shapes takes more arguments than it has registers"));
			EXPECT_TRUE(Received.empty());
			continue;
		}
		EXPECT_FALSE(out.Aborted);
		EXPECT_EQ(out.D, 5);
		ASSERT_EQ(Received.size(), 4u);
		EXPECT_EQ(Received[0].i, -7);
		EXPECT_EQ(Received[1].f, 2.25);
		EXPECT_STREQ(Received[2].s().GetChars(), "text");
		EXPECT_EQ(Received[3].a, &target);
		EXPECT_EQ(Received[3].atag, ATAG_RANDOM);
	}
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

TEST_F(VMExecTest, TailCallsPassTheCallersResults)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	FAsmFunction calleesrc;
	calleesrc.NumArgs = 1;
	calleesrc.Code = {AsmOp(OP_ADDI, 0, 0, 1), AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	VMScriptFunction *callee = Assemble(calleesrc);

	for (VMFunction *target : {static_cast<VMFunction *>(native), static_cast<VMFunction *>(callee)})
	{
		FAsmFunction src;
		src.KonstA = {{target, ATAG_OBJECT}};
		// No RESULT follows TAIL_K: the callee's results go straight to this function's caller.
		src.Code = {AsmABC(OP_PARAMI, 41), AsmOp(OP_TAIL_K, 0, 1, 0)};
		FOutcome out = RunBoth(Assemble(src), {}, REGT_INT);
		EXPECT_EQ(out.NumRet, 1);
		// The native stores 100; the script callee returns 41 + 1.
		EXPECT_EQ(out.D, target == callee ? 42 : 100);
	}
	NativeStores = 0;
	FAsmFunction src;
	src.KonstA = {{native, ATAG_OBJECT}};
	// With NativeStores 0, the tail call passes back a count of zero.
	src.Code = {AsmOp(OP_TAIL_K, 0, 0, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {}, REGT_INT).NumRet, 0);
}

TEST_F(VMExecTest, ReturnSlotsAndFinalBits)
{
	struct Case
	{
		VMOP ret;
		int numret;
		int expectcount;
		// A final RET to slot 3 reports slot + 1 results when the caller has room, storing 77 in
		// slot 3; with only two slots it stores nothing and reports 2. A REGT_NIL return reports
		// no results even though a final RETI follows.
		bool stored3; // slot 3 received 77
	} cases[] = {
		{AsmOp(OP_RET, 3 | VMEXEC_FINAL, REGT_INT, 0), 2, 2, false},
		{AsmOp(OP_RET, 3 | VMEXEC_FINAL, REGT_INT, 0), 5, 4, true},
		{AsmBC(OP_RETI, 3 | VMEXEC_FINAL, 77), 5, 4, true},
		{AsmOp(OP_RET, 0, REGT_NIL, 0), 5, 0, false},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.NumArgs = 1;
		src.Code = {c.ret, AsmBC(OP_RETI, VMEXEC_FINAL, 5)};
		int slots[5] = {-1, -1, -1, -1, -1};
		VMReturn rets[5];
		for (int i = 0; i < 5; ++i)
			rets[i].IntAt(&slots[i]);
		VMValue param(77);
		for (EVMEngine engine : {EngineUnchecked, EngineChecked})
		{
			VMSelectEngine(engine);
			// Reset per engine so the second run cannot pass on the first run's store.
			slots[3] = -1;
			EXPECT_EQ(GlobalVMStack.Call(Assemble(src), &param, 1, rets, c.numret), c.expectcount);
			EXPECT_EQ(slots[3] == 77, c.stored3);
		}
	}
	// reti stores the signed value.
	FAsmFunction src;
	src.Code = {AsmBC(OP_RETI, VMEXEC_FINAL, -2)};
	EXPECT_EQ(RunBoth(Assemble(src), {}, REGT_INT).D, -2);
}

TEST_F(VMExecTest, PointerAndVectorResults)
{
	static int cell;
	FAsmFunction src;
	src.KonstA = {{&cell, ATAG_RANDOM}};
	src.KonstF = {1, 2, 3};
	// Returning a constant pointer keeps its tag.
	src.Code = {AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER | REGT_KONST, 0)};
	FOutcome out = RunBoth(Assemble(src), {}, REGT_POINTER);
	EXPECT_EQ(out.A, &cell);
	EXPECT_EQ(out.Tag, ATAG_RANDOM);
	// MULTIREG3 with REGT_KONST returns kf[0] to kf[2].
	src.Code = {AsmOp(OP_RET, VMEXEC_FINAL, REGT_FLOAT | REGT_MULTIREG3 | REGT_KONST, 0)};
	out = RunBoth(Assemble(src), {}, REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(out.F2[2], 3.0);
}

//===========================================================================
// Objects
//===========================================================================

TEST_F(VMExecTest, NewChecksInOrderBeforeCreating)
{
	PClass *abstractcls = RUNTIME_CLASS(DTestOther);
	auto name = [](PClass *cls) { return std::string(cls->TypeIdent.GetChars()); };
	struct Case
	{
		PClass *cls;
		bool markabstract;
		std::string message; // empty: created
	} cases[] = {
		// Both checks fail; the first one reports.
		{RUNTIME_CLASS(DTestAbstract), true, "Class " + name(RUNTIME_CLASS(DTestAbstract)) + " requires native construction"},
		{abstractcls, true, "Cannot instantiate abstract class " + name(abstractcls)},
		{PClass::FindClass("Actor"), false, "Cannot create actors with 'new'"},
		{RUNTIME_CLASS(DTestNode), false, ""},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(c.cls, nullptr);
		SCOPED_TRACE(c.cls->TypeIdent.GetChars());
		if (c.markabstract)
			c.cls->ObjFlags |= ObjAbstract;
		FAsmFunction src;
		src.KonstA = {{c.cls, ATAG_OBJECT}};
		src.Code = {AsmOp(OP_NEW_K, 0, 0, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 0)};
		VMScriptFunction *func = Assemble(src);
		for (EVMEngine engine : {EngineUnchecked, EngineChecked})
		{
			VMSelectEngine(engine);
			const int objects = CountObjects();
			FOutcome out = Execute(func, {}, REGT_POINTER);
			EXPECT_EQ(out.Aborted, !c.message.empty());
			if (!c.message.empty())
			{
				EXPECT_NE(out.Printed.find(c.message), std::string::npos) << out.Printed;
				// A refused NEW creates no object.
				EXPECT_EQ(CountObjects(), objects);
			}
			else
			{
				ASSERT_NE(out.A, nullptr);
				EXPECT_EQ(static_cast<DObject *>(out.A)->GetClass(), c.cls);
				EXPECT_EQ(out.Tag, ATAG_OBJECT);
			}
		}
		// Clears the flag again so later tests can create these classes.
		c.cls->ObjFlags &= ~ObjAbstract;
	}
}

struct FScopeLog
{
	std::vector<std::string> Calls;
	// Hooks installed in place of the foundation's scope checks; each call appends one line, with
	// class, function name and side, to the shared Log.
	static void ValidateCall(PClass *cls, VMFunction *func, int side)
	{
		Log.Calls.push_back(std::string("call ") + cls->TypeIdent.GetChars() + " " + func->PrintableName.GetChars() + " " +
		    std::to_string(side));
	}
	static void ValidateNew(PClass *cls, int side)
	{
		Log.Calls.push_back(std::string("new ") + cls->TypeIdent.GetChars() + " " + std::to_string(side));
	}
	static FScopeLog Log;
};
FScopeLog FScopeLog::Log;

TEST_F(VMExecTest, ScopeChecksGoThroughTheHooks)
{
	const FVMScopeImports saved = FoundationImports.VMScope;
	FoundationImports.VMScope = {FScopeLog::ValidateCall, FScopeLog::ValidateNew};
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	DTestNode *node = new DTestNode;
	FAsmFunction src;
	src.NumArgs = 1;
	src.KonstA = {{RUNTIME_CLASS(DTestNode), ATAG_OBJECT}, {native, ATAG_OBJECT}};
	// scope a0 (side 2 + 1), function ka[1]; new with side 1 + 1.
	src.Code = {AsmOp(OP_SCOPE, 0, 3, 1), AsmOp(OP_NEW_K, 1, 0, 2), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	RunBoth(Assemble(src), {VMValue(node)}, REGT_INT);
	// Restored straight after the runs so no other code calls into the test hooks.
	FoundationImports.VMScope = saved;
	const std::string node1 = std::string(RUNTIME_CLASS(DTestNode)->TypeIdent.GetChars()) + " 1";
	const std::string call = std::string("call ") + RUNTIME_CLASS(DTestNode)->TypeIdent.GetChars() + " Recorder 2";
	EXPECT_EQ(FScopeLog::Log.Calls,
	    (std::vector<std::string>{call, "new " + node1, call, "new " + node1}));
}

TEST_F(VMExecTest, ObjectLoadsStoresAndQueries)
{
	DTestNode *holder = new DTestNode;
	DTestNode *dead = new DTestNode;
	holder->A = dead;
	dead->Destroy();
	// Byte offset of the field A inside the object, used as the constant for the load and store
	// instructions.
	const int offset = int(reinterpret_cast<uint8_t *>(&holder->A) - reinterpret_cast<uint8_t *>(holder));

	// lo clears the field of a destroyed object; los does not look.
	FAsmFunction src;
	src.NumArgs = 1;
	src.KonstD = {offset};
	// LOS returns the stored pointer even though its object is destroyed.
	src.Code = {AsmOp(OP_LOS, 1, 0, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(holder)}, REGT_POINTER).A, dead);
	src.Code = {AsmOp(OP_LO, 1, 0, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	FOutcome out = RunBoth(Assemble(src), {VMValue(holder)}, REGT_POINTER);
	EXPECT_EQ(out.A, nullptr);
	EXPECT_EQ(out.Tag, ATAG_OBJECT);
	// LO also clears the field that held the destroyed object, not just the loaded copy.
	EXPECT_EQ(holder->A.ForceGet(), nullptr);

	// so through a register offset applies the write barrier.
	DTestNode *fresh = new DTestNode;
	const int savedstate = GC::State;
	// In the propagate state a white object stored into a reachable one must be grayed; the old
	// state is restored afterwards.
	GC::State = GC::GCS_Propagate;
	fresh->MakeWhite();
	FAsmFunction store;
	store.NumArgs = 3;
	store.Code = {AsmOp(OP_SO_R, 0, 1, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	VMSelectEngine(EngineUnchecked);
	// Arguments place the offset in d0, the holder in a0 and the new value in a1.
	Execute(Assemble(store), {VMValue(offset), VMValue(holder), VMValue(fresh)}, REGT_INT);
	EXPECT_TRUE(fresh->IsGray());
	GC::State = savedstate;
	EXPECT_EQ(holder->A.ForceGet(), fresh);

	// clss, dyncast and dyncastc.
	FAsmFunction query;
	query.NumArgs = 1;
	// ka[0] is DTestNode and ka[1] DTestNodeA; DYNCAST_K keeps an object of the named class and
	// gives null for another class or a null input.
	query.KonstA = {{RUNTIME_CLASS(DTestNode), ATAG_OBJECT}, {RUNTIME_CLASS(DTestNodeA), ATAG_OBJECT}};
	query.Code = {AsmOp(OP_CLSS, 1, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(holder)}, REGT_POINTER).A, RUNTIME_CLASS(DTestNode));
	query.Code = {AsmOp(OP_DYNCAST_K, 1, 0, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(holder)}, REGT_POINTER).A, holder);
	query.Code = {AsmOp(OP_DYNCAST_K, 1, 0, 1), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(holder)}, REGT_POINTER).A, nullptr);
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(static_cast<DObject *>(nullptr))}, REGT_POINTER).A, nullptr);
	// DYNCASTC_K tests a class value instead of an object: DTestNodeA passes as DTestNode, while
	// DTestOther gives null.
	query.Code = {AsmOp(OP_DYNCASTC_K, 1, 0, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(RUNTIME_CLASS(DTestNodeA))}, REGT_POINTER).A, RUNTIME_CLASS(DTestNodeA));
	EXPECT_EQ(RunBoth(Assemble(query), {VMValue(RUNTIME_CLASS(DTestOther))}, REGT_POINTER).A, nullptr);

	// The text of a class and of an object.
	FAsmFunction text;
	text.NumArgs = 1;
	text.Code = {AsmOp(OP_CAST, 0, 0, CAST_P2S), AsmOp(OP_RET, VMEXEC_FINAL, REGT_STRING, 0)};
	// A class prints as Class<name>; an object prints as Object<...> with its address in %p form.
	EXPECT_EQ(RunBoth(Assemble(text), {VMValue(RUNTIME_CLASS(DTestNodeA))}, REGT_STRING).S,
	    std::string("Class<") + RUNTIME_CLASS(DTestNodeA)->TypeIdent.GetChars() + ">");
	FString expect;
	expect.Format("Object<%p>", static_cast<void *>(holder));
	EXPECT_EQ(RunBoth(Assemble(text), {VMValue(holder)}, REGT_STRING).S, expect.GetChars());
}

TEST_F(VMExecTest, VirtualTableEntries)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	PClass *cls = RUNTIME_CLASS(DTestNodeB);
	cls->VirtualTable.Push(native);
	DTestNodeB *node = new DTestNodeB;
	FAsmFunction src;
	src.NumArgs = 1;
	// VTBL takes the entry index from c, here the slot just pushed.
	src.Code = {AsmOp(OP_VTBL, 1, 0, uint8_t(cls->VirtualTable.Size() - 1)), AsmOp(OP_RET, VMEXEC_FINAL, REGT_POINTER, 1)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(node)}, REGT_POINTER).A, native);
	// Pops the added entry so the class's table matches what other tests expect.
	cls->VirtualTable.Pop();
}

//===========================================================================
// Script exceptions
//===========================================================================

// try; body; catch list at index 3: a class catch (kind 2, class in a1)
// whose handler returns 20, then a catch-all returning 10.
FAsmFunction CatchingFunction(std::vector<VMOP> body, int lastkind = CATCH_ALL)
{
	FAsmFunction src;
	src.NumArgs = 2;
	// TRY's operand leads past the body and its RETI 0 to the catch list, which starts at 1 + body
	// size + 1.
	src.Code = {AsmABC(OP_TRY, 1 + int(body.size()))};
	src.Code.insert(src.Code.end(), body.begin(), body.end());
	src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 0));
	const int list = int(src.Code.size());
	// The class catch compares against the class in a1; the handler returns 20 when it matches.
	src.Code.push_back(AsmOp(OP_CATCH, CATCH_CLASS, 1, 2));
	src.Code.push_back(AsmABC(OP_JMP, 3)); // next catch at list + 1 + 3
	src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 20));
	// The NOP keeps the second CATCH where the first one's JMP leads, which the EXPECT below
	// asserts.
	src.Code.push_back(AsmOp(OP_NOP));
	EXPECT_EQ(int(src.Code.size()), list + 4);
	// lastkind CATCH_ALL takes anything left and returns 10; CATCH_END lets the exception leave
	// the function.
	src.Code.push_back(AsmOp(OP_CATCH, lastkind, 0, 2));
	src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 10));
	return src;
}

TEST_F(VMExecTest, CatchesByExactClass)
{
	struct Case
	{
		DObject *thrown;
		int lastkind;
		int expect; // -1: leaves the function
	} cases[] = {
		{new DTestException, CATCH_ALL, 20},
		{new DTestSubException, CATCH_ALL, 10},
		{new DTestSubException, CATCH_END, -1},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src = CatchingFunction({AsmOp(OP_THROW, THROW_REG, 0)}, c.lastkind);
		std::vector<VMValue> params = {VMValue(c.thrown), VMValue(RUNTIME_CLASS(DTestException))};
		for (EVMEngine engine : {EngineUnchecked, EngineChecked})
		{
			VMSelectEngine(engine);
			int result = 0;
			VMReturn ret;
			ret.IntAt(&result);
			VMException *trapped = nullptr;
			// The trapped pointer receives an exception that leaves the function, and the call
			// then returns -1.
			int count = GlobalVMStack.Call(Assemble(src), params.data(), 2, &ret, 1, &trapped);
			if (c.expect < 0)
			{
				EXPECT_EQ(count, -1);
				EXPECT_EQ(trapped, c.thrown);
			}
			else
			{
				EXPECT_EQ(result, c.expect);
			}
		}
	}
}

TEST_F(VMExecTest, CallerHandlersCatchAfterTheCallee)
{
	VMNativeFunction *thrower = MakeNative(ThrowingNative, "Thrower");
	// The callee has its own try level that catches nothing of this class.
	FAsmFunction calleesrc = CatchingFunction({AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_CALL_K, 0, 1, 0)}, CATCH_END);
	calleesrc.KonstA = {{thrower, ATAG_OBJECT}};
	VMScriptFunction *callee = Assemble(calleesrc);

	// The caller passes its own a0 (the thrown object) and a1 (the class) on to the callee.
	FAsmFunction src = CatchingFunction({AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 1),
	    AsmOp(OP_CALL_K, 0, 2, 0)});
	src.KonstA = {{callee, ATAG_OBJECT}};
	// The callee's a1 holds the other class, so only the caller's catch-all
	// takes it.
	FOutcome out = RunBoth(Assemble(src), {VMValue(new DTestException), VMValue(RUNTIME_CLASS(DTestSubException))}, REGT_INT);
	EXPECT_EQ(out.D, 10);
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

TEST_F(VMExecTest, ThrowKindsAndTryLimits)
{
	struct Case
	{
		std::vector<VMOP> code;
		const char *message;
	} cases[] = {
		{{AsmBC(OP_THROW, 2, VMABORT_BAD_SELF)}, "VM execution aborted: invalid self pointer.\n"},
		{{AsmOp(OP_THROW, THROW_REG, 0)}, "VM execution aborted: tried to read from address zero.\n"},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.NumArgs = 1;
		src.Code = c.code;
		FOutcome out = RunBoth(Assemble(src), {VMValue(static_cast<DObject *>(nullptr))}, REGT_INT);
		EXPECT_TRUE(out.Aborted);
		EXPECT_NE(out.Printed.find(c.message), std::string::npos) << out.Printed;
	}

	// Nine nested tries: the ninth aborts in the unchecked interpreter.
	FAsmFunction src;
	for (int i = 0; i < 9; ++i)
		src.Code.push_back(AsmABC(OP_TRY, 9 - i));
	src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 0));
	src.Code.push_back(AsmOp(OP_CATCH, CATCH_END));
	VMSelectEngine(EngineUnchecked);
	FOutcome out = Execute(Assemble(src), {}, REGT_INT);
	EXPECT_NE(out.Printed.find("too many try-catch blocks."), std::string::npos) << out.Printed;

	// untry drops levels: after it the exception leaves the function.
	FAsmFunction untry = CatchingFunction({AsmOp(OP_UNTRY, 1), AsmOp(OP_THROW, THROW_REG, 0)});
	VMSelectEngine(EngineUnchecked);
	VMException *trapped = nullptr;
	VMValue params[] = {VMValue(new DTestException), VMValue(RUNTIME_CLASS(DTestException))};
	EXPECT_EQ(GlobalVMStack.Call(Assemble(untry), params, 2, nullptr, 0, &trapped), -1);
}

TEST_F(VMExecTest, AnExceptionFromACallDropsItsParameters)
{
	VMNativeFunction *thrower = MakeNative(ThrowingNative, "Thrower");
	VMNativeFunction *recorder = MakeNative(RecordingNative, "Recorder");
	// One parameter cell of room: were the thrower's cell left pushed, the
	// push after the catch would not fit.
	FAsmFunction src;
	src.NumArgs = 1;
	src.MaxParam = 1;
	src.KonstA = {{thrower, ATAG_OBJECT}, {recorder, ATAG_OBJECT}};
	// The catch-all pushes 9 and calls the recorder for one result, which comes back as 100 in d0.
	src.Code = {AsmABC(OP_TRY, 3), AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_CALL_K, 0, 1, 0),
	    AsmBC(OP_RETI, VMEXEC_FINAL, 0), AsmOp(OP_CATCH, CATCH_ALL, 0, 1), AsmABC(OP_PARAMI, 9), AsmOp(OP_CALL_K, 1, 1, 1),
	    AsmOp(OP_RESULT, 0, REGT_INT, 0), AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	FOutcome out = RunBoth(Assemble(src), {VMValue(new DTestException)}, REGT_INT);
	EXPECT_EQ(out.D, 100);
	ASSERT_EQ(Received.size(), 1u);
	EXPECT_EQ(Received[0].i, 9);
}

//===========================================================================
// Aborts
//===========================================================================

TEST_F(VMExecTest, AbortsUnwindWithOneMessageAndATrace)
{
	VMNativeFunction *failing = MakeNative(AbortingNative, "Failing");
	VMFunction *next = failing;
	for (const char *name : {"Inner", "Middle", "Outer"})
	{
		FAsmFunction src;
		src.Name = name;
		src.KonstA = {{next, ATAG_OBJECT}};
		src.Code = {AsmOp(OP_NOP), AsmOp(OP_CALL_K, 0, 0, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
		src.Lines = {{0, 4}, {1, 7}};
		next = Assemble(src);
	}
	FOutcome out = RunBoth(next, {}, REGT_INT);
	const size_t at = out.Printed.find("VM execution aborted:  native failed\n");
	EXPECT_NE(at, std::string::npos) << out.Printed;
	// Searching from past the first occurrence checks that the message appears only once.
	EXPECT_EQ(out.Printed.find("native failed", at + 30), std::string::npos) << "printed once";
	EXPECT_EQ(out.Trace, "Called from Failing\n"
	                     "Called from Inner at test.ys, line 7\n"
	                     "Called from Middle at test.ys, line 7\n"
	                     "Called from Outer at test.ys, line 7\n");
}

int ExhaustedNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	// Raised as a plain C++ exception, so the VM must turn it into its own abort.
	throw std::bad_alloc();
}

// Memory that runs out under a script (a string grown past what can be
// had, in a native or in the script's own concatenation) ends the script
// with the VM's abort, not the engine; from a native and from a script, in
// both interpreters alike.
TEST_F(VMExecTest, RunningOutOfMemoryIsAnAbort)
{
	VMNativeFunction *exhausted = MakeNative(ExhaustedNative, "Exhausted");
	FAsmFunction src;
	src.Name = "Caller";
	src.KonstA = {{exhausted, ATAG_OBJECT}};
	src.Code = {AsmOp(OP_CALL_K, 0, 0, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	src.Lines = {{0, 3}};
	FOutcome out = RunBoth(Assemble(src), {}, REGT_INT);
	EXPECT_TRUE(out.Aborted);
	EXPECT_NE(out.Printed.find("VM execution aborted:  Out of memory\n"), std::string::npos) << out.Printed;
	EXPECT_EQ(out.Trace, "Called from Exhausted\nCalled from Caller at test.ys, line 3\n");

	// Called directly, without a script around it.
	FOutcome direct = RunBoth(exhausted, {}, REGT_INT);
	EXPECT_TRUE(direct.Aborted);
	EXPECT_NE(direct.Printed.find("VM execution aborted:  Out of memory\n"), std::string::npos) << direct.Printed;
}

TEST_F(VMExecTest, CodeNoBuilderMakesAborts)
{
	VMNativeFunction *native = MakeNative(RecordingNative, "Recorder");
	// Nine RESULT instructions after a call expecting nine results exceed the limit for one call.
	std::vector<VMOP> results(9, AsmOp(OP_RESULT, 0, REGT_INT, 0));
	std::vector<VMOP> toomany = {AsmOp(OP_CALL_K, 0, 0, 9)};
	toomany.insert(toomany.end(), results.begin(), results.end());
	struct Case
	{
		std::vector<VMOP> code;
		const char *message;
	} cases[] = {
		{{AsmOp(230)}, "unknown opcode 230"},
		// An abstract virtual function leaves a null entry to call.
		{{AsmOp(OP_CALL, 0, 0, 0)}, "tried to read from address zero."},
		{{AsmOp(OP_PARAM, 0, 64, 0)}, "unknown parameter type 64"},
		{toomany, "too many results for one call: 9"},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.KonstA = {{native, ATAG_OBJECT}};
		src.Code = c.code;
		src.Code.push_back(AsmBC(OP_RETI, VMEXEC_FINAL, 0));
		// Unchecked only: the checked interpreter asserts on these codes, as its own test shows
		// for opcode 230.
		VMSelectEngine(EngineUnchecked);
		FOutcome out = Execute(Assemble(src), {}, REGT_INT);
		EXPECT_TRUE(out.Aborted);
		EXPECT_NE(out.Printed.find(c.message), std::string::npos) << out.Printed;
	}
}

//===========================================================================
// Script calls in the interpreter's loop
//===========================================================================

int ForeignNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	// An exception from outside the VM passes through the interpreter unchanged.
	throw CRecoverableError("foreign failure");
}

// How a call left the interpreter.
struct FExit
{
	// NumRet stays -99 when the call does not return normally; D keeps its start value unless a
	// result is stored.
	int NumRet = -99;
	int D = 0x5EED;
	std::string Error; // "abort", "exception" or "foreign"
	std::string Printed;
	std::string Trace;
};

FExit CallCatchingAll(VMFunction *func, std::vector<VMValue> params)
{
	FExit out;
	VMReturn ret;
	ret.IntAt(&out.D);
	// Stdout is captured so the abort message printed by MaybePrintMessage can be compared
	// exactly.
	testing::internal::CaptureStdout();
	try
	{
		out.NumRet = GlobalVMStack.Call(func, params.data(), int(params.size()), &ret, 1);
	}
	catch (CVMAbortException &err)
	{
		out.Error = "abort";
		err.MaybePrintMessage();
		// The abort's trace is held in a static buffer and read straight after the catch.
		out.Trace = CVMAbortException::stacktrace.GetChars();
	}
	catch (VMException *)
	{
		out.Error = "exception";
	}
	catch (CRecoverableError &err)
	{
		out.Error = std::string("foreign: ") + err.GetMessage();
	}
	out.Printed = testing::internal::GetCapturedStdout();
	return out;
}

// Outer(object) calls Middle, Middle calls Inner and Inner calls innermost
// (or tail-calls it), each passing the object and a string on. Every level
// holds a string in a register and has a string cell pushed, so a frame
// that is not released leaks them.
VMScriptFunction *ThreeScriptsAbove(VMFunction *innermost, bool tail)
{
	VMFunction *next = innermost;
	for (const char *name : {"Inner", "Middle", "Outer"})
	{
		FAsmFunction src;
		src.Name = name;
		src.NumArgs = 1;
		// Each level's string differs so a released or leaked one can be told apart.
		src.KonstS = {std::string("held by ") + name};
		src.KonstA = {{next, ATAG_OBJECT}};
		// Only Inner, whose callee is innermost, uses the tail call.
		const bool tailhere = tail && next == innermost;
		src.Code = {AsmBC(OP_LKS, 0, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_PARAM, 0, REGT_STRING, 0),
		    AsmOp(tailhere ? OP_TAIL_K : OP_CALL_K, 0, 2, tailhere ? 0 : 1)};
		if (!tailhere)
			src.Code.push_back(AsmOp(OP_RESULT, 0, REGT_INT, 0));
		src.Code.push_back(AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0));
		src.Lines = {{0, 2}, {3, 4}};
		next = Assemble(src);
	}
	return static_cast<VMScriptFunction *>(next);
}

TEST_F(VMExecTest, EveryWayOutOfNestedScriptsLeavesTheFrameStackAsItWas)
{
	FAsmFunction throwsrc;
	throwsrc.Name = "Thrower";
	throwsrc.NumArgs = 1;
	throwsrc.Code = {AsmOp(OP_THROW, THROW_REG, 0)};
	// Two integer arguments and a single integer register.
	FAsmFunction narrowsrc;
	narrowsrc.Name = "Narrow";
	narrowsrc.NumArgs = 2;
	narrowsrc.NumRegA = 0;
	narrowsrc.Code = {AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	FAsmFunction zerosrc;
	zerosrc.Name = "Zero";
	// With no arguments both registers are zero, so the division aborts.
	zerosrc.Code = {AsmOp(OP_DIV_RR, 0, 0, 1), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	zerosrc.Lines = {{0, 9}};

	struct Case
	{
		VMFunction *innermost;
		const char *error;
		const char *printed;  // the abort's message, printed once
		const char *trace;    // its first lines
		const char *tailtrace; // when Inner reaches innermost by a tail call
	} cases[] = {
		// A native reached by a tail call runs while its caller still does.
		{MakeNative(AbortingNative, "Failing"), "abort", "VM execution aborted:  native failed\n",
		    "Called from Failing\nCalled from Inner at test.ys, line 4\nCalled from Middle at test.ys, line 4\n",
		    "Called from Failing\nCalled from Inner at test.ys, line 4\nCalled from Middle at test.ys, line 4\n"},
		{MakeNative(ExhaustedNative, "Exhausted"), "abort", "VM execution aborted:  Out of memory\n",
		    "Called from Exhausted\nCalled from Inner at test.ys, line 4\n",
		    "Called from Exhausted\nCalled from Inner at test.ys, line 4\n"},
		// A script reached by a tail call outside a try level runs in place
		// of its caller, which is gone from the trace.
		{Assemble(zerosrc), "abort", "VM execution aborted: division by zero.\n",
		    "Called from Zero at test.ys, line 9\nCalled from Inner at test.ys, line 4\n",
		    "Called from Zero at test.ys, line 9\nCalled from Middle at test.ys, line 4\n"},
		// Refused while Inner still runs, by either kind of call.
		{Assemble(narrowsrc), "abort",
		    "VM execution aborted:  Function Narrow takes more arguments than it has registers\n",
		    "Called from Inner at test.ys, line 4\nCalled from Middle at test.ys, line 4\n",
		    "Called from Inner at test.ys, line 4\nCalled from Middle at test.ys, line 4\n"},
		{MakeNative(ThrowingNative, "Thrower"), "exception", "", "", ""},
		{Assemble(throwsrc), "exception", "", "", ""},
		{MakeNative(ForeignNative, "Foreign"), "foreign: foreign failure", "", "", ""},
	};
	// An empty function whose frame is pushed first, so each exit must unwind back to exactly this
	// frame.
	VMScriptFunction *below = Assemble(FAsmFunction());
	for (const Case &c : cases)
	{
		for (bool tail : {false, true})
		{
			for (EVMEngine engine : {EngineUnchecked, EngineChecked})
			{
				SCOPED_TRACE(testing::Message() << c.error << (tail ? " by a tail call" : "") << " engine " << engine);
				VMSelectEngine(engine);
				VMFrame *frame = GlobalVMStack.AllocFrame(below);
				// A fresh exception object per run, passed as Outer's a0 and thrown by the
				// throwing innermost functions.
				FExit out = CallCatchingAll(ThreeScriptsAbove(c.innermost, tail), {VMValue(new DTestException)});
				EXPECT_EQ(out.Error, c.error);
				EXPECT_EQ(out.Printed, c.printed);
				const std::string trace = tail ? c.tailtrace : c.trace;
				// Only the trace's first lines vary per case; every non-empty trace ends with
				// Middle and Outer.
				EXPECT_EQ(out.Trace.substr(0, trace.size()), trace);
				if (!trace.empty())
					EXPECT_TRUE(out.Trace.ends_with("Called from Middle at test.ys, line 4\nCalled from Outer at test.ys, line 4\n")) << out.Trace;
				else
					EXPECT_EQ(out.Trace, "");
				EXPECT_EQ(GlobalVMStack.Depth, 1);
				EXPECT_EQ(GlobalVMStack.TopFrame(), frame);
				// NumParam 0 shows no pushed parameter cell was left on the frame below.
				EXPECT_EQ(frame->NumParam, 0);
				GlobalVMStack.PopFrame();
			}
		}
	}
	// The states the unwound calls left behind serve the next calls.
	VMNativeFunction *recorder = MakeNative(RecordingNative, "Recorder");
	for (bool tail : {false, true})
	{
		FOutcome fine = RunBoth(ThreeScriptsAbove(recorder, tail), {VMValue(new DTestException)}, REGT_INT);
		EXPECT_FALSE(fine.Aborted) << fine.Printed;
		EXPECT_EQ(fine.D, 100);
		ASSERT_EQ(Received.size(), 2u);
		// Inner pushes its string second; the native received it intact after all the unwinding.
		EXPECT_EQ(Received[1].s(), "held by Inner");
	}
	EXPECT_EQ(GlobalVMStack.Depth, 0);
}

// Recurse(n) calls itself n times, not as a tail call, and returns n.
VMScriptFunction *Recursing()
{
	FAsmFunction src;
	src.Name = "Recurse";
	src.NumArgs = 1;
	src.KonstD = {0};
	// Placeholder until the function exists; its own address is patched in after assembly.
	src.KonstA = {{nullptr, ATAG_OBJECT}};
	// BEQ_RK with CMP_CHECK jumps past the recursion to RETI 0 when d0 is 0; otherwise d1 = d0 - 1
	// is pushed, the call's result lands in d2, and d2 + 1 is returned.
	src.Code = {AsmOp(OP_BEQ_RK, CMP_CHECK, 0, 0), AsmABC(OP_JMP, 6), AsmOp(OP_ADDI, 1, 0, -1),
	    AsmOp(OP_PARAM, 0, REGT_INT, 1), AsmOp(OP_CALL_K, 0, 1, 1), AsmOp(OP_RESULT, 0, REGT_INT, 2),
	    AsmOp(OP_ADDI, 2, 2, 1), AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 2), AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	src.Lines = {{0, 5}};
	VMScriptFunction *func = Assemble(src);
	// The function calls itself through ka[0], which can name it only after Assemble has made it.
	func->KonstA[0] = func;
	func->KonstATags()[0] = ATAG_OBJECT;
	return func;
}

TEST_F(VMExecTest, ScriptRecursionStopsAtExactlyTheFrameLimit)
{
	VMScriptFunction *recurse = Recursing();
	const int limit = VMFrameStack::MAX_FRAME_DEPTH;
	// n nested calls under the entry frame take n + 1 frames.
	FOutcome deepest = RunBoth(recurse, {VMValue(limit - 1)}, REGT_INT);
	EXPECT_FALSE(deepest.Aborted) << deepest.Printed;
	EXPECT_EQ(deepest.D, limit - 1);

	const int calls = VMCalls[0];
	FOutcome beyond = RunBoth(recurse, {VMValue(limit)}, REGT_INT);
	EXPECT_TRUE(beyond.Aborted);
	EXPECT_EQ(beyond.Printed, "VM execution aborted:  Script calls nested more than 1000 deep\n");
	// Every frame names itself on the way out: the first sixteen lines,
	// a count of the rest, the last four.
	std::string trace;
	const std::string line = "Called from Recurse at test.ys, line 5\n";
	for (int i = 0; i < 16; ++i)
		trace += line;
	trace += "... 980 more calls not listed ...\n";
	for (int i = 0; i < 4; ++i)
		trace += line;
	EXPECT_EQ(beyond.Trace, trace);
	// Each run counts the entry, the calls that got a frame and the one
	// refused.
	EXPECT_EQ(VMCalls[0] - calls, 2 * (limit + 1));
	EXPECT_EQ(GlobalVMStack.Depth, 0);
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

// A script calling a script stays in one run of the interpreter: the
// deepest recursion and its abort fit a native stack far smaller than a
// thousand nested runs of the loop would need.
TEST_F(VMExecTest, ScriptRecursionRunsOnASmallNativeStack)
{
	VMScriptFunction *recurse = Recursing();
	const int limit = VMFrameStack::MAX_FRAME_DEPTH;
	struct FRun
	{
		VMScriptFunction *Func;
		int Limit;
		FOutcome Deepest, Beyond;
		int Depth = -1;
	} run{recurse, limit, {}, {}};
	// The thread body runs both depths and keeps the outcomes in the shared FRun for the checks
	// after the join.
	auto body = [](void *arg) -> void * {
		auto *r = static_cast<FRun *>(arg);
		r->Deepest = RunBoth(r->Func, {VMValue(r->Limit - 1)}, REGT_INT);
		r->Beyond = RunBoth(r->Func, {VMValue(r->Limit)}, REGT_INT);
		r->Depth = GlobalVMStack.Depth;
		return nullptr;
	};
	pthread_attr_t attr;
	ASSERT_EQ(pthread_attr_init(&attr), 0);
	// 256 KiB of native stack for the thread that runs the recursion.
	ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
	ASSERT_EQ(pthread_join(thread, nullptr), 0);
	pthread_attr_destroy(&attr);
	EXPECT_FALSE(run.Deepest.Aborted) << run.Deepest.Printed;
	EXPECT_EQ(run.Deepest.D, limit - 1);
	EXPECT_TRUE(run.Beyond.Aborted);
	EXPECT_EQ(run.Beyond.Printed, "VM execution aborted:  Script calls nested more than 1000 deep\n");
	EXPECT_EQ(run.Depth, 0);
}

// A native that runs Reentered through the engine's entry with the
// parameters it was given, as natives that call back into scripts do.
VMFunction *Reentered = nullptr;

int ReenteringNative(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	// Passes its own parameters and result slots straight into a new run of the engine.
	return GlobalVMStack.Call(Reentered, params, numparams, rets, numrets);
}

TEST_F(VMExecTest, CallsFromNativesBackIntoScripts)
{
	// Inner(object, class) returns 5, or aborts through Failing when the
	// object is null, or throws the object when the class is not null.
	VMNativeFunction *failing = MakeNative(AbortingNative, "Failing");
	FAsmFunction innersrc;
	innersrc.Name = "Inner";
	innersrc.NumArgs = 2;
	innersrc.KonstA = {{nullptr, ATAG_OBJECT}, {failing, ATAG_OBJECT}};
	// BEQA_RK against ka[0] = null sends a null a0 to the CALL of Failing; otherwise a null a1
	// leads to RETI 5, and anything else throws a0.
	innersrc.Code = {AsmOp(OP_BEQA_RK, CMP_CHECK, 0, 0), AsmABC(OP_JMP, 4), AsmOp(OP_BEQA_RK, CMP_CHECK, 1, 0),
	    AsmABC(OP_JMP, 1), AsmOp(OP_THROW, THROW_REG, 0), AsmBC(OP_RETI, VMEXEC_FINAL, 5), AsmOp(OP_CALL_K, 1, 0, 0),
	    AsmBC(OP_RETI, VMEXEC_FINAL, 0)};
	innersrc.Lines = {{0, 8}};
	VMScriptFunction *inner = Assemble(innersrc);

	// Middle(object, class) returns Inner's result plus one.
	FAsmFunction middlesrc;
	middlesrc.Name = "Middle";
	middlesrc.NumArgs = 2;
	middlesrc.KonstA = {{inner, ATAG_OBJECT}};
	middlesrc.Code = {AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 1), AsmOp(OP_CALL_K, 0, 2, 1),
	    AsmOp(OP_RESULT, 0, REGT_INT, 0), AsmOp(OP_ADDI, 0, 0, 1), AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	middlesrc.Lines = {{0, 6}};
	Reentered = Assemble(middlesrc);

	// Outer(object, class) calls Middle through the native inside a try
	// level whose catch-all returns 10 and adds one to the result.
	VMNativeFunction *reenter = MakeNative(ReenteringNative, "Reenter");
	// Outer passes both pointers on through the re-entering native, then adds one to the result.
	FAsmFunction outersrc = CatchingFunction({AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 1),
	    AsmOp(OP_CALL_K, 0, 2, 1), AsmOp(OP_RESULT, 0, REGT_INT, 0), AsmOp(OP_ADDI, 0, 0, 1),
	    AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)});
	outersrc.Name = "Outer";
	outersrc.KonstA = {{reenter, ATAG_OBJECT}};
	outersrc.Lines = {{0, 3}};
	VMScriptFunction *outer = Assemble(outersrc);

	DObject *thrown = new DTestException;
	PClass *othercls = RUNTIME_CLASS(DTestSubException);
	FOutcome result = RunBoth(outer, {VMValue(thrown), VMValue(static_cast<DObject *>(nullptr))}, REGT_INT);
	EXPECT_FALSE(result.Aborted) << result.Printed;
	// Inner returns 5, Middle adds one and Outer adds one: 7.
	EXPECT_EQ(result.D, 7);

	// The exception leaves both of the inner invocation's frames and the
	// native, and the outer handler takes it.
	FOutcome caught = RunBoth(outer, {VMValue(thrown), VMValue(othercls)}, REGT_INT);
	EXPECT_FALSE(caught.Aborted) << caught.Printed;
	// The thrown DTestException does not match the class catch's DTestSubException in a1, so the
	// catch-all returns 10.
	EXPECT_EQ(caught.D, 10);

	FOutcome aborted = RunBoth(outer, {VMValue(static_cast<DObject *>(nullptr)), VMValue(othercls)}, REGT_INT);
	EXPECT_TRUE(aborted.Aborted);
	EXPECT_EQ(aborted.Printed, "VM execution aborted:  native failed\n");
	// The native that re-entered the engine appears between the two script runs in the trace.
	EXPECT_EQ(aborted.Trace, "Called from Failing\n"
	                         "Called from Inner at test.ys, line 8\n"
	                         "Called from Middle at test.ys, line 6\n"
	                         "Called from Reenter\n"
	                         "Called from Outer at test.ys, line 3\n");
	EXPECT_EQ(GlobalVMStack.Depth, 0);
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

// A tail call inside a try level: the caller's handlers see what the
// callee throws; outside one, the callee's results are the caller's.
TEST_F(VMExecTest, TailCallsKeepTheCallersHandlersAndResults)
{
	FAsmFunction throwsrc;
	throwsrc.Name = "Thrower";
	throwsrc.NumArgs = 2;
	throwsrc.Code = {AsmOp(OP_THROW, THROW_REG, 0)};
	VMScriptFunction *thrower = Assemble(throwsrc);
	FAsmFunction src = CatchingFunction({AsmOp(OP_PARAM, 0, REGT_POINTER, 0), AsmOp(OP_PARAM, 0, REGT_POINTER, 1),
	    AsmOp(OP_TAIL_K, 0, 2, 0)});
	src.KonstA = {{thrower, ATAG_OBJECT}};
	VMScriptFunction *catching = Assemble(src);
	// The thrown object's class picks the handler: the exact class gives 20, the subclass the
	// catch-all's 10.
	EXPECT_EQ(RunBoth(catching, {VMValue(new DTestException), VMValue(RUNTIME_CLASS(DTestException))}, REGT_INT).D, 20);
	EXPECT_EQ(RunBoth(catching, {VMValue(new DTestSubException), VMValue(RUNTIME_CLASS(DTestException))}, REGT_INT).D, 10);

	// Two values through two tail calls.
	FAsmFunction pairsrc;
	pairsrc.NumArgs = 1;
	// Returns d0 + 1 in slot 0 and d0 in slot 1.
	pairsrc.Code = {AsmOp(OP_ADDI, 1, 0, 1), AsmOp(OP_RET, 0, REGT_INT, 1), AsmOp(OP_RET, 1 | VMEXEC_FINAL, REGT_INT, 0)};
	VMScriptFunction *pair = Assemble(pairsrc);
	VMScriptFunction *next = pair;
	for (int i = 0; i < 2; ++i)
	{
		FAsmFunction tailsrc;
		tailsrc.NumArgs = 1;
		tailsrc.KonstA = {{next, ATAG_OBJECT}};
		// Each wrapper adds 10 to its argument and tail-calls the next, so 1 reaches the pair as
		// 21.
		tailsrc.Code = {AsmOp(OP_ADDI, 0, 0, 10), AsmOp(OP_PARAM, 0, REGT_INT, 0), AsmOp(OP_TAIL_K, 0, 1, 0)};
		next = Assemble(tailsrc);
	}
	FAsmFunction callsrc;
	callsrc.NumArgs = 1;
	callsrc.KonstA = {{next, ATAG_OBJECT}};
	callsrc.KonstD = {100};
	callsrc.Code = {AsmOp(OP_PARAM, 0, REGT_INT, 0), AsmOp(OP_CALL_K, 0, 1, 2), AsmOp(OP_RESULT, 0, REGT_INT, 1),
	    AsmOp(OP_RESULT, 0, REGT_INT, 2), AsmOp(OP_MUL_RK, 0, 1, 0), AsmOp(OP_ADD_RR, 0, 0, 2),
	    AsmOp(OP_RET, VMEXEC_FINAL, REGT_INT, 0)};
	// 1 + 20 = 21, plus one and times a hundred, plus 21.
	EXPECT_EQ(RunBoth(Assemble(callsrc), {VMValue(1)}, REGT_INT).D, 2221);
	EXPECT_EQ(GlobalVMStack.Depth, 0);
}

//===========================================================================
// The checked interpreter
//===========================================================================

void RunChecked(std::vector<VMOP> code, int numparams = 0)
{
	FAsmFunction src;
	// Two integer registers, room for one parameter and one integer constant: each case below
	// exceeds one of these limits.
	src.NumRegD = 2;
	src.MaxParam = 1;
	src.KonstD = {1};
	src.Code = std::move(code);
	// A checked fault ends the process, so this runs only inside EXPECT_DEATH.
	VMSelectEngine(EngineChecked);
	std::vector<VMValue> params(numparams, VMValue(0));
	GlobalVMStack.Call(Assemble(src), params.data(), numparams, nullptr, 0);
}

TEST_F(VMExecTest, CheckedInterpreterStopsAtItsConditions)
{
	// The threadsafe style runs the death test in a fresh process instead of forking the current
	// one.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct Case
	{
		std::vector<VMOP> code;
		const char *condition;
	} cases[] = {
		{{AsmOp(OP_ADD_RR, 0, 1, 5)}, "c < f->NumRegD"},
		{{AsmOp(OP_ADD_RK, 0, 1, 3)}, "sfunc != NULL && c < sfunc->NumKonstD"},
		{{AsmOp(OP_BEQ_RR, 1, 0, 0), AsmOp(OP_NOP)}, "pc[1].op == OP_JMP"},
		{{AsmABC(OP_PARAMI, 1), AsmABC(OP_PARAMI, 1)}, "f->NumParam < sfunc->MaxParam"},
		{{AsmOp(OP_SLL_RI, 0, 0, 32)}, "C <= 31"},
		{{AsmOp(OP_UNTRY, 1)}, "a <= try_depth"},
		{{AsmOp(OP_RESULT, 0, 0, 0)}, "result executed directly"},
		{{AsmOp(OP_FLOP, 0, 0, 23)}, "C <= FLOP_TANH"},
		{{AsmOp(230)}, "pc->op < NUM_OPS"},
		{{AsmABC(OP_TRY, 9), AsmABC(OP_TRY, 8), AsmABC(OP_TRY, 7), AsmABC(OP_TRY, 6), AsmABC(OP_TRY, 5), AsmABC(OP_TRY, 4),
		     AsmABC(OP_TRY, 3), AsmABC(OP_TRY, 2), AsmABC(OP_TRY, 1), AsmOp(OP_NOP), AsmOp(OP_CATCH)},
		    "try_depth < MAX_TRY_DEPTH"},
	};
	for (const Case &c : cases)
	{
		EXPECT_DEATH(RunChecked(c.code),
		    testing::AllOf(testing::ContainsRegex("src/scripting/vm/vmexec:[0-9]+: Assertion `"), testing::HasSubstr(c.condition)))
		    << c.condition;
	}
}

// An operand fault names the place in the interpreter that dispatched the
// instruction: for a function's first instruction, the dispatch that
// starts the loop.
TEST_F(VMExecTest, CheckedOperandFaultsNameTheDispatchingLine)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	std::ifstream body(TestSourceDir() / "src" / "scripting" / "vm" / "vmexec_body.h");
	ASSERT_TRUE(body.good());
	std::string line;
	int number = 0, start = 0;
	bool intry = false;
	// Finds the first DISPATCH line after the body's try line; that dispatch starts the loop, and
	// its line is where a first-instruction fault is reported.
	while (start == 0 && std::getline(body, line))
	{
		++number;
		if (line == "\ttry")
			intry = true;
		else if (intry && line == "\t\tDISPATCH();")
			start = number;
	}
	ASSERT_GT(start, 0);
	const std::string where = "src/scripting/vm/vmexec:" + std::to_string(start) + ": Assertion `";
	// Both faulty instructions are first in their function, so both name the loop's starting
	// dispatch.
	EXPECT_DEATH(RunChecked({AsmOp(OP_ADD_RR, 0, 1, 5)}), testing::HasSubstr(where + "c < f->NumRegD'"));
	EXPECT_DEATH(
	    RunChecked({AsmOp(OP_ADD_RK, 0, 1, 3)}), testing::HasSubstr(where + "sfunc != NULL && c < sfunc->NumKonstD'"));
}

} // namespace
