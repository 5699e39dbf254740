// The frame stack: blocks, frames, parameter filling, the call entry, the
// statistics page and one stack per thread.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/stats.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "scripting/vm/vmframe.h"

namespace
{

int VmframeSharers(const FString &text)
{
	return text.Data()->RefCount;
}

constexpr size_t BlockHeader = VMFrameStack::StackBlockHeader::UsableOffset();

VMOP VmframeWord(uint8_t op, uint8_t a, uint8_t b, uint8_t c)
{
	VMOP word;
	word.op = op;
	word.a = a;
	word.b = b;
	word.c = c;
	return word;
}

// What the interpreter probe saw of the newest frame.
struct FProbeView
{
	int Calls = 0;
	std::vector<int> D;
	std::vector<double> F;
	std::vector<std::string> S;
	std::vector<void *> A;
	std::vector<int> Tags;
	std::vector<std::string> Extra;
	const VMOP *PC = nullptr;
};
FProbeView Probe;
// What the probe does after looking: return a count, or throw.
std::function<int(VMReturn *, int)> ProbeAction;

int ProbeExec(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret)
{
	VMFrame *frame = stack->TopFrame();
	VMRegisters reg(frame);
	Probe.Calls++;
	Probe.PC = pc;
	Probe.D.assign(reg.d, reg.d + frame->NumRegD);
	Probe.F.assign(reg.f, reg.f + frame->NumRegF);
	Probe.S.clear();
	for (int i = 0; i < frame->NumRegS; ++i)
		Probe.S.push_back(reg.s[i].GetChars());
	Probe.A.assign(reg.a, reg.a + frame->NumRegA);
	Probe.Tags.assign(reg.atag, reg.atag + frame->NumRegA);
	Probe.Extra.clear();
	for (const FTypeAndOffset &init : frame->Func->ExtraInits)
		Probe.Extra.push_back(static_cast<FString *>(static_cast<void *>(static_cast<uint8_t *>(frame->GetExtra()) + init.Offset))->GetChars());
	return ProbeAction ? ProbeAction(ret, numret) : 0;
}

// The cells a native received.
std::vector<VMValue> VmframeReceived;

int VmframeRecordingNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	VmframeReceived.clear();
	for (unsigned i = 0; i < defaults.Size() || int(i) < numparams; ++i)
		VmframeReceived.push_back(VMArgument(params, defaults, numparams, i));
	int stored = 0;
	if (numrets > 0)
	{
		rets[0].SetInt(VMReadInt(params, defaults, numparams, 0) * 2);
		stored++;
	}
	if (numrets > 1)
	{
		rets[1].SetString(VMReadString(params, defaults, numparams, 1));
		stored++;
	}
	if (numrets > 2)
	{
		rets[2].SetObject(VMReadObject(params, defaults, numparams, 2));
		stored++;
	}
	return stored;
}

int VmframeAbortingNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "index %d", 4);
}

VMException *Thrown;

int VmframeThrowingNative(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	ThrowVMException(Thrown);
}

class VMFrameTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		SavedExec = VMExec;
		VMExec = ProbeExec;
		Probe = FProbeView();
		ProbeAction = nullptr;
		VmframeReceived.clear();
	}

	void TearDown() override
	{
		VMExec = SavedExec;
		ProbeAction = nullptr;
		VmframeReceived.clear();
		while (VMFunction::AllFunctions.Size() > FunctionsBefore)
		{
			VMFunction *func = nullptr;
			VMFunction::AllFunctions.Pop(func);
			delete func;
		}
		ObjectTest::TearDown();
	}

	// A function with the register counts and code words given.
	VMScriptFunction *Script(int d, int f, int s, int a, int maxparam = 0, std::vector<VMOP> code = {VmframeWord(OP_NOP, 0, 0, 0)})
	{
		auto *func = new VMScriptFunction(FName("Hand"));
		func->Alloc(int(code.size()), 1, 0, 0, 0, 0);
		for (size_t i = 0; i < code.size(); ++i)
			func->Code[i] = code[i];
		func->KonstD[0] = 77;
		func->NumRegD = uint8_t(d);
		func->NumRegF = uint8_t(f);
		func->NumRegS = uint8_t(s);
		func->NumRegA = uint8_t(a);
		func->MaxParam = uint16_t(maxparam);
		return func;
	}

	VMExecFunc SavedExec = nullptr;
	unsigned FunctionsBefore = VMFunction::AllFunctions.Size();
};

