// Base game identification: IWADINFO's descriptions and file names, the
// recognition of a file by its lumps, the search for known names, the
// choice among the candidates and the load list it starts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "video/gi.h"
#include "objects/dargs.h"
#include "platform/i_pickiwad.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "platform/st_start.h"
#include "resourcefiles/d_iwad.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/zip_builder.h"
#include "support/command_line.h"
#include "support/source_dir.h"

// The fixture resets these two console variables before and after every test, because tests change
// them to steer the picker: queryiwad decides whether a question may be asked, and defaultiwad
// names the preselected game.
EXTERN_CVAR(Bool, queryiwad)
EXTERN_CVAR(String, defaultiwad)

namespace
{

using ::testing::HasSubstr;

// Gives the descriptions indices 0 Episodic, 1 Mapped and 2 Addon. Episodic needs both E1M1 and
// E2M1. Mapped also loads extra.wad. Addon is only offered together with Mapped. By the NAMES rule
// tested below, FileNames becomes "", epi.wad, Epi.wad, EPI.WAD, mapped.wad, Mapped.wad,
// MAPPED.WAD, addon.wad, Addon.wad, ADDON.WAD, so slot 1 is the epi.wad form. "#0f0" is the short
// form of the background colour 0x00FF00.
const char *const TwoGames = R"(
// two games, told apart by their maps
IWAD
{
	Name = "Episodic"
	Autoname = "epi.one"
	Game = "Valtrin"
	Config = "Valtrin"
	MustContain = "E1M1", "E2M1"
	BannerColors = "#ff8000", "#0f0"
}
IWAD
{
	Name = "Mapped"
	Autoname = "mapped"
	Config = "Yelk"
	MustContain = "MAP01"
	Load = "extra.wad"
}
IWAD
{
	Name = "Addon"
	Autoname = "addon"
	MustContain = "ADDONLMP"
	Required = "Mapped"
}
NAMES
{
	"epi.wad"
	"mapped.wad"
	"Addon.WAD"
}
)";

// Copies the strings into a std::vector so gtest can compare the whole list and print both sides
// on a mismatch.
std::vector<std::string> Strings(const TArray<FString> &list)
{
	std::vector<std::string> out;
	for (const FString &s : list)
		out.push_back(s.GetChars());
	return out;
}

// Builds an IWAD whose lumps carry only the given names, each with a fixed size of 4. An empty
// list yields an IWAD with no lumps at all.
Bytes Wad(const std::vector<std::string> &lumps)
{
	WadBuilder wad;
	wad.Iwad();
	for (const std::string &name : lumps)
		wad.Lump(name, 4);
	return wad.Build();
}

// Returns the message of the CRecoverableError that ParseIWadInfo throws, or "" when the text
// parses. Any other exception type is not caught here.
std::string ErrorOf(FIWadManager &manager, const std::string &text)
{
	try
	{
		manager.ParseIWadInfo("test.pk3", text.c_str(), int(text.size()));
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

// Isolates the global state that identification touches: HOME, the command line in Args, the
// I_AskIWad hook, both console variables, PickerShown, the startup banner and GameConfig. Every
// test starts with Manager already holding TwoGames and with Engine, a one-file pk3, as the engine
// archive.
class IWadTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Points HOME at an empty temporary folder, so "~" in search paths resolves inside it and
		// the user's own folders stay out of the search. The old value is put back in TearDown.
		const char *home = getenv("HOME");
		SavedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
		// SetArgs frees Args only when it differs from SavedArgs, so the original command line
		// survives until TearDown restores it.
		SavedArgs = Args;
		SetArgs({});
		// Replaces the interactive picker with Answer, which records each question and returns the
		// answer the test prepared.
		SavedAsk = I_AskIWad;
		I_AskIWad = Answer;
		Asked.clear();
		AskedTitles.clear();
		NextAnswer = 0;
		queryiwad = true;
		defaultiwad = "";
		PickerShown = false;
		// Clears the banner so that the FindIWAD test starts from an empty title.
		YelkStartupInfo = FStartupInfo();
		Manager.ParseIWadInfo("test.pk3", TwoGames, int(strlen(TwoGames)));
		Engine = WriteArchive(Dir, "engine.pk3", ZipBuilder().Stored("readme.txt", TextBytes("x")).Build());
	}
	void TearDown() override
	{
		// UseConfig allocates GameConfig. Setting the pointer back to null keeps a later delete
		// harmless.
		delete GameConfig;
		GameConfig = nullptr;
		delete Args;
		Args = SavedArgs;
		I_AskIWad = SavedAsk;
		setenv("HOME", SavedHome.c_str(), 1);
		PickerShown = false;
		defaultiwad = "";
		queryiwad = true;
	}

	// Puts "prog" in front as argv[0]. ArgStore keeps the full list including it, which is why
	// UseConfig removes the first element before passing the list back in.
	void SetArgs(std::vector<std::string> args)
	{
		if (Args != SavedArgs)
			delete Args;
		args.insert(args.begin(), "prog");
		Args = NewArgs(args);
		ArgStore = std::move(args);
	}

	// A configuration whose IWADSearch.Directories holds these lines.
	void UseConfig(const std::string &searchlines)
	{
		// The configuration is constructed while "-config test.ini" is on the command line.
		// Afterwards the last two arguments are removed, so that the call under test sees only
		// what the test itself passed.
		std::string ini = Dir.File("test.ini");
		Dir.Write("test.ini", "[IWADSearch.Directories]\n" + searchlines);
		std::vector<std::string> keep = ArgStore;
		keep.erase(keep.begin());
		keep.push_back("-config");
		keep.push_back(ini);
		SetArgs(keep);
		GameConfig = new FGameConfigFile();
		keep.resize(keep.size() - 2);
		SetArgs(keep);
	}

	// A static function because I_AskIWad is a plain function pointer. It logs the number of
	// candidates, the default index and every title, then returns NextAnswer. A value of -1 is
	// used to cancel.
	static int Answer(WadStuff *wads, int numwads, int defaultiwad)
	{
		Asked.push_back({numwads, defaultiwad});
		for (int i = 0; i < numwads; i++)
			AskedTitles.push_back(wads[i].WadTitle.GetChars());
		return NextAnswer;
	}

	struct Question
	{
		int Count;
		int Default;
	};
	// Static inline members, so Answer can reach them without an instance. SetUp clears them for
	// each test.
	static inline std::vector<Question> Asked;
	static inline std::vector<std::string> AskedTitles;
	static inline int NextAnswer = 0;

	TempDir Home;
	TempDir Dir;
	std::string SavedHome;
	DArgs *SavedArgs = nullptr;
	std::vector<std::string> ArgStore;
	int (*SavedAsk)(WadStuff *, int, int) = nullptr;
	FIWadManager Manager;
	std::string Engine;
};

