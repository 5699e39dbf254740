// Entering a state runs its action through the script machine: every state
// change of every actor pays for one such call. Read against the native call
// of the script machine (BM_VM_CallNative) plus two monotonic clock reads.

#include <benchmark/benchmark.h>

#include "actors/info.h"
#include "actors/states.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/vm/vmfunction.h"

namespace
{

FState Target;

int NoOp(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

int ReturnsState(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(&Target);
	return 1;
}

AActor *Actor()
{
	static AActor *actor = [] {
		PClass::StaticInit();
		PType::StaticInit();
		PClass *root = RUNTIME_CLASS(AActor);
		root->InitializeDefaults();
		return reinterpret_cast<AActor *>(root->DefaultInstance);
	}();
	return actor;
}

VMNativeFunction *Action(VMNativeCall call, PType *ret)
{
	auto *func = new VMNativeFunction(call, FName("BenchAction"));
	TArray<PType *> rets, args;
	if (ret != nullptr)
		rets.Push(ret);
	func->Proto = NewPrototype(rets, args);
	func->ImplicitArgs = 3;
	return func;
}

// Arg 0: a no-op; 1: an action returning a state. Arg 1: with an output.
void BM_CallAction(benchmark::State &state)
{
	AActor *actor = Actor();
	FState running = {};
	running.Action = state.range(0) == 0 ? Action(NoOp, nullptr) : Action(ReturnsState, TypeState);
	FStateParamInfo info = {&running, STATE_Actor, 1};
	const bool output = state.range(1) != 0;
	FState *jump = nullptr;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(running.CallAction(actor, actor, &info, output ? &jump : nullptr));
		benchmark::DoNotOptimize(jump);
	}
}
BENCHMARK(BM_CallAction)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

} // namespace
