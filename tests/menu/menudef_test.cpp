// The MENUDEF reader: descriptors of list and option menus, the defaults
// blocks, extending and replacing menus, conditional blocks, the option
// menu settings, the collector's view of what was read, and the errors that
// end a reading.

#include <gtest/gtest.h>

#include <string>

#include "core/sc_man.h"
#include "menu/menu.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "menu/optionvalues.h"
#include "menu/savegamemanager.h"
#include "objects/dobjgc.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "support/menu_harness.h"
#include "video/gi.h"
#include "video/v_textcolors.h"

namespace
{

// Objects of that class or a class derived from it that the collector
// still holds and that are not destroyed.
int LiveObjects(PClass *cls)
{
	// Walks the collector's object list from GC::Root through NextObject. Objects of cls or a
	// subclass are counted unless flagged destroyed.
	int count = 0;
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (!(obj->ObjFlags & ObjDestroyed) && obj->IsKindOf(cls))
			count++;
	}
	return count;
}

std::string Range(const char *name)
{
	// The font colour range of that name as text, for building expected dump lines.
	return std::to_string(V_FindFontColor(FName(name)));
}

class MenuDefTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The harness compiles the scripts when it is built. Every test starts with game type
		// Yelk, which ifgame(yelk) in Conditions relies on.
		ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted;
		gameinfo.gametype = GAME_Yelk;
	}

	static DOptionMenuDescriptor *Option(const char *name)
	{
		// Null when the name has no descriptor or the descriptor is no option menu; Labels reports
		// that as "no menu".
		return dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find(name));
	}
	static DListMenuDescriptor *List(const char *name)
	{
		return dyn_cast<DListMenuDescriptor>(FMenuHarness::Find(name));
	}
	// The labels of the items of an option menu, space-separated.
	static std::string Labels(const char *name)
	{
		// Each item's label script field, followed by a space, so items labelled a, b and c read
		// "a b c ".
		DOptionMenuDescriptor *desc = Option(name);
		if (desc == nullptr)
			return "no menu";
		std::string out;
		for (DMenuItemBase *item : desc->mItems)
			out += std::string(static_cast<FString *>(item->ScriptVar(FName("label"), nullptr))->GetChars()) + " ";
		return out;
	}
	int CallReader(const char *func)
	{
		// Looks up a TestOptionReader function by name and runs it with no arguments and one int
		// result; result stays -1 if nothing is written.
		auto *sym = dyn_cast<PFunction>(
		    PClass::FindClass("TestOptionReader")->TypeSymbols.FindSymbol(FName(func), false));
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(sym->VariantList[0].Impl, nullptr, 0, &ret, 1);
		return result;
	}

	FMenuHarness Menus;
};

TEST_F(MenuDefTest, NewDescriptorsStartEmpty)
{
	// A fresh descriptor has no name, an empty netgame message and no class. Option and list
	// descriptors start with no items, and option menus with mDrawTop 0.
	auto *desc = new DMenuDescriptor;
	EXPECT_EQ(desc->mMenuName, NAME_None);
	EXPECT_STREQ(desc->mNetgameMessage.GetChars(), "");
	EXPECT_EQ(desc->mClass, nullptr);
	auto *option = new DOptionMenuDescriptor;
	EXPECT_EQ(option->mDrawTop, 0);
	EXPECT_EQ(option->mItems.Size(), 0u);
	auto *list = new DListMenuDescriptor;
	EXPECT_EQ(list->mItems.Size(), 0u);
}

