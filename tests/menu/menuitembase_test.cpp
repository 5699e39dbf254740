// Menu items from native code: the value calls that reach an item's script
// virtuals, the lookup of an option line by action, and the six factories
// of the engine archive's item classes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "objects/dobjgc.h"
#include "support/menu_harness.h"
#include "video/v_font.h"

namespace
{

class MenuItemTest : public ::testing::Test
{
protected:
	// Each test needs the harness's script classes to have compiled; on a compile error the test
	// stops and shows what the compiler printed.
	void SetUp() override { ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted; }

	// The first item of option menu "Values", made from its MENUDEF line.
	DMenuItemBase *ValuesItem(const char *line)
	{
		// The single item line is wrapped in an option menu named Values, so ReadMenus builds a
		// menu with one item; an empty string from ReadMenus means the read succeeded.
		std::string text = std::string("OptionMenu Values { ") + line + " }";
		EXPECT_EQ(Menus.ReadMenus("", text), "");
		auto *desc = dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find("Values"));
		EXPECT_NE(desc, nullptr);
		EXPECT_EQ(desc->mItems.Size(), 1u);
		return desc->mItems[0];
	}

	// Looks a script-declared field up by name and reads it as T, so the caller must name the type
	// the script gives that field.
	template<class T> static T &Field(DObject *obj, const char *name)
	{
		return *static_cast<T *>(obj->ScriptVar(FName(name), nullptr));
	}

	FMenuHarness Menus;
};

// The TestValues item records the index of each value call in lastindex and counts activations in
// activated, so each check shows that the native call reached the script.
TEST_F(MenuItemTest, ValueCallsReachTheScript)
{
	DMenuItemBase *item = ValuesItem("TestValues \"first\", 12, 5");

	EXPECT_TRUE(item->Activate());
	EXPECT_EQ(Field<int>(item, "activated"), 1);

	// GetValue below returns the -40 stored here although it asks for another index, so the item
	// keeps one value for all indexes.
	EXPECT_TRUE(item->SetValue(3, -40));
	EXPECT_EQ(Field<int>(item, "lastindex"), 3);
	int value = 0;
	EXPECT_TRUE(item->GetValue(4, &value));
	EXPECT_EQ(value, -40);
	EXPECT_EQ(Field<int>(item, "lastindex"), 4);

	// The index goes to the script unchanged, whatever its size.
	EXPECT_TRUE(item->SetString(0x11001, "second"));
	EXPECT_EQ(Field<int>(item, "lastindex"), 0x11001);
	char buffer[16];
	memset(buffer, 'x', sizeof(buffer));
	// The buffer is first filled with 'x' so that any byte GetString leaves untouched shows up in
	// the loop below.
	EXPECT_TRUE(item->GetString(2, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "second");
	// The rest of the buffer is zeroed.
	for (size_t i = strlen("second"); i < sizeof(buffer); i++)
		EXPECT_EQ(buffer[i], '\0') << i;
}

// The script's result is stored whatever it answered; the answer is the bool.
TEST_F(MenuItemTest, FalseAnswersStillGiveTheirValues)
{
	// This line ends in 0 and every call answers false, while the lines ending in 5 and in 1 in
	// the other tests answer true.
	DMenuItemBase *item = ValuesItem("TestValues \"kept\", 77, 0");
	int value = 0;
	// The 77 from the line's second word is written even though the call answers false.
	EXPECT_FALSE(item->GetValue(1, &value));
	EXPECT_EQ(value, 77);
	char buffer[8] = {};
	EXPECT_FALSE(item->GetString(1, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "kept");
	EXPECT_FALSE(item->Activate());
	EXPECT_FALSE(item->SetValue(0, 1));
	EXPECT_FALSE(item->SetString(0, "x"));
}

TEST_F(MenuItemTest, GetStringCutsToTheBuffer)
{
	// Each case gives the stored text, the buffer length passed to GetString, and what the buffer
	// must then hold.
	struct Case
	{
		const char *text;
		int length;
		const char *expected;
	};
	// The copy keeps room for the terminator, so a length of n holds at most n-1 characters: 8 for
	// "abcdefgh" gives "abcdefg", and 1 gives only the terminator.
	const Case cases[] = {
	    {"abcdefgh", 9, "abcdefgh"},
	    {"abcdefgh", 8, "abcdefg"}, // exactly the buffer's length: cut by one
	    {"abcdefgh", 1, ""},
	    {"", 4, ""},
	};
	for (const Case &c : cases)
	{
		DMenuItemBase *item = ValuesItem((std::string("TestValues \"") + c.text + "\", 0, 1").c_str());
		char buffer[16];
		memset(buffer, 'x', sizeof(buffer));
		EXPECT_TRUE(item->GetString(0, buffer, c.length)) << c.text;
		EXPECT_STREQ(buffer, c.expected) << c.text << " " << c.length;
		// buffer[c.length] is the first byte outside the length given, and it must still be 'x';
		// every length is below 16, so that byte lies inside the array.
		EXPECT_EQ(buffer[c.length], 'x') << "wrote past the buffer";
	}
}

TEST_F(MenuItemTest, GetItemFindsTheFirstLineOfAnAction)
{
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu Empty { }\n"
	                              "OptionMenu Two { TestBare\n TestOptional \"a\"\n TestOptional \"b\"\n }"),
	    "");
	auto *empty = dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find("Empty"));
	auto *two = dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find("Two"));
	ASSERT_NE(empty, nullptr);
	ASSERT_NE(two, nullptr);
	// A menu without items has nothing to match, so the lookup gives null.
	EXPECT_EQ(empty->GetItem(FName("res_0")), nullptr);

	// Items 1 and 2 get the same action, so the lookup must return the earlier one.
	two->mItems[1]->mAction = FName("res_0");
	two->mItems[2]->mAction = FName("res_0");
	EXPECT_EQ(two->GetItem(FName("res_0")), two->mItems[1]);
	// No item has this action, so the lookup gives null.
	EXPECT_EQ(two->GetItem(FName("res_1")), nullptr);
}

