// The handler list: registration, unregistration, creation from the class
// name lists, destruction, saving, and the natives of the handler classes.

#include "events_testing.h"

#include "core/i_error.h"
#include "objects/serializer_testing.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmvirtual.h"

using namespace eventtest;

namespace
{

// Adds nothing to EventsTest. Its SetUp and TearDown rebuild the handler classes and empty the
// list around each case.
class EventRegistryTest : public EventsTest
{
};

TEST_F(EventRegistryTest, EqualOrdersKeepRegistrationOrder)
{
	// Two handlers share order 5. The expected lists show that handlers are sorted by ascending
	// Order and that equal orders keep their registration order: 1,3,5a,5b forwards and 5b,5a,3,1
	// through the prev links.
	const int orders[] = {5, 1, 5, 3};
	const char *tags[] = {"5a", "1", "5b", "3"};
	for (int i = 0; i < 4; i++)
	{
		PClass *cls = Derive(true, {.Tag = tags[i], .Order = orders[i], .SetOrder = true}, {"OnRegister"});
		EXPECT_TRUE(E_RegisterHandler(Create(cls)));
	}
	EXPECT_EQ(ListTags(), (std::vector<std::string>{"1", "3", "5a", "5b"}));
	EXPECT_EQ(BackwardTags(), (std::vector<std::string>{"5b", "5a", "3", "1"}));
	// Static handlers registered here carry ObjTransient; the map handler in the next case does
	// not.
	for (DStaticEventHandler *h = E_FirstEventHandler; h != nullptr; h = h->next)
		EXPECT_TRUE(h->ObjFlags & ObjTransient);
}

TEST_F(EventRegistryTest, RegistrationRefusesWhatCannotJoin)
{
	PClass *cls = Derive(false, {.Tag = "m"}, {"OnRegister", "OnUnregister"});
	DStaticEventHandler *handler = Create(cls);
	// A null handler is refused, and so is unregistering a handler that is not in the list.
	// Registering the same handler twice fails the second time, and the log shows OnRegister only
	// once.
	EXPECT_FALSE(E_RegisterHandler(nullptr));
	EXPECT_FALSE(E_UnregisterHandler(handler));
	EXPECT_TRUE(E_RegisterHandler(handler));
	EXPECT_FALSE(E_RegisterHandler(handler));
	EXPECT_FALSE(handler->ObjFlags & ObjTransient);
	EXPECT_EQ(Log, (std::vector<std::string>{"m:OnRegister"}));

	// A map handler stays alive out of the list, keeping its own links.
	EXPECT_TRUE(E_UnregisterHandler(handler));
	// Once unregistered, the map handler is no longer in the list but has not been destroyed,
	// unlike the static handler in the next case.
	EXPECT_FALSE(E_CheckHandler(handler));
	EXPECT_FALSE(handler->ObjFlags & ObjDestroyed);
	EXPECT_EQ(E_FirstEventHandler, nullptr);
	EXPECT_EQ(Log.back(), "m:OnUnregister");

	// A destroyed handler cannot be registered again.
	handler->Destroy();
	EXPECT_FALSE(E_RegisterHandler(handler));
}

TEST_F(EventRegistryTest, UnregisteringAStaticHandlerDestroysItOnce)
{
	PClass *cls = Derive(true, {.Tag = "s"}, {"OnUnregister"});
	DStaticEventHandler *handler = Create(cls);
	ASSERT_TRUE(E_RegisterHandler(handler));
	EXPECT_TRUE(E_UnregisterHandler(handler));
	EXPECT_TRUE(handler->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(handler->ObjFlags & ObjTransient);
	EXPECT_EQ(Log, (std::vector<std::string>{"s:OnUnregister"}));

	// Destroyed by any route, a registered handler leaves the list first and
	// runs its unregistration once.
	Log.clear();
	DStaticEventHandler *other = Create(cls);
	ASSERT_TRUE(E_RegisterHandler(other));
	// Destroying a registered static handler directly unlinks it: it logs OnUnregister once and
	// leaves both list ends null.
	other->Destroy();
	EXPECT_EQ(Log, (std::vector<std::string>{"s:OnUnregister"}));
	EXPECT_EQ(E_FirstEventHandler, nullptr);
	EXPECT_EQ(E_LastEventHandler, nullptr);
}

TEST_F(EventRegistryTest, SetOrderOnlyBeforeRegistration)
{
	FScopedFunctions scoped;
	VMNativeFunction *setOrder = scoped.Native("DStaticEventHandler", "SetOrder");
	ASSERT_NE(setOrder, nullptr);
	PClass *cls = Derive(false, {.Tag = "h"}, {});
	DStaticEventHandler *a = Create(cls);
	// The parameters are the handler followed by the new order; SetOrder has no return slot.
	VMValue params[] = {VMValue(static_cast<DObject *>(a)), VMValue(7)};
	GlobalVMStack.Call(setOrder, params, 2, nullptr, 0);
	EXPECT_EQ(a->Order, 7);
	ASSERT_TRUE(E_RegisterHandler(a));
	params[1] = VMValue(9);
	// After registration, SetOrder leaves Order unchanged: 9 is ignored and 7 remains.
	GlobalVMStack.Call(setOrder, params, 2, nullptr, 0);
	EXPECT_EQ(a->Order, 7);
}

TEST_F(EventRegistryTest, FindMatchesTheExactClassOnly)
{
	FScopedFunctions scoped;
	VMNativeFunction *find = scoped.Native("DEventHandler", "Find");
	ASSERT_NE(find, nullptr);
	PClass *parent = Derive(false, {.Tag = "p"}, {});
	// The child shares the parent's table so that it acts as a handler. Find must return only a
	// registered handler of exactly the class asked for, so the parent lookup stays null even
	// while a child handler is registered.
	PClass *child = parent->CreateDerivedClass("TestHandlerChild", parent->Size);
	child->VirtualTable = parent->VirtualTable;

	auto findOf = [&](PClass *cls) {
		VMValue param(static_cast<void *>(cls));
		// found starts non-null, so the null results show that Find really wrote its return; the
		// call must also report one value.
		void *found = reinterpret_cast<void *>(1);
		VMReturn ret;
		ret.PointerAt(&found);
		EXPECT_EQ(GlobalVMStack.Call(find, &param, 1, &ret, 1), 1);
		return found;
	};
	EXPECT_EQ(findOf(parent), nullptr);
	DStaticEventHandler *kid = Create(child);
	ASSERT_TRUE(E_RegisterHandler(kid));
	EXPECT_EQ(findOf(parent), nullptr);
	EXPECT_EQ(findOf(child), kid);
}

TEST_F(EventRegistryTest, ConstructionClearsTheLinksAndKeepsRequireMouse)
{
	// Of the classes checked, E_IsStaticType is true only for DStaticEventHandler itself; null and
	// DObject give false.
	EXPECT_EQ(RUNTIME_CLASS(DEventHandler)->Parent, RUNTIME_CLASS(DStaticEventHandler));
	EXPECT_TRUE(E_IsStaticType(RUNTIME_CLASS(DStaticEventHandler)));
	EXPECT_FALSE(E_IsStaticType(RUNTIME_CLASS(DEventHandler)));
	EXPECT_FALSE(E_IsStaticType(nullptr));
	EXPECT_FALSE(E_IsStaticType(RUNTIME_CLASS(DObject)));
	DStaticEventHandler *h = Create(Derive(true, {}, {}));
	EXPECT_EQ(h->prev, nullptr);
	EXPECT_EQ(h->next, nullptr);
	EXPECT_EQ(h->Order, 0);
	EXPECT_FALSE(h->IsUiProcessor);
	EXPECT_FALSE(h->RequireMouse);
	EXPECT_TRUE(h->IsStatic());
	EXPECT_FALSE(Create(Derive(false, {}, {}))->IsStatic());
	// The class's native pointer offsets list next, then prev, and end with ~0u.
	const uint32_t *offsets = RUNTIME_CLASS(DStaticEventHandler)->NativePointerOffsets;
	ASSERT_NE(offsets, nullptr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
	EXPECT_EQ(offsets[0], offsetof(DStaticEventHandler, next));
	EXPECT_EQ(offsets[1], offsetof(DStaticEventHandler, prev));
#pragma GCC diagnostic pop
	EXPECT_EQ(offsets[2], ~0u);
}

TEST_F(EventRegistryTest, InitCreatesOneHandlerPerClassFromTheLists)
{
	PClass *stat = Derive(true, {.Tag = "static"}, {"OnRegister", "OnUnregister"});
	PClass *map = Derive(false, {.Tag = "map"}, {"OnRegister", "OnUnregister"});
	PClass *other = Derive(false, {.Tag = "other"}, {"OnRegister"});
	// The game list contains the static class twice, an unknown name, a map class and DObject.
	// With false, only one "static" handler results, so duplicates, unknown names, non-handler
	// classes and map classes are all passed over.
	SetNames(GameList, {NameOf(stat), "NoSuchHandlerClass", NameOf(map), "DObject",
	            NameOf(stat)});
	SetNames(MapList, {NameOf(other), NameOf(map)});

	E_InitStaticHandlers(false);
	EXPECT_EQ(ListTags(), std::vector<std::string>{"static"});
	// With true, the map class from the game list comes before "other" from the map list. The map
	// class listed again in the map list is not created a second time.
	E_InitStaticHandlers(true);
	EXPECT_EQ(ListTags(), (std::vector<std::string>{"static", "map", "other"}));

	// A new level replaces the map handlers; the static one stays.
	Log.clear();
	E_InitStaticHandlers(true);
	// Changing levels unregisters "map" and registers fresh map handlers. "other" has no
	// OnUnregister override, so only its registration shows in the log.
	EXPECT_EQ(Log, (std::vector<std::string>{"map:OnUnregister", "map:OnRegister", "other:OnRegister"}));

	// Nothing happens during a savegame restore.
	SaveGameRestore = true;
	Log.clear();
	E_InitStaticHandlers(true);
	EXPECT_TRUE(Log.empty());
	SaveGameRestore = false;

	// E_Shutdown(true) removes only the map handlers; E_Shutdown(false) then empties the list.
	E_Shutdown(true);
	EXPECT_EQ(ListTags(), std::vector<std::string>{"static"});
	E_Shutdown(false);
	EXPECT_EQ(E_FirstEventHandler, nullptr);
}

TEST_F(EventRegistryTest, BadMapListNamesStopTheLoad)
{
	PClass *stat = Derive(true, {.Tag = "static"}, {});
	// Each case pairs a map-list name with the exact CRecoverableError text: a static class gives
	// the "cannot be static" message, and both an unknown name and a non-handler class give the
	// "unknown" message.
	struct Case
	{
		FString Name;
		const char *Message;
	} cases[] = {
	    {NameOf(stat), "Fatal: invalid event handler class %s in MAPINFO!\nMap-specific event handlers "
	                                "cannot be static.\n"},
	    {"NoSuchHandlerClass", "Fatal: unknown event handler class %s in MAPINFO!\n"},
	    {"DObject", "Fatal: unknown event handler class %s in MAPINFO!\n"},
	};
	for (const Case &c : cases)
	{
		SetNames(MapList, {c.Name});
		FString expected;
		expected.Format(c.Message, c.Name.GetChars());
		try
		{
			E_InitStaticHandlers(true);
			ADD_FAILURE() << "no error for " << c.Name.GetChars();
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), expected.GetChars());
		}
		// After the error, no handler is left registered.
		EXPECT_EQ(E_FirstEventHandler, nullptr);
	}
}

TEST_F(EventRegistryTest, GetVirtualIndexLooksInTheClassItselfOnly)
{
	PClass *base = RUNTIME_CLASS(DStaticEventHandler);
	// The base class returns WorldTick's fixture slot. DEventHandler returns -1 because the
	// function is declared only on the base class, and names that are not declared functions also
	// give -1.
	EXPECT_EQ(GetVirtualIndex(base, "WorldTick"), SlotOf("WorldTick"));
	EXPECT_EQ(GetVirtualIndex(RUNTIME_CLASS(DEventHandler), "WorldTick"), -1);
	EXPECT_EQ(GetVirtualIndex(base, "Order"), -1);
	EXPECT_EQ(GetVirtualIndex(base, "NoSuchFunctionAnywhere"), -1);
}

// Saving writes the map handlers front to back; loading replaces the
// current map handlers and registers the restored ones again.
TEST_F(EventRegistryTest, SaveAndLoadRebuildTheSameOrder)
{
	PClass *stat = Derive(true, {.Tag = "static"}, {"OnRegister"});
	// a comes from the game list with order 2 and b from the map list with order 1, so with static
	// at order 0 the list sorts to static, b, a.
	PClass *a = Derive(false, {.Tag = "a", .Order = 2, .SetOrder = true}, {"OnRegister", "OnUnregister"});
	PClass *b = Derive(false, {.Tag = "b", .Order = 1, .SetOrder = true}, {"OnRegister", "OnUnregister"});
	SetNames(GameList, {NameOf(stat), NameOf(a)});
	SetNames(MapList, {NameOf(b)});
	E_InitStaticHandlers(false);
	E_InitStaticHandlers(true);
	// Sets the flag on b, so the load below can show that the field came back from the save.
	E_FirstEventHandler->next->IsUiProcessor = true;
	ASSERT_EQ(ListTags(), (std::vector<std::string>{"static", "b", "a"}));

	const std::string json = WriteDocument([](FSerializer &arc) { E_SerializeEvents(arc); });
	EXPECT_NE(json.find("\"eventhandlers\""), std::string::npos) << json;
	EXPECT_NE(json.find("\"Order\":1"), std::string::npos) << json;
	EXPECT_EQ(json.find("TestHandler0\""), std::string::npos) << json;

	// The hub return: the set-up's handlers come first, then the snapshot
	// replaces them.
	E_InitStaticHandlers(true);
	Log.clear();
	FSerializer reader;
	OpenDocument(reader, json);
	E_SerializeEvents(reader);
	// The current map handlers are unregistered in list order, and the saved ones are registered
	// front to back as written.
	EXPECT_EQ(Log, (std::vector<std::string>{"b:OnUnregister", "a:OnUnregister", "b:OnRegister", "a:OnRegister"}));
	EXPECT_EQ(ListTags(), (std::vector<std::string>{"static", "b", "a"}));
	EXPECT_TRUE(E_FirstEventHandler->next->IsUiProcessor);
}

// A damaged or hostile savegame may name any saveable class in the handler
// array: an object that is no map handler (a plain object, a static
// handler) is never linked into the list.
TEST_F(EventRegistryTest, SavedObjectsThatAreNoMapHandlersStayOutOfTheList)
{
	PClass *stat = Derive(true, {.Tag = "static"}, {"OnRegister"});
	PClass *a = Derive(false, {.Tag = "a", .Order = 1, .SetOrder = true}, {"OnRegister"});
	PClass *b = Derive(false, {.Tag = "b", .Order = 2, .SetOrder = true}, {"OnRegister"});
	PClass *c = Derive(false, {.Tag = "c", .Order = 3, .SetOrder = true}, {"OnRegister"});
	SetNames(MapList, {NameOf(a), NameOf(b), NameOf(c)});
	E_InitStaticHandlers(true);
	ASSERT_EQ(ListTags(), (std::vector<std::string>{"a", "b", "c"}));
	std::string json = WriteDocument([](FSerializer &arc) { E_SerializeEvents(arc); });

	// Rewrites the first "classtype" entry for one class. The ASSERT inside the lambda returns
	// only from the lambda, so the test carries on after a failure.
	auto retype = [&json](const char *from, const char *to) {
		const std::string key = std::string("\"classtype\":\"") + from + "\"";
		const size_t at = json.find(key);
		ASSERT_NE(at, std::string::npos) << json;
		json.replace(at, key.size(), std::string("\"classtype\":\"") + to + "\"");
	};
	// a is saved as a plain DObject and c as the static class, so b is the only map handler left
	// for the load to link.
	retype(NameOf(a), NameOf(RUNTIME_CLASS(DObject)));
	retype(NameOf(c), NameOf(stat));

	// The map handlers are removed first, so the list holds only what the load adds.
	E_Shutdown(true);
	Log.clear();
	FSerializer reader;
	OpenDocument(reader, json);
	E_SerializeEvents(reader);
	EXPECT_EQ(ListTags(), std::vector<std::string>{"b"});
	EXPECT_EQ(Log, std::vector<std::string>{"b:OnRegister"});
}

TEST_F(EventRegistryTest, ADocumentWithoutTheArrayChangesNothing)
{
	PClass *a = Derive(false, {.Tag = "a"}, {});
	SetNames(MapList, {NameOf(a)});
	E_InitStaticHandlers(true);
	FSerializer reader;
	// The document has no "eventhandlers" entry, so loading it leaves the current map handler in
	// place.
	OpenDocument(reader, "{\"other\": 1}");
	E_SerializeEvents(reader);
	EXPECT_EQ(ListTags(), std::vector<std::string>{"a"});
}

} // namespace