// ---- IWADINFO -------------------------------------------------------------

TEST(IWadInfo, EveryKeySetsItsField)
{
	// Keywords and block names are matched without regard to case. The junk_word before the first
	// block is passed over, and a second MustContain line adds to the first rather than replacing
	// it.
	const char *text = R"(
		junk_word
		iwad {
			name = "Full Game"
			AUTONAME = "full.game"
			Config = "Orsek"
			Game = "Orsek"
			Mapinfo = "mapinfo/full.txt"
			Compatibility = "NoTextcolor", "Poly1", "Poly2", "Teaser2", "Extended", "Shorttex", "Stairs"
			MustContain = "MAP01", "TITLE"
			MustContain = "EXTRA"
			BannerColors = "ff8000", "10 20 30"
			Load = "a.wad", "b.pk3"
			Required = "Other Game"
		}
		IWAD { }
	)";
	FIWadManager manager;
	manager.ParseIWadInfo("x", text, int(strlen(text)));
	// The empty IWAD block still yields a description, giving two in total.
	ASSERT_EQ(manager.Descriptions.Size(), 2u);

	const FIWadEntry &full = manager.Descriptions[0];
	EXPECT_STREQ(full.Name, "Full Game");
	EXPECT_STREQ(full.AutoName, "full.game");
	EXPECT_STREQ(full.ConfigName, "Orsek");
	EXPECT_EQ(full.GameType, 4);
	EXPECT_STREQ(full.MapInfo, "mapinfo/full.txt");
	// The seven compatibility names combine into one bit mask. The expected value is simply the OR
	// of their flags.
	EXPECT_EQ(full.CompatFlags, 0x1FC);
	EXPECT_EQ(Strings(full.MustContain), (std::vector<std::string>{"MAP01", "TITLE", "EXTRA"}));
	EXPECT_EQ(full.ForeColor, 0xFF8000u);
	// "10 20 30" is read as three space-separated hex bytes, which gives 0x102030.
	EXPECT_EQ(full.BackColor, 0x102030u);
	EXPECT_EQ(Strings(full.LoadFiles), (std::vector<std::string>{"a.wad", "b.pk3"}));
	EXPECT_STREQ(full.RequiredName, "Other Game");
	// PreloadIndex stays -1 until a game that needs another game is chosen, as
	// ARequiredGameIsLoadedFirst shows.
	EXPECT_EQ(full.PreloadIndex, -1);

	// The defaults of an empty block are game type 1, foreground 0, background 0xC0C0C0 and the
	// mindefaults map info.
	const FIWadEntry &empty = manager.Descriptions[1];
	EXPECT_STREQ(empty.Name, "");
	EXPECT_EQ(empty.GameType, 1);
	EXPECT_EQ(empty.ForeColor, 0u);
	EXPECT_EQ(empty.BackColor, 0xC0C0C0u);
	EXPECT_EQ(empty.CompatFlags, 0);
	EXPECT_STREQ(empty.MapInfo, "mapinfo/mindefaults.txt");
	// Without a NAMES block the list stays empty; the leading "" entry only comes with a NAMES
	// block.
	EXPECT_TRUE(manager.FileNames.Size() == 0);
}

