// The interpreters' dispatch and calls, each in both engines (argument 0
// unchecked, 1 checked). items_per_second counts executed instructions
// (a compare with its jump as one) or calls.

#include <benchmark/benchmark.h>

#include <array>

#include "scripting/vm/vmbuilder.h"
#include "scripting/vm/vmexec.h"

namespace
{

constexpr int Iterations = 1000000;
constexpr int FINAL = 0x80;

VMOP Op(int op, int a, int b, int c)
{
	VMOP word;
	word.word = uint32_t(op) | uint32_t(a) << 8 | uint32_t(b) << 16 | uint32_t(c) << 24;
	return word;
}

VMOP Jmp(int offset)
{
	VMOP word;
	word.word = uint32_t(OP_JMP) | uint32_t(offset) << 8;
	return word;
}

// Registers in sets of 16 unless given (integer, float, string, address),
// the code as given; the first integer register is the loop count, passed
// as the only parameter.
VMScriptFunction *Make(std::initializer_list<VMOP> code, std::vector<std::pair<void *, int>> konsta = {},
    int numargs = 1, int maxparam = 0, std::array<int, 4> registers = {16, 16, 16, 16})
{
	VMFunctionBuilder build;
	for (int set = 0; set < 4; ++set)
	{
		if (registers[set] > 0)
			build.Registers[set].Get(registers[set]);
	}
	for (auto [ptr, tag] : konsta)
		build.GetConstantAddress(ptr, uint8_t(tag));
	for (const VMOP &word : code)
		build.Code.Push(word);
	build.MaxParam = maxparam;
	auto *func = new VMScriptFunction(FName("Bench"));
	build.MakeFunction(func);
	func->NumArgs = uint8_t(numargs);
	return func;
}

int Run(VMScriptFunction *func, int count)
{
	VMValue param(count);
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, &param, 1, &ret, 1);
	return result;
}

void SelectEngine(const benchmark::State &state)
{
	VMSelectEngine(state.range(0) == 0 ? EngineUnchecked : EngineChecked);
}

int CountBlocks(const VMFrameStack &stack)
{
	int count = 0;
	for (auto *list : {stack.ActiveBlocks, stack.SpareBlocks})
	{
		for (; list != nullptr; list = list->NextInList)
			count++;
	}
	return count;
}

// d1 accumulates; d3 counts up to d0.
VMScriptFunction *IntegerLoop()
{
	static VMScriptFunction *func = Make({
		Op(OP_ADDI, 1, 1, 3),
		Op(OP_ADD_RR, 2, 1, 0),
		Op(OP_XOR_RR, 1, 1, 2),
		Op(OP_ADDI, 3, 3, 1),
		Op(OP_BLT_RR, CMP_CHECK, 3, 0),
		Jmp(-6),
		Op(OP_RET, FINAL, REGT_INT, 1),
	});
	return func;
}

void BM_VM_Loop(benchmark::State &state)
{
	SelectEngine(state);
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(IntegerLoop(), Iterations));
	state.SetItemsProcessed(state.iterations() * int64_t(Iterations) * 5);
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_Loop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same loop in plain C++, for the ratio.
void BM_VM_Loop_NativeReference(benchmark::State &state)
{
	for (auto _ : state)
	{
		int d0 = Iterations, d1 = 0, d2 = 0, d3 = 0;
		benchmark::DoNotOptimize(d0);
		do
		{
			d1 = int(unsigned(d1) + 3);
			d2 = int(unsigned(d1) + unsigned(d0));
			d1 ^= d2;
			d3++;
			benchmark::DoNotOptimize(d1);
		} while (d3 < d0);
		benchmark::DoNotOptimize(d1);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(Iterations) * 5);
}
BENCHMARK(BM_VM_Loop_NativeReference)->Unit(benchmark::kMillisecond);

void BM_VM_FloatLoop(benchmark::State &state)
{
	// f0 *= f1; v2 += v5; f8 = v2 . v5; d3 counts to d0.
	static VMScriptFunction *func = Make({
		Op(OP_MULF_RR, 0, 0, 1),
		Op(OP_ADDV3, 2, 2, 5),
		Op(OP_DOTV3, 8, 2, 5),
		Op(OP_ADDI, 3, 3, 1),
		Op(OP_BLT_RR, CMP_CHECK, 3, 0),
		Jmp(-6),
		Op(OP_RET, FINAL, REGT_INT, 3),
	});
	SelectEngine(state);
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(func, Iterations));
	state.SetItemsProcessed(state.iterations() * int64_t(Iterations) * 5);
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_FloatLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int Calls = 100000;

// Calls target(d3, d1) Calls times, keeping the result in d1.
VMScriptFunction *CallLoop(VMFunction *target)
{
	return Make(
	    {
	        Op(OP_PARAM, 0, REGT_INT, 3),
	        Op(OP_PARAM, 0, REGT_INT, 1),
	        Op(OP_CALL_K, 0, 2, 1),
	        Op(OP_RESULT, 0, REGT_INT, 1),
	        Op(OP_ADDI, 3, 3, 1),
	        Op(OP_BLT_RR, CMP_CHECK, 3, 0),
	        Jmp(-7),
	        Op(OP_RET, FINAL, REGT_INT, 1),
	    },
	    {{target, ATAG_OBJECT}}, 1, 2);
}

