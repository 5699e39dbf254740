// Aliases: parameter substitution, running with recursion guard,
// redefinition and deletion during a run, key-configuration aliases, and
// saving.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/c_alias.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "console/g_state.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/console_state.h"

namespace
{

// One run of test_aliasrec: its arguments after the command name joined by single spaces, and the
// value UnsafeExecutionContext had at that moment, which tells the tests which alias text ran in
// which context.
struct FRecord
{
	std::string Words;
	bool Unsafe;
};
std::vector<FRecord> Records;

// Joins argv[1] onward with one space between words, so a bare "test_aliasrec" records an empty
// string, which Words shows as "[]".
CCMD(test_aliasrec)
{
	std::string words;
	for (int i = 1; i < argv.argc(); i++)
		words += (i > 1 ? " " : "") + std::string(argv[i]);
	Records.push_back({words, UnsafeExecutionContext});
}

// Raises a CRecoverableError through I_Error, so a run that reaches it stops there and the tests
// can look at what the alias looks like afterwards.
CCMD(test_aliasfail)
{
	I_Error("alias command failed");
}

// What a save made right now would hold: the aliases' Name/Command pairs.
std::vector<std::pair<std::string, std::string>> SavedAliases()
{
	// Builds a fresh config, creates the "Aliases" section (the true argument), lets
	// C_ArchiveAliases write into it, then selects it again before walking it. Each alias comes
	// out as two entries in a row, a "Name" key and then a "Command" key, which is the shape every
	// comparison below expects.
	FConfigFile config;
	config.SetSection("Aliases", true);
	C_ArchiveAliases(&config);
	config.SetSection("Aliases");
	std::vector<std::pair<std::string, std::string>> out;
	const char *key;
	const char *value;
	while (config.NextInSection(key, value))
		out.emplace_back(key, value);
	return out;
}

// Filled by test_aliassave while an alias is still running, so a test can see what a save made in
// the middle of a run would hold.
std::vector<std::pair<std::string, std::string>> SavedDuringRun;

CCMD(test_aliassave)
{
	SavedDuringRun = SavedAliases();
}

// Brackets every record so that empty runs stay visible: records "old" and "" give "[old][]".
std::string Words(const std::vector<FRecord> &records)
{
	std::string out;
	for (const FRecord &r : records)
		out += "[" + r.Words + "]";
	return out;
}

class AliasTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	// Records and SavedDuringRun are globals shared by all tests, so each test starts by emptying
	// them.
	void SetUp() override
	{
		gamestate = FullConsole;
		Records.clear();
		SavedDuringRun.clear();
	}
	// ParsingKeyConf is reset first in case a test stopped while it was set; then every alias is
	// dropped so the next test starts with none.
	void TearDown() override
	{
		ParsingKeyConf = false;
		C_ClearAliases();
	}

	// Returns everything printed while the command ran, so a test can check a message or that
	// nothing was printed at all.
	static std::string Run(const char *command)
	{
		PrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}
};

} // namespace

TEST(AliasSubstitution, FormsAndQuotes)
{
	struct Case
	{
		const char *text;
		const char *invocation;
		const char *expected;
	};
	// Each case is the alias text, the command line that invoked it and the expected result. A
	// missing argument gives an empty string ("%1 %2" with "al a" gives "a "), %0 and %{} give the
	// invoked name, "%%" gives one percent, and a number too big for any argument
	// ("%99999999999x") gives nothing before the "x".
	const Case cases[] = {
		{"%1 %2", "al a b c", "a b"},
		{"%1 %2", "al a", "a "},
		{"%0", "al a", "al"},
		{"x%{1}y", "al a", "xay"},
		{"p%{1q", "al a", "pq"},
		{"%{}", "al a", "al"},
		{"%%", "al", "%"},
		{"100%%1", "al a", "100%1"},
		{"%9", "al a", ""},
		{"%{-1}", "al a", ""},
		{"%99999999999x", "al a", "x"},
		{"%x%", "al a", "%x%"},
		// Plain quotes are copied as they are, escaped quotes included.
		{"say \"%1\" %1", "al a", "say \"%1\" a"},
		{"\"a\\\"%1\" %1", "al b", "\"a\\\"%1\" b"},
		{"\"%1", "al a", "\"%1"},
		// A percent-quote opens a substituted quote and keeps the quote.
		{"say %\"%1 x\"", "al a", "say \"a x\""},
		{"%\"%1%\" %2", "al a b", "\"a%\" b"},
		{"%\"%1", "al a", "\"a"},
		// A backslash-quote stays and opens nothing.
		{"\\\"%1", "al a", "\\\"a"},
	};
	for (const Case &c : cases)
	{
		// argv[0] of this command line is the alias name, so "al" is what %0 yields.
		FCommandLine args(c.invocation);
		EXPECT_STREQ(SubstituteAliasParams(FString(c.text), args).GetChars(), c.expected) << c.text;
	}
}