TEST(IWadInfo, GameNamesAndBannerColourForms)
{
	struct Case
	{
		const char *Game;
		int Type;
		const char *Color;
		uint32_t Value;
	};
	// Game names are matched without regard to case, for example "valtrin" gives 2 and "CALVUR"
	// gives 8. In colours, single digits are doubled: "#f80" becomes 0xFF8800 and "1 2 3" becomes
	// 0x112233. The second colour "#000" always gives a background of 0.
	const Case cases[] = {
		{"Yelk", 1, "#ff8000", 0xFF8000}, {"valtrin", 2, "#f80", 0xFF8800}, {"Orsek", 4, "a0b0c0", 0xA0B0C0},
		{"CALVUR", 8, "1 2 3", 0x112233}, {"Quon", 16, "ab cd ef", 0xABCDEF},
	};
	for (const Case &c : cases)
	{
		std::string text = std::string("IWAD { Game = \"") + c.Game + "\" BannerColors = \"" + c.Color + "\", \"#000\" }";
		FIWadManager manager;
		manager.ParseIWadInfo("x", text.c_str(), int(text.size()));
		ASSERT_EQ(manager.Descriptions.Size(), 1u) << c.Game;
		EXPECT_EQ(manager.Descriptions[0].GameType, c.Type) << c.Game;
		EXPECT_EQ(manager.Descriptions[0].ForeColor, c.Value) << c.Color;
		EXPECT_EQ(manager.Descriptions[0].BackColor, 0u) << c.Color;
	}
}

// Each NAMES block first adds an empty entry, then three spellings of every name: all lower case,
// first letter upper case, all upper case. So "Yelk.WAD" gives yelk.wad, Yelk.wad and YELK.WAD.
TEST(IWadInfo, NamesAddAnEmptyEntryAndThreeFormsPerName)
{
	const char *text = "NAMES { \"Yelk.WAD\" \"quon3.wad\" } names { \"x.wad\" }";
	FIWadManager manager;
	manager.ParseIWadInfo("x", text, int(strlen(text)));
	EXPECT_EQ(Strings(manager.FileNames), (std::vector<std::string>{"", "yelk.wad", "Yelk.wad", "YELK.WAD", "quon3.wad",
	                                          "Quon3.wad", "QUON3.WAD", "", "x.wad", "X.wad", "X.WAD"}));
}

TEST(IWadInfo, ErrorsAreScriptErrorsOfTheLump)
{
	struct Case
	{
		const char *Text;
		const char *Message;
	};
	const Case cases[] = {
		{"IWAD {\n Name = \"a\"\n Colour = \"b\"\n}", "Script error, \"IWADINFO\" line 3:\nUnknown keyword 'Colour'\n"},
		{"IWAD {\n\n Compatibility = \"Poly1\", \"Poly9\"\n}", "Script error, \"IWADINFO\" line 3:\nBad syntax.\n"},
		{"IWAD {\n Game = \"Tetris\"\n}", "Script error, \"IWADINFO\" line 2:\nBad syntax.\n"},
	};
	for (const Case &c : cases)
	{
		FIWadManager manager;
		EXPECT_EQ(ErrorOf(manager, c.Text), c.Message) << c.Text;
	}
	// A missing brace, a missing "=" or text that ends early all fail on the first line.
	const char *broken[] = {"IWAD Name = \"a\" }", "NAMES \"a.wad\"", "IWAD { Name \"a\" }", "IWAD { Name = "};
	for (const char *text : broken)
	{
		FIWadManager manager;
		EXPECT_THAT(ErrorOf(manager, text), HasSubstr("Script error, \"IWADINFO\" line 1:\n")) << text;
	}
}

// Only top-level lumps count, and of the two top-level files the later one in the archive is the
// only one parsed. "Earlier" and its names leave no trace, and the copy inside zzz/ is not read.
TEST(IWadInfo, TheLastTopLevelLumpOfTheEngineArchiveIsRead)
{
	TempDir dir;
	std::string pk3 = WriteArchive(dir, "engine.pk3",
	    ZipBuilder()
	        .Stored("iwadinfo", TextBytes("IWAD { Name = \"Earlier\" } NAMES { \"early.wad\" }"))
	        .Stored("iwadinfo.txt", TextBytes("IWAD { Name = \"Later\" } NAMES { \"late.wad\" }"))
	        .Stored("zzz/iwadinfo.txt", TextBytes("IWAD { Name = \"Folder\" } NAMES { \"folder.wad\" }"))
	        .Build());
	FIWadManager manager;
	manager.ParseIWadInfos(pk3.c_str());
	ASSERT_EQ(manager.Descriptions.Size(), 1u);
	EXPECT_STREQ(manager.Descriptions[0].Name, "Later");
	EXPECT_EQ(Strings(manager.FileNames), (std::vector<std::string>{"", "late.wad", "Late.wad", "LATE.WAD"}));
}

