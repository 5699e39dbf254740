// The game configuration file: default sections, reading variables per
// section, upgrades of older files, autoload and autoexec sections, the
// game's aliases and bindings, and what is archived where.

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/c_alias.h"
#include "console/c_bind.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "console/gameconfigfile.h"
#include "core/version.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "objects/dargs.h"
#include "resourcefiles/d_iwad.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/console_state.h"
#include "support/net_command_runner.h"

// Tests the game configuration object against files written into a temporary directory, with HOME
// pointed at a second temporary directory so that user paths land there. Each test writes an ini
// text through Load, which builds a fresh config object that reads the path given by the -config
// argument from SetUp. The test then runs the set-up steps (global, autoload, game, mod, key) in
// the order it needs and checks sections, variables, aliases and bindings. The four static
// variables cover the archive, user-info, server-info and global flag sets that the archive calls
// sort into separate sections.
CVAR(Int, test_gcf_archived, 1, CVF_ARCHIVE)
CVAR(Int, test_gcf_user, 2, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Int, test_gcf_server, 3, CVF_ARCHIVE | CVF_SERVERINFO)
CVAR(Int, test_gcf_global, 4, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Returns a section's entries in file order, with duplicate keys kept. A missing section gives an
// empty list, the same result as an empty existing section. It moves the config's current section,
// so callers must not rely on that position afterwards.
Entries EntriesOf(FConfigFile &config, const char *section)
{
	Entries out;
	if (!config.SetSection(section))
		return out;
	const char *key;
	const char *value;
	// NextInSection fills key and value with the next entry and returns false once the section is
	// exhausted.
	while (config.NextInSection(key, value))
		out.emplace_back(key, value);
	return out;
}

// Lists section names in the config's own iteration order. Like EntriesOf, it leaves the current
// section moved.
Names SectionNames(FConfigFile &config)
{
	Names out;
	for (bool more = config.SetFirstSection(); more; more = config.SetNextSection())
		out.push_back(config.GetCurrentSection());
	return out;
}

// Section headers of a written file, in order.
Names HeadersOf(const std::string &text)
{
	Names out;
	size_t at = 0;
	while (at < text.size())
	{
		size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		// A header line of n characters yields the n-2 characters between the brackets. For
		// example, "[LastRun]" at at=0 has end=9, so substr(1, 7) gives "LastRun". A last line
		// without a newline still works because end is clamped to the size.
		if (text[at] == '[')
			out.push_back(text.substr(at + 1, end - at - 2));
		// This steps past the newline. After the last line, at reaches or passes the size and the
		// loop stops. Empty lines are skipped because their first character is the newline itself.
		at = end + 1;
	}
	return out;
}

// The fixture points HOME and the -config argument at temporary directories. It puts back HOME,
// the argument list, net state, game info and aliases, and deletes any variables the test created.
class GameConfigTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// An unset HOME is saved as an empty string, so TearDown sets it to empty rather than
		// unsetting it.
		const char *home = getenv("HOME");
		SavedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
		SavedArgs = Args;
		// Every config object made afterwards reads and writes test.ini in Dir, unless a test
		// replaces Args itself.
		UseConfig(Dir.File("test.ini"));
		gamestate = FullConsole;
		// The expected section names and game defaults in these tests depend on this gametype and
		// ConfigName. The test of game defaults changes gametype per case.
		gameinfo.gametype = 1;
		gameinfo.ConfigName = "Yelk";
	}
	void TearDown() override
	{
		setenv("HOME", SavedHome.c_str(), 1);
		Args = SavedArgs;
		netgame = false;
		consoleplayer = 0;
		gameinfo.gametype = 0;
		gameinfo.ConfigName = "";
		// Aliases defined by DoGameSetup would otherwise remain for later tests.
		C_ClearAliases();
		// Names in Made come from Variable or from Forget and are deleted by name. A name whose
		// variable is already gone makes FindCVar return null, and deleting null does nothing.
		for (const std::string &name : Made)
			delete FindCVar(name.c_str());
	}

	// Replaces the global argument list with "prog -config path", so the next config object uses
	// that file.
	void UseConfig(const std::string &path)
	{
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = path;
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
	}

	// A variable that may or may not exist yet; made when missing and
	// deleted after the test.
	FBaseCVar *Variable(const char *name, ECVarType type)
	{
		// An existing variable is reused, so the test acts on the engine's own. Only variables
		// created here are recorded for deletion.
		FBaseCVar *var = FindCVar(name);
		if (var == nullptr)
		{
			var = C_CreateCVar(name, type, CVF_ARCHIVE);
			Made.push_back(name);
		}
		return var;
	}
	// Records a name that loading a file will create, so TearDown deletes it. It creates nothing
	// itself.
	void Forget(const char *name) { Made.push_back(name); }

	std::unique_ptr<FGameConfigFile> Load(const std::string &text)
	{
		// The text is written before construction because the constructor reads the -config file.
		// Each call overwrites test.ini.
		Dir.Write("test.ini", text);
		return std::make_unique<FGameConfigFile>();
	}

	// Home becomes HOME during each test. Dir holds test.ini and any other files a test writes.
	TempDir Home;
	TempDir Dir;
	std::string SavedHome;
	DArgs *SavedArgs = nullptr;
	// Names of variables to delete in TearDown.
	std::vector<std::string> Made;
};

