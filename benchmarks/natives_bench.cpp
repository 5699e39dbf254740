// Natives that scripts call every frame: pushing onto dynamic arrays and
// formatting text for status bars and menus.

#include <benchmark/benchmark.h>

#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/vm/stringformat.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// The native function objects own their names; the class system's
// shutdown, which a benchmark never reaches, would destroy them.
struct FFunctionCleanup
{
	~FFunctionCleanup() { VMFunction::DestroyAll(); }
};

VMNativeFunction *Native(const char *type, const char *name)
{
	static FFunctionCleanup cleanup;
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	if (NativeFunctionTable.Size() == 0)
		InitThingdef();
	return *FindFunction(NewNativeStruct(FName(type), nullptr), name)->VMPointer;
}

// The native's overhead over TArray::Push is reading the cells and writing
// the result slot.
template<class T>
void PushThroughNative(benchmark::State &state, const char *kind, VMValue item)
{
	VMNativeFunction *push = Native(kind, "Push");
	TArray<VMValue> defaults;
	TArray<T> array;
	VMValue cells[2] = {VMValue(static_cast<void *>(&array)), item};
	int index;
	VMReturn ret;
	ret.IntAt(&index);
	for (auto _ : state)
	{
		push->NativeCall(cells, defaults, 2, &ret, 1);
		if (array.Size() == 4096)
		{
			state.PauseTiming();
			array.Clear();
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}

template<class T>
void PushDirectly(benchmark::State &state, const T &item)
{
	TArray<T> array;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(array.Push(item));
		if (array.Size() == 4096)
		{
			state.PauseTiming();
			array.Clear();
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_DynArray_Push_I32_Native(benchmark::State &state)
{
	PushThroughNative<int>(state, "DynArray_I32", VMValue(7));
}
BENCHMARK(BM_DynArray_Push_I32_Native);

void BM_DynArray_Push_I32_TArray(benchmark::State &state)
{
	PushDirectly<int>(state, 7);
}
BENCHMARK(BM_DynArray_Push_I32_TArray);

void BM_DynArray_Push_String_Native(benchmark::State &state)
{
	PushThroughNative<FString>(state, "DynArray_String", VMValue("a shared string"));
}
BENCHMARK(BM_DynArray_Push_String_Native);

void BM_DynArray_Push_String_TArray(benchmark::State &state)
{
	PushDirectly<FString>(state, FString("a shared string"));
}
BENCHMARK(BM_DynArray_Push_String_TArray);

void BM_StringFormat(benchmark::State &state)
{
	TArray<VMValue> defaults;
	VMValue cells[] = {"%d/%d %s %.1f", 75, 100, "armor", 12.25};
	for (auto _ : state)
		benchmark::DoNotOptimize(FStringFormat(cells, defaults, 5, nullptr, 0));
}
BENCHMARK(BM_StringFormat);

} // namespace
