// The cost of entering the script machine from engine code: a native call,
// a frame pushed and popped, and a script call through an interpreter that
// returns at once.

#include <benchmark/benchmark.h>

#include "scripting/vm/vmframe.h"

namespace
{

// Reads two integer parameters, adds them and writes the sum into the first return slot only when
// the caller asked for one. It returns the number of results written, 1 or 0.
int FrameAddNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	int sum = VMReadInt(params, defaults, numparams, 0) + VMReadInt(params, defaults, numparams, 1);
	if (numrets > 0)
	{
		rets[0].SetInt(sum);
		return 1;
	}
	return 0;
}

// Has the signature VMExec holds and returns 0 without running any code, so a script call costs
// only its frame set-up and tear-down.
int ReturnAtOnce(VMFrameStack *, const VMOP *, VMReturn *, int)
{
	return 0;
}

// Counts the blocks on both the active and spare lists, so a block moved from one list to the
// other is still counted once.
int FrameCountBlocks(const VMFrameStack &stack)
{
	int count = 0;
	for (auto *list : {stack.ActiveBlocks, stack.SpareBlocks})
	{
		for (; list != nullptr; list = list->NextInList)
			count++;
	}
	return count;
}

// One NOP instruction; the register counts (16 integer, 8 float, 4 string, 8 address) set the
// frame's size, and the four arguments match the int, double, string and pointer parameters the
// benchmarks pass.
VMScriptFunction *MakeScript()
{
	auto *func = new VMScriptFunction(FName("Bench"));
	func->Alloc(1, 0, 0, 0, 0, 0);
	func->Code[0].word = OP_NOP;
	func->NumRegD = 16;
	func->NumRegF = 8;
	func->NumRegS = 4;
	func->NumRegA = 8;
	func->NumArgs = 4;
	return func;
}

void BM_VM_CallNative(benchmark::State &state)
{
	static VMNativeFunction *add = new VMNativeFunction(FrameAddNative, FName("Add"));
	// 20 + 22, so each call writes 42 into result through ret.
	VMValue params[] = {VMValue(20), VMValue(22)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(GlobalVMStack.Call(add, params, 2, &ret, 1));
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_VM_CallNative);

void BM_VM_FramePushPop(benchmark::State &state)
{
	static VMScriptFunction *func = MakeScript();
	VMValue params[] = {VMValue(1), VMValue(2.0), VMValue("text"), VMValue(static_cast<void *>(nullptr))};
	VMFrameStack &stack = GlobalVMStack;
	// The first pair makes the block that every later pair reuses.
	VMFillParams(params, stack.AllocFrame(func), 4);
	stack.PopFrame();
	// Counted after the warm-up pair, so blocks_grown is 0 when every timed pair reuses that first
	// block.
	const int blocks = FrameCountBlocks(stack);
	for (auto _ : state)
	{
		VMFrame *frame = stack.AllocFrame(func);
		VMFillParams(params, frame, 4);
		benchmark::DoNotOptimize(frame);
		stack.PopFrame();
	}
	state.counters["blocks"] = FrameCountBlocks(stack);
	state.counters["blocks_grown"] = FrameCountBlocks(stack) - blocks;
}
BENCHMARK(BM_VM_FramePushPop);

void BM_VM_CallScript(benchmark::State &state)
{
	static VMScriptFunction *func = MakeScript();
	// VMExec is restored after the loop so that later benchmarks in the process run the real
	// interpreter.
	VMExecFunc saved = VMExec;
	VMExec = ReturnAtOnce;
	VMValue params[] = {VMValue(1), VMValue(2.0), VMValue("text"), VMValue(static_cast<void *>(nullptr))};
	for (auto _ : state)
		benchmark::DoNotOptimize(GlobalVMStack.Call(func, params, 4, nullptr, 0));
	VMExec = saved;
}
BENCHMARK(BM_VM_CallScript);

} // namespace