// Every native field record has a script declaration at this build's
// offset and size, and scripts read the settings through their global.
TEST_F(MenuDefTest, NativeFieldsAreSeenByScripts)
{
	struct Count
	{
		const char *record;
		const char *scriptclass;
		int fields;
	};
	// Records per native class, with the script type that declares them. found must equal these
	// totals, so adding or dropping a record changes the count and fails.
	const Count counts[] = {
	    {"DMenuDescriptor", "MenuDescriptor", 3},
	    {"DListMenuDescriptor", "ListMenuDescriptor", 16},
	    {"DOptionMenuDescriptor", "OptionMenuDescriptor", 9},
	    {"DMenuItemBase", "MenuItemBase", 4},
	    {"_FOptionMenuSettings", "FOptionMenuSettings", 8},
	};
	for (const Count &count : counts)
	{
		int found = 0;
		// The records lie between FRegHead and FRegTail; null slots are skipped.
		for (const FieldDesc *const *record = FRegHead; record < FRegTail; record++)
		{
			if (*record == nullptr || strcmp((*record)->ClassName, count.record) != 0)
				continue;
			found++;
			// The settings are a struct, the others classes.
			PStruct *type = PClass::FindClass(count.scriptclass);
			if (type == nullptr)
				type = NewStruct(FName(count.scriptclass), nullptr);
			auto *field = dyn_cast<PField>(type->TypeSymbols.FindSymbol(FName((*record)->FieldName), false));
			ASSERT_NE(field, nullptr) << count.scriptclass << "." << (*record)->FieldName;
			// Script offset and size must equal the native ones, so scripts read exactly the bytes
			// the engine writes.
			EXPECT_EQ(field->FieldOffset, (*record)->FieldOffset) << (*record)->FieldName;
			EXPECT_EQ(field->FieldType->Size, (*record)->FieldSize) << (*record)->FieldName;
		}
		EXPECT_EQ(found, count.fields) << count.record;
	}

	// Values written to the native settings global are what the script functions return.
	OptionSettings.mLinespacing = 13;
	OptionSettings.mTitleColor = 4;
	EXPECT_EQ(CallReader("Linespacing"), 13);
	EXPECT_EQ(CallReader("TitleColor"), 4);
}

TEST_F(MenuDefTest, ListMenuKeywords)
{
	// The single Position line places the item at 40,60.5, then moves the position down by the
	// Linespacing of 16, so mPos reads 40,76.5. With its one selectable item, mSelectedItem is 0,
	// against -1 for the item-less menus in DefaultsCarryForward.
	ASSERT_EQ(Menus.ReadMenus("", "ListMenu \"Main\"\n{\n"
	                              "Class TestListMenu\n"
	                              "Selector \"MSELECT\", -5, 3.5\n"
	                              "Linespacing 16\n"
	                              "Position 40, 60.5\n"
	                              "Centermenu\n"
	                              "MouseWindow 10, 300\n"
	                              "Font \"HudTestFont\", Gold, Red\n"
	                              "NetgameMessage \"Not now\"\n"
	                              "TestSelectable \"go\"\n"
	                              "}\n"),
	    "");
	EXPECT_EQ(DumpDescriptor(FMenuHarness::Find("Main")),
	    "ListMenuDescriptor Main\n"
	    "mNetgameMessage=\"Not now\"\n"
	    "mClass=TestListMenu\n"
	    "mSelectedItem=0\n"
	    "mSelectOfs=-5,3.5\n"
	    "mSelector=" + std::to_string(Menus.Selector.GetIndex()) + "\n"
	    "mDisplayTop=0\n"
	    "mPos=40,76.5\n"
	    "mWindow=10,300\n"
	    "mLinespacing=16\n"
	    "mAutoselect=-1\n"
	    "mFont=HudTestFont\n"
	    "mFontColor=" + Range("Gold") + "," + Range("Red") + "\n"
	    "mCenter=1\n"
	    "item ListMenuItemTestSelectable action=None pos=40,60.5 desc=ListMenuDescriptor text=\"go\"\n");
}

TEST_F(MenuDefTest, OptionMenuKeywords)
{
	// Position -20, DefaultSelection 2 and ScrollTop 3 land in mPosition, mSelectedItem and
	// mScrollTop. mDrawTop and mScrollPos stay 0. TestBare takes no arguments and its init ran
	// once, hence called=1.
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu Opts\n{\n"
	                              "Class TestOptionMenu\n"
	                              "Title \"Options\"\n"
	                              "Position -20\n"
	                              "DefaultSelection 2\n"
	                              "ScrollTop 3\n"
	                              "Indent 150\n"
	                              "TestBare\n"
	                              "}\n"),
	    "");
	EXPECT_EQ(DumpDescriptor(FMenuHarness::Find("Opts")),
	    "OptionMenuDescriptor Opts\n"
	    "mNetgameMessage=\"\"\n"
	    "mClass=TestOptionMenu\n"
	    "mTitle=\"Options\"\n"
	    "mSelectedItem=2\n"
	    "mDrawTop=0\n"
	    "mScrollTop=3\n"
	    "mScrollPos=0\n"
	    "mIndent=150\n"
	    "mPosition=-20\n"
	    "mDontDim=0\n"
	    "item OptionMenuItemTestBare action=None pos=0,0 mlabel=\"\" called=1\n");
}

