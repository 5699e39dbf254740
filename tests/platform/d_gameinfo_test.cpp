// The GAMEINFO lump of the mods on the command line: its keys, which file's
// lump is read, and the choice of the base game it leads to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "core/i_error.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "platform/d_gameinfo.h"
#include "platform/m_config.h"
#include "platform/st_start.h"
#include "resourcefiles/d_iwad.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/command_line.h"

// These are declared here so the base-game test can switch off the IWAD query and clear the
// default IWAD, restoring both at its end.
EXTERN_CVAR(Bool, queryiwad)
EXTERN_CVAR(String, defaultiwad)

namespace
{

using ::testing::HasSubstr;
using DGameinfoNames = std::vector<std::string>;

// Copies the names into a std::vector so whole lists can be compared with EXPECT_EQ and printed on
// failure.
DGameinfoNames GameInfoNamesOf(const TArray<FString> &list)
{
	DGameinfoNames out;
	for (const FString &name : list)
		out.push_back(name.GetChars());
	return out;
}

// Lumps go into the WAD in the given order and a name may repeat, which the test with two GAMEINFO
// lumps needs.
Bytes WadWith(const std::vector<std::pair<std::string, std::string>> &lumps)
{
	WadBuilder wad;
	for (const auto &[name, text] : lumps)
		wad.Lump(name, TextBytes(text));
	return wad.Build();
}

class GameInfoTest : public ::testing::Test
{
protected:
	// Saves the real Args and clears each global that parsing fills, because D_ParseGameInfo
	// writes into YelkStartupInfo, nospriterename and the file lists instead of returning them.
	void SetUp() override
	{
		SavedArgs = Args;
		SetArgs({});
		YelkStartupInfo = FStartupInfo();
		nospriterename = false;
		lastIWAD = "";
		allwads.Clear();
	}
	void TearDown() override
	{
		// Deletes the config object made by UseConfig; for tests that made none, the delete is of
		// a null pointer and does nothing.
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
		YelkStartupInfo = FStartupInfo();
		nospriterename = false;
		lastIWAD = "";
		allwads.Clear();
	}

	void SetArgs(std::vector<std::string> args)
	{
		// Every argument list carries -config naming test.ini in the test's folder, so the config
		// text the tests write is the one used.
		args.insert(args.begin(), {"prog", "-config", Dir.File("test.ini")});
		Args = NewArgs(args);
	}

	void UseConfig(const std::string &text)
	{
		// The file is written before the new FGameConfigFile is made, and any earlier object is
		// deleted first so that only one is alive.
		Dir.Write("test.ini", text);
		delete GameConfig;
		GameConfig = new FGameConfigFile;
	}

	FString Parse(TArray<FString> &pwads, const std::string &text, const std::string &fn = "mod.wad")
	{
		// The text is passed with its length, so no terminating NUL is needed. fn is the mod's
		// path, and LOAD names are looked up against it.
		return D_ParseGameInfo(pwads, fn.c_str(), text.data(), int(text.size()));
	}