// Running the process to its end is the only way to observe this: exit code 255 and the message
// appear when the parsed text has no IWAD block, has no NAMES block, exists only inside a folder,
// or when the archive is missing.
TEST(IWadInfoDeathTest, NoDefinitionsIsFatal)
{
	TempDir dir;
	struct Case
	{
		const char *Name;
		Bytes Archive;
	};
	const Case cases[] = {
		{"nonames.pk3", ZipBuilder().Stored("iwadinfo.txt", TextBytes("IWAD { Name = \"A\" }")).Build()},
		{"noiwad.pk3", ZipBuilder().Stored("iwadinfo.txt", TextBytes("NAMES { \"a.wad\" }")).Build()},
		{"folderonly.pk3", ZipBuilder().Stored("x/iwadinfo.txt", TextBytes("IWAD { } NAMES { \"a.wad\" }")).Build()},
	};
	for (const Case &c : cases)
	{
		std::string pk3 = WriteArchive(dir, c.Name, c.Archive);
		EXPECT_EXIT(FIWadManager().ParseIWadInfos(pk3.c_str()), testing::ExitedWithCode(255),
		    "No IWAD definitions found")
		    << c.Name;
	}
	EXPECT_EXIT(FIWadManager().ParseIWadInfos(dir.File("missing.pk3").c_str()), testing::ExitedWithCode(255),
	    "No IWAD definitions found");
}