// Looks a key name up in KeyNames without regard to case. An unknown name returns 0, the same as
// key code 0, so a failed lookup reads that key's binding.
int GameconfigfileKeyCode(const char *name)
{
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (KeyNames[i] != nullptr && strcasecmp(KeyNames[i], name) == 0)
			return i;
	}
	return 0;
}

// Builds a manager whose descriptions set only AutoName.
FIWadManager ManagerOf(const Names &autonames)
{
	FIWadManager manager;
	for (const std::string &name : autonames)
	{
		FIWadEntry entry;
		entry.AutoName = name.c_str();
		manager.Descriptions.Push(entry);
	}
	return manager;
}

} // namespace

TEST_F(GameConfigTest, NewFileGetsTheSearchPathSections)
{
	// With no test.ini present, the two search-path sections are created with their default paths
	// in this order.
	auto config = std::make_unique<FGameConfigFile>();
	EXPECT_STREQ(config->GetPathName(), Dir.File("test.ini").c_str());
	EXPECT_EQ(SectionNames(*config), (Names{"IWADSearch.Directories", "FileSearch.Directories"}));
	EXPECT_EQ(EntriesOf(*config, "IWADSearch.Directories"),
	    (Entries{{"Path", "."}, {"Path", "$YELKWADDIR"}, {"Path", "~/.config/thyrrel"}, {"Path", "/usr/local/share/yelk"},
	        {"Path", "/usr/local/share/games/yelk"}, {"Path", "/usr/share/yelk"}, {"Path", "/usr/share/games/yelk"}}));
	EXPECT_EQ(EntriesOf(*config, "FileSearch.Directories"),
	    (Entries{{"Path", "~/.config/thyrrel"}, {"Path", "/usr/local/share/"}, {"Path", "$YELKWADDIR"}}));

	// Existing search sections are kept as they are.
	auto custom = Load("[IWADSearch.Directories]\nPath=/games\n[FileSearch.Directories]\n");
	// Sections already in the file are kept as they are, even an empty FileSearch section.
	EXPECT_EQ(EntriesOf(*custom, "IWADSearch.Directories"), (Entries{{"Path", "/games"}}));
	EXPECT_EQ(EntriesOf(*custom, "FileSearch.Directories"), Entries{});
}

TEST_F(GameConfigTest, WithoutConfigOptionTheUserFileIsUsed)
{
	// With an empty argument list, the path falls back to the user's ini under HOME, and the
	// constructor creates its directory.
	Args = new DArgs();
	auto config = std::make_unique<FGameConfigFile>();
	std::string expected = Home.Path() + "/.config/thyrrel/thyrrel.ini";
	EXPECT_EQ(config->GetPathName(), expected);
	EXPECT_EQ(config->GetConfigPath(false).GetChars(), expected);
	EXPECT_TRUE(Home.Exists(".config/thyrrel"));
}

TEST_F(GameConfigTest, WhereIsIniIgnoresTheConfigOption)
{
	// whereisini prints the user file path even though SetUp passed -config.
	PrintCapture capture;
	C_DoCommand("whereisini");
	EXPECT_EQ(capture.Text(), Home.Path() + "/.config/thyrrel/thyrrel.ini\n");
}

