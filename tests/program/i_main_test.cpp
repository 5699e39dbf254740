// The program entry, its exit functions and its error paths, seen from
// outside: each case starts the real program.

#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"

namespace
{
ProgramResult RunHook(const char *hook)
{
	ProgramSandbox sandbox;
	return sandbox.Run({}, {{"THYRREL_TEST_HOOK", hook}});
}
}

TEST(ProgramEntry, PrintsBannerAndExitsCleanly)
{
	ProgramResult result = RunHook("quit");
	EXPECT_EQ(result.exitcode, 0);
	EXPECT_EQ(result.out.rfind("Thyrrel ", 0), 0u) << result.out;
	size_t sdl = result.out.find(" - SDL version\nCompiled on ");
	ASSERT_NE(sdl, std::string::npos) << result.out;
	// The banner ends in its own line feed followed by a blank line.
	size_t compiled_end = result.out.find('\n', sdl + 16);
	ASSERT_NE(compiled_end, std::string::npos);
	EXPECT_EQ(result.out.substr(compiled_end, 2), "\n\n");
	EXPECT_EQ(result.err, "");
}

TEST(ProgramEntry, RecoverableErrorDuringStartupEndsWithItsMessage)
{
	ProgramResult result = RunHook("recoverable");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "Recoverable error 7\n");
}

TEST(ProgramEntry, NoRunExitPrintsNothing)
{
	ProgramResult result = RunHook("norun");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "");
}

TEST(ProgramEntry, FatalErrorGoesToStandardError)
{
	ProgramResult result = RunHook("fatal");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "Fatal test error 42\n");
}

TEST(ProgramEntry, SecondFatalErrorWhileExitingPrintsNothing)
{
	ProgramResult result = RunHook("fatal-twice");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "first fatal error\n");
}

TEST(ProgramEntry, RecoverableErrorTextIsCutAt1023Characters)
{
	ProgramResult result = RunHook("long-error");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, std::string(1023, 'x') + "\n");
}

TEST(ExitFunctions, SixtyFifthRunsAtOnceThenFails)
{
	ProgramResult result = RunHook("too-many-terms");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "Too many exit functions registered.\nIncrease MAX_TERMS in i_main\n");

	// Function 62 did not fit: it ran at once, then the 62 that did ran last
	// registered first.
	std::string expected = "term 62\n";
	for (int i = 61; i >= 0; --i)
		expected += "term " + std::to_string(i) + "\n";
	size_t first = result.out.find("term ");
	ASSERT_NE(first, std::string::npos);
	EXPECT_EQ(result.out.substr(first), expected);
}

TEST(ExitFunctions, RegisteredTwiceRunsOnceInReverseOrder)
{
	ProgramResult result = RunHook("terms-once");
	EXPECT_EQ(result.exitcode, 0);
	size_t first = result.out.find("term ");
	ASSERT_NE(first, std::string::npos);
	EXPECT_EQ(result.out.substr(first), "term 2\nterm 1\n");
}

TEST(ExitFunctions, PoptermDropsTheLastWithoutRunningIt)
{
	ProgramResult result = RunHook("popterm");
	EXPECT_EQ(result.exitcode, 0);
	size_t first = result.out.find("term ");
	ASSERT_NE(first, std::string::npos);
	EXPECT_EQ(result.out.substr(first), "term 1\n");
}

TEST(ConsoleOutput, ColourEscapesAreDroppedWithTheirByte)
{
	ProgramResult result = RunHook("printstr");
	EXPECT_EQ(result.exitcode, 0);
	EXPECT_NE(result.out.find("\n\nred\nplaintext\n"), std::string::npos) << result.out;
	EXPECT_EQ(result.out.find('\x1c'), std::string::npos);
}

TEST(ProgramEntry, ProgramFolderComesFromArgumentZero)
{
	ProgramSandbox sandbox;
	std::string program = ProgramSandbox::ProgramPath();
	std::string folder = program.substr(0, program.rfind('/') + 1);

	// The hook only prints; -norun ends the start-up of the test game found
	// beside the program.
	ProgramResult full = sandbox.Run({"-norun"}, {{"THYRREL_TEST_HOOK", "progdir"}});
	EXPECT_NE(full.out.find("progdir=" + folder + "\n"), std::string::npos) << full.out;

	// A bare name cannot be resolved from the sandbox's working folder.
	ProgramResult bare = sandbox.Run({"-norun"}, {{"THYRREL_TEST_HOOK", "progdir"}}, "thyrrel");
	EXPECT_NE(bare.out.find("progdir=./\n"), std::string::npos) << bare.out;
}

TEST(ProgramEntry, SelfRegisteredHookInUnreferencedFileIsLinked)
{
	// The hooks live in a file nothing refers to; an unknown name exits 2.
	ProgramResult known = RunHook("norun");
	ProgramResult unknown = RunHook("no-such-hook");
	EXPECT_EQ(known.exitcode, 255);
	EXPECT_EQ(unknown.exitcode, 2);
	EXPECT_EQ(unknown.err, "Unknown test hook no-such-hook\n");
}