TEST_F(VMFrameTest, FrameLayout)
{
	VMFrameStack stack;
	VMScriptFunction *func = Script(3, 2, 2, 3, 2);
	func->AllocExtraStack(TypeString);
	func->AllocExtraStack(TypeSInt32);
	ASSERT_EQ(func->ExtraSpace, 12);

	VMFrame *frame = stack.AllocFrame(func);
	auto base = reinterpret_cast<uintptr_t>(frame);
	EXPECT_EQ(base % 16, 0u);
	EXPECT_EQ(sizeof(VMFrame), 24u);
	EXPECT_EQ(frame->Func, func);
	EXPECT_EQ(frame->CallerFrame, nullptr);
	EXPECT_EQ(frame->NumParam, 0);
	EXPECT_EQ(frame->MaxParam, 2);

	VMRegisters reg(frame);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.param), base + 32);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.f), base + 32 + 2 * 16);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.s), base + 64 + 2 * 8);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.a), base + 80 + 2 * 8);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.d), base + 96 + 3 * 8);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(reg.atag), base + 120 + 3 * 4);
	// The extra space starts at the next 16-byte boundary after the tags.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->GetExtra()), base + 144);
	EXPECT_EQ(VMFrame::FrameSize(func), 144u + 12u);
	// The block's free space starts right after the frame, rounded to 16.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.ActiveBlocks->FreeStart), base + 160);

	// Zeroed, strings empty, the string local constructed.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(reg.d[i], 0);
	for (int i = 0; i < 2; ++i)
		EXPECT_EQ(reg.f[i], 0.0);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(reg.a[i], nullptr);
		EXPECT_EQ(reg.atag[i], 0);
	}
	for (int i = 0; i < 2; ++i)
		EXPECT_TRUE(reg.s[i].IsEmpty());
	auto *extra = static_cast<uint8_t *>(frame->GetExtra());
	EXPECT_TRUE(reinterpret_cast<FString *>(extra)->IsEmpty());
	EXPECT_EQ(*reinterpret_cast<int *>(extra + 8), 0);
	EXPECT_EQ(stack.PopFrame(), nullptr);
}

TEST_F(VMFrameTest, PopFrameReleasesStringsOfRegistersCellsAndLocals)
{
	FString text = "held";
	VMFrameStack stack;
	VMScriptFunction *func = Script(0, 0, 2, 0, 3);
	func->AllocExtraStack(TypeString);
	VMFrame *frame = stack.AllocFrame(func);
	VMRegisters reg(frame);
	reg.s[1] = text;
	*static_cast<FString *>(frame->GetExtra()) = text;
	::new (&reg.param[0]) VMValue(text);
	::new (&reg.param[1]) VMValue(5);
	frame->NumParam = 2;
	// A cell beyond NumParam is not released: it was popped already.
	EXPECT_EQ(VmframeSharers(text), 4);
	stack.PopFrame();
	EXPECT_EQ(VmframeSharers(text), 1);
}