TEST_F(GameConfigTest, FirstRunWritesTheSectionsInOrder)
{
	auto config = std::make_unique<FGameConfigFile>();
	config->DoGlobalSetup();
	// Each dotted AutoName adds a section for every prefix, so "yelk.yelk2.qar" gives yelk,
	// yelk.yelk2 and yelk.yelk2.qar. The empty name adds none. The expected headers list them in
	// alphabetical order after Global.Autoload.
	FIWadManager manager = ManagerOf({"yelk.yelk2.qar", "orsek.mornvast", ""});
	config->DoAutoloadSetup(&manager);
	config->ArchiveGlobalData();
	config->ArchiveGameData("Yelk");
	ASSERT_TRUE(config->WriteConfigFile());

	std::string text = Dir.Read("test.ini");
	std::string header = std::string("# This file was generated by Thyrrel ") + GetVersionString() + " on ";
	// rfind starting at position 0 can match only at the very start, so this checks that the file
	// opens with the generated line. The date after "on" is not compared.
	EXPECT_EQ(text.rfind(header, 0), 0u) << text.substr(0, 80);
	EXPECT_EQ(HeadersOf(text),
	    (Names{"IWADSearch.Directories", "FileSearch.Directories", "Yelk.AutoExec", "Valtrin.AutoExec", "Orsek.AutoExec",
	        "Calvur.AutoExec", "Quon.AutoExec", "Global.Autoload", "orsek.Autoload", "orsek.mornvast.Autoload",
	        "yelk.Autoload", "yelk.yelk2.Autoload", "yelk.yelk2.qar.Autoload", "LastRun", "GlobalSettings",
	        "GlobalSettings.Unknown", "Yelk.Player", "Yelk.ConsoleVariables", "Yelk.LocalServerInfo",
	        "Yelk.UnknownConsoleVariables", "Yelk.ConsoleAliases", "Yelk.Bindings", "Yelk.DoubleBindings",
	        "Yelk.AutomapBindings"}));
	EXPECT_NE(text.find("[LastRun]\nVersion=211\n"), std::string::npos);
	std::string autoexec = Home.Path() + "/.config/thyrrel/autoexec.cfg";
	EXPECT_NE(text.find("[Quon.AutoExec]\nPath=" + autoexec + "\n"), std::string::npos);

	// The notes, verbatim, in front of their headers.
	const char *notes[] = {
		"# These are the directories to automatically search for IWADs.\n"
		"# Each directory should be on a separate line, preceded by Path=\n[IWADSearch.Directories]\n",
		"# These are the directories to search for wads added with the -file\n"
		"# command line parameter, if they cannot be found with the path\n"
		"# as-is. Layout is the same as for IWADSearch.Directories\n[FileSearch.Directories]\n",
		"# Files to automatically execute when running the corresponding game.\n"
		"# Each file should be on its own line, preceded by Path=\n\n[Yelk.AutoExec]\n",
		"# WAD files to always load. These are loaded after the IWAD but before\n"
		"# any files added with -file. Place each file on its own line, preceded\n"
		"# by Path=\n[Global.Autoload]\n",
		"# Wad files to automatically load depending on the game and IWAD you are\n"
		"# playing.  You may have have files that are loaded for all similar IWADs\n"
		"# (the game) and files that are only loaded for particular IWADs. For example,\n"
		"# any files listed under 'yelk.Autoload' will be loaded for any version of Yelk,\n"
		"# but files listed under 'yelk.yelk2.Autoload' will only load when you are\n"
		"# playing a Yelk 2 based game (yelk2.wad, qar.wad or serravel.wad), and files listed under\n"
		"# 'yelk.yelk2.commercial.Autoload' only when playing yelk2.wad.\n\n[yelk.Autoload]\n",
	};
	// Each note, together with the header that follows it, must appear as one unbroken substring.
	for (const char *note : notes)
		EXPECT_NE(text.find(note), std::string::npos) << note;
}

TEST_F(GameConfigTest, AnExistingFileIsNotWrittenBeforeKeySetup)
{
	const std::string original = "[Yelk.ConsoleVariables]\ntest_gcf_archived=9\n";
	auto config = Load(original);
	config->DoGlobalSetup();
	config->ArchiveGlobalData();
	// Before DoKeySetup, writing leaves an existing file exactly as it was.
	EXPECT_TRUE(config->WriteConfigFile());
	EXPECT_EQ(Dir.Read("test.ini"), original);

	config->DoKeySetup("Yelk");
	EXPECT_TRUE(config->WriteConfigFile());
	// After key set-up, the file is rewritten and gains LastRun.
	EXPECT_NE(Dir.Read("test.ini"), original);
	EXPECT_NE(Dir.Read("test.ini").find("[LastRun]\nVersion=211\n"), std::string::npos);
}

