// Finding data files and adding them to the list of files to load.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/gameconfigfile.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "resourcefiles/resourcefiles_testing.h"

namespace
{

using Names = std::vector<std::string>;

Names NamesOf(const TArray<FString> &list)
{
	Names out;
	for (const FString &name : list)
		out.push_back(name.GetChars());
	return out;
}

class DataFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedArgs = Args;
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = Dir.File("search.ini");
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
		SavedProgdir = progdir;
	}
	void TearDown() override
	{
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
		progdir = SavedProgdir;
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
	FString SavedProgdir;
};

} // namespace

TEST_F(DataFileTest, FindDataFileLooksBesideTheProgramThenAsGivenThenInTheSearchFolders)
{
	Dir.Write("prog/both.wad", "");
	Dir.Write("search2/both.wad", "");
	Dir.Write("search2/found.wad", "");
	Dir.Write("search1/onlyext.wad", "");
	Dir.Write("search.ini", "[FileSearch.Directories]\nPath=" + Dir.File("missing") + "\nPath=\nPath=" + Dir.File("search1") +
	                            "/\nother=" + Dir.File("prog") + "\npath=" + Dir.File("search2") + "\n");
	GameConfig = new FGameConfigFile;
	progdir = (Dir.File("prog") + "/").c_str();

	EXPECT_EQ(FindDataFile("", nullptr, true), nullptr);
	EXPECT_EQ(FindDataFile(nullptr, ".wad", true), nullptr);
	EXPECT_EQ(std::string(FindDataFile("both.wad", nullptr, true)), Dir.File("prog") + "/both.wad");
	EXPECT_EQ(std::string(FindDataFile("both.wad", nullptr, false)), Dir.File("search2") + "/both.wad");
	EXPECT_EQ(std::string(FindDataFile("found.wad", nullptr, false)), Dir.File("search2") + "/found.wad");
	EXPECT_EQ(std::string(FindDataFile("onlyext", ".wad", false)), Dir.File("search1") + "/onlyext.wad");
	EXPECT_EQ(FindDataFile("onlyext", nullptr, false), nullptr);
	EXPECT_EQ(std::string(FindDataFile(Dir.File("search2").c_str(), nullptr, false)), Dir.File("search2"))
	    << "folders count";
	EXPECT_EQ(FindDataFile("nowhere", ".wad", true), nullptr);
}

TEST_F(DataFileTest, AddFileChecksAndPlacesTheName)
{
	Dir.Write("a.wad", "");
	Dir.Write("search.ini", "[FileSearch.Directories]\nPath=" + Dir.File("") + "\n");
	GameConfig = new FGameConfigFile;

	TArray<FString> list;
	PrintCapture capture;
	EXPECT_FALSE(D_AddFile(list, "", true, -1));
	EXPECT_FALSE(D_AddFile(list, nullptr, true, -1));
	EXPECT_TRUE(D_AddFile(list, "first", false, -1)) << "unchecked names are taken as they are";
	EXPECT_TRUE(D_AddFile(list, "a", true, -1)) << "found in the search folder with the extension";
	EXPECT_FALSE(D_AddFile(list, "gone.wad", true, -1));
	EXPECT_TRUE(D_AddFile(list, "dir\\sub\\x.wad", false, 0));
	EXPECT_TRUE(D_AddFile(list, "padded", false, 5));
	EXPECT_EQ(capture.Text(), "Can't find 'gone.wad'\n");
	EXPECT_EQ(NamesOf(list), (Names{"dir/sub/x.wad", "first", Dir.File("") + "a.wad", "", "", "padded"}));
}
