// Item lines of MENUDEF: the class found by the line's first word, the
// words converted by the types of the class's Init, the argument count, and
// what a list item does to its menu's position and selection.

#include <gtest/gtest.h>

#include <string>

#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "objects/types.h"
#include "scripting/vm/vmvirtual.h"
#include "support/menu_harness.h"
#include "video/v_textcolors.h"

namespace
{

class MenuItemLineTest : public ::testing::Test
{
protected:
	// Every test stops at once if the harness's scripts did not compile, and it shows the
	// compiler's printed output.
	void SetUp() override { ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted; }

	// The script fields of every item of menu "M", one line each.
	static std::string Items()
	{
		DMenuDescriptor *desc = FMenuHarness::Find("M");
		// Returning "no menu" makes a failed read show up as a text mismatch rather than a null
		// dereference.
		if (desc == nullptr)
			return "no menu";
		// Any descriptor that is not a list menu is read as an option menu.
		TArray<DMenuItemBase *> &items = desc->IsKindOf(RUNTIME_CLASS(DListMenuDescriptor))
		                                     ? static_cast<DListMenuDescriptor *>(desc)->mItems
		                                     : static_cast<DOptionMenuDescriptor *>(desc)->mItems;
		std::string out;
		for (DMenuItemBase *item : items)
			out += std::string(item->GetClass()->TypeIdent.GetChars()) + DumpItemFields(item) + "\n";
		return out;
	}

	static std::string Int(int value) { return std::to_string(value); }

