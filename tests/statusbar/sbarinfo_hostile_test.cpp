// Hostile SBARINFO scripts: each ends in a script error or a clean parse,
// never in a crash, a hang or a runaway recursion.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/sbarinfo_harness.h"
#include "video/gi.h"

using testing::HasSubstr;

namespace
{

// Clearing the global MugShotStates before and after each test keeps the mugshot states one script
// defines out of the parses of other tests.
class SBarInfoHostileTest : public ::testing::Test
{
protected:
	void SetUp() override { MugShotStates.Clear(); }
	void TearDown() override { MugShotStates.Clear(); }
};

// Joins count copies of piece, reserving the whole length first. Callers pass a non-negative
// count; a count of 0 gives an empty string.
std::string Repeat(const std::string &piece, int count)
{
	std::string text;
	text.reserve(piece.size() * size_t(count));
	for (int i = 0; i < count; i++)
		text += piece;
	return text;
}

TEST_F(SBarInfoHostileTest, LumpsThatReadThemselvesAreRefused)
{
	struct Case
	{
		const char *name;
		std::string text;
		SBarInfoLumps others;
		const char *message;
	};
	// In each case a lump is reopened while it is still open, either directly or through another
	// lump. In the third, "base Yelk" reads the lump "sbarinfo/yelk.txt" supplied here, whose own
	// "base Yelk" on its second line reopens it, so the message names that lump and line.
	const Case cases[] = {
	    {"itself", "height 1; include \"SBARINFO\"", {}, "Recursive inclusion of lump 'SBARINFO'."},
	    {"a pair", "include \"bars/a.txt\"", {{"bars/a.txt", "include \"bars/b.txt\""}, {"bars/b.txt", "include \"bars/a.txt\""}},
	     "Recursive inclusion of lump 'bars/a.txt'."},
	    {"a standard bar based on itself", "base Yelk;", {{"sbarinfo/yelk.txt", "height 2;\nbase Yelk;"}},
	     "sbarinfo/yelk.txt\" line 2:\nRecursive inclusion of lump 'sbarinfo/yelk.txt'."},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		SBarInfoParseResult result = ParseSBarInfoText(c.text, c.others);
		// A substring match, because the error text also carries the lump name and line in front
		// of the message.
		EXPECT_THAT(result.Error, HasSubstr(c.message));
	}
	// A chain of distinct lumps, and the same lump included twice in a
	// row, are no recursion.
	SBarInfoParseResult chain = ParseSBarInfoText("include \"bars/a.txt\" include \"bars/a.txt\"",
	    {{"bars/a.txt", "include \"bars/b.txt\""}, {"bars/b.txt", "height 6;"}});
	// The second include of "bars/a.txt" starts only after the first has finished, so the lump is
	// never open twice at once; "bars/b.txt" supplies the height of 6.
	EXPECT_EQ(chain.Error, "");
	ASSERT_NE(chain.Script, nullptr);
	EXPECT_EQ(chain.Script->Height, 6);
}

// The lumps "chain/1.txt" to "chain/<includes>.txt", each including the
// next one from its second line; the last sets the height.
SBarInfoLumps IncludeChain(int includes)
{
	SBarInfoLumps lumps;
	lumps.reserve(size_t(includes));
	for (int i = 1; i <= includes; i++)
	{
		// With includes = 3, chain/1 includes chain/2, chain/2 includes chain/3, and chain/3 sets
		// height 5.
		const std::string next = i < includes ? "include \"chain/" + std::to_string(i + 1) + ".txt\"" : "height 5;";
		lumps.push_back({"chain/" + std::to_string(i) + ".txt", "// link\n" + next});
	}
	return lumps;
}

TEST_F(SBarInfoHostileTest, IncludeChainsAreBounded)
{
	struct Case
	{
		int includes;
		const char *error; // "" when the chain parses
	};
	// SBARINFO itself is the first of the lumps in the chain.
	const Case cases[] = {
	    {255, ""},
	    {256, "chain/255.txt\" line 2:\nSBARINFO includes nested too deeply (more than 256 levels)."},
	    {1000, "chain/255.txt\" line 2:\nSBARINFO includes nested too deeply (more than 256 levels)."},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.includes);
		SBarInfoParseResult result = ParseSBarInfoText("include \"chain/1.txt\"", IncludeChain(c.includes));
		// An empty expected error marks a case that must parse.
		if (*c.error == '\0')
		{
			EXPECT_EQ(result.Error, "");
			ASSERT_NE(result.Script, nullptr);
			EXPECT_EQ(result.Script->Height, 5);
		}
		else
		{
			EXPECT_EQ(result.Script, nullptr);
			EXPECT_THAT(result.Error, HasSubstr(c.error));
		}
	}
}