// The engine archive's own descriptions, read from the folder the build
// zips into it.
std::string EngineIWadInfo()
{
	// The EXPECT marks a missing file as a test failure but still returns an empty string, so
	// callers go on and fail their own checks.
	std::string path = (TestSourceDir() / "engine-data" / "pk3" / "iwadinfo.txt").string();
	FILE *file = fopen(path.c_str(), "rb");
	EXPECT_NE(file, nullptr) << path;
	std::string text;
	char buffer[4096];
	// Reads in 4096-byte chunks until fread returns 0, so the size of the file does not matter.
	for (size_t got; file != nullptr && (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
		text.append(buffer, got);
	if (file != nullptr)
		fclose(file);
	return text;
}

TEST(IWadInfo, TheEnginesOwnDescriptionsParseAndCoverEveryGame)
{
	std::string text = EngineIWadInfo();
	FIWadManager manager;
	manager.ParseIWadInfo("thyrrel.pk3", text.c_str(), int(text.size()));
	ASSERT_GT(manager.Descriptions.Size(), 0u);
	int games = 0;
	for (const FIWadEntry &entry : manager.Descriptions)
	{
		games |= entry.GameType;
		EXPECT_TRUE(entry.Name.IsNotEmpty());
		EXPECT_TRUE(entry.AutoName.IsNotEmpty()) << entry.Name.GetChars();
		// GameNames is indexed by the game type bit itself, so each description's configuration
		// name must match its game.
		EXPECT_STREQ(entry.ConfigName, GameNames[entry.GameType]) << entry.Name.GetChars();
		EXPECT_GT(entry.MustContain.Size(), 0u) << entry.Name.GetChars();
		// The limit follows from the 31-name ceiling tested in
		// RecognitionListsOfThirtyTwoOrMoreNamesNeverMatch.
		EXPECT_LE(entry.MustContain.Size(), 31u) << entry.Name.GetChars();
	}
	// The five game bits 1, 2, 4, 8 and 16 must each be used by at least one description.
	EXPECT_EQ(games, 1 | 2 | 4 | 8 | 16);
	// The autoload sections the configuration renames from older names.
	for (const char *autoname : {"quon.quon3", "orsek.mornvast", "yelk.yelk1", "yelk.yelk2.qar", "yelk.yelk2.commercial"})
	{
		bool named = false;
		for (const FIWadEntry &entry : manager.Descriptions)
		{
			// An AutoName counts if it equals the section name or extends it after a dot. For
			// example, "yelk.yelk1.x" covers "yelk.yelk1".
			FString dotted = FString(autoname) + ".";
			named |= entry.AutoName.Compare(autoname) == 0 || strncmp(entry.AutoName, dotted, dotted.Len()) == 0;
		}
		EXPECT_TRUE(named) << autoname;
	}
	// The names the missing-game message promises.
	std::vector<std::string> names = Strings(manager.FileNames);
	for (const char *promised : {"yelk.wad", "yelk2.wad", "valtrin.wad"})
		EXPECT_NE(std::find(names.begin(), names.end(), promised), names.end()) << promised;
}

// No description of the engine's own list hides behind an earlier one: a
// file holding exactly a description's recognition lumps is that game.
TEST(IWadInfo, EveryOneOfTheEnginesOwnDescriptionsCanBeRecognised)
{
	std::string text = EngineIWadInfo();
	FIWadManager manager;
	manager.ParseIWadInfo("thyrrel.pk3", text.c_str(), int(text.size()));
	TempDir dir;
	// Since ScanIWAD returns the first description whose names are all present, each file must
	// come back with its own index. An earlier description whose list is a subset of a later one
	// would shadow it.
	for (unsigned i = 0; i < manager.Descriptions.Size(); i++)
	{
		const FIWadEntry &entry = manager.Descriptions[i];
		std::vector<std::string> lumps;
		for (const FString &name : entry.MustContain)
			lumps.push_back(name.GetChars());
		std::string path = WriteArchive(dir, "game" + std::to_string(i) + ".wad", Wad(lumps));
		EXPECT_EQ(manager.ScanIWAD(path.c_str()), int(i)) << entry.Name.GetChars();
	}
}

// ---- Recognition ------------------------------------------------------------

TEST_F(IWadTest, ScanFindsTheFirstDescriptionWhoseNamesAreAllPresent)
{
	struct Case
	{
		const char *Name;
		Bytes File;
		int Expected;
	};
	// Lump names match without regard to case ("e2m1"), and extra lumps are allowed. both.wad
	// satisfies both descriptions and gets 0, the first. In a pk3, a file directly under maps/
	// counts as a map lump, with its name cut at the first dot. A top-level file is also matched
	// by its base name, while maps/ one level deeper is not matched.
	const Case cases[] = {
		{"episodic.wad", Wad({"E1M1", "THINGS", "e2m1"}), 0},
		{"both.wad", Wad({"MAP01", "E1M1", "E2M1"}), 0},
		{"mapped.wad", Wad({"MAP01"}), 1},
		{"half.wad", Wad({"E1M1"}), -1},
		{"zipmaps.pk3", ZipBuilder().Stored("maps/map01.wad", Wad({"THINGS"})).Build(), 1},
		{"zipmapsdots.pk3", ZipBuilder().Stored("MAPS/Map01.x.wad", TextBytes("x")).Build(), 1},
		{"toplevel.pk3", ZipBuilder().Stored("map01.txt", TextBytes("x")).Build(), 1},
		{"deeper.pk3", ZipBuilder().Stored("sub/maps/map01.wad", TextBytes("x")).Build(), -1},
		{"notanarchive.wad", TextBytes("just some text"), -1},
	};
	for (const Case &c : cases)
	{
		std::string path = WriteArchive(Dir, c.Name, c.File);
		EXPECT_EQ(Manager.ScanIWAD(path.c_str()), c.Expected) << c.Name;
	}
	EXPECT_EQ(Manager.ScanIWAD(Dir.File("missing.wad").c_str()), -1);
}

TEST(IWadScan, ADescriptionWithoutNamesMatchesEveryOpenableFile)
{
	// A description with no MustContain matches any file that opens, even an IWAD with no lumps. A
	// missing file still gives -1.
	const char *text = "IWAD { Name = \"Specific\" MustContain = \"SPECIAL\" } IWAD { Name = \"Any\" }";
	FIWadManager manager;
	manager.ParseIWadInfo("x", text, int(strlen(text)));
	TempDir dir;
	EXPECT_EQ(manager.ScanIWAD(WriteArchive(dir, "a.wad", Wad({"SPECIAL"})).c_str()), 0);
	EXPECT_EQ(manager.ScanIWAD(WriteArchive(dir, "b.wad", Wad({"OTHER"})).c_str()), 1);
	EXPECT_EQ(manager.ScanIWAD(WriteArchive(dir, "c.wad", Wad({})).c_str()), 1);
	EXPECT_EQ(manager.ScanIWAD(dir.File("missing.wad").c_str()), -1);
}

// Only 31 names fit the found set: 32 or more can never be complete, even
// when every one of them is there (and certainly not when none is).
TEST(IWadScan, RecognitionListsOfThirtyTwoOrMoreNamesNeverMatch)
{
	// The counts straddle the limit: 30 and 31 can match, 32 and 33 cannot.
	for (int count : {30, 31, 32, 33})
	{
		std::string list;
		std::vector<std::string> lumps;
		for (int i = 0; i < count; i++)
		{
			std::string name = "L" + std::to_string(i);
			list += (i ? ", \"" : "\"") + name + "\"";
			lumps.push_back(name);
		}
		std::string text = "IWAD { Name = \"Long\" MustContain = " + list + " }";
		FIWadManager manager;
		manager.ParseIWadInfo("x", text.c_str(), int(text.size()));

		// ClearChecks resets the found set. CheckLumpName then marks names one at a time, and
		// GetIWadInfo reports the first description with every name marked.
		manager.ClearChecks();
		EXPECT_EQ(manager.GetIWadInfo(), -1) << count << " names, none found";
		for (const std::string &name : lumps)
			manager.CheckLumpName(name.c_str());
		EXPECT_EQ(manager.GetIWadInfo(), count <= 31 ? 0 : -1) << count << " names, all found";

		manager.ClearChecks();
		for (size_t i = 1; i < lumps.size(); i++)
			manager.CheckLumpName(lumps[i].c_str());
		EXPECT_EQ(manager.GetIWadInfo(), -1) << count << " names, first missing";

		TempDir dir;
		std::string path = WriteArchive(dir, "long.wad", Wad(lumps));
		EXPECT_EQ(manager.ScanIWAD(path.c_str()), count <= 31 ? 0 : -1) << count;
	}
}

// ---- Searching a folder -----------------------------------------------------

TEST_F(IWadTest, CheckIWADFindsEachWrittenFormOnce)
{
	// mapped.wad and MAPPED.WAD are two of the three stored spellings, so both are found. epi.wad
	// is a known name but is not recognised, and Epi.wad is a folder, so neither is counted.
	Dir.Write("games/mapped.wad", AsString(Wad({"MAP01"})));
	Dir.Write("games/MAPPED.WAD", AsString(Wad({"MAP01"})));
	Dir.Write("games/epi.wad", AsString(Wad({"NOTHING"}))); // known name, not recognised
	Dir.Write("games/Epi.wad/inside", "a folder under a known name");

	TArray<WadStuff> wads;
	// One slot per FileNames entry. CheckIWAD fills the slot of each spelling it finds and returns
	// how many it filled.
	wads.Resize(Manager.FileNames.Size());
	std::string games = Dir.File("games");
	EXPECT_EQ(Manager.CheckIWAD(games.c_str(), &wads[0]), 2);
	// Found again through another spelling of the folder, nothing is new.
	EXPECT_EQ(Manager.CheckIWAD((games + "/").c_str(), &wads[0]), 0);

	std::vector<std::string> found;
	for (unsigned i = 0; i < wads.Size(); i++)
	{
		// A filled slot carries the title and index of the description that recognised the file,
		// here Mapped at index 1.
		if (wads[i].WadPath.IsNotEmpty())
		{
			found.push_back(wads[i].WadPath.GetChars());
			EXPECT_STREQ(wads[i].WadTitle, "Mapped");
			EXPECT_EQ(wads[i].DescIndex, 1);
		}
	}
	EXPECT_EQ(found, (std::vector<std::string>{games + "/mapped.wad", games + "/MAPPED.WAD"}));
}

TEST_F(IWadTest, CheckIWADTurnsBackslashesIntoSlashes)
{
	Dir.Write("a/b/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	TArray<WadStuff> wads;
	wads.Resize(Manager.FileNames.Size());
	// The folder is spelled with a backslash. The stored path uses "/", in slot 1, the epi.wad
	// spelling.
	std::string folder = Dir.File("a\\b");
	EXPECT_EQ(Manager.CheckIWAD(folder.c_str(), &wads[0]), 1);
	EXPECT_STREQ(wads[1].WadPath, Dir.File("a/b/epi.wad").c_str());
}

// ---- Choosing -----------------------------------------------------------------

TEST_F(IWadTest, AnIwadFileWithoutExtensionIsTakenWithoutSearchOrQuestion)
{
	// The -iwad argument lacks ".wad"; the extension is added and the file is recognised as
	// Mapped. It is then taken even though the search folder offers Episodic. The load list is the
	// engine archive, the game, and the Load file extra.wad found next to it.
	std::string base = Dir.File("pick/mapped");
	Dir.Write("pick/mapped.wad", AsString(Wad({"MAP01"})));
	Dir.Write("pick/extra.wad", AsString(Wad({"X"})));
	Dir.Write("search/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	UseConfig("Path=" + Dir.File("search") + "\n");
	SetArgs({"-iwad", base});

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 1);
	EXPECT_TRUE(Asked.empty());
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, base + ".wad", Dir.File("pick/extra.wad")}));
}

