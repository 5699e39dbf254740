// Option value lists: OPTIONVALUE and OPTIONSTRING blocks of MENUDEF, the
// four natives scripts read them through, and their release.

#include <gtest/gtest.h>

#include <string>

#include "menu/menu.h"
#include "menu/optionvalues.h"
#include "objects/symbols.h"
#include "scripting/vm/vmframe.h"
#include "support/menu_harness.h"

namespace
{

class OptionValuesTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted; }

	// A static function of the test script's reader class.
	template<class Result>
	Result Call(const char *func, const char *list, int index = 0)
	{
		PClass *cls = PClass::FindClass("TestOptionReader");
		EXPECT_NE(cls, nullptr);
		auto *sym = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(func), false));
		EXPECT_NE(sym, nullptr) << func;
		VMValue params[] = {VMValue(int(FName(list).GetIndex())), VMValue(index)};
		Result result{};
		VMReturn ret;
		if constexpr (std::is_same_v<Result, int>)
			ret.IntAt(&result);
		else if constexpr (std::is_same_v<Result, double>)
			ret.FloatAt(&result);
		else
			ret.StringAt(&result);
		GlobalVMStack.Call(sym->VariantList[0].Impl, params, 2, &ret, 1);
		return result;
	}

	static const FOptionValues *List(const char *name)
	{
		// A null result means no list of that name was read.
		FOptionValues **list = OptionValues.CheckKey(FName(name));
		return list != nullptr ? *list : nullptr;
	}

	FMenuHarness Menus;
};

TEST_F(OptionValuesTest, BlocksGiveTheirEntries)
{
	// OptionValue entries keep their number with an empty TextValue. OptionString entries keep
	// their key string as TextValue and take the largest finite double as Value. In the Text of an
	// entry, "\n" and "\t" become a newline and a tab, while the key "a\nb" keeps its backslash.
	// An empty block still makes a list.
	ASSERT_EQ(Menus.ReadMenus("", "OptionValue OnOff { 0, \"Off\" 1, \"On\" }\n"
	                              "OptionValue Scales { -0.5, \"Half\\nback\" 2e3, \"Lots\" }\n"
	                              "OptionString Modes { \"a\\nb\", \"First\\tline\" \"\", \"Empty\" }\n"
	                              "OptionValue Nothing { }\n"),
	    "");
	struct Row
	{
		const char *list;
		unsigned index;
		double value;
		const char *textvalue;
		const char *text;
	};
	const Row rows[] = {
	    {"OnOff", 0, 0, "", "Off"},
	    {"OnOff", 1, 1, "", "On"},
	    {"Scales", 0, -0.5, "", "Half\nback"},
	    {"Scales", 1, 2000, "", "Lots"},
	    {"Modes", 0, 1.7976931348623157e308, "a\\nb", "First\tline"},
	    {"Modes", 1, 1.7976931348623157e308, "", "Empty"},
	};
	for (const Row &row : rows)
	{
		const FOptionValues *list = List(row.list);
		ASSERT_NE(list, nullptr) << row.list;
		ASSERT_LT(row.index, list->mValues.Size()) << row.list;
		const FOptionValues::Pair &pair = list->mValues[row.index];
		EXPECT_EQ(pair.Value, row.value) << row.list << row.index;
		EXPECT_STREQ(pair.TextValue.GetChars(), row.textvalue) << row.list << row.index;
		EXPECT_STREQ(pair.Text.GetChars(), row.text) << row.list << row.index;
	}
	EXPECT_EQ(List("OnOff")->mValues.Size(), 2u);
	ASSERT_NE(List("Nothing"), nullptr);
	EXPECT_EQ(List("Nothing")->mValues.Size(), 0u);
}