TEST_F(GameConfigTest, ReadVariablesAreMadeWithTheFlagsOfTheirSection)
{
	struct Case
	{
		const char *section;
		const char *name;
		uint32_t flags;
	};
	const Case cases[] = {
		{"GlobalSettings", "test_gcf_g", 0x521},
		{"GlobalSettings.Unknown", "test_gcf_gu", 0x521},
		{"Yelk.UnknownConsoleVariables", "test_gcf_u", 0x121},
		{"Yelk.ConsoleVariables", "test_gcf_c", 0x121},
		{"Yelk.LocalServerInfo", "test_gcf_l", 0x121},
		{"Yelk.Player", "test_gcf_p", 0x121},
		{"Yelk.NetServerInfo", "test_gcf_n", 0x121},
		{"Yelk.Player.Mod", "test_gcf_pm", 0x6123},
		{"Yelk.LocalServerInfo.Mod", "test_gcf_lm", 0x6125},
		{"Yelk.NetServerInfo.Mod", "test_gcf_nm", 0x6125},
	};
	std::string text;
	for (const Case &c : cases)
	{
		// One section per case, each holding a single entry whose value names its variable, so a
		// wrong value points to its case.
		text += std::string("[") + c.section + "]\n" + c.name + "=value of " + c.name + "\n";
		// Names are recorded before loading, so these variables are deleted even if an assertion
		// ends the test early.
		Forget(c.name);
	}
	// A variable that exists gets the value through the set rules.
	text += "[Yelk.ConsoleVariables]\ntest_gcf_archived=42\n";

	auto config = Load(text);
	// The stream is cleared so that only the net commands queued by the set-up calls below are
	// run.
	Net_ResetLocalStream();
	config->DoGlobalSetup();
	config->DoGameSetup("Yelk");
	config->DoModSetup("Yelk");
	config->ReadNetVars();
	// Outside the start-up, server variables change through net commands.
	RunLocalNetCommands();
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), CVT_String) << c.name;
		// Flags must match exactly once CVF_ATDEFAULT is masked out; that bit is not part of the
		// comparison.
		EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), c.flags) << c.name;
		EXPECT_EQ(std::string(var->GetHumanString()), std::string("value of ") + c.name);
	}
	// A variable that already exists gets its file value through the normal set rules.
	EXPECT_EQ(*test_gcf_archived, 42);
	// The variable is static and outlives the test, so it is put back to its declared default of
	// 1.
	test_gcf_archived = 1;
}

TEST_F(GameConfigTest, OverLongServerNamesAreSkippedAndNotWrittenBack)
{
	// The name is 69 characters long. It is read normally from a plain section but skipped in the
	// mod server-info section.
	std::string longname = "test_gcf_" + std::string(60, 'x');
	std::string fine = "test_gcf_after_long";
	Forget(longname.c_str());
	Forget(fine.c_str());
	auto config = Load("[Yelk.LocalServerInfo.Mod]\n" + longname + "=1\n" + fine + "=2\n[Yelk.ConsoleVariables]\n" +
	                   longname + "=3\n");
	config->DoGameSetup("Yelk");
	// The plain section accepts the long name, so the length limit applies to the server-info mod
	// section only.
	EXPECT_STREQ(FindCVar(longname.c_str())->GetHumanString(), "3") << "only server names are limited";
	// Deleted so that the mod set-up below starts without it, and the later null check shows that
	// the name was skipped.
	delete FindCVar(longname.c_str());

	PrintCapture capture;
	Net_ResetLocalStream();
	config->DoModSetup("Yelk");
	// The message, including its leading escape bytes, is matched verbatim. Then
	// RunLocalNetCommands applies the queued values.
	EXPECT_EQ(capture.Text(), "\034GSkipping over-long console variable name " + longname + "\n");
	RunLocalNetCommands();
	EXPECT_EQ(FindCVar(longname.c_str()), nullptr);
	ASSERT_NE(FindCVar(fine.c_str()), nullptr);
	EXPECT_STREQ(FindCVar(fine.c_str())->GetHumanString(), "2");

	// After archiving, the long name is still absent from the section it was read from.
	config->ArchiveGameData("Yelk");
	for (const auto &entry : EntriesOf(*config, "Yelk.LocalServerInfo.Mod"))
		EXPECT_NE(entry.first, longname);
}

