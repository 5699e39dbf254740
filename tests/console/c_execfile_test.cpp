// Exec files, pullin lines, nested exec lines and the "+command" arguments
// of the command line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_deferred.h"
#include "console/c_dispatch.h"
#include "console/c_execfile.h"
#include "console/g_state.h"
#include "objects/dargs.h"
#include "objects/deferredcommands.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/command_line.h"
#include "support/console_state.h"

namespace
{

using CExecfileLines = std::vector<std::string>;

// Record of one run of test_execrec: the words after the command name and the key it ran with,
// which the tests compare with 0.
struct CExecfileFRecord
{
	std::string Words;
	int Key;
};
// Filled in run order by test_execrec and emptied in SetUp, so each test sees only the commands it
// ran itself.
std::vector<CExecfileFRecord> CExecfileRecords;

// Test command that records what reached it, so the tests can check which lines ran, in which
// order and with which words; "test_execrec a b" is stored as "a b".
CCMD(test_execrec)
{
	std::string words;
	// Starts at 1 to skip the command name; a blank goes before every word but the first, so no
	// trailing blank is recorded.
	for (int i = 1; i < argv.argc(); i++)
		words += (i > 1 ? " " : "") + std::string(argv[i]);
	CExecfileRecords.push_back({words, key});
}

// Copies with the explicit length, so trailing blanks and a "\r" come through exactly as parsed
// and gtest can print whole lists on failure.
CExecfileLines ToLines(const TArray<FString> &texts)
{
	CExecfileLines out;
	for (const FString &text : texts)
		out.emplace_back(text.GetChars(), text.Len());
	return out;
}

// The fixture empties the record list and swaps the global Args pointer out and back, so neither
// SetArgs nor the records of one test leak into the next.
class ExecFileTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		gamestate = FullConsole;
		CExecfileRecords.clear();
		// Only the pointer is kept; SetArgs points Args at a new object and TearDown restores the
		// old pointer.
		SavedArgs = Args;
	}
	void TearDown() override { Args = SavedArgs; }

	// Parses the file into a fresh list, with the printed text.
	std::unique_ptr<FExecList> Parse(const std::string &path, std::string *printed = nullptr)
	{
		// The capture spans only this parse, so printed holds exactly the messages of this one
		// call.
		PrintCapture capture;
		// A null list asks C_ParseExecFile to make one; as the tests below show, it returns null
		// for an unreadable file or one with no lines, so the pointer may be empty.
		std::unique_ptr<FExecList> exec(C_ParseExecFile(path.c_str(), nullptr));
		if (printed != nullptr)
			*printed = capture.Text();
		return exec;
	}

	void SetArgs(std::vector<std::string> words)
	{
		// The first word stands for the program name, so the given words become the arguments that
		// follow it.
		words.insert(words.begin(), "prog");
		Args = NewArgs(words);
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

} // namespace

TEST_F(ExecFileTest, LinesCommentsQuotesAndShortLines)
{
	// From the expected list: "//" cuts a line unless it is inside quotes, lines under two
	// characters ("x", the empty one) are dropped, "ab" and "a/" stay, a "\r" before the line feed
	// is kept, and an unfinished last line is still read.
	Dir.Write("lines.cfg",
	    "// a whole comment\n"
	    "test_execrec a // cut here\n"
	    "test_execrec \"b // kept\" // but this goes\n"
	    "x\n"
	    "\n"
	    "test_execrec c\r\n"
	    "ab//\n"
	    "a/\n"
	    "   // not at the start: cut, leaving blanks\n"
	    "last line without a line feed");
	auto exec = Parse(Dir.File("lines.cfg"));
	ASSERT_NE(exec, nullptr);
	// Text before a cut comment keeps its blanks, even when nothing but blanks is left.
	EXPECT_EQ(ToLines(exec->CommandTexts), (CExecfileLines{"test_execrec a ", "test_execrec \"b // kept\" ",
	                                            "test_execrec c\r", "ab", "a/", "   ", "last line without a line feed"}));
	EXPECT_EQ(exec->PullinNames.Size(), 0u);
}

