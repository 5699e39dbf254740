// The "dir" command: listings of a directory, or of the entries of a
// directory that match a pattern.

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "support/console_state.h"
#include "support/temp_dir.h"

namespace
{

// Returns the working directory, or an empty string if getcwd fails, for example when the path
// does not fit in PATH_MAX bytes.
std::string Cwd()
{
	char buffer[PATH_MAX];
	return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

class DirTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	// Builds three top-level files and a "sub" directory holding two files and a "deeper"
	// directory; Start keeps the working directory so TearDown can check that each test put it
	// back.
	void SetUp() override
	{
		gamestate = FullConsole;
		Dir.Write("beta.txt", "b");
		Dir.Write("alpha.wad", "a");
		Dir.Write("Zeta.wad", "z");
		Dir.Write("sub/one.wad", "1");
		Dir.Write("sub/two.txt", "2");
		Dir.Write("sub/deeper/three.wad", "3");
		Start = Cwd();
	}
	void TearDown() override
	{
		// A test whose ASSERT fails between its two chdir calls returns early, and this check
		// reports the directory it left behind.
		EXPECT_EQ(Cwd(), Start);
		gamestate = Startup;
	}

	// Runs "dir" with the given arguments through the console dispatcher and returns what it
	// printed; the tests quote paths so each reaches the command as one argument.
	static std::string Dir_(const std::string &arguments)
	{
		testing::internal::CaptureStdout();
		C_DoCommand(("dir " + arguments).c_str());
		return testing::internal::GetCapturedStdout();
	}

	TempDir Dir;
	std::string Start;
};

TEST_F(DirTest, ListsADirectoryAlphabetically)
{
	std::string path = Dir.Path();
	// "Zeta.wad" comes before "alpha.wad", so names are sorted with upper case first, and "." and
	// ".." are listed too.
	EXPECT_EQ(Dir_("\"" + path + "\""), "Listing of " + path + "/*:\n"
	                                     ". <dir>\n.. <dir>\nZeta.wad\nalpha.wad\nbeta.txt\nsub <dir>\n");
	// A trailing slash is not doubled.
	EXPECT_EQ(Dir_("\"" + path + "/sub/\""), "Listing of " + path + "/sub/*:\n"
	                                          ". <dir>\n.. <dir>\ndeeper <dir>\none.wad\ntwo.txt\n");
}

TEST_F(DirTest, PatternInASubdirectoryListsOnlyMatches)
{
	std::string path = Dir.Path();
	EXPECT_EQ(Dir_("\"" + path + "/sub/*.wad\""), "Listing of " + path + "/sub/*.wad:\none.wad\n");
	EXPECT_EQ(Dir_("\"" + path + "/*a*\""), "Listing of " + path + "/*a*:\nZeta.wad\nalpha.wad\nbeta.txt\n");
	EXPECT_EQ(Dir_("\"" + path + "/*.lmp\""), "Nothing matching " + path + "/*.lmp\n");
	// Backslashes are ordinary characters in patterns.
	EXPECT_EQ(Dir_("\"" + path + "/\\\\*\""), "Nothing matching " + path + "/\\*\n");
}

TEST_F(DirTest, MissingDirectory)
{
	std::string path = Dir.Path();
	EXPECT_EQ(Dir_("\"" + path + "/nowhere/*.wad\""), path + "/nowhere/ not found\n");
}

TEST_F(DirTest, WithoutArgumentsListsTheWorkingDirectory)
{
	ASSERT_EQ(chdir(Dir.File("sub").c_str()), 0);
	std::string printed = Dir_("");
	// With no argument the header shows the full working directory.
	EXPECT_EQ(printed, "Listing of " + Cwd() + "/*:\n. <dir>\n.. <dir>\ndeeper <dir>\none.wad\ntwo.txt\n");
	// A pattern without a path is searched in the working directory.
	EXPECT_EQ(Dir_("*.txt"), "Listing of ./*.txt:\ntwo.txt\n");
	ASSERT_EQ(chdir(Start.c_str()), 0);
}

TEST_F(DirTest, DirectoriesAreBold)
{
	C_InitConsole(640, 200, false);
	Dir_("\"" + Dir.File("sub") + "\"");
	bool bold = false, plain = false;
	for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
	{
		std::string line = conbuffer->GetTextLine(i).GetChars();
		if (line.find("deeper <dir>") != std::string::npos)
			bold = line.rfind("\034D", 0) == 0;
		if (line.find("one.wad") != std::string::npos)
			plain = line.find("\034D") == std::string::npos;
	}
	EXPECT_TRUE(bold);
	EXPECT_TRUE(plain);
	C_DeinitConsole();
}

TEST_F(DirTest, WorkingDirectoryTooLong)
{
	// Each level adds 100 characters; three levels pass 256 bytes.
	std::string deep = Dir.Path();
	for (int i = 0; i < 3; i++)
		deep += "/" + std::string(99, 'd' + i);
	// Writing the file "f" under the relative path makes all three levels of directories.
	Dir.Write(deep.substr(Dir.Path().size() + 1) + "/f", "");
	ASSERT_EQ(chdir(deep.c_str()), 0);
	EXPECT_EQ(Dir_(""), "Current path too long\n");
	ASSERT_EQ(chdir(Start.c_str()), 0);
}

} // namespace