// Pushes frames of chosen sizes and pops them again.
TEST_F(VMFrameTest, Blocks)
{
	VMFrameStack stack;
	EXPECT_EQ(stack.PopFrame(), nullptr);

	// The first frame has no parent; popping it leaves one reset block.
	auto *first = static_cast<VMFrame *>(stack.Alloc(40));
	EXPECT_EQ(first->CallerFrame, nullptr);
	VMFrameStack::StackBlockHeader *block0 = stack.ActiveBlocks;
	ASSERT_NE(block0, nullptr);
	EXPECT_EQ(block0->TotalSize, VMFrameStack::BLOCK_SIZE);
	EXPECT_EQ(reinterpret_cast<uint8_t *>(first), reinterpret_cast<uint8_t *>(block0) + BlockHeader);
	EXPECT_EQ(block0->FreeStart, reinterpret_cast<uint8_t *>(first) + 48);
	EXPECT_EQ(stack.PopFrame(), nullptr);
	EXPECT_EQ(stack.ActiveBlocks, block0);
	EXPECT_EQ(block0->TopFrame, nullptr);
	EXPECT_EQ(block0->FreeStart, block0->Start());
	EXPECT_EQ(stack.SpareBlocks, nullptr);

	// Memory comes back zeroed.
	auto *dirty = static_cast<uint8_t *>(stack.Alloc(64));
	memset(dirty + sizeof(VMFrame), 0xAB, 64 - sizeof(VMFrame));
	stack.PopFrame();
	auto *clean = static_cast<uint8_t *>(stack.Alloc(64));
	EXPECT_EQ(clean, dirty);
	for (size_t i = sizeof(VMFrame); i < 64; ++i)
		ASSERT_EQ(clean[i], 0) << i;

	// A frame that fills the rest of a block exactly still fits.
	auto *filling = static_cast<VMFrame *>(stack.Alloc(int(VMFrameStack::BLOCK_SIZE - BlockHeader - 64)));
	EXPECT_EQ(stack.ActiveBlocks, block0);
	EXPECT_EQ(block0->FreeStart, reinterpret_cast<uint8_t *>(block0) + block0->TotalSize);

	// A chain that spills into a second block; returning moves that block
	// to the spares.
	auto *spilled = static_cast<VMFrame *>(stack.Alloc(32));
	VMFrameStack::StackBlockHeader *block1 = stack.ActiveBlocks;
	EXPECT_NE(block1, block0);
	EXPECT_EQ(block1->NextInList, block0);
	EXPECT_EQ(spilled->CallerFrame, filling);
	auto *inner = static_cast<VMFrame *>(stack.Alloc(32));
	EXPECT_EQ(inner->CallerFrame, spilled);
	EXPECT_EQ(stack.PopFrame(), spilled);
	EXPECT_EQ(stack.ActiveBlocks, block1);
	EXPECT_EQ(stack.PopFrame(), filling);
	EXPECT_EQ(stack.ActiveBlocks, block0);
	EXPECT_EQ(stack.SpareBlocks, block1);
	EXPECT_EQ(block1->NextInList, nullptr);

	// The next spill reuses it.
	stack.Alloc(32);
	EXPECT_EQ(stack.ActiveBlocks, block1);
	EXPECT_EQ(stack.SpareBlocks, nullptr);
	stack.PopFrame();
	stack.PopFrame();
	stack.PopFrame();
	EXPECT_EQ(stack.TopFrame(), nullptr);
}

TEST_F(VMFrameTest, LargeFramesGetBlocksOfTheirOwnSize)
{
	struct Case
	{
		int size;
		size_t block; // 0: fits the standard block
	} cases[] = {
		{4064, 0},
		{4065, 4080 + BlockHeader},
		{5000, 5008 + BlockHeader},
	};
	for (const Case &c : cases)
	{
		VMFrameStack stack;
		stack.Alloc(c.size);
		EXPECT_EQ(stack.ActiveBlocks->TotalSize, c.block != 0 ? c.block : VMFrameStack::BLOCK_SIZE) << c.size;
		EXPECT_EQ(stack.ActiveBlocks->NextInList, nullptr) << c.size;
	}
}

TEST_F(VMFrameTest, ASpareIsTakenFromTheMiddleOfTheList)
{
	// Two spare blocks, the smaller first.
	VMFrameStack nested;
	nested.Alloc(32);
	nested.Alloc(5000);
	VMFrameStack::StackBlockHeader *b = nested.ActiveBlocks;
	nested.Alloc(7000);
	VMFrameStack::StackBlockHeader *c = nested.ActiveBlocks;
	nested.PopFrame();
	nested.PopFrame();
	ASSERT_EQ(nested.SpareBlocks, b);
	ASSERT_EQ(b->NextInList, c);

	// 6000 bytes: b is too small, c fits and leaves b where it was.
	nested.Alloc(6000);
	EXPECT_EQ(nested.ActiveBlocks, c);
	EXPECT_EQ(nested.SpareBlocks, b);
	EXPECT_EQ(b->NextInList, nullptr);
}

TEST_F(VMFrameTest, DestroyingAStackReleasesEverything)
{
	FString text = "in a register";
	{
		VMFrameStack stack;
		VMScriptFunction *func = Script(1, 1, 1, 1);
		for (int i = 0; i < 40; ++i)
		{
			VMFrame *frame = stack.AllocFrame(func);
			VMRegisters(frame).s[0] = text;
		}
		EXPECT_EQ(VmframeSharers(text), 41);
	}
	// Every block is freed as well; the leak checker would report one.
	EXPECT_EQ(VmframeSharers(text), 1);
}