TEST_F(ExecFileTest, LongLinesStayWhole)
{
	// A line over 6000 characters still comes back as one command, and the next line starts fresh.
	std::string tail(6000, 'y');
	Dir.Write("long.cfg", "test_execrec " + tail + " end\nshort one\n");
	auto exec = Parse(Dir.File("long.cfg"));
	ASSERT_NE(exec, nullptr);
	EXPECT_EQ(ToLines(exec->CommandTexts), (CExecfileLines{"test_execrec " + tail + " end", "short one"}));
}

TEST_F(ExecFileTest, MissingEmptyAndUnreadableFiles)
{
	std::string printed;
	std::string missing = Dir.File("missing.cfg");
	// A file that cannot be opened yields null and one "Could not open" message naming the path as
	// given.
	EXPECT_EQ(Parse(missing, &printed), nullptr);
	EXPECT_EQ(printed, "Could not open \"" + missing + "\"\n");

	// An existing list comes back unchanged.
	FExecList list;
	list.CommandTexts.Push("kept");
	// With a list passed in, a missing file returns that same list with its earlier commands
	// untouched.
	EXPECT_EQ(C_ParseExecFile(missing.c_str(), &list), &list);
	EXPECT_EQ(ToLines(list.CommandTexts), CExecfileLines{"kept"});

	// Only comments and short lines: no list, and nothing is printed.
	Dir.Write("comments.cfg", "// nothing\n\nx\n");
	EXPECT_EQ(Parse(Dir.File("comments.cfg"), &printed), nullptr);
	EXPECT_EQ(printed, "");

	// Writing sub/keep makes a folder named sub; parsing the folder gives "Error parsing" rather
	// than "Could not open".
	Dir.Write("sub/keep", "");
	EXPECT_EQ(Parse(Dir.File("sub"), &printed), nullptr);
	EXPECT_EQ(printed, "Error parsing \"" + Dir.File("sub") + "\"\n");
}

TEST_F(ExecFileTest, PullinNamesAreTriedBesideTheExecFileFirst)
{
	Dir.Write("home/u/x.wad", "");
	// The keyword matches in any case and with a tab after it; "pullinx" is no pullin line and
	// stays a command.
	Dir.Write("home/u/autoexec.cfg", "pullin x.wad y.wad\nPULLIN\tsub/z.pk3\npullinx notapullin\ntest_execrec after\n");
	auto exec = Parse(Dir.File("home/u/autoexec.cfg"));
	ASSERT_NE(exec, nullptr);
	// x.wad exists beside autoexec.cfg and is stored with that folder's path; y.wad and sub/z.pk3
	// are not found there and are kept as written.
	EXPECT_EQ(ToLines(exec->PullinNames), (CExecfileLines{Dir.File("home/u/x.wad"), "y.wad", "sub/z.pk3"}));
	EXPECT_EQ(ToLines(exec->CommandTexts), (CExecfileLines{"pullinx notapullin", "test_execrec after"}));

	// A path without a folder names the files as written.
	FExecList list;
	// C_SearchForPullins is called directly with a path that has no folder part.
	FCommandLine line("pullin x.wad");
	C_SearchForPullins(&list, "autoexec.cfg", line);
	EXPECT_EQ(ToLines(list.PullinNames), CExecfileLines{"x.wad"});
}

