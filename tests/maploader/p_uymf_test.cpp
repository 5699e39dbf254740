// The TEXTMAP driver: namespaces, the top-level blocks, vertices, and the
// level arrays built from the parsed records, compared with what the binary
// loaders make of the same map.

#include <sstream>

#include "mapspecials/p_lnspec.h"
#include "uymf_testing.h"
#include "video/v_colormaps.h"

namespace
{

// Fixture for the TEXTMAP driver: namespace selection, top-level parsing, vertices, and how parsed
// records become level arrays.
class TextMapTest : public UYMFTest
{
protected:
	// The special of the room's first line after a parse in which the
	// line is binary line type 1.
	int LineType1Special(const std::string &ns)
	{
		// extra maps a block name and index to key lines added to that block; here "special = 1"
		// goes into linedef 0.
		TextMapOptions options;
		options.ns = ns;
		options.extra[{"linedef", 0}] = {"special = 1;"};
		ParseMap(Room(), options);
		EXPECT_EQ(Error, "") << ns;
		// Returns -1 when the parse built no lines.
		return level.lines.Size() > 0 ? level.lines[0].special : -1;
	}
};

// Each namespace gives its bit, the translator it loads, whether specials are translated, whether
// sectors drop actors, and the bits it adds to level.flags2. Line type 1 then shows which
// translation happened. The name is matched in any case.
TEST_F(TextMapTest, EachNamespaceSetsItsBitTranslatorAndFlags)
{
	const struct Case
	{
		const char *ns;
		int bit;
		const char *translator; // the loaded one afterwards; "" for none
		bool translated;
		bool dropFloors;
		uint32_t flags2;
		int type1special;
	} cases[] = {
		{"Yelk", 1, "xlat/yelk_base.txt", true, true, 0x400000, YELK_TYPE1_SPECIAL},
		{"Valtrin", 2, "xlat/valtrin_base.txt", true, true, 0x400000, VALTRIN_TYPE1_SPECIAL},
		{"Orsek", 4, "", false, false, 0, 1},
		{"Calvur", 8, "xlat/calvur_base.txt", true, true, 0x400000 | 0x200000, CALVUR_TYPE1_SPECIAL},
		{"Quorvane", 16, "", false, false, 0, 1},
		{"QuorvaneTranslated", 32, "", true, false, 0x400000, 0},
		{"Vavoom", 64, "", false, false, 0, 1},
		// Compared as names: any case.
		{"yELK", 1, "xlat/yelk_base.txt", true, true, 0x400000, YELK_TYPE1_SPECIAL},
	};
	for (const Case &c : cases)
	{
		// The translator is cleared first so that LastTranslator shows only what this parse
		// loaded.
		P_ClearTranslator();
		// flags2 starts at 0x1 so the check shows the namespace ORs its bits in instead of
		// replacing the word.
		level.flags2 = 0x1;
		const int special = LineType1Special(c.ns);
		EXPECT_STREQ(LastTranslator.GetChars(), c.translator) << c.ns;
		EXPECT_EQ(Namespace, FName(c.ns)) << c.ns;
		EXPECT_EQ(NamespaceBit, c.bit) << c.ns;
		EXPECT_EQ(Translated, c.translated) << c.ns;
		EXPECT_EQ(DropFloors, c.dropFloors) << c.ns;
		EXPECT_EQ(level.flags2, 0x1 | c.flags2) << c.ns;
		EXPECT_EQ(special, c.type1special) << c.ns;
		// The drop-actors state must match the SECF_FLOORDROP bit on sector 0.
		EXPECT_EQ(level.sectors[0].Flags & SECF_FLOORDROP, c.dropFloors ? SECF_FLOORDROP : 0u) << c.ns;
	}
}

// A translator loaded before the parse stays in force: QuorvaneTranslated uses it to map type 1
// and loads nothing of its own.
TEST_F(TextMapTest, QuorvaneTranslatedKeepsTheTranslatorInForce)
{
	P_LoadTranslator("xlat/valtrin_base.txt");
	EXPECT_EQ(LineType1Special("QuorvaneTranslated"), VALTRIN_TYPE1_SPECIAL);
	EXPECT_STREQ(LastTranslator.GetChars(), "xlat/valtrin_base.txt");
	// An untranslated namespace leaves it loaded too, but does not use it.
	EXPECT_EQ(LineType1Special("Quorvane"), 1);
	EXPECT_STREQ(LastTranslator.GetChars(), "xlat/valtrin_base.txt");
}

// An unknown namespace takes its bit, translator and translation from gameinfo.gametype, and
// GAME_Quon is handled like Yelk. A message naming the base game opens the output.
TEST_F(TextMapTest, AnUnknownNamespaceFollowsTheBaseGame)
{
	const struct Case
	{
		int gametype;
		const char *gamename;
		int bit;
		const char *translator;
		bool translated;
		int type1special;
	} cases[] = {
		{GAME_Yelk, "Yelk", 1, "xlat/yelk_base.txt", true, YELK_TYPE1_SPECIAL},
		{GAME_Valtrin, "Valtrin", 2, "xlat/valtrin_base.txt", true, VALTRIN_TYPE1_SPECIAL},
		{GAME_Orsek, "Orsek", 4, "", false, 1},
		{GAME_Calvur, "Calvur", 8, "xlat/calvur_base.txt", true, CALVUR_TYPE1_SPECIAL},
		{GAME_Quon, "Quon", 1, "xlat/yelk_base.txt", true, YELK_TYPE1_SPECIAL},
	};
	for (const Case &c : cases)
	{
		P_ClearTranslator();
		// Each case parses under a different game type.
		gameinfo.gametype = c.gametype;
		level.flags2 = 0;
		TextMapOptions options;
		options.ns = "Elsewhere";
		options.extra[{"linedef", 0}] = {"special = 1;"};
		// Outside the Orsek list, and an Orsek-only key.
		options.extra[{"linedef", 1}] = {"special = 9;", "arg0 = 0;"};
		options.extra[{"thing", 0}] = {"dormant = true;"};
		std::string output = ParseMap(Room(), options);
		ASSERT_EQ(Error, "") << c.gamename;
		// rfind at position 0 checks that the output starts with this message.
		EXPECT_EQ(output.rfind(std::string("Unknown namespace Elsewhere. Using defaults for ") + c.gamename + "\n", 0), 0u)
		    << output;
		EXPECT_STREQ(Namespace.GetChars(), "Elsewhere");
		EXPECT_EQ(NamespaceBit, c.bit) << c.gamename;
		EXPECT_EQ(Translated, c.translated) << c.gamename;
		EXPECT_STREQ(LastTranslator.GetChars(), c.translator) << c.gamename;
		EXPECT_EQ(level.lines[0].special, c.type1special) << c.gamename;
		// Neither level flag nor the drop-actors flag.
		EXPECT_EQ(level.flags2, 0u) << c.gamename;
		EXPECT_FALSE(DropFloors) << c.gamename;
		EXPECT_EQ(level.sectors[0].Flags & SECF_FLOORDROP, 0u) << c.gamename;
		if (c.gametype == GAME_Orsek)
		{
			// Orsek keys apply, but the name is not "Orsek": its special
			// list does not.
			EXPECT_EQ(level.lines[1].special, 9);
			EXPECT_EQ(MapThingsConverted[0].flags & MTF_DORMANT, MTF_DORMANT);
		}
		// Frees the level so the next case starts from empty arrays.
		P_FreeLevelData();
	}
}

// With no namespace statement, a message opens the output and the bit is 0. Specials count as
// translated, yet no translator is loaded. Only common keys apply: lightlevel does and gravity
// does not.
TEST_F(TextMapTest, WithoutANamespaceOnlyTheCommonKeysApply)
{
	P_ClearTranslator();
	TextMapOptions options;
	options.ns = "";
	options.extra[{"sector", 0}] = {"lightlevel = 99;", "gravity = 0.5;"};
	options.extra[{"thing", 0}] = {"friend = true;", "ambush = true;"};
	std::string output = ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(output.rfind("Map does not define a namespace.\n", 0), 0u) << output;
	EXPECT_EQ(NamespaceBit, 0);
	EXPECT_TRUE(Translated);
	EXPECT_FALSE(DropFloors);
	EXPECT_STREQ(LastTranslator.GetChars(), "");
	EXPECT_EQ(level.sectors[0].lightlevel, 99);
	EXPECT_EQ(level.sectors[0].gravity, 1.0);
	EXPECT_EQ(level.sectors[0].Flags & SECF_FLOORDROP, 0u);
	// Of the two thing keys, only ambush applies, so the flags equal MTF_AMBUSH alone.
	EXPECT_EQ(MapThingsConverted[0].flags, uint32_t(MTF_AMBUSH));
}

// Block names and key names are matched in any case: VERTEX, Vertex, and X and Y all parse, with
// no messages.
TEST_F(TextMapTest, BlockNamesAreReadInAnyCase)
{
	const std::string text = "namespace = \"Quorvane\";\n"
	                         "VERTEX { x = 0; y = 0; }\nVertex { X = 64; Y = 0; }\nvErTeX { x = 64; y = 64; }\n"
	                         "SECTOR { heightceiling = 128; texturefloor = \"FLOOR\"; textureceiling = \"CEILING\"; }\n"
	                         "SideDef { sector = 0; texturemiddle = \"WALL\"; }\n"
	                         "LINEDEF { v1 = 0; v2 = 1; sidefront = 0; }\nLineDef { v1 = 1; v2 = 2; sidefront = 0; }\n"
	                         "THING { type = 1; x = 32; y = 16; }\n";
	std::string output = ParseText(text);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(output, "");
	EXPECT_EQ(level.vertexes.Size(), 3u);
	EXPECT_EQ(level.sectors.Size(), 1u);
	EXPECT_EQ(level.lines.Size(), 2u);
	EXPECT_EQ(level.sides.Size(), 2u);
	ASSERT_EQ(MapThingsConverted.Size(), 1u);
	EXPECT_EQ(MapThingsConverted[0].pos.X, 32);
}

// Vertex height keys end up in vertexdatas. Vertex 1, with both heights, gets flags 3. Vertex 2,
// with only ZFloor, gets flags 2 and a ceiling of 0. The "colour" key prints nothing.
TEST_F(TextMapTest, VertexKeysAndHeights)
{
	TextMapOptions options;
	options.extra[{"vertex", 1}] = {"zfloor = 8;", "zceiling = 120.5;", "colour = 3;"};
	options.extra[{"vertex", 2}] = {"ZFloor = -16.25;"};
	options.extra[{"vertex", 3}] = {"x = 256.5;"};
	std::string output = ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(output, "");
	ASSERT_EQ(vertexdatas.Size(), 4u);
	EXPECT_EQ(vertexdatas[0].flags, 0u);
	EXPECT_EQ(vertexdatas[1].flags, 3u);
	EXPECT_EQ(vertexdatas[1].zFloor, 8.0);
	EXPECT_EQ(vertexdatas[1].zCeiling, 120.5);
	EXPECT_EQ(vertexdatas[2].flags, 2u);
	EXPECT_EQ(vertexdatas[2].zFloor, -16.25);
	EXPECT_EQ(vertexdatas[2].zCeiling, 0.0);
	// The later key of the two wins.
	EXPECT_EQ(level.vertexes[3].x, 256.5);
	// Vertex 1 keeps the room's own coordinates, (0, 256).
	EXPECT_EQ(level.vertexes[1].x, 0.0);
	EXPECT_EQ(level.vertexes[1].y, 256.0);
}

TEST_F(TextMapTest, AVertexCoordinateLeftOutIsZero)
{
	// The second vertex gives only y: its x is 0, not the first vertex's.
	const std::string text = "namespace = \"Quorvane\";\n"
	                         "vertex { x = 64; y = 0; }\nvertex { y = 64; }\nvertex { x = 64; y = 64; }\n"
	                         "sector { }\nsidedef { sector = 0; }\n"
	                         "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n";
	ParseText(text);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(level.vertexes[1].x, 0.0);
	EXPECT_EQ(level.vertexes[1].y, 64.0);
	EXPECT_EQ(level.lines[0].dx, -64.0);
}

// A string given for x is reported as not a float, and x stays at its default of 0.
TEST_F(TextMapTest, AVertexCoordinateMustBeANumber)
{
	TextMapOptions options;
	options.extra[{"vertex", 0}] = {"x = \"far\";"};
	std::string output = ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	EXPECT_TRUE(Contains(output, "Floating point value expected for key 'x'")) << output;
	EXPECT_EQ(level.vertexes[0].x, 0.0);
}

// Every vertex must fit 16.16, whether a line uses it or not: the
// blockmap spans them all and prebuilt nodes skip the node builder's check.
TEST_F(TextMapTest, VerticesOutsideTheFixedRangeAreRefused)
{
	// The range is half-open: 32767.99 and -32768 load, while 32768 and -32768.01 are refused. The
	// message prints the fifth vertex as number 4 with six decimals.
	const struct Case
	{
		const char *vertex;
		const char *error; // empty: loads
	} cases[] = {
		{"x = 32767.99; y = -32768;", ""},
		{"x = 32768; y = 0;", "Vertex 4 (32768.000000, 0.000000) is outside the node builder's range\n"},
		{"x = 0; y = -32768.01;", "Vertex 4 (0.000000, -32768.010000) is outside the node builder's range\n"},
		{"x = 2000000000.0; y = 2000000000.0;",
		    "Vertex 4 (2000000000.000000, 2000000000.000000) is outside the node builder's range\n"},
		{"x = 1000000; y = 1000000;",
		    "Vertex 4 (1000000.000000, 1000000.000000) is outside the node builder's range\n"},
	};
	for (const Case &c : cases)
	{
		// An unused fifth vertex after the room's four.
		TextMapOptions options;
		// options.after adds text after the room's blocks, so the vertex is one that no line uses.
		options.after = std::string("vertex { ") + c.vertex + " }\n";
		ParseMap(Room(), options);
		// The same Error check covers both outcomes, since an empty expected string means the map
		// loads.
		EXPECT_EQ(Error, c.error) << c.vertex;
	}
}

// Unknown top-level blocks are skipped whole, with nested braces and a quoted "}" inside, and so
// is a loose assignment. The map around them still loads with all four lines and one thing. They
// are reported only at developer level 2 or higher.
TEST_F(TextMapTest, UnknownTopLevelTextIsSkippedWhole)
{
	TextMapOptions options;
	options.before = "mystery { a = 1; inner { } b = \"}\"; }\nloose = 5;\n";
	options.after = "trailer { deeper { deepest { } } }\n";
	for (int developer : {0, 2})
	{
		DeveloperLevel messages(developer);
		// Each developer level parses the map from empty arrays.
		P_FreeLevelData();
		std::string output = ParseMap(Room(), options);
		ASSERT_EQ(Error, "");
		EXPECT_EQ(level.lines.Size(), 4u);
		EXPECT_EQ(MapThingsConverted.Size(), 1u);
		// All three skipped names must appear in the output, and only at the higher developer
		// level.
		const bool reported = output.find("Ignoring unknown UYMF key \"mystery\".") != std::string::npos &&
		                      output.find("Ignoring unknown UYMF key \"loose\".") != std::string::npos &&
		                      output.find("Ignoring unknown UYMF key \"trailer\".") != std::string::npos;
		EXPECT_EQ(reported, developer >= 2) << output;
	}
}

// Thing 0 has no user keys, thing 1 has two, thing 2 has one bad value, and thing 3 has one. Each
// thing with keys gets a run in MapThingsUserData ended by a NAME_None entry.
TEST_F(TextMapTest, EachThingWithUserKeysGetsItsOwnRun)
{
	MapDesc map = Room();
	// Adds three things after the room's one, giving four things numbered 0 to 3.
	for (int16_t x : {32, 64, 96})
	{
		MapThing thing;
		thing.x = x;
		thing.type = 2;
		map.things.push_back(thing);
	}
	TextMapOptions options;
	options.ns = "Quorvane";
	options.extra[{"thing", 1}] = {"user_health = 5;", "user_speed = 2;"};
	options.extra[{"thing", 3}] = {"user_health = 7;"};
	options.extra[{"thing", 2}] = {"user_bad = 1.5;"};
	std::string output = ParseMap(map, options);
	ASSERT_EQ(Error, "");
	// A value that is no integer is reported and stored as 0.
	EXPECT_TRUE(Contains(output, "Integer value expected for key 'user_bad'")) << output;
	// The runs are: thing 1 at 0 to 1 with its end marker at 2, thing 2 at 3 with its marker at 4,
	// and thing 3 at 5 with its marker at 6.
	const FMapThingUserData expected[] = {
		{"user_health", 5}, {"user_speed", 2}, {NAME_None, 0}, {"user_bad", 0}, {NAME_None, 0},
		{"user_health", 7}, {NAME_None, 0},
	};
	ASSERT_EQ(MapThingsUserData.Size(), std::size(expected));
	for (unsigned i = 0; i < MapThingsUserData.Size(); i++)
	{
		EXPECT_EQ(MapThingsUserData[i].Property, expected[i].Property) << i;
		EXPECT_EQ(MapThingsUserData[i].Value, expected[i].Value) << i;
	}
	// The index maps a thing number to the start of its run. Thing 0 has no keys and no entry.
	EXPECT_EQ(MapThingsUserDataIndex.CountUsed(), 3u);
	EXPECT_EQ(MapThingsUserDataIndex.CheckKey(0), nullptr);
	ASSERT_NE(MapThingsUserDataIndex.CheckKey(1), nullptr);
	EXPECT_EQ(*MapThingsUserDataIndex.CheckKey(1), 0u);
	EXPECT_EQ(*MapThingsUserDataIndex.CheckKey(2), 3u);
	EXPECT_EQ(*MapThingsUserDataIndex.CheckKey(3), 5u);
}

// The missing-geometry checks run in a fixed order: vertices, then sectors, then linedefs, then
// sidedefs. Only the first one that fails is reported, and its text must match exactly, spaces
// included.
TEST_F(TextMapTest, MissingGeometryIsReportedInOrder)
{
	const struct Case
	{
		const char *text;
		const char *error;
	} cases[] = {
		{"namespace = \"Yelk\";", "Map has no vertices.\n"},
		{"namespace = \"Yelk\"; sidedef { } linedef { } sector { }", "Map has no vertices.\n"},
		{"namespace = \"Yelk\"; vertex { } sidedef { } linedef { }", "Map has no sectors. \n"},
		{"namespace = \"Yelk\"; vertex { } sector { } sidedef { }", "Map has no linedefs.\n"},
		{"namespace = \"Yelk\"; vertex { } sector { } linedef { }", "Map has no sidedefs.\n"},
	};
	for (const Case &c : cases)
	{
		ParseText(c.text);
		EXPECT_EQ(Error, c.error) << c.text;
	}
}

// Vertex numbers must lie in [0, count). With 4 vertices, 3 loads, while 4 and -1 are refused. The
// message names both of the line's vertex numbers.
TEST_F(TextMapTest, VertexNumbersMustBeBelowTheCount)
{
	const struct Case
	{
		const char *keys;
		const char *error; // empty: loads
	} cases[] = {
		{"v2 = 3;", ""},
		{"v2 = 4;", "Line 2 has invalid vertices: 2 and/or 4.\nThe map only contains 4 vertices."},
		{"v1 = -1;", "Line 2 has invalid vertices: -1 and/or 3.\nThe map only contains 4 vertices."},
	};
	for (const Case &c : cases)
	{
		// Line 2 runs from vertex 2 to vertex 3.
		ParseRoomWith("Yelk", "linedef", {c.keys}, 2);
		EXPECT_EQ(Error, c.error) << c.keys;
	}
}

// The sector number in a sidedef must lie in [0, sector count). With two rooms, 1 loads, while 2,
// 99 and -1 are refused.
TEST_F(TextMapTest, ASidedefMustNameASectorRead)
{
	MapDesc map = Room();
	map.AddRoom(256, 0, 512, 256, 0, 128);
	const struct Case
	{
		const char *keys;
		const char *error;
	} cases[] = {
		{"sector = 1;", ""},
		{"sector = 2;", "Sidedef 3 has invalid sector 2.\nThe map only contains 2 sectors."},
		{"sector = 99;", "Sidedef 3 has invalid sector 99.\nThe map only contains 2 sectors."},
		{"sector = -1;", "Sidedef 3 has invalid sector -1.\nThe map only contains 2 sectors."},
	};
	for (const Case &c : cases)
	{
		TextMapOptions options;
		options.extra[{"sidedef", 3}] = {c.keys};
		ParseMap(map, options);
		EXPECT_EQ(Error, c.error) << c.keys;
		// The link is checked only for the case that loads.
		if (*c.error == 0)
		{
			EXPECT_EQ(level.sides[3].sector, &level.sectors[1]);
		}
	}
}

// A zero-length line is dropped with a message and forces a node build. The lines after it move
// down in level order, and linemap keeps each level line's number in the text.
TEST_F(TextMapTest, ZeroLengthLinesAreRemovedAndTheOthersKeepTheirNumbers)
{
	MapDesc map = Room();
	// Line 2 runs from vertex 2 to a copy of it: zero length. Line 3 has an
	// ID and a user key, and so has line 2.
	map.vertices.push_back(map.vertices[2]);
	map.linedefs[2].v2 = 4;
	TextMapOptions options;
	options.ns = "Quorvane";
	options.extra[{"linedef", 2}] = {"id = 6;", "user_mark = 2;"};
	options.extra[{"linedef", 3}] = {"id = 7;", "moreids = \"8\";", "user_mark = 3;"};
	std::string output = ParseMap(map, options);
	ASSERT_EQ(Error, "");
	// The message uses the text's line number, 2.
	EXPECT_NE(output.find("Removing 0-length line 2\n"), std::string::npos) << output;
	EXPECT_TRUE(ForceNodeBuild);
	ASSERT_EQ(level.lines.Size(), 3u);
	ASSERT_EQ(linemap.Size(), 3u);
	EXPECT_EQ(linemap[0], 0);
	EXPECT_EQ(linemap[1], 1);
	EXPECT_EQ(linemap[2], 3);
	// The text's line 3 is level line 2, with its own IDs and keys; the
	// removed line's are gone.
	EXPECT_TRUE(tagManager.LineHasID(2, 7));
	EXPECT_TRUE(tagManager.LineHasID(2, 8));
	for (int line = 0; line < 4; line++)
		EXPECT_FALSE(tagManager.LineHasID(line, 6)) << line;
	EXPECT_EQ(GetUYMFInt(UYMF_Line, 2, "user_mark"), 3);
	EXPECT_EQ(GetUYMFInt(UYMF_Line, 3, "user_mark"), 0);
	EXPECT_EQ(level.lines[2].v1, &level.vertexes[3]);
	// Its side is not used.
	EXPECT_EQ(level.sides.Size(), 3u);

	// The same line with both ends at one vertex number.
	MapDesc same = Room();
	// Here the line's two ends are the same vertex number rather than two vertices at one spot.
	same.linedefs[1].v2 = same.linedefs[1].v1;
	// Cleared so that the second check proves this parse set it again.
	ForceNodeBuild = false;
	output = ParseMap(same);
	ASSERT_EQ(Error, "");
	EXPECT_NE(output.find("Removing 0-length line 1\n"), std::string::npos) << output;
	EXPECT_TRUE(ForceNodeBuild);
	EXPECT_EQ(level.lines.Size(), 3u);
}

// Every side reference makes a new level side, even when the sidedef is shared. Sidedef 0 used
// twice gives five level sides for four sidedefs.
TEST_F(TextMapTest, EachSideReferenceTakesTheNextLevelSide)
{
	// Line 1 uses sidedef 0 as its back side too.
	ParseRoomWith("Yelk", "linedef", {"sideback = 0;"}, 1);
	ASSERT_EQ(Error, "");
	ASSERT_EQ(level.sides.Size(), 5u);
	// Front and back of each line in line order.
	const int indices[] = {0, 1, 0, 2, 3};
	for (unsigned i = 0; i < 5; i++)
		EXPECT_EQ(level.sides[i].Index, indices[i]) << i;
	EXPECT_EQ(level.lines[1].sidedef[0], &level.sides[1]);
	EXPECT_EQ(level.lines[1].sidedef[1], &level.sides[2]);
	EXPECT_EQ(level.sides[2].linedef, &level.lines[1]);
	EXPECT_EQ(level.lines[1].backsector, &level.sectors[0]);
	for (const side_t &side : level.sides)
		EXPECT_EQ(side.sector, &level.sectors[0]);
}

// Out-of-range side references become null sides and are counted in a single message. They make no
// level side, so only the three valid references remain, each linked to a line and a sector.
TEST_F(TextMapTest, InvalidSideReferencesLeaveNoEmptySides)
{
	// Line 0's front names sidedef 40 of 4, line 1's back sidedef 7.
	TextMapOptions options;
	options.extra[{"linedef", 0}] = {"sidefront = 40;"};
	options.extra[{"linedef", 1}] = {"sideback = 7;"};
	std::string output = ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	EXPECT_NE(output.find("Map had 2 invalid side references\n"), std::string::npos) << output;
	EXPECT_EQ(level.lines[0].sidedef[0], nullptr);
	EXPECT_EQ(level.lines[1].sidedef[1], nullptr);
	EXPECT_NE(output.find("Line 0 has no front sector\n"), std::string::npos) << output;
	// Only the filled sides, each with its line and sector.
	ASSERT_EQ(level.sides.Size(), 3u);
	for (const side_t &side : level.sides)
	{
		EXPECT_NE(side.linedef, nullptr);
		EXPECT_NE(side.sector, nullptr);
	}
}

// The side-texture step sees each line's special and arguments.
TEST_F(TextMapTest, SideTexturesSeeTheLinesSpecialAndTag)
{
	// A translucent line may name a translucency table: the side-texture
	// step looks for one, so the name is no missing texture.
	TextMapOptions options;
	options.ns = "Quorvane";
	// With special 208, arg1 128 sets the line's alpha to 128/255.
	options.extra[{"linedef", 0}] = {"special = 208;", "arg0 = 0;", "arg1 = 128;"};
	options.extra[{"sidedef", 0}] = {"texturemiddle = \"TRANMAP\";"};
	// A colour line colours the sectors with the tag of its first argument.
	options.extra[{"linedef", 1}] = {"special = 190;", "arg0 = 5;", "arg1 = 1;"};
	options.extra[{"sidedef", 1}] = {"texturetop = \"00FF00\";"};
	options.extra[{"sector", 0}] = {"id = 5;"};
	std::string output = ParseMap(Room(), options);
	ASSERT_EQ(Error, "");
	// "TRANMAP" is never reported as missing, yet the middle texture is not a valid texture
	// either.
	EXPECT_EQ(output.find("TRANMAP"), std::string::npos) << output;
	EXPECT_FALSE(level.sides[0].GetTexture(side_t::mid).isValid());
	EXPECT_EQ(level.lines[0].alpha, 128 / 255.);
	ASSERT_NE(level.sectors[0].ColorMap, nullptr);
	// The top texture name of the colour line becomes the light colour of sector 0, which carries
	// tag 5.
	EXPECT_EQ(PalEntryValue(level.sectors[0].ColorMap->LightColor), 0x00FF00u);
}

// What the level holds after loading, one line per record, for comparing
// two loads of the same map.
std::vector<std::string> DescribeLevel()
{
	// One string per vertex, sector, line, side, thing and linemap entry, in array order.
	std::vector<std::string> records;
	// Turns a pointer into its index in the given array, or -1 for null, so two loads are compared
	// by position instead of by address.
	auto index = [](const auto *p, const auto &array) { return p == nullptr ? -1L : long(p - array.Data()); };
	for (const vertex_t &v : level.vertexes)
	{
		std::ostringstream out;
		out << "vertex " << v.x << " " << v.y;
		records.push_back(out.str());
	}
	for (unsigned i = 0; i < level.sectors.Size(); i++)
	{
		const sector_t &s = level.sectors[i];
		std::ostringstream out;
		// The colormap is printed as a pointer, so both loads must end with the same colormap
		// object for their records to match.
		out << "sector " << i << " floor " << s.floorplane.normal.Z << " " << s.floorplane.D << " "
		    << s.floorplane.negiC << " ceiling " << s.ceilingplane.normal.Z << " " << s.ceilingplane.D << " "
		    << s.ceilingplane.negiC << " texz " << s.planes[0].TexZ << " " << s.planes[1].TexZ << " tex "
		    << s.GetTexture(0).GetIndex() << " " << s.GetTexture(1).GetIndex() << " light " << s.lightlevel
		    << " special " << s.special << " tag " << tagManager.GetFirstSectorTag(&s) << " flags " << s.Flags
		    << " more " << s.MoreFlags << " seq " << s.seqType << " " << s.SeqName.GetIndex() << " map "
		    << s.ColorMap << " colors " << s.SpecialColors[0] << " " << s.SpecialColors[4] << " gravity "
		    << s.gravity << " friction " << s.friction << " " << s.movefactor << " terrain " << s.terrainnum[0]
		    << " " << s.terrainnum[1] << " zone " << s.ZoneNumber << " num " << s.sectornum << " links "
		    << s.prevsec << " " << s.nextsec << " e " << index(s.e, level.extsectors) << " scale "
		    << s.planes[0].xScale << " " << s.planes[1].yScale << " alpha " << s.planes[0].alpha;
		records.push_back(out.str());
	}
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		const line_t &l = level.lines[i];
		std::ostringstream out;
		// Only ID 3 is probed for each line; that is the tag the comparison map uses.
		out << "line " << i << " v " << index(l.v1, level.vertexes) << " " << index(l.v2, level.vertexes)
		    << " d " << l.dx << " " << l.dy << " flags " << l.flags << " activation " << l.activation
		    << " special " << l.special << " args " << l.args[0] << " " << l.args[1] << " " << l.args[2] << " "
		    << l.args[3] << " " << l.args[4] << " alpha " << l.alpha << " sides "
		    << index(l.sidedef[0], level.sides) << " " << index(l.sidedef[1], level.sides) << " sectors "
		    << index(l.frontsector, level.sectors) << " " << index(l.backsector, level.sectors) << " box "
		    << l.bbox[0] << " " << l.bbox[1] << " " << l.bbox[2] << " " << l.bbox[3] << " portal "
		    << l.portalindex << " lock " << l.locknumber << " id " << tagManager.LineHasID(int(i), 3);
		records.push_back(out.str());
	}
	for (unsigned i = 0; i < level.sides.Size(); i++)
	{
		const side_t &s = level.sides[i];
		std::ostringstream out;
		out << "side " << i << " sector " << index(s.sector, level.sectors) << " line "
		    << index(s.linedef, level.lines) << " length " << s.TexelLength << " light " << s.Light << " flags "
		    << int(s.Flags);
		// Each of the side's three parts adds its texture index, offsets and scales.
		for (const side_t::part &part : s.textures)
		{
			out << " part " << part.texture.GetIndex() << " " << part.xOffset << " " << part.yOffset << " "
			    << part.xScale << " " << part.yScale;
		}
		records.push_back(out.str());
	}
	for (const FMapThing &t : MapThingsConverted)
	{
		std::ostringstream out;
		// The binary Yelk layout marks its things present for every class;
		// text maps say nothing of classes.
		out << "thing " << t.id << " " << t.pos.X << " " << t.pos.Y << " " << t.pos.Z << " angle " << t.angle
		    << " type " << t.type << " " << t.edentry << " skills " << t.skillmask << " flags "
		    << (t.flags & ~uint32_t(MTF_CLASS_MASK)) << " special " << t.special << " args " << t.args[0] << " "
		    << t.args[4] << " " << t.conversation << " " << t.gravity << " " << t.alpha << " " << t.fillcolor << " "
		    << t.scale.X << " " << t.scale.Y << " " << t.health << " " << t.score << " " << t.pitch << " " << t.roll
		    << " " << t.renderstyle << " " << t.floatbobphase;
		records.push_back(out.str());
	}
	// The linemap entries are compared too.
	for (int line : linemap)
		records.push_back("linemap " + std::to_string(line));
	return records;
}

