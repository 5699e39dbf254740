/*
 * Prepares the event handler classes for each test case and supplies test classes whose virtual
 * overrides record every call. EventsTest::SetUp gives DStaticEventHandler a virtual table of
 * FirstSlot empty slots followed by one native per callback, declares each callback as a virtual
 * function on that class, stores the natives in the base pointers, copies the table to
 * DEventHandler, and points the engine's handler hooks at the fixture's static lists and flags;
 * TearDown undoes each of these steps. Derive copies a parent table, puts Override<i> in each
 * named slot and files an FBehaviour for the class. The overrides append to Log and call OnCall,
 * and tests read both after driving the handler list.
 */
#pragma once
// Event handler classes derived at run time, as the script compiler would
// derive them: StaticEventHandler declares the callbacks with their base
// natives in its virtual table, and each derived class puts its overrides in
// the slots that the cached lookup finds. The overrides log what they get
// and act as each test class asks.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "objects/dobjtype.h"
#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "platform/d_event.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/events.h"
#include "support/event_callback_slots.h"
#include "support/native_records.h"

namespace eventtest
{

// One name per EVENT_CALLBACKS entry, in macro order; index i pairs with Override<i>, BaseSlot(i)
// and virtual slot FirstSlot + i.
inline const char *const CallbackNames[] = {
#define EVENT_NAME(name) #name,
    EVENT_CALLBACKS(EVENT_NAME)
#undef EVENT_NAME
};
constexpr int CallbackCount = int(sizeof(CallbackNames) / sizeof(CallbackNames[0]));
// Script slots begin after a few of the root class's own.
constexpr int FirstSlot = 3;

// What a test class's overrides do besides logging.
struct FBehaviour
{
	// Names the class in Log and in ListTags; Derive fills it with the generated class name when
	// it is left empty.
	std::string Tag;
	// Applied to the handler in OnRegister, and only when SetOrder is true.
	int Order = 0;
	bool SetOrder = false;
	bool UiProcessor = false;
	bool RequireMouse = false;
	bool Eat = false;            // UiProcess and InputProcess return 1
	bool DestroyInTick = false;  // WorldTick destroys the handler
	bool AbortInTick = false;    // WorldTick aborts
};

// Each entry is "Tag:Callback" followed by the Describe text of the event record, if there is one.
inline std::vector<std::string> Log;
// Called by every override after logging, with the callback's name and its
// event record (null for none), for tests that look at the engine's state
// at the moment of the event.
inline std::function<void(const std::string &callback, void *record)> OnCall;
// Keyed by class. Override and ListTags read it with operator[], so a class not made by Derive
// gets a default entry with an empty tag.
inline std::map<PClass *, FBehaviour> Behaviours;

// Picks the record type from the callback name and formats a few fields; a null record or another
// callback gives "". For example, UiProcess with Type 1, KeyString "a", KeyChar 97, mouse 10,20
// and only Shift held gives " 1 'a' 97 10,20 S--".
inline std::string Describe(const std::string &callback, void *record)
{
	if (record == nullptr)
		return "";
	if (callback == "UiProcess")
	{
		auto *e = static_cast<FUiEvent *>(record);
		return " " + std::to_string(e->Type) + " '" + e->KeyString.GetChars() + "' " + std::to_string(e->KeyChar) +
		       " " + std::to_string(e->MouseX) + "," + std::to_string(e->MouseY) + " " + (e->IsShift ? "S" : "-") +
		       (e->IsCtrl ? "C" : "-") + (e->IsAlt ? "A" : "-");
	}
	if (callback == "InputProcess")
	{
		auto *e = static_cast<FInputEvent *>(record);
		return " " + std::to_string(e->Type) + " " + std::to_string(e->KeyScan) + " '" + e->KeyString.GetChars() +
		       "' " + std::to_string(e->KeyChar) + " " + std::to_string(e->MouseX) + "," + std::to_string(e->MouseY);
	}
	if (callback == "ConsoleProcess" || callback == "NetworkProcess")
	{
		auto *e = static_cast<FConsoleEvent *>(record);
		return " " + std::to_string(e->Player) + " " + e->Name.GetChars() + " " + std::to_string(e->Args[0]) + "," +
		       std::to_string(e->Args[1]) + "," + std::to_string(e->Args[2]) + (e->IsManual ? " manual" : " script");
	}
	// rfind with start position 0 is a prefix test, so every PlayerXxx callback is read as an
	// FPlayerEvent.
	if (callback.rfind("Player", 0) == 0)
	{
		auto *e = static_cast<FPlayerEvent *>(record);
		return " " + std::to_string(e->PlayerNumber) + (e->IsReturn ? " return" : "");
	}
	if (callback.rfind("World", 0) == 0)
	{
		auto *e = static_cast<FWorldEvent *>(record);
		std::string text = std::string(" ") + (e->IsSaveGame ? "S" : "-") + (e->IsReopen ? "R" : "-");
		// The damage fields are added only when Damage is non-zero, and the angle is truncated to
		// an int.
		if (e->Damage != 0)
			text += " " + std::to_string(e->Damage) + " " + e->DamageType.GetChars() + " " +
			        std::to_string(e->DamageFlags) + " " + std::to_string(int(e->DamageAngle));
		return text;
	}
	return "";
}

// One native per callback index. params[0] is the handler and params[1], when present, is the
// event record. The native logs first and then calls OnCall, so OnCall sees the entry already in
// Log.
template<int Index>
int Override(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<DStaticEventHandler *>(static_cast<DObject *>(params[0].a));
	const std::string callback = CallbackNames[Index];
	const FBehaviour &how = Behaviours[self->GetClass()];
	Log.push_back(how.Tag + ":" + callback + Describe(callback, numparams > 1 ? params[1].a : nullptr));
	if (OnCall)
		OnCall(callback, numparams > 1 ? params[1].a : nullptr);
	// Order and the flags are set inside OnRegister. The first test shows that registration sorts
	// by the Order value set here.
	if (callback == "OnRegister")
	{
		if (how.SetOrder)
			self->Order = how.Order;
		if (how.UiProcessor)
			self->IsUiProcessor = true;
		if (how.RequireMouse)
			self->RequireMouse = true;
	}
	// When both flags are set, the handler is destroyed before the abort is thrown.
	if (callback == "WorldTick" && how.DestroyInTick)
		self->Destroy();
	if (callback == "WorldTick" && how.AbortInTick)
		ThrowAbortException(VMABORT_OTHER, "stopped by %s", how.Tag.c_str());
	// Only callbacks that are called with a return slot get a value: 1 when Eat is set and 0
	// otherwise, and the native reports one value.
	if (numrets > 0)
	{
		rets[0].SetInt(how.Eat ? 1 : 0);
		return 1;
	}
	return 0;
}

// Expands the index pack into an array of pointers Override<0> to Override<N-1>, so Overrides[i]
// belongs to CallbackNames[i].
template<int... I>
constexpr auto MakeOverrides(std::integer_sequence<int, I...>)
{
	return std::array<VMNativeCall, sizeof...(I)>{&Override<I>...};
}
inline const auto Overrides = MakeOverrides(std::make_integer_sequence<int, CallbackCount>());

// Returns the address of the DStaticEventHandler_<name>_VMPtr pointer for callback index. SetUp
// writes the base native there and TearDown sets it back to null. index must be below
// CallbackCount.
inline VMNativeFunction **BaseSlot(int index)
{
	static VMNativeFunction **const slots[] = {
#define EVENT_SLOT(name) &DStaticEventHandler_##name##_VMPtr,
	    EVENT_CALLBACKS(EVENT_SLOT)
#undef EVENT_SLOT
	};
	return slots[index];
}

// A linear search by name; the third callback, for example, gives 3 + 2 = 5. An unknown name
// records a test failure and returns 0, which is one of the empty leading slots.
inline int SlotOf(const char *callback)
{
	for (int i = 0; i < CallbackCount; i++)
	{
		if (strcmp(CallbackNames[i], callback) == 0)
			return FirstSlot + i;
	}
	ADD_FAILURE() << "no callback " << callback;
	return 0;
}

class EventsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The first case initialises the class system. A later case rebuilds the classes only if
		// an earlier case left script-declared callbacks on the native class.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		else if (ScriptDeclaredCallbacks())
		{
			// Scripts an earlier case compiled declared the callbacks on
			// the native class: the case starts from the native classes
			// alone, as the engine's restart leaves them.
			FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
			// Every native pointer in the registration records is cleared before the restart, so
			// no pointer left over from the old classes survives into the new ones.
			RestartClasses();
		}
		PClass::bVMOperational = true;
		// Holds the engine's hooks so that TearDown can restore them.
		SavedHooks = FoundationImports.EventHandler;
		Log.clear();
		Behaviours.clear();
		OnCall = nullptr;
		// The hooks read the fixture's statics, so tests choose the game and map handler lists
		// through SetNames.
		FoundationImports.EventHandler.GameHandlerNames = [] { return static_cast<const TArray<FString> *>(&GameList); };
		FoundationImports.EventHandler.MapHandlerNames = [] { return static_cast<const TArray<FString> *>(&MapList); };
		FoundationImports.EventHandler.SaveGameRestore = &SaveGameRestore;
		FoundationImports.EventHandler.LevelReopened = &Reopened;
		FoundationImports.EventHandler.GameState = &GameState;
		GameList.Clear();
		MapList.Clear();
		SaveGameRestore = Reopened = false;
		GameState = 0;

