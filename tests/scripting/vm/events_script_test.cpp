// Event handlers written in YScript against the engine archive's own
// declarations: the compiled overrides sit in the slots that the callback
// lookup finds in StaticEventHandler's table, read the records through the
// declared fields, and are created from the game's list.

#include "../frontends/yscript/ycc_compiler_testing.h"

#include <cstring>
#include <string>

#include "core/i_error.h"
#include "platform/d_event.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/events.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmvirtual.h"
#include "support/archive_builder.h"
#include "support/event_callback_slots.h"
#include "support/native_records.h"
#include "support/program_runner.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

constexpr const char *Script = "version \"2.4\"\n"
                               "class ScriptCounter : StaticEventHandler\n"
                               "{\n"
                               "\tint spawned;\n"
                               "\tint ticks;\n"
                               "\tint console;\n"
                               "\tActor last;\n"
                               "\toverride void OnRegister() { Order = 4; IsUiProcessor = true; }\n"
                               "\toverride void WorldThingSpawned(WorldEvent e) { spawned++; last = e.Thing; }\n"
                               "\toverride void WorldTick() { ticks++; }\n"
                               "\toverride bool InputProcess(InputEvent e) { return e.KeyScan == 30 && spawned > 0; }\n"
                               "\toverride void NetworkProcess(ConsoleEvent e)\n"
                               "\t{\n"
                               "\t\tconsole = e.Player * 10000 + e.Args[0] * 100 + e.Args[2] + (e.IsManual ? 1000 : 0);\n"
                               "\t}\n"
                               "}\n"
                               "class EarlyCounter : StaticEventHandler\n"
                               "{\n"
                               "\toverride void OnRegister() { Order = 1; }\n"
                               "}\n"
                               // A map handler: the game's list makes none at start-up.
                               "class LevelCounter : EventHandler\n"
                               "{\n"
                               "\tint ticks;\n"
                               "\toverride void WorldTick() { ticks++; }\n"
                               "}\n";

class EventScriptTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		Dir.Write("handlers.wad", "");
		LoadScriptArchive(Dir, "handlers.wad", Script, Error, Printed);
	}
	void TearDown() override
	{
		E_Shutdown(false);
		E_Shutdown(true);
		gameinfo.EventHandlers.Clear();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	FEventCallbackSlotsScope CallbackSlots;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(EventScriptTest, ScriptHandlersFromTheGamesListHearTheEngine)
{
	ASSERT_EQ(Error, "") << Printed;
	for (const char *name : {"LevelCounter", "NoSuchHandler", "ScriptCounter", "EarlyCounter"})
		gameinfo.EventHandlers.Push(name);
	E_InitStaticHandlers(false);

	// The two static ones, ordered by what their scripts set on registering.
	DStaticEventHandler *first = E_FirstEventHandler;
	ASSERT_NE(first, nullptr);
	ASSERT_NE(first->next, nullptr);
	EXPECT_EQ(first->GetClass(), PClass::FindClass(FName("EarlyCounter")));
	DStaticEventHandler *counter = first->next;
	EXPECT_EQ(counter->GetClass(), PClass::FindClass(FName("ScriptCounter")));
	EXPECT_EQ(counter->next, nullptr);
	EXPECT_EQ(E_LastEventHandler, counter);
	EXPECT_EQ(counter->Order, 4);
	EXPECT_TRUE(counter->IsUiProcessor);
	EXPECT_TRUE(counter->ObjFlags & ObjTransient);

	DObject *thing = RUNTIME_CLASS(DObject)->CreateNew();
	thing->ObjFlags |= ObjBegunPlay;
	E_WorldThingSpawned(reinterpret_cast<AActor *>(thing));
	E_WorldTick();
	E_WorldTick();
	EXPECT_EQ(Field<int>(counter, "spawned"), 1);
	EXPECT_EQ(Field<DObject *>(counter, "last"), thing);
	EXPECT_EQ(Field<int>(counter, "ticks"), 2);

	// A UI processor is offered GUI events only; other input through its
	// input callback, eaten when the script says so.
	event_t key = {};
	key.type = EV_KeyDown;
	key.data1 = 30;
	EXPECT_TRUE(E_Responder(&key));
	key.data1 = 31;
	EXPECT_FALSE(E_Responder(&key));

	E_Console(2, "tally", 7, 8, 9, true);
	EXPECT_EQ(Field<int>(counter, "console"), 21709);
	// A console event goes to ConsoleProcess, which it does not override.
	E_Console(-1, "tally", 1, 2, 3, false);
	EXPECT_EQ(Field<int>(counter, "console"), 21709);
	thing->Destroy();
}

// The slots the notifications call are those the archive's declarations
// numbered: each callback is a virtual of StaticEventHandler itself, and a
// class that overrides nothing keeps the base natives there.
TEST_F(EventScriptTest, EveryCallbackIsAVirtualOfTheArchivesHandlerClass)
{
	ASSERT_EQ(Error, "") << Printed;
	PClass *base = PClass::FindClass(FName("StaticEventHandler"));
	ASSERT_EQ(base, RUNTIME_CLASS(DStaticEventHandler));
	PClass *early = PClass::FindClass(FName("EarlyCounter"));
	ASSERT_NE(early, nullptr);
	const char *const names[] = {
#define EVENT_NAME(name) #name,
	    EVENT_CALLBACKS(EVENT_NAME)
#undef EVENT_NAME
	};
	for (const char *name : names)
	{
		const int slot = GetVirtualIndex(base, name);
		ASSERT_GE(slot, 0) << name;
		ASSERT_LT(unsigned(slot), early->VirtualTable.Size()) << name;
		VMFunction *inherited = early->VirtualTable[slot];
		if (strcmp(name, "OnRegister") == 0)
			EXPECT_NE(inherited, base->VirtualTable[slot]) << name;
		else
			EXPECT_EQ(inherited, base->VirtualTable[slot]) << name;
		EXPECT_NE(dynamic_cast<VMNativeFunction *>(base->VirtualTable[slot]), nullptr) << name;
	}
}

} // namespace