void BM_VM_ScriptCall(benchmark::State &state)
{
	static VMScriptFunction *callee = Make({Op(OP_ADD_RR, 0, 0, 1), Op(OP_RET, FINAL, REGT_INT, 0)}, {}, 2);
	static VMScriptFunction *caller = CallLoop(callee);
	SelectEngine(state);
	Run(caller, 1); // the frame stack's first block
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(caller, Calls));
	state.SetItemsProcessed(state.iterations() * int64_t(Calls));
	state.counters["blocks"] = CountBlocks(GlobalVMStack);
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_ScriptCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cost of one script-to-script call and return, with the loop around
// it, in processor time; BM_VM_CallLoop_NativeReference is the same loop
// calling a C++ function that the compiler may not inline.
// Seconds of processor time per call; shown in ns.
benchmark::Counter TimePer(int64_t count)
{
	return benchmark::Counter(double(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VM_ScriptCallLoop(benchmark::State &state)
{
	static VMScriptFunction *callee = Make({Op(OP_ADD_RR, 0, 0, 1), Op(OP_RET, FINAL, REGT_INT, 0)}, {}, 2);
	static VMScriptFunction *caller = CallLoop(callee);
	SelectEngine(state);
	Run(caller, 1);
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(caller, Calls));
	state.counters["time_per_call"] = TimePer(state.iterations() * int64_t(Calls));
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_ScriptCallLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same call to a callee with the two integer registers of its
// arguments and nothing else, as the compiler makes such a function: the
// frame's width is the part of a call's cost that grows with the callee.
void BM_VM_ScriptCallLoop_Narrow(benchmark::State &state)
{
	static VMScriptFunction *callee =
	    Make({Op(OP_ADD_RR, 0, 0, 1), Op(OP_RET, FINAL, REGT_INT, 0)}, {}, 2, 0, {2, 0, 0, 0});
	static VMScriptFunction *caller = CallLoop(callee);
	SelectEngine(state);
	Run(caller, 1);
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(caller, Calls));
	state.counters["time_per_call"] = TimePer(state.iterations() * int64_t(Calls));
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_ScriptCallLoop_Narrow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

[[gnu::noinline]] int AddPair(int x, int y)
{
	asm volatile("");
	// Wraps as the script's addition does when the loop's total outgrows it.
	return int(unsigned(x) + unsigned(y));
}

void BM_VM_CallLoop_NativeReference(benchmark::State &state)
{
	for (auto _ : state)
	{
		int d1 = 0;
		for (int d3 = 0; d3 < Calls; d3++)
		{
			d1 = AddPair(d3, d1);
			benchmark::DoNotOptimize(d1);
		}
	}
	state.counters["time_per_call"] = TimePer(state.iterations() * int64_t(Calls));
}
BENCHMARK(BM_VM_CallLoop_NativeReference)->Unit(benchmark::kMillisecond);

// Calls nested 500 deep and back, over and over: each call's frame lies on
// its caller's.
void BM_VM_ScriptRecursion(benchmark::State &state)
{
	constexpr int Depth = 500, Rounds = 200;
	// Recurse(n) returns n + Recurse(n - 1), and 0 for 0.
	static VMScriptFunction *recurse = [] {
		VMScriptFunction *func = Make(
		    {
		        Op(OP_BEQ_RR, CMP_CHECK, 0, 5), // d5 stays 0
		        Jmp(5),
		        Op(OP_ADDI, 1, 0, 255), // minus one
		        Op(OP_PARAM, 0, REGT_INT, 1),
		        Op(OP_CALL_K, 0, 1, 1),
		        Op(OP_RESULT, 0, REGT_INT, 2),
		        Op(OP_ADD_RR, 0, 0, 2),
		        Op(OP_RET, FINAL, REGT_INT, 0),
		    },
		    {{nullptr, ATAG_OBJECT}}, 1, 1);
		func->KonstA[0] = func;
		func->KonstATags()[0] = ATAG_OBJECT;
		return func;
	}();
	SelectEngine(state);
	for (auto _ : state)
	{
		for (int i = 0; i < Rounds; i++)
			benchmark::DoNotOptimize(Run(recurse, Depth));
	}
	state.counters["time_per_call"] = TimePer(state.iterations() * int64_t(Rounds) * (Depth + 1));
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_ScriptRecursion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int AddNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The loop's running total outgrows 32 bits; it wraps as the machine's
	// own integer addition does.
	const int sum = int(uint32_t(VMReadInt(params, defaults, numparams, 0)) +
	    uint32_t(VMReadInt(params, defaults, numparams, 1)));
	if (numrets > 0)
	{
		rets[0].SetInt(sum);
		return 1;
	}
	return 0;
}

void BM_VM_NativeCall(benchmark::State &state)
{
	static VMNativeFunction *add = new VMNativeFunction(AddNative, FName("Add"));
	static VMScriptFunction *caller = CallLoop(add);
	SelectEngine(state);
	for (auto _ : state)
		benchmark::DoNotOptimize(Run(caller, Calls));
	state.SetItemsProcessed(state.iterations() * int64_t(Calls));
	VMSelectEngine(EngineUnchecked);
}
BENCHMARK(BM_VM_NativeCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two clock reads every native call from script code pays.
void BM_VM_ClockPair(benchmark::State &state)
{
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(VMClock());
		benchmark::DoNotOptimize(VMClock());
	}
}
BENCHMARK(BM_VM_ClockPair);

} // namespace