// The defaults blocks change the menus after them, in their lump and in
// later lumps, and never the ones before them.
TEST_F(MenuDefTest, DefaultsCarryForward)
{
	// The engine lump is empty. The defaults sit in the middle of the second lump, and the third
	// lump holds Later and OptLater.
	ASSERT_EQ(Menus.ReadMenus("",
	              "ListMenu Before {}\n"
	              "OptionMenu OptBefore {}\n"
	              "DefaultListMenu { Class TestListMenu Position 5, 6 Linespacing 9 Font \"HudTestFont\", Gold\n"
	              "  Selector MSELECT, 1, 2 NetgameMessage \"Busy\" MouseWindow 3, 4 Centermenu }\n"
	              "DefaultOptionMenu { Class TestOptionMenu Position 7 ScrollTop 8 Indent 9 Title \"T\" }\n"
	              "ListMenu After {}\n"
	              "OptionMenu OptAfter {}\n",
	              "ListMenu Later {}\nOptionMenu OptLater {}\n"),
	    "");
	EXPECT_EQ(DefaultListMenuClass, PClass::FindClass("TestListMenu"));
	EXPECT_EQ(DefaultOptionMenuClass, PClass::FindClass("TestOptionMenu"));

	// Before is read ahead of the defaults: zero position, no font, the 11,11 colours that an
	// unknown range also gives in FontKeyword, and no selector.
	const std::string before = DumpDescriptor(List("Before"));
	EXPECT_NE(before.find("mPos=0,0\n"), std::string::npos) << before;
	EXPECT_NE(before.find("mFont=null\nmFontColor=11,11\n"), std::string::npos) << before;
	EXPECT_NE(before.find("mSelector=-1\n"), std::string::npos) << before;
	for (const char *name : {"After", "Later"})
	{
		DListMenuDescriptor *desc = List(name);
		ASSERT_NE(desc, nullptr) << name;
		// After and Later take position, spacing, font, selector and its offsets, and netgame
		// message from the defaults; the single colour fills both ranges. Class, mouse window and
		// Centermenu are not copied into the descriptor, and with no items nothing is selected.
		EXPECT_EQ(DumpDescriptor(desc),
		    "ListMenuDescriptor " + std::string(name) + "\n"
		    "mNetgameMessage=\"Busy\"\n"
		    "mClass=null\n"
		    "mSelectedItem=-1\n"
		    "mSelectOfs=1,2\n"
		    "mSelector=" + std::to_string(Menus.Selector.GetIndex()) + "\n"
		    "mDisplayTop=0\n"
		    "mPos=5,6\n"
		    "mWindow=0,0\n"
		    "mLinespacing=9\n"
		    "mAutoselect=-1\n"
		    "mFont=HudTestFont\n"
		    "mFontColor=" + Range("Gold") + "," + Range("Gold") + "\n"
		    "mCenter=0\n");
	}
	// For option menus the defaults carry position, scroll top and indent, but neither title nor
	// class.
	EXPECT_EQ(Option("OptBefore")->mPosition, 0);
	for (const char *name : {"OptAfter", "OptLater"})
	{
		DOptionMenuDescriptor *desc = Option(name);
		ASSERT_NE(desc, nullptr) << name;
		EXPECT_EQ(desc->mPosition, 7) << name;
		EXPECT_EQ(desc->mScrollTop, 8) << name;
		EXPECT_EQ(desc->mIndent, 9) << name;
		EXPECT_STREQ(desc->mTitle.GetChars(), "") << name;
		EXPECT_EQ(desc->mClass, nullptr) << name;
		EXPECT_EQ(desc->mSelectedItem, -1) << name;
	}
}