TEST_F(VMFrameTest, FillParams)
{
	DTestNode node;
	int plain = 0;
	FString given = "given";
	VMScriptFunction *func = Script(3, 2, 2, 4);
	func->NumArgs = 9;
	func->DefaultArgs.Push(VMValue(-1));
	func->DefaultArgs.Push(VMValue(-1.0));
	func->DefaultArgs.Push(VMValue("unused"));
	func->DefaultArgs.Push(VMValue(-3));
	func->DefaultArgs.Push(VMValue(0.75));
	func->DefaultArgs.Push(VMValue("default"));
	func->DefaultArgs.Push(VMValue(static_cast<void *>(&plain), ATAG_RANDOM));
	// Arguments 7 and 8 have no default cell.

	VMValue params[] = {
	    VMValue(5),                 // d0
	    VMValue(2.5),               // f0
	    VMValue(given),             // s0
	    VMValue(),                  // nil with a default: d1 = -3
	    VMValue(&node),             // a0, object tag
	    // not passed: s1 = "default", a1 = &plain, then two without a
	    // default cell
	};
	VMFrameStack stack;
	VMFrame *frame = stack.AllocFrame(func);
	VMFillParams(params, frame, 5);
	VMRegisters reg(frame);
	EXPECT_EQ(reg.d[0], 5);
	EXPECT_EQ(reg.d[1], -3);
	EXPECT_EQ(reg.d[2], 0);
	EXPECT_EQ(reg.f[0], 2.5);
	EXPECT_EQ(reg.f[1], 0.0);
	EXPECT_STREQ(reg.s[0].GetChars(), "given");
	EXPECT_EQ(reg.s[0].GetChars(), given.GetChars());
	EXPECT_STREQ(reg.s[1].GetChars(), "default");
	EXPECT_EQ(reg.a[0], &node);
	EXPECT_EQ(reg.atag[0], ATAG_OBJECT);
	EXPECT_EQ(reg.a[1], &plain);
	EXPECT_EQ(reg.atag[1], ATAG_RANDOM);
	// Missing default cells read as nil: null address registers.
	EXPECT_EQ(reg.a[2], nullptr);
	EXPECT_EQ(reg.a[3], nullptr);
	EXPECT_EQ(reg.atag[2], 0);
	stack.PopFrame();
}

// A function that takes more arguments of a set than it has registers of
// it: code no builder makes, refused before any register is passed.
TEST_F(VMFrameTest, ArgumentsBeyondTheRegistersAbort)
{
	FString text = "t";
	int plain = 0;
	const VMValue cells[] = {VMValue(1), VMValue(2.0), VMValue(text), VMValue(static_cast<void *>(&plain))};
	for (const VMValue &cell : cells)
	{
		VMScriptFunction *func = Script(1, 1, 1, 1);
		func->NumArgs = 2;
		VMValue params[] = {cell, cell};
		VMFrameStack stack;
		VMFrame *frame = stack.AllocFrame(func);
		try
		{
			VMFillParams(params, frame, 2);
			ADD_FAILURE() << "no abort for type " << int(cell.Type);
		}
		catch (CVMAbortException &err)
		{
			EXPECT_STREQ(err.GetMessage(),
			    "VM execution aborted:  Function  takes more arguments than it has registers");
		}
		stack.PopFrame();
	}
}