TEST_F(AliasTest, RunsWithItsArguments)
{
	Run("alias two \"test_aliasrec %1 %2\"");
	Run("two a b c");
	Run("two a");
	Run("alias plain \"test_aliasrec fixed; test_aliasrec %1\"");
	Run("plain z");
	EXPECT_EQ(Words(Records), "[a b][a][fixed][z]");
}

TEST_F(AliasTest, RecursionIsRefusedOncePerAttemptAndTheRunGoesOn)
{
	// Each of the two inner "loop" calls is refused with a message, and the rest of the text still
	// runs, so exactly one "after" is recorded.
	Run("alias loop \"loop; loop; test_aliasrec after\"");
	PrintCapture capture;
	C_DoCommand("loop");
	EXPECT_EQ(capture.Count("Alias loop tried to recurse.\n"), 2) << capture.Text();
	EXPECT_EQ(Words(Records), "[after]");
	// The alias is whole again afterwards.
	Records.clear();
	// A second run behaving the same shows the alias is no longer marked as running.
	Run("loop");
	EXPECT_EQ(Words(Records), "[after]");
}

TEST_F(AliasTest, ARedefinitionDuringTheRunIsKept)
{
	// The first run replaces the text with a bare test_aliasrec but still finishes the old text,
	// recording "old"; the second run uses the new text and records an empty string.
	Run("alias re \"alias re test_aliasrec; test_aliasrec old\"");
	Run("re");
	Run("re");
	EXPECT_EQ(Words(Records), "[old][]");
}

TEST_F(AliasTest, ADeletionDuringTheRunHappensWhenItEnds)
{
	Run("alias del \"alias del; test_aliasrec still\"");
	Run("del");
	EXPECT_EQ(Words(Records), "[still]");
	EXPECT_EQ(FConsoleCommand::FindByName("del"), nullptr);

	// An alias that is not running is removed at once, and deleting a name that is no alias prints
	// nothing.
	Run("alias gone test_aliasrec");
	Run("alias gone");
	EXPECT_EQ(FConsoleCommand::FindByName("gone"), nullptr);
	EXPECT_EQ(Run("alias nosuchalias"), "");
}

TEST_F(AliasTest, ClearingDuringARunDeletesTheRunningAliasAtItsEnd)
{
	Run("alias other test_aliasrec");
	// clearaliases removes "other" straight away, while "clr" itself finishes its text and
	// disappears once its run ends.
	Run("alias clr \"clearaliases; test_aliasrec ran\"");
	Run("clr");
	EXPECT_EQ(Words(Records), "[ran]");
	EXPECT_EQ(FConsoleCommand::FindByName("clr"), nullptr);
	EXPECT_EQ(FConsoleCommand::FindByName("other"), nullptr);
}

TEST_F(AliasTest, BuiltInCommandsAreNotAliases)
{
	// The refusal prints the command's own lower-case name even when it was typed in capitals.
	EXPECT_EQ(Run("alias test_aliasrec x"), "test_aliasrec is a normal command\n");
	EXPECT_EQ(Run("alias TEST_ALIASREC"), "test_aliasrec is a normal command\n");
	Run("test_aliasrec y");
	EXPECT_EQ(Words(Records), "[y]");

	// C_SetAlias leaves a normal command of the same name as it was.
	C_SetAlias("test_aliasrec", "echo no");
	EXPECT_FALSE(FConsoleCommand::FindByName("test_aliasrec")->IsAlias());
}