// With no -iwad on the command line, the second argument of IdentifyVersion plays the same part.
TEST_F(IWadTest, TheIwadArgumentServesWhenTheCommandLineNamesNone)
{
	Dir.Write("pick/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, Dir.File("pick/epi").c_str(), Engine.c_str()), 0);
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File("pick/epi.wad")}));
}

// A named file that no description recognises is set aside, and the configured folders decide
// instead.
TEST_F(IWadTest, AnUnrecognisedIwadFileLeavesTheNormalSearch)
{
	Dir.Write("pick/odd.wad", AsString(Wad({"NOTHING"})));
	Dir.Write("search/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	UseConfig("Path=" + Dir.File("search") + "\n");
	SetArgs({"-iwad", Dir.File("pick/odd.wad")});

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File("search/epi.wad")}));
}

// A folder given with -iwad is searched alongside the configured paths, so two candidates reach
// the picker. The chosen game's name is stored in defaultiwad.
TEST_F(IWadTest, AnIwadFolderIsSearchedAndThePickerStillAsks)
{
	Dir.Write("pick/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	Dir.Write("search/mapped.wad", AsString(Wad({"MAP01"})));
	UseConfig("Path=" + Dir.File("search") + "\n");
	SetArgs({"-iwad", Dir.File("pick")});
	NextAnswer = 1;

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 1);
	ASSERT_EQ(Asked.size(), 1u);
	EXPECT_EQ(Asked[0].Count, 2);
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File("search/mapped.wad")}));
	EXPECT_STREQ(*defaultiwad, "mapped");
	EXPECT_TRUE(PickerShown);
}

// Both "Path" and "path" keys are read, the "Other" key is ignored, and "~" expands to HOME, which
// is changed to another folder for this test. So Addon is never seen, and the two found games are
// asked about.
TEST_F(IWadTest, SearchPathsAreExpandedAndMatchTheKeyIgnoringCase)
{
	TempDir other;
	setenv("HOME", other.Path().c_str(), 1);
	other.Write("games/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	Dir.Write("more/mapped.wad", AsString(Wad({"MAP01"})));
	Dir.Write("ignored/Addon.wad", AsString(Wad({"ADDONLMP"})));
	UseConfig("Path=~/games\npath=" + Dir.File("more") + "\nOther=" + Dir.File("ignored") + "\n");
	NextAnswer = 0;

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	ASSERT_EQ(Asked.size(), 1u);
	EXPECT_EQ(Asked[0].Count, 2);
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, other.File("games/epi.wad")}));
}

