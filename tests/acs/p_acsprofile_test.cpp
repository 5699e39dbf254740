// Script and function profiles: the rows of the report, "acsprofile" with
// its sort words, limits and clearing, and the "ACS" statistics page.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/stats.h"
#include "support/print_capture.h"

namespace
{

// Tests the ACS profiler on one loaded module. SetUp assembles scripts 1 to 7, a named script and
// three functions that all share one code label, then records instruction counts straight into
// their profile data. Each test reads those counts back through the collectors, the acsprofile
// console command or the ACS statistics page. Row and Head rebuild the exact text the command
// prints, column widths included, so most tests compare whole outputs. Run switches gamestate to
// FullConsole for one command, captures what is printed and puts gamestate back.
class ACSProfileTest : public ACSTest
{
protected:
	// Scripts 1 to 7 and "intro", functions "alpha", "beta" and "gamma",
	// with runs recorded as the interpreter would.
	void SetUp() override
	{
		AcsAssembler acs;
		// One label holding a single opcode is the body of every script and function below.
		acs.Label("code").Op(0);
		for (int number = 1; number <= 7; number++)
			acs.Script(number, 0, 0, "code");
		// Number -1 with a name: the script is found later by minus the name's index, which is how
		// Runs reaches "intro".
		acs.Script(-1, 0, 0, "code").ScriptName("intro");
		for (const char *name : {"alpha", "beta", "gamma"})
		{
			AcsAssembler::FunctionDef function;
			function.Name = name;
			function.Code = "code";
			acs.Function(function);
		}
		Module = LoadBehavior(acs.Build());
		ASSERT_NE(Module, nullptr);
		ASSERT_EQ(Module->GetFunctionCount(), 3);

		// Scripts 3 and 7 and the function beta get no runs, so the full report lists six scripts
		// and two functions. Script 4 totals 50 + 150 + 8 × 100 = 1000 over 10 runs.
		Runs(1, {100});
		Runs(2, {200, 400});
		Runs(4, {50, 150, 100, 100, 100, 100, 100, 100, 100, 100});
		Runs(5, {50});
		Runs(6, {900, 1000, 1100});
		Runs(-FName("intro").GetIndex(), {100, 300, 200, 200});
		// Function profiles are indexed by position: 0 is alpha, 2 is gamma.
		Module->FunctionProfiles[0].AddRun(10);
		Module->FunctionProfiles[0].AddRun(30);
		Module->FunctionProfiles[2].AddRun(5);
	}

	void Runs(int script, std::initializer_list<uint32_t> counts)
	{
		// A script that is not found fails the test here instead of recording anything.
		ScriptPtr *entry = Module->FindScript(script);
		ASSERT_NE(entry, nullptr) << script;
		for (uint32_t count : counts)
			entry->ProfileData.AddRun(count);
	}

	// Builds one report line: module name, row name, total, runs, then total divided by runs in
	// whole numbers as the average, min and max. Script 4 gives 1000, 10, 100, 50, 150.
	std::string Row(const char *name, unsigned long long total, unsigned runs, unsigned min, unsigned max)
	{
		char line[200];
		snprintf(line, sizeof(line), "%-12s %-20s%11llu%8u%8u%8u%8u\n", Module->GetModuleName(), name, total, runs,
		    unsigned(total / runs), min, max);
		return line;
	}

	// Title line, then the column header naming scripts or functions, then the dash rule, each
	// with the prefix the report puts on it.
	static std::string Head(const std::string &title, const char *word)
	{
		char header[200];
		snprintf(header, sizeof(header), "\034KModule       %-20s      Total    Runs     Avg     Min     Max\n", word);
		return "\034I" + title + header +
		       "\034K------------ -------------------- ---------- ------- ------- ------- -------\n";
	}

	// Commands run at once once the game is up.
	static std::string Run(const char *command)
	{
		// gamestate is global, so it is restored for the tests that follow.
		const int saved = gamestate;
		gamestate = FullConsole;
		FPrintCapture capture;
		C_DoCommand(command);
		gamestate = saved;
		return capture.Text();
	}

