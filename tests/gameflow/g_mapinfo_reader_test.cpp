// The MAPINFO reader: its two syntaxes, the syntax operations, values, the
// map header and block, the defaults, includes, the order in which lumps are
// read, and what reading hostile text does.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_skill.h"
#include "core/standinlog.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

using MapInfoReaderLumps = std::vector<std::pair<std::string, std::string>>;

// Each test starts with a reset gameinfo, no map information, and empty OrsekMusic and HeardLog.
// TearDown also unloads every file, so no lump stays visible to the next test.
class MapInfoReaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGameInfo = gameinfo;
		gameinfo = gameinfo_t();
		// This clears maps, episodes and skills, so entries from an earlier test cannot satisfy a
		// Map lookup or a size check.
		ClearMapinfo();
		OrsekMusic.Clear();
		// HeardLog is emptied so that a test sees only entries made by its own reading.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		ClearMapinfo();
		Wads.DeleteAll();
		gameinfo = SavedGameInfo;
		OrsekMusic.Clear();
		HeardLog().Clear();
	}

	// File 0 is an archive with full names, standing for the engine's;
	// every further file is a WAD with short lump names.
	void Open(const MapInfoReaderLumps &engine, const std::vector<MapInfoReaderLumps> &wads = {})
	{
		// Unloading first makes a second Open within one test replace the file set instead of
		// adding to it.
		Wads.DeleteAll();
		TArray<FString> names;
		ZipBuilder zip;
		// readme.txt is always stored, so the engine archive has at least one entry even when no
		// engine lumps are given.
		zip.Stored("readme.txt", TextBytes("engine"));
		for (const auto &lump : engine)
			zip.Stored(lump.first, TextBytes(lump.second));
		names.Push(FString(WriteArchive(Dir, "engine.pk3", zip.Build()).c_str()));
		int n = 0;
		for (const MapInfoReaderLumps &lumps : wads)
		{
			WadBuilder wad;
			for (const auto &lump : lumps)
				wad.Lump(lump.first, TextBytes(lump.second));
			// The pre-increment names the first WAD file1.wad, which is the name
			// AnEngineLumpIncludingAModsLumpIsFatal expects in its message.
			const std::string name = "file" + std::to_string(++n) + ".wad";
			names.Push(FString(WriteArchive(Dir, name, wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
	}

	// Reads one lump with a parser of that format over the fixture's two
	// defaults; the error text, or "" when the lump was read.
	std::string ReadLump(int lump, EMapinfoFormat format = FormatUnknown)
	{
		FMapInfoParser parser;
		parser.format = format;
		try
		{
			parser.ParseMapInfo(lump, GameDefaults, MapDefaults);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		Format = parser.format;
		OrsekStyle = parser.OrsekStyle;
		return "";
	}

	// A WAD of these lumps after an empty engine archive; reads the first.
	std::string Read(const MapInfoReaderLumps &lumps, EMapinfoFormat format = FormatUnknown)
	{
		Open({}, {lumps});
		// The lump is looked up by its short name, so the first entry of the list must be unique
		// among the loaded lumps for this to pick it.
		return ReadLump(Wads.CheckNumForName(lumps[0].first.c_str()), format);
	}
	std::string Read(const char *text, EMapinfoFormat format = FormatUnknown)
	{
		return Read(MapInfoReaderLumps{{"MAPINFO", text}}, format);
	}

	// Returns nullptr when no map of that name has been defined; several tests check exactly that.
	static level_info_t *Map(const char *name) { return FindLevelInfo(name, false); }

	TempDir Dir;
	gameinfo_t SavedGameInfo;
	level_info_t GameDefaults;
	level_info_t MapDefaults;
	EMapinfoFormat Format = FormatUnknown;
	bool OrsekStyle = false;
};

bool Contains(const std::string &text, const char *part)
{
	return text.find(part) != std::string::npos;
}

//==========================================================================
//
// Syntax operations
//
//==========================================================================

enum MapInfoReaderOp
{
	OpOpenBrace,
	OpCloseBrace,
	OpCheckAssign,
	OpParseAssign,
	OpMustParseAssign,
	OpParseComma,
	OpCheckNumber,
	OpCheckFloat,
	OpCheckEndOfFile,
};

// "<result> <next token> <format>", or "error: <message>". A void
// operation's result is "-"; a number or float read is given after ":".
std::string MapInfoReaderRunOp(EMapinfoFormat format, const char *text, bool readfirst, MapInfoReaderOp op)
{
	FMapInfoParser parser;
	parser.format = format;
	parser.sc.OpenString("ops", text);
	std::string result = "-";
	try
	{
		if (readfirst)
			parser.sc.MustGetString();
		switch (op)
		{
		case OpOpenBrace: parser.ParseOpenBrace(); break;
		case OpCloseBrace: result = parser.ParseCloseBrace() ? "1" : "0"; break;
		case OpCheckAssign: result = parser.CheckAssign() ? "1" : "0"; break;
		case OpParseAssign: parser.ParseAssign(); break;
		case OpMustParseAssign: parser.MustParseAssign(); break;
		case OpParseComma: parser.ParseComma(); break;
		case OpCheckNumber:
			result = parser.CheckNumber() ? "1:" + std::to_string(parser.sc.IntValue) : "0";
			break;
		case OpCheckFloat:
		{
			char number[32];
			snprintf(number, sizeof(number), "%g", parser.sc.FloatValue);
			result = parser.CheckFloat() ? (snprintf(number, sizeof(number), "%g", parser.sc.FloatValue), "1:" + std::string(number)) : "0";
			break;
		}
		case OpCheckEndOfFile: parser.CheckEndOfFile("test"); break;
		}
		// The next token shows how much the operation consumed; "<eof>" means it consumed
		// everything.
		std::string next = parser.sc.GetString() ? parser.sc.TokenText : "<eof>";
		return result + " " + next + " " + std::to_string(int(parser.format));
	}
	catch (const CRecoverableError &err)
	{
		return std::string("error: ") + err.GetMessage();
	}
}

// Example rows: under an unknown format, "{" is consumed and the format becomes new (2), while "x"
// is left in place and the format becomes old (1). An unknown-format CloseBrace answers 1 without
// consuming and leaves the format at 0. In the new format, CheckNumber needs a leading comma: ",
// 5" reads 5, a bare "5" answers 0, and ", x" fails.
TEST_F(MapInfoReaderTest, SyntaxOperationsInTheThreeFormats)
{
	struct Case
	{
		EMapinfoFormat Format;
		const char *Text;
		bool ReadFirst;
		MapInfoReaderOp Op;
		const char *Expect; // a result, or a part of the error
	} const cases[] = {
	    {FormatOld, "{ x", false, OpOpenBrace, "- { 1"},
	    {FormatNew, "{ x", false, OpOpenBrace, "- x 2"},
	    {FormatNew, "x", false, OpOpenBrace, "error: Expected '{', got 'x'."},
	    {FormatUnknown, "{ x", false, OpOpenBrace, "- x 2"},
	    {FormatUnknown, "x", false, OpOpenBrace, "- x 1"},

	    {FormatOld, "x y", true, OpCloseBrace, "1 x 1"},
	    {FormatNew, "} y", true, OpCloseBrace, "1 y 2"},
	    {FormatNew, "x y", true, OpCloseBrace, "0 y 2"},
	    {FormatUnknown, "x y", true, OpCloseBrace, "1 x 0"},

	    {FormatOld, "= 1", false, OpCheckAssign, "0 = 1"},
	    {FormatNew, "= 1", false, OpCheckAssign, "1 1 2"},
	    {FormatNew, "1", false, OpCheckAssign, "0 1 2"},
	    {FormatUnknown, "= 1", false, OpCheckAssign, "0 = 0"},

	    {FormatOld, "1", false, OpParseAssign, "- 1 1"},
	    {FormatNew, "= 1", false, OpParseAssign, "- 1 2"},
	    {FormatNew, "1", false, OpParseAssign, "error: Expected '=', got '1'."},
	    {FormatUnknown, "1", false, OpParseAssign, "- 1 0"},

	    {FormatOld, "= 1", false, OpMustParseAssign, "error: Bad syntax."},
	    {FormatNew, "= 1", false, OpMustParseAssign, "- 1 2"},
	    {FormatUnknown, "= 1", false, OpMustParseAssign, "error: Bad syntax."},

	    {FormatOld, "1", false, OpParseComma, "- 1 1"},
	    {FormatNew, ", 1", false, OpParseComma, "- 1 2"},
	    {FormatNew, "1", false, OpParseComma, "error: Expected ',', got '1'."},
	    {FormatUnknown, "1", false, OpParseComma, "- 1 0"},

	    {FormatOld, "5 x", false, OpCheckNumber, "1:5 x 1"},
	    {FormatOld, "x", false, OpCheckNumber, "0 x 1"},
	    {FormatNew, ", 5 x", false, OpCheckNumber, "1:5 x 2"},
	    {FormatNew, "5", false, OpCheckNumber, "0 5 2"},
	    {FormatNew, ", x", false, OpCheckNumber, "error: SC_GetNumber: Bad numeric constant \"x\"."},
	    {FormatUnknown, "5", false, OpCheckNumber, "1:5 <eof> 0"},

	    {FormatOld, "1.5 x", false, OpCheckFloat, "1:1.5 x 1"},
	    {FormatNew, ", 1.5", false, OpCheckFloat, "1:1.5 <eof> 2"},
	    {FormatNew, "1.5", false, OpCheckFloat, "0 1.5 2"},
	    {FormatUnknown, "2.5", false, OpCheckFloat, "1:2.5 <eof> 0"},

	    {FormatOld, "x", true, OpCheckEndOfFile, "- <eof> 1"},
	    {FormatNew, "}", true, OpCheckEndOfFile, "- <eof> 2"},
	    {FormatNew, "x", true, OpCheckEndOfFile, "error: Unexpected end of file in test definition"},
	    {FormatUnknown, "x", true, OpCheckEndOfFile, "- <eof> 0"},
	};
	for (const Case &c : cases)
	{
		const std::string got = MapInfoReaderRunOp(c.Format, c.Text, c.ReadFirst, c.Op);
		// For an expected error, only the message after the 7-character "error: " prefix is
		// matched, as a substring, and the result must itself start with that prefix.
		if (std::string(c.Expect).rfind("error: ", 0) == 0)
			EXPECT_TRUE(Contains(got, c.Expect + 7) && got.rfind("error: ", 0) == 0)
			    << c.Format << " '" << c.Text << "' op " << c.Op << ": " << got;
		else
			EXPECT_EQ(got, c.Expect) << c.Format << " '" << c.Text << "' op " << c.Op;
	}
}

// After an "=", SkipToNext skips one value, plus one more after each comma. Without an "=", it
// skips nothing. So "= a, b, c d" stops at d, and "a b" stops at a. A quoted string counts as one
// value even when it contains a space.
TEST_F(MapInfoReaderTest, SkipToNextSkipsOneValueAfterEachSeparator)
{
	struct Case
	{
		const char *Text;
		const char *Next;
	} const cases[] = {
	    {"= a b", "b"},
	    {"= a, b, c d", "d"},
	    {"a b", "a"},
	    {"= \"x y\", 3 }", "}"},
	};
	for (const Case &c : cases)
	{
		FMapInfoParser parser;
		parser.format = FormatNew;
		parser.sc.OpenString("skip", c.Text);
		parser.sc.SetCMode(true);
		parser.SkipToNext();
		ASSERT_TRUE(parser.sc.GetString()) << c.Text;
		EXPECT_STREQ(parser.sc.TokenText, c.Next) << c.Text;
	}
}

//==========================================================================
//
// Values
//
//==========================================================================

TEST_F(MapInfoReaderTest, LookupNames)
{
	// A leading "lookup" keyword, or a "$" that gets stripped, makes ParseLookupName return true.
	// In the new format, comma-separated strings are joined with newlines. In the old format,
	// reading stops after the first string, so "a" , "b" yields only a.
	struct Case
	{
		EMapinfoFormat Format;
		const char *Text;
		const char *Value;
		bool Lookup;
	} const cases[] = {
	    {FormatNew, "lookup, KEY", "KEY", true},
	    {FormatOld, "lookup KEY", "KEY", true},
	    {FormatNew, "\"$KEY\"", "KEY", true},
	    {FormatOld, "$KEY", "KEY", true},
	    {FormatNew, "\"a\", \"b\"", "a\nb", false},
	    {FormatNew, "\"one\" next", "one", false},
	    {FormatOld, "\"a\" , \"b\"", "a", false},
	};
	for (const Case &c : cases)
	{
		FMapInfoParser parser;
		parser.format = c.Format;
		parser.sc.OpenString("lookup", c.Text);
		// The scanner's C mode is switched on only for the new format, matching how each format is
		// scanned.
		parser.sc.SetCMode(c.Format == FormatNew);
		FString value;
		EXPECT_EQ(parser.ParseLookupName(value), c.Lookup) << c.Text;
		EXPECT_STREQ(value.GetChars(), c.Value) << c.Text;
	}
}

TEST_F(MapInfoReaderTest, MusicNamesWithTheirOrder)
{
	// The order comes from a ":" suffix. Otherwise, in the new format it needs a comma before the
	// number, and in the old format a bare following number is enough; a following non-number
	// leaves 0.
	struct Case
	{
		EMapinfoFormat Format;
		const char *Text;
		const char *Name;
		int Order;
	} const cases[] = {
	    {FormatNew, "\"TUNE:3\"", "TUNE", 3},
	    {FormatOld, "TUNE:3", "TUNE", 3},
	    {FormatNew, "\"TUNE\", 3", "TUNE", 3},
	    {FormatNew, "\"TUNE\" 3", "TUNE", 0},
	    {FormatOld, "TUNE 4", "TUNE", 4},
	    {FormatOld, "TUNE next", "TUNE", 0},
	};
	for (const Case &c : cases)
	{
		FMapInfoParser parser;
		parser.format = c.Format;
		parser.sc.OpenString("music", c.Text);
		FString name;
		// Starting from -1 shows that ParseMusic writes 0 itself when no order is found.
		int order = -1;
		parser.ParseMusic(name, order);
		EXPECT_STREQ(name.GetChars(), c.Name) << c.Text;
		EXPECT_EQ(order, c.Order) << c.Text;
	}
}

TEST_F(MapInfoReaderTest, NextMapValues)
{
	// A bare number becomes a map name of two digits with the prefix "MAP", or with "&wt@" when
	// OrsekStyle is set. A name is passed through unchanged.
	struct Case
	{
		bool Numbered;
		const char *Text;
		const char *Value;
	} const cases[] = {
	    {false, "5", "MAP05"},
	    {true, "5", "&wt@05"},
	    {false, "E1M2", "E1M2"},
	    {true, "SOMEWHERE", "SOMEWHERE"},
	};
	for (const Case &c : cases)
	{
		FMapInfoParser parser;
		parser.format = FormatOld;
		parser.OrsekStyle = c.Numbered;
		parser.sc.OpenString("next", c.Text);
		FString value;
		parser.ParseNextMap(value);
		EXPECT_STREQ(value.GetChars(), c.Value) << c.Text;
	}
}

//==========================================================================
//
// Format detection and the top level
//
//==========================================================================

TEST_F(MapInfoReaderTest, TheFirstBlockDecidesTheFormat)
{
	// A brace after the first map header fixes the new format; testoldnumber is accepted in either
	// format.
	EXPECT_EQ(Read("map MAP01 \"One\" { testoldnumber = 3 }"), "");
	EXPECT_EQ(Format, FormatNew);
	EXPECT_EQ(Map("MAP01")->sucktime, 3);

	// Without a brace the lump is read as old format, and the option takes its number without "=".
	EXPECT_EQ(Read("map MAP01 \"One\" testoldnumber 4"), "");
	EXPECT_EQ(Format, FormatOld);
	EXPECT_EQ(Map("MAP01")->sucktime, 4);

	// A YMAPINFO lump starts in the new format: a block without "{" fails.
	EXPECT_TRUE(Contains(Read("map MAP01 \"One\" testoldnumber 4", FormatNew), "Expected '{'"));
}

TEST_F(MapInfoReaderTest, NewFormatBlocksInAnOldFormatLump)
{
	struct Case
	{
		const char *Keyword;
		const char *Message;
	} const cases[] = {
	    {"gameinfo", "gameinfo definitions not supported with old MAPINFO syntax"},
	    {"intermission", "intermission definitions not supported with old MAPINFO syntax"},
	    {"yelkednums", "yelkednums definitions not supported with old MAPINFO syntax"},
	    {"damagetype", "damagetype definitions not supported with old MAPINFO syntax"},
	    {"spawnnums", "spawnnums definitions not supported with old MAPINFO syntax"},
	    {"conversationids", "conversationids definitions not supported with old MAPINFO syntax"},
	    {"automap", "automap colorset definitions not supported with old MAPINFO syntax"},
	    {"automap_overlay", "automap colorset definitions not supported with old MAPINFO syntax"},
	};
	for (const Case &c : cases)
	{
		// The old cluster block ends at the keyword, which is then read as
		// a top-level keyword of an old-format lump. (A map block would
		// take "intermission" as its own flag key.)
		const std::string text = std::string("clusterdef 1\nhub\n") + c.Keyword + " { }";
		const std::string error = Read(text.c_str());
		EXPECT_TRUE(Contains(error, c.Message)) << c.Keyword << ": " << error;

		// In a lump of unknown format each decides for the new one; the
		// least readers take their blocks off the text, nested ones too.
		std::string body = " { a = 1 b { c } }";
		// Keywords whose readers parse the contents get a body in their own grammar; the rest get
		// the generic body with a nested block.
		if (std::string(c.Keyword) == "gameinfo")
			body = " { }";
		else if (std::string(c.Keyword) == "damagetype")
			body = " Fire { }";
		else if (std::string(c.Keyword) == "intermission")
			body = " Name { image { } }";
		else if (std::string(c.Keyword) == "yelkednums")
			body = " { 1 = \"$Player1Start\" }";
		else if (std::string(c.Keyword) == "spawnnums" || std::string(c.Keyword) == "conversationids")
			body = " { 1 = \"SomeThing\" 2 = None }";
		else if (std::string(c.Keyword).rfind("automap", 0) == 0)
			body = " { base = \"yelk\" showlocks = true }";
		// The map block that follows shows that reading goes on after the keyword's block and that
		// the lump ends in the new format.
		const std::string block = std::string(c.Keyword) + body + "\nmap MAP01 \"One\" { }";
		EXPECT_EQ(Read(block.c_str()), "") << c.Keyword;
		EXPECT_EQ(Format, FormatNew) << c.Keyword;
	}
}

TEST_F(MapInfoReaderTest, TopLevelKeywords)
{
	// Both the top-level keywords and the option names below match in any case.
	EXPECT_TRUE(Contains(Read("something"), "something: Unknown top level keyword"));
	// "cluster" is the old format's map key, never its top-level keyword.
	EXPECT_TRUE(Contains(Read("clusterdef 1\nhub\ncluster 1"), "cluster: Unknown top level keyword"));
	EXPECT_EQ(Read("MAP MAP01 \"One\" { }\nCLUSTER 1 { }\nClusterDef 2 { }"), "");

	// The "defaultskill" flag in the second skill makes DefaultSkill equal to that skill's index,
	// 1.
	EXPECT_EQ(Read("episode MAP01 { name = \"First\" }\nepisode E1M1 { }\nskill one { }\nskill two { defaultskill }"), "");
	ASSERT_EQ(AllEpisodes.Size(), 2u);
	EXPECT_STREQ(AllEpisodes[1].StartMap.GetChars(), "E1M1");
	ASSERT_EQ(AllSkills.Size(), 2u);
	EXPECT_EQ(DefaultSkill, 1);

	// clearepisodes and clearskills empty their lists and reset DefaultSkill to -1 before the
	// following episode is added.
	EXPECT_EQ(Read("clearepisodes\nclearskills\nepisode MAP02 { }"), "");
	ASSERT_EQ(AllEpisodes.Size(), 1u);
	EXPECT_STREQ(AllEpisodes[0].StartMap.GetChars(), "MAP02");
	EXPECT_EQ(AllSkills.Size(), 0u);
	EXPECT_EQ(DefaultSkill, -1);
}

//==========================================================================
//
// Map headers and blocks
//
//==========================================================================

TEST_F(MapInfoReaderTest, LevelNumbersFromMapNames)
{
	// Each name is read through a new-format map header. The table includes names whose number
	// comes out as 0: three digits after MAP, a non-digit episode, and no pattern at all.
	struct Case
	{
		const char *Name;
		int Num;
	} const cases[] = {
	    {"MAP07", 7}, {"map00", 0}, {"MAP123", 0}, {"E2M3", 13}, {"E1M10", 1}, {"START", 0}, {"Map99", 99}, {"EXM1", 0},
	};
	for (const Case &c : cases)
	{
		const std::string text = std::string("map ") + c.Name + " \"Title\" { }";
		ASSERT_EQ(Read(text.c_str()), "") << c.Name;
		ASSERT_NE(Map(c.Name), nullptr) << c.Name;
		EXPECT_EQ(Map(c.Name)->levelnum, c.Num) << c.Name;
	}
}

TEST_F(MapInfoReaderTest, MapHeaders)
{
	// The entry for number 2 becomes MAP02's music, as checked below.
	OrsekMusic.Insert(2, "ORSEKTUNE");
	EXPECT_EQ(Read("map e1m1 \"Plain\" { }\n"
	               "map MAP02 \"$KEY2\" { }\n"
	               "map MAP03 lookup KEY3 { }\n"),
	    "");
	// Map names are stored upper-cased, so "e1m1" is found as E1M1. A "$" name or a lookup form is
	// stored without the prefix and sets LEVEL_LOOKUPLEVELNAME.
	EXPECT_STREQ(Map("E1M1")->MapName.GetChars(), "E1M1");
	EXPECT_STREQ(Map("E1M1")->LevelName.GetChars(), "Plain");
	EXPECT_EQ(Map("E1M1")->flags & LEVEL_LOOKUPLEVELNAME, 0u);
	EXPECT_STREQ(Map("MAP02")->LevelName.GetChars(), "KEY2");
	EXPECT_NE(Map("MAP02")->flags & LEVEL_LOOKUPLEVELNAME, 0u);
	EXPECT_STREQ(Map("MAP02")->Music.GetChars(), "ORSEKTUNE");
	EXPECT_STREQ(Map("MAP03")->LevelName.GetChars(), "KEY3");
	EXPECT_NE(Map("MAP03")->flags & LEVEL_LOOKUPLEVELNAME, 0u);
	EXPECT_FALSE(OrsekStyle);

	// A number in an old or unknown lump is a numbered map of the third
	// game's style, with that style's defaults.
	ASSERT_EQ(Read("map 1 \"First\"\nmap 2 \"Second\"\n"), "");
	EXPECT_TRUE(OrsekStyle);
	EXPECT_EQ(Format, FormatOld);
	level_info_t *first = Map("MAP01");
	ASSERT_NE(first, nullptr);
	// The numbered style's flags are compared as whole values. flags2 is GameDefaults.flags2 with
	// further bits added.
	EXPECT_EQ(first->flags, 0x00081801u);
	EXPECT_EQ(first->flags2, GameDefaults.flags2 | 0x00810110u);
	EXPECT_EQ(first->VertWallShade, 0);
	EXPECT_EQ(first->HorizWallShade, 0);
	EXPECT_EQ(first->levelnum, 1);

	// In the new format the number is the name.
	ClearMapinfo();
	ASSERT_EQ(Read("map 1 \"Named one\" { }", FormatNew), "");
	EXPECT_FALSE(OrsekStyle);
	ASSERT_NE(Map("1"), nullptr);
	EXPECT_EQ(Map("MAP01"), nullptr);
	EXPECT_EQ(Map("1")->flags, 0u);

	// Numbers too large for two digits stay within the name's seven
	// characters.
	ClearMapinfo();
	// For the seven-character name to be checked, wadlevelinfos must hold only this one map; hence
	// the clear just before.
	ASSERT_EQ(Read("map 123456789 \"Big\""), "");
	ASSERT_EQ(wadlevelinfos.Size(), 1u);
	EXPECT_STREQ(wadlevelinfos[0].MapName.GetChars(), "MAP1234");
}

TEST_F(MapInfoReaderTest, MapBlocks)
{
	// Warnings about unknown keys are printed, not thrown, so printed output is captured while
	// reading continues past them.
	FPrintCapture capture;
	EXPECT_EQ(Read("map MAP01 \"One\" {\n"
	               "  testoldnumber = 5\n"
	               "  testnewnumber = 6\n"
	               "  nosuchsky = \"SKYA\", 0.5\n"
	               "  nosuchkey\n"
	               "}\n"),
	    "");
	const std::string printed = capture.Text();
	// The unknown key's value list is skipped with it, so the option keys before it still take
	// effect.
	EXPECT_TRUE(Contains(printed, "Unknown property 'nosuchsky' found in map definition")) << printed;
	EXPECT_TRUE(Contains(printed, "Unknown property 'nosuchkey' found in map definition")) << printed;
	EXPECT_EQ(Map("MAP01")->sucktime, 5);
	EXPECT_EQ(Map("MAP01")->CDTrack, 6);

	// A second sky left at its placeholder, in any case, follows the first.
	GameDefaults.Sky1 = "SKYA";
	GameDefaults.Sky2 = "-noflat-";
	EXPECT_EQ(Read("map MAP01 \"One\" { }"), "");
	// Sky2 left at its "-noflat-" placeholder takes the value of Sky1; a real Sky2 default is
	// kept.
	EXPECT_STREQ(Map("MAP01")->Sky2.GetChars(), "SKYA");
	GameDefaults.Sky2 = "SKYB";
	EXPECT_EQ(Read("map MAP01 \"One\" { }"), "");
	EXPECT_STREQ(Map("MAP01")->Sky2.GetChars(), "SKYB");

	// An option registered as new-only is refused in an old-format block.
	EXPECT_TRUE(Contains(Read("map MAP01 \"One\" testnewnumber 3"),
	    "MAPINFO option 'testnewnumber' requires the new MAPINFO format"));

	for (const char *block : {"map MAP01 \"One\" {", "gamedefaults {", "defaultmap {", "adddefaultmap {"})
	{
		const std::string text = std::string(block) + " testoldnumber = 1";
		// Each kind of block, left unclosed, reports the error under the name "map definition".
		EXPECT_TRUE(Contains(Read(text.c_str()), "Unexpected end of file in map definition")) << block;
	}
}

TEST_F(MapInfoReaderTest, OldFormatBlocksEndAtTheFirstForeignWord)
{
	// Old-format blocks have no braces; each ends at the next top-level keyword, here the next
	// "map" or "episode".
	EXPECT_EQ(Read("map MAP01 \"One\"\n testoldnumber 2\n"
	               "map MAP02 \"Two\"\n testoldnumber 3\n"
	               "episode MAP01\n"),
	    "");
	EXPECT_EQ(Map("MAP01")->sucktime, 2);
	EXPECT_EQ(Map("MAP02")->sucktime, 3);
	EXPECT_EQ(AllEpisodes.Size(), 1u);

	// A new-format lump cannot go on with an old-format block.
	EXPECT_TRUE(Contains(Read("map MAP01 \"One\" { }\nmap MAP02 \"Two\" testoldnumber 3"), "Expected '{'"));
}

TEST_F(MapInfoReaderTest, RedefinedMapsAndSharedLevelNumbers)
{
	// Redefining MAP01 (written "map01") replaces its entry in place, so three maps remain and
	// MAP01 keeps index 0. The new entry starts from the map defaults in force at that point
	// (sucktime 7) and drops the earlier block's values (1 and 9).
	EXPECT_EQ(Read("map MAP01 \"One\" { testoldnumber = 1 testnewnumber = 9 }\n"
	               "map MAP02 \"Two\" { }\n"
	               "defaultmap { testoldnumber = 7 }\n"
	               "map map01 \"Again\" { testnewnumber = 2 }\n"
	               "map OTHER \"Other\" { }\n"),
	    "");
	ASSERT_EQ(wadlevelinfos.Size(), 3u);
	EXPECT_STREQ(wadlevelinfos[0].MapName.GetChars(), "MAP01");
	EXPECT_STREQ(wadlevelinfos[0].LevelName.GetChars(), "Again");
	// The defaults in force at the second block, then its keys.
	EXPECT_EQ(wadlevelinfos[0].sucktime, 7);
	EXPECT_EQ(wadlevelinfos[0].CDTrack, 2);

	// Two maps of one level number: the later keeps it.
	ASSERT_EQ(Read("map MAP05 \"A\" { }\nmap MAP06 \"B\" { }\nmap map5 \"C\" { }\n"), "");
	EXPECT_EQ(Map("MAP05")->levelnum, 0);
	EXPECT_EQ(Map("MAP5")->levelnum, 5);
	EXPECT_EQ(Map("MAP06")->levelnum, 6);
	ASSERT_EQ(Read("map E1M5 \"A\" { }\nmap MAP05 \"B\" { }\n"), "");
	EXPECT_EQ(Map("E1M5")->levelnum, 0);
	EXPECT_EQ(Map("MAP05")->levelnum, 5);
}

TEST_F(MapInfoReaderTest, TheThreeDefaultBlocks)
{
	// gamedefaults sets the game defaults, adddefaultmap adds to the current map defaults, and
	// defaultmap replaces them. MAP04 gets 0 and 4, so after the second gamedefaults block neither
	// the earlier sucktime 1 nor the map defaults' CDTrack 3 remains.
	EXPECT_EQ(Read("gamedefaults { testoldnumber = 1 }\n"
	               "map MAP01 \"One\" { }\n"
	               "adddefaultmap { testnewnumber = 2 }\n"
	               "map MAP02 \"Two\" { }\n"
	               "defaultmap { testnewnumber = 3 }\n"
	               "map MAP03 \"Three\" { }\n"
	               "gamedefaults { testnewnumber = 4 }\n"
	               "map MAP04 \"Four\" { }\n"),
	    "");
	const struct
	{
		const char *Map;
		int Old, New;
	} expect[] = {{"MAP01", 1, 0}, {"MAP02", 1, 2}, {"MAP03", 1, 3}, {"MAP04", 0, 4}};
	for (const auto &e : expect)
	{
		EXPECT_EQ(Map(e.Map)->sucktime, e.Old) << e.Map;
		EXPECT_EQ(Map(e.Map)->CDTrack, e.New) << e.Map;
	}
	// The game defaults outlive the lump; the map defaults do not.
	EXPECT_EQ(GameDefaults.CDTrack, 4);
	// The next Read parses with the same GameDefaults member, so MAP05 inherits CDTrack 4 from the
	// earlier lump.
	EXPECT_EQ(Read("map MAP05 \"Five\" { }"), "");
	EXPECT_EQ(Map("MAP05")->CDTrack, 4);
}

//==========================================================================
//
// Includes
//
//==========================================================================

TEST_F(MapInfoReaderTest, IncludesShareTheParserAndTheDefaults)
{
	// Three levels of nesting: MAPINFO includes INNER, which includes DEEPER. Reading returns to
	// MAPINFO afterwards to define MAP02.
	EXPECT_EQ(Read({{"MAPINFO", "defaultmap { testoldnumber = 8 }\n"
	                            "include INNER\n"
	                            "map MAP02 \"After\" { }\n"},
	                   {"INNER", "map MAP01 \"Inside\" { }\ninclude DEEPER\n"},
	                   {"DEEPER", "map MAP03 \"Deeper\" { testnewnumber = 1 }"}}),
	    "");
	// The included lump starts from the game defaults, and they stay so.
	EXPECT_EQ(Map("MAP01")->sucktime, 0);
	EXPECT_EQ(Map("MAP02")->sucktime, 0);
	EXPECT_EQ(Map("MAP03")->CDTrack, 1);
	EXPECT_EQ(Format, FormatNew);

	// The format carries into and out of the included lump; the numbered
	// style is reset for it and its value comes back out.
	EXPECT_EQ(Read({{"MAPINFO", "map MAP01 \"One\"\ninclude INNER\nmap MAP04 \"Four\" testoldnumber 2"},
	                   {"INNER", "map 2 \"Two\" testoldnumber 1"}}),
	    "");
	EXPECT_EQ(Format, FormatOld);
	EXPECT_TRUE(OrsekStyle);
	EXPECT_EQ(Map("MAP02")->sucktime, 1);
	EXPECT_EQ(Map("MAP04")->sucktime, 2);
	// MAP04, defined in old format after the include while OrsekStyle is on, carries
	// LEVEL2_OLDMAPDEFINITION.
	EXPECT_NE(Map("MAP04")->flags2 & LEVEL2_OLDMAPDEFINITION, 0u);

	// The outer "map 1" turns OrsekStyle on, the inner lump's reset and unnumbered map leave it
	// off, and that value comes back out. MAP04 is then read without LEVEL2_OLDMAPDEFINITION.
	EXPECT_EQ(Read({{"MAPINFO", "map 1 \"One\"\ninclude INNER\nmap MAP04 \"Four\""}, {"INNER", "map MAP02 \"Two\""}}), "");
	EXPECT_FALSE(OrsekStyle);
	EXPECT_EQ(Map("MAP04")->flags2 & LEVEL2_OLDMAPDEFINITION, 0u);

	// An included new-format lump makes the including lump new as well.
	EXPECT_TRUE(Contains(Read({{"MAPINFO", "include INNER\nmap MAP02 \"Two\" testoldnumber 1"},
	                             {"INNER", "map MAP01 \"One\" { }"}}),
	    "Expected '{'"));
}

TEST_F(MapInfoReaderTest, IncludeErrors)
{
	// The errors cover a missing lump, a missing name, a lump including itself, and a cycle INCA
	// to INCB to INCA.
	EXPECT_TRUE(Contains(Read("include MISSING"), "include file 'MISSING' not found"));
	EXPECT_TRUE(Contains(Read("include"), "Missing string"));
	EXPECT_TRUE(Contains(Read("map MAP01 \"One\" { }\ninclude MAPINFO"), "include file 'MAPINFO' is already being read"));
	EXPECT_TRUE(Contains(Read({{"MAPINFO", "include INCA"}, {"INCA", "include INCB"}, {"INCB", "include INCA"}}),
	    "include file 'INCA' is already being read"));
	// An included lump with an error reports its own name.
	const std::string inner = Read({{"MAPINFO", "include INCA"}, {"INCA", "\n\nbogus"}});
	EXPECT_TRUE(Contains(inner, "INCA")) << inner;
	EXPECT_TRUE(Contains(inner, "line 3")) << inner;
}

TEST_F(MapInfoReaderTest, ALongChainOfIncludesIsRead)
{
	// MAP01 follows the outermost include, so finding it shows that reading came back through all
	// 300 levels.
	MapInfoReaderLumps lumps = {{"MAPINFO", "include INC0\nmap MAP01 \"Last\" { }"}};
	const int depth = 300;
	for (int i = 0; i < depth; i++)
	{
		// name fits "INC299" plus its terminator in 9 bytes, and next fits "include INC300" in 16.
		char name[9], next[16];
		snprintf(name, sizeof(name), "INC%d", i);
		snprintf(next, sizeof(next), "include INC%d", i + 1);
		lumps.push_back({name, i + 1 < depth ? next : "map DEEP \"Deep\" { }"});
	}
	EXPECT_EQ(Read(lumps), "");
	EXPECT_NE(Map("DEEP"), nullptr);
	EXPECT_NE(Map("MAP01"), nullptr);
}

TEST_F(MapInfoReaderTest, IncludesByFullNameAndFromTheEngineArchive)
{
	// Engine lumps are included by full path. "include ENGLUMP" reaches the archive's englump.txt
	// through its short name. The mod's MAPINFO includes both an engine lump and its own MODLUMP.
	Open({{"mapinfo/base.txt", "include mapinfo/common.txt\ninclude ENGLUMP\n"},
	         {"mapinfo/common.txt", "map MAP01 \"Common\" { }"},
	         {"englump.txt", "map MAP02 \"Short\" { }"}},
	    {{{"MODLUMP", "map MAP03 \"Mod\" { }"}, {"MAPINFO", "include mapinfo/common.txt\ninclude MODLUMP"}}});
	EXPECT_EQ(ReadLump(Wads.CheckNumForFullName("mapinfo/base.txt")), "");
	EXPECT_NE(Map("MAP01"), nullptr);
	EXPECT_NE(Map("MAP02"), nullptr);
	// A mod may include the engine's lumps.
	EXPECT_EQ(ReadLump(Wads.CheckNumForName("MAPINFO")), "");
	EXPECT_NE(Map("MAP03"), nullptr);
}

TEST_F(MapInfoReaderTest, AnEngineLumpIncludingAModsLumpIsFatal)
{
	// An engine lump that includes a lump from a loaded WAD makes the reader exit with code 255.
	// EXPECT_EXIT runs this in a child process, so the exit does not end the test program.
	Open({{"mapinfo/base.txt", "include MODLUMP"}}, {{{"MODLUMP", "map MAP01 \"Mod\" { }"}}});
	EXPECT_EXIT(ReadLump(Wads.CheckNumForFullName("mapinfo/base.txt")), testing::ExitedWithCode(255),
	    "File .*file1.wad is overriding core lump MODLUMP.");
}

//==========================================================================
//
// Hostile text
//
//==========================================================================

TEST_F(MapInfoReaderTest, HostileTextEndsInTheReadersErrors)
{
	struct Case
	{
		const char *Text;
		const char *Error; // "": the text is read
	} const cases[] = {
	    {"map MAP01 \"One\" {", "Unexpected end of file in map definition"},
	    {"map MAP01", "Missing string"},
	    {"map", "Missing string"},
	    {"skill easy {", "Unexpected end of file in skill definition"},
	    {"intermission X { image {", "Unexpected end of file in intermission definition"},
	    {"spawnnums { 1 = \"x\"", "Unexpected end of file in spawnnums definition"},
	    {"episode MAP01 {", "Unexpected end of file in episode definition"},
	    {"clusterdef", "Missing integer"},
	    {"map MAP01 \"One\" { testoldnumber = }", "Bad numeric constant"},
	    // The game information ends at the end of the text as at its brace.
	    {"gameinfo {", ""},
	    // Numbers beyond the integer range are the scanner's to convert.
	    {"clusterdef 99999999999999999999 { }", ""},
	    {"map MAP01 \"One\" { testnewnumber = 99999999999999999999 }", ""},
	    // An unterminated string runs to the end of the text, and an old
	    // block may end there.
	    {"map MAP01 \"One", ""},
	};
	for (const Case &c : cases)
	{
		// Every case reopens the files through Read, so each text is the only MAPINFO loaded.
		const std::string error = Read(c.Text);
		if (c.Error[0] == '\0')
			EXPECT_EQ(error, "") << c.Text;
		else
			EXPECT_TRUE(Contains(error, c.Error)) << c.Text << ": " << error;
	}
}

//==========================================================================
//
// Reading every lump
//
//==========================================================================

// One file with MAPINFO and YMAPINFO, one with UMAPINFO and MAPINFO, one
// with UMAPINFO alone: only the last UMAPINFO is read (the other would be a
// syntax error), and its entries commit after every MAPINFO-type lump.
TEST_F(MapInfoReaderTest, LumpOrderAndPrecedence)
{
	// File 1's MAPINFO is passed over in favour of its YMAPINFO, and file 2's MAPINFO is read in
	// the old format. All three definitions name MAP01, so a single entry remains: file 2's name
	// with file 3's levelpic as TitlePatch.
	Open({{"mapinfo/base.txt", "episode MAP01 { }\nskill normal { }\nmap MAP01 \"Base\" { testoldnumber = 1 }"}},
	    {{{"MAPINFO", "map MAP01 \"Passed over\" { testoldnumber = 100 }"},
	         {"YMAPINFO", "map MAP01 \"New\" { testoldnumber = 2 }"}},
	        {{"UMAPINFO", "ignored"}, {"MAPINFO", "map MAP01 \"Old\" testoldnumber 3"}},
	        {{"UMAPINFO", "map MAP01 { levelpic = \"LASTPIC\" }"}}});
	G_ParseMapInfo("mapinfo/base.txt");
	std::vector<std::string> calls;
	for (const FString &call : HeardLog())
		calls.push_back(call.GetChars());
	// The absence of testoldnumber(100) shows that file 1's MAPINFO was never read.
	const std::vector<std::string> expect = {"testoldnumber(1)", "testoldnumber(2)", "testoldnumber(3)"};
	EXPECT_EQ(calls, expect);
	ASSERT_EQ(wadlevelinfos.Size(), 1u);
	EXPECT_STREQ(wadlevelinfos[0].LevelName.GetChars(), "Old");
	EXPECT_STREQ(wadlevelinfos[0].TitlePatch.GetChars(), "LASTPIC");
}

TEST_F(MapInfoReaderTest, ReadingStartsFromNothingAndNeedsEpisodesAndSkills)
{
	Open({{"mapinfo/base.txt", "episode MAP01 { }\nskill normal { }\nmap MAP01 \"One\" { }"}},
	    {{{"MAPINFO", "map MAP02 \"Two\" { }"}}});
	// Starting with level.info at nullptr lets the first read run without a current level.
	level.info = nullptr;
	G_ParseMapInfo("mapinfo/base.txt");
	ASSERT_EQ(wadlevelinfos.Size(), 2u);
	// Pointing level.info into the array, setting F1Pic and adding a cluster give the second read
	// state it must discard.
	level.info = &wadlevelinfos[0];
	level.F1Pic = "HELP";
	wadclusterinfos.Push(cluster_info_t());

	// A restart reads everything afresh.
	G_ParseMapInfo("mapinfo/base.txt");
	// The counts match a single read, so the restart did not add to what the first read left.
	EXPECT_EQ(wadlevelinfos.Size(), 2u);
	EXPECT_EQ(AllEpisodes.Size(), 1u);
	EXPECT_EQ(AllSkills.Size(), 1u);
	EXPECT_EQ(level.info, nullptr);
	EXPECT_TRUE(level.F1Pic.IsEmpty());
	EXPECT_EQ(wadclusterinfos.Size(), 0u);

	ClearMapinfo();
	EXPECT_EQ(wadlevelinfos.Size(), 0u);
	EXPECT_EQ(AllEpisodes.Size(), 0u);
	EXPECT_EQ(AllSkills.Size(), 0u);
	EXPECT_EQ(DefaultSkill, -1);

	Open({{"mapinfo/base.txt", "skill normal { }\nepisode MAP01 { }"}}, {{{"MAPINFO", "clearepisodes"}}});
	// clearepisodes with no episode after it ends the process with code 255; clearskills below
	// behaves the same way.
	EXPECT_EXIT(G_ParseMapInfo("mapinfo/base.txt"), testing::ExitedWithCode(255),
	    "You cannot use clearepisodes in a MAPINFO if you do not define any new episodes after it.");
	Open({{"mapinfo/base.txt", "skill normal { }\nepisode MAP01 { }"}}, {{{"MAPINFO", "clearskills"}}});
	EXPECT_EXIT(G_ParseMapInfo("mapinfo/base.txt"), testing::ExitedWithCode(255),
	    "You cannot use clearskills in a MAPINFO if you do not define any new skills after it.");
}

TEST_F(MapInfoReaderTest, SkillSpawnFiltersAndTheDefault)
{
	// Successive spawnfilter keys combine with OR: skill a's 3 and hard give 4|8. The other rows
	// show the values for 33, for 0 with an unknown name, and for Normal. The DefaultSkill key
	// matches in any case and selects index 3.
	EXPECT_EQ(Read("skill a { spawnfilter = 3 spawnfilter = hard }\nskill b { spawnfilter = 33 }\n"
	               "skill c { spawnfilter = 0 spawnfilter = weird }\nskill d { SpawnFilter = Normal DefaultSkill }"),
	    "");
	ASSERT_EQ(AllSkills.Size(), 4u);
	EXPECT_EQ(AllSkills[0].SpawnFilter, 4 | 8);
	EXPECT_EQ(AllSkills[1].SpawnFilter, 1);
	EXPECT_EQ(AllSkills[2].SpawnFilter, 0);
	EXPECT_EQ(AllSkills[3].SpawnFilter, 4);
	EXPECT_EQ(DefaultSkill, 3);
}

//==========================================================================
//
// The engine archive's own definitions
//
//==========================================================================

TEST_F(MapInfoReaderTest, TheEngineArchivesBaseFilesReadCleanly)
{
	struct Case
	{
		const char *File;
		const char *StartMap;
	} const cases[] = {
	    {"mapinfo/testgame.txt", "MAP01"}, {"mapinfo/yelk1.txt", "E1M1"}, {"mapinfo/yelk2.txt", "MAP01"},
	    {"mapinfo/valtrin.txt", "E1M1"}, {"mapinfo/orsek.txt", "MAP01"}, {"mapinfo/calvur.txt", "MAP01"},
	    {"mapinfo/quon.txt", "E1M1"},
	};
	// Only the engine archive is loaded, so each base file is read with nothing layered over it.
	Wads.DeleteAll();
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	for (const Case &c : cases)
	{
		// gameinfo is reset before each file, so the player class and translator checked below
		// come from that file alone.
		gameinfo = gameinfo_t();
		FPrintCapture capture;
		G_ParseMapInfo(c.File);
		// Each file must read without printing anything, which means no unknown-key warnings.
		EXPECT_EQ(capture.Text(), "") << c.File;
		ASSERT_GE(AllEpisodes.Size(), 1u) << c.File;
		EXPECT_STREQ(AllEpisodes[0].StartMap.GetChars(), c.StartMap) << c.File;
		bool spawning = false;
		for (const FSkillInfo &skill : AllSkills)
			spawning = spawning || skill.SpawnFilter != 0;
		EXPECT_TRUE(spawning) << c.File;
		EXPECT_GE(DefaultSkill, 0) << c.File;
		ASSERT_EQ(gameinfo.PlayerClassList.Size(), 1u) << c.File;
		EXPECT_EQ(gameinfo.PlayerClassList[0], FName("TestPlayer")) << c.File;
		EXPECT_GE(Wads.CheckNumForFullName(gameinfo.translator.GetChars()), 0) << c.File;
	}
	// The test game's maps have titles of their own.
	G_ParseMapInfo("mapinfo/testgame.txt");
	for (const char *name : {"MAP01", "MAP02", "MAP03"})
	{
		ASSERT_NE(FindLevelInfo(name, false), nullptr) << name;
		EXPECT_FALSE(FindLevelInfo(name, false)->LevelName.IsEmpty()) << name;
	}
}

} // namespace
