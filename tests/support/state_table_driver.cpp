/*
 * Test support for the engine's class system. It registers the class system, or takes it down as a
 * restart would, and derives uniquely named actor classes. It turns rows of StateRow into calls of
 * the state-definition builder. The global sprite table is shared throughout: TestSpriteIndex
 * appends to it, and FActorClassesScope saves it and puts it back. Classes have to exist, through
 * EnsureActorClasses or a scope, before NewActorClass or DefineStates is called.
 */
#include "support/state_table_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actors/sprites.h"
#include "objects/dobjgc.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/native_records.h"

void EnsureActorClasses()
{
	// The built-in types live in the type table, which the class system's
	// shutdown empties: they are made again with the classes.
	if (RUNTIME_CLASS(DObject) == nullptr)
	{
		// After a shutdown the mark is cleared as the engine's restart
		// clears it, or every object deleted later would skip unlinking
		// itself from the collector's lists.
		PClass::bShutdown = false;
		PClass::StaticInit();
		PType::StaticInit();
	}
	// The type table is checked on its own, because classes can be registered while the built-in
	// types are not.
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	if (sprites.Size() == 0)
	{
		// On an empty table these get indexes 0, 1 and 2 in this order, so TNT1 is 0.
		for (const char *name : {"TNT1", "----", "####"})
			TestSpriteIndex(name);
	}
}

void ShutDownActorClasses()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		return;
	// The full collection runs after the classes go, and both flags are then cleared, so the next
	// EnsureActorClasses starts from the state a first start-up has.
	PClass::StaticShutdown();
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
}

// The table is copied before EnsureActorClasses can add its three fixed entries.
FActorClassesScope::FActorClassesScope() : SavedSprites(sprites)
{
	EnsureActorClasses();
}

FActorClassesScope::~FActorClassesScope()
{
	ShutDownActorClasses();
	sprites = SavedSprites;
}

PClassActor *RootActorClass()
{
	return static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
}

PClassActor *NewActorClass(PClassActor *parent, const char *stem)
{
	// The counter lives across tests and shutdowns, so stem "Imp" gives "Imp_0", then "Imp_1".
	static int counter;
	std::string name = std::string(stem) + "_" + std::to_string(counter++);
	return static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name.c_str()), parent->Size));
}

namespace
{

void GiveDefaults(PClass *cls)
{
	// Classes with no class, with defaults already, or with size ~0 are skipped. The parent goes
	// first, stopping at the root, so a class's defaults are set up after its parent's.
	if (cls == nullptr || cls->DefaultInstance != nullptr || cls->Size == ~uint32_t(0))
		return;
	if (cls != RootActorClass())
		GiveDefaults(cls->Parent);
	cls->InitializeDefaults();
}

} // namespace

void GiveNativeActorClassesDefaults()
{
	for (PClassActor *cls : PClassActor::AllActorClasses)
		GiveDefaults(cls);
}

void RunActorStartUp(void (*startup)())
{
	// The hook is swapped only while startup runs. The destructor puts it back even when startup
	// throws.
	FScopedFunctions natives;
	struct FFrontEnd
	{
		FFrontEnd() : Saved(FoundationImports.ScriptCompile.ParseScripts)
		{
			FoundationImports.ScriptCompile.ParseScripts = GiveNativeActorClassesDefaults;
		}
		~FFrontEnd() { FoundationImports.ScriptCompile.ParseScripts = Saved; }
		void (*Saved)();
	} frontend;
	startup();
}

int TestSpriteIndex(const char *name)
{
	for (unsigned i = 0; i < sprites.Size(); i++)
	{
		// Names match on at most four characters.
		if (strncmp(sprites[i].name, name, 4) == 0)
			return int(i);
	}
	spritedef_t def = {};
	// Four bytes are copied, so name must hold at least four readable bytes.
	memcpy(def.name, name, 4);
	return int(sprites.Push(def));
}

void FeedStates(FStateDefinitions &statedef, const std::vector<StateRow> &rows)
{
	int line = 0;
	for (const StateRow &row : rows)
	{
		line++;
		if (row.Label != nullptr)
			statedef.AddStateLabel(row.Label);
		if (row.Frames != nullptr)
		{
			char sprite[5] = {}, frames[64] = {};
			int tics = 0;
			// "TNT1 AB 3" gives sprite TNT1, frames AB and 3 tics. Missing fields stay empty or 0,
			// and the widths keep each field inside its buffer.
			sscanf(row.Frames, "%4s %63s %d", sprite, frames, &tics);
			FState state = {};
			state.sprite = TestSpriteIndex(sprite);
			state.Tics = int16_t(tics);
			state.FlagBits = row.Flags;
			state.UseFlags = row.UseFlags;
			statedef.AddStates(&state, frames, FScriptPosition("statetable", line));
		}
		// Flow keywords come after the row's states, so they end the sequence those states began.
		if (row.Goto != nullptr)
			statedef.SetGotoLabel(row.Goto);
		if (row.Stop)
			statedef.SetStop();
		if (row.Wait)
			statedef.SetWait();
		if (row.Loop)
			statedef.SetLoop();
	}
}

void DefineStates(PClassActor *cls, const std::vector<StateRow> &rows)
{
	FStateDefinitions statedef;
	statedef.MakeStateDefines(dyn_cast<PClassActor>(static_cast<DObject *>(cls->Parent)));
	FeedStates(statedef, rows);
	// The class must already have its default instance, because Finalize is called on it.
	reinterpret_cast<AActor *>(cls->DefaultInstance)->Finalize(statedef);
}