		PClass *base = RUNTIME_CLASS(DStaticEventHandler);
		// The table is rebuilt as FirstSlot nulls followed by the callbacks in name order, which
		// keeps each callback at the slot SlotOf computes.
		base->VirtualTable.Clear();
		for (int i = 0; i < FirstSlot; i++)
			base->VirtualTable.Push(nullptr);
		for (int i = 0; i < CallbackCount; i++)
		{
			VMNativeFunction *native = Scoped.Native("DStaticEventHandler", CallbackNames[i]);
			ASSERT_NE(native, nullptr) << CallbackNames[i];
			native->VirtualIndex = FirstSlot + i;
			*BaseSlot(i) = native;
			base->VirtualTable.Push(native);
			auto *func = new PFunction(base, FName(CallbackNames[i]));
			TArray<uint32_t> flags;
			TArray<FName> names;
			func->AddVariant(nullptr, flags, names, native, VFLAG_Method | VFLAG_Virtual, 0);
			// The assertion requires that the symbol in the table is the one just made.
			ASSERT_EQ(base->TypeSymbols.AddSymbol(func), func);
			Declared.push_back(func);
		}
		// The copy is made after every callback is in place, so DEventHandler and each class
		// copied from it share the base natives.
		RUNTIME_CLASS(DEventHandler)->VirtualTable = base->VirtualTable;
	}

	void TearDown() override
	{
		SaveGameRestore = false;
		// Removes the map handlers first and then the static ones, so no handler from this case
		// remains for the next one.
		E_Shutdown(true);
		E_Shutdown(false);
		for (PSymbol *sym : Declared)
			RUNTIME_CLASS(DStaticEventHandler)->TypeSymbols.RemoveSymbol(sym);
		Declared.clear();
		RUNTIME_CLASS(DStaticEventHandler)->VirtualTable.Clear();
		RUNTIME_CLASS(DEventHandler)->VirtualTable.Clear();
		for (int i = 0; i < CallbackCount; i++)
			*BaseSlot(i) = nullptr;
		FoundationImports.EventHandler = SavedHooks;
		PClass::bVMOperational = false;
	}

	// True when any callback name is already declared on DStaticEventHandler before this fixture
	// declares its own.
	static bool ScriptDeclaredCallbacks()
	{
		for (const char *callback : CallbackNames)
		{
			if (RUNTIME_CLASS(DStaticEventHandler)->TypeSymbols.FindSymbol(FName(callback), false) != nullptr)
				return true;
		}
		return false;
	}

	// A script class derived from StaticEventHandler (static) or
	// EventHandler, overriding the callbacks named.
	PClass *Derive(bool isStatic, FBehaviour how, std::vector<const char *> overrides)
	{
		// The name comes from NextClass, which is never reset, so each class in the run gets a
		// different TestHandlerN.
		PClass *parent = isStatic ? RUNTIME_CLASS(DStaticEventHandler) : RUNTIME_CLASS(DEventHandler);
		std::string name = "TestHandler" + std::to_string(NextClass++);
		PClass *cls = parent->CreateDerivedClass(FName(name.c_str()), parent->Size);
		EXPECT_NE(cls, nullptr);
		// The parent's table is copied first; only the named slots get a new native, and every
		// other slot keeps the parent's native.
		cls->VirtualTable = parent->VirtualTable;
		for (const char *callback : overrides)
		{
			const int slot = SlotOf(callback);
			cls->VirtualTable[slot] = new VMNativeFunction(Overrides[slot - FirstSlot], FName(callback));
		}
		if (how.Tag.empty())
			how.Tag = name;
		Behaviours[cls] = how;
		return cls;
	}

	// Performs an unchecked cast, so cls must derive from DStaticEventHandler.
	static DStaticEventHandler *Create(PClass *cls)
	{
		return static_cast<DStaticEventHandler *>(cls->CreateNew());
	}

	static std::vector<std::string> ListTags()
	{
		std::vector<std::string> tags;
		for (DStaticEventHandler *h = E_FirstEventHandler; h != nullptr; h = h->next)
			tags.push_back(Behaviours[h->GetClass()].Tag);
		return tags;
	}

	static std::vector<std::string> BackwardTags()
	{
		std::vector<std::string> tags;
		for (DStaticEventHandler *h = E_LastEventHandler; h != nullptr; h = h->prev)
			tags.push_back(Behaviours[h->GetClass()].Tag);
		return tags;
	}

	static const char *NameOf(PClass *cls) { return cls->TypeIdent.GetChars(); }
	static void SetNames(TArray<FString> &list, std::vector<FString> names)
	{
		list.Clear();
		for (const FString &name : names)
			list.Push(name);
	}

	// These statics are shared by all cases and reset in each SetUp.
	static inline TArray<FString> GameList;
	static inline TArray<FString> MapList;
	static inline bool SaveGameRestore = false;
	static inline bool Reopened = false;
	static inline int GameState = 0;
	static inline int NextClass = 0;

	// Declared first, so that it ends last: the slots this fixture numbered
	// are forgotten after its functions are gone.
	FEventCallbackSlotsScope CallbackSlots;
	// Supplies the native function objects that SetUp looks up by class and function name.
	FScopedFunctions Scoped;
	// The symbols SetUp declared, which TearDown removes again.
	std::vector<PSymbol *> Declared;
	FEventHandlerImports SavedHooks;
};

} // namespace eventtest