// Both folders hold mapped.wad. The first folder listed wins, and with a single candidate no
// question is asked.
TEST_F(IWadTest, TheFirstFolderToHoldANameKeepsIt)
{
	Dir.Write("one/mapped.wad", AsString(Wad({"MAP01"})));
	Dir.Write("two/mapped.wad", AsString(Wad({"MAP01"})));
	UseConfig("Path=" + Dir.File("one") + "\nPath=" + Dir.File("two") + "\n");
	TArray<FString> list;
	Manager.IdentifyVersion(list, nullptr, Engine.c_str());
	EXPECT_TRUE(Asked.empty());
	ASSERT_GE(list.Size(), 2u);
	EXPECT_STREQ(list[1], Dir.File("one/mapped.wad").c_str());
}

// Choosing Addon, index 2, records Mapped's index 1 as its PreloadIndex. Mapped's file then comes
// before Addon's in the load list.
TEST_F(IWadTest, ARequiredGameIsLoadedFirst)
{
	Dir.Write("g/addon.wad", AsString(Wad({"ADDONLMP"})));
	Dir.Write("g/mapped.wad", AsString(Wad({"MAP01"})));
	Dir.Write("g/extra.wad", AsString(Wad({"X"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	NextAnswer = 1;

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 2);
	EXPECT_EQ(AskedTitles, (std::vector<std::string>{"Mapped", "Addon"}));
	EXPECT_EQ(Manager.Descriptions[2].PreloadIndex, 1);
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File("g/mapped.wad"), Dir.File("g/addon.wad")}));
}

// Addon is present but Mapped is not, so Addon is dropped. Only Episodic is left, and it is taken
// without a question.
TEST_F(IWadTest, AGameWhoseRequiredGameIsMissingIsDropped)
{
	Dir.Write("g/addon.wad", AsString(Wad({"ADDONLMP"})));
	Dir.Write("g/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	UseConfig("Path=" + Dir.File("g") + "\n");

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	EXPECT_TRUE(Asked.empty());
	EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File("g/epi.wad")}));
}

// A game is only offered with its required game offered too: a required
// game dropped for its own missing requirement takes its dependants with
// it, and a dropped game loses every file found for it, not just the last.
TEST_F(IWadTest, DroppingAGameDropsEveryCandidateAndEveryDependant)
{
	// Bottom has no file, so Middle falls, and Top falls with it. Plain, index 3, must be the
	// single game left in every folder layout.
	const char *text = "IWAD { Name = \"Top\" MustContain = \"TOP\" Required = \"Middle\" }"
	                   "IWAD { Name = \"Middle\" MustContain = \"MIDDLE\" Required = \"Bottom\" }"
	                   "IWAD { Name = \"Bottom\" MustContain = \"BOTTOM\" }"
	                   "IWAD { Name = \"Plain\" MustContain = \"PLAIN\" }"
	                   "NAMES { \"top.wad\" \"middle.wad\" \"bottom.wad\" \"plain.wad\" }";
	struct Case
	{
		const char *Folder;
		std::vector<std::pair<std::string, std::string>> Files;
	};
	const Case cases[] = {
		{"chain", {{"top.wad", "TOP"}, {"middle.wad", "MIDDLE"}, {"plain.wad", "PLAIN"}}},
		{"twoforms", {{"top.wad", "TOP"}, {"TOP.WAD", "TOP"}, {"plain.wad", "PLAIN"}}},
		{"twoformschain", {{"top.wad", "TOP"}, {"Top.wad", "TOP"}, {"middle.wad", "MIDDLE"}, {"plain.wad", "PLAIN"}}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Folder);
		FIWadManager manager;
		manager.ParseIWadInfo("x", text, int(strlen(text)));
		for (const auto &file : c.Files)
			Dir.Write(std::string(c.Folder) + "/" + file.first, AsString(Wad({file.second})));
		// Each iteration builds a new configuration, so the previous one is freed first.
		delete GameConfig;
		UseConfig("Path=" + Dir.File(c.Folder) + "\n");
		Asked.clear();

		TArray<FString> list;
		EXPECT_EQ(manager.IdentifyVersion(list, nullptr, Engine.c_str()), 3);
		EXPECT_TRUE(Asked.empty());
		EXPECT_EQ(Strings(list), (std::vector<std::string>{Engine, Dir.File(std::string(c.Folder) + "/plain.wad")}));
	}
}