TEST_F(OptionValuesTest, ALaterDefinitionReplacesTheListWhole)
{
	// The OptionString block's single entry replaces all three earlier entries under the same
	// name, and the map still holds one list.
	ASSERT_EQ(Menus.ReadMenus("OptionValue Sizes { 1, \"Small\" 2, \"Medium\" 3, \"Large\" }",
	              "OptionString Sizes { \"x\", \"Only\" }"),
	    "");
	ASSERT_NE(List("Sizes"), nullptr);
	ASSERT_EQ(List("Sizes")->mValues.Size(), 1u);
	EXPECT_STREQ(List("Sizes")->mValues[0].Text.GetChars(), "Only");
	EXPECT_EQ(OptionValues.CountUsed(), 1u);
}

TEST_F(OptionValuesTest, ScriptsReadTheListsThroughTheNatives)
{
	ASSERT_EQ(Menus.ReadMenus("", "OptionValue OnOff { 0, \"Off\" 1, \"On\" }\n"
	                              "OptionString Modes { \"left\\n\", \"Left\" }\n"
	                              "OptionValue Nothing { }\n"),
	    "");
	// A name with no list counts as 0, the same as an empty list.
	EXPECT_EQ(Call<int>("Count", "OnOff"), 2);
	EXPECT_EQ(Call<int>("Count", "Nothing"), 0);
	EXPECT_EQ(Call<int>("Count", "NoSuchList"), 0);

	struct Row
	{
		const char *list;
		int index;
		double value;
		const char *textvalue;
		const char *text;
	};
	// An index past the end or below zero, an empty list and a missing list all read as 0 with
	// empty strings.
	const Row rows[] = {
	    {"OnOff", 1, 1, "", "On"},
	    {"Modes", 0, 1.7976931348623157e308, "left\\n", "Left"},
	    {"OnOff", 2, 0, "", ""},
	    {"OnOff", -1, 0, "", ""},
	    {"Nothing", 0, 0, "", ""},
	    {"NoSuchList", 0, 0, "", ""},
	};
	for (const Row &row : rows)
	{
		EXPECT_EQ(Call<double>("Value", row.list, row.index), row.value) << row.list << row.index;
		EXPECT_STREQ(Call<FString>("TextValue", row.list, row.index).GetChars(), row.textvalue) << row.list << row.index;
		EXPECT_STREQ(Call<FString>("Text", row.list, row.index).GetChars(), row.text) << row.list << row.index;
	}
}

TEST_F(OptionValuesTest, SyntaxErrorsEndTheReading)
{
	struct Row
	{
		const char *text;
		const char *error;
	};
	// The failures are, in order: a missing opening brace, a missing comma, a value that is not a
	// number, and blocks left open at the end of the text. Each error must name the line.
	const Row rows[] = {
	    {"OptionValue OnOff\n0, \"Off\" }", "line 2:\nExpected '{', got '0'."},
	    {"OptionValue OnOff {\n0 \"Off\" }", "line 2:\nExpected ',', got 'Off'."},
	    {"OptionValue OnOff {\nhalf, \"Off\" }", "line 2:\n"},
	    {"OptionValue OnOff {\n0, \"Off\"\n", "line 3:\n"},
	    {"OptionString Modes {\n\"a\",\n", "line 3:\n"},
	};
	for (const Row &row : rows)
	{
		const std::string error = Menus.ReadMenus("", row.text);
		EXPECT_NE(error.find("Script error, \""), std::string::npos) << row.text << "\n" << error;
		EXPECT_NE(error.find(row.error), std::string::npos) << row.text << "\n" << error;
		// A block that fails to parse leaves no list behind.
		EXPECT_EQ(List("OnOff"), nullptr) << row.text;
	}
}

TEST_F(OptionValuesTest, DeinitMenusFreesEveryList)
{
	ASSERT_EQ(Menus.ReadMenus("OptionValue A { 1, \"One\" }", "OptionString B { \"b\", \"Bee\" }"), "");
	EXPECT_EQ(OptionValues.CountUsed(), 2u);
	// DeinitMenus empties the map, and a freed list then counts 0 through the native.
	DeinitMenus();
	EXPECT_EQ(OptionValues.CountUsed(), 0u);
	EXPECT_EQ(Call<int>("Count", "A"), 0);
}

} // namespace