// A call that passes every argument, and one whose nil cell takes a default
// after a string was passed: the registers get the same values either way,
// each passed string is shared once, and the empty strings the registers
// start with give back exactly what they took of the shared empty buffer.
TEST_F(VMFrameTest, EveryArgumentPassedAndEmptyStringsBalance)
{
	FString text = "kept";
	int plain = 0;
	struct Case
	{
		const char *name;
		std::vector<VMValue> params;
		int d1;
	} cases[] = {
	    {"every argument a value", {VMValue(3), VMValue(text), VMValue(0.25), VMValue(static_cast<void *>(&plain)), VMValue(8)}, 8},
	    {"a nil taking its default last", {VMValue(3), VMValue(text), VMValue(0.25), VMValue(static_cast<void *>(&plain)), VMValue()}, -4},
	};
	for (Case &c : cases)
	{
		VMScriptFunction *func = Script(2, 1, 3, 1);
		func->NumArgs = 5;
		for (int i = 0; i < 4; ++i)
			func->DefaultArgs.Push(VMValue());
		func->DefaultArgs.Push(VMValue(-4));
		const int empties = FString::NullString.RefCount;
		const int sharers = VmframeSharers(text);
		VMFrameStack stack;
		VMFrame *frame = stack.AllocFrame(func);
		EXPECT_EQ(FString::NullString.RefCount, empties + 3) << c.name;
		VMFillParams(c.params.data(), frame, int(c.params.size()));
		VMRegisters reg(frame);
		EXPECT_EQ(reg.d[0], 3) << c.name;
		EXPECT_EQ(reg.d[1], c.d1) << c.name;
		EXPECT_EQ(reg.f[0], 0.25) << c.name;
		EXPECT_EQ(reg.a[0], &plain) << c.name;
		EXPECT_EQ(reg.atag[0], ATAG_PLAIN) << c.name;
		EXPECT_EQ(reg.s[0].GetChars(), text.GetChars()) << c.name;
		EXPECT_TRUE(reg.s[1].IsEmpty()) << c.name;
		reg.s[2] = "made here";
		EXPECT_EQ(VmframeSharers(text), sharers + 1) << c.name;
		EXPECT_EQ(FString::NullString.RefCount, empties + 1) << c.name;
		EXPECT_EQ(stack.PopFrame(), nullptr) << c.name;
		EXPECT_EQ(VmframeSharers(text), sharers) << c.name;
		EXPECT_EQ(FString::NullString.RefCount, empties) << c.name;

		// The next frame in the same memory starts empty again.
		frame = stack.AllocFrame(func);
		reg = VMRegisters(frame);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(reg.s[i].GetChars(), FString::NullString.Nothing) << c.name;
		EXPECT_EQ(reg.d[0], 0) << c.name;
		EXPECT_EQ(reg.f[0], 0.0) << c.name;
		EXPECT_EQ(reg.a[0], nullptr) << c.name;
		stack.PopFrame();
		EXPECT_EQ(FString::NullString.RefCount, empties) << c.name;
	}
}

// Register sets of every parity, in memory a bigger frame left dirty: the
// string registers may start or end halfway into the 16-byte stores that
// clear a frame, and the release at the pop checks them two at a time.
TEST_F(VMFrameTest, EveryRegisterStartsClearAndEveryStringIsReleasedWhateverTheCounts)
{
	FString text = "owned";
	for (int f = 0; f <= 3; ++f)
	{
		for (int s = 0; s <= 5; ++s)
		{
			for (int a = 0; a <= 2; ++a)
			{
				const std::string name = "f" + std::to_string(f) + " s" + std::to_string(s) + " a" + std::to_string(a);
				VMScriptFunction *func = Script(3, f, s, a, 1);
				const size_t bytes = (VMFrame::FrameSize(func) + 15) & ~size_t(15);
				VMFrameStack stack;
				auto *dirty = static_cast<uint8_t *>(stack.Alloc(bytes + 64));
				memset(dirty + sizeof(VMFrame), 0xAB, bytes + 64 - sizeof(VMFrame));
				stack.PopFrame();
				const int empties = FString::NullString.RefCount;
				// One frame with nothing stored, then one per string
				// register holding a string of its own.
				for (int owner = -1; owner < s; ++owner)
				{
					VMFrame *frame = stack.AllocFrame(func);
					ASSERT_EQ(reinterpret_cast<uint8_t *>(frame), dirty) << name;
					VMRegisters reg(frame);
					for (int i = 0; i < 3; ++i)
						EXPECT_EQ(reg.d[i], 0) << name;
					for (int i = 0; i < f; ++i)
						EXPECT_EQ(reg.f[i], 0.0) << name;
					for (int i = 0; i < s; ++i)
						EXPECT_EQ(reg.s[i].GetChars(), FString::NullString.Nothing) << name << " s" << i;
					for (int i = 0; i < a; ++i)
					{
						EXPECT_EQ(reg.a[i], nullptr) << name;
						EXPECT_EQ(reg.atag[i], 0) << name;
					}
					// Nothing past the frame is touched.
					EXPECT_EQ(dirty[bytes], 0xAB) << name;
					EXPECT_EQ(FString::NullString.RefCount, empties + s) << name;
					if (owner >= 0)
						reg.s[owner] = text;
					EXPECT_EQ(VmframeSharers(text), owner >= 0 ? 2 : 1) << name;
					stack.PopFrame();
					EXPECT_EQ(VmframeSharers(text), 1) << name << " owner " << owner;
					EXPECT_EQ(FString::NullString.RefCount, empties) << name << " owner " << owner;
				}
			}
		}
	}
}