TEST_F(AliasTest, SetAliasReplacesAnExistingAlias)
{
	C_SetAlias("cfg", "test_aliasrec one");
	// Names compare without regard to case, and the saved name takes the casing of the latest
	// C_SetAlias.
	C_SetAlias("CFG", "test_aliasrec two");
	Run("cfg");
	EXPECT_EQ(Words(Records), "[two]");
	EXPECT_EQ(SavedAliases(), (std::vector<std::pair<std::string, std::string>>{
	                              {"Name", "CFG"}, {"Command", "test_aliasrec two"}}));
}

CCMD(test_aliasreset)
{
	// Calls C_SetAlias from inside an alias run, in the way reading the configuration would, with
	// argv[1] as the name and argv[2] as the text.
	C_SetAlias(argv[1], argv[2]);
}

// Reading the configuration while an alias of the same name runs: the
// running alias takes the new text for its next run, no second alias is
// made (nor refused and leaked), and the name survives the run.
TEST_F(AliasTest, SetAliasOnARunningAliasReplacesItsTextInPlace)
{
	struct Case
	{
		const char *define;
		const char *saved;  // what a save made after the run holds
	};
	const Case cases[] = {
		{"alias cfg \"test_aliasreset cfg \\\"test_aliasrec new %1\\\"; test_aliasrec old\"", "test_aliasrec new %1"},
		// Deleting itself first: the replacement also undoes that.
		{"alias cfg \"alias cfg; test_aliasreset cfg \\\"test_aliasrec new %1\\\"; test_aliasrec old\"", "test_aliasrec new %1"},
	};
	for (const Case &c : cases)
	{
		Records.clear();
		Run(c.define);
		// Kept to check that the same command object survives the run rather than being replaced
		// by a new one.
		FConsoleCommand *before = FConsoleCommand::FindByName("cfg");
		std::string printed = Run("cfg x");
		EXPECT_EQ(printed, "") << c.define;
		EXPECT_EQ(FConsoleCommand::FindByName("cfg"), before) << c.define;
		EXPECT_EQ(SavedAliases(), (std::vector<std::pair<std::string, std::string>>{
		                              {"Name", "cfg"}, {"Command", c.saved}}))
			<< c.define;
		Run("cfg y");
		EXPECT_EQ(Words(Records), "[old][new y]") << c.define;
		C_ClearAliases();
	}

	// A key-configuration alias gives up its text too: what the file says
	// is the only definition afterwards.
	Records.clear();
	// With ParsingKeyConf set, the definition goes to the alias's key-configuration text.
	ParsingKeyConf = true;
	Run("alias kc \"test_aliasreset kc \\\"test_aliasrec from file\\\"; test_aliasrec keyconf\"");
	ParsingKeyConf = false;
	Run("kc");
	Run("kc");
	EXPECT_EQ(Words(Records), "[keyconf][from file]");
	EXPECT_EQ(SavedAliases(), (std::vector<std::pair<std::string, std::string>>{
	                              {"Name", "kc"}, {"Command", "test_aliasrec from file"}}));
}

TEST_F(AliasTest, KeyConfigurationTextRunsUnsafeIsListedAndNeverSaved)
{
	// "dual" has both a console text and a key-configuration text; running it runs the
	// key-configuration text, but in a safe context, while "modonly", which only has
	// key-configuration text, runs unsafe.
	Run("alias dual \"test_aliasrec console\"");
	ParsingKeyConf = true;
	Run("alias dual \"test_aliasrec keyconf\"");
	Run("alias modonly \"test_aliasrec mod\"");
	ParsingKeyConf = false;

	Run("dual");
	Run("modonly");
	ASSERT_EQ(Records.size(), 2u);
	EXPECT_EQ(Records[0].Words, "keyconf");
	EXPECT_FALSE(Records[0].Unsafe) << "the console's alias object runs safe";
	EXPECT_EQ(Records[1].Words, "mod");
	EXPECT_TRUE(Records[1].Unsafe);
	EXPECT_FALSE(UnsafeExecutionContext) << "restored after the run";

	// The listing shows both texts of "dual" on separate lines with different colour escapes.
	std::string listing = Run("alias");
	EXPECT_EQ(listing.rfind("Current alias commands:\n", 0), 0u) << listing;
	EXPECT_NE(listing.find("\034Kdual : test_aliasrec console\n"), std::string::npos) << listing;
	EXPECT_NE(listing.find("\034Idual : test_aliasrec keyconf\n"), std::string::npos) << listing;
	EXPECT_NE(listing.find("\034Imodonly : test_aliasrec mod\n"), std::string::npos) << listing;

	// Only the console text is saved; "modonly" is not saved at all.
	EXPECT_EQ(SavedAliases(), (std::vector<std::pair<std::string, std::string>>{
	                              {"Name", "dual"}, {"Command", "test_aliasrec console"}}));

	// A redefinition keeps going to the key-configuration slot.
	Run("alias dual \"test_aliasrec again\"");
	Records.clear();
	Run("dual");
	EXPECT_EQ(Words(Records), "[again]");
	// Element 1 is the Command entry of the only saved alias, which still holds the console text.
	EXPECT_EQ(SavedAliases()[1].second, "test_aliasrec console");
}

