// Finding data files and adding them to the list of files to load.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actors/d_dehacked.h"
#include "console/c_cvars.h"
#include "console/c_execfile.h"

#include "console/gameconfigfile.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "platform/d_gamecvars.h"
#include "platform/d_lumpfilter.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/command_line.h"

namespace
{

using Names = std::vector<std::string>;

// Copies the names into a std::vector so gtest can compare whole lists and print them on failure.
Names NamesOf(const TArray<FString> &list)
{
	Names out;
	for (const FString &name : list)
		out.push_back(name.GetChars());
	return out;
}

std::string WorkingFolder()
{
	// getcwd with a null buffer and size 0 allocates a buffer of the needed size, which is freed
	// here; a failure gives an empty path.
	char *cwd = getcwd(nullptr, 0);
	std::string path = cwd != nullptr ? cwd : "";
	free(cwd);
	return path;
}

// Runs the test body in a folder and goes back to the previous one.
class InFolder
{
public:
	// Saved is initialised before the body runs, so the old folder is recorded before the chdir;
	// the copy operations are deleted so the folder is restored only once.
	explicit InFolder(const std::string &dir) : Saved(WorkingFolder()) { EXPECT_EQ(chdir(dir.c_str()), 0); }
	~InFolder() { EXPECT_EQ(chdir(Saved.c_str()), 0); }
	InFolder(const InFolder &) = delete;
	InFolder &operator=(const InFolder &) = delete;

private:
	std::string Saved;
};

// SetUp saves the globals Args, progdir and LumpFilterIWAD, which the tests overwrite; TearDown
// puts them back and deletes any GameConfig.
class DataFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedArgs = Args;
		SetArgs({});
		SavedProgdir = progdir;
		SavedFilter = LumpFilterIWAD;
	}
	void TearDown() override
	{
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
		progdir = SavedProgdir;
		LumpFilterIWAD = SavedFilter;
	}

	// The configuration is always the test's own "search.ini".
	void SetArgs(std::vector<std::string> args)
	{
		// The program name and "-config search.ini" come first, so the test's options follow them
		// as on a real command line and no other configuration is read.
		args.insert(args.begin(), {"prog", "-config", Dir.File("search.ini")});
		Args = NewArgs(args);
	}

	void UseConfig(const std::string &text)
	{
		Dir.Write("search.ini", text);
		// Deleting the previous GameConfig first lets a test replace it.
		delete GameConfig;
		GameConfig = new FGameConfigFile;
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
	FString SavedProgdir;
	FString SavedFilter;
};

} // namespace