TEST_F(MenuDefTest, TheDefaultsHoldNoItems)
{
	// Any item inside either kind of defaults block ends the process with code 255 and this
	// message.
	EXPECT_EXIT(Menus.ReadMenus("", "DefaultOptionMenu { TestBare }"), testing::ExitedWithCode(255),
	    "You cannot add menu items to the menu default settings.");
	EXPECT_EXIT(Menus.ReadMenus("", "DefaultListMenu { TestStatic \"x\" }"), testing::ExitedWithCode(255),
	    "You cannot add menu items to the menu default settings.");
}

TEST_F(MenuDefTest, MenusAreExtendedAndReplaced)
{
	struct Case
	{
		const char *engine, *base, *mod;
		const char *labels;     // of option menu O, or the class of what O is
		const char *printed;
		const char *error;
	};
	// Each row reads the engine, base and mod lumps, in that order, into one table of menus.
	const Case cases[] = {
	    // Extending appends and overwrites settings.
	    {"OptionMenu ReplacedMenu { Title \"A\" TestOptional \"a\" }", "AddOptionMenu ReplacedMenu { Title \"B\" TestOptional \"b\" }",
	        "AddOptionMenu ReplacedMenu { TestOptional \"c\" }", "a b c ", "", ""},
	    // A later definition replaces the whole menu.
	    {"OptionMenu ReplacedMenu { TestOptional \"a\" }", "OptionMenu ReplacedMenu { TestOptional \"b\" }", "", "b ", "", ""},
	    // A menu with a class is only replaced by one of that class.
	    {"OptionMenu ReplacedMenu { Class TestOptionMenu TestOptional \"engine\" }", "",
	        "OptionMenu ReplacedMenu { TestOptional \"mod\" }", "engine ", "Tried to replace menu 'ReplacedMenu' with a menu of different type",
	        ""},
	    {"OptionMenu ReplacedMenu { Class TestOptionMenu TestOptional \"engine\" }", "",
	        "OptionMenu ReplacedMenu { Class TestOtherOptionMenu TestOptional \"mod\" }", "engine ",
	        "Tried to replace menu 'ReplacedMenu' with a menu of different type", ""},
	    {"OptionMenu ReplacedMenu { Class TestOptionMenu TestOptional \"engine\" }", "",
	        "OptionMenu ReplacedMenu { Class TestDerivedOptionMenu TestOptional \"mod\" }", "mod ", "", ""},
	    // A subclass's descriptor is still extended.
	    {"OptionMenu ReplacedMenu { Class TestOptionMenu TestOptional \"a\" }", "AddOptionMenu ReplacedMenu { TestOptional \"b\" }", "",
	        "a b ", "", ""},
	    // A list menu without a class may become an option menu.
	    {"ListMenu ReplacedMenu { }", "OptionMenu ReplacedMenu { TestOptional \"x\" }", "", "x ", "", ""},
	    {"ListMenu ReplacedMenu { }", "AddOptionMenu ReplacedMenu { TestOptional \"x\" }", "", "", "",
	        "line 1:\nReplacedMenu is not an option menu that can be extended\n"},
	    {"", "", "AddOptionMenu ReplacedMenu { TestOptional \"x\" }", "", "",
	        "line 1:\nReplacedMenu is not an option menu that can be extended\n"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Menus.ReadMenus(c.engine, c.base, c.mod);
		const std::string where = std::string(c.engine) + " | " + c.base + " | " + c.mod;
		// An error row only checks that the reading failed with that text; labels are not
		// compared.
		if (*c.error != '\0')
		{
			EXPECT_NE(error.find(c.error), std::string::npos) << where << "\n" << error;
			continue;
		}
		EXPECT_EQ(error, "") << where;
		EXPECT_EQ(Labels("ReplacedMenu"), c.labels) << where;
		// Rows without a printed text require that the reading printed nothing.
		if (*c.printed != '\0')
			EXPECT_NE(Menus.Printed.find(c.printed), std::string::npos) << where << "\n" << Menus.Printed;
		else
			EXPECT_EQ(Menus.Printed, "") << where;
	}
	// The second of two list menus of one name wins.
	ASSERT_EQ(Menus.ReadMenus("ListMenu L { Linespacing 1 }", "ListMenu L { Linespacing 2 }"), "");
	// The base lump's L replaced the engine's, so the spacing read is 2.
	EXPECT_EQ(List("L")->mLinespacing, 2);
}

TEST_F(MenuDefTest, ALumpWithoutKeywordsChangesNothing)
{
	// Lumps holding only comments leave the single descriptor in place and add no option values.
	ASSERT_EQ(Menus.ReadMenus("OptionMenu O { TestOptional \"a\" }", "// nothing here\n", "/* nor here */"), "");
	EXPECT_EQ(MenuDescriptors.CountUsed(), 1u);
	EXPECT_EQ(Labels("O"), "a ");
	EXPECT_EQ(OptionValues.CountUsed(), 0u);
}

TEST_F(MenuDefTest, Conditions)
{
	struct Case
	{
		int game;
		const char *body;
		const char *labels;
	};
	// ifgame takes the first block when the game matches and the else block otherwise; the last
	// item is read either way.
	const char *const choice = "ifgame(yelk) { TestOptional \"yes\" } else { TestOptional \"no\" } TestOptional \"end\"";
	const char *const options =
	    "ifoption(FModEx) { TestOptional \"fmod\" } ifoption(OpenAL) { TestOptional \"openal\" }\n"
	    "ifoption(unix) { TestOptional \"unix\" } ifoption(Windows, Mac) { TestOptional \"other\" }\n"
	    "ifoption(NoSuchOption) { TestOptional \"unknown\" } ifoption(ReadThis) { TestOptional \"readthis\" }\n"
	    "ifoption(Swapmenu) { TestOptional \"swap\" } else { TestOptional \"noswap\" }";
	// Game names match regardless of case, as CALVUR shows, and a list matches if any of its names
	// does; game type 0 matches none. An ifgame nested in a taken block is judged on its own.
	const Case cases[] = {
	    {GAME_Yelk, choice, "yes end "},
	    {GAME_Calvur, choice, "no end "},
	    {0, choice, "no end "},
	    {GAME_Calvur, "ifgame(Valtrin, CALVUR) { TestOptional \"a\" } TestOptional \"b\"", "a b "},
	    {GAME_Quon, "ifgame(Orsek) { TestOptional \"a\" } TestOptional \"b\"", "b "},
	    {GAME_Quon, "ifgame(quon) { ifgame(yelk) { TestOptional \"in\" } else { TestOptional \"else\" } }", "else "},
	    // A nested block of a skipped block is skipped whole.
	    {GAME_Yelk, "ifgame(Quon) { ifgame(yelk) { TestOptional \"x\" { } } TestOptional \"y\" } TestOptional \"z\"",
	        "z "},
	    {GAME_Yelk, options, "fmod unix readthis noswap "},
	};
	// With drawreadthis on and swapmenu off, the options body yields "fmod unix readthis noswap".
	// FModEx and unix hold; OpenAL, Windows, Mac and an unknown name do not. ReadThis and Swapmenu
	// follow these two fields.
	gameinfo.drawreadthis = true;
	gameinfo.swapmenu = false;
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.game;
		ASSERT_EQ(Menus.ReadMenus("", std::string("OptionMenu O {\n") + c.body + "\n}"), "") << c.body;
		EXPECT_EQ(Labels("O"), c.labels) << c.body;
		EXPECT_EQ(Menus.Printed, "") << c.body;
	}
	// Flipping both fields drops readthis and takes the swap block.
	gameinfo.drawreadthis = false;
	gameinfo.swapmenu = true;
	ASSERT_EQ(Menus.ReadMenus("", std::string("OptionMenu O {\n") + options + "\n}"), "");
	EXPECT_EQ(Labels("O"), "fmod unix swap ");

	// The list menus read the same conditions.
	gameinfo.gametype = GAME_Orsek;
	// A list menu takes the Orsek block's spacing of 4 and skips Centermenu, since OpenAL does not
	// hold.
	ASSERT_EQ(Menus.ReadMenus("", "ListMenu L { ifgame(Orsek) { Linespacing 4 } else { Linespacing 5 }\n"
	                              "ifoption(OpenAL) { Centermenu } }"),
	    "");
	EXPECT_EQ(List("L")->mLinespacing, 4);
	EXPECT_FALSE(List("L")->mCenter);
}

