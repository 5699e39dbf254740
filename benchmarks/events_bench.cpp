// Event notifications: thing events go out for every spawn, death, damage
// and destruction, input events for every key and mouse motion. Timed per
// notification with 8 handlers that override nothing, with one that
// overrides through a trivial script function, and mouse motion offered to
// one user-interface processor. Handlers that override nothing must cost a
// table read and a compare each: "engine_bytes" is the change of the
// engine's allocation total while timing and must stay 0.

#include <benchmark/benchmark.h>

#include <cstring>

#include "core/m_alloc.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "platform/d_event.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/events.h"
#include "scripting/vm/vmbuilder.h"
#include "scripting/vm/vmops.h"

namespace
{

constexpr int FINAL = 0x80;

VMNativeFunction **BaseSlots[] = {
#define EVENT_SLOT(name) &DStaticEventHandler_##name##_VMPtr,
    EVENT_CALLBACKS(EVENT_SLOT)
#undef EVENT_SLOT
};
const char *const CallbackNames[] = {
#define EVENT_NAME(name) #name,
    EVENT_CALLBACKS(EVENT_NAME)
#undef EVENT_NAME
};
constexpr unsigned CallbackCount = sizeof(CallbackNames) / sizeof(CallbackNames[0]);

int EventsNoOp(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

unsigned SlotOf(const char *name)
{
	for (unsigned i = 0; i < CallbackCount; i++)
	{
		if (strcmp(CallbackNames[i], name) == 0)
			return i;
	}
	return 0;
}

// StaticEventHandler's declarations, as the engine's scripts give them.
void Declare()
{
	static bool done;
	if (done)
		return;
	done = true;
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	PClass::bVMOperational = true;
	PClass *base = RUNTIME_CLASS(DStaticEventHandler);
	for (unsigned i = 0; i < CallbackCount; i++)
	{
		auto *native = new VMNativeFunction(EventsNoOp, FName(CallbackNames[i]));
		native->VirtualIndex = i;
		*BaseSlots[i] = native;
		base->VirtualTable.Push(native);
		auto *func = new PFunction(base, FName(CallbackNames[i]));
		TArray<uint32_t> flags;
		TArray<FName> names;
		func->AddVariant(nullptr, flags, names, native, VFLAG_Method | VFLAG_Virtual, 0);
		base->TypeSymbols.AddSymbol(func);
	}
}

// A trivial compiled function that returns its constant, or nothing.
VMScriptFunction *Trivial(bool returnsOne)
{
	VMFunctionBuilder build;
	build.Registers[REGT_POINTER].Get(2); // self and the record
	if (returnsOne)
		build.Emit(OP_RETI, FINAL, 1);
	else
		build.Emit(OP_RET, FINAL, REGT_NIL, 0);
	auto *func = new VMScriptFunction(FName("Trivial"));
	build.MakeFunction(func);
	func->NumArgs = 2;
	return func;
}

PClass *Handler(const char *name, const char *overrides, bool returnsOne)
{
	PClass *base = RUNTIME_CLASS(DStaticEventHandler);
	PClass *cls = PClass::FindClass(name);
	if (cls == nullptr)
	{
		cls = base->CreateDerivedClass(FName(name), base->Size);
		cls->VirtualTable = base->VirtualTable;
		if (overrides != nullptr)
			cls->VirtualTable[SlotOf(overrides)] = Trivial(returnsOne);
	}
	return cls;
}

void Fill(int plain, const char *overrides)
{
	Declare();
	E_Shutdown(false);
	for (int i = 0; i < plain; i++)
		E_RegisterHandler(static_cast<DStaticEventHandler *>(Handler("BenchPlain", nullptr, false)->CreateNew()));
	if (overrides != nullptr)
	{
		PClass *cls = Handler(strcmp(overrides, "WorldThingSpawned") == 0 ? "BenchSpawned" : "BenchInput",
		    overrides, false);
		auto *handler = static_cast<DStaticEventHandler *>(cls->CreateNew());
		E_RegisterHandler(handler);
		handler->IsUiProcessor = strcmp(overrides, "InputProcess") == 0;
	}
}

template<class Func>
void Time(benchmark::State &state, Func send)
{
	send();
	const size_t counted = GC::AllocBytes;
	for (auto _ : state)
		send();
	state.counters["engine_bytes"] = double(GC::AllocBytes) - double(counted);
	state.SetItemsProcessed(state.iterations());
	E_Shutdown(false);
}

AActor *Thing()
{
	static DObject *thing = RUNTIME_CLASS(DObject)->CreateNew();
	thing->ObjFlags |= ObjFixed;
	return reinterpret_cast<AActor *>(thing);
}

void BM_Events_NoOverride(benchmark::State &state)
{
	Fill(8, nullptr);
	AActor *thing = Thing();
	Time(state, [thing] { E_WorldThingSpawned(thing); });
}
BENCHMARK(BM_Events_NoOverride);

void BM_Events_Override(benchmark::State &state)
{
	Fill(7, "WorldThingSpawned");
	AActor *thing = Thing();
	Time(state, [thing] { E_WorldThingSpawned(thing); });
}
BENCHMARK(BM_Events_Override);

void BM_Events_MouseMotion(benchmark::State &state)
{
	Fill(0, "InputProcess");
	const event_t motion = {EV_Mouse, 0, 0, 0, 0, 3, -2};
	Time(state, [&motion] { benchmark::DoNotOptimize(E_Responder(&motion)); });
}
BENCHMARK(BM_Events_MouseMotion);

} // namespace