TEST_F(AliasTest, UnsafeAliasRestoresTheContextItFound)
{
	// An alias defined while ParsingKeyConf is set always runs unsafe, and afterwards puts back
	// whatever value UnsafeExecutionContext had before, true or false.
	ParsingKeyConf = true;
	Run("alias mod test_aliasrec");
	ParsingKeyConf = false;
	UnsafeExecutionContext = true;
	Run("mod");
	EXPECT_TRUE(UnsafeExecutionContext);
	UnsafeExecutionContext = false;
	Run("mod");
	EXPECT_FALSE(UnsafeExecutionContext);
	ASSERT_EQ(Records.size(), 2u);
	EXPECT_TRUE(Records[0].Unsafe && Records[1].Unsafe);
}

TEST_F(AliasTest, SaveDuringTheRunStillWritesTheRunningAlias)
{
	Run("alias first keep");
	Run("alias saver \"test_aliassave\"");
	Run("alias outer \"saver\"");
	// The save happens two alias levels deep, yet both running aliases, "outer" and "saver", are
	// written along with the idle "first".
	Run("outer");
	std::vector<std::pair<std::string, std::string>> expected = {
		{"Name", "first"}, {"Command", "keep"}, {"Name", "saver"}, {"Command", "test_aliassave"},
		{"Name", "outer"}, {"Command", "saver"},
	};
	// Table order is the hash's; compare as sets of pairs.
	ASSERT_EQ(SavedDuringRun.size(), expected.size());
	// Entries come in Name/Command pairs, so i and j step by two and each expected pair is looked
	// for as a whole.
	for (size_t i = 0; i < expected.size(); i += 2)
	{
		bool found = false;
		for (size_t j = 0; j + 1 < SavedDuringRun.size(); j += 2)
			found = found || (SavedDuringRun[j] == expected[i] && SavedDuringRun[j + 1] == expected[i + 1]);
		EXPECT_TRUE(found) << expected[i + 1].second;
	}

	// An alias that asked for its own deletion is not saved by its run.
	Run("alias quitter \"alias quitter; test_aliassave\"");
	Run("quitter");
	for (const auto &entry : SavedDuringRun)
		EXPECT_NE(entry.second, "quitter");
}

TEST_F(AliasTest, AnErrorInsideTheRunLeavesTheAliasWhole)
{
	Run("alias bang \"test_aliasrec before; test_aliasfail\"");
	// The error escapes C_DoCommand, and the unknown-command message that follows shows
	// dispatching still works afterwards.
	EXPECT_THROW(C_DoCommand("bang"), CRecoverableError);
	EXPECT_EQ(Run("bang_missing"), "Unknown command \"bang_missing\"\n");
	EXPECT_THROW(C_DoCommand("bang"), CRecoverableError);
	EXPECT_EQ(Words(Records), "[before][before]");
	// The text survives both failed runs unchanged.
	EXPECT_EQ(SavedAliases()[1].second, "test_aliasrec before; test_aliasfail");
}

TEST_F(AliasTest, PullinOnlyExplainsItself)
{
	// Outside a startup .cfg file, pullin only prints this explanation.
	EXPECT_EQ(Run("pullin x.wad"), "\034+Pullin\034- is only valid from .cfg\nfiles and only when used at startup.\n");
}
