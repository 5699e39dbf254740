/*
 * Checks the tab-completion list and completion on the console's input line. The first tests add
 * and remove names through C_AddTabCommand, C_RemoveTabCommand and C_ClearTabCommands, and read
 * the list back through C_TabCommands, each inside an FConsoleStateScope. CompletionTest fills the
 * list with a command, a variable, an alias and plain names that share the prefix tcq_. It then
 * types text and presses Tab or Shift+Tab, checking the input line after each press and the lines
 * the console prints.
 */
#include "console/c_tabcomplete.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <string>
#include <vector>

#include "console/c_alias.h"
#include "console/c_dispatch.h"
#include "console_testing.h"
#include "support/console_state.h"

namespace
{

// Case-insensitive lookup; a name that is not in the list counts 0, which is how removal is
// checked.
int UseCount(const char *name)
{
	for (const TabData &entry : C_TabCommands())
	{
		if (strcasecmp(entry.TabName.GetChars(), name) == 0)
			return entry.UseCount;
	}
	return 0;
}

TEST(TabComplete, SortedWithoutRegardToCase)
{
	FConsoleStateScope consolestate;
	C_AddTabCommand("tc_beta");
	C_AddTabCommand("TC_alpha");
	C_AddTabCommand("tc_Gamma");
	const TArray<TabData> &list = C_TabCommands();
	// Strictly less: the list is sorted without regard to case and never holds two entries that
	// differ only in case.
	for (unsigned i = 1; i < list.Size(); i++)
		EXPECT_LT(strcasecmp(list[i - 1].TabName.GetChars(), list[i].TabName.GetChars()), 0);
	C_RemoveTabCommand("tc_beta");
	C_RemoveTabCommand("TC_alpha");
	C_RemoveTabCommand("tc_Gamma");
	EXPECT_EQ(UseCount("tc_beta"), 0);
}

TEST(TabComplete, NamesAreCounted)
{
	FConsoleStateScope consolestate;
	// Both spellings land on one entry with a count of 2; each removal lowers the count, and the
	// entry is gone at 0.
	C_AddTabCommand("tc_twice");
	C_AddTabCommand("TC_TWICE");
	EXPECT_EQ(UseCount("tc_twice"), 2);
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(UseCount("tc_twice"), 1);
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(UseCount("tc_twice"), 0);

	// Names never added are ignored.
	size_t size = C_TabCommands().Size();
	C_RemoveTabCommand("tc_never_seen_anywhere");
	// tc_twice is already gone, so removing it again must leave the size as it was.
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(C_TabCommands().Size(), size);
}

TEST(TabComplete, ClearEmptiesTheList)
{
	FConsoleStateScope consolestate;
	C_AddTabCommand("tc_cleared");
	C_ClearTabCommands();
	EXPECT_EQ(C_TabCommands().Size(), 0u);
	// Removing after a clear does nothing, so the next add starts at 1.
	C_RemoveTabCommand("tc_cleared");
	C_AddTabCommand("tc_cleared");
	EXPECT_EQ(UseCount("tc_cleared"), 1);
}

//===========================================================================
// Completion on the input line
//===========================================================================

// A command, a variable and an alias whose names begin alike.
CCMD(tcq_fly)
{
}

// A variable, whereas tcq_fly is a command; the listing colours the two kinds differently.
CVAR(Int, tcq_fov, 0, 0)

class CompletionTest : public ConsoleTest
{
protected:
	void SetUp() override
	{
		ConsoleTest::SetUp();
		Lower();
		// Only the names added below are candidates; tcq_freeze reaches the list through
		// C_SetAlias.
		C_ClearTabCommands();
		for (const char *name : {"tcq_a", "tcq_fly", "tcq_fov", "tcq_g"})
			C_AddTabCommand(name);
		C_SetAlias("tcq_freeze", "echo frozen");
		// Lines stored before this belong to setup, and Printed() skips them.
		FirstLine = conbuffer->GetTextLineCount();
	}

	std::string Text() { return CmdLine.GetText().GetChars(); }

	// Presses Tab (or Shift+Tab) and returns the line.
	std::string Tab(bool forward = true)
	{
		// Shift selects backwards. The key must be handled, and afterwards the cursor must sit at
		// the end of the line.
		EXPECT_TRUE(Send(KeyDown('\t', forward ? 0 : GKM_SHIFT)));
		EXPECT_EQ(CmdLine.CursorPos, CmdLine.TextLength());
		return Text();
	}

	// What was printed since the test began.
	std::vector<std::string> Printed()
	{
		std::vector<std::string> lines = StoredLines();
		return std::vector<std::string>(lines.begin() + FirstLine, lines.end());
	}