TEST_F(ExecFileTest, ExecLinesReadTheirFilesAtOnceIntoTheSameList)
{
	Dir.Write("b.cfg", "test_execrec b\n");
	Dir.Write("c.cfg", "test_execrec c\npullin c.wad\n");
	// "EXEC" matches in upper case too; both named files are read where the line stands, so their
	// commands fall between a1 and a2, and c.cfg's pullin joins the same list.
	Dir.Write("a.cfg", "test_execrec a1\nEXEC " + Dir.File("b.cfg") + " " + Dir.File("c.cfg") + "\ntest_execrec a2\n");
	auto exec = Parse(Dir.File("a.cfg"));
	ASSERT_NE(exec, nullptr);
	EXPECT_EQ(ToLines(exec->CommandTexts), (CExecfileLines{"test_execrec a1", "test_execrec b", "test_execrec c", "test_execrec a2"}));
	EXPECT_EQ(ToLines(exec->PullinNames), CExecfileLines{"c.wad"});
}

TEST_F(ExecFileTest, AFileThatExecsItselfStopsAtTheNestingLimit)
{
	std::string self = Dir.File("self.cfg");
	Dir.Write("self.cfg", "test_execrec s\nexec " + self + "\n");
	std::string printed;
	auto exec = Parse(self, &printed);
	ASSERT_NE(exec, nullptr);
	// One line per file read: the first read plus MAX_EXEC_NESTING nested ones, after which the
	// next exec is skipped.
	EXPECT_EQ(exec->CommandTexts.Size(), unsigned(MAX_EXEC_NESTING + 1));
	// The limit message appears once, for the single read that was skipped.
	EXPECT_EQ(printed, "\034GToo many nested exec files, \"" + self + "\" skipped\n");

	// The limit is per chain: a later exec line reads again.
	std::unique_ptr<FExecList> again(Parse(self));
	// A second parse gets the same count, so the depth goes back to zero when a chain ends.
	EXPECT_EQ(again->CommandTexts.Size(), unsigned(MAX_EXEC_NESTING + 1));
}

TEST_F(ExecFileTest, ExecCommandsRunsEveryLineWithKeyZero)
{
	FExecList list;
	// The ";" splits this line into two commands that each run.
	list.AddCommand("test_execrec one; test_execrec two");
	list.AddCommand("test_execrec three");
	list.ExecCommands();
	ASSERT_EQ(CExecfileRecords.size(), 3u);
	EXPECT_EQ(CExecfileRecords[0].Words, "one");
	EXPECT_EQ(CExecfileRecords[1].Words, "two");
	EXPECT_EQ(CExecfileRecords[2].Words, "three");
	// Every command from an exec list runs with key 0.
	for (const CExecfileFRecord &r : CExecfileRecords)
		EXPECT_EQ(r.Key, 0);
}