// Every script call nests the interpreter on the native stack; the frame
// stack stops a recursion before that runs out.
TEST_F(VMFrameTest, FramesNestOnlySoDeep)
{
	VMScriptFunction *func = Script(1, 0, 0, 0);
	VMFrameStack stack;
	for (int i = 0; i < VMFrameStack::MAX_FRAME_DEPTH; ++i)
		stack.AllocFrame(func);
	EXPECT_EQ(stack.Depth, VMFrameStack::MAX_FRAME_DEPTH);
	try
	{
		stack.AllocFrame(func);
		ADD_FAILURE() << "no abort";
	}
	catch (CVMAbortException &err)
	{
		EXPECT_STREQ(err.GetMessage(), "VM execution aborted:  Script calls nested more than 1000 deep");
	}
	stack.PopFrame();
	EXPECT_NE(stack.AllocFrame(func), nullptr);
	while (stack.PopFrame() != nullptr)
	{
	}
	EXPECT_EQ(stack.Depth, 0);
}

TEST_F(VMFrameTest, ANilParameterBeyondTheDefaultsIsANullPointer)
{
	int plain = 0;
	VMScriptFunction *func = Script(1, 1, 0, 2);
	func->NumArgs = 4;
	// A nil in the middle with no default cell goes to the next address
	// register; the arguments after it keep their own registers.
	VMValue params[] = {VMValue(), VMValue(9), VMValue(1.5), VMValue(static_cast<void *>(&plain)), VMValue(12)};
	VMFrameStack stack;
	VMFrame *frame = stack.AllocFrame(func);
	VMRegisters reg(frame);
	reg.a[0] = &plain;
	VMFillParams(params, frame, 5);
	EXPECT_EQ(reg.a[0], nullptr);
	EXPECT_EQ(reg.d[0], 9);
	EXPECT_EQ(reg.f[0], 1.5);
	EXPECT_EQ(reg.a[1], &plain);
	stack.PopFrame();
}

TEST_F(VMFrameTest, CallRunsANativeWithDefaults)
{
	DTestNode node;
	auto *native = new VMNativeFunction(VmframeRecordingNative, FName("Recorder"));
	native->DefaultArgs.Push(VMValue(0));
	native->DefaultArgs.Push(VMValue("default"));
	native->DefaultArgs.Push(VMValue(&node));

	VMValue params[] = {VMValue(21)};
	int doubled = 0;
	FString text;
	struct
	{
		void *pointer;
		uint8_t tag;
	} object = {nullptr, 0};
	VMReturn rets[3];
	rets[0].IntAt(&doubled);
	rets[1].StringAt(&text);
	rets[2].PointerAt(&object.pointer);
	rets[2].TagOffset = 8;
	EXPECT_EQ(GlobalVMStack.Call(native, params, 1, rets, 3), 3);
	EXPECT_EQ(doubled, 42);
	EXPECT_STREQ(text.GetChars(), "default");
	EXPECT_EQ(object.pointer, &node);
	EXPECT_EQ(object.tag, ATAG_OBJECT);
	ASSERT_EQ(VmframeReceived.size(), 3u);
	EXPECT_EQ(VmframeReceived[0].i, 21);
	EXPECT_EQ(GlobalVMStack.Call(native, params, 1, nullptr, 0), 0);
	// A native needs no frame.
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
}