TEST_F(IWadTest, RequirementsCompareNamesWithCase)
{
	const char *text = "IWAD { Name = \"Base\" MustContain = \"BASE\" }"
	                   "IWAD { Name = \"Child\" MustContain = \"CHILD\" Required = \"base\" }";
	FIWadManager manager;
	manager.ParseIWadInfo("x", text, int(strlen(text)));
	// The NAMES block is parsed in a second call on the same manager, adding to the descriptions
	// from the first call.
	manager.ParseIWadInfo("x", "NAMES { \"base.wad\" \"child.wad\" }", 33);
	Dir.Write("g/base.wad", AsString(Wad({"BASE"})));
	Dir.Write("g/child.wad", AsString(Wad({"CHILD"})));
	UseConfig("Path=" + Dir.File("g") + "\n");

	TArray<FString> list;
	// Required = "base" does not match the name "Base", so Child is dropped and Base is taken
	// without a question.
	EXPECT_EQ(manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	EXPECT_TRUE(Asked.empty());
}

TEST_F(IWadTest, DefaultIwadPreselectsAndARestartDoesNotAsk)
{
	Dir.Write("g/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	Dir.Write("g/mapped.wad", AsString(Wad({"MAP01"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	// The preselection ignores case: "MAPPED" makes Mapped the default, index 1, but the answer 0
	// picks Episodic, and defaultiwad is rewritten.
	defaultiwad = "MAPPED";
	NextAnswer = 0;

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	ASSERT_EQ(Asked.size(), 1u);
	EXPECT_EQ(Asked[0].Default, 1);
	EXPECT_STREQ(*defaultiwad, "epi");

	// A restart takes the first candidate without asking.
	Asked.clear();
	defaultiwad = "mapped";
	// The second call on the same manager neither asks nor rewrites defaultiwad.
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 0);
	EXPECT_TRUE(Asked.empty());
	EXPECT_STREQ(*defaultiwad, "mapped");
}

TEST_F(IWadTest, WithoutQueryTheDefaultIsTakenSilently)
{
	Dir.Write("g/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	Dir.Write("g/mapped.wad", AsString(Wad({"MAP01"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	defaultiwad = "mapped";
	// With queryiwad off, defaultiwad alone decides. PickerShown is still set, because the pick
	// step runs without asking.
	queryiwad = false;

	TArray<FString> list;
	EXPECT_EQ(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), 1);
	EXPECT_TRUE(Asked.empty());
	EXPECT_TRUE(PickerShown);
}

TEST_F(IWadTest, FindIWADFillsOnlyAnEmptyStartupBanner)
{
	Dir.Write("g/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	TArray<FString> list;

	// FindIWAD returns a pointer into Descriptions and copies the title and both colours into the
	// empty banner.
	const FIWadEntry *entry = Manager.FindIWAD(list, nullptr, Engine.c_str());
	EXPECT_EQ(entry, &Manager.Descriptions[0]);
	EXPECT_STREQ(YelkStartupInfo.Title, "Episodic");
	EXPECT_EQ(YelkStartupInfo.ForegroundColor, 0xFF8000u);
	EXPECT_EQ(YelkStartupInfo.BackgroundColor, 0x00FF00u);

	// Once a title is set, a later call leaves all three fields alone, including a foreground of
	// 0.
	YelkStartupInfo.Title = "Mod";
	YelkStartupInfo.ForegroundColor = 0;
	YelkStartupInfo.BackgroundColor = 0x123456;
	Manager.FindIWAD(list, nullptr, Engine.c_str());
	EXPECT_STREQ(YelkStartupInfo.Title, "Mod");
	EXPECT_EQ(YelkStartupInfo.ForegroundColor, 0u);
	EXPECT_EQ(YelkStartupInfo.BackgroundColor, 0x123456u);
}

using IWadDeathTest = IWadTest;

TEST_F(IWadDeathTest, NoBaseGameIsFatal)
{
	Dir.Write("g/addon.wad", AsString(Wad({"ADDONLMP"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	TArray<FString> list;
	// Addon is the only file, and it is dropped for lack of Mapped, so no game remains. The
	// pattern escapes the parentheses, the "?" and the brackets of the message.
	EXPECT_EXIT(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), testing::ExitedWithCode(255),
	    "Cannot find a game IWAD \\(yelk.wad, yelk2.wad, valtrin.wad, etc.\\).\n"
	    "Did you install Thyrrel properly\\? You can do either of the following:\n\n"
	    "1. Place one or more of these wads in ~/.config/thyrrel/.\n"
	    "2. Edit your ~/.config/thyrrel/thyrrel.ini and add the directories of your\n"
	    "iwads to the list beneath \\[IWADSearch.Directories\\]");
}

TEST_F(IWadDeathTest, CancellingThePickerExitsCleanly)
{
	Dir.Write("g/epi.wad", AsString(Wad({"E1M1", "E2M1"})));
	Dir.Write("g/mapped.wad", AsString(Wad({"MAP01"})));
	UseConfig("Path=" + Dir.File("g") + "\n");
	NextAnswer = -1;
	TArray<FString> list;
	// An answer of -1 from the picker ends the process with exit code 0.
	EXPECT_EXIT(Manager.IdentifyVersion(list, nullptr, Engine.c_str()), testing::ExitedWithCode(0), "");
}

TEST(IWadVariables, BothAreArchivedGlobally)
{
	for (const char *name : {"queryiwad", "defaultiwad"})
	{
		FBaseCVar *var = FindCVar(name, nullptr);
		ASSERT_NE(var, nullptr) << name;
		// Both flags must be set on each of the two variables.
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL)) << name;
	}
}

TEST(IWadPicker, WithoutShowTheDefaultIsReturnedAtOnce)
{
	auto saved = I_AskIWad;
	I_AskIWad = [](WadStuff *, int, int) { return 7; };
	WadStuff wads[3];
	// When the window is not to be shown, the default index comes back and the hook is never
	// called. When it is shown, the hook's answer 7 is returned.
	EXPECT_EQ(I_PickIWad(wads, 3, false, 2), 2);
	EXPECT_EQ(I_PickIWad(wads, 3, true, 2), 7);
	I_AskIWad = saved;
}

} // namespace