// "both.wad" is beside the program and in search2: with the third argument true the program folder
// wins, with false search2 is used. The missing folder and the empty Path are passed over, a
// trailing "/" on search1 is accepted, and "other" is not a search key while lower-case "path" is.
TEST_F(DataFileTest, FindDataFileLooksBesideTheProgramThenAsGivenThenInTheSearchFolders)
{
	Dir.Write("prog/both.wad", "");
	Dir.Write("search2/both.wad", "");
	Dir.Write("search2/found.wad", "");
	Dir.Write("search1/onlyext.wad", "");
	Dir.Write("search1/bare.wad", "");
	Dir.Write("search2/bare", "");
	Dir.Write("search.ini", "[FileSearch.Directories]\nPath=" + Dir.File("missing") + "\nPath=\nPath=" + Dir.File("search1") +
	                            "/\nother=" + Dir.File("prog") + "\npath=" + Dir.File("search2") + "\n");
	GameConfig = new FGameConfigFile;
	// progdir must end in "/", since results are progdir followed by the name.
	progdir = (Dir.File("prog") + "/").c_str();

	EXPECT_EQ(FindDataFile("", nullptr, true), nullptr);
	EXPECT_EQ(FindDataFile(nullptr, ".wad", true), nullptr);
	EXPECT_EQ(std::string(FindDataFile("both.wad", nullptr, true)), Dir.File("prog") + "/both.wad");
	EXPECT_EQ(std::string(FindDataFile("both.wad", nullptr, false)), Dir.File("search2") + "/both.wad");
	EXPECT_EQ(std::string(FindDataFile("found.wad", nullptr, false)), Dir.File("search2") + "/found.wad");
	EXPECT_EQ(std::string(FindDataFile("onlyext", ".wad", false)), Dir.File("search1") + "/onlyext.wad");
	EXPECT_EQ(FindDataFile("onlyext", nullptr, false), nullptr);
	// "bare.wad" is in search1, which comes before search2, yet the plain "bare" in search2 is
	// returned.
	EXPECT_EQ(std::string(FindDataFile("bare", ".wad", false)), Dir.File("search2") + "/bare")
	    << "the extension is tried only after the plain name failed everywhere";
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
	// Dir.File("") ends in "/", so the found name is the search folder followed by "a.wad".
	EXPECT_TRUE(D_AddFile(list, "a", true, -1)) << "found in the search folder with the extension";
	EXPECT_FALSE(D_AddFile(list, "gone.wad", true, -1));
	// Trace: after "first" and "a" the list is [first, a.wad]; position 0 puts the converted
	// "dir/sub/x.wad" in front, and position 5 lies past the three names, so slots 3 and 4 are
	// filled with empty names before "padded".
	EXPECT_TRUE(D_AddFile(list, "dir\\sub\\x.wad", false, 0));
	EXPECT_TRUE(D_AddFile(list, "padded", false, 5));
	EXPECT_EQ(capture.Text(), "Can't find 'gone.wad'\n");
	EXPECT_EQ(NamesOf(list), (Names{"dir/sub/x.wad", "first", Dir.File("") + "a.wad", "", "", "padded"}));
}

// A pattern adds the matching files in sorted order ("a.wad" before "b.wad", though written
// later), skipping "c.txt" and the folder "sub.wad"; a pattern with no match or an empty value
// adds nothing and prints nothing, and only a plain name that cannot be found prints the message.
TEST_F(DataFileTest, WildFileAddsFoundNamesOrTheSortedFilesThatMatch)
{
	Dir.Write("mods/b.wad", "");
	Dir.Write("mods/a.wad", "");
	Dir.Write("mods/c.txt", "");
	Dir.Write("mods/sub.wad/inner.wad", "");
	Dir.Write("top.wad", "");
	Dir.Write("plain", "");
	UseConfig("");

	struct Case
	{
		std::string value;
		Names expected;
		std::string printed;
	};
	const std::string mods = Dir.File("mods");
	const Case cases[] = {
	    {mods + "/*.wad", {mods + "/a.wad", mods + "/b.wad"}, ""},
	    {mods + "/c.txt", {mods + "/c.txt"}, ""},
	    {mods + "/a", {mods + "/a.wad"}, ""},
	    {mods + "/*.none", {}, ""},
	    {"", {}, ""},
	    {"*.wad", {"top.wad"}, ""},
	    {"plain", {"plain"}, ""},
	    {"gone.wad", {}, "Can't find 'gone.wad'\n"},
	};
	// The relative cases are read from Dir, so "*.wad" gives "top.wad" with no folder in front.
	InFolder here(Dir.Path());
	for (const Case &c : cases)
	{
		TArray<FString> list;
		PrintCapture capture;
		D_AddWildFile(list, c.value.c_str());
		EXPECT_EQ(NamesOf(list), c.expected) << c.value;
		EXPECT_EQ(capture.Text(), c.printed) << c.value;
	}
}