TEST_F(VMFrameTest, CallOfAScriptFillsAFrameAndRunsTheInterpreter)
{
	FString text = "passed";
	VMScriptFunction *func = Script(2, 1, 1, 1);
	func->NumArgs = 4;
	func->AllocExtraStack(TypeString);
	func->DefaultArgs.Push(VMValue(0));
	func->DefaultArgs.Push(VMValue(0.0));
	func->DefaultArgs.Push(VMValue(""));
	func->DefaultArgs.Push(VMValue(static_cast<void *>(nullptr), ATAG_RANDOM));

	ProbeAction = [](VMReturn *ret, int numret) {
		if (numret > 0)
			ret[0].SetInt(Probe.D[0] + 1);
		return numret > 0 ? 1 : 0;
	};
	int before = VMCalls[0];
	VMValue params[] = {VMValue(41), VMValue(0.5), VMValue(text)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	EXPECT_EQ(GlobalVMStack.Call(func, params, 3, &ret, 1), 1);
	EXPECT_EQ(result, 42);
	EXPECT_EQ(Probe.Calls, 1);
	EXPECT_EQ(Probe.PC, func->Code);
	EXPECT_EQ(Probe.D, (std::vector<int>{41, 0}));
	EXPECT_EQ(Probe.F, (std::vector<double>{0.5}));
	EXPECT_EQ(Probe.S, (std::vector<std::string>{"passed"}));
	EXPECT_EQ(Probe.A, (std::vector<void *>{nullptr}));
	EXPECT_EQ(Probe.Tags, (std::vector<int>{ATAG_RANDOM}));
	EXPECT_EQ(Probe.Extra, (std::vector<std::string>{""}));
	EXPECT_EQ(VMCalls[0], before + 1);
	EXPECT_GE(VMCycles[0], 0.0);
	// The frame is gone and its string register released.
	EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
	EXPECT_EQ(VmframeSharers(text), 2);
}

TEST_F(VMFrameTest, CallsThatNeedNoFrame)
{
	struct Case
	{
		const char *name;
		std::vector<VMOP> code;
		int numresults;
		int returned;
		int stored;
	} cases[] = {
		{"return of nothing", {VmframeWord(OP_RET, 0x80, REGT_NIL, 0)}, 1, 0, -5},
		{"return of constant 0", {VmframeWord(OP_RET, 0x80, REGT_INT | REGT_KONST, 0)}, 1, 1, 77},
		{"return of constant 0, no result asked", {VmframeWord(OP_RET, 0x80, REGT_INT | REGT_KONST, 0)}, 0, 0, -5},
	};
	for (const Case &c : cases)
	{
		VMScriptFunction *func = Script(1, 0, 0, 0, 0, c.code);
		int calls = VMCalls[0];
		double cycles = VMCycles[0];
		int result = -5;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(func, nullptr, 0, &ret, c.numresults), c.returned) << c.name;
		EXPECT_EQ(result, c.stored) << c.name;
		EXPECT_EQ(Probe.Calls, 0) << c.name;
		EXPECT_EQ(VMCalls[0], calls) << c.name;
		EXPECT_EQ(VMCycles[0], cycles) << c.name;
		EXPECT_EQ(GlobalVMStack.ActiveBlocks == nullptr || GlobalVMStack.TopFrame() == nullptr, true) << c.name;
	}

	// Without code, nothing runs.
	auto *empty = new VMScriptFunction(FName("Empty"));
	EXPECT_EQ(GlobalVMStack.Call(empty, nullptr, 0, nullptr, 0), 0);
	EXPECT_EQ(Probe.Calls, 0);

	// A return that is not final, or of another value, runs the code.
	for (VMOP word : {VmframeWord(OP_RET, 0, REGT_NIL, 0), VmframeWord(OP_RET, 0x80, REGT_INT | REGT_KONST, 1), VmframeWord(OP_RET, 0x80, REGT_INT, 0)})
	{
		VMScriptFunction *func = Script(1, 0, 0, 0, 0, {word});
		GlobalVMStack.Call(func, nullptr, 0, nullptr, 0);
	}
	EXPECT_EQ(Probe.Calls, 3);

	// A return of constant 0 in a function without integer constants has
	// nothing to read the value from: the interpreter runs it instead.
	auto *noconst = new VMScriptFunction(FName("NoConstants"));
	noconst->Alloc(1, 0, 0, 0, 0, 0);
	noconst->Code[0] = VmframeWord(OP_RET, 0x80, REGT_INT | REGT_KONST, 0);
	int result = -5;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(noconst, nullptr, 0, &ret, 1);
	EXPECT_EQ(Probe.Calls, 4);
	EXPECT_EQ(result, -5);
}

