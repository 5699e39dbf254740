// Response files: "@file" arguments replaced by the arguments the file
// holds, nested files, the limit, and what is printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "objects/dargs.h"
#include "platform/m_misc.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/program_runner.h"
#include "support/command_line.h"

namespace
{

// Each test replaces the global Args. SetUp keeps the pointer it found and TearDown puts it back,
// so later tests see the command line they started with.
class ResponseFileTest : public ::testing::Test
{
protected:
	void SetUp() override { Saved = Args; }
	void TearDown() override { Args = Saved; }

	// Runs the expansion over this command line; returns what was printed.
	std::string Expand(std::vector<std::string> args)
	{
		// Argument 0 is the program name, which the expansion and Result both skip. The given
		// arguments therefore become arguments 1 to n.
		args.insert(args.begin(), "prog");
		Args = NewArgs(args);
		// Collects whatever the expansion prints while it is in scope. The text is read before it
		// goes out of scope at the return.
		PrintCapture capture;
		M_FindResponseFile();
		return capture.Text();
	}

	// Reads the global Args as the expansion left it, without the program name at index 0.
	static std::vector<std::string> Result()
	{
		std::vector<std::string> args;
		for (int i = 1; i < Args->NumArgs(); ++i)
			args.push_back(Args->GetArg(i));
		return args;
	}

	TempDir Dir;
	DArgs *Saved = nullptr;
};

} // namespace

TEST_F(ResponseFileTest, ArgumentsOfTheFileTakeItsPlace)
{
	Dir.Write("args.txt", "\"a b\" c");
	std::string name = Dir.File("args.txt");
	std::string printed = Expand({"-first", "@" + name, "-last"});
	EXPECT_EQ(Result(), (std::vector<std::string>{"-first", "a b", "c", "-last"}));
	// The count includes "prog": prog, -first, "a b", c and -last make 5. Only the arguments after
	// the program name are listed.
	EXPECT_EQ(printed, "Found response file " + name +
	                       "!\nAdded 1 response file, now have 5 command-line args:\n-first\na b\nc\n-last\n");
}

// Tabs, CR and LF separate arguments. Inside quotes, backslash-quote yields a quote, and other
// backslashes stay as written. A quote inside a word splits it there. An unclosed quote runs to
// the end of the file, and "" gives an empty argument. A \x01 byte acts as a separator, while \x7f
// stays part of the word.
TEST_F(ResponseFileTest, SplittingQuotesEscapesAndSeparators)
{
	struct Case
	{
		const char *text;
		std::vector<std::string> args;
	} cases[] = {
	    {"one\ttwo\r\nthree", {"one", "two", "three"}},
	    {"\"say \\\"hi\\\"\" next", {"say \"hi\"", "next"}},
	    {"\"C:\\dir\\file\"", {"C:\\dir\\file"}},
	    {"back\\slash", {"back\\slash"}},
	    {"ab\"c d\"ef", {"ab", "c d", "ef"}},
	    {"\"unclosed text", {"unclosed text"}},
	    {"\"\" x", {"", "x"}},
	    {"  \x01 lead\x7f", {"lead\x7f"}},
	};
	// Expand rebuilds Args from scratch each time, so rewriting the same file gives each case a
	// fresh command line.
	for (const Case &c : cases)
	{
		Dir.Write("split.txt", c.text);
		Expand({"@" + Dir.File("split.txt")});
		EXPECT_EQ(Result(), c.args) << c.text;
	}
}

// outer.txt gives a, @inner, b, and the inner file is expanded where it stands: a x y b. The
// second @inner on the command line adds x y. That is 3 files and 7 arguments counting "prog".
TEST_F(ResponseFileTest, NestedFilesAreExpandedInPlace)
{
	Dir.Write("inner.txt", "x y");
	Dir.Write("outer.txt", "a @" + Dir.File("inner.txt") + " b");
	std::string printed = Expand({"@" + Dir.File("outer.txt"), "@" + Dir.File("inner.txt")});
	EXPECT_EQ(Result(), (std::vector<std::string>{"a", "x", "y", "b", "x", "y"}));
	EXPECT_NE(printed.find("Added 3 response files, now have 7 command-line args:\n"), std::string::npos) << printed;

	// The file's first argument is looked at next.
	Dir.Write("first.txt", "@" + Dir.File("inner.txt") + " z");
	// The first inserted argument is itself a response file, so scanning resumes at the insertion
	// point rather than after it.
	Expand({"@" + Dir.File("first.txt")});
	EXPECT_EQ(Result(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(ResponseFileTest, MissingAndEmptyFilesOnlyLoseTheirArgument)
{
	Dir.Write("empty.txt", " \n\t ");
	std::string missing = Dir.File("missing.txt");
	std::string printed = Expand({"@" + missing, "@" + Dir.File("empty.txt"), "-x"});
	EXPECT_EQ(Result(), std::vector<std::string>{"-x"});
	// The missing file prints a message and its argument is dropped. The empty file is found but
	// adds nothing, and the expected text has no summary line.
	EXPECT_EQ(printed, "No such response file (" + missing + ")!\nFound response file " + Dir.File("empty.txt") + "!\n");
}

// Each expansion yields @self again plus "again". After 100 expansions the limit message is
// printed and the last @self is ignored and dropped. That leaves 100 "again" arguments, or 101
// counting "prog".
TEST_F(ResponseFileTest, AFileNamingItselfStopsAtTheLimit)
{
	std::string self = Dir.File("self.txt");
	Dir.Write("self.txt", "@" + self + " again");
	std::string printed = Expand({"@" + self});
	std::vector<std::string> expected(100, "again");
	EXPECT_EQ(Result(), expected);
	size_t found = 0;
	// The first match must name the file. Each later match starts one byte after the previous one,
	// so every "Found" line is counted once.
	for (size_t at = printed.find("Found response file " + self + "!\n"); at != std::string::npos;
	     at = printed.find("Found response file", at + 1))
		++found;
	EXPECT_EQ(found, 100u);
	size_t limit = printed.find("Response file limit of 100 hit.\n");
	size_t ignored = printed.find("Ignored response file " + self + ".\n");
	ASSERT_NE(limit, std::string::npos);
	ASSERT_NE(ignored, std::string::npos);
	EXPECT_LT(limit, ignored);
	EXPECT_NE(printed.find("Added 100 response files, now have 101 command-line args:\n"), std::string::npos);
}

TEST(ResponseFileProgram, TheProgramExpandsResponseFiles)
{
	ProgramSandbox sandbox;
	std::string file = sandbox.WorkDir() + "/args.txt";
	std::string ini = sandbox.WorkDir() + "/from-file.ini";
	FILE *f = fopen(file.c_str(), "w");
	ASSERT_NE(f, nullptr);
	// The path is quoted in the file so that it stays one argument even if the sandbox folder
	// contains spaces.
	fprintf(f, "-config \"%s\"\n", ini.c_str());
	fclose(f);
	ProgramResult result = sandbox.Run({"@" + file}, {}, sandbox.BareProgramArgv0());
	// No base game is there (nor beside the program): start-up ends at its
	// search, after the configuration was loaded and saved under the
	// expanded name.
	ASSERT_EQ(result.exitcode, 255) << result.err;
	EXPECT_NE(result.out.find("Found response file " + file + "!\n"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("Added 1 response file, now have 3 command-line args:\n-config\n" + ini + "\n"),
	    std::string::npos)
	    << result.out;
	// The file can only exist if the expanded -config reached start-up and the configuration was
	// saved under that name.
	EXPECT_TRUE(std::filesystem::exists(ini)) << "the expanded option is used";
}