	FMenuHarness Menus;
};

struct LineCase
{
	std::string menudef; // the item line is on line 2
	std::string items;   // the items' fields, when the reading succeeds
	std::string error;   // else the end of the error, after the line number
	// Every string contains the empty string, so a case that sets nothing here passes the printed
	// check.
	std::string printed = "";
};

// Each case is read as new MENUDEF text; an empty error means the read must succeed and items()
// must match, and otherwise the error text is checked.
void RunLineCases(FMenuHarness &menus, const std::vector<LineCase> &cases, std::string (*items)())
{
	for (const LineCase &c : cases)
	{
		const std::string error = menus.ReadMenus("", c.menudef);
		if (c.error.empty())
		{
			EXPECT_EQ(error, "") << c.menudef;
			EXPECT_EQ(items(), c.items) << c.menudef;
		}
		else
		{
			const std::string expected = "\" line 2:\n" + c.error + "\n";
			EXPECT_TRUE(error.size() >= expected.size() &&
			            error.compare(error.size() - expected.size(), expected.size(), expected) == 0)
			    << c.menudef << "\ngave: " << error;
			// rfind from position 0 can match only at the start, so this checks that the error
			// begins with "Script error, \"".
			EXPECT_EQ(error.rfind("Script error, \"", 0), 0u) << error;
		}
		// The printed output only has to contain the expected text somewhere.
		EXPECT_NE(menus.Printed.find(c.printed), std::string::npos) << c.menudef << "\nprinted: " << menus.Printed;
	}
}

TEST_F(MenuItemLineTest, OptionLines)
{
	const int gold = V_FindFontColor(FName("Gold"));
	// Gold must differ from the 11 that UNTRANSLATED gives, or those two cases could not be told
	// apart.
	ASSERT_NE(gold, 11);
	// The expected error texts use these types' descriptive names, taken from the type objects
	// themselves.
	const std::string wrongtype = TypeVector2->DescriptiveName();
	const std::string fonttype = TypeFont->DescriptiveName();
	// Each option item's dump begins with its class name and an empty mlabel.
	const std::string pair = "OptionMenuItemTestPair mlabel=\"\"";
	const std::string optional = "OptionMenuItemTestOptional mlabel=\"\"";
	const std::string types = "OptionMenuItemTestTypes mlabel=\"\"";
	const std::string setting = "OptionMenuItemTestSetting mlabel=\"\"";
	// A worked example for each case: 0x10 reads as hex (16) and 010 as octal (8), and without the
	// word the default is 7. A color name gives its font color with 0x12340000 set above it.
	// 4294967298 is 2^32+2, whose low bits give 2, and the clamped 64-bit maximum has all low 32
	// bits set, which reads as -1. "#ff8000" becomes tint 00ff8000, 3 gives true and 0 gives
	// false. An unknown CVar is only a printed warning for TestSetting and stores null, but it is
	// an error for TestNeeds.
	const std::vector<LineCase> cases = {
	    {"OptionMenu M {\nTestPair \"abc\", 12 }", pair + " label=\"abc\" value=12\n", ""},
	    {"OptionMenu M {\nTestPair \"abc\", 12, 3 }", "", "Too many parameters for OptionMenuItemTestPair"},
	    {"OptionMenu M {\nTestPair \"abc\" }", "", "Insufficient parameters for OptionMenuItemTestPair"},
	    {"OptionMenu M {\nTestOptional \"abc\" }", optional + " label=\"abc\" value=7\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", 0x10 }", optional + " label=\"abc\" value=16\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", 010 }", optional + " label=\"abc\" value=8\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", Gold }",
	        optional + " label=\"abc\" value=" + Int(int(uint32_t(gold) | 0x12340000u)) + "\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", UNTRANSLATED }",
	        optional + " label=\"abc\" value=" + Int(int(11u | 0x12340000u)) + "\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", Glod }", "", "Integer expected, got Glod"},
	    // The low 32 bits of the number; a number past 64 bits reads as the
	    // largest 64-bit one.
	    {"OptionMenu M {\nTestOptional \"abc\", 4294967298 }", optional + " label=\"abc\" value=2\n", ""},
	    {"OptionMenu M {\nTestOptional \"abc\", 123456789012345678901234567890 }",
	        optional + " label=\"abc\" value=-1\n", ""},
	    {"OptionMenu M {\nTestTypes \"t\", SomeTag, \"#ff8000\", 5, 3, 2.5 }",
	        types + " text=\"t\" tag=SomeTag tint=00ff8000 number=5 flag=true amount=2.5\n", ""},
	    {"OptionMenu M {\nTestTypes \"t\", OtherTag, \"#000000\", -5, 0, -1e2 }",
	        types + " text=\"t\" tag=OtherTag tint=00000000 number=-5 flag=false amount=-100\n", ""},
	    {"OptionMenu M {\nTestTypes \"t\", OtherTag, \"#000000\", 1, 1, \"2.5x\" }", "", "Float expected, got 2.5x"},
	    {"OptionMenu M {\nTestSetting \"x\", show_messages }", setting + " label=\"x\" setting=pointer\n", ""},
	    {"OptionMenu M {\nTestSetting \"x\", \"\" }", setting + " label=\"x\" setting=null\n", ""},
	    {"OptionMenu M {\nTestSetting \"x\", no_such_setting }", setting + " label=\"x\" setting=null\n", "",
	        "line 2:\n\034GUnknown CVar no_such_setting\n"},
	    {"OptionMenu M {\nTestNeeds no_such_setting }", "", "Unknown CVar no_such_setting"},
	    {"OptionMenu M {\nTestNeeds \"\" }", "OptionMenuItemTestNeeds mlabel=\"\" setting=null\n", ""},
	    // No word is read for an Init without parameters.
	    {"OptionMenu M {\nTestBare\nTestBare }",
	        "OptionMenuItemTestBare mlabel=\"\" called=1\nOptionMenuItemTestBare mlabel=\"\" called=1\n", ""},
	    {"OptionMenu M {\nTestWrongType 1 }", "", "Invalid parameter type " + wrongtype + " for menu item"},
	    // Fonts are converted in list menus only.
	    {"OptionMenu M {\nTestFont HudTestFont }", "", "Invalid parameter type " + fonttype + " for menu item"},
	    {"OptionMenu M {\nTestHidden \"x\" }", "", "Unknown keyword 'TestHidden'"},
	    {"OptionMenu M {\nTestListBase \"x\" }", "", "Unknown keyword 'TestListBase'"},
	    {"OptionMenu M {\nNeverSeenBefore1234 \"x\" }", "", "Unknown keyword 'NeverSeenBefore1234'"},
	    // The list menu classes are no option items.
	    {"OptionMenu M {\nTestStatic \"x\" }", "", "Unknown keyword 'TestStatic'"},
	};
	RunLineCases(Menus, cases, Items);
}