TEST_F(GameConfigTest, UpgradesApplyEveryStepAboveTheStoredVersion)
{
	// Each case sets these variables, loads a file with a given LastRun and checks which upgrade
	// steps ran. A step runs only when the stored version is below its threshold. A missing
	// LastRun, or one without Version, runs no step.
	FBaseCVar *noblitter = Variable("vid_noblitter", CVT_Int);
	FBaseCVar *vsync = Variable("vid_vsync", CVT_Int);
	FBaseCVar *amp = Variable("spc_amp", CVT_Float);
	FBaseCVar *precache = Variable("snd_midiprecache", CVT_Int);
	FBaseCVar *dim = Variable("dimamount", CVT_Int);

	struct Case
	{
		const char *lastrun;  // the LastRun section, or "" for none
		float amp;
		bool noblitter, vsync, precache, dim;
		bool allOrsekKeys, newOrsekKeys, slotsRemoved;
		float ampAfter;
	};
	const Case cases[] = {
		{"[LastRun]\nVersion=123\n", 32, true, true, true, true, true, true, true, 2},
		{"[LastRun]\nVersion=201\n", 10, false, true, true, true, true, true, true, 10},
		{"[LastRun]\nVersion=205.5\n", 32, false, false, true, true, false, true, true, 2},
		{"[LastRun]\nVersion=207\n", 32, false, false, false, true, false, true, true, 32},
		{"[LastRun]\nVersion=210\n", 32, false, false, false, false, false, false, false, 32},
		{"[LastRun]\nVersion=211\n", 32, false, false, false, false, false, false, false, 32},
		{"", 32, false, false, false, false, false, false, false, 32},
		{"[LastRun]\nOther=1\n", 32, false, false, false, false, false, false, false, 32},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.lastrun);
		// The four int variables start at 7 in every case. wasReset can tell a reset from an
		// untouched value only if 7 differs from each default.
		for (FBaseCVar *var : {noblitter, vsync, precache, dim})
		{
			UCVarValue seven;
			seven.AsInt = 7;
			var->SetGenericRep(seven, CVT_Int);
		}
		UCVarValue ampValue;
		ampValue.AsFloat = c.amp;
		amp->SetGenericRep(ampValue, CVT_Float);

		// Every case loads the same bindings and slot sections. Only Yelk.WeaponSlots is expected
		// to go; ".WeaponSlots" and the lower-case "Orsek.weaponslots" must survive.
		auto config = Load(std::string(c.lastrun) +
		                   "[Orsek.Bindings]\n6=old\n[Yelk.WeaponSlots]\nx=1\n[.WeaponSlots]\nx=1\n[Orsek.weaponslots]\n");
		config->DoGlobalSetup();

		// True when the current value equals the default, meaning the upgrade reset the variable.
		auto wasReset = [](FBaseCVar *var) {
			return var->GetGenericRep(CVT_Int).AsInt == var->GetGenericRepDefault(CVT_Int).AsInt;
		};
		EXPECT_EQ(wasReset(noblitter), c.noblitter);
		EXPECT_EQ(wasReset(vsync), c.vsync);
		EXPECT_EQ(wasReset(precache), c.precache);
		EXPECT_EQ(wasReset(dim), c.dim);
		// At 205.5, read as a fraction, amp 32 becomes 2. At 207 it stays 32. At 201, the starting
		// value 10 is kept.
		EXPECT_EQ(amp->GetGenericRep(CVT_Float).AsFloat, c.ampAfter);

		Entries keys = EntriesOf(*config, "Orsek.Bindings");
		// The oldest file gets all eight bindings, written over key 6's "old". Versions 205.5 and
		// 207 get only the two newer ones. Files at 210 or later keep the file's own entry. Order
		// is part of the comparison.
		if (c.allOrsekKeys)
		{
			EXPECT_EQ(keys, (Entries{{"6", "use ArtiPork"}, {"\\", "use ArtiHealth"}, {"scroll", "+showscores"},
			                    {"0", "useflechette"}, {"9", "use ArtiBlastRadius"}, {"8", "use ArtiTeleport"},
			                    {"7", "use ArtiTeleportOther"}, {"5", "use ArtiInvulnerability2"}}));
		}
		else if (c.newOrsekKeys)
		{
			EXPECT_EQ(keys, (Entries{{"6", "use ArtiPork"}, {"5", "use ArtiInvulnerability2"}}));
		}
		else
		{
			EXPECT_EQ(keys, (Entries{{"6", "old"}}));
		}

		Names sections = SectionNames(*config);
		bool hasSlots = std::find(sections.begin(), sections.end(), "Yelk.WeaponSlots") != sections.end();
		EXPECT_EQ(hasSlots, !c.slotsRemoved);
		EXPECT_NE(std::find(sections.begin(), sections.end(), ".WeaponSlots"), sections.end()) << "too short";
		EXPECT_NE(std::find(sections.begin(), sections.end(), "Orsek.weaponslots"), sections.end()) << "case";
	}
}

TEST_F(GameConfigTest, AutoloadSectionsOfTheOldNamingAreRenamedBelow211)
{
	struct Case
	{
		const char *lastrun;
		bool renamed;
	};
	const Case cases[] = {
		{"", true},
		{"[LastRun]\n", true},
		{"[LastRun]\nVersion=210\n", true},
		{"[LastRun]\nVersion=211\n", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.lastrun);
		// Old-style autoload sections are renamed to dotted names when the stored version is below
		// 211, also when LastRun is missing or has no Version. The entries move with the section.
		auto config = Load(std::string(c.lastrun) +
		                   "[Yelk2.Autoload]\nPath=a.wad\n[QAR.Autoload]\n[Quon3.Autoload]\n[OrsekMV.Autoload]\n");
		// The manager is empty, so renaming is the only source of new sections.
		FIWadManager none;
		config->DoAutoloadSetup(&none);
		Names sections = SectionNames(*config);
		auto has = [&](const char *name) { return std::find(sections.begin(), sections.end(), name) != sections.end(); };
		EXPECT_EQ(has("yelk.yelk2.commercial.Autoload"), c.renamed);
		EXPECT_EQ(has("yelk.yelk2.qar.Autoload"), c.renamed);
		EXPECT_EQ(has("quon.quon3.Autoload"), c.renamed);
		EXPECT_EQ(has("orsek.mornvast.Autoload"), c.renamed);
		EXPECT_EQ(has("Yelk2.Autoload"), !c.renamed);
		if (c.renamed)
		{
			EXPECT_EQ(EntriesOf(*config, "yelk.yelk2.commercial.Autoload"), (Entries{{"Path", "a.wad"}}));
		}
	}
}

