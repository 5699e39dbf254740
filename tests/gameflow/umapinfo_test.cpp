// UMAPINFO read through the MAPINFO reader from generated archives: the
// text format, the value forms, the episode and boss-action keys, the commit
// into map definitions, and what hostile text does.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/umapinfo.h"
#include "maploader/xlat.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

using UMapLumps = std::vector<std::pair<std::string, std::string>>;

// The base definitions every case starts from: one episode, one skill, the
// game defaults (par 77), map defaults that UMAPINFO must not use (sucktime
// 5), and MAP01 defined by MAPINFO.
const char *const UMapBase = "episode MAP01 { name = \"First\" }\n"
                             "skill normal { }\n"
                             "gamedefaults { par = 77 }\n"
                             "defaultmap { sucktime = 5 }\n"
                             "map MAP01 \"Base one\" { next = \"MAP02\" sky1 = \"BASESKY\" music = \"BASEMUS\" "
                             "par = 30 baronspecial specialaction_opendoor cluster = 4 }\n";

// Line types the boss-action cases use: an exit, and a floor that takes
// its tag.
const char *const UMapTranslator = "11 = 0, Exit_Normal (0)\n"
                                   "23 = 0, Floor_LowerByValue (tag, 8, 64)\n";

// Fixture that gives each test a fresh gameinfo with a translator and intermission music set. It
// clears map definitions and the translator before and after each test, and pending UMAPINFO
// entries after it.
class UMapInfoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGameInfo = gameinfo;
		gameinfo = gameinfo_t();
		// This path names UMapTranslator inside the generated engine.pk3; boss actions resolve
		// line types 11 and 23 through it.
		gameinfo.translator = "xlat/umaptest.txt";
		// GAMEINTR is the music an intertext gets when the block gives no intermusic (see
		// CommittedFields).
		gameinfo.intermissionMusic = "GAMEINTR";
		// Cleared so that no earlier test's translator stays loaded.
		P_ClearTranslator();
		ClearMapinfo();
	}
	void TearDown() override
	{
		ClearMapinfo();
		// UMapEntries holds blocks that were read but not yet committed; clearing it keeps one
		// test's leftovers out of the next.
		UMapEntries.Clear();
		P_ClearTranslator();
		Wads.DeleteAll();
		gameinfo = SavedGameInfo;
	}

	// The engine archive with the base definitions and the translator, then
	// one WAD per lump list.
	void Open(const std::vector<UMapLumps> &wads)
	{
		Wads.DeleteAll();
		TArray<FString> names;
		ZipBuilder zip;
		// The base definitions are stored uncompressed in a zip archive and are read by path; only
		// the mods are WADs.
		zip.Stored("mapinfo/base.txt", TextBytes(UMapBase));
		zip.Stored("xlat/umaptest.txt", TextBytes(UMapTranslator));
		names.Push(FString(WriteArchive(Dir, "engine.pk3", zip.Build()).c_str()));
		int n = 0;
		for (const UMapLumps &lumps : wads)
		{
			WadBuilder wad;
			for (const auto &lump : lumps)
				wad.Lump(lump.first, TextBytes(lump.second));
			// Mods are numbered from 1 ("mod1.wad"), so they load after engine.pk3 in list order.
			const std::string name = "mod" + std::to_string(++n) + ".wad";
			names.Push(FString(WriteArchive(Dir, name, wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
	}

	// Reads the MAPINFO family with one mod holding this UMAPINFO; the
	// error text, or "" when everything was read.
	std::string Read(const std::string &umapinfo)
	{
		// One mod holding a single UMAPINFO lump.
		return ReadFiles({{{"UMAPINFO", umapinfo}}});
	}
	std::string ReadFiles(const std::vector<UMapLumps> &wads)
	{
		Open(wads);
		try
		{
			// Only base.txt is named here; G_ParseMapInfo itself finds the UMAPINFO and MAPINFO
			// lumps in the mod WADs and reads them in file order, as
			// CommitsComeBetweenTheMapinfoLumps shows.
			G_ParseMapInfo("mapinfo/base.txt");
		}
		catch (const CRecoverableError &err)
		{
			// A throw can leave entries pending, so they are dropped here; the error cases then
			// expect an empty list.
			UMapEntries.Clear();
			return err.GetMessage();
		}
		return "";
	}

	// Lookup ignores case: Map("E1M5") finds the block written as "e1m5".
	static level_info_t *Map(const char *name) { return FindLevelInfo(name, false); }

	static std::string EndSequenceOf(const char *intermission)
	{
		char text[32];
		// An end-sequence NextMap is "enDSeQ" followed by the intermission name's FName index in
		// four hex digits, so expected values are built the same way rather than written out.
		snprintf(text, sizeof(text), "enDSeQ%04x", FName(intermission).GetIndex());
		return text;
	}

	TempDir Dir;
	gameinfo_t SavedGameInfo;
};

TEST_F(UMapInfoTest, ANewMapIsACopyOfTheGameDefaults)
{
	// A map unknown to MAPINFO starts from gamedefaults: par 77 is taken, and defaultmap's
	// sucktime 5 is not. next is upper-cased to MAP05, while MapName keeps the block's spelling.
	ASSERT_EQ(Read("map e1m5 { levelname = \"Fifth\" next = \"map05\" }"), "");
	level_info_t *info = Map("E1M5");
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->MapName.GetChars(), "e1m5");
	EXPECT_STREQ(info->LevelName.GetChars(), "Fifth");
	EXPECT_STREQ(info->NextMap.GetChars(), "MAP05");
	EXPECT_EQ(info->partime, 77);
	EXPECT_EQ(info->sucktime, 0);
	EXPECT_EQ(info->flags3 & LEVEL3_NOCLUSTERTEXT, LEVEL3_NOCLUSTERTEXT);
	// After the commit both Size and Max are 0, so the pending list releases its storage as well
	// as emptying.
	EXPECT_EQ(UMapEntries.Size(), 0u);
	EXPECT_EQ(UMapEntries.Max(), 0u);
}

TEST_F(UMapInfoTest, AnEarlierDefinitionKeepsWhatNoKeyGives)
{
	// The word "MAP" and keys such as "LevelPic" are matched regardless of case. Only TitlePatch
	// changes, upper-cased; every other field keeps MAPINFO's value.
	ASSERT_EQ(Read("MAP MAP01 { LevelPic = \"titl01\" }"), "");
	level_info_t *info = Map("MAP01");
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->LevelName.GetChars(), "Base one");
	EXPECT_STREQ(info->TitlePatch.GetChars(), "TITL01");
	EXPECT_STREQ(info->NextMap.GetChars(), "MAP02");
	EXPECT_STREQ(info->Sky1.GetChars(), "BASESKY");
	EXPECT_EQ(info->partime, 30);
	EXPECT_EQ(info->cluster, 4);
	EXPECT_EQ(info->flags & LEVEL_BARONSPECIAL, LEVEL_BARONSPECIAL);
}

// Each block is read over MAPINFO's MAP01 and compared field by field.
TEST_F(UMapInfoTest, CommittedFields)
{
	// Check runs on MAP01 after its block commits over MAPINFO's "Base one" definition.
	struct Case
	{
		const char *Block;
		std::function<void(const level_info_t &)> Check;
	};
	const Case cases[] = {
	    {"levelname = \"Renamed\" levelpic = \"TPIC\"",
	        [](const level_info_t &i) {
		        // levelname and levelpic set independently; a block with only levelname leaves
		        // TitlePatch empty, as the next case checks.
		        EXPECT_STREQ(i.LevelName.GetChars(), "Renamed");
		        EXPECT_STREQ(i.TitlePatch.GetChars(), "TPIC");
	        }},
	    {"levelname = \"Renamed\"", [](const level_info_t &i) { EXPECT_STREQ(i.TitlePatch.GetChars(), ""); }},
	    {"endcast = true",
	        [](const level_info_t &i) { EXPECT_EQ(i.NextMap.GetChars(), EndSequenceOf("INTER_CAST")); }},
	    {"endbunny = true next = \"MAP09\"",
	        [](const level_info_t &i) { EXPECT_EQ(i.NextMap.GetChars(), EndSequenceOf("INTER_BUNNY")); }},
	    {"endpic = \"ending\"",
	        [](const level_info_t &i) { EXPECT_EQ(i.NextMap.GetChars(), EndSequenceOf("@EndPic_ENDING")); }},
	    {"endgame = false", [](const level_info_t &i) { EXPECT_EQ(i.NextMap.GetChars(), EndSequenceOf("@EndPic_-")); }},
	    {"endgame = true next = \"MAP07\" nextsecret = \"MAP08\"",
	        [](const level_info_t &i) {
		        // With endgame = true, the block's next and nextsecret are not used: NextMap stays
		        // MAPINFO's MAP02 and NextSecretMap is emptied. By contrast, endbunny overrides
		        // next.
		        EXPECT_STREQ(i.NextMap.GetChars(), "MAP02");
		        EXPECT_STREQ(i.NextSecretMap.GetChars(), "");
	        }},
	    {"nextsecret = \"map31\"", [](const level_info_t &i) { EXPECT_STREQ(i.NextSecretMap.GetChars(), "MAP31"); }},
	    {"music = \"newmus\"",
	        [](const level_info_t &i) {
		        EXPECT_STREQ(i.Music.GetChars(), "NEWMUS");
		        // Setting music resets musicorder to 0, and intermusic likewise resets
		        // InterMusicOrder.
		        EXPECT_EQ(i.musicorder, 0);
	        }},
	    {"skytexture = \"sky3\"",
	        [](const level_info_t &i) {
		        // skytexture replaces the first sky and clears the second sky and both speeds to
		        // 0.
		        EXPECT_STREQ(i.Sky1.GetChars(), "SKY3");
		        EXPECT_STREQ(i.Sky2.GetChars(), "");
		        EXPECT_EQ(i.Sky1Speed, 0.f);
		        EXPECT_EQ(i.Sky2Speed, 0.f);
	        }},
	    {"partime = 0", [](const level_info_t &i) { EXPECT_EQ(i.partime, 30); }},
	    {"partime = -5", [](const level_info_t &i) { EXPECT_EQ(i.partime, 30); }},
	    {"partime = 95", [](const level_info_t &i) { EXPECT_EQ(i.partime, 95); }},
	    {"enterpic = \"inpic\" exitpic = \"outpic\"",
	        [](const level_info_t &i) {
		        EXPECT_STREQ(i.EnterPic.GetChars(), "INPIC");
		        EXPECT_STREQ(i.ExitPic.GetChars(), "OUTPIC");
	        }},
	    {"intermusic = \"imus\"",
	        [](const level_info_t &i) {
		        EXPECT_STREQ(i.InterMusic.GetChars(), "IMUS");
		        EXPECT_EQ(i.InterMusicOrder, 0);
	        }},
	    {"intertext = \"A\", \"B\"",
	        [](const level_info_t &i) {
		        const FExitText *t = i.ExitTexts.CheckKey(FName("Normal"));
		        ASSERT_NE(t, nullptr);
		        // Defined is 7 both here, where the music comes from gameinfo's GAMEINTR, and in
		        // the next case, where intermusic sets it. Several intertext strings are joined
		        // with "\n", and the backdrop defaults to FLOOR4_8.
		        EXPECT_EQ(t->Defined, 7);
		        EXPECT_STREQ(t->Text.GetChars(), "A\nB");
		        EXPECT_STREQ(t->Music.GetChars(), "GAMEINTR");
		        EXPECT_STREQ(t->Backdrop.GetChars(), "FLOOR4_8");
		        EXPECT_EQ(i.ExitTexts.CheckKey(FName("Secret")), nullptr);
	        }},
	    {"intertextsecret = \"S\" intermusic = \"imus\" interbackdrop = \"flat9\"",
	        [](const level_info_t &i) {
		        const FExitText *t = i.ExitTexts.CheckKey(FName("Secret"));
		        ASSERT_NE(t, nullptr);
		        EXPECT_EQ(t->Defined, 7);
		        EXPECT_STREQ(t->Text.GetChars(), "S");
		        EXPECT_STREQ(t->Music.GetChars(), "IMUS");
		        EXPECT_STREQ(t->Backdrop.GetChars(), "FLAT9");
	        }},
	    {"intertext = clear",
	        [](const level_info_t &i) {
		        const FExitText *t = i.ExitTexts.CheckKey(FName("Normal"));
		        ASSERT_NE(t, nullptr);
		        // intertext = clear still creates a Normal entry, but with Defined 0 and empty
		        // text and backdrop.
		        EXPECT_EQ(t->Defined, 0);
		        EXPECT_STREQ(t->Text.GetChars(), "");
		        EXPECT_STREQ(t->Backdrop.GetChars(), "");
	        }},
	    {"nointermission = true",
	        [](const level_info_t &i) { EXPECT_EQ(i.flags & LEVEL_NOINTERMISSION, LEVEL_NOINTERMISSION); }},
	    {"nointermission = false", [](const level_info_t &i) { EXPECT_EQ(i.flags & LEVEL_NOINTERMISSION, 0u); }},
	    {"bossaction = clear",
	        [](const level_info_t &i) {
		        EXPECT_EQ(i.SpecialActions.Size(), 0u);
		        // bossaction = clear removes every action but keeps MAPINFO's baronspecial and
		        // opendoor flags.
		        EXPECT_EQ(i.flags & (LEVEL_BARONSPECIAL | LEVEL_SPECOPENDOOR),
		            LEVEL_BARONSPECIAL | LEVEL_SPECOPENDOOR);
	        }},
	    {"bossaction = ClassA, 23, 0 bossaction = ClassA, 11, 0 bossaction = ClassB, 23, 7",
	        [](const level_info_t &i) {
		        // A second bossaction for the same class replaces ClassA's first one, so two
		        // actions remain. ClassB's 7 fills the translator's tag argument, followed by its
		        // 8 and 64. Giving any bossaction clears the flag-based specials.
		        ASSERT_EQ(i.SpecialActions.Size(), 2u);
		        EXPECT_EQ(i.SpecialActions[0].Type, FName("ClassA"));
		        EXPECT_EQ(i.SpecialActions[0].Action, 243);
		        EXPECT_EQ(i.SpecialActions[1].Type, FName("ClassB"));
		        EXPECT_EQ(i.SpecialActions[1].Action, 20);
		        EXPECT_EQ(i.SpecialActions[1].Args[0], 7);
		        EXPECT_EQ(i.SpecialActions[1].Args[1], 8);
		        EXPECT_EQ(i.SpecialActions[1].Args[2], 64);
		        EXPECT_EQ(i.flags & (LEVEL_BARONSPECIAL | LEVEL_SPECACTIONSMASK), 0u);
	        }},
	    {"bossaction = ClassA, 11, 0 bossaction = clear bossaction = ClassB, 11, 0",
	        [](const level_info_t &i) {
		        // A clear in the middle drops the actions before it; only the later ClassB
		        // remains.
		        ASSERT_EQ(i.SpecialActions.Size(), 1u);
		        EXPECT_EQ(i.SpecialActions[0].Type, FName("ClassB"));
	        }},
	    {"unknownkey = 1, -2.5, ident, \"text\", true, false author = \"x\"",
	        [](const level_info_t &i) { EXPECT_STREQ(i.LevelName.GetChars(), "Base one"); }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Block);
		ASSERT_EQ(Read(std::string("map MAP01 {\n") + c.Block + "\n}"), "");
		level_info_t *info = Map("MAP01");
		ASSERT_NE(info, nullptr);
		c.Check(*info);
	}
}

TEST_F(UMapInfoTest, TheLaterBlockOfAMapReplacesTheWholeEntry)
{
	ASSERT_EQ(Read("map MAP03 { levelname = \"First\" music = \"ONE\" }\n"
	               "map MAP03 { levelname = \"Second\" }\n"
	               "map map03 { skytexture = \"OTHER\" }"),
	    "");
	level_info_t *info = Map("MAP03");
	ASSERT_NE(info, nullptr);
	// "map03" is a pending entry of its own: both commit to the one map.
	EXPECT_STREQ(info->LevelName.GetChars(), "Second");
	EXPECT_STREQ(info->Music.GetChars(), "");
	EXPECT_STREQ(info->Sky1.GetChars(), "OTHER");
	// MapName takes the spelling of the last block committed, here "map03".
	EXPECT_STREQ(info->MapName.GetChars(), "map03");
}

TEST_F(UMapInfoTest, Episodes)
{
	// The episode value is pic, name, key. Escaped quotes are unescaped, the key is lower-cased to
	// 'm', and the base episode stays at index 0.
	ASSERT_EQ(Read("map MAP05 { episode = \"EPIPIC\", \"Say \\\"hi\\\"\", \"M\" }"), "");
	ASSERT_EQ(AllEpisodes.Size(), 2u);
	EXPECT_STREQ(AllEpisodes[1].PicName.GetChars(), "EPIPIC");
	EXPECT_STREQ(AllEpisodes[1].Name.GetChars(), "Say \"hi\"");
	EXPECT_EQ(AllEpisodes[1].Key, 'm');
	EXPECT_STREQ(AllEpisodes[1].StartMap.GetChars(), "MAP05");
	EXPECT_FALSE(AllEpisodes[1].NoSkillMenu);

	// The same start map replaces in place; a clear then a new one leaves one.
	ASSERT_EQ(Read("map MAP05 { episode = \"A\" }\nmap map05 { episode = \"B\", \"\", \"\" }\n"
	               "map MAP01 { episode = \"\", \"Again\" }"),
	    "");
	// MAP01's block replaces the base episode in place with an empty pic. The second MAP05 block
	// replaces "A" with "B", and its empty key string gives Key 0.
	ASSERT_EQ(AllEpisodes.Size(), 2u);
	EXPECT_STREQ(AllEpisodes[0].PicName.GetChars(), "");
	EXPECT_STREQ(AllEpisodes[0].Name.GetChars(), "Again");
	EXPECT_STREQ(AllEpisodes[1].PicName.GetChars(), "B");
	EXPECT_STREQ(AllEpisodes[1].Name.GetChars(), "");
	EXPECT_EQ(AllEpisodes[1].Key, 0);

	// episode = clear drops every episode, including the base one, so MAP02's becomes the only
	// one.
	ASSERT_EQ(Read("map MAP01 { episode = clear }\nmap MAP02 { episode = \"P\", \"Only\" }"), "");
	ASSERT_EQ(AllEpisodes.Size(), 1u);
	EXPECT_STREQ(AllEpisodes[0].Name.GetChars(), "Only");
}

TEST_F(UMapInfoTest, ClearingEveryEpisodeIsFatal)
{
	// Open is used instead of Read, because this failure exits the process; EXPECT_EXIT then runs
	// the parse in a child process.
	Open({{{"UMAPINFO", "map MAP01 { episode = clear }"}}});
	EXPECT_EXIT(G_ParseMapInfo("mapinfo/base.txt"), testing::ExitedWithCode(255),
	    "You cannot use clearepisodes in a MAPINFO if you do not define any new episodes after it.");
}

// Two files: the UMAPINFO of the first commits before the MAPINFO of the
// second is read, so the later MAPINFO block replaces it, and the UMAPINFO
// of the third commits at the end over that.
TEST_F(UMapInfoTest, CommitsComeBetweenTheMapinfoLumps)
{
	ASSERT_EQ(ReadFiles({{{"UMAPINFO", "map MAP02 { levelname = \"From U\" music = \"UMUS\" }"}},
	              {{"MAPINFO", "map MAP02 \"From M\" { }"}},
	              {{"UMAPINFO", "map MAP02 { skytexture = \"USKY\" }"}}}),
	    "");
	level_info_t *info = Map("MAP02");
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->LevelName.GetChars(), "From M");
	// The music is gone because the second file's MAPINFO block replaced the whole entry; the sky
	// comes from the third file's commit.
	EXPECT_STREQ(info->Music.GetChars(), "");
	EXPECT_STREQ(info->Sky1.GetChars(), "USKY");
}