	// Returns the CRecoverableError message, or an empty string when the text parses.
	std::string ErrorOf(const std::string &text)
	{
		TArray<FString> pwads;
		try
		{
			Parse(pwads, text);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

} // namespace

TEST_F(GameInfoTest, KeysFillTheStartupInfoAndUnknownKeysAreSkipped)
{
	UseConfig("");
	TArray<FString> pwads;
	// Flavour and Other are unknown keys and are skipped whatever their values. STARTUPCOLORS
	// takes a colour either with a leading # or as three hex numbers split by spaces, foreground
	// first.
	FString iwad = Parse(pwads, "// a mod\n"
	                            "iwad = \"base.wad\"\n"
	                            "Flavour = 1, \"two\", three\n"
	                            "NOSPRITERENAME = \"TRUE\"\n"
	                            "StartupTitle = \"My Mod\"\n"
	                            "STARTUPCOLORS = \"#ff8000\", \"00 40 ff\"\n"
	                            "StartupSong = \"SONG\"\n"
	                            "Other = x\n"
	                            "StartupType = \"orsek\"\n");
	EXPECT_STREQ(iwad, "base.wad");
	EXPECT_TRUE(nospriterename);
	EXPECT_STREQ(YelkStartupInfo.Title, "My Mod");
	EXPECT_EQ(YelkStartupInfo.ForegroundColor, 0xFF8000u);
	EXPECT_EQ(YelkStartupInfo.BackgroundColor, 0x0040FFu);
	EXPECT_STREQ(YelkStartupInfo.Song, "SONG");
	EXPECT_EQ(YelkStartupInfo.Type, 3);
	EXPECT_EQ(pwads.Size(), 0u);

	EXPECT_STREQ(Parse(pwads, ""), "") << "no IWAD key";
	// The key assigns rather than only setting: after the first parse turned the flag on with
	// "TRUE", a value other than true turns it off again.
	Parse(pwads, "NoSpriteRename = \"yes\"");
	EXPECT_FALSE(nospriterename);
}

TEST_F(GameInfoTest, StartupTypeNamesTheGameInAnyCase)
{
	UseConfig("");
	// Names are matched without regard to case and map to 1 to 4; an unknown or empty name gives
	// 0.
	const std::pair<const char *, int> cases[] = {
	    {"YELK", 1}, {"valtrin", 2}, {"Orsek", 3}, {"cAlVuR", 4}, {"Quon", 0}, {"", 0},
	};
	for (const auto &[name, type] : cases)
	{
		TArray<FString> pwads;
		// Type is preset to -1 so that a case leaving it untouched would fail.
		YelkStartupInfo.Type = -1;
		Parse(pwads, std::string("STARTUPTYPE = \"") + name + "\"");
		EXPECT_EQ(YelkStartupInfo.Type, type) << name;
	}
}

TEST_F(GameInfoTest, MalformedTextIsAScriptError)
{
	UseConfig("");
	EXPECT_THAT(ErrorOf("IWAD \"base.wad\""), HasSubstr("Script error, \"GAMEINFO\" line 1:"));
	EXPECT_THAT(ErrorOf("\n\"IWAD\" = \"base.wad\""), HasSubstr("Script error, \"GAMEINFO\" line 2:"));
	EXPECT_THAT(ErrorOf("12 = 3"), HasSubstr("Script error"));
	EXPECT_THAT(ErrorOf("IWAD ="), HasSubstr("Script error"));
	EXPECT_THAT(ErrorOf("STARTUPCOLORS = \"red\" \"blue\""), HasSubstr("Script error"));
}

TEST_F(GameInfoTest, LoadPutsItsFilesFirstInOrderAndPrefersTheModsFolder)
{
	Dir.Write("mods/beside.wad", "");
	Dir.Write("mods/both.wad", "");
	Dir.Write("search/both.wad", "");
	Dir.Write("search/elsewhere.wad", "");
	UseConfig("[FileSearch.Directories]\nPath=" + Dir.File("search") + "\n");

	TArray<FString> pwads;
	pwads.Push("first.wad");
	pwads.Push("second.wad");
	PrintCapture capture;
	// LOAD files go before the files already listed, in LOAD order. Each is looked for beside the
	// mod first, then in the search folders, where a name without an extension finds its .wad; a
	// missing one is reported and left out.
	Parse(pwads, "LOAD = \"beside.wad\", \"missing.wad\", \"elsewhere\", \"both.wad\"", Dir.File("mods/mod.wad"));
	EXPECT_EQ(GameInfoNamesOf(pwads), (DGameinfoNames{Dir.File("mods/beside.wad"), Dir.File("search") + "/elsewhere.wad",
	                              Dir.File("mods/both.wad"), "first.wad", "second.wad"}));
	EXPECT_EQ(capture.Text(), "Can't find 'missing.wad'\n");
}

TEST_F(GameInfoTest, OnlyTheLastGameInfoOfTheLastModIsRead)
{
	Dir.Write("loaded.wad", "");
	UseConfig("");
	std::string first = WriteArchive(Dir, "first.wad",
	    WadWith({{"GAMEINFO", "IWAD = \"first.wad\"\nLOAD = \"" + Dir.File("loaded.wad") + "\"\n"
	                          "NOSPRITERENAME = \"true\""}}));
	std::string second = WriteArchive(Dir, "second.wad",
	    WadWith({{"GAMEINFO", "IWAD = \"early.wad\"\nSTARTUPTITLE = \"Early\""}, {"OTHER", "x"},
	        {"GAMEINFO", "IWAD = \"late.wad\""}}));
	std::string plain = WriteArchive(Dir, "plain.wad", WadWith({{"DATA", "x"}}));
	Dir.Write("notes.txt", "GAMEINFO is not read from a loose text file");

	TArray<FString> pwads;
	for (const std::string &name : {first, second, plain, Dir.File("notes.txt"), Dir.File("gone.wad")})
		pwads.Push(name.c_str());
	PrintCapture capture;
	// Only the last listed file that has a GAMEINFO is read, and within it only its last GAMEINFO
	// lump. Files without one and loose text files are passed over, and a missing file is passed
	// over with a message.
	EXPECT_STREQ(D_CheckGameInfo(pwads), "late.wad");
	EXPECT_EQ(capture.Text(), "\034GCould not stat " + Dir.File("gone.wad") + "\n");
	EXPECT_STREQ(YelkStartupInfo.Title, "") << "the earlier lump of the file is not read";
	EXPECT_FALSE(nospriterename) << "the earlier mod's lump is not read";
	EXPECT_EQ(pwads.Size(), 5u) << "nor its LOAD list";
}

TEST_F(GameInfoTest, AFolderModCarriesItsGameInfoAsAFile)
{
	// The mod's own path is the folder, so LOAD files lie beside it.
	Dir.Write("extra.wad", "");
	// A folder mod's GAMEINFO is its gameinfo.txt. Since the folder's path is the mod's path, LOAD
	// names resolve in the folder's parent.
	Dir.Write("moddir/gameinfo.txt", "IWAD = \"folder.wad\"\nLOAD = \"extra.wad\"");
	UseConfig("");
	TArray<FString> pwads;
	pwads.Push(Dir.File("moddir").c_str());
	EXPECT_STREQ(D_CheckGameInfo(pwads), "folder.wad");
	EXPECT_EQ(GameInfoNamesOf(pwads), (DGameinfoNames{Dir.File("extra.wad"), Dir.File("moddir")}));

	// An empty file list yields no IWAD name.
	TArray<FString> none;
	EXPECT_STREQ(D_CheckGameInfo(none), "");
}

TEST_F(GameInfoTest, TheBaseGameIsTheOneGameInfoNamesElseTheLastOne)
{
	const char *const infos = R"(
IWAD
{
	Name = "Episodic"
	Autoname = "epi"
	MustContain = "E1M1"
}
IWAD
{
	Name = "Mapped"
	Autoname = "mapped"
	MustContain = "MAP01"
}
NAMES
{
	"epi.wad"
	"mapped.wad"
}
)";
	// Descriptions gets index 0 for Episodic and 1 for Mapped, in the order of the text, which the
	// cases' expected indexes rely on.
	FIWadManager manager;
	manager.ParseIWadInfo("engine.pk3", infos, int(strlen(infos)));
	std::string engine = WriteArchive(Dir, "engine.pk3", ZipBuilder().Stored("readme.txt", TextBytes("x")).Build());
	std::string epi = WriteArchive(Dir, "g/epi.wad", WadBuilder().Iwad().Lump("E1M1", 4).Build());
	std::string mapped = WriteArchive(Dir, "g/mapped.wad", WadBuilder().Iwad().Lump("MAP01", 4).Build());
	std::string mod = WriteArchive(Dir, "mod.wad", WadWith({{"GAMEINFO", "IWAD = \"" + mapped + "\""}}));
	std::string plain = WriteArchive(Dir, "plain.wad", WadWith({{"DATA", "x"}}));
	UseConfig("[IWADSearch.Directories]\nPath=" + Dir.File("g") + "\n");
	// With the query off the choice is made without asking, and with no default the last used IWAD
	// decides when no GAMEINFO names one.
	queryiwad = false;
	defaultiwad = "";

	struct Case
	{
		std::string file;
		std::string last;
		int expected;
		std::string base;
	};
	// A mod's GAMEINFO beats the last used IWAD, so the first case picks Mapped even though
	// epi.wad was last used; without a GAMEINFO the last used IWAD is taken.
	const Case cases[] = {
	    {mod, epi, 1, mapped},
	    {plain, epi, 0, epi},
	    {plain, mapped, 1, mapped},
	};
	for (const Case &c : cases)
	{
		SetArgs({"-file", c.file});
		lastIWAD = c.last.c_str();
		allwads.Clear();
		TArray<FString> pwads;
		const FIWadEntry *entry = D_ChooseBaseGame(manager, pwads, engine.c_str());
		EXPECT_EQ(entry, &manager.Descriptions[unsigned(c.expected)]) << c.file << " " << c.last;
		// allwads ends up as the engine file followed by the chosen base game, while only the
		// -file mod is in pwads.
		EXPECT_EQ(GameInfoNamesOf(allwads), (DGameinfoNames{engine, c.base}));
		EXPECT_EQ(GameInfoNamesOf(pwads), (DGameinfoNames{c.file}));
	}
	defaultiwad = "";
	queryiwad = true;
}