TEST_F(GameConfigTest, GameSetupDefinesTheSavedAliases)
{
	// Keys are matched regardless of case. A Command with no Name before it, or a Name with no
	// Command after it, defines nothing. The other game's section is ignored.
	auto config = Load("[Yelk.ConsoleAliases]\nName=first\nCommand=echo one\nname=second\ncommand=echo two\n"
	                   "Command=echo stray\nName=lonely\n[Valtrin.ConsoleAliases]\nName=other\nCommand=echo x\n");
	config->DoGameSetup("Yelk");
	ASSERT_NE(FConsoleCommand::FindByName("first"), nullptr);
	ASSERT_NE(FConsoleCommand::FindByName("second"), nullptr);
	EXPECT_TRUE(FConsoleCommand::FindByName("first")->IsAlias());
	EXPECT_EQ(FConsoleCommand::FindByName("lonely"), nullptr);
	EXPECT_EQ(FConsoleCommand::FindByName("other"), nullptr);

	config->ArchiveGameData("Yelk");
	Entries saved = EntriesOf(*config, "Yelk.ConsoleAliases");
	ASSERT_EQ(saved.size(), 4u);
	// The saved pairs are checked without assuming which alias comes first.
	for (size_t i = 0; i < saved.size(); i += 2)
	{
		EXPECT_EQ(saved[i].first, "Name");
		EXPECT_EQ(saved[i + 1].first, "Command");
		EXPECT_EQ(saved[i + 1].second, saved[i].second == "first" ? "echo one" : "echo two");
	}
}

TEST_F(GameConfigTest, SorleDefaultsForTheSecondAndThirdGames)
{
	struct Default
	{
		const char *name;
		ECVarType type;
		int before;
		int after;
	};
	const Default defaults[] = {
		{"wi_percents", CVT_Bool, 1, 0},
		{"con_centernotify", CVT_Bool, 0, 1},
		{"snd_pitched", CVT_Bool, 0, 1},
		{"msg0color", CVT_Int, 0, 9},
		{"msgmidcolor", CVT_Int, 0, 9},
		{"msgmidcolor2", CVT_Int, 0, 10},
		{"am_wallcolor", CVT_Color, 0x2C1808, 0x543B17},
		{"am_fdwallcolor", CVT_Color, 0x887058, 0xD0B085},
		{"am_cdwallcolor", CVT_Color, 0x4C3820, 0x734323},
		{"color", CVT_Color, 0, 0x3F6040},
	};
	struct Case
	{
		int gametype;
		bool changed;
		bool colorChanged;
	};
	// Gametypes 2 and 4 get the changed defaults, and only 2 also gets the new "color" default.
	// Gametypes 1 and 8 keep the old defaults.
	const Case cases[] = {{1, false, false}, {2, true, true}, {4, true, false}, {8, false, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.gametype);
		for (const Default &d : defaults)
		{
			FBaseCVar *var = Variable(d.name, d.type);
			UCVarValue value;
			value.AsInt = d.before;
			var->SetGenericRepDefault(value, CVT_Int);
			// Resetting makes each value equal its "before" default, so a changed default also
			// moves the value.
			var->ResetToDefault();
		}
		// A value from the file is no longer at its default and stays.
		auto config = Load("[Yelk.ConsoleVariables]\nmsgmidcolor2=5\n");
		// Set before DoGameSetup because the defaults are chosen by gametype during that call.
		gameinfo.gametype = c.gametype;
		config->DoGameSetup("Yelk");
		for (const Default &d : defaults)
		{
			FBaseCVar *var = FindCVar(d.name);
			bool changed = std::string(d.name) == "color" ? c.colorChanged : c.changed;
			int expectedDefault = changed ? d.after : d.before;
			EXPECT_EQ(var->GetGenericRepDefault(CVT_Int).AsInt, expectedDefault) << d.name;
			// msgmidcolor2 keeps the file's 5 even where its default changes, because only
			// variables still at their default follow the new default.
			int expectedValue = std::string(d.name) == "msgmidcolor2" ? 5 : expectedDefault;
			EXPECT_EQ(var->GetGenericRep(CVT_Int).AsInt, expectedValue) << d.name;
		}
	}
}