TEST_F(SBarInfoHostileTest, NestingIsBounded)
{
	struct Case
	{
		int depth;
		bool closed;
		bool parses;
	};
	// The block's own body is the first level.
	const Case cases[] = {
	    {255, true, true},
	    {256, true, false},
	    {300, true, false},
	    {100000, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.depth);
		// For depth 2, closed: "statusbar normal { alpha 1.0 { alpha 1.0 { } } } }" without the
		// extra brace, i.e. two alpha blocks inside the statusbar block, each closed in turn.
		const std::string text = "statusbar normal { " + Repeat("alpha 1.0 { ", c.depth) +
		                         (c.closed ? Repeat("} ", c.depth) : std::string()) + "}";
		SBarInfoParseResult result = ParseSBarInfoText(text);
		if (c.parses)
		{
			EXPECT_EQ(result.Error, "");
		}
		else
		{
			EXPECT_THAT(result.Error, HasSubstr("SBARINFO blocks nested too deeply (more than 256 levels)."));
		}
	}
}

TEST_F(SBarInfoHostileTest, BrokenTextsStopWithAScriptError)
{
	// Each text either ends in the middle of a statement or gives a value the parser refuses.
	// Every one must fail with a script error and leave no script.
	const char *const texts[] = {
	    "statusbar normal {",
	    "statusbar normal { alpha 0.5 {",
	    "statusbar normal { alpha 0.5 { }",
	    "statusbar normal",
	    "statusbar",
	    "mugshot \"normal\" { ST00 1;",
	    "mugshot \"normal\" { {ST00, ST01 1; }",
	    "mugshot \"normal",
	    "mugshot \"normal\" { STFACE 1; }",
	    "include \"bars/a.txt",
	    "monospacefonts true, \"0",
	    "createpopup log, , ;",
	    "createpopup log, 320, , fade;",
	    "createpopup log, 320, 40, fade, , 1;",
	    "createpopup",
	    "resolution 0, 200;",
	    "resolution 320, -5;",
	    "resolution 320, 0;",
	    "base",
	    "height",
	};
	for (const char *text : texts)
	{
		SCOPED_TRACE(text);
		SBarInfoParseResult result = ParseSBarInfoText(text);
		EXPECT_THAT(result.Error, HasSubstr("Script error"));
		EXPECT_EQ(result.Script, nullptr);
	}
}

TEST_F(SBarInfoHostileTest, NumbersBeyondThirtyTwoBitsParseAsTheScannerCutsThem)
{
	const char *const texts[] = {
	    "height 99999999999999999999;",
	    "interpolatehealth true, 4294967296;",
	    "resolution 4294967297, 8589934593;",
	    "mugshot \"normal\" { ST00 -99999999999999999999; }",
	    "createpopup keys, 99999999999, 99999999999, slideinbottom, 99999999999;",
	    "createpopup log, 1, 1, fade, 1e308, 1e-308;",
	    "statusbar normal, 1e999 { }",
	};
	for (const char *text : texts)
	{
		SCOPED_TRACE(text);
		// The test does not fix what the scanner makes of each number; it only requires that the
		// result is a usable script or a script error.
		SBarInfoParseResult result = ParseSBarInfoText(text);
		// Whatever the cut leaves, the script parses or refuses it.
		if (result.Script != nullptr)
		{
			// A script that is kept must still have a resolution of at least 1 in each direction,
			// whatever the cut did to the numbers.
			EXPECT_GE(result.Script->ResolutionWidth, 1);
			EXPECT_GE(result.Script->ResolutionHeight, 1);
		}
		else
		{
			EXPECT_THAT(result.Error, HasSubstr("Script error"));
		}
	}
}

