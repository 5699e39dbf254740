/*
 * Tests opening and closing the log file. Cmd_logfile with a path opens Logfile, and with no path
 * it closes it; a further argument appends instead of overwriting. execLogfile opens directly and
 * takes the append choice as a flag. Each open writes a "Log started:" line and each close a "Log
 * stopped:" line, both with a timestamp, and printed text goes to standard output as well as to
 * the open log. SetUp captures standard output for the whole test, and TearDown ends that capture
 * and closes any log left open. A test that reads the output midway therefore starts a new
 * capture.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/c_console.h"
#include "support/temp_dir.h"
#include "support/console_state.h"

namespace
{

class LogfileTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override { testing::internal::CaptureStdout(); }
	void TearDown() override
	{
		testing::internal::GetCapturedStdout();
		if (Logfile != nullptr)
			fclose(Logfile);
		Logfile = nullptr;
	}

	TempDir dir;
};

// Matches a timestamp of the form 2020-01-31 12:34:56.
const std::string Stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

TEST_F(LogfileTest, CommandOpensAndCloses)
{
	std::string path = dir.File("game.log");
	const char *open[] = {"logfile", path.c_str()};
	Cmd_logfile(2, open);
	ASSERT_NE(Logfile, nullptr);
	// The log keeps only "something", as the expected text shows: the leading escape pair is not
	// written.
	Printf("\034Gsomething\n");

	const char *close[] = {"logfile"};
	Cmd_logfile(1, close);
	EXPECT_EQ(Logfile, nullptr);
	Printf("not logged\n");

	std::string log = dir.Read("game.log");
	EXPECT_TRUE(std::regex_match(log, std::regex("Log started: " + Stamp + "\nsomething\nLog stopped: " + Stamp + "\n")))
	    << log;
	std::string out = testing::internal::GetCapturedStdout();
	// A new capture is started so TearDown has one to end.
	testing::internal::CaptureStdout();
	EXPECT_TRUE(std::regex_match(out, std::regex("Log started: " + Stamp + "\nsomething\nLog stopped: " + Stamp + "\nnot logged\n")))
	    << out;
}

TEST_F(LogfileTest, SecondArgumentAppends)
{
	dir.Write("game.log", "earlier\n");
	std::string path = dir.File("game.log");
	const char *append[] = {"logfile", path.c_str(), "anything"};
	Cmd_logfile(3, append);
	const char *close[] = {"logfile"};
	Cmd_logfile(1, close);
	// rfind at 0 tests for a prefix. The earlier text is kept in front of the new log.
	EXPECT_EQ(dir.Read("game.log").rfind("earlier\nLog started: ", 0), 0u);

	const char *overwrite[] = {"logfile", path.c_str()};
	Cmd_logfile(2, overwrite);
	Cmd_logfile(1, close);
	EXPECT_EQ(dir.Read("game.log").rfind("Log started: ", 0), 0u);
}

TEST_F(LogfileTest, ReopeningClosesTheOldLogFirst)
{
	std::string first = dir.File("first.log"), second = dir.File("second.log");
	const char *one[] = {"logfile", first.c_str()};
	const char *two[] = {"logfile", second.c_str()};
	Cmd_logfile(2, one);
	Cmd_logfile(2, two);
	Printf("into the second\n");
	// Opening the second log first closed the first, which got its stop line.
	EXPECT_TRUE(std::regex_match(dir.Read("first.log"), std::regex("Log started: .*\nLog stopped: .*\n")));
	EXPECT_NE(dir.Read("second.log").find("into the second\n"), std::string::npos);
}

TEST_F(LogfileTest, CannotStart)
{
	std::string path = dir.File("no/such/folder/game.log");
	execLogfile(path.c_str(), false);
	EXPECT_EQ(Logfile, nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not start log\n");
	// The capture was read here, so a new one is started for TearDown.
	testing::internal::CaptureStdout();
}

TEST_F(LogfileTest, ExecLogfileModes)
{
	dir.Write("a.log", "old\n");
	execLogfile(dir.File("a.log").c_str(), true);
	fclose(Logfile);
	Logfile = nullptr;
	EXPECT_EQ(dir.Read("a.log").rfind("old\nLog started: ", 0), 0u);

	execLogfile(dir.File("a.log").c_str());
	fclose(Logfile);
	Logfile = nullptr;
	EXPECT_EQ(dir.Read("a.log").rfind("Log started: ", 0), 0u);
}

} // namespace