TEST_F(MenuDefTest, FontKeyword)
{
	// The colours a Font line falls back on when it names none: the label colour first, the value
	// colour second.
	gameinfo.menufontcolor_label = FName("Gold");
	gameinfo.menufontcolor_value = FName("Red");
	struct Case
	{
		const char *line;
		const char *font;
		std::string colors;
	};
	// One colour fills both ranges, and an unknown range name gives 11. A font name that finds
	// nothing leaves mFont as it was, null when no font came before, while colours on that line
	// still apply.
	const Case cases[] = {
	    {"Font \"HudTestFont\"", "HudTestFont", Range("Gold") + "," + Range("Red")},
	    {"Font \"HudTestFont\", Blue", "HudTestFont", Range("Blue") + "," + Range("Blue")},
	    {"Font \"HudTestFont\", Blue, Sky", "HudTestFont", Range("Blue") + "," + Range("Sky")},
	    {"Font \"HudTestFont\", NoSuchRange", "HudTestFont", "11,11"},
	    // A name that finds no font keeps the font before it.
	    {"Font \"HudTestFont\" Font \"NoSuchFont\", Blue", "HudTestFont", Range("Blue") + "," + Range("Blue")},
	    {"Font \"NoSuchFont\"", "null", Range("Gold") + "," + Range("Red")},
	};
	for (const Case &c : cases)
	{
		ASSERT_EQ(Menus.ReadMenus("", std::string("ListMenu L { ") + c.line + " }"), "") << c.line;
		const std::string dump = DumpDescriptor(List("L"));
		EXPECT_NE(dump.find("mFont=" + std::string(c.font) + "\nmFontColor=" + c.colors + "\n"), std::string::npos)
		    << c.line << "\n" << dump;
	}
}