// Each factory passes its arguments in its class's order; the engine
// archive's classes store them.
TEST_F(MenuItemTest, FactoriesPassTheirArguments)
{
	struct Case
	{
		DMenuItemBase *item;
		const char *classname;
		std::string fields;
	};
	// The dumps below show these pointer fields only as "pointer", so the check is only that they
	// were stored.
	auto *bindings = reinterpret_cast<FKeyBindings *>(&Menus);
	auto *joystick = reinterpret_cast<IJoystickConfig *>(&Menus);
	// The expected mcolor and mcolorselected numbers below are the packed 32-bit values of these
	// two entries.
	const PalEntry red = {0x10, 0x20, 0xff, 0};
	const PalEntry blue = {0xff, 0x20, 0x10, 0};
	// Each item is built when the array is made, and each expected dump begins with a space and
	// lists the fields that class stores, in order.
	const Case cases[] = {
	    {CreateOptionMenuItemStaticText("Heading", true), "OptionMenuItemStaticText",
	        " mlabel=\"Heading\" mheader=1"},
	    {CreateOptionMenuItemStaticText("Plain", false), "OptionMenuItemStaticText", " mlabel=\"Plain\" mheader=0"},
	    {CreateOptionMenuItemJoyConfigMenu("Pad 1", joystick), "OptionMenuItemJoyConfigMenu",
	        " mlabel=\"Pad 1\" mjoy=pointer"},
	    {CreateOptionMenuItemSubmenu("Sounds", FName("SoundOptions"), 3), "OptionMenuItemSubmenu",
	        " mlabel=\"Sounds\" mparam=3"},
	    {CreateOptionMenuItemControl("Fire", FName("+attack"), bindings), "OptionMenuItemControlBase",
	        " mlabel=\"Fire\" mbindings=pointer"},
	    {CreateListMenuItemPatch(12.5, -4, 18, 'n', Menus.Patch, FName("NewGame"), 2), "ListMenuItemPatchItem",
	        " mheight=18 mtexture=" + std::to_string(Menus.Patch.GetIndex()) + " mhotkey=\"n\" mparam=2"},
	    {CreateListMenuItemText(1, 2, 16, 'q', "Quit", &Menus.Font, red, blue, FName("QuitMenu"), -1),
	        "ListMenuItemTextItem",
	        " mheight=16 mhotkey=\"q\" mtext=\"Quit\" mfont=pointer mcolor=" + std::to_string(int(0x00ff2010)) +
	            " mcolorselected=" + std::to_string(int(0x001020ff)) + " mparam=-1"},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(c.item, nullptr);
		EXPECT_STREQ(c.item->GetClass()->TypeIdent.GetChars(), c.classname);
		EXPECT_EQ(DumpItemFields(c.item), c.fields) << c.classname;
	}
	// Fields outside the dump are checked on the base item: the action name, x and y from the
	// patch factory's first two arguments, and y from the text factory's second argument.
	EXPECT_EQ(cases[3].item->mAction, FName("SoundOptions"));
	EXPECT_EQ(cases[4].item->mAction, FName("+attack"));
	EXPECT_EQ(cases[5].item->mAction, FName("NewGame"));
	EXPECT_EQ(cases[5].item->mXpos, 12.5);
	EXPECT_EQ(cases[5].item->mYpos, -4);
	EXPECT_EQ(cases[6].item->mAction, FName("QuitMenu"));
	EXPECT_EQ(cases[6].item->mYpos, 2);
}

// Without the script declarations there is no slot to call: every call
// answers false and leaves its output alone.
TEST(MenuItemWithoutScripts, CallsAnswerFalse)
{
	// Together these scopes start the menu classes without the scripted test classes, so no script
	// virtual is declared for any call to use.
	FMenuClassesStarted started;
	FScriptedClassesScope classes;
	// The item is made directly because, as the next test shows, a factory throws in this setup.
	auto *item = new DMenuItemBase;
	int value = 55;
	char buffer[4] = {'a', 'b', 'c', '\0'};
	EXPECT_FALSE(item->Activate());
	EXPECT_FALSE(item->SetValue(0, 1));
	EXPECT_FALSE(item->SetString(0, "x"));
	EXPECT_FALSE(item->GetValue(0, &value));
	// The value and the buffer keep what they held before, so a call without a slot writes
	// nothing.
	EXPECT_EQ(value, 55);
	EXPECT_FALSE(item->GetString(0, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "abc");
	// Destroy followed by a full collection frees the item before the scopes close.
	item->Destroy();
	GC::FullGC();
}

TEST(MenuItemWithoutScripts, AMissingFactoryClassIsAnError)
{
	FMenuClassesStarted started;
	FScriptedClassesScope classes;
	// A factory whose class or Init is missing throws CRecoverableError, so reaching FAIL means it
	// returned instead.
	try
	{
		CreateOptionMenuItemStaticText("x", false);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Menu item class OptionMenuItemStaticText or its Init method not found");
	}
}

} // namespace