TEST_F(DataFileTest, DirectoryWadsAddsTheWadFilesOfAFolderAndComesBack)
{
	Dir.Write("skins/x.wad", "");
	Dir.Write("skins/a.wad", "");
	Dir.Write("skins/note.txt", "");
	Dir.Write("skins/folder.wad/y.wad", "");
	UseConfig("");
	const std::string before = WorkingFolder();

	TArray<FString> list;
	// Only .wad files, sorted, are added; "note.txt" and the folder "folder.wad" are not.
	D_AddDirectoryWads(list, (Dir.File("skins") + "/").c_str());
	EXPECT_EQ(NamesOf(list), (Names{Dir.File("skins") + "/a.wad", Dir.File("skins") + "/x.wad"}));
	EXPECT_EQ(WorkingFolder(), before);

	// A missing folder adds nothing and leaves the working folder as it was.
	D_AddDirectoryWads(list, Dir.File("missing").c_str());
	EXPECT_EQ(list.Size(), 2u);
	EXPECT_EQ(WorkingFolder(), before);

	// A relative folder gives names relative to where the search started.
	InFolder here(Dir.Path());
	TArray<FString> relative;
	D_AddDirectoryWads(relative, "skins");
	EXPECT_EQ(NamesOf(relative), (Names{"skins/a.wad", "skins/x.wad"}));
}

TEST_F(DataFileTest, ConfigWadsReadsEveryPathOfTheSectionInOrder)
{
	Dir.Write("search/found.wad", "");
	Dir.Write("mods/a.wad", "");
	Dir.Write("mods/b.wad", "");
	Dir.Write("later.wad", "");
	// The variable is expanded in a Path value before its pattern is matched.
	setenv("THYRREL_TEST_MODS", Dir.File("mods").c_str(), 1);
	// Every lookup walks the search folders; the section's own walk must go
	// on where it was.
	UseConfig("[FileSearch.Directories]\nPath=" + Dir.File("search") +
	          "\n[Global.Autoload]\nPath=found\npath=$THYRREL_TEST_MODS/*.wad\nOther=" + Dir.File("later.wad") +
	          "\nPath=\nPath=gone.wad\nPATH=" + Dir.File("later.wad") + "\n");

	TArray<FString> list;
	PrintCapture capture;
	// Trace: "found" is looked up in the search folder with ".wad", the pattern gives a.wad then
	// b.wad, "Other" is not a Path key, the empty Path is passed over, "gone.wad" prints, and the
	// last entry adds later.wad; the unknown section adds nothing.
	D_AddConfigWads(list, "Global.Autoload");
	D_AddConfigWads(list, "No.Such.Section");
	EXPECT_EQ(NamesOf(list), (Names{Dir.File("search") + "/found.wad", Dir.File("mods") + "/a.wad",
	                             Dir.File("mods") + "/b.wad", Dir.File("later.wad")}));
	EXPECT_EQ(capture.Text(), "Can't find 'gone.wad'\n");
	unsetenv("THYRREL_TEST_MODS");
}

// Order: yvox.wad from the search folders, then each file in the skins folder under HOME, then
// Global.Autoload, then "yelk.Autoload" and "yelk.yelk2.Autoload" from the prefixes of
// LumpFilterIWAD, shorter first; "yelk2.Autoload" is not such a prefix and is not read.
TEST_F(DataFileTest, AutoloadAddsVoxelsSkinsAndTheSectionsOfTheGameInOrder)
{
	const std::string home = getenv("HOME");
	const std::string skins = home + "/.config/thyrrel/skins";
	Dir.Write("search/yvox.wad", "");
	Dir.Write("global.wad", "");
	Dir.Write("family.wad", "");
	Dir.Write("game.wad", "");
	Dir.Write("other.wad", "");
	std::string skinfile = skins + "/s.wad";
	// The skins folder is real, under the user's HOME, and is removed at the end of the test.
	std::filesystem::create_directories(skins);
	FILE *f = fopen(skinfile.c_str(), "w");
	ASSERT_NE(f, nullptr);
	fclose(f);
	UseConfig("[FileSearch.Directories]\nPath=" + Dir.File("search") + "\n[yelk.yelk2.Autoload]\nPath=" +
	          Dir.File("game.wad") + "\n[yelk.Autoload]\nPath=" + Dir.File("family.wad") +
	          "\n[Global.Autoload]\nPath=" + Dir.File("global.wad") + "\n[yelk2.Autoload]\nPath=" +
	          Dir.File("other.wad") + "\n");
	LumpFilterIWAD = "yelk.yelk2.";

	TArray<FString> list;
	D_AddAutoloadFiles(list);
	EXPECT_EQ(NamesOf(list), (Names{Dir.File("search") + "/yvox.wad", skinfile, Dir.File("global.wad"),
	                             Dir.File("family.wad"), Dir.File("game.wad")}));

	// "-noautoload" on the command line or disableautoload each stop every autoload source, the
	// voxel and skin files too.
	SetArgs({"-noautoload"});
	TArray<FString> none;
	D_AddAutoloadFiles(none);
	EXPECT_EQ(none.Size(), 0u);

	SetArgs({});
	disableautoload = true;
	TArray<FString> disabled;
	D_AddAutoloadFiles(disabled);
	EXPECT_EQ(disabled.Size(), 0u);
	disableautoload = false;
	std::filesystem::remove_all(home + "/.config/thyrrel/skins");
}