TEST_F(MenuDefTest, MissingSelectorsAreReportedOutsideTheEngineData)
{
	// The engine lump's missing selector is silent, the base lump's is printed, and the mod lump's
	// MSELECT exists. Both missing selectors leave index -1.
	ASSERT_EQ(Menus.ReadMenus("ListMenu A { Selector NOPIC, 0, 0 }", "ListMenu B { Selector NOPIC2, 0, 0 }",
	              "ListMenu C { Selector MSELECT, 0, 0 }"),
	    "");
	EXPECT_EQ(Menus.Printed, "Missing menu texture: \"NOPIC2\"\n");
	EXPECT_EQ(List("A")->mSelector.GetIndex(), -1);
	EXPECT_EQ(List("B")->mSelector.GetIndex(), -1);
	EXPECT_TRUE(mustPrintErrors);
	// Without a MENUDEF of the base game, every file's lump reports.
	ASSERT_EQ(Menus.ReadMenus("ListMenu A { Selector NOPIC, 0, 0 }", ""), "");
	EXPECT_EQ(Menus.Printed, "Missing menu texture: \"NOPIC\"\n");
	EXPECT_TRUE(mustPrintErrors);
}

TEST_F(MenuDefTest, OptionMenuSettings)
{
	// Each settings colour takes its range from the matching gameinfo name; the unknown name for
	// the selection gives 11.
	gameinfo.menufontcolor_title = FName("Gold");
	gameinfo.menufontcolor_label = FName("Red");
	gameinfo.menufontcolor_value = FName("Blue");
	gameinfo.menufontcolor_action = FName("Sky");
	gameinfo.menufontcolor_header = FName("Jade");
	gameinfo.menufontcolor_highlight = FName("Navy");
	gameinfo.menufontcolor_selection = FName("NoSuchRange");
	OptionSettings.mLinespacing = 0;
	// The ifgame block is skipped under Yelk, so Linespacing stays 12. LabelOffset is read here
	// but not checked.
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenuSettings { Linespacing 12 LabelOffset 3 ifgame(Quon) { Linespacing 1 } }"),
	    "");
	const std::string colors = std::to_string(OptionSettings.mTitleColor) + " " +
	                           std::to_string(OptionSettings.mFontColor) + " " +
	                           std::to_string(OptionSettings.mFontColorValue) + " " +
	                           std::to_string(OptionSettings.mFontColorMore) + " " +
	                           std::to_string(OptionSettings.mFontColorHeader) + " " +
	                           std::to_string(OptionSettings.mFontColorHighlight) + " " +
	                           std::to_string(OptionSettings.mFontColorSelection);
	EXPECT_EQ(colors, Range("Gold") + " " + Range("Red") + " " + Range("Blue") + " " + Range("Sky") + " " +
	                      Range("Jade") + " " + Range("Navy") + " 11");
	EXPECT_EQ(OptionSettings.mLinespacing, 12);
	// No reading resets the spacing.
	ASSERT_EQ(Menus.ReadMenus("", ""), "");
	EXPECT_EQ(OptionSettings.mLinespacing, 12);
	// Puts back the 0 set before the first reading, so later tests start from the same spacing.
	OptionSettings.mLinespacing = 0;
}

