// The notifications: which handlers each reaches, in which direction, with
// which record, and the input offered through E_Responder.

#include <algorithm>
#include <cstring>
#include <functional>

#include "events_testing.h"

#include "support/vm_assembler.h"

using namespace eventtest;

namespace
{

constexpr int FINAL = 0x80;

class EventDispatchTest : public EventsTest
{
protected:
	// A collected object standing in for an actor: the notifications read
	// only its object header.
	AActor *Thing(bool begunPlay = true)
	{
		DObject *obj = RUNTIME_CLASS(DObject)->CreateNew();
		if (begunPlay)
			obj->ObjFlags |= ObjBegunPlay;
		return reinterpret_cast<AActor *>(obj);
	}

	// A static handler of Order 1 and a map handler of Order 2, overriding
	// every callback.
	void TwoHandlers(FBehaviour first = {}, FBehaviour second = {})
	{
		// Every callback is overridden, so the log shows each handler a notification reaches.
		std::vector<const char *> all(std::begin(CallbackNames), std::end(CallbackNames));
		first.Tag = "1", first.Order = 1, first.SetOrder = true;
		second.Tag = "2", second.Order = 2, second.SetOrder = true;
		// The map handler registers first, yet forward walks log "1" before "2", so registration
		// sequence does not decide the position.
		ASSERT_TRUE(E_RegisterHandler(Create(Derive(false, second, all))));
		ASSERT_TRUE(E_RegisterHandler(Create(Derive(true, first, all))));
		Log.clear();
	}
};

TEST_F(EventDispatchTest, EachNotificationWalksItsHandlersInItsDirection)
{
	TwoHandlers();
	AActor *thing = Thing();
	struct Case
	{
		const char *What;
		std::function<void()> Send;
		std::vector<std::string> Expected;
	} cases[] = {
	    {"loaded", [] { E_WorldLoaded(); }, {"2:WorldLoaded --"}},
	    {"loaded unsafe", [] { E_WorldLoadedUnsafe(); }, {"1:WorldLoaded --"}},
	    {"unloaded", [] { E_WorldUnloaded(); }, {"2:WorldUnloaded --"}},
	    {"unloaded unsafe", [] { E_WorldUnloadedUnsafe(); }, {"1:WorldUnloaded --"}},
	    {"spawned", [=] { E_WorldThingSpawned(thing); }, {"1:WorldThingSpawned --", "2:WorldThingSpawned --"}},
	    {"died", [=] { E_WorldThingDied(thing, nullptr); }, {"1:WorldThingDied --", "2:WorldThingDied --"}},
	    {"revived", [=] { E_WorldThingRevived(thing); }, {"1:WorldThingRevived --", "2:WorldThingRevived --"}},
	    {"destroyed", [=] { E_WorldThingDestroyed(thing); },
	        {"2:WorldThingDestroyed --", "1:WorldThingDestroyed --"}},
	    {"damaged", [=] { E_WorldThingDamaged(thing, nullptr, nullptr, 25, FName("Fire"), 4, DAngle(90.)); },
	        {"1:WorldThingDamaged -- 25 Fire 4 90", "2:WorldThingDamaged -- 25 Fire 4 90"}},
	    {"lightning", [] { E_WorldLightning(); }, {"1:WorldLightning --", "2:WorldLightning --"}},
	    {"tick", [] { E_WorldTick(); }, {"1:WorldTick", "2:WorldTick"}},
	    {"ui tick", [] { E_UiTick(); }, {"1:UiTick", "2:UiTick"}},
	    {"render", [] { E_RenderFrame(); }, {"1:RenderFrame", "2:RenderFrame"}},
	    {"entered", [] { E_PlayerEntered(3, true); }, {"1:PlayerEntered 3 return", "2:PlayerEntered 3 return"}},
	    {"respawned", [] { E_PlayerRespawned(2); }, {"1:PlayerRespawned 2", "2:PlayerRespawned 2"}},
	    {"died player", [] { E_PlayerDied(1); }, {"1:PlayerDied 1", "2:PlayerDied 1"}},
	    {"disconnected", [] { E_PlayerDisconnected(4); }, {"2:PlayerDisconnected 4", "1:PlayerDisconnected 4"}},
	};
	// Safe world load and unload reach only the map handler and their unsafe forms only the static
	// one; thing destruction and player disconnection walk from last to first, the rest from first
	// to last.
	for (const Case &c : cases)
	{
		Log.clear();
		c.Send();
		EXPECT_EQ(Log, c.Expected) << c.What;
	}
}

TEST_F(EventDispatchTest, SkipConditionsAndFlagsAtTheMomentOfTheCall)
{
	TwoHandlers();
	// Restore and Reopened are written to the globals before each call and show in the log as S
	// and R; during a restore WorldLoaded reaches nobody, the unsafe form reaches the static
	// handler, a non-return PlayerEntered is dropped, and R shows as -.
	struct Case
	{
		const char *What;
		bool Restore, Reopened;
		std::function<void()> Send;
		std::vector<std::string> Expected;
	} cases[] = {
	    {"destroyed thing", false, false,
	        [this] {
		        // A destroyed thing gets none of the spawned, damaged or destroyed notifications.
		        AActor *thing = Thing();
		        reinterpret_cast<DObject *>(thing)->Destroy();
		        E_WorldThingSpawned(thing);
		        E_WorldThingDamaged(thing, nullptr, nullptr, 1, NAME_None, 0, DAngle(0.));
		        E_WorldThingDestroyed(thing);
	        },
	        {}},
	    {"never began play", false, false,
	        [this] {
		        // Without ObjBegunPlay, WorldThingDestroyed is skipped while WorldThingDied still
		        // reaches both handlers.
		        AActor *thing = Thing(false);
		        E_WorldThingDestroyed(thing);
		        E_WorldThingDied(thing, nullptr);
	        },
	        {"1:WorldThingDied --", "2:WorldThingDied --"}},
	    {"savegame load", true, true,
	        [] {
		        E_PlayerEntered(0, false);
		        E_WorldLoadedUnsafe();
		        E_WorldLoaded();
		        E_PlayerEntered(1, true);
	        },
	        {"1:WorldLoaded S-", "1:PlayerEntered 1 return", "2:PlayerEntered 1 return"}},
	    {"hub return", false, true, [] { E_WorldLoaded(); }, {"2:WorldLoaded -R"}},
	};
	for (const Case &c : cases)
	{
		Log.clear();
		SaveGameRestore = c.Restore;
		Reopened = c.Reopened;
		c.Send();
		EXPECT_EQ(Log, c.Expected) << c.What;
	}
	// Both are globals, so they are put back for the tests that follow.
	SaveGameRestore = Reopened = false;
}

TEST_F(EventDispatchTest, AHandlerThatDestroysItselfDoesNotStopTheWalk)
{
	TwoHandlers({.Tag = "1", .DestroyInTick = true});
	E_WorldTick();
	// Handler 1 destroys itself inside its WorldTick: OnUnregister runs at once, the walk still
	// reaches handler 2, and only "2" stays listed.
	EXPECT_EQ(Log, (std::vector<std::string>{"1:WorldTick", "1:OnUnregister", "2:WorldTick"}));
	EXPECT_EQ(ListTags(), std::vector<std::string>{"2"});
}

TEST_F(EventDispatchTest, AnAbortStopsTheRemainingHandlers)
{
	TwoHandlers({.Tag = "1", .AbortInTick = true});
	// The abort leaves E_WorldTick as an exception, so handler 2 never runs.
	EXPECT_THROW(E_WorldTick(), CVMAbortException);
	EXPECT_EQ(Log, std::vector<std::string>{"1:WorldTick"});
}

TEST_F(EventDispatchTest, HandlersWithoutAnOverrideAreSkipped)
{
	// The base native in the slot, a null slot, and a table too short.
	PClass *base = Derive(true, {.Tag = "base"}, {});
	PClass *null = Derive(true, {.Tag = "null"}, {});
	null->VirtualTable[SlotOf("WorldTick")] = nullptr;
	PClass *shorter = Derive(true, {.Tag = "short"}, {});
	// Resizing to the slot's index leaves the table one entry short of WorldTick.
	shorter->VirtualTable.Resize(SlotOf("WorldTick"));
	for (PClass *cls : {base, null, shorter})
		ASSERT_TRUE(E_RegisterHandler(Create(cls)));
	E_WorldTick();
	EXPECT_TRUE(Log.empty());
	// None of the three is called, and none is unregistered for it.
	EXPECT_EQ(ListTags().size(), 3u);
}

event_t Event(int type, int subtype, int data1 = 0, int data2 = 0, int data3 = 0, int x = 0, int y = 0)
{
	// type and subtype narrow to uint8_t and the data fields to int16_t, so values such as 0x141
	// and -2 pass unchanged while x and y stay int.
	return {uint8_t(type), uint8_t(subtype), int16_t(data1), int16_t(data2), int16_t(data3), x, y};
}

TEST_F(EventDispatchTest, InputGoesBackToFrontAndStopsWhereItIsEaten)
{
	// Handler 2 eats input; input walks from last to first, so handler 1 never sees the key and
	// E_Responder returns true.
	TwoHandlers({}, {.Tag = "2", .Eat = true});
	const event_t key = Event(EV_KeyDown, 0, 65, 97);
	EXPECT_TRUE(E_Responder(&key));
	EXPECT_EQ(Log, std::vector<std::string>{"2:InputProcess 1 65 'A' 97 0,0"});

	// A GUI event reaches no handler while none is a UI processor.
	Log.clear();
	const event_t gui = Event(EV_GUI_Event, EV_GUI_KeyDown, 65);
	// GUI events go only to UI processors, so with none E_Responder returns false and nothing is
	// logged.
	EXPECT_FALSE(E_Responder(&gui));
	EXPECT_TRUE(Log.empty());
	EXPECT_FALSE(E_CheckUiProcessors());
}

TEST_F(EventDispatchTest, UiProcessorsTakeGuiEventsAndMouseMotion)
{
	TwoHandlers({.Tag = "1", .UiProcessor = true, .RequireMouse = true});
	EXPECT_TRUE(E_CheckUiProcessors());
	EXPECT_TRUE(E_CheckRequireMouse());

	const event_t gui = Event(EV_GUI_Event, EV_GUI_Char, 'x', 1);
	EXPECT_FALSE(E_Responder(&gui));
	// Only the UI processor gets UiProcess; for EV_GUI_Char a nonzero data2 sets IsAlt, and the
	// event is not reported as taken.
	EXPECT_EQ(Log, std::vector<std::string>{"1:UiProcess 4 'x' 120 0,0 --A"});

	// Nobody eats the motion, yet it is taken while a UI processor exists.
	Log.clear();
	const event_t motion = Event(EV_Mouse, 0, 0, 0, 0, 5, -3);
	EXPECT_TRUE(E_Responder(&motion));
	// Mouse motion goes to InputProcess of both handlers, last first, with x and y as the
	// position.
	EXPECT_EQ(Log, (std::vector<std::string>{"2:InputProcess 3 0 '' 0 5,-3", "1:InputProcess 3 0 '' 0 5,-3"}));
}

TEST_F(EventDispatchTest, InputRecordsFromEveryKindOfEvent)
{
	// KeyString is the low byte of data1 (0x141 gives 'A', -2 gives '\xfe'); data3 carries Shift
	// 1, Ctrl 2 and Alt 4 for key and button events but not for EV_GUI_Char; buttons take the
	// position from data1 and data2; an unknown subtype leaves all zero.
	struct UiCase
	{
		event_t Ev;
		const char *Expected;
	} uiCases[] = {
	    {Event(EV_GUI_Event, EV_GUI_KeyDown, 0x141, 0, 5), "321 'A' 321 0,0 S-A"},
	    {Event(EV_GUI_Event, EV_GUI_KeyRepeat, -2, 0, 2), "-2 '\xfe' -2 0,0 -C-"},
	    {Event(EV_GUI_Event, EV_GUI_KeyUp, 'q', 0, 7), "113 'q' 113 0,0 SCA"},
	    {Event(EV_GUI_Event, EV_GUI_Char, 'z', 0, 7), "122 'z' 122 0,0 ---"},
	    {Event(EV_GUI_Event, EV_GUI_LButtonDown, 40, 50, 1), "0 '' 0 40,50 S--"},
	    {Event(EV_GUI_Event, 0, 40, 50, 7), "0 '' 0 0,0 ---"},
	};
	for (const UiCase &c : uiCases)
	{
		FUiEvent e(&c.Ev);
		EXPECT_EQ(e.Type, c.Ev.subtype);
		std::string text = std::to_string(e.KeyChar) + " '" + e.KeyString.GetChars() + "' " +
		                   std::to_string(e.KeyChar) + " " + std::to_string(e.MouseX) + "," +
		                   std::to_string(e.MouseY) + " " + (e.IsShift ? "S" : "-") + (e.IsCtrl ? "C" : "-") +
		                   (e.IsAlt ? "A" : "-");
		EXPECT_EQ(text, c.Expected) << int(c.Ev.subtype);
	}

	// Keys take KeyScan from data1, KeyChar from data2 and KeyString from the low byte of data1
	// (0x161 gives "a"); mouse events take only x and y; other types give zeros.
	struct InputCase
	{
		event_t Ev;
		std::vector<int> Numbers; // KeyScan, KeyChar, MouseX, MouseY
		const char *KeyString;
	} inputCases[] = {
	    {Event(EV_KeyDown, 0, 0x161, 'a'), {0x161, 'a', 0, 0}, "a"},
	    {Event(EV_KeyUp, 0, -1, -7), {-1, -7, 0, 0}, "\xff"},
	    {Event(EV_Mouse, 0, 9, 9, 9, 12, -4), {0, 0, 12, -4}, ""},
	    {Event(EV_DeviceChange, 0, 9, 9), {0, 0, 0, 0}, ""},
	};
	for (const InputCase &c : inputCases)
	{
		FInputEvent e(&c.Ev);
		EXPECT_EQ(e.Type, c.Ev.type);
		EXPECT_EQ((std::vector<int>{e.KeyScan, e.KeyChar, e.MouseX, e.MouseY}), c.Numbers) << int(c.Ev.type);
		EXPECT_STREQ(e.KeyString.GetChars(), c.KeyString);
	}
}

// A compiled script override, built as the compiler builds one, that eats
// every key.
TEST_F(EventDispatchTest, AScriptOverrideRunsThroughTheMachine)
{
	PClass *cls = Derive(true, {.Tag = "script"}, {});
	FAsmFunction source;
	// The override returns 1 at once, so every key offered through InputProcess counts as eaten.
	source.Code = {AsmBC(OP_RETI, FINAL, 1)};
	source.NumArgs = 2;
	source.NumRegA = 2;
	source.Name = "InputProcess";
	cls->VirtualTable[SlotOf("InputProcess")] = Assemble(source);
	ASSERT_TRUE(E_RegisterHandler(Create(cls)));
	const event_t key = Event(EV_KeyDown, 0, 65);
	EXPECT_TRUE(E_Responder(&key));
	const event_t gui = Event(EV_GUI_Event, EV_GUI_KeyDown, 65);
	// The GUI event is refused because this handler is not a UI processor, even though its
	// override would eat it.
	EXPECT_FALSE(E_Responder(&gui));
}

} // namespace

