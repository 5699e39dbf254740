// The per-user folder: created on first use, moved from the older place,
// and refused when something else has its name.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/m_specialpaths.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

// HOME points at a temporary folder for each test. If HOME was unset at the start, TearDown sets
// it to an empty string rather than unsetting it.
class UserPathTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char *home = getenv("HOME");
		SavedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
	}
	void TearDown() override { setenv("HOME", SavedHome.c_str(), 1); }

	TempDir Home;
	std::string SavedHome;
};

void MSpecialpathsWriteFile(const std::string &path, const std::string &text)
{
	// Creates the missing parent folders first, then writes the bytes unchanged.
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST_F(UserPathTest, TheFolderIsMadeOnFirstUse)
{
	std::string folder = Home.Path() + "/.config/thyrrel/";
	// The first call makes both ~/.config and ~/.config/thyrrel/ with mode 0700. The autoexec file
	// lives in the same folder.
	EXPECT_EQ(M_GetConfigPath(true).GetChars(), folder + "thyrrel.ini");
	EXPECT_EQ(M_GetAutoexecPath().GetChars(), folder + "autoexec.cfg");
	struct stat info;
	ASSERT_EQ(stat(folder.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(stat((Home.Path() + "/.config").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UserPathTest, AnOldFolderMovesWithItsContents)
{
	Home.Write(".thyrrel/thyrrel.ini", "[Old]\n");
	Home.Write(".config/other/keep", "");
	// Even with false, the old ~/.thyrrel moves whole into ~/.config/thyrrel. It disappears from
	// the home folder, and unrelated entries of ~/.config stay.
	EXPECT_EQ(M_GetConfigPath(false).GetChars(), Home.Path() + "/.config/thyrrel/thyrrel.ini");
	EXPECT_EQ(Home.Read(".config/thyrrel/thyrrel.ini"), "[Old]\n");
	EXPECT_FALSE(Home.Exists(".thyrrel"));
	EXPECT_TRUE(Home.Exists(".config/other/keep"));
}

TEST(UserPathProgram, SomethingElseInThePlaceOfTheFoldersIsFatal)
{
	struct Case
	{
		const char *file;  // made as a plain file in the home folder
		std::string message;
	};
	// Messages starting with '/' are prefixed with the sandbox home folder. The first keeps "~" as
	// written.
	const Case cases[] = {
		{".config", "~/.config must be a directory"},
		{".config/thyrrel", "/.config/thyrrel/ must be a directory"},
	};
	for (const Case &c : cases)
	{
		ProgramSandbox sandbox;
		MSpecialpathsWriteFile(sandbox.Home() + "/" + c.file, "not a folder");
		ProgramResult result = sandbox.Run({});
		EXPECT_EQ(result.exitcode, 255) << c.file;
		std::string expected = c.message[0] == '/' ? sandbox.Home() + c.message : c.message;
		EXPECT_EQ(result.err, expected + "\n") << c.file;
	}
}

TEST(UserPathProgram, AFolderThatCannotBeMadeIsFatal)
{
	ProgramSandbox sandbox;
	sandbox.BindFilePermissions();
	std::filesystem::create_directories(sandbox.Home() + "/.config");
	// Without write permission on ~/.config, the thyrrel folder cannot be created. Full
	// permissions are restored right after the run.
	std::filesystem::permissions(sandbox.Home() + "/.config", std::filesystem::perms::owner_read |
	                                                             std::filesystem::perms::owner_exec);
	ProgramResult result = sandbox.Run({});
	std::filesystem::permissions(sandbox.Home() + "/.config", std::filesystem::perms::owner_all);
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "Failed to create " + sandbox.Home() + "/.config/thyrrel/ directory:\nPermission denied\n");
}

TEST_F(UserPathTest, PathsOfTheUserFiles)
{
	std::string folder = Home.Path() + "/.config/thyrrel";
	EXPECT_EQ(M_GetScreenshotsPath().GetChars(), folder + "/screenshots/");
	// The screenshots path ends in a slash and the savegames path does not.
	EXPECT_EQ(M_GetSavegamesPath().GetChars(), folder);

	std::string cache = Home.Path() + "/.config/quorvane/cache";
	EXPECT_EQ(M_GetCachePath(false).GetChars(), cache);
	// With false the cache path is only computed, and with true it is created as a folder.
	EXPECT_FALSE(Home.Exists(".config/quorvane")) << "made without being asked";
	EXPECT_EQ(M_GetCachePath(true).GetChars(), cache);
	struct stat info;
	ASSERT_EQ(stat(cache.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(UserPathTest, BotFileFromTheUserFolderFirst)
{
	// A name no system folder holds: the user's file or nothing.
	const char *name = "bots-of-this-test.cfg";
	// An empty result means no file was found. Once the user folder holds the file, its full path
	// is returned.
	EXPECT_EQ(M_GetCajunPath(name), "");
	Home.Write(std::string(".config/thyrrel/") + name, "");
	EXPECT_EQ(M_GetCajunPath(name).GetChars(), Home.Path() + "/.config/thyrrel/" + name);
}