// Each error of the reader ends it with the scanner's message, naming the
// lump and the line.
TEST_F(MenuDefTest, ReaderErrors)
{
	struct Case
	{
		const char *text;
		const char *ending;
	};
	// Unknown keywords and classes are named in the message. A list class in an option menu, or an
	// option class in a list menu, counts as unknown. The bare line-number rows are a fractional
	// option Position, a one-number list Position, a missing brace, ifgame without parentheses,
	// and a lump that ends inside a skipped block.
	const Case cases[] = {
	    {"OptionMenu O {}\nBogus", "line 2:\nUnknown keyword 'Bogus'\n"},
	    {"ListMenu L {\nClass TestNotAMenu }", "line 2:\nUnknown menu class 'TestNotAMenu'\n"},
	    {"ListMenu L {\nClass TestOptionMenu }", "line 2:\nUnknown menu class 'TestOptionMenu'\n"},
	    {"OptionMenu O {\nClass TestListMenu }", "line 2:\nUnknown menu class 'TestListMenu'\n"},
	    {"OptionMenu O {\nClass NeverANameAnywhere }", "line 2:\nUnknown menu class 'NeverANameAnywhere'\n"},
	    {"OptionMenu O {\n\nWhatever 1 }", "line 3:\nUnknown keyword 'Whatever'\n"},
	    {"OptionMenuSettings {\nifoption(unix) { } }", "line 2:\nUnknown keyword 'ifoption'\n"},
	    {"OptionMenuSettings {\nTitle \"x\" }", "line 2:\nUnknown keyword 'Title'\n"},
	    {"OptionMenu O {\nPosition 1.5 }", "line 2:\n"},
	    {"ListMenu L {\nPosition 1 }", "line 2:\n"},
	    {"ListMenu L\n", "line 2:\n"},
	    {"OptionMenu O {\nifgame yelk { } }", "line 2:\n"},
	    // The end of the lump inside a skipped block.
	    {"OptionMenu O {\nifgame(Quon) {\n{ TestBare\n", "line 4:\n"},
	};
	for (const Case &c : cases)
	{
		const std::string error = Menus.ReadMenus("", c.text);
		// Every message starts with the scanner's prefix and names the MENUDEF lump and the line.
		EXPECT_EQ(error.rfind("Script error, \"", 0), 0u) << c.text << "\n" << error;
		EXPECT_NE(error.find("MENUDEF\" " + std::string(c.ending)), std::string::npos) << c.text << "\n" << error;
	}
}

TEST_F(MenuDefTest, DeepBlocks)
{
	std::string read;
	std::string skipped;
	// 1000 taken ifoption(unix) blocks wrap one item, followed by a skipped block holding 1000
	// bare brace pairs. Both read without error, and only the deep item is added.
	for (int i = 0; i < 1000; i++)
	{
		read += "ifoption(unix) {\n";
		skipped += "{ ";
	}
	read += "TestOptional \"deep\"\n";
	for (int i = 0; i < 1000; i++)
	{
		read += "}\n";
		skipped += "} ";
	}
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu O {\n" + read + "ifgame(Quon) {" + skipped + "} }"), "");
	EXPECT_EQ(Labels("O"), "deep ");

	// Far deeper blocks that are read end the reading instead of the stack.
	std::string deeper;
	// 100000 nested taken blocks pass the 1024-level limit, so the reader stops with that message.
	for (int i = 0; i < 100000; i++)
		deeper += "ifoption(unix) {";
	const std::string error = Menus.ReadMenus("", "OptionMenu O {" + deeper);
	EXPECT_NE(error.find("Blocks nested deeper than 1024 levels"), std::string::npos) << error.substr(0, 200);
}