TEST_F(DataFileTest, CommandLineFilesExpandEveryFileValue)
{
	Dir.Write("mods/b.wad", "");
	Dir.Write("mods/a.wad", "");
	Dir.Write("search/named.wad", "");
	UseConfig("[FileSearch.Directories]\nPath=" + Dir.File("search") + "\n");
	// Each value after "-file" is expanded: "named" is found in the search folder with ".wad", the
	// pattern gives a.wad and b.wad sorted, the empty value adds nothing, and "gone" prints the
	// message.
	SetArgs({"-file", "named", Dir.File("mods") + "/*.wad", "", "gone"});

	TArray<FString> pwads;
	PrintCapture capture;
	D_AddCommandLineFiles(pwads);
	EXPECT_EQ(NamesOf(pwads),
	    (Names{Dir.File("search") + "/named.wad", Dir.File("mods") + "/a.wad", Dir.File("mods") + "/b.wad"}));
	EXPECT_EQ(capture.Text(), "Can't find 'gone'\n");
}

TEST_F(DataFileTest, ConsiderPatchesTellsWhetherFilesFollowTheOption)
{
	Dir.Write("fix.deh", "");
	Dir.Write("more.bex", "");
	UseConfig("");
	// "fix" and "more" follow "-deh"; "-bex" is followed straight by "-warp", another option, so
	// it has no file.
	SetArgs({"-deh", Dir.File("fix"), Dir.File("more"), "-bex", "-warp", "1"});
	EXPECT_TRUE(ConsiderPatches("-deh"));
	EXPECT_FALSE(ConsiderPatches("-bex")) << "no value follows";
	EXPECT_FALSE(ConsiderPatches("-nothing"));
}

TEST_F(DataFileTest, MultiExecReadsEveryFileIntoOneList)
{
	Dir.Write("one.cfg", "echo one\nbind a b\n");
	Dir.Write("two.cfg", "echo two\n");
	UseConfig("");
	std::string one = Dir.File("one.cfg");
	std::string two = Dir.File("two.cfg");
	char *argv[] = {one.data(), two.data()};
	// This DArgs holds only the file paths, with no program name.
	DArgs *files = new DArgs(2, argv);

	std::unique_ptr<FExecList> exec(D_MultiExec(files, nullptr));
	// The DArgs is destroyed before the list is read, so the commands the list holds do not depend
	// on it.
	files->Destroy();
	ASSERT_NE(exec, nullptr);
	std::vector<std::string> commands;
	for (const FString &c : exec->CommandTexts)
		commands.push_back(c.GetChars());
	// Commands keep the order of the files, then of their lines.
	EXPECT_EQ(commands, (std::vector<std::string>{"echo one", "bind a b", "echo two"}));
}
