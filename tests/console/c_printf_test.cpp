/*
 * Checks how the console's print functions route text. Printf and DPrintf format it and filter it
 * by message level, by the msg and developer variables and by gameisdead. They then send it to
 * standard output and the log without colour escapes, and to the console's line store behind the
 * level's colour. Each test gets an initialised console, a temporary log and a running stdout
 * capture; TearDown undoes them and puts back the colour table, msg and gameisdead. Stdout and
 * Stored read back two of the outputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "platform/i_system.h"
#include "support/temp_dir.h"
#include "support/read_stream.h"
#include "support/console_state.h"

namespace
{

// Sets an integer console variable through its generic representation; ASSERT_NE only returns from
// this helper, so a missing name fails the test while the caller keeps running.
void SetInt(const char *name, int value)
{
	FBaseCVar *var = FindCVar(name);
	ASSERT_NE(var, nullptr) << name;
	var->SetGenericRep(FBaseCVar::FromInt(value, CVT_Int), CVT_Int);
}

int GetInt(const char *name)
{
	return FindCVar(name)->GetGenericRep(CVT_Int).AsInt;
}

class PrintTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		C_InitConsole(640, 200, false);
		// Each test gets an empty unnamed log; tests that swap it must leave Logfile open, because
		// TearDown closes it.
		Logfile = tmpfile();
		// Saved because tests that enable callbacks rewrite PrintColors.
		std::copy(std::begin(PrintColors), std::end(PrintColors), std::begin(SavedColors));
		// The capture stays active for the whole test, so Stdout() can collect it and restart it.
		testing::internal::CaptureStdout();
	}
	void TearDown() override
	{
		// Ends whichever capture is running; its text is discarded.
		testing::internal::GetCapturedStdout();
		// The colour variables' callbacks write the table; the next test
		// sees it as the program started with it.
		std::copy(std::begin(SavedColors), std::end(SavedColors), std::begin(PrintColors));
		fclose(Logfile);
		Logfile = nullptr;
		C_DeinitConsole();
		SetInt("msg", 0);
		gameisdead = false;
	}

	// What reached standard output since the last call.
	std::string Stdout()
	{
		// Ending the capture returns the text. Starting it again keeps later prints out of the
		// test's output and leaves a capture for TearDown to end.
		std::string out = testing::internal::GetCapturedStdout();
		testing::internal::CaptureStdout();
		return out;
	}

	std::vector<std::string> Stored()
	{
		std::vector<std::string> lines;
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
			lines.push_back(conbuffer->GetTextLine(i).GetChars());
		return lines;
	}

	// Seven entries, as many as PrintColorsFollowTheVariables reads from PrintColors.
	int SavedColors[7] = {};
};

TEST_F(PrintTest, FansOutToEveryOutput)
{
	// The return value counts the formatted text with its two-character escape: 2 + 7 ("hello 5")
	// + 1 line feed = 10. The store keeps the escape behind the level's colour and drops the line
	// feed.
	EXPECT_EQ(Printf("\034Ghello %d\n", 5), 10);
	EXPECT_EQ(Stdout(), "hello 5\n");
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034B\034Ghello 5"});
	EXPECT_EQ(ReadAll(Logfile), "hello 5\n");
}

TEST_F(PrintTest, MessageLevelFilter)
{
	// With msg at 3, Printf's default level, MSG_LOW and developer messages all return 0; only
	// MSG_CHAT passes and returns its length, 5.
	SetInt("msg", 3);
	EXPECT_EQ(Printf("high\n"), 0);
	EXPECT_EQ(Printf(MSG_LOW, "low\n"), 0);
	EXPECT_EQ(DPrintf(0, "developer\n"), 0);
	EXPECT_EQ(Printf(MSG_CHAT, "chat\n"), 5);
	EXPECT_EQ(Stdout(), "chat\n");
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034Dchat"});
	EXPECT_EQ(ReadAll(Logfile), "chat\n");

	// Anything below the filter is dropped from the log as well, the log-only level included.
	SetInt("msg", 6);
	EXPECT_EQ(Printf(MSG_LOGONLY, "log\n"), 0);
	EXPECT_EQ(ReadAll(Logfile), "chat\n");
}

TEST_F(PrintTest, LogOnlyLevel)
{
	// The log-only level writes the text unchanged, escape included, to the log alone: 2 + 8 + 1 =
	// 11.
	EXPECT_EQ(Printf(MSG_LOGONLY, "\034Graw %s\n", "text"), 11);
	EXPECT_EQ(Stdout(), "");
	EXPECT_TRUE(Stored().empty());
	EXPECT_EQ(ReadAll(Logfile), "\034Graw text\n");

	// Without a log it does nothing, yet reports the length.
	fclose(Logfile);
	Logfile = nullptr;
	EXPECT_EQ(Printf(MSG_LOGONLY, "abc"), 3);
	// A fresh log for TearDown to close.
	Logfile = tmpfile();
}

TEST_F(PrintTest, EmptyTextIsNotPrinted)
{
	// An empty result returns 0 and adds nothing; "a" and the later line feed form one line with a
	// single colour prefix.
	EXPECT_EQ(Printf("%s", ""), 0);
	Printf("a");
	Printf("%s", "");
	Printf("\n");
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034Ba"});
}

TEST_F(PrintTest, ProgressTextIsOverwritten)
{
	// Each print ending in a carriage return (0%, 50%, 100%) is replaced by the next print, so
	// only "loaded" is stored.
	for (int i = 0; i <= 100; i += 50)
		Printf("loading %d%%\r", i);
	Printf("loaded\n");
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034Bloaded"});
}

TEST_F(PrintTest, DeveloperMessages)
{
	FBaseCVar *developer = FindCVar("developer");
	ASSERT_NE(developer, nullptr);
	// DPrintf prints only when its level is at most developer: at 0 nothing prints; at 2, levels 1
	// and 2 print and 3 does not.
	EXPECT_EQ(DPrintf(1, "dev\n"), 0);
	SetInt("developer", 2);
	EXPECT_EQ(DPrintf(1, "dev\n"), 4);
	EXPECT_EQ(DPrintf(2, "dev\n"), 4);
	EXPECT_EQ(DPrintf(3, "dev\n"), 0);
	SetInt("developer", 0);
	EXPECT_EQ(Stored(), (std::vector<std::string>{"\034Bdev", "\034Bdev"}));
}

TEST_F(PrintTest, NothingAfterAFatalError)
{
	// gameisdead blocks Printf at every level, and DPrintf even with developer high enough.
	gameisdead = true;
	EXPECT_EQ(Printf("x\n"), 0);
	EXPECT_EQ(Printf(MSG_LOW, "x\n"), 0);
	SetInt("developer", 5);
	EXPECT_EQ(DPrintf(1, "x\n"), 0);
	SetInt("developer", 0);
	EXPECT_EQ(Stdout(), "");
	// Finished text still goes through.
	EXPECT_EQ(PrintString(MSG_HIGH, "y\n"), 2);
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034By"});
}

TEST_F(PrintTest, AddToConsoleSkipsOutputAndFilter)
{
	// A filter of 100 would drop any Printf; AddToConsole still reaches the store and the log, but
	// not standard output.
	SetInt("msg", 100);
	AddToConsole(MSG_LOW, "quiet\n");
	EXPECT_EQ(Stdout(), "");
	EXPECT_EQ(Stored(), std::vector<std::string>{"\034Gquiet"});
	EXPECT_EQ(ReadAll(Logfile), "quiet\n");
}

TEST_F(PrintTest, LogIsFlushedAtOnce)
{
	TempDir dir;
	fclose(Logfile);
	// A named file can be read while the stream is still open, so finding both texts there shows
	// that each print is flushed before it returns.
	Logfile = fopen(dir.File("log.txt").c_str(), "w");
	ASSERT_NE(Logfile, nullptr);
	Printf("first\n");
	Printf(MSG_LOGONLY, "second\n");
	EXPECT_EQ(dir.Read("log.txt"), "first\nsecond\n");
}

TEST_F(PrintTest, PrintColorsFollowTheVariables)
{
	const int before[7] = {6, 5, 2, 3, 3, 5, 0};
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(PrintColors[i], before[i]) << i;

	// Enabling callbacks makes the colour variables copy their current values into PrintColors,
	// which changes entry 6.
	FBaseCVar::EnableCallbacks();
	const int after[7] = {6, 5, 2, 3, 3, 5, 4};
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(PrintColors[i], after[i]) << i;

	const struct
	{
		int value;
		int entry;
	} cases[] = {{7, 7}, {25, 25}, {26, 0}, {-1, 0}, {0, 0}};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.value);
		SetInt("msg1color", c.value);
		EXPECT_EQ(PrintColors[1], c.entry);
	}
	// MSG_MEDIUM takes PrintColors[1], so the stored line starts with the escape for colour 9.
	SetInt("msg1color", 9);
	Printf(MSG_MEDIUM, "colored\n");
	EXPECT_EQ(Stored().back(), "\034Jcolored");
	SetInt("msg1color", 5);
	FBaseCVar::DisableCallbacks();
}

TEST_F(PrintTest, BufferSizeHasAFloor)
{
	FBaseCVar::EnableCallbacks();
	const struct
	{
		int value;
		int result;
	} cases[] = {{50, 128}, {0, 128}, {127, 128}, {128, 128}, {500, 500}, {-1, -1}, {-50, -50}};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.value);
		SetInt("con_buffersize", c.value);
		EXPECT_EQ(GetInt("con_buffersize"), c.result);
	}
	SetInt("con_buffersize", -1);
	FBaseCVar::DisableCallbacks();
}

} // namespace