// What was read stays alive through the menu table, and DeinitMenus drops
// all of it.
TEST_F(MenuDefTest, TheCollectorKeepsWhatWasRead)
{
	// Two descriptors and three items (two TestBare, one TestStatic) outlive a full collection;
	// the option value list adds to neither count.
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu O { TestBare TestBare }\nListMenu L { TestStatic \"x\" }\n"
	                              "OptionValue V { 1, \"One\" }"),
	    "");
	GC::FullGC();
	EXPECT_EQ(LiveObjects(RUNTIME_CLASS(DMenuDescriptor)), 2);
	EXPECT_EQ(LiveObjects(RUNTIME_CLASS(DMenuItemBase)), 3);

	// The save-slot list is read afresh after a restart: its entries go,
	// and the new-save line, which it does not own, is not freed.
	savegameManager.ClearSaveGames();
	// One saved entry plus the new-save line make two entries.
	FSaveGameNode *entry = new FSaveGameNode;
	entry->SaveTitle = "kept until the restart";
	savegameManager.InsertSaveNode(entry);
	savegameManager.InsertNewSaveNode();
	ASSERT_EQ(savegameManager.SavegameCount(), 2u);
	// An open menu is closed with them.
	DMenu *open = new DMenu;
	CurrentMenu = open;
	// DeinitMenus clears and destroys the current menu, empties the descriptor and option value
	// tables, and clears the save list. After two full collections, no descriptor or item is left.
	DeinitMenus();
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_TRUE(open->ObjFlags & ObjDestroyed);
	EXPECT_EQ(MenuDescriptors.CountUsed(), 0u);
	EXPECT_EQ(OptionValues.CountUsed(), 0u);
	EXPECT_EQ(savegameManager.SavegameCount(), 0u);
	GC::FullGC();
	GC::FullGC();
	EXPECT_EQ(LiveObjects(RUNTIME_CLASS(DMenuDescriptor)), 0);
	EXPECT_EQ(LiveObjects(RUNTIME_CLASS(DMenuItemBase)), 0);
}

// A reading starts from nothing: a second one does not add to the first.
TEST_F(MenuDefTest, EveryReadingStartsAfresh)
{
	// P exists only in the first reading and is gone after the second.
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu O { TestOptional \"a\" }\nOptionMenu P {}"), "");
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu O { TestOptional \"b\" }"), "");
	EXPECT_EQ(Labels("O"), "b ");
	EXPECT_EQ(FMenuHarness::Find("P"), nullptr);
}

// Items made while the collector is marking are gray at the body's end, so
// a descriptor that was marked before they were added keeps them.
TEST_F(MenuDefTest, ItemsMadeDuringMarkingSurvive)
{
	ASSERT_EQ(Menus.ReadMenus("", "OptionMenu O { }"), "");
	DOptionMenuDescriptor *desc = Option("O");
	ASSERT_NE(desc, nullptr);
	// StepMul 0 gives the smallest steps, so the loop can stop mid-marking, once the descriptor is
	// black but propagation is still under way.
	const int savedmul = GC::StepMul;
	GC::StepMul = 0; // one piece of work a step
	GC::FullGC();
	GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);
	while (GC::State == GC::GCS_Propagate && !desc->IsBlack())
		GC::Step();
	ASSERT_EQ(GC::State, GC::GCS_Propagate);

	// Each ReadOptionMenuBody reads one brace block from the string and appends its item to the
	// already black descriptor, with a collector step between the two. Afterwards neither item may
	// be white.
	FScanner sc;
	sc.OpenString("extension", "{ TestBare }\n{ TestBare }");
	sc.SetCMode(true);
	ReadOptionMenuBody(sc, desc);
	GC::Step();
	ReadOptionMenuBody(sc, desc);
	ASSERT_EQ(desc->mItems.Size(), 2u);
	for (DMenuItemBase *item : desc->mItems)
		EXPECT_FALSE(item->IsWhite());
	// The step multiplier is restored, and a full collection must still keep both items.
	GC::StepMul = savedmul;
	GC::FullGC();
	EXPECT_EQ(LiveObjects(RUNTIME_CLASS(DMenuItemBase)), 2);
}

} // namespace
