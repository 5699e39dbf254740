// The MAPINFO reader's top level, as far as the blocks read yet.

#include <gtest/gtest.h>

#include <string>

#include "actors/damagetypes.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

// Each test starts and ends with no damage type definitions, so a type such as NAME_Fire defined
// by one test cannot show up in the next. TearDown also unloads the archives that the last Read or
// test loaded.
class MapInfoTest : public ::testing::Test
{
protected:
	void SetUp() override { GlobalDamageDefinitions.Clear(); }
	void TearDown() override
	{
		GlobalDamageDefinitions.Clear();
		Wads.DeleteAll();
	}

	// Reads a MAPINFO lump of that text with a parser in the format; the
	// error text, or "" when the lump was read.
	std::string Read(const char *text, EMapinfoFormat format = FormatUnknown)
	{
		// Unloads any earlier archive first, so that CheckNumForName below finds this call's
		// MAPINFO lump and not one from an earlier Read.
		Wads.DeleteAll();
		TArray<FString> names;
		// Builds a WAD whose only lump is MAPINFO holding the given text, writes it into the
		// fixture's temporary directory and loads that path.
		names.Push(FString(WriteArchive(Dir, "mapinfo.wad", WadBuilder().Lump("MAPINFO", TextBytes(text)).Build()).c_str()));
		Wads.InitMultipleFiles(names);
		FMapInfoParser parser;
		// With FormatUnknown the parser decides the syntax from the text itself. With FormatOld,
		// the tests below show that new-syntax blocks are refused.
		parser.format = format;
		// Both definitions are local and are dropped after the call. Only global effects, such as
		// damage types and gameinfo, outlive a Read.
		level_info_t gamedefaults, defaultinfo;
		try
		{
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaultinfo);
		}
		catch (const CRecoverableError &err)
		{
			// A recoverable parse error comes back as its message. Format then keeps the value it
			// had before this call.
			return err.GetMessage();
		}
		Format = parser.format;
		return "";
	}

	TempDir Dir;
	EMapinfoFormat Format = FormatUnknown;
};

// The keyword is spelled "DamageType" in one block and "damagetype" in the other, and both are
// read. The braced blocks switch the parser to FormatNew.
TEST_F(MapInfoTest, DamageTypeBlocksAreReadAndMarkTheNewSyntax)
{
	EXPECT_EQ(Read("DamageType Fire { factor = 0.5 obituary = \"%o burned.\" }\n"
	               "damagetype Ice { NOARMOR }\n"),
	    "");
	EXPECT_EQ(Format, FormatNew);
	EXPECT_EQ(DamageTypeDefinition::GetObituary(NAME_Fire), FString("%o burned."));
	EXPECT_TRUE(DamageTypeDefinition::IgnoreArmor(NAME_Ice));
	ASSERT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire)->Factor, 0.5);
}

TEST_F(MapInfoTest, TopLevelErrors)
{
	// Forcing the old syntax rejects the block before anything is stored, so Fire stays undefined.
	const std::string old = Read("damagetype Fire { factor = 2 }", FormatOld);
	EXPECT_NE(old.find("damagetype definitions not supported with old MAPINFO syntax"), std::string::npos) << old;
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire), nullptr);

	// The error text begins with the keyword that was met, here "something".
	const std::string unknown = Read("damagetype Fire { factor = 2 }\nsomething { }");
	EXPECT_NE(unknown.find("something: Unknown top level keyword"), std::string::npos) << unknown;
	// What came before the error stays read.
	EXPECT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
}

TEST_F(MapInfoTest, GameInfoBlocksSetTheirKeysAndSkipUnknownOnes)
{
	// gameinfo is a global. A copy is kept and put back at the end, and a fresh value is set so
	// that earlier state cannot pass the checks.
	gameinfo_t saved = gameinfo;
	gameinfo = gameinfo_t();
	// The third block's playerclasses replaces the list that the first two blocks built. The
	// unknown key "somethingelse", with its mixed values, is skipped without an error. "TUNE:7"
	// splits into the name TUNE and order 7. One creditpage and two added pages make three pages.
	EXPECT_EQ(Read("gameinfo\n{\n"
	               "  PlayerClasses = \"First\", \"Second\"\n"
	               "  somethingelse = \"a\", 2, \"c\"\n"
	               "  titlemusic = \"TUNE:7\"\n"
	               "  titleTime = 4.5\n"
	               "  creditpage = \"CRED1\"\n"
	               "  addcreditpage = \"CRED2\", \"CRED3\"\n"
	               "  definventorymaxamount = 25\n"
	               "}\n"
	               "gameinfo { addplayerclasses = \"Third\" titlePage = \"TITLE\" }\n"
	               "gameinfo { playerclasses = \"Only\" eventhandlers = \"H1\" addeventhandlers = \"H2\" }\n"),
	    "");
	EXPECT_EQ(Format, FormatNew);
	ASSERT_EQ(gameinfo.PlayerClassList.Size(), 1u);
	EXPECT_EQ(gameinfo.PlayerClassList[0], FName("Only"));
	EXPECT_EQ(gameinfo.titleMusic, FString("TUNE"));
	EXPECT_EQ(gameinfo.titleOrder, 7);
	EXPECT_EQ(gameinfo.titleTime, 4.5f);
	ASSERT_EQ(gameinfo.creditPages.Size(), 3u);
	EXPECT_EQ(gameinfo.creditPages[2], FName("CRED3"));
	EXPECT_EQ(gameinfo.definventorymaxamount, 25);
	EXPECT_EQ(gameinfo.titlePage, FString("TITLE"));
	ASSERT_EQ(gameinfo.EventHandlers.Size(), 2u);
	EXPECT_EQ(gameinfo.EventHandlers[1], FString("H2"));

	// The appending key adds to what earlier blocks gave.
	EXPECT_EQ(Read("gameinfo { addplayerclasses = \"Fourth\" }"), "");
	ASSERT_EQ(gameinfo.PlayerClassList.Size(), 2u);
	EXPECT_EQ(gameinfo.PlayerClassList[1], FName("Fourth"));

	const std::string old = Read("gameinfo { titleTime = 2 }", FormatOld);
	EXPECT_NE(old.find("gameinfo definitions not supported with old MAPINFO syntax"), std::string::npos) << old;
	// In the new syntax a key with no '=' is an error.
	const std::string missing = Read("gameinfo { titleTime 2 }");
	EXPECT_NE(missing.find("Expected '='"), std::string::npos) << missing;
	gameinfo = saved;
}

