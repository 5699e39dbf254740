/*
 * Tests the console commands that create, change, read, delete, archive and list console
 * variables, by running each through C_DoCommand and comparing what it printed with the variable's
 * value and flags afterwards. The fixture saves the console state, forces a fixed set of test
 * variables back to their defaults in the full console, then switches to a level so latched
 * changes wait. TearDown applies pending latches, restores the game state, turns write protection
 * and sv_cheats off and deletes the two scratch variables tests may create. Several case tables
 * run in order, each row starting from the value the previous row left.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"
#include "core/name.h"
#include "support/console_state.h"

// sv_cheats is defined outside this file; CheatVariables forces it on and TearDown forces it back
// off, so later tests see cheats disabled.
EXTERN_CVAR(Bool, sv_cheats)

// Constructed in this order, so listed in the reverse one.
CVAR(Int, tcc_l_none, 7, 0)
CVAR(Int, tcc_l_a, 7, CVF_ARCHIVE)
CVAR(Int, tcc_l_u, 7, CVF_USERINFO | CVF_SERVERINFO | CVF_RUNTIME)
CVAR(Int, tcc_l_s, 7, CVF_SERVERINFO | CVF_RUNTIME)
CVAR(Int, tcc_l_c, 7, CVF_RUNTIME)
CVAR(Int, tcc_l_noset, 7, CVF_NOSET | CVF_LATCH | CVF_UNSETTABLE)
CVAR(Int, tcc_l_latch, 7, CVF_LATCH | CVF_UNSETTABLE)
CVAR(Int, tcc_l_unset, 7, CVF_UNSETTABLE)
CVAR(Int, tcc_l_m, 7, CVF_MODDEFINED)
CVAR(Int, tcc_l_x, 7, CVF_HIDDEN)
CVAR(Int, tcc_l_all, 7, CVF_ARCHIVE | CVF_USERINFO | CVF_NOSET | CVF_MODDEFINED | CVF_HIDDEN)
CVAR(Float, tcc_l_float, 0.1f, 0)
CVAR(String, tcc_l_text, "two words", 0)

CVAR(Int, tcc_int, 5, 0)
CVAR(Bool, tcc_cheat, false, CVF_CHEAT)
CVAR(String, tcc_text, "yes", 0)
CVAR(Float, tcc_float, 0.1f, CVF_ARCHIVE)
CVAR(Int, tcc_latch, 1, CVF_LATCH)
CVAR(Int, tcc_noset, 1, CVF_NOSET)
CVAR(Int, tcc_runtime, 7, CVF_RUNTIME)

CVAR(Int, MTcc_upper, 1, 0)
CVAR(Int, mtcc_lower, 2, 0)

namespace
{

// Every test goes through Run, which captures standard output, so a test compares the printed text
// and then reads the variable directly.
class CVarCommandTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// Every variable a test changes starts at its default: the full
		// console applies latched values at once. A variable "resetcvar"
		// only marked as at its default keeps another value, so the value
		// is forced first.
		SavedState = gamestate;
		gamestate = FullConsole;
		for (FBaseCVar *var : { (FBaseCVar *)&tcc_int, (FBaseCVar *)&tcc_cheat, (FBaseCVar *)&tcc_text,
				 (FBaseCVar *)&tcc_float, (FBaseCVar *)&tcc_latch, (FBaseCVar *)&tcc_noset })
		{
			ECVarType type;
			// GetFavoriteRepDefault reports the default in the variable's own type through type,
			// so ForceSet gets a matching value and type whether the variable holds an int, bool,
			// string or float.
			UCVarValue def = var->GetFavoriteRepDefault(&type);
			var->ForceSet(def, type);
			var->ResetToDefault();
		}
		// Tests run as in a level, where "set" on a latched variable only holds the value back
		// until UnlatchCVars.
		gamestate = InLevel;
	}
	void TearDown() override
	{
		// Applies any change a test left latched before the game state is put back.
		UnlatchCVars();
		gamestate = SavedState;
		// Tests turn write protection on through this static flag; clearing it keeps it from
		// carrying into later tests.
		FBaseCVar::m_DoNoSet = false;
		UnsafeExecutionContext = false;
		sv_cheats.ForceSet(FBaseCVar::FromBool(false, CVT_Bool), CVT_Bool);
		// Scratch variables made by "set" are deleted by name; FindCVar gives null when the test
		// already removed them with "unset".
		for (const char *name : { "tcc_new", "tcc_made" })
		{
			if (FBaseCVar *var = FindCVar(name))
				delete var;
		}
	}

	// What a command printed.
	static std::string Run(const char *text)
	{
		testing::internal::CaptureStdout();
		C_DoCommand(text);
		return testing::internal::GetCapturedStdout();
	}

	// Splits printed text at each newline; a final newline adds no empty element, so "0 cvars\n"
	// yields one line.
	static std::vector<std::string> Lines(const std::string &text)
	{
		std::vector<std::string> lines;
		std::istringstream in(text);
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}

	// Case-insensitive search of the tab-completion names, used to check that making and unsetting
	// a scratch variable adds and removes its entry.
	static bool Completes(const char *name)
	{
		for (const TabData &entry : C_TabCommands())
		{
			if (strcasecmp(entry.TabName.GetChars(), name) == 0)
				return true;
		}
		return false;
	}

	int SavedState = Startup;
};

TEST_F(CVarCommandTest, AllEightAreRegistered)
{
	for (const char *name : { "set", "unset", "resetcvar", "get", "toggle", "cvarlist", "cvarlistplain", "archivecvar" })
		EXPECT_NE(FConsoleCommand::FindByName(name), nullptr) << name;
}

// "set" on an unknown name makes a string variable with an empty default, flagged run-time and
// unsettable but not archived; it shows in tab completion and in "cvarlist" but not in
// "cvarlistplain".
TEST_F(CVarCommandTest, SetOnANewNameMakesAScratchVariable)
{
	ASSERT_EQ(FindCVar("tcc_new"), nullptr);
	EXPECT_EQ(Run("set tcc_new hello"), "");

	FBaseCVar *var = FindCVar("tcc_new");
	ASSERT_NE(var, nullptr);
	EXPECT_EQ(var->GetRealType(), CVT_String);
	EXPECT_STREQ(var->GetGenericRep(CVT_String).AsText, "hello");
	EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, "");
	EXPECT_EQ(var->GetFlags() & (CVF_RUNTIME | CVF_UNSETTABLE), uint32_t(CVF_RUNTIME | CVF_UNSETTABLE));
	EXPECT_FALSE(var->GetFlags() & CVF_ARCHIVE);
	EXPECT_TRUE(Completes("tcc_new"));

	// The first six characters are flag columns: 'C' in the second for run-time, '*' in the third
	// for unsettable, then a space before the name.
	EXPECT_EQ(Run("cvarlist tcc_new"), " C*   tcc_new = hello\n1 cvars\n");
	EXPECT_EQ(Run("cvarlistplain").find("tcc_new"), std::string::npos);

	// "set" again changes the same variable rather than making another.
	EXPECT_EQ(Run("set TCC_NEW again"), "");
	EXPECT_EQ(FindCVar("tcc_new"), var);
	EXPECT_STREQ(var->GetGenericRep(CVT_String).AsText, "again");

	// "archivecvar" accepts the scratch variable because it is run-time, so the 'A' column
	// appears.
	EXPECT_EQ(Run("archivecvar tcc_new"), "");
	EXPECT_TRUE(var->GetFlags() & CVF_ARCHIVE);
	EXPECT_EQ(Run("cvarlist tcc_new"), "AC*   tcc_new = again\n1 cvars\n");

	EXPECT_EQ(Run("unset tcc_new"), "");
	EXPECT_EQ(FindCVar("tcc_new"), nullptr);
	EXPECT_FALSE(Completes("tcc_new"));
	EXPECT_EQ(Run("get tcc_new"), "\"tcc_new\" is unset\n");
}

// Anything but exactly one name and one value prints the usage and changes nothing, including for
// a name that does not exist yet, so no scratch variable is made.
TEST_F(CVarCommandTest, SetNeedsExactlyANameAndAValue)
{
	for (const char *text : { "set", "set tcc_int", "set tcc_int 1 2", "set tcc_made", "set tcc_made 1 2" })
	{
		EXPECT_EQ(Run(text), "usage: set <variable> <value>\n") << text;
		EXPECT_EQ(*tcc_int, 5) << text;
		EXPECT_EQ(FindCVar("tcc_made"), nullptr) << text;
	}
	// A quoted value with blanks is one argument.
	EXPECT_EQ(Run("set tcc_text \"a b\""), "");
	EXPECT_STREQ(*tcc_text, "a b");
}

// Rows run in order and share state: the first set changes tcc_noset from 1 to 4 despite the
// warning, the second is refused with protection on and leaves 4, and the latched set leaves
// tcc_latch at 1.
TEST_F(CVarCommandTest, SetReportsByTheFlags)
{
	struct Case
	{
		const char *text;
		bool noset_on;
		const char *printed;
		int noset, latch; // values afterwards
	};
	const Case cases[] = {
		// The no-set flag is reported even while protection is still off,
		// when the value does change.
		{ "set tcc_noset 4", false, "tcc_noset is write protected.\n", 4, 1 },
		{ "set tcc_noset 6", true, "tcc_noset is write protected.\n", 4, 1 },
		// During a game the latched value waits for the next one.
		{ "set tcc_latch 3", true, "tcc_latch will be changed for next game.\n", 4, 1 },
	};
	for (const Case &c : cases)
	{
		FBaseCVar::m_DoNoSet = c.noset_on;
		EXPECT_EQ(Run(c.text), c.printed) << c.text;
		EXPECT_EQ(*tcc_noset, c.noset) << c.text;
		EXPECT_EQ(*tcc_latch, c.latch) << c.text;
	}
	// Applies the value 3 that the level held back.
	UnlatchCVars();
	EXPECT_EQ(*tcc_latch, 3);

	// In the full console the latched variable changes at once, with the
	// same report.
	gamestate = FullConsole;
	EXPECT_EQ(Run("set tcc_latch 8"), "tcc_latch will be changed for next game.\n");
	EXPECT_EQ(*tcc_latch, 8);
}

TEST_F(CVarCommandTest, CheatVariables)
{
	// Refused by "set" without sv_cheats ...
	EXPECT_EQ(Run("set tcc_cheat true"), "sv_cheats must be true to set this console variable.\n");
	EXPECT_FALSE(*tcc_cheat);

	// ... but "toggle" has no cheat check, and "resetcvar" neither.
	EXPECT_EQ(Run("toggle tcc_cheat"), "\"tcc_cheat\" is \"true\"\n");
	EXPECT_TRUE(*tcc_cheat);
	EXPECT_EQ(Run("resetcvar tcc_cheat"), "");
	EXPECT_FALSE(*tcc_cheat);
	EXPECT_TRUE(tcc_cheat.IsAtDefault());

	sv_cheats.ForceSet(FBaseCVar::FromBool(true, CVT_Bool), CVT_Bool);
	EXPECT_EQ(Run("set tcc_cheat true"), "");
	EXPECT_TRUE(*tcc_cheat);
}

// Each variable is read as a boolean and set to the opposite: tcc_int goes 5 (true) to 0, then 0
// to 1, and tcc_float's 0.1 reads true and becomes 0. The printed word is the new boolean, while
// the stored text follows the variable's type.
TEST_F(CVarCommandTest, ToggleFlipsTheValueReadAsABoolean)
{
	struct Case
	{
		const char *text;
		const char *printed;
		const char *value; // as text afterwards
	};
	const Case cases[] = {
		{ "toggle tcc_int", "\"tcc_int\" is \"false\"\n", "0" },
		{ "toggle TCC_INT", "\"tcc_int\" is \"true\"\n", "1" },
		// "yes" is no boolean word and no number: it reads as false.
		{ "toggle tcc_text", "\"tcc_text\" is \"true\"\n", "true" },
		{ "toggle tcc_text", "\"tcc_text\" is \"false\"\n", "false" },
		{ "toggle tcc_float", "\"tcc_float\" is \"false\"\n", "0" },
		// Nothing at all without a name or for an unknown one.
		{ "toggle", "", nullptr },
		{ "toggle tcc_nosuch", "", nullptr },
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Run(c.text), c.printed) << c.text;
		if (c.value != nullptr)
		{
			// FCommandLine splits the row's command text so args[1] is the name as typed; FindCVar
			// finds "TCC_INT" too, since lookup ignores case.
			FCommandLine args(c.text);
			EXPECT_STREQ(FindCVar(args[1])->GetGenericRep(CVT_String).AsText, c.value) << c.text;
		}
	}
	EXPECT_EQ(FindCVar("tcc_nosuch"), nullptr);
}

// The printed word is the flipped value even though protection keeps tcc_noset at 1 and the
// latched tcc_latch keeps 1 until UnlatchCVars turns it to 0.
TEST_F(CVarCommandTest, ToggleShowsTheFlippedValueEvenWhenRefused)
{
	FBaseCVar::m_DoNoSet = true;
	EXPECT_EQ(Run("toggle tcc_noset"), "\"tcc_noset\" is \"false\"\n");
	EXPECT_EQ(*tcc_noset, 1);

	EXPECT_EQ(Run("toggle tcc_latch"), "\"tcc_latch\" is \"false\"\n");
	EXPECT_EQ(*tcc_latch, 1);
	UnlatchCVars();
	EXPECT_EQ(*tcc_latch, 0);
}

TEST_F(CVarCommandTest, ResetCVar)
{
	// At its default: nothing happens, nothing is printed.
	uint32_t flags = tcc_int.GetFlags();
	EXPECT_EQ(Run("resetcvar tcc_int"), "");
	EXPECT_EQ(tcc_int.GetFlags(), flags);
	EXPECT_EQ(*tcc_int, 5);

	EXPECT_EQ(Run("set tcc_int 9"), "");
	EXPECT_FALSE(tcc_int.IsAtDefault());
	EXPECT_EQ(Run("resetcvar TCC_INT"), "");
	EXPECT_EQ(*tcc_int, 5);
	EXPECT_TRUE(tcc_int.IsAtDefault());

	// Marked as at its default whatever the set rules did with the value.
	EXPECT_EQ(Run("set tcc_noset 3"), "tcc_noset is write protected.\n");
	FBaseCVar::m_DoNoSet = true;
	EXPECT_EQ(Run("resetcvar tcc_noset"), "");
	EXPECT_EQ(*tcc_noset, 3);
	EXPECT_TRUE(tcc_noset.IsAtDefault());

	// More or fewer than one name prints the usage; an unknown name is reported as typed.
	EXPECT_EQ(Run("resetcvar"), "usage: resetcvar <variable>\n");
	EXPECT_EQ(Run("resetcvar tcc_int tcc_noset"), "usage: resetcvar <variable>\n");
	EXPECT_EQ(Run("resetcvar NoSuchVar"), "No such variable: NoSuchVar\n");
}

// "get" uses only the first argument and ignores the rest; a known variable prints under its
// stored name, an unknown one as typed.
TEST_F(CVarCommandTest, Get)
{
	struct Case
	{
		const char *text, *printed;
	};
	const Case cases[] = {
		{ "get", "get: need variable name\n" },
		{ "get TCC_INT", "\"tcc_int\" is \"5\"\n" },
		{ "get tcc_int ignored words", "\"tcc_int\" is \"5\"\n" },
		// The full text of the float, unlike the list's six digits.
		{ "get tcc_float", "\"tcc_float\" is \"0.10000000149011612\"\n" },
		{ "get tcc_text", "\"tcc_text\" is \"yes\"\n" },
		{ "get NoSuchVar", "\"NoSuchVar\" is unset\n" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Run(c.text), c.printed) << c.text;
}

// Only unsettable variables can be removed: a built-in one prints "Cannot unset" with the name as
// typed, an unknown one prints nothing, and a wrong argument count prints the usage and keeps the
// scratch variable.
TEST_F(CVarCommandTest, UnsetDeletesOnlyScratchVariables)
{
	EXPECT_EQ(Run("unset TCC_INT"), "Cannot unset TCC_INT\n");
	EXPECT_EQ(FindCVar("tcc_int"), &tcc_int);
	EXPECT_EQ(Run("unset tcc_nosuch"), "");
	EXPECT_EQ(Run("unset"), "usage: unset <variable>\n");

	Run("set tcc_made 1");
	ASSERT_NE(FindCVar("tcc_made"), nullptr);
	EXPECT_EQ(Run("unset tcc_made extra"), "usage: unset <variable>\n");
	EXPECT_NE(FindCVar("tcc_made"), nullptr);
	EXPECT_EQ(Run("unset TCC_MADE"), "");
	EXPECT_EQ(FindCVar("tcc_made"), nullptr);
}

// Flags change only on a run-time variable; other or unknown names print nothing, and words after
// the name are ignored.
TEST_F(CVarCommandTest, ArchiveCVarMarksOnlyRunTimeVariables)
{
	uint32_t flags = tcc_int.GetFlags();
	EXPECT_EQ(Run("archivecvar tcc_int"), "");
	EXPECT_EQ(tcc_int.GetFlags(), flags);
	EXPECT_EQ(Run("archivecvar tcc_nosuch"), "");
	EXPECT_EQ(Run("archivecvar"), "Usage: archivecvar <cvar>\n");

	uint32_t runtime = tcc_runtime.GetFlags();
	EXPECT_EQ(Run("archivecvar tcc_runtime"), "");
	EXPECT_EQ(tcc_runtime.GetFlags(), runtime | CVF_ARCHIVE);
	// The rule is the run-time flag, not how the variable was made.
	Run("set tcc_made 1");
	EXPECT_EQ(Run("archivecvar tcc_made extra"), "");
	EXPECT_TRUE(FindCVar("tcc_made")->GetFlags() & CVF_ARCHIVE);
}

// Each line is five flag columns then the name: archive 'A'; userinfo 'U', else serverinfo 'S',
// else run-time 'C'; no-set '-', else latch 'L', else unsettable '*'; mod-defined 'M'; hidden 'X'.
// The pattern ignores case, and the float shows six significant digits.
TEST_F(CVarCommandTest, ListColumns)
{
	const std::vector<std::string> expected = {
		"      tcc_l_text = two words",
		"      tcc_l_float = 0.1", // six significant digits
		"AU-MX tcc_l_all = 7",
		"    X tcc_l_x = 7",
		"   M  tcc_l_m = 7",
		"  *   tcc_l_unset = 7",
		"  L   tcc_l_latch = 7",
		"  -   tcc_l_noset = 7",
		" C    tcc_l_c = 7",
		" S    tcc_l_s = 7",
		" U    tcc_l_u = 7",
		"A     tcc_l_a = 7",
		"      tcc_l_none = 7",
		"13 cvars",
	};
	EXPECT_EQ(Lines(Run("cvarlist TCC_L_*")), expected);

	// '?' stands for exactly one character.
	const std::vector<std::string> single = {
		"    X tcc_l_x = 7",
		"   M  tcc_l_m = 7",
		" C    tcc_l_c = 7",
		" S    tcc_l_s = 7",
		" U    tcc_l_u = 7",
		"A     tcc_l_a = 7",
		"6 cvars",
	};
	// The six names with one letter after "tcc_l_" match.
	EXPECT_EQ(Lines(Run("cvarlist tcc_l_?")), single);
	// A pattern with no match still prints the count line.
	EXPECT_EQ(Lines(Run("cvarlist tcc_nothing*")), std::vector<std::string>{ "0 cvars" });
}

TEST_F(CVarCommandTest, ListPatternIgnoresCase)
{
	// Compares the names "cvarlist m*" prints with every variable in the CVars chain starting with
	// m or M, in chain order, then checks that mtcc_lower, made after MTcc_upper, is listed first.
	std::vector<std::string> lines = Lines(Run("cvarlist m*"));
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " cvars");
	lines.pop_back();

	std::vector<std::string> names;
	for (const std::string &line : lines)
	{
		size_t end = line.find(" = ");
		ASSERT_NE(end, std::string::npos) << line;
		// Skips the five flag columns and the space to cut out the name.
		names.push_back(line.substr(6, end - 6));
	}
	std::vector<std::string> expected;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if (tolower(var->GetName()[0]) == 'm')
			expected.push_back(var->GetName());
	}
	EXPECT_EQ(names, expected);
	// Newest first.
	auto lower = std::find(names.begin(), names.end(), "mtcc_lower");
	auto upper = std::find(names.begin(), names.end(), "MTcc_upper");
	ASSERT_NE(lower, names.end());
	ASSERT_NE(upper, names.end());
	EXPECT_LT(lower, upper);
}

// "cvarlistplain" prints "name : value" for each variable without the unsettable flag, so latched
// and unsettable built-in ones are left out along with scratch variables, and the count line
// counts only those printed.
TEST_F(CVarCommandTest, PlainListLeavesOutScratchVariables)
{
	Run("set tcc_made scratch");
	// The argument is ignored: everything is listed.
	std::vector<std::string> lines = Lines(Run("cvarlistplain tcc_l_none"));
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " cvars");

	// The last line is the count, kept out of the set.
	std::set<std::string> listed(lines.begin(), lines.end() - 1);
	EXPECT_TRUE(listed.count("tcc_l_none : 7"));
	EXPECT_TRUE(listed.count("tcc_l_float : 0.1"));
	EXPECT_TRUE(listed.count("tcc_l_all : 7"));
	EXPECT_TRUE(listed.count("tcc_int : 5"));
	EXPECT_FALSE(listed.count("tcc_l_unset : 7"));
	EXPECT_FALSE(listed.count("tcc_l_latch : 7"));
	EXPECT_FALSE(listed.count("tcc_made : scratch"));

	size_t total = 0, unsettable = 0;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		total++;
		unsettable += (var->GetFlags() & CVF_UNSETTABLE) != 0;
	}
	EXPECT_EQ(lines.size() - 1, total - unsettable);
}

} // namespace
