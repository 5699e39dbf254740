// The automap's shapes: the shape lumps read from archives, hostile ones
// included, the arrows the engine archive's GAMEINFO names, and the start-up
// that cannot go on without a player arrow.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "screens/am_shapes.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

class ShapesTest : public ::testing::Test
{
protected:
	void SetUp() override { Saved = gameinfo; }
	void TearDown() override
	{
		Wads.DeleteAll();
		gameinfo = Saved;
		for (TArray<mline_t> *shape : {&MapArrow, &CheatMapArrow, &EasyKey, &CheatKey})
			shape->Clear();
	}

	void OpenZip(const ZipBuilder &zip)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "shapes.pk3", zip.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	// The lines read from a lump holding the text, as "x1 y1 x2 y2" each;
	// the reader's error as the only entry when it stops.
	std::vector<std::string> Read(const std::string &text)
	{
		OpenZip(ZipBuilder().Stored("shapes/arrow.txt", TextBytes(text)));
		TArray<mline_t> lines;
		try
		{
			AM_ParseArrow(lines, "shapes/arrow.txt");
		}
		catch (const CRecoverableError &err)
		{
			return {std::string("error: ") + err.GetMessage()};
		}
		return Lines(lines);
	}

	static std::vector<std::string> Lines(const TArray<mline_t> &lines)
	{
		std::vector<std::string> out;
		for (const mline_t &l : lines)
		{
			char text[128];
			snprintf(text, sizeof(text), "%g %g %g %g", l.a.x, l.a.y, l.b.x, l.b.y);
			out.push_back(text);
		}
		return out;
	}

	TempDir Dir;
	gameinfo_t Saved;
};

TEST_F(ShapesTest, GroupsBecomeLinesScaledByEighteen)
{
	struct Case
	{
		const char *text;
		std::vector<std::string> lines;
	};
	const std::vector<Case> cases = {
	    {"(0, 0), (1, 0)", {"0 0 18 0"}},
	    {"(0,0),(1,0)(1,0),(0.5,-0.25)", {"0 0 18 0", "18 0 9 -4.5"}},
	    {"// a comment\n(-1, 2), (3, -4)\n\n(0.5, 0.5), (0, 0)\n", {"-18 36 54 -72", "9 9 0 0"}},
	    {"", {}},
	    {"   \n// nothing but a comment\n", {}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Read(c.text), c.lines) << c.text;
}

TEST_F(ShapesTest, AnythingElseIsTheScannersError)
{
	const char *const texts[] = {
	    "(0, 0), (1, 0) x",          // a stray word after a group
	    "(0, 0); (1, 0)",            // the wrong separator
	    "(0, 0), (1, 0",             // cut short
	    "(0, 0)",                    // half a group
	    "((0, 0), (1, 0))",          // nested
	    "(0, zero), (1, 0)",         // not a number
	};
	for (const char *text : texts)
	{
		const std::vector<std::string> result = Read(text);
		ASSERT_EQ(result.size(), 1u) << text;
		EXPECT_EQ(result[0].rfind("error: ", 0), 0u) << text << " gave " << result[0];
		EXPECT_NE(result[0].find("shapes/arrow.txt"), std::string::npos) << result[0];
	}
}

TEST_F(ShapesTest, LumpsAreFoundByFullPathOrShortNameAndAMissingOneAddsNothing)
{
	OpenZip(ZipBuilder()
	            .Stored("shapes/arrow.txt", TextBytes("(0, 0), (1, 0)"))
	            .Stored("keyshape.txt", TextBytes("(0, 0), (0, 1)")));
	TArray<mline_t> lines;
	AM_ParseArrow(lines, "shapes/arrow.txt");
	AM_ParseArrow(lines, "keyshape");
	AM_ParseArrow(lines, "shapes/absent.txt");
	AM_ParseArrow(lines, "");
	EXPECT_EQ(Lines(lines), (std::vector<std::string>{"0 0 18 0", "0 0 0 18"}));
}

TEST_F(ShapesTest, ArrowsAreReadOnlyWhenNamedAndKeysAlways)
{
	OpenZip(ZipBuilder()
	            .Stored("a.txt", TextBytes("(0, 0), (1, 0)"))
	            .Stored("b.txt", TextBytes("(0, 0), (2, 0)"))
	            .Stored("k.txt", TextBytes("(0, 0), (3, 0)"))
	            .Stored("e.txt", TextBytes("(0, 0), (4, 0)")));
	// Left over from an earlier start: emptied first.
	MapArrow.Push({{5, 5}, {6, 6}});
	CheatMapArrow.Push({{5, 5}, {6, 6}});
	gameinfo.maparrow = "a.txt";
	gameinfo.cheatmaparrow = "";
	gameinfo.cheatKey = "k.txt";
	gameinfo.easyKey = "e.txt";
	AM_LoadShapes();
	EXPECT_EQ(Lines(MapArrow), (std::vector<std::string>{"0 0 18 0"}));
	EXPECT_EQ(Lines(CheatMapArrow), (std::vector<std::string>{}));
	EXPECT_EQ(Lines(CheatKey), (std::vector<std::string>{"0 0 54 0"}));
	EXPECT_EQ(Lines(EasyKey), (std::vector<std::string>{"0 0 72 0"}));
	gameinfo.cheatmaparrow = "b.txt";
	AM_LoadShapes();
	EXPECT_EQ(Lines(CheatMapArrow), (std::vector<std::string>{"0 0 36 0"}));
}

TEST_F(ShapesTest, TheEngineArchiveNamesAllFourShapes)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	gameinfo.maparrow = gameinfo.cheatmaparrow = gameinfo.cheatKey = gameinfo.easyKey = "";
	FMapInfoParser parser;
	level_info_t gamedefaults, defaults;
	parser.ParseMapInfo(Wads.CheckNumForFullName("mapinfo/common.txt"), gamedefaults, defaults);
	ASSERT_FALSE(gameinfo.maparrow.IsEmpty());
	ASSERT_FALSE(gameinfo.cheatmaparrow.IsEmpty());
	AM_StaticInit();
	for (const TArray<mline_t> *shape : {&MapArrow, &CheatMapArrow, &EasyKey, &CheatKey})
		EXPECT_GT(shape->Size(), 0u);
	// The player's arrow is about as long as a player is wide (32 units), so
	// on screen it grows with the zoom as the player does: over a small
	// level shown whole it is large.
	double minx = 0, maxx = 0;
	for (const mline_t &line : MapArrow)
	{
		minx = std::min({minx, line.a.x, line.b.x});
		maxx = std::max({maxx, line.a.x, line.b.x});
	}
	EXPECT_GE(maxx - minx, 32);
	EXPECT_LE(maxx - minx, 48);
	EXPECT_EQ(markpointnum, 0);
	EXPECT_EQ(background_tex.GetIndex(), -1);
}

TEST_F(ShapesTest, StartingWithoutAPlayerArrowIsFatal)
{
	OpenZip(ZipBuilder().Stored("k.txt", TextBytes("(0, 0), (3, 0)")));
	gameinfo.maparrow = "absent.txt";
	gameinfo.cheatmaparrow = "";
	gameinfo.cheatKey = gameinfo.easyKey = "k.txt";
	EXPECT_EXIT(AM_StaticInit(), testing::ExitedWithCode(255), "No automap arrow defined");
}

} // namespace