// "+wait 2" among the command line's commands, or a "wait" line of a file,
// holds the commands after it; a quote left open in one of them stays in
// that command.
TEST_F(ExecFileTest, AWaitThatEndsACommandDefersTheCommandsAfterIt)
{
	FExecList list;
	list.AddCommand("test_execrec one");
	list.AddCommand("wait 2");
	list.AddCommand("test_execrec two");
	list.AddCommand("test_execrec \"open;quote");
	list.AddCommand("test_execrec \"back\\");
	list.AddCommand("test_execrec three");
	// Only "one" runs now; every line after the wait line is held.
	list.ExecCommands();
	ASSERT_EQ(CExecfileRecords.size(), 1u);
	EXPECT_EQ(CExecfileRecords[0].Words, "one");

	std::vector<DWaitingCommand *> waiting;
	// Both STAT_DEFAULT lists are walked, since a new thinker may still sit on the fresh list;
	// each walk stops at the list's sentinel.
	for (const FThinkerList *l : {&DThinker::Thinkers[STAT_DEFAULT], &DThinker::FreshThinkers[STAT_DEFAULT]})
		for (DThinker *t = l->GetHead(); t != nullptr && !(t->ObjFlags & ObjSentinel); t = t->NextInList)
			if (auto *w = dynamic_cast<DWaitingCommand *>(t))
				waiting.push_back(w);
	ASSERT_EQ(waiting.size(), 1u);
	// "wait 2" gives 3 tics here, one more than the argument.
	EXPECT_EQ(waiting[0]->WaitTics, 3);
	// The held lines are joined with ";", the open quote is closed at the end of its own command
	// so its ";" stays inside the argument, and "back\" gets a blank before the closing quote so
	// the backslash cannot escape it.
	EXPECT_STREQ(waiting[0]->WaitText,
	    "test_execrec two;test_execrec \"open;quote\";test_execrec \"back\\ \";test_execrec three");

	// Two runs leave the commands held; the third, matching WaitTics of 3, runs all four.
	DThinker::RunThinkers();
	DThinker::RunThinkers();
	EXPECT_EQ(CExecfileRecords.size(), 1u);
	DThinker::RunThinkers();
	ASSERT_EQ(CExecfileRecords.size(), 5u);
	EXPECT_EQ(CExecfileRecords[1].Words, "two");
	EXPECT_EQ(CExecfileRecords[2].Words, "open;quote");
	EXPECT_EQ(CExecfileRecords[3].Words, "back\\ ");
	EXPECT_EQ(CExecfileRecords[4].Words, "three");
	// Destroys the spent waiting command so none is left for the next part.
	DThinker::DestroyThinkersInList(STAT_DEFAULT);

	// A wait with nothing after it in the list defers nothing; one inside a
	// command's own string defers the rest of that string alone, as before.
	CExecfileRecords.clear();
	FExecList last;
	// This wait sits inside the first string: only "four", after it in that string, is held,
	// "five" runs at once, and the final "wait 5" has nothing to hold.
	last.AddCommand("wait 2;test_execrec four");
	last.AddCommand("test_execrec five");
	last.AddCommand("wait 5");
	last.ExecCommands();
	ASSERT_EQ(CExecfileRecords.size(), 1u);
	EXPECT_EQ(CExecfileRecords[0].Words, "five");
	DThinker::DestroyThinkersInList(STAT_DEFAULT);
}

TEST_F(ExecFileTest, ExecFileRunsAndReportsIgnoredPullins)
{
	Dir.Write("run.cfg", "test_execrec ran\npullin extra.wad\n");
	PrintCapture capture;
	// The file's commands run at once and its pullins are dropped with one notice.
	EXPECT_TRUE(C_ExecFile(Dir.File("run.cfg").c_str()));
	EXPECT_EQ(capture.Text(), "\034+Notice: Pullin files were ignored.\n");
	ASSERT_EQ(CExecfileRecords.size(), 1u);
	EXPECT_EQ(CExecfileRecords[0].Words, "ran");

	Dir.Write("quiet.cfg", "test_execrec quiet\n");
	PrintCapture quiet;
	EXPECT_TRUE(C_ExecFile(Dir.File("quiet.cfg").c_str()));
	EXPECT_EQ(quiet.Text(), "");
	// A missing file returns false.
	EXPECT_FALSE(C_ExecFile(Dir.File("none.cfg").c_str()));
}

TEST_F(ExecFileTest, AddPullinsLooksEachNameUp)
{
	Dir.Write("here.wad", "");
	FExecList list;
	list.PullinNames.Push(FString(Dir.File("here.wad").c_str()));
	list.PullinNames.Push(FString(Dir.File("gone.wad").c_str()));
	TArray<FString> wads;
	// AddPullins appends after the entry already in the list.
	wads.Push("first.wad");
	PrintCapture capture;
	list.AddPullins(wads);
	// The existing file is appended; the missing one is left out and reported with "Can't find".
	EXPECT_EQ(ToLines(wads), (CExecfileLines{"first.wad", Dir.File("here.wad")}));
	EXPECT_EQ(capture.Text(), "Can't find '" + Dir.File("gone.wad") + "'\n");
}