namespace
{

// Counts OnDestroy calls; each route in the test resets it to zero.
int DestroyCount;

// Has the native call signature, ignores its parameters and returns no values.
int CountDestroy(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	DestroyCount++;
	return 0;
}

// A static handler that leaves the list as part of its own destruction runs
// its script OnDestroy once, whichever way the destruction began.
TEST_F(EventRegistryTest, AStaticHandlerIsDestroyedOnceWithItsScript)
{
	// Slot 1 lies among the FirstSlot empty slots at the front of the fixture's tables.
	constexpr int OnDestroySlot = 1;
	// Declared outside a compile: the hooks forget what earlier cases found
	// missing, as the class rebuild before a compile makes them.
	FScriptVirtual::ForgetAll();
	// OnDestroy is declared on DObject with a counting native at VirtualIndex 1, so a lookup by
	// name finds slot 1, where the test class has its own counting native.
	auto *declared = new PFunction(RUNTIME_CLASS(DObject), FName("OnDestroy"));
	auto *base = new VMNativeFunction(CountDestroy, FName("OnDestroy"));
	base->VirtualIndex = OnDestroySlot;
	TArray<uint32_t> flags;
	TArray<FName> names;
	declared->AddVariant(nullptr, flags, names, base, VFLAG_Method | VFLAG_Virtual, 0);
	ASSERT_EQ(RUNTIME_CLASS(DObject)->TypeSymbols.AddSymbol(declared), declared);

	PClass *cls = Derive(true, {.Tag = "s"}, {"OnUnregister"});
	cls->VirtualTable[OnDestroySlot] = new VMNativeFunction(CountDestroy, FName("OnDestroy"));
	struct Case
	{
		const char *Route;
		void (*Destroy)(DStaticEventHandler *);
	} cases[] = {
	    {"unregister", [](DStaticEventHandler *h) { E_UnregisterHandler(h); }},
	    {"destroy", [](DStaticEventHandler *h) { h->Destroy(); }},
	    {"shutdown", [](DStaticEventHandler *) { E_Shutdown(false); }},
	};
	for (const Case &c : cases)
	{
		DestroyCount = 0;
		Log.clear();
		DStaticEventHandler *handler = Create(cls);
		ASSERT_TRUE(E_RegisterHandler(handler));
		// Each route must give exactly one OnDestroy, one OnUnregister, the destroyed flag and an
		// empty list. The shutdown route ignores its argument and destroys through
		// E_Shutdown(false).
		c.Destroy(handler);
		EXPECT_EQ(DestroyCount, 1) << c.Route;
		EXPECT_EQ(Log, std::vector<std::string>{"s:OnUnregister"}) << c.Route;
		EXPECT_TRUE(handler->ObjFlags & ObjDestroyed) << c.Route;
		EXPECT_EQ(E_FirstEventHandler, nullptr) << c.Route;
	}
	// Removes the declaration so that later cases do not find OnDestroy on DObject.
	RUNTIME_CLASS(DObject)->TypeSymbols.RemoveSymbol(declared);
}

} // namespace

namespace
{

// The engine's own scripts declare every callback; a missing declaration is
// a fault of the engine's script data that names the callback.
TEST_F(EventRegistryTest, AnUndeclaredCallbackIsFatal)
{
	PClass *cls = Derive(true, {.Tag = "r"}, {"RenderOverlay"});
	// A registered RenderOverlay override gives E_RenderOverlay a handler to call.
	ASSERT_TRUE(E_RegisterHandler(Create(cls)));
	PClass *base = RUNTIME_CLASS(DStaticEventHandler);
	PSymbol *declared = base->TypeSymbols.FindSymbol(FName("RenderOverlay"), false);
	ASSERT_NE(declared, nullptr);
	// EXPECT_EXIT runs the block in a child process, so the symbol removed there is still declared
	// in this process. The child must exit with code 255 and print output that matches
	// "RenderOverlay".
	EXPECT_EXIT(
	    {
		    base->TypeSymbols.RemoveSymbol(declared);
		    E_RenderOverlay();
	    },
	    testing::ExitedWithCode(255), "RenderOverlay");
}

} // namespace