	unsigned FirstLine = 0;
	using Lines = std::vector<std::string>;
};

TEST_F(CompletionTest, ListsThenCyclesForwards)
{
	Type("tcq_f");
	testing::internal::CaptureStdout();
	// Three candidates share exactly the typed prefix, so the first press prints the list and
	// leaves the line as it is. Stdout is captured to keep the list out of the test output.
	EXPECT_EQ(Tab(), "tcq_f");
	testing::internal::GetCapturedStdout();
	// Each name is padded to the longest candidate's length plus 3 (tcq_freeze: 10 + 3 = 13) and
	// coloured by kind: command, variable, alias.
	EXPECT_EQ(Printed(), (Lines{"\034HCompletions for tcq_f:",
	                          "\034Ntcq_fly      \034Dtcq_fov      \034Gtcq_freeze   "}));
	// Candidates come in sorted order, each followed by a space; after the last one the typed
	// prefix returns.
	EXPECT_EQ(Tab(), "tcq_fly ");
	EXPECT_EQ(Tab(), "tcq_fov ");
	EXPECT_EQ(Tab(), "tcq_freeze ");
	EXPECT_EQ(Tab(), "tcq_f");
	// Listed once for this prefix: the next round cycles at once.
	EXPECT_EQ(Tab(), "tcq_fly ");
	EXPECT_EQ(Printed().size(), 2u);
}

TEST_F(CompletionTest, ShiftTabGoesBackwards)
{
	Type("tcq_f");
	testing::internal::CaptureStdout();
	EXPECT_EQ(Tab(false), "tcq_f");
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Printed().size(), 2u);
	// Going backwards starts from the last candidate.
	EXPECT_EQ(Tab(false), "tcq_freeze ");
	EXPECT_EQ(Tab(false), "tcq_fov ");
	EXPECT_EQ(Tab(false), "tcq_fly ");
	EXPECT_EQ(Tab(false), "tcq_f");
	EXPECT_EQ(Tab(false), "tcq_freeze ");
	// Going forwards from the prefix's place in the cycle brings the prefix back, as the cycle
	// wraps.
	EXPECT_EQ(Tab(), "tcq_f");
}

TEST_F(CompletionTest, ASingleCandidateCompletesAtOnce)
{
	Type("tcq_g");
	EXPECT_EQ(Tab(), "tcq_g ");
	// Matching ignores case and writes the stored spelling. The state is reset by hand because the
	// line was replaced directly rather than typed.
	CmdLine.SetString("TCQ_FO");
	C_ResetTabCompletion();
	EXPECT_EQ(Tab(false), "tcq_fov ");
	EXPECT_TRUE(Printed().empty());
}

TEST_F(CompletionTest, LeadingSpacesAreKept)
{
	Type("  tcq_f");
	testing::internal::CaptureStdout();
	Tab();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Tab(), "  tcq_fly ");
	EXPECT_EQ(Tab(), "  tcq_fov ");
	EXPECT_EQ(Tab(), "  tcq_freeze ");
	EXPECT_EQ(Tab(), "  tcq_f");
}

TEST_F(CompletionTest, NoListWithConNotablist)
{
	SetCVar("con_notablist", "true");
	Type("tcq_f");
	// With con_notablist the first press cycles at once and nothing is printed.
	EXPECT_EQ(Tab(), "tcq_fly ");
	EXPECT_EQ(Tab(false), "tcq_f");
	EXPECT_TRUE(Printed().empty());
	CmdLine.SetString("tcq_f");
	C_ResetTabCompletion();
	EXPECT_EQ(Tab(false), "tcq_freeze ");
}

TEST_F(CompletionTest, NothingToComplete)
{
	// Empty, blank, unmatched, and a prefix that no name extends (tcq_a and tcq_g exist, tcq_b
	// does not): both directions leave the line unchanged.
	for (const char *line : {"", "   ", "zzz", "tcq_b"})
	{
		CmdLine.SetString(line);
		EXPECT_EQ(Tab(), line);
		EXPECT_EQ(Tab(false), line);
	}
	C_ClearTabCommands();
	CmdLine.SetString("tcq_f");
	EXPECT_EQ(Tab(), "tcq_f");
	EXPECT_TRUE(Printed().empty());
}

TEST_F(CompletionTest, TheCommonPrefixIsFilledIn)
{
	// Two candidates beyond the typed text: the first press fills in up to where they differ
	// (tcq_alpha) and lists them.
	C_AddTabCommand("tcq_alpha1");
	C_AddTabCommand("tcq_alpha2");
	Type("tcq_al");
	testing::internal::CaptureStdout();
	EXPECT_EQ(Tab(), "tcq_alpha");
	testing::internal::GetCapturedStdout();
	// Neither a variable nor a command: no colour.
	EXPECT_EQ(Printed(), (Lines{"\034HCompletions for tcq_al:", "tcq_alpha1   tcq_alpha2   "}));
	EXPECT_EQ(Tab(), "tcq_alpha1 ");
	EXPECT_EQ(Tab(), "tcq_alpha2 ");
	EXPECT_EQ(Tab(), "tcq_alpha");
}

TEST_F(CompletionTest, ListBreaksByColumns)
{
	// 78 columns at scale 6 are 13: one name of width 10 + 3 a line.
	SetCVar("con_scale", "6");
	Type("tcq_f");
	testing::internal::CaptureStdout();
	Tab();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Printed(), (Lines{"\034HCompletions for tcq_f:", "\034Ntcq_fly      ", "\034Dtcq_fov      ",
	                          "\034Gtcq_freeze   "}));
}

TEST_F(CompletionTest, OtherEditsStartAfresh)
{
	Type("tcq_f");
	testing::internal::CaptureStdout();
	Tab();
	Tab();
	EXPECT_EQ(Text(), "tcq_fly ");
	for (int i = 0; i < 4; i++)
		Send(KeyDown('\b'));
	EXPECT_EQ(Text(), "tcq_");
	// Listed again, now for the shorter prefix.
	EXPECT_EQ(Tab(), "tcq_");
	testing::internal::GetCapturedStdout();
	std::vector<std::string> printed = Printed();
	// Two lines for each listing: the header and one row.
	ASSERT_EQ(printed.size(), 4u);
	EXPECT_EQ(printed[2], "\034HCompletions for tcq_:");
}

} // namespace