TEST_F(GameConfigTest, OldAutomapColoursAreResetOnlyAllThreeTogether)
{
	const char *names[] = {"am_wallcolor", "am_fdwallcolor", "am_cdwallcolor"};
	const int old[] = {0x2C1808, 0x887058, 0x4C3820};
	const int fresh[] = {0x543B17, 0xD0B085, 0x734323};
	// The new colours are applied only when all three variables hold the old values. With the
	// third at 0x123456, none of them change.
	for (bool allOld : {true, false})
	{
		SCOPED_TRACE(allOld);
		for (int i = 0; i < 3; i++)
		{
			FBaseCVar *var = Variable(names[i], CVT_Color);
			UCVarValue zero;
			zero.AsInt = 0;
			// The defaults are zeroed so the outcome depends on the old values, not on whether the
			// variables are at their default.
			var->SetGenericRepDefault(zero, CVT_Int);
			UCVarValue value;
			value.AsInt = (allOld || i != 2) ? old[i] : 0x123456;
			var->SetGenericRep(value, CVT_Int);
		}
		FGameConfigFile config;
		config.SetSorleDefaults(true);
		for (int i = 0; i < 3; i++)
		{
			int expected = allOld ? fresh[i] : (i != 2 ? old[i] : 0x123456);
			EXPECT_EQ(FindCVar(names[i])->GetGenericRep(CVT_Int).AsInt, expected) << names[i];
		}
	}
}

TEST_F(GameConfigTest, KeySetupReplacesOnlyTablesWithASection)
{
	WadBuilder wad;
	// The lump holds the default tables. A saved section replaces its whole table, while a table
	// without a section for this game keeps the lump's defaults.
	wad.Lump("DEFBINDS", TextBytes("bind a +attack\nbind b +use\ndoublebind c jump\nmapbind d togglemap\n"));
	TArray<FString> files;
	files.Push(FString(WriteArchive(Dir, "defbinds.wad", wad.Build()).c_str()));
	Wads.InitMultipleFiles(files);
	// A stale double binding shows that the tables are reset to the defaults before the saved
	// sections are read.
	DoubleBindings.SetBind(70, "stale");

	auto config = Load("[Yelk.Bindings]\nx=+jump\nLeftBracket=weapprev\n[Valtrin.DoubleBindings]\ne=nothing\n");
	config->DoKeySetup("Yelk");
	EXPECT_STREQ(Bindings.GetBinding(GameconfigfileKeyCode("x")).GetChars(), "+jump");
	// The file's "LeftBracket" key is the key named "[" in KeyNames, and it is archived back under
	// the file's name.
	EXPECT_STREQ(Bindings.GetBinding(GameconfigfileKeyCode("[")).GetChars(), "weapprev");
	EXPECT_STREQ(Bindings.GetBinding(GameconfigfileKeyCode("a")).GetChars(), "") << "the saved section replaces the defaults";
	EXPECT_STREQ(DoubleBindings.GetBinding(GameconfigfileKeyCode("c")).GetChars(), "jump");
	// A double binding from another game's section does not apply.
	EXPECT_STREQ(DoubleBindings.GetBinding(GameconfigfileKeyCode("e")).GetChars(), "");
	EXPECT_STREQ(DoubleBindings.GetBinding(70).GetChars(), "") << "reset to the defaults first";
	EXPECT_STREQ(AutomapBindings.GetBinding(GameconfigfileKeyCode("d")).GetChars(), "togglemap");

	// Archived back into the game's sections.
	config->ArchiveGameData("Yelk");
	Entries saved = EntriesOf(*config, "Yelk.Bindings");
	EXPECT_NE(std::find(saved.begin(), saved.end(), std::make_pair(std::string("x"), std::string("+jump"))), saved.end());
	EXPECT_NE(std::find(saved.begin(), saved.end(), std::make_pair(std::string("LeftBracket"), std::string("weapprev"))),
	    saved.end());
	Entries doubles = EntriesOf(*config, "Yelk.DoubleBindings");
	EXPECT_NE(std::find(doubles.begin(), doubles.end(), std::make_pair(std::string("c"), std::string("jump"))),
	    doubles.end());

	// Bindings and loaded wads are global, so they are cleared for the next test.
	C_UnbindAll();
	Wads.DeleteAll();
}

