// KEYCONF lumps, the key sections they declare, and the saving of the
// bindings of key-section actions, through to the file and back.

#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/c_alias.h"
#include "console/c_bind.h"
#include "console/c_dispatch.h"
#include "console/c_keysections.h"
#include "console/g_state.h"
#include "console/gameconfigfile.h"
#include "objects/dargs.h"
#include "platform/m_config.h"
#include "player/weaponslots.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/console_state.h"
#include "video/gi.h"

namespace
{

// Records what ParsingKeyConf held when test_kcprobe last ran.
bool SeenKeyConf;

CCMD(test_kcprobe)
{
	SeenKeyConf = ParsingKeyConf;
}

// Searches KeyNames without regard to case. An unknown name gives 0, which is also the result for
// a name held at index 0.
int KeyCode(const char *name)
{
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (KeyNames[i] != nullptr && strcasecmp(KeyNames[i], name) == 0)
			return i;
	}
	return 0;
}

// The lines of a section of the written file, from its header to the next.
std::string SectionText(const std::string &file, const std::string &name)
{
	// The header must end in a line feed, so a longer name that begins the same way does not
	// match.
	size_t at = file.find("[" + name + "]\n");
	if (at == std::string::npos)
		return "<missing>";
	at = file.find('\n', at) + 1;
	// The body stops before the line feed that precedes the next header. If sections are separated
	// by a blank line, each returned line keeps its own line feed, as checkFile expects.
	size_t end = file.find("\n[", at);
	return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class KeySectionTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// HOME points into a temporary folder and -config names thyrrel.ini in Dir, so loading and
		// saving the configuration only touch these folders.
		const char *home = getenv("HOME");
		SavedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
		SavedArgs = Args;
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = IniPath();
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
		gamestate = FullConsole;
		// The written sections are named after this value, for example "Yelk.Bindings".
		gameinfo.ConfigName = "Yelk";
	}
	void TearDown() override
	{
		// GameConfig is deleted first. Then the key sections, aliases, bindings and loaded files
		// are cleared, and the environment and Args are restored last.
		delete GameConfig;
		GameConfig = nullptr;
		KeySections.Clear();
		C_ClearAliases();
		C_UnbindAll();
		Wads.DeleteAll();
		gameinfo.ConfigName = "";
		setenv("HOME", SavedHome.c_str(), 1);
		Args = SavedArgs;
	}

	std::string IniPath() const { return Dir.File("thyrrel.ini"); }

	// Loads a file with these KEYCONF lumps (and DEFBINDS, when given).
	void LoadWad(const std::vector<std::string> &keyconfs, const std::string &defbinds = "")
	{
		WadBuilder wad;
		// DEFBINDS is added ahead of the KEYCONF lumps, which keep the order given.
		if (!defbinds.empty())
			wad.Lump("DEFBINDS", TextBytes(defbinds));
		for (const std::string &text : keyconfs)
			wad.Lump("KEYCONF", TextBytes(text));
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "mod.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	std::string LoadSettings()
	{
		PrintCapture capture;
		// Returns everything printed while the lumps are read.
		D_LoadWadSettings();
		return capture.Text();
	}

	static std::string Console(const char *command)
	{
		PrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}

	TempDir Home;
	TempDir Dir;
	std::string SavedHome;
	DArgs *SavedArgs = nullptr;
};

} // namespace