TEST_F(ExecFileTest, CommandLineCommandsBecomeExecLines)
{
	Dir.Write("cmd.cfg", "test_execrec from file\n");
	// Only words starting with "+" begin commands; "a.wad" and "-skill 3" are skipped.
	SetArgs({"a.wad", "+set", "sv_cheats", "1", "-skill", "3", "+pullin", "x.wad", "+quit", "+say", "hello world",
	    "+exec", Dir.File("cmd.cfg"), "+echo", "", "say \"hi\""});
	std::unique_ptr<FExecList> exec(C_ParseCmdLineParams(nullptr));
	ASSERT_NE(exec, nullptr);
	// Each command is joined by BuildString, so the lone word "quit" has no trailing blank;
	// "+pullin" stays a plain command with no pullin name, and "+exec" reads cmd.cfg in place.
	EXPECT_EQ(ToLines(exec->CommandTexts), (CExecfileLines{"set sv_cheats 1 ", "pullin x.wad ", "quit", "say \"hello world\" ",
	                                            "test_execrec from file", "echo \"\" \"say \\\"hi\\\"\" "}));
	EXPECT_EQ(exec->PullinNames.Size(), 0u);

	// Nothing to file: no list is made, and a given list comes back.
	SetArgs({"a.wad", "-skill", "3"});
	// With no "+" words no list is made, and a list passed in comes back empty.
	EXPECT_EQ(C_ParseCmdLineParams(nullptr), nullptr);
	FExecList list;
	EXPECT_EQ(C_ParseCmdLineParams(&list), &list);
	EXPECT_EQ(list.CommandTexts.Size(), 0u);
}

TEST(BuildString, JoinsArgumentsWithQuotingWhereNeeded)
{
	struct Case
	{
		std::vector<std::string> args;
		const char *expected;
	};
	// A single argument is returned as is, spaces and all; with two or more, each is followed by a
	// blank, and one that is empty or holds a blank or a quote is quoted, with inner quotes
	// escaped by a backslash.
	const Case cases[] = {
		{{}, ""},
		{{"alone with space"}, "alone with space"},
		{{"a", "b"}, "a b "},
		{{"a", ""}, "a \"\" "},
		{{"a", "two words"}, "a \"two words\" "},
		{{"a", "say \"x\""}, "a \"say \\\"x\\\"\" "},
		{{"a", "q\"uote"}, "a \"q\\\"uote\" "},
	};
	for (const Case &c : cases)
	{
		TArray<FString> args;
		for (const std::string &arg : c.args)
			args.Push(FString(arg.c_str()));
		EXPECT_STREQ(BuildString(int(args.Size()), args.Data()).GetChars(), c.expected);
	}
}

TEST_F(ExecFileTest, AFileThatRunsExecOnItselfStopsAtTheNestingLimit)
{
	// The exec here is no exec line (it follows another command, or a
	// blank): it runs as a command, once per level.
	std::string self = Dir.File("loop.cfg");
	// The exec follows a ";" in one form and a leading blank in the other; neither counts as an
	// exec line, so the exec runs as a command.
	for (const std::string &line : {"test_execrec s; exec " + self, "test_execrec s\n exec " + self})
	{
		SCOPED_TRACE(line);
		CExecfileRecords.clear();
		Dir.Write("loop.cfg", line + "\n");
		PrintCapture capture;
		EXPECT_TRUE(C_ExecFile(self.c_str()));
		// Each level runs test_execrec once before its exec, until the read past the limit is
		// skipped.
		EXPECT_EQ(CExecfileRecords.size(), size_t(MAX_EXEC_NESTING));
		// The skipped read prints the limit message and its exec command adds "Could not exec",
		// yet the outer C_ExecFile still returns true.
		EXPECT_EQ(capture.Text(), "\034GToo many nested exec files, \"" + self + "\" skipped\n"
		                          "Could not exec \"" + self + "\"\n");
	}
	// The count is back to nothing afterwards.
	CExecfileRecords.clear();
	// A later file runs normally, so the nesting count was back at zero.
	Dir.Write("once.cfg", "test_execrec once\n");
	EXPECT_TRUE(C_ExecFile(Dir.File("once.cfg").c_str()));
	EXPECT_EQ(CExecfileRecords.size(), 1u);
}