TEST_F(SBarInfoHostileTest, EveryPrefixOfAValidScriptParsesOrStops)
{
	// Every top-level keyword appears at least once, so cuts land inside each kind of statement.
	const std::string script =
	    "// a bar of every top-level keyword\n"
	    "height 32;\n"
	    "resolution 320, 200;\n"
	    "interpolatehealth true, 4;\n"
	    "interpolatearmor false;\n"
	    "completeborder true;\n"
	    "lowerhealthcap false;\n"
	    "monospacefonts true, \"0\", center;\n"
	    "createpopup log, 320, 200, fade, 0.5, 1.0;\n"
	    "createpopup keys, 320, 40, slideinbottom, 4;\n"
	    "createpopup status, 320, 100, pushup, 2;\n"
	    "mugshot \"normal\", health { {ST00, ST01, ST02} 17; ST00 -1; }\n"
	    "mugshot \"pain\", health, directional { {TR00, ST00, TL00} 35; }\n"
	    "mugshot \"god\" { GOD0 -1; }\n"
	    "mugshot \"death\" { DEAD0 -1; }\n"
	    "statusbar none { }\n"
	    "statusbar fullscreen, fullscreenoffsets | forcescaled, 0.75\n"
	    "{\n"
	    "  alpha 0.5 { alpha 0.5 { } }\n"
	    "  alpha 0.25 alpha 1.0 { } else { alpha 0.5 { } }\n"
	    "}\n"
	    "statusbar normal, forcescaled\n"
	    "{\n"
	    "  alpha 1.0\n"
	    "  {\n"
	    "    alpha 0.5 { }\n"
	    "    alpha 0.5 { alpha 0.5 { alpha 0.5 { } } }\n"
	    "  }\n"
	    "}\n"
	    "statusbar automap { alpha 0.5 { } }\n"
	    "statusbar inventory { } else { alpha 0.5 { } }\n"
	    "statusbar inventoryfullscreen, fullscreenoffsets { }\n"
	    "statusbar popuplog { alpha 0.5 { } }\n"
	    "statusbar popupkeys { }\n"
	    "statusbar popupstatus { alpha 0.5 { } }\n";
	// Repeating a mugshot definition and a popupkeys bar grows the text to at least 2048
	// characters. Because the whole padded text must parse, redefining "grin" and the same bar
	// again is accepted.
	std::string padded = script;
	while (padded.size() < 2048)
		padded += "mugshot \"grin\" { GRIN0 10; }\nstatusbar popupkeys { alpha 0.5 { } }\n";
	// The full text parses, so each failure below comes from the cut alone.
	ASSERT_EQ(ParseSBarInfoText(padded).Error, "");
	int parsed = 0, stopped = 0;
	// The length runs from 0 to the full size inclusive, so both the empty text and the whole text
	// are tried.
	for (size_t length = 0; length <= padded.size(); length++)
	{
		SBarInfoParseResult result = ParseSBarInfoText(padded.substr(0, length));
		if (result.Script != nullptr)
		{
			parsed++;
		}
		else
		{
			stopped++;
			ASSERT_THAT(result.Error, HasSubstr("Script error")) << "prefix of " << length;
		}
		// Each parse registers its mugshots in the global MugShotStates, so the table is emptied
		// before the next prefix is parsed.
		MugShotStates.Clear();
	}
	// Both counts being above zero shows that the cuts fell on both sides, some after complete
	// statements and some inside them.
	EXPECT_GT(parsed, 0);
	EXPECT_GT(stopped, 0);
}

} // namespace