TEST_F(GameConfigTest, ArchiveSortsVariablesIntoTheirSections)
{
	// Mod-defined variables are the engine's to destroy, so they live on the
	// heap, as a mod's do, rather than in static storage.
	auto modserver = std::make_unique<FIntCVar>("test_gcf_modserver", 5, CVF_ARCHIVE | CVF_SERVERINFO | CVF_MODDEFINED);
	auto moduser = std::make_unique<FIntCVar>("test_gcf_moduser", 6, CVF_ARCHIVE | CVF_USERINFO | CVF_MODDEFINED);
	auto config = std::make_unique<FGameConfigFile>();
	config->ArchiveGlobalData();
	config->ArchiveGameData("Yelk");
	auto hasKey = [&](const char *section, const char *key) {
		Entries entries = EntriesOf(*config, section);
		for (const auto &entry : entries)
		{
			if (entry.first == key)
				return true;
		}
		return false;
	};
	EXPECT_TRUE(hasKey("Yelk.Player", "test_gcf_user"));
	EXPECT_TRUE(hasKey("Yelk.ConsoleVariables", "test_gcf_archived"));
	EXPECT_FALSE(hasKey("Yelk.ConsoleVariables", "test_gcf_user"));
	EXPECT_TRUE(hasKey("Yelk.LocalServerInfo", "test_gcf_server"));
	EXPECT_TRUE(hasKey("GlobalSettings", "test_gcf_global"));
	EXPECT_FALSE(hasKey("Yelk.ConsoleVariables", "test_gcf_global"));
	// Mod-defined variables stay out of the game sections until DoModSetup, and after it they go
	// to the .Mod sections.
	EXPECT_FALSE(hasKey("Yelk.LocalServerInfo", "test_gcf_modserver")) << "mod variables wait for the mod set-up";
	EXPECT_EQ(config->FindSection("Yelk.Player.Mod"), nullptr);

	config->DoModSetup("Yelk");
	config->ArchiveGameData("Yelk");
	EXPECT_TRUE(hasKey("Yelk.LocalServerInfo.Mod", "test_gcf_modserver"));
	EXPECT_TRUE(hasKey("Yelk.Player.Mod", "test_gcf_moduser"));
	// After archiving, LastRun holds only the version entry.
	EXPECT_EQ(EntriesOf(*config, "LastRun"), (Entries{{"Version", "211"}}));
}

TEST_F(GameConfigTest, ServerSectionsInANetworkGame)
{
	struct Case
	{
		bool net;
		int player;
		bool local, localMod, netinfo, netMod;
	};
	const Case cases[] = {
		{false, 0, true, true, false, false},
		{true, 0, false, false, true, true},
		{true, 1, false, false, false, false},
	};
	// Outside a net game only the local server sections are written. In a net game, console player
	// 0 writes only the NetServerInfo pair, and any other player writes none. The
	// unknown-variables section is written in every case.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.player);
		netgame = c.net;
		consoleplayer = c.player;
		auto config = std::make_unique<FGameConfigFile>();
		config->DoModSetup("Yelk");
		config->ArchiveGameData("Yelk");
		EXPECT_EQ(config->FindSection("Yelk.LocalServerInfo") != nullptr, c.local);
		EXPECT_EQ(config->FindSection("Yelk.LocalServerInfo.Mod") != nullptr, c.localMod);
		EXPECT_EQ(config->FindSection("Yelk.NetServerInfo") != nullptr, c.netinfo);
		EXPECT_EQ(config->FindSection("Yelk.NetServerInfo.Mod") != nullptr, c.netMod);
		EXPECT_NE(config->FindSection("Yelk.UnknownConsoleVariables"), nullptr);
	}
}

TEST_F(GameConfigTest, AddAutoexecAppendsTheExistingFiles)
{
	Dir.Write("one.cfg", "");
	Dir.Write("two.cfg", "");
	// The first path reaches Dir only through expanding this variable.
	setenv("THYRREL_TEST_CFGDIR", Dir.Path().c_str(), 1);
	auto config = Load("[Yelk.AutoExec]\nPath=$THYRREL_TEST_CFGDIR/one.cfg\nPath=\nPath=" + Dir.File("missing.cfg") +
	                   "\nFile=" + Dir.File("two.cfg") + "\npath=" + Dir.File("two.cfg") + "\n");
	DArgs *list = new DArgs();
	config->AddAutoexec(list, "Yelk");
	// one.cfg and two.cfg are each listed once, in file order. The empty path and the missing file
	// are left out.
	ASSERT_EQ(list->NumArgs(), 2);
	EXPECT_EQ(std::string(list->GetArg(0)), Dir.File("one.cfg"));
	EXPECT_EQ(std::string(list->GetArg(1)), Dir.File("two.cfg"));

	// A missing section is made with the user's autoexec file, which this
	// call does not visit even when the file exists.
	std::string autoexec = Home.Path() + "/.config/thyrrel/autoexec.cfg";
	Home.Write(".config/thyrrel/autoexec.cfg", "");
	DArgs *fresh = new DArgs();
	// The first call for a game without a section creates the section and adds nothing. The second
	// call reads that section and finds the existing file.
	config->AddAutoexec(fresh, "Valtrin");
	EXPECT_EQ(fresh->NumArgs(), 0);
	EXPECT_EQ(EntriesOf(*config, "Valtrin.AutoExec"), (Entries{{"Path", autoexec}}));
	config->AddAutoexec(fresh, "Valtrin");
	EXPECT_EQ(fresh->NumArgs(), 1);
	list->Destroy();
	fresh->Destroy();
}