	FBehavior *Module = nullptr;
};

TEST_F(ACSProfileTest, ProfilesStartEmptyAndCountUnsigned)
{
	// A fresh profile holds min at the 32-bit maximum so the first run always lowers it. Two runs
	// of 0xF0000000 plus 7 total 0x1E0000007, which needs the 64-bit total.
	ACSProfileInfo info;
	EXPECT_EQ(info.TotalInstr, 0u);
	EXPECT_EQ(info.NumRuns, 0u);
	EXPECT_EQ(info.MinInstrPerRun, 0xFFFFFFFFu);
	EXPECT_EQ(info.MaxInstrPerRun, 0u);
	info.AddRun(0xF0000000u);
	info.AddRun(0xF0000000u);
	info.AddRun(7);
	EXPECT_EQ(info.TotalInstr, 0x1E0000007ull);
	EXPECT_EQ(info.NumRuns, 3u);
	EXPECT_EQ(info.MinInstrPerRun, 7u);
	EXPECT_EQ(info.MaxInstrPerRun, 0xF0000000u);
	info.Reset();
	EXPECT_EQ(info.MinInstrPerRun, 0xFFFFFFFFu);
	EXPECT_EQ(info.TotalInstr, 0u);
}

TEST_F(ACSProfileTest, RowsCoverEveryScriptAndEveryOwnFunction)
{
	// Every script of the module gets a collector, run or not, in directory order; the three
	// functions likewise.
	TArray<ProfileCollector> scripts, functions;
	ArrangeScriptProfiles(scripts);
	ArrangeFunctionProfiles(functions);
	ASSERT_EQ(scripts.Size(), 8u);
	for (unsigned i = 0; i < scripts.Size(); i++)
	{
		EXPECT_EQ(scripts[i].Module, Module);
		EXPECT_EQ(scripts[i].Index, int(i));
		EXPECT_EQ(scripts[i].ProfileData, &Module->ScriptDirectory[i].ProfileData);
	}
	ASSERT_EQ(functions.Size(), 3u);
	EXPECT_EQ(functions[2].ProfileData, &Module->FunctionProfiles[2]);
	// Clearing the function collectors touches only function profiles: script 6 keeps its 3 runs.
	ClearProfiles(functions);
	EXPECT_EQ(Module->FunctionProfiles[0].NumRuns, 0u);
	EXPECT_EQ(Module->FindScript(6)->ProfileData.NumRuns, 3u);
}

TEST_F(ACSProfileTest, TheTopRowsByAverage)
{
	// Scripts by average: 6 (1000), 2 (300), "intro" (200), then 1 and 4
	// (100 each, in directory order); 5 falls outside the first five.
	const std::string out = Run("acsprofile 5 avg");
	const std::string one = Row("1", 100, 1, 100, 100);
	const std::string four = Row("4", 1000, 10, 50, 150);
	// Scripts 1 and 4 tie at an average of 100; their order is taken from where their entries sit
	// in the directory.
	const std::string ties = Module->FindScript(1) < Module->FindScript(4) ? one + four : four + one;
	EXPECT_EQ(out, Head("Top 5 scripts:\n", "script") + Row("6", 3000, 3, 900, 1100) + Row("2", 600, 2, 200, 400) +
	                   Row("\"intro\"", 800, 4, 100, 300) + ties + Head("Top 5 functions:\n", "function") +
	                   Row("alpha", 40, 2, 10, 30) + Row("gamma", 5, 1, 5, 5));
}

TEST_F(ACSProfileTest, AllRowsThatRanUnderTheAllRowsTitles)
{
	// Limit 0 lists every row that ran, by total when no sort word is given: 3000, 1000, 800, 600,
	// 100, 50.
	const std::string out = Run("acsprofile 0");
	EXPECT_EQ(out, Head("All scripts:\n", "script") + Row("6", 3000, 3, 900, 1100) + Row("4", 1000, 10, 50, 150) +
	                   Row("\"intro\"", 800, 4, 100, 300) + Row("2", 600, 2, 200, 400) + Row("1", 100, 1, 100, 100) +
	                   Row("5", 50, 1, 50, 50) + Head("All functions:\n", "function") + Row("alpha", 40, 2, 10, 30) +
	                   Row("gamma", 5, 1, 5, 5));
}

TEST_F(ACSProfileTest, SortWordsAndLimits)
{
	struct Case
	{
		const char *Command;
		std::string FirstScriptRow; // after the title, header and dashes
		std::string Title;
	};
	// Sort words match by prefix in any case ("T", "mi", "MAX", "r"); limits are read with C base
	// prefixes, so 0x2 is 2 and 010 is 8; with two numbers the later one sets the limit.
	const std::vector<Case> cases = {
	    {"acsprofile", Row("6", 3000, 3, 900, 1100), "Top 10 scripts:\n"},
	    {"acsprofile T 1", Row("6", 3000, 3, 900, 1100), "Top 1 scripts:\n"},
	    {"acsprofile mi 0x2", Row("6", 3000, 3, 900, 1100), "Top 2 scripts:\n"},
	    {"acsprofile MAX 010", Row("6", 3000, 3, 900, 1100), "Top 8 scripts:\n"},
	    {"acsprofile runs 3", Row("4", 1000, 10, 50, 150), "Top 3 scripts:\n"},
	    {"acsprofile r", Row("4", 1000, 10, 50, 150), "Top 10 scripts:\n"},
	    {"acsprofile 4 avg 2", Row("6", 3000, 3, 900, 1100), "Top 2 scripts:\n"},
	};
	for (const Case &c : cases)
	{
		const std::string out = Run(c.Command);
		const std::string head = Head(c.Title, "script");
		// For these cases only the title block and the first script row are compared.
		ASSERT_EQ(out.compare(0, head.size(), head), 0) << c.Command << "\n" << out;
		EXPECT_EQ(out.compare(head.size(), c.FirstScriptRow.size(), c.FirstScriptRow), 0) << c.Command << "\n"
		                                                                                  << out;
	}
	// The minimum of a script that never ran, 0xFFFFFFFF, compares in 32
	// bits as the lowest of all.
	const std::string bymin = Run("acsprofile min 2");
	EXPECT_EQ(bymin, Head("Top 2 scripts:\n", "script") + Row("6", 3000, 3, 900, 1100) + Row("2", 600, 2, 200, 400) +
	                     Head("Top 2 functions:\n", "function") + Row("alpha", 40, 2, 10, 30) +
	                     Row("gamma", 5, 1, 5, 5));
}

TEST_F(ACSProfileTest, UnknownWordsPrintTheUsage)
{
	// The usage follows any word that is not a known sort word; a lone "m" is refused, and so is a
	// negative number.
	const std::string usage = "acsprofile clear : Reset profiling information\n"
	                          "acsprofile [total|min|max|avg|runs] [<limit>]\n";
	for (const char *word : {"m", "totals", "minimum", "avgs", "x", "-5"})
	{
		const std::string command = std::string("acsprofile 3 ") + word;
		EXPECT_EQ(Run(command.c_str()), "Unknown option '" + std::string(word) + "'\n" + usage) << word;
	}
}

TEST_F(ACSProfileTest, ClearResetsEveryRow)
{
	// Clear prints nothing and resets every script and function profile to its fresh state.
	EXPECT_EQ(Run("acsprofile CLEAR"), "");
	for (int i = 0; i < Module->GetScriptCount(); i++)
	{
		EXPECT_EQ(Module->ScriptDirectory[i].ProfileData.NumRuns, 0u);
		EXPECT_EQ(Module->ScriptDirectory[i].ProfileData.MinInstrPerRun, 0xFFFFFFFFu);
	}
	EXPECT_EQ(Module->FunctionProfiles[0].TotalInstr, 0u);
	// With nothing recorded, only the two title blocks remain.
	EXPECT_EQ(Run("acsprofile"), Head("Top 10 scripts:\n", "script") + Head("Top 10 functions:\n", "function"));
	// "clear" only counts as the first argument.
	EXPECT_EQ(Run("acsprofile 2 clear"), "Unknown option 'clear'\n"
	                                     "acsprofile clear : Reset profiling information\n"
	                                     "acsprofile [total|min|max|avg|runs] [<limit>]\n");
}

TEST_F(ACSProfileTest, WithoutModulesNothingIsPrinted)
{
	// With every module unloaded the command prints nothing, not even the titles.
	FBehavior::StaticUnloadModules();
	EXPECT_EQ(Run("acsprofile"), "");
}

TEST(ACSStatPage, ShowsTheLastTicksScriptTime)
{
	FStat *page = FStat::FindStat("acs");
	ASSERT_NE(page, nullptr);
	const double saved = ACSTime;
	// ACSTime is in seconds; the page shows milliseconds to six places, so 0.0025 reads as
	// 2.500000 ms.
	ACSTime = 0.0025;
	EXPECT_EQ(std::string(page->GetStats().GetChars()), "ACS time: 2.500000 ms");
	ACSTime = saved;
}

} // namespace
