// Cluster and episode blocks, and the end texts of single exits, read from
// MAPINFO lumps of generated archives.

#include <gtest/gtest.h>

#include <string>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/map_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Each test gets a blank gameinfo and empty MAPINFO tables. TearDown drops the archives and puts
// the saved gameinfo back, so flags such as GI_EXTENDED do not reach later tests.
class ClustersTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGameInfo = gameinfo;
		gameinfo = gameinfo_t();
		ClearMapinfo();
	}
	void TearDown() override
	{
		ClearMapinfo();
		Wads.DeleteAll();
		gameinfo = SavedGameInfo;
	}

	// Reads a MAPINFO lump of a generated WAD that also holds the map
	// marker MAP01; the error text, or "" when the lump was read.
	std::string Read(const std::string &text)
	{
		// Archives from an earlier Read are dropped first, so the lookup below finds only this
		// lump.
		Wads.DeleteAll();
		TArray<FString> names;
		WadBuilder wad;
		wad.Lump("MAPINFO", TextBytes(text));
		// The map marker makes MAP01 a map that exists. Episode and map entries naming MAP01 rely
		// on this, while MAP09 stays missing.
		FirstTestMap().AddTo(wad, "MAP01");
		names.Push(FString(WriteArchive(Dir, "clusters.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
		FMapInfoParser parser;
		level_info_t gamedefaults;
		level_info_t defaults;
		// The capture spans the parse, so warnings about unknown keys end up in Printed for the
		// test to read after Read returns.
		FPrintCapture capture;
		std::string error;
		// Only recoverable errors become the returned text. Any other exception leaves Read and
		// fails the test.
		try
		{
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaults);
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		Printed = capture.Text();
		return error;
	}

	// Holds the written archive for the length of one test.
	TempDir Dir;
	gameinfo_t SavedGameInfo;
	std::string Printed;
};

bool ClustersContains(const std::string &text, const char *part)
{
	return text.find(part) != std::string::npos;
}

//==========================================================================
//
// Clusters
//
//==========================================================================

TEST_F(ClustersTest, AnUnknownNumberFindsTheDefaultCluster)
{
	// Only cluster 1 is defined. An unknown number gets the address of the shared
	// DefaultClusterInfo, with empty texts and no flags, rather than null.
	ASSERT_EQ(Read("clusterdef 1 { hub }"), "");
	const cluster_info_t *none = FindClusterInfo(2);
	EXPECT_EQ(none, &DefaultClusterInfo);
	EXPECT_TRUE(none->ExitText.IsEmpty());
	EXPECT_TRUE(none->EnterText.IsEmpty());
	EXPECT_EQ(none->flags, 0u);
	EXPECT_NE(FindClusterInfo(1), &DefaultClusterInfo);
}

TEST_F(ClustersTest, KeysAndTheirFlags)
{
	// Each case parses one block into cluster 1. A '$' prefix or lookup stores the key without the
	// '$', and two exittext strings are joined by a line feed. A pic before a flat leaves flags
	// 0x8, where the flat alone leaves 0. The last case uses the old syntax without braces.
	struct Case
	{
		const char *Text;
		uint32_t Flags;
		const char *Name, *Enter, *Exit, *Backdrop;
	} const cases[] = {
	    {"clusterdef 1 { name = \"$CNAME\" entertext = lookup, \"CIN\" exittext = \"$COUT\" }", 0xB0, "CNAME",
	        "CIN", "COUT", ""},
	    {"clusterdef 1 { name = \"Plain\" exittext = \"one\", \"two\" }", 0, "Plain", "", "one\ntwo", ""},
	    {"clusterdef 1 { pic = \"PIC\" flat = \"FLAT\" }", 0x8, "", "", "", "FLAT"},
	    {"clusterdef 1 { flat = \"FLAT\" }", 0, "", "", "", "FLAT"},
	    {"clusterdef 1 { hub allowintermission entertextislump exittextislump }", 0x107, "", "", "", ""},
	    {"clusterdef 1\nhub\nexittext \"bye\"\nentertext lookup CIN\n", 0x21, "", "CIN", "bye", ""},
	};
	for (const Case &c : cases)
	{
		// The tables are cleared for each case, so every block starts with no cluster defined.
		ClearMapinfo();
		ASSERT_EQ(Read(c.Text), "") << c.Text;
		const cluster_info_t *info = FindClusterInfo(1);
		ASSERT_NE(info, &DefaultClusterInfo) << c.Text;
		EXPECT_EQ(info->flags, c.Flags) << c.Text;
		EXPECT_STREQ(info->Name.GetChars(), c.Name) << c.Text;
		EXPECT_STREQ(info->EnterText.GetChars(), c.Enter) << c.Text;
		EXPECT_STREQ(info->ExitText.GetChars(), c.Exit) << c.Text;
		EXPECT_STREQ(info->Backdrop.GetChars(), c.Backdrop) << c.Text;
	}
}

TEST_F(ClustersTest, NumbersMusicAndCdValues)
{
	// music takes its order after the comma. cdid is read as hex digits, so "1A2B" gives 0x1A2B.
	ASSERT_EQ(Read("cluster 3 { music = \"TUNE\", 2 cdtrack = 5 cdid = \"1A2B\" }"), "");
	const cluster_info_t *info = FindClusterInfo(3);
	EXPECT_EQ(info->cluster, 3);
	EXPECT_STREQ(info->Music.GetChars(), "TUNE");
	EXPECT_EQ(info->musicorder, 2);
	EXPECT_EQ(info->CDTrack, 5);
	EXPECT_EQ(info->CDId, 0x1A2Bu);
	// Ten hex digits do not fit in 32 bits, and the result expected is 0xFFFFFFFF.
	ASSERT_EQ(Read("cluster 3 { cdid = \"ABCDEF0123\" }"), "");
	EXPECT_EQ(FindClusterInfo(3)->CDId, 0xFFFFFFFFu);
}

TEST_F(ClustersTest, ABlockResetsAnEarlierDefinition)
{
	// The map entry creates cluster 4 first, and both clusterdef blocks then reuse that one
	// record. The second block starts from empty, so the hub flag and exit text of the first are
	// gone.
	ASSERT_EQ(Read("map MAP01 \"x\" { cluster = 4 }\nclusterdef 4 { hub exittext = \"a\" }\n"
	               "clusterdef 4 { entertext = \"b\" }"),
	    "");
	EXPECT_EQ(wadclusterinfos.Size(), 1u);
	const cluster_info_t *info = FindClusterInfo(4);
	EXPECT_EQ(info->flags, 0u);
	EXPECT_TRUE(info->ExitText.IsEmpty());
	EXPECT_STREQ(info->EnterText.GetChars(), "b");
}

TEST_F(ClustersTest, UnknownKeysAndUnclosedBlocks)
{
	// The unknown key is printed as a warning, its values are skipped and parsing goes on. The hub
	// after it still sets its flag.
	ASSERT_EQ(Read("clusterdef 1 { bogus = 3, 4 hub }"), "");
	EXPECT_TRUE(ClustersContains(Printed, "Unknown property 'bogus' found in map definition")) << Printed;
	EXPECT_EQ(FindClusterInfo(1)->flags, uint32_t(CLUSTER_HUB));

	// The old syntax ends the block at the first foreign word, which is
	// then read at the top level.
	ClearMapinfo();
	// A second clusterdef closes block 1 and opens its own, so exittext goes to cluster 2.
	ASSERT_EQ(Read("clusterdef 1\nhub\nclusterdef 2\nexittext \"x\"\n"), "");
	EXPECT_EQ(FindClusterInfo(1)->flags, uint32_t(CLUSTER_HUB));
	EXPECT_STREQ(FindClusterInfo(2)->ExitText.GetChars(), "x");
	// A word that is no key ends the old-style block, then fails at the top level as a recoverable
	// error.
	EXPECT_TRUE(ClustersContains(Read("clusterdef 1\nhub\nbogus\n"), "Unknown top level keyword"));

	// An open brace without its close fails at the end of the file.
	EXPECT_TRUE(ClustersContains(Read("clusterdef 1 { hub"), "Unexpected end of file in cluster definition"));
}

//==========================================================================
//
// Episodes
//
//==========================================================================

TEST_F(ClustersTest, EpisodeBlocks)
{
	// Each case checks the count and the first episode. optional drops an episode whose map is
	// missing but keeps one whose map exists, and a missing map without optional is kept. extended
	// is dropped unless the game is extended. remove deletes the matching earlier entry and does
	// nothing for an unlisted map. key keeps its first letter in lower case. A repeated map name
	// in other case replaces the entry in place, resetting its name and key. clearepisodes drops
	// what came before.
	struct Case
	{
		const char *Text;
		unsigned Count;
		const char *StartMap, *Name, *Pic;
		char Key;
		bool NoSkillMenu;
	} const cases[] = {
	    {"episode MAP01 teaser MAP02 { name = \"First\" }", 1, "MAP01", "First", "", 0, false},
	    {"episode MAP01 { name = \"a\\nb\" key = \"Qx\" picname = \"EPI1\" noskillmenu }", 1, "MAP01", "a\nb", "EPI1",
	        'q', true},
	    {"episode MAP09 { optional }", 0, "", "", "", 0, false},
	    {"episode MAP01 { optional name = \"Here\" }", 1, "MAP01", "Here", "", 0, false},
	    {"episode MAP09 { name = \"Missing\" }", 1, "MAP09", "Missing", "", 0, false},
	    {"episode MAP01 { extended }", 0, "", "", "", 0, false},
	    {"episode MAP01 { name = \"A\" }\nepisode MAP02 { }\nepisode MAP01 { remove }", 1, "MAP02", "", "", 0,
	        false},
	    {"episode MAP01 { name = \"A\" }\nepisode MAP09 { remove optional }", 1, "MAP01", "A", "", 0, false},
	    {"episode MAP01 { name = \"A\" key = \"a\" }\nepisode MAP02 { }\nepisode map01 { picname = \"P\" }", 2,
	        "map01", "", "P", 0, false},
	    {"episode MAP01\nname \"Old\"\nkey K\n", 1, "MAP01", "Old", "", 'k', false},
	    {"episode MAP01 { }\nclearepisodes\nepisode MAP02 { }", 1, "MAP02", "", "", 0, false},
	};
	for (const Case &c : cases)
	{
		ClearMapinfo();
		ASSERT_EQ(Read(c.Text), "") << c.Text;
		// The count is asserted before indexing. Cases that leave no episode stop here.
		ASSERT_EQ(AllEpisodes.Size(), c.Count) << c.Text;
		if (c.Count == 0)
			continue;
		const FEpisode &e = AllEpisodes[0];
		EXPECT_STREQ(e.StartMap.GetChars(), c.StartMap) << c.Text;
		EXPECT_STREQ(e.Name.GetChars(), c.Name) << c.Text;
		EXPECT_STREQ(e.PicName.GetChars(), c.Pic) << c.Text;
		EXPECT_EQ(e.Key, c.Key) << c.Text;
		EXPECT_EQ(e.NoSkillMenu, c.NoSkillMenu) << c.Text;
	}
}

TEST_F(ClustersTest, ExtendedEpisodesNeedTheExtendedGame)
{
	// With GI_EXTENDED set, the same extended episode is kept.
	gameinfo.flags |= GI_EXTENDED;
	ASSERT_EQ(Read("episode MAP01 { extended }"), "");
	EXPECT_EQ(AllEpisodes.Size(), 1u);
}

TEST_F(ClustersTest, EpisodeErrorsAndClearing)
{
	// The unknown property is only warned about, and the name after it is still read.
	ASSERT_EQ(Read("episode MAP01 { bogus = 1 name = \"N\" }"), "");
	EXPECT_TRUE(ClustersContains(Printed, "Unknown property 'bogus' found in episode definition")) << Printed;
	ASSERT_EQ(AllEpisodes.Size(), 1u);
	EXPECT_STREQ(AllEpisodes[0].Name.GetChars(), "N");
	ClearEpisodes();
	EXPECT_EQ(AllEpisodes.Size(), 0u);

	// An unclosed episode block fails at the end of the file.
	EXPECT_TRUE(ClustersContains(Read("episode MAP01 { name = \"N\""), "Unexpected end of file in episode definition"));
}

//==========================================================================
//
// End texts
//
//==========================================================================

TEST_F(ClustersTest, EndTextPartsInEitherOrder)
{
	// Both key orders must give the same entry: Defined 0x05 with text and flat, no music and
	// order -1.
	for (const char *text : {"map MAP01 \"x\" { textflat = Normal, \"F\" exittext = Normal, \"T\" }",
	         "map MAP01 \"x\" { exittext = Normal, \"T\" textflat = Normal, \"F\" }"})
	{
		ClearMapinfo();
		ASSERT_EQ(Read(text), "") << text;
		// Entries are keyed by the exit name that opens each value, here Normal.
		const FExitText *entry = FindLevelInfo("MAP01", false)->ExitTexts.CheckKey(FName("Normal"));
		ASSERT_NE(entry, nullptr) << text;
		EXPECT_EQ(entry->Defined, 0x05) << text;
		EXPECT_EQ(entry->Order, -1) << text;
		EXPECT_TRUE(entry->Music.IsEmpty()) << text;
		EXPECT_STREQ(entry->Text.GetChars(), "T") << text;
		EXPECT_STREQ(entry->Backdrop.GetChars(), "F") << text;
	}
}

TEST_F(ClustersTest, EndTextFlagsFollowTheLastValue)
{
	// Each case reads one map block and checks Defined and Order. A later textflat turns the 0x14
	// left by textpic into 0x04. A plain exittext clears what an earlier lookup set. The music
	// order comes from a third value or from a ':' suffix on the name, giving 3 and 4 here.
	struct Case
	{
		const char *Keys;
		int Defined;
		int Order;
	} const cases[] = {
	    {"textpic = Normal, \"P\"", 0x14, -1},
	    {"textpic = Normal, \"P\" textflat = Normal, \"F\"", 0x04, -1},
	    {"exittext = Normal, \"$KEY\"", 0x09, -1},
	    {"exittext = Normal, lookup, \"KEY\" exittext = Normal, \"plain\"", 0x01, -1},
	    {"textmusic = Normal, \"TUNE\", 3", 0x02, 3},
	    {"exittext = Normal, \"t\" textmusic = Normal, \"TUNE:4\"", 0x03, 4},
	};
	for (const Case &c : cases)
	{
		ClearMapinfo();
		// The keys of each case are wrapped in a MAP01 block, which the marker in Read makes a
		// real map.
		const std::string text = std::string("map MAP01 \"x\" { ") + c.Keys + " }";
		ASSERT_EQ(Read(text), "") << text;
		const FExitText *entry = FindLevelInfo("MAP01", false)->ExitTexts.CheckKey(FName("Normal"));
		ASSERT_NE(entry, nullptr) << text;
		EXPECT_EQ(entry->Defined, c.Defined) << text;
		EXPECT_EQ(entry->Order, c.Order) << text;
	}
}

} // namespace