TEST_F(KeySectionTest, KeyConfLinesRunAsCommandsWithTheirOwnRules)
{
	std::string longtext(5000, 'z');
	// Lines end in CRLF. A line starting with // is skipped, and so is a one-character line. A
	// trailing comment is dropped but // inside quotes is kept. The unclosed quote ends at the
	// line end, and a 5000-character line is read whole.
	LoadWad({"addkeysection \"Mod Actions\" modkeys\r\n"
	         "// alias skipped \"never\"\r\n"
	         "addmenukey \"Fire special\" \"+specialfire\r\n"
	         "alias kc_quoted \"echo a // b\" // this goes\r\n"
	         "x\r\n"
	         "\r\n"
	         "alias kc_long \"echo " + longtext + "\"\n"
	         "test_kcprobe"});
	std::string printed = LoadSettings();
	// Only the probe is refused: commands outside the KEYCONF set print this message and do not
	// run.
	EXPECT_EQ(printed, "Invalid command for KEYCONF: test_kcprobe\n") << "a one-character line runs nothing";
	EXPECT_FALSE(ParsingKeyConf);

	ASSERT_EQ(KeySections.Size(), 1u);
	EXPECT_STREQ(KeySections[0].mTitle.GetChars(), "Mod Actions");
	EXPECT_STREQ(KeySections[0].mSection.GetChars(), "modkeys");
	ASSERT_EQ(KeySections[0].mActions.Size(), 1u);
	EXPECT_STREQ(KeySections[0].mActions[0].mTitle.GetChars(), "Fire special");
	EXPECT_STREQ(KeySections[0].mActions[0].mAction.GetChars(), "+specialfire") << "the carriage return is dropped";

	std::string aliases = Console("alias");
	EXPECT_NE(aliases.find("\034Ikc_quoted : echo a // b\n"), std::string::npos) << aliases;
	EXPECT_NE(aliases.find("\034Ikc_long : echo " + longtext + "\n"), std::string::npos);
	// The alias on the comment line was never defined.
	EXPECT_EQ(FConsoleCommand::FindByName("skipped"), nullptr);
}

TEST_F(KeySectionTest, ParsingKeyConfIsSetOnlyForTheRun)
{
	LoadWad({"alias kc_probe test_kcprobe\n"});
	SeenKeyConf = false;
	LoadSettings();
	EXPECT_FALSE(ParsingKeyConf);
	Console("kc_probe");
	// The alias was defined during KEYCONF but runs only later, when the flag is false again.
	EXPECT_FALSE(SeenKeyConf) << "the alias runs after the lumps";
}

TEST_F(KeySectionTest, SectionsOfTheSameNameInAnyCaseAreOne)
{
	// The second lump names the same section in capitals. Its action joins the first section and
	// its title is ignored. A new name then opens a second section, which becomes the current one.
	LoadWad({"addkeysection \"Mod Actions\" modkeys\naddmenukey \"One\" one\n",
	    "AddKeySection \"Other Title\" MODKEYS\naddmenukey \"Two\" two\naddkeysection \"Second\" second\n"
	    "addmenukey \"Three\" three\n"});
	LoadSettings();
	ASSERT_EQ(KeySections.Size(), 2u);
	EXPECT_STREQ(KeySections[0].mTitle.GetChars(), "Mod Actions");
	ASSERT_EQ(KeySections[0].mActions.Size(), 2u);
	EXPECT_STREQ(KeySections[0].mActions[1].mAction.GetChars(), "two");
	EXPECT_STREQ(KeySections[1].mSection.GetChars(), "second");
	EXPECT_EQ(KeySections[1].mActions.Size(), 1u);
	EXPECT_EQ(CurrentKeySection, 1);
}

TEST_F(KeySectionTest, UsageMessagesAndTheNameLimit)
{
	std::string longname(40, 'n');
	// "addkeysection onlyone" and "addmenukey a" lack arguments, and "addmenukey a b c" has one
	// too many. The 40-character name is cut to 32.
	LoadWad({"addkeysection onlyone\naddmenukey a\naddkeysection \"T\" " + longname + "\naddmenukey a b c\n"});
	KeyConfWeapons.Push("setslot 1 Fist");
	std::string printed = LoadSettings();
	EXPECT_EQ(printed, "Usage: addkeysection <menu section name> <ini name>\n"
	                   "Usage: addmenukey <description> <command>\n"
	                   "Usage: addmenukey <description> <command>\n");
	ASSERT_EQ(KeySections.Size(), 1u);
	EXPECT_EQ(std::string(KeySections[0].mSection.GetChars()), longname.substr(0, 32));
	// The run empties the weapon list that was filled before it.
	EXPECT_EQ(KeyConfWeapons.Size(), 0u);

	// A new run starts from nothing, but the current index stays: it now
	// points past the end.
	LoadWad({"addmenukey orphan cmd\n"});
	int before = CurrentKeySection;
	EXPECT_EQ(LoadSettings(), "You must use addkeysection first.\n");
	EXPECT_EQ(CurrentKeySection, before);
	EXPECT_EQ(KeySections.Size(), 0u);
}