TEST_F(UMapInfoTest, HostileTextEndsInTheReadersErrors)
{
	// Each case pairs malformed UMAPINFO with a substring of its error. Overlong names, missing
	// tokens, wrong value kinds and 200000 braces must all end in the reader's error text.
	const struct
	{
		std::string Text;
		const char *Error;
	} cases[] = {
	    {"notmap MAP01 { }", "Expected 'map' but got identifier 'notmap' instead."},
	    {"{ }", "Expected identifier but got '{' instead."},
	    {"map MAP01 { next = \"MAP123456\" }", "String too long. Maximum size is 8 characters."},
	    {"map MAP01 { intertext = other }", "Either 'clear' or string constant expected"},
	    {"map MAP01 { nointermission = 1 }", "Expected true or false"},
	    {"map MAP01 { unknown = { } }", "Identifier or value expected"},
	    {"map MAP01 { unknown = 1, }", "Identifier or value expected"},
	    {"map MAP01 { levelname = \"x\"", "Missing token (unexpected end of file)."},
	    {"map MAP01 { levelname \"x\" }", "Expected '=' but got string constant"},
	    {"map MAP01 { bossaction = ClassA, 11 }", "Expected ',' but got '}' instead."},
	    {"map MAP01 { partime = huge }", "Integer constant expected"},
	    {"map MAP01 { next = 5 }", "Expected string constant but got integer constant '5' instead."},
	    {"map", "Missing token (unexpected end of file)."},
	    {"map MAP01 { " + std::string(200000, '{'), "Expected identifier but got '{' instead."},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.Text.substr(0, 60));
		const std::string error = Read(c.Text);
		EXPECT_NE(error.find(c.Error), std::string::npos) << error;
		// Read clears the pending list when an error is thrown, so it must be empty after each
		// case.
		EXPECT_EQ(UMapEntries.Size(), 0u);
	}
	// An empty lump and one of huge numbers are read without harm.
	EXPECT_EQ(Read(""), "");
	// Numbers far beyond 32 bits in partime and bossaction are read without an error, and MAP09 is
	// still defined.
	EXPECT_EQ(Read("map MAP09 { partime = 99999999999999999999 bossaction = A, 99999999999, 4294967296 }"), "");
	ASSERT_NE(Map("MAP09"), nullptr);
	const std::string longname(100000, 'M');
	// Map, class and key names of 100000 characters are accepted; the long map is found by name
	// and keeps its single boss action.
	EXPECT_EQ(Read("map " + longname + " { bossaction = " + std::string(100000, 'C') + ", 11, 0 " +
	               std::string(100000, 'k') + " = 1 }"),
	    "");
	ASSERT_NE(Map(longname.c_str()), nullptr);
	EXPECT_EQ(Map(longname.c_str())->SpecialActions.Size(), 1u);
}

} // namespace