// Every MAPINFO and YMAPINFO of the loaded files, in load order; a file
// with both keeps its YMAPINFO only.
TEST_F(MapInfoTest, TheReaderWalksTheMapInfoLumpsOfEveryFile)
{
	gameinfo_t saved = gameinfo;
	gameinfo = gameinfo_t();
	Wads.DeleteAll();
	TArray<FString> names;
	// The base file is found by its full path inside the pk3. The same archive's mapinfo.txt is
	// read later, as a MAPINFO lump.
	names.Push(FString(WriteArchive(Dir, "base.pk3",
	    ZipBuilder()
	        .Stored("mapinfo/base.txt", TextBytes("gameinfo { playerclasses = \"Base\" }\n"
	                                              "episode MAP01 { }\nskill normal { }"))
	        .Stored("mapinfo.txt", TextBytes("gameinfo { addplayerclasses = \"First\" }"))
	        .Build())
	                       .c_str()));
	names.Push(FString(WriteArchive(Dir, "mod.wad",
	    WadBuilder()
	        .Lump("MAPINFO", TextBytes("gameinfo { addplayerclasses = \"Passed over\" }"))
	        // Always in the new syntax: no braces needed to decide it.
	        .Lump("YMAPINFO", TextBytes("damagetype Fire { factor = 3 }\n"
	                                    "gameinfo { addplayerclasses = \"Second\" }"))
	        .Build())
	                       .c_str()));
	Wads.InitMultipleFiles(names);
	// The base file gives "Base". Then base.pk3's lump adds "First". mod.wad's MAPINFO is passed
	// over for its YMAPINFO, which adds "Second" and Fire with factor 3.
	G_ParseMapInfo("mapinfo/base.txt");
	ASSERT_EQ(gameinfo.PlayerClassList.Size(), 3u);
	EXPECT_EQ(gameinfo.PlayerClassList[0], FName("Base"));
	EXPECT_EQ(gameinfo.PlayerClassList[1], FName("First"));
	EXPECT_EQ(gameinfo.PlayerClassList[2], FName("Second"));
	ASSERT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire)->Factor, 3.0);

	// A base file that is not there stops the reading.
	gameinfo = gameinfo_t();
	std::string error;
	try
	{
		// The lookup of the base file fails first, so gameinfo stays empty.
		G_ParseMapInfo("mapinfo/none.txt");
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	EXPECT_EQ(error, "GetNumForFullName: mapinfo/none.txt not found!");
	EXPECT_EQ(gameinfo.PlayerClassList.Size(), 0u);
	gameinfo = saved;
	ClearMapinfo();
}

TEST_F(MapInfoTest, ABaseFileFromAnotherFileThanTheFirstIsFatal)
{
	Wads.DeleteAll();
	TArray<FString> names;
	// The first loaded file holds only a 768-byte PLAYPAL. The base file path exists only in the
	// second file, mod.pk3.
	names.Push(FString(WriteArchive(Dir, "base.wad", WadBuilder().Lump("PLAYPAL", 768).Build()).c_str()));
	names.Push(FString(
	    WriteArchive(Dir, "mod.pk3", ZipBuilder().Stored("mapinfo/base.txt", TextBytes("gameinfo { }")).Build()).c_str()));
	Wads.InitMultipleFiles(names);
	// Finding the base file in a later file ends the process with code 255 and the overriding
	// message. EXPECT_EXIT runs the call in a child process.
	EXPECT_EXIT(G_ParseMapInfo("mapinfo/base.txt"), testing::ExitedWithCode(255),
	    "File .*mod.pk3 is overriding core lump mapinfo/base.txt.");
}

} // namespace