namespace
{

// Scripts reach the records' members by the registered field records, in
// declaration order, at the members' own offsets and sizes.
TEST(EventRecordFields, EveryRecordRegistersItsMembers)
{
	struct Case
	{
		const char *ClassName;
		std::vector<std::string> Fields;
		size_t Size;
	} cases[] = {
	    {"FRenderEvent", {"ViewPos", "ViewAngle", "ViewPitch", "ViewRoll", "FracTic", "Camera"}, sizeof(FRenderEvent)},
	    {"FWorldEvent",
	        {"IsSaveGame", "IsReopen", "Thing", "Inflictor", "DamageSource", "Damage", "DamageType", "DamageFlags",
	            "DamageAngle"},
	        sizeof(FWorldEvent)},
	    {"FPlayerEvent", {"PlayerNumber", "IsReturn"}, sizeof(FPlayerEvent)},
	    {"FUiEvent", {"Type", "KeyString", "KeyChar", "MouseX", "MouseY", "IsShift", "IsCtrl", "IsAlt"},
	        sizeof(FUiEvent)},
	    {"FInputEvent", {"Type", "KeyScan", "KeyString", "KeyChar", "MouseX", "MouseY"}, sizeof(FInputEvent)},
	    {"FConsoleEvent", {"Player", "Name", "Args", "IsManual"}, sizeof(FConsoleEvent)},
	    {"AInputEventData", {"type", "subtype", "data1", "data2", "data3", "x", "y"}, sizeof(event_t)},
	    {"DStaticEventHandler", {"Order", "IsUiProcessor", "RequireMouse"}, sizeof(DStaticEventHandler)},
	};
	for (const Case &c : cases)
	{
		std::vector<const FieldDesc *> found;
		// Scans the whole registration table, skipping null entries, for this class's field
		// records.
		for (const FieldDesc *const *rec = FRegHead; rec < FRegTail; rec++)
		{
			if (*rec != nullptr && strcmp((*rec)->ClassName, c.ClassName) == 0)
				found.push_back(*rec);
		}
		// Sorting by offset and comparing with the declared list checks that the offsets ascend in
		// declaration order.
		std::sort(found.begin(), found.end(),
		    [](const FieldDesc *a, const FieldDesc *b) { return a->FieldOffset < b->FieldOffset; });
		std::vector<std::string> names;
		for (const FieldDesc *f : found)
		{
			names.push_back(f->FieldName);
			// Each field must end within the record's size; AInputEventData is measured against
			// event_t.
			EXPECT_LE(f->FieldOffset + f->FieldSize, c.Size) << c.ClassName << "." << f->FieldName;
		}
		EXPECT_EQ(names, c.Fields) << c.ClassName;
	}
}

} // namespace