TEST_F(MenuItemLineTest, ListLines)
{
	const int gold = V_FindFontColor(FName("Gold"));
	const int red = V_FindFontColor(FName("Red"));
	// The expected pic value is the texture index of the harness's patch, the one MPATCH names.
	const std::string patch = Int(Menus.Patch.GetIndex());
	// In list menus a color word reads as a plain font color number, so untranslated gives 11 with
	// nothing set above it. An unknown font is an error, but an unknown texture only prints a
	// warning and stores -1, and option-only classes are unknown keywords.
	const std::vector<LineCase> cases = {
	    {"ListMenu M {\nTestStatic \"s\", Gold }", "ListMenuItemTestStatic text=\"s\" number=" + Int(gold) + "\n", ""},
	    {"ListMenu M {\nTestStatic \"s\", untranslated }", "ListMenuItemTestStatic text=\"s\" number=11\n", ""},
	    {"ListMenu M {\nTestGraphics HudTestFont, MPATCH, Red }",
	        "ListMenuItemTestGraphics face=pointer pic=" + patch + " range=" + Int(red) + "\n", ""},
	    {"ListMenu M {\nTestGraphics NoSuchFont, MPATCH, 1 }", "", "Unknown font NoSuchFont"},
	    {"ListMenu M {\nTestGraphics HudTestFont, NOPIC, 1 }",
	        "ListMenuItemTestGraphics face=pointer pic=-1 range=1\n", "", "line 2:\n\034GUnknown texture NOPIC\n"},
	    {"ListMenu M {\nTestOptional \"x\" }", "", "Unknown keyword 'TestOptional'"},
	};
	RunLineCases(Menus, cases, Items);
}

// A selectable item gets the descriptor, takes the position and moves it on
// by the line spacing; the first one becomes the selection. A static item
// moves nothing.
TEST_F(MenuItemLineTest, SelectableItemsAdvanceThePosition)
{
	// Starting at y 20 with spacing 16, the first selectable item sits at 20 and the second at 36,
	// and the menu's y ends at 52 after two steps. The static items leave it unchanged, and index
	// 1 is selected because item 0 is static.
	ASSERT_EQ(Menus.ReadMenus("", "ListMenu M\n{\nPosition 10, 20\nLinespacing 16\nTestStatic \"head\"\n"
	                              "TestSelectable \"one\"\nTestStatic \"mid\"\nTestSelectable \"two\"\n}"),
	    "");
	auto *desc = dyn_cast<DListMenuDescriptor>(FMenuHarness::Find("M"));
	ASSERT_NE(desc, nullptr);
	EXPECT_EQ(Items(), "ListMenuItemTestStatic text=\"head\" number=0\n"
	                   "ListMenuItemTestSelectable desc=ListMenuDescriptor text=\"one\"\n"
	                   "ListMenuItemTestStatic text=\"mid\" number=0\n"
	                   "ListMenuItemTestSelectable desc=ListMenuDescriptor text=\"two\"\n");
	EXPECT_EQ(desc->mItems[1]->mYpos, 20);
	EXPECT_EQ(desc->mItems[3]->mYpos, 36);
	EXPECT_EQ(desc->mItems[1]->mXpos, 10);
	EXPECT_EQ(desc->mYpos, 52);
	EXPECT_EQ(desc->mSelectedItem, 1);
	// A find result of 1 means desc is the first field, right after the dump's leading space.
	EXPECT_EQ(DumpItemFields(desc->mItems[1]).find("desc=ListMenuDescriptor"), 1u);
}

TEST_F(MenuItemLineTest, ALineCutOffByTheEndIsAnError)
{
	const std::string error = Menus.ReadMenus("", "ListMenu M\n{\nTestStatic \"s\",");
	EXPECT_NE(error.find("line 3:\n"), std::string::npos) << error;
	EXPECT_EQ(error.rfind("Script error, \"", 0), 0u) << error;
}

// Init is looked up in the class and its parents; the virtual slot lookup
// only in the class that declares the method.
TEST_F(MenuItemLineTest, VirtualIndexIsFoundOnlyWhereDeclared)
{
	PClass *base = PClass::FindClass("MenuItemBase");
	PClass *values = PClass::FindClass("OptionMenuItemTestValues");
	PClass *pair = PClass::FindClass("OptionMenuItemTestPair");
	ASSERT_NE(base, nullptr);
	ASSERT_NE(values, nullptr);
	ASSERT_NE(pair, nullptr);
	// MenuItemBase declares GetValue, so a slot is found there.
	const int getvalue = GetVirtualIndex(base, "GetValue");
	EXPECT_GE(getvalue, 0);
	// OptionMenuItemTestValues gives the same slot as the base, while OptionMenuItemTestPair gives
	// -1 for the same name, so the lookup does not fall back to a parent class.
	EXPECT_EQ(GetVirtualIndex(values, "GetValue"), getvalue);
	EXPECT_EQ(GetVirtualIndex(pair, "GetValue"), -1);
	// Methods with different names get different slots, and a name that no class declares gives
	// -1.
	EXPECT_NE(GetVirtualIndex(base, "Activate"), getvalue);
	EXPECT_EQ(GetVirtualIndex(base, "NoSuchMethod"), -1);
}

} // namespace