TEST_F(VMFrameTest, ErrorsOfCalls)
{
	auto *aborting = new VMNativeFunction(VmframeAbortingNative, FName("Aborting"));
	auto *throwing = new VMNativeFunction(VmframeThrowingNative, FName("Throwing"));
	VMScriptFunction *script = Script(0, 0, 1, 0);
	VMException exception;
	Thrown = &exception;

	struct Case
	{
		const char *name;
		VMFunction *func;
		std::function<int(VMReturn *, int)> action;
		bool trap;
		int outcome; // 0 returns -1 into the trap, 1 VMException, 2 abort
	} cases[] = {
		{"native abort", aborting, nullptr, true, 2},
		{"native exception, trapped", throwing, nullptr, true, 0},
		{"native exception, no trap", throwing, nullptr, false, 1},
		{"script exception, trapped", script, [](VMReturn *, int) -> int { ThrowVMException(Thrown); }, true, 0},
		{"script exception, no trap", script, [](VMReturn *, int) -> int { ThrowVMException(Thrown); }, false, 1},
		{"script abort", script, [](VMReturn *, int) -> int { ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr); }, true, 2},
	};
	for (const Case &c : cases)
	{
		ProbeAction = c.action;
		VMException *trap = nullptr;
		double cycles = VMCycles[0];
		int outcome = -1;
		try
		{
			EXPECT_EQ(GlobalVMStack.Call(c.func, nullptr, 0, nullptr, 0, c.trap ? &trap : nullptr), -1) << c.name;
			outcome = 0;
			EXPECT_EQ(trap, &exception) << c.name;
		}
		catch (VMException *caught)
		{
			outcome = 1;
			EXPECT_EQ(caught, &exception) << c.name;
		}
		catch (const CVMAbortException &)
		{
			outcome = 2;
		}
		EXPECT_EQ(outcome, c.outcome) << c.name;
		// The frame is popped and the time is added back.
		EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr) << c.name;
		EXPECT_GE(VMCycles[0], cycles) << c.name;
	}
}

TEST_F(VMFrameTest, TheObjectHookPassesTheObject)
{
	DTestNode node;
	auto *native = new VMNativeFunction(VmframeRecordingNative, FName("Hooked"));
	ASSERT_NE(FoundationImports.VM.CallObjectHook, nullptr);
	FoundationImports.VM.CallObjectHook(native, &node);
	ASSERT_EQ(VmframeReceived.size(), 1u);
	EXPECT_EQ(VmframeReceived[0].a, &node);
	EXPECT_EQ(VmframeReceived[0].atag, ATAG_OBJECT);
}

TEST_F(VMFrameTest, StatisticsPage)
{
	FStat *page = FStat::FindStat("VM");
	ASSERT_NE(page, nullptr);
	for (int i = 0; i < 10; ++i)
	{
		VMCycles[i] = 0.001 * i;
		VMCalls[i] = i + 1;
	}
	EXPECT_STREQ(page->GetStats().GetChars(), "VM time in last 10 tics: 45.000000 ms, 55 calls, peak = 9.000000 ms");
	// One period later everything moved by one and the newest restarted.
	EXPECT_EQ(VMCalls[0], 0);
	EXPECT_EQ(VMCycles[0], 0.0);
	EXPECT_EQ(VMCalls[1], 1);
	EXPECT_EQ(VMCycles[4], 0.003);
	EXPECT_STREQ(page->GetStats().GetChars(), "VM time in last 10 tics: 36.000000 ms, 45 calls, peak = 8.000000 ms");

	for (int i = 0; i < 10; ++i)
	{
		VMCycles[i] = -1;
		VMCalls[i] = 0;
	}
	// The peak is at least 0.
	EXPECT_STREQ(page->GetStats().GetChars(), "VM time in last 10 tics: -10000.000000 ms, 0 calls, peak = 0.000000 ms");
	for (int i = 0; i < 10; ++i)
		VMCycles[i] = 0;
}

TEST_F(VMFrameTest, EveryThreadHasItsOwnStack)
{
	VMScriptFunction *func = Script(1, 0, 0, 0);
	VMFrame *frame = GlobalVMStack.AllocFrame(func);
	VMFrameStack *mine = &GlobalVMStack;
	VMFrameStack *theirs = nullptr;
	VMFrame *theirtop = frame;
	bool theirpush = false;
	std::thread other([&] {
		theirs = &GlobalVMStack;
		theirtop = GlobalVMStack.TopFrame();
		VMFrame *pushed = GlobalVMStack.AllocFrame(func);
		theirpush = pushed->CallerFrame == nullptr;
	});
	other.join();
	EXPECT_NE(theirs, mine);
	EXPECT_EQ(theirtop, nullptr);
	EXPECT_TRUE(theirpush);
	EXPECT_EQ(GlobalVMStack.TopFrame(), frame);
	GlobalVMStack.PopFrame();
}

} // namespace