TEST_F(KeySectionTest, OutsideKeyConfTheCommandsDoNothing)
{
	EXPECT_EQ(Console("addkeysection \"T\" outside"), "");
	// Outside KEYCONF these commands print nothing and add nothing, even when arguments are
	// missing.
	EXPECT_EQ(Console("addmenukey a b"), "");
	EXPECT_EQ(Console("addkeysection"), "");
	EXPECT_EQ(KeySections.Size(), 0u);
}

TEST_F(KeySectionTest, ANewSectionBindsItsSavedKeysOverTheLoadedOnes)
{
	// The saved bindings of the key section are applied when KEYCONF declares that section, over
	// whatever DoKeySetup loaded.
	Dir.Write("thyrrel.ini", "[Yelk.modkeys.Bindings]\nq=+specialfire\n[Yelk.modkeys.DoubleBindings]\nq=doublespecial\n"
	                         "[Yelk.Bindings]\nw=+forward\n");
	GameConfig = new FGameConfigFile;
	LoadWad({"addkeysection \"Mod\" modkeys\naddmenukey \"Special\" +specialfire\n"});
	GameConfig->DoKeySetup("Yelk");
	LoadSettings();
	EXPECT_STREQ(Bindings.GetBinding(KeyCode("q")).GetChars(), "+specialfire");
	EXPECT_STREQ(DoubleBindings.GetBinding(KeyCode("q")).GetChars(), "doublespecial");
	EXPECT_STREQ(Bindings.GetBinding(KeyCode("w")).GetChars(), "+forward");
}

// A key bound to a key-section action is saved in the key section's
// sections and not in the game's, and stays bound through every save.
TEST_F(KeySectionTest, KeySectionBindingsSurviveWriteIniAndTheExitSave)
{
	// Creates GameConfig from the ini file that SetUp named.
	M_LoadDefaults();
	LoadWad({"addkeysection \"Mod\" modkeys\naddmenukey \"Special\" +specialfire\n"}, "bind e +use\n");
	GameConfig->DoKeySetup("Yelk");
	LoadSettings();
	Bindings.DoBind("q", "+specialfire");
	Bindings.DoBind("w", "+forward");
	// Keys bound to the key section's action go to its own sections. Other bindings, including "e"
	// from DEFBINDS, go to the game's sections.
	DoubleBindings.DoBind("r", "+specialfire");

	auto checkFile = [&](const char *when) {
		SCOPED_TRACE(when);
		std::string file = Dir.Read("thyrrel.ini");
		EXPECT_EQ(SectionText(file, "Yelk.modkeys.Bindings"), "q=+specialfire\n");
		EXPECT_EQ(SectionText(file, "Yelk.modkeys.DoubleBindings"), "r=+specialfire\n");
		std::string general = SectionText(file, "Yelk.Bindings");
		EXPECT_NE(general.find("w=+forward\n"), std::string::npos) << general;
		EXPECT_NE(general.find("e=+use\n"), std::string::npos) << general;
		EXPECT_EQ(general.find("specialfire"), std::string::npos) << general;
		EXPECT_EQ(SectionText(file, "Yelk.DoubleBindings").find("specialfire"), std::string::npos);
		EXPECT_STREQ(Bindings.GetBinding(KeyCode("q")).GetChars(), "+specialfire");
		EXPECT_STREQ(DoubleBindings.GetBinding(KeyCode("r")).GetChars(), "+specialfire");
	};

	EXPECT_EQ(Console("writeini"), "Config saved.\n");
	checkFile("first writeini");
	EXPECT_EQ(Console("writeini"), "Config saved.\n");
	checkFile("second writeini");
	M_SaveDefaultsFinal();
	// The exit save writes the file and deletes GameConfig.
	EXPECT_EQ(GameConfig, nullptr);
	checkFile("exit save");

	// The next start binds the key again from the key section.
	C_UnbindAll();
	GameConfig = new FGameConfigFile;
	GameConfig->DoKeySetup("Yelk");
	// DoKeySetup alone leaves q unbound. The binding returns only once KEYCONF declares the
	// section again.
	EXPECT_STREQ(Bindings.GetBinding(KeyCode("q")).GetChars(), "") << "not in the general section";
	LoadSettings();
	EXPECT_STREQ(Bindings.GetBinding(KeyCode("q")).GetChars(), "+specialfire");
	EXPECT_STREQ(Bindings.GetBinding(KeyCode("w")).GetChars(), "+forward");
}