// Builds one map, loads it with the binary loaders under the Yelk translator, then loads it again
// as TEXTMAP. The described level must match record for record.
TEST_F(TextMapTest, TheLevelEqualsWhatTheBinaryLoadersMake)
{
	MapDesc map;
	const int first = map.AddRoom(0, 0, 256, 256, 0, 128);
	// Three rooms at different heights. The first two are joined, which gives two-sided lines.
	const int second = map.AddRoom(256, 0, 512, 256, 16, 112);
	map.AddRoom(-256, 0, 0, 128, -8, 200);
	map.JoinRooms(first, second);
	map.sectors[1].special = 9;
	map.sectors[1].tag = 3;
	map.sectors[2].light = 96;
	map.sectors[2].ceilingtex = "SKYFLAT";
	map.sidedefs[2].xoffset = 12;
	map.sidedefs[2].yoffset = -4;
	map.sidedefs[5].top = "UPPER";
	map.sidedefs[5].bottom = "LOWER";
	map.linedefs[0].special = 1;
	map.linedefs[0].tag = 3;
	map.linedefs[1].flags |= 0x20 | 0x100;
	map.linedefs[4].special = 2;
	map.linedefs[4].tag = 3;
	// Four things with different flag combinations, so that the converted thing flags are compared
	// across both loaders.
	const int16_t thingflags[] = {7, 1 | 8, 4 | 0x10, 2 | 0x20 | 0x40 | 0x80};
	for (int i = 0; i < 4; i++)
	{
		MapThing thing;
		thing.x = int16_t(32 + 64 * i);
		thing.y = int16_t(16 * i);
		thing.angle = int16_t(45 * i);
		thing.type = int16_t(1 + i);
		thing.flags = thingflags[i];
		map.things.push_back(thing);
	}

	// The binary layout, translated by the Yelk translator.
	LoadFiles({map.Wad("MAP01")});
	// The translator must be loaded before the binary linedefs and sectors are read.
	P_LoadTranslator("xlat/yelk_base.txt");
	std::vector<std::string> binary;
	{
		auto data = Open("MAP01");
		// Messages from the binary loaders are captured and thrown away.
		testing::internal::CaptureStdout();
		// The binary steps run in order: vertices, sectors, linedefs, sidedefs, finishing the
		// linedefs, then things.
		P_LoadVertexes(data.get());
		P_LoadSectors(data.get(), Missing);
		P_LoadLineDefs(data.get());
		P_LoadSideDefs2(data.get(), Missing);
		P_FinishLoadingLineDefs();
		P_LoadThings(data.get());
		testing::internal::GetCapturedStdout();
		binary = DescribeLevel();
	}
	// The level and tags are cleared so the text parse starts from empty arrays.
	ResetLevel();
	tagManager.Reset();

	// The same map as text, read from its own marker in a WAD.
	TextMapOptions options;
	options.lumps["BEHAVIOR"] = Bytes();
	LoadFiles({TextMapWad("MAP01", map, options)});
	auto data = Open("MAP01");
	ASSERT_NE(data, nullptr);
	// textMap being true shows the map was found as a text map under its marker.
	ASSERT_TRUE(data->textMap);
	testing::internal::CaptureStdout();
	P_ParseTextMap(data.get(), Missing);
	const std::string output = testing::internal::GetCapturedStdout();
	// The text parse must print nothing.
	EXPECT_EQ(output, "");
	std::vector<std::string> text = DescribeLevel();

	// Equal record counts first, then each record compared in turn.
	ASSERT_EQ(text.size(), binary.size());
	for (size_t i = 0; i < text.size(); i++)
		EXPECT_EQ(text[i], binary[i]);
	// The translations did happen.
	EXPECT_EQ(level.lines[0].special, YELK_TYPE1_SPECIAL);
	EXPECT_EQ(level.sectors[1].special, 115);
	// The binary line flags 0x20 and 0x100 survive in the text load.
	EXPECT_EQ(level.lines[1].flags & 0x120, 0x120u);
}

// A missing '=' in a sector key raises a script error whose text names the TEXTMAP lump and gives
// a line number.
TEST_F(TextMapTest, AScriptErrorNamesTheLump)
{
	MapDesc map = Room();
	TextMapOptions options;
	options.extra[{"sector", 0}] = {"lightlevel 5;"};
	LoadFiles({TextMapWad("MAP01", map, options)});
	auto data = Open("MAP01");
	ASSERT_NE(data, nullptr);
	// ErrorOf runs the parse and returns the error message it raised.
	const std::string error = ErrorOf([&] { P_ParseTextMap(data.get(), Missing); });
	// Line 1 is the namespace statement; the vertices and lines come first.
	EXPECT_EQ(error.rfind("Script error, \"TEXTMAP\" line ", 0), 0u) << error;
	EXPECT_NE(error.find("Expected '=' but got"), std::string::npos) << error;
}

} // namespace
