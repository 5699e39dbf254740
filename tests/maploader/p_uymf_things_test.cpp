// The "thing" block: namespace gates, flags, values, render styles, string
// arguments and the translated specials of things.

#include "gameflow/g_editornums.h"
#include "uymf_testing.h"

namespace
{

// Tests how a thing block is parsed into the single converted map thing of a small test room:
// which keys each namespace honours, how values are read and coerced, and which defaults remain.
// ThingWith is the common path: it frees the level, parses the room with the given lines inside
// its thing block, checks that parsing raised no error and produced exactly one thing, and returns
// that thing with any printed messages left in Output. Tests that register editor entries depend
// on TearDown clearing them so later tests start without them.
class ThingBlockTest : public UYMFTest
{
protected:
	void TearDown() override
	{
		// TypeKeepsItsLow16BitsAndFindsItsEditorEntry inserts entries into this map; clearing it
		// here keeps them from matching thing types in later tests.
		YelkEdMap.Clear();
		UYMFTest::TearDown();
	}

	// The room's thing after these keys were added to its block.
	FMapThing ThingWith(const std::string &ns, const std::vector<std::string> &lines)
	{
		// Frees the previous level first, so MapThingsConverted holds only this parse's thing and
		// the size check below is meaningful.
		P_FreeLevelData();
		Output = ParseRoomWith(ns, "thing", lines);
		EXPECT_EQ(Error, "") << ns;
		EXPECT_EQ(MapThingsConverted.Size(), 1u) << ns;
		// Falls back to a default thing when nothing was converted, so a failed parse is reported
		// by the expectations above instead of by indexing an empty array.
		return MapThingsConverted.Size() > 0 ? MapThingsConverted[0] : FMapThing{};
	}

	// Messages printed during the last ThingWith parse; tests check it is empty where a key must
	// be dropped silently.
	std::string Output;
};

TEST_F(ThingBlockTest, FlagKeysApplyInTheirNamespaces)
{
	const struct Case
	{
		const char *key;
		uint32_t flag;
		// Bit mask over AllNamespaces, where bit i stands for AllNamespaces[i]; NS_ALL is tested
		// by equality rather than as a mask.
		uint32_t namespaces;
	} cases[] = {
		{"ambush", MTF_AMBUSH, NS_ALL},
		{"dormant", MTF_DORMANT, NS_ORSEK | NS_EXT},
		{"single", MTF_SINGLE, NS_ALL},
		{"coop", MTF_COOPERATIVE, NS_ALL},
		{"dm", MTF_DEATHMATCH, NS_ALL},
		{"translucent", MTF_SHADOW, NS_CALVUR | NS_EXT},
		{"invisible", MTF_ALTSHADOW, NS_CALVUR | NS_EXT},
		{"friend", MTF_FRIENDLY, NS_YELK | NS_EXT},
		{"calvurally", MTF_FRIENDLY, NS_CALVUR | NS_EXT},
		{"standing", MTF_STANDSTILL, NS_CALVUR | NS_EXT},
		{"countsecret", MTF_SECRET, NS_EXT},
	};
	for (const Case &c : cases)
	{
		// Seven namespaces, matching the bits tested against each case's mask.
		for (int bit = 0; bit < 7; bit++)
		{
			const char *ns = AllNamespaces[bit];
			// For example "friend" with NS_YELK | NS_EXT is accepted only where that namespace's
			// bit is set; elsewhere the flags must stay 0.
			const bool accepted = c.namespaces == NS_ALL || (c.namespaces & (1u << bit));
			FMapThing th = ThingWith(ns, {std::string(c.key) + " = true;"});
			EXPECT_EQ(th.flags, accepted ? c.flag : 0u) << c.key << " in " << ns;
			// Ignored without a message.
			EXPECT_EQ(Output, "") << c.key << " in " << ns;
		}
	}
}

TEST_F(ThingBlockTest, SkillAndClassKeysSetTheirBits)
{
	// skill3 is set and then cleared, so the later key wins. skillN sets bit N-1: skill1 gives
	// 0x0001 and skill16 gives 0x8000, together 0x8001; class2 and class16 likewise give 0x8002.
	FMapThing th = ThingWith("Quorvane", {"skill1 = true;", "skill16 = true;", "skill3 = true;", "skill3 = false;",
		"class2 = true;", "class16 = true;"});
	EXPECT_EQ(th.skillmask, 0x8001);
	EXPECT_EQ(th.classmask, 0x8002);
	// A skill numbered beyond 16 is an unknown key.
	th = ThingWith("Quorvane", {"skill17 = true;", "skill0 = true;"});
	// Neither skill17 nor skill0 sets a bit, and neither prints a message.
	EXPECT_EQ(th.skillmask, 0);
	EXPECT_EQ(Output, "");
	// Class keys are not read in the binary-numbered namespaces.
	th = ThingWith("Yelk", {"class1 = true;"});
	EXPECT_EQ(th.classmask, 0);
}

TEST_F(ThingBlockTest, ABooleanKeyGivenSomethingElseClearsItsBit)
{
	// The second value is not a boolean, so it both clears the bit set by the first line and
	// prints the message checked below.
	FMapThing th = ThingWith("Yelk", {"ambush = true;", "ambush = 1;"});
	EXPECT_EQ(th.flags, 0u);
	EXPECT_TRUE(Contains(Output, "Boolean value expected for key 'ambush'")) << Output;
}

TEST_F(ThingBlockTest, ValueKeys)
{
	const struct Case
	{
		const char *ns;
		const char *line;
		// Each accessor converts its field to double, so one table can cover integer and floating
		// fields.
		double (*field)(const FMapThing &);
		double expected;
	} cases[] = {
		{"Yelk", "id = 12;", [](const FMapThing &t) { return double(t.id); }, 12},
		{"Yelk", "x = -40.5;", [](const FMapThing &t) { return t.pos.X; }, -40.5},
		{"Yelk", "y = 7;", [](const FMapThing &t) { return t.pos.Y; }, 7},
		{"Yelk", "height = 24;", [](const FMapThing &t) { return t.pos.Z; }, 24},
		{"Yelk", "angle = 65626;", [](const FMapThing &t) { return double(t.angle); }, 90},
		{"Yelk", "pitch = -10;", [](const FMapThing &t) { return double(t.pitch); }, -10},
		{"Yelk", "roll = 65541;", [](const FMapThing &t) { return double(t.roll); }, 5},
		{"Yelk", "alpha = 0.5;", [](const FMapThing &t) { return t.alpha; }, 0.5},
		{"Yelk", "fillcolor = 0xFF8000;", [](const FMapThing &t) { return double(t.fillcolor); }, 0xFF8000},
		{"Yelk", "health = 3;", [](const FMapThing &t) { return t.health; }, 3},
		{"Yelk", "score = 100;", [](const FMapThing &t) { return double(t.score); }, 100},
		{"Quorvane", "conversation = 4;", [](const FMapThing &t) { return double(t.conversation); }, 4},
		{"Yelk", "conversation = 4;", [](const FMapThing &t) { return double(t.conversation); }, 0},
		{"QuorvaneTranslated", "gravity = 0.25;", [](const FMapThing &t) { return t.gravity; }, 0.25},
		{"Vavoom", "gravity = 0.25;", [](const FMapThing &t) { return t.gravity; }, 1},
		{"Quorvane", "floatbobphase = 30;", [](const FMapThing &t) { return double(t.floatbobphase); }, 30},
		{"Orsek", "floatbobphase = 30;", [](const FMapThing &t) { return double(t.floatbobphase); }, -1},
		// Wrong kinds give the check's value.
		{"Yelk", "id = 1.5;", [](const FMapThing &t) { return double(t.id); }, 0},
		{"Yelk", "x = \"far\";", [](const FMapThing &t) { return t.pos.X; }, 0},
	};
	for (const Case &c : cases)
	{
		FMapThing th = ThingWith(c.ns, {c.line});
		EXPECT_EQ(c.field(th), c.expected) << c.ns << ": " << c.line;
	}
}

TEST_F(ThingBlockTest, AThingWithoutKeysHasTheDefaults)
{
	P_FreeLevelData();
	// A minimal valid map of two vertices, one sector, one sidedef and one linedef, with an empty
	// thing block, so that every field keeps its default.
	ParseText("namespace = \"Quorvane\";\n"
	          "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; } sector { } sidedef { sector = 0; }\n"
	          "linedef { v1 = 0; v2 = 1; sidefront = 0; }\nthing { }\n");
	ASSERT_EQ(Error, "");
	ASSERT_EQ(MapThingsConverted.Size(), 1u);
	const FMapThing &th = MapThingsConverted[0];
	EXPECT_EQ(th.gravity, 1.0);
	EXPECT_EQ(th.alpha, -1.0);
	EXPECT_EQ(th.health, 1.0);
	// 14 is also what an unlisted render style name leaves in place, as RenderStylesByName checks.
	EXPECT_EQ(th.renderstyle, 14u);
	EXPECT_EQ(th.floatbobphase, -1);
	EXPECT_EQ(th.scale.X, 0.0);
	EXPECT_EQ(th.flags, 0u);
	EXPECT_EQ(th.type, 0);
	EXPECT_EQ(th.edentry, nullptr);
}

TEST_F(ThingBlockTest, TypeKeepsItsLow16BitsAndFindsItsEditorEntry)
{
	// The second field is the SpecialNum checked below; 7 and 8 tell which of the two entries was
	// found.
	FYelkEdEntry one = {nullptr, 7, 0, {}};
	FYelkEdEntry minusone = {nullptr, 8, 0, {}};
	YelkEdMap.Insert(1, one);
	YelkEdMap.Insert(-1, minusone);
	// 65537 keeps only its low 16 bits, giving 1; 65535 has all 16 bits set and is read back as
	// the signed value -1, so it finds the entry stored under -1.
	FMapThing th = ThingWith("Yelk", {"type = 65537;"});
	EXPECT_EQ(th.type, 1);
	ASSERT_NE(th.edentry, nullptr);
	EXPECT_EQ(th.edentry->SpecialNum, 7);
	th = ThingWith("Yelk", {"type = 65535;"});
	EXPECT_EQ(th.type, -1);
	ASSERT_NE(th.edentry, nullptr);
	EXPECT_EQ(th.edentry->SpecialNum, 8);
	// No entry is registered under 3, so the pointer stays null.
	th = ThingWith("Yelk", {"type = 3;"});
	EXPECT_EQ(th.edentry, nullptr);
}

TEST_F(ThingBlockTest, SpecialsOfTheBinaryNumberedNamespacesAreCleared)
{
	const struct Case
	{
		const char *ns;
		int special;
		int arg0;
	} cases[] = {
		{"Yelk", 0, 0}, {"Valtrin", 0, 0}, {"Calvur", 0, 0}, {"Orsek", 80, 5}, {"Quorvane", 80, 5}, {"Vavoom", 80, 5},
	};
	for (const Case &c : cases)
	{
		FMapThing th = ThingWith(c.ns, {"special = 80;", "arg0 = 5;", "arg4 = 9;"});
		EXPECT_EQ(th.special, c.special) << c.ns;
		EXPECT_EQ(th.args[0], c.arg0) << c.ns;
		// arg4 is expected to survive only where arg0 does, so a zero arg0 in the table also means
		// cleared arguments.
		EXPECT_EQ(th.args[4], c.arg0 != 0 ? 9 : 0) << c.ns;
	}
}

TEST_F(ThingBlockTest, QuorvaneTranslatedTranslatesASpecial)
{
	// The translator has to be loaded before parsing; the special and arguments checked below are
	// what its rule for special 1 produces.
	P_LoadTranslator("xlat/yelk_base.txt");
	FMapThing th = ThingWith("QuorvaneTranslated", {"special = 1;", "arg0 = 3;", "arg2 = 9;"});
	EXPECT_EQ(th.special, YELK_TYPE1_SPECIAL);
	// arg0 keeps its value 3, while the block's arg2 of 9 does not appear; the other values come
	// from the translation.
	const int args[] = {3, 16, 150, 0, 0};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(th.args[i], args[i]) << i;
	// Special 0 is not translated; like every thing of a translated
	// namespace without a translated special, it keeps no arguments.
	th = ThingWith("QuorvaneTranslated", {"arg0 = 3;", "arg2 = 9;"});
	EXPECT_EQ(th.special, 0);
	EXPECT_EQ(th.args[0], 0);
	EXPECT_EQ(th.args[2], 0);
}

TEST_F(ThingBlockTest, ArgumentStringsNameScriptsAndClasses)
{
	const struct Case
	{
		const char *ns;
		std::vector<std::string> lines;
		// A name argument is stored as the negated index of the name, as the table's expected
		// values show.
		int arg0, arg1;
	} cases[] = {
		{"Quorvane", {"special = 80;", "arg0str = \"opendoor\";"}, -FName("opendoor").GetIndex(), 0},
		{"Quorvane", {"special = 226;", "arg0str = \"opendoor\";"}, -FName("opendoor").GetIndex(), 0},
		{"Quorvane", {"arg0str = \"opendoor\";"}, -FName("opendoor").GetIndex(), 0},
		{"Quorvane", {"special = 2;", "arg0 = 4;", "arg0str = \"opendoor\";"}, 4, 0},
		{"Quorvane", {"special = 135;", "arg1str = \"Spawned\";"}, 0, -FName("Spawned").GetIndex()},
		{"Quorvane", {"special = 80;", "arg1str = \"Spawned\";"}, 0, 0},
		// Only the plain Quorvane namespace reads them.
		{"Vavoom", {"special = 80;", "arg0str = \"opendoor\";"}, 0, 0},
	};
	for (const Case &c : cases)
	{
		FMapThing th = ThingWith(c.ns, c.lines);
		EXPECT_EQ(th.args[0], c.arg0) << c.ns << " " << c.lines.back();
		EXPECT_EQ(th.args[1], c.arg1) << c.ns << " " << c.lines.back();
	}
	// A name new to the name table is added.
	FMapThing th = ThingWith("Quorvane", {"arg0str = \"neverheardofthisscript\";"});
	// Looking the name up after parsing gives the index the parse stored, and the negative check
	// shows that index is non-zero.
	EXPECT_EQ(th.args[0], -FName("neverheardofthisscript", true).GetIndex());
	EXPECT_LT(th.args[0], 0);
}

TEST_F(ThingBlockTest, ScaleKeysSetOneOrBothAxes)
{
	// Keys apply in order: scale sets both axes to 2, then scaley replaces Y with 3; in the second
	// parse scale 4 overwrites the earlier scalex 0.5 on both axes.
	FMapThing th = ThingWith("Yelk", {"scale = 2;", "scaley = 3;"});
	EXPECT_EQ(th.scale.X, 2.0);
	EXPECT_EQ(th.scale.Y, 3.0);
	th = ThingWith("Yelk", {"scalex = 0.5;", "scale = 4;"});
	EXPECT_EQ(th.scale.X, 4.0);
	EXPECT_EQ(th.scale.Y, 4.0);
}

TEST_F(ThingBlockTest, RenderStylesByName)
{
	const struct Case
	{
		const char *name;
		uint32_t style;
	} cases[] = {
		{"None", 0}, {"normal", 1}, {"Fuzzy", 2}, {"SoulTrans", 3}, {"OptFuzzy", 4}, {"Stencil", 5},
		{"Translucent", 6}, {"Additive", 7}, {"ADD", 7}, {"Shaded", 8}, {"TranslucentStencil", 9},
		{"Shadow", 10}, {"Subtract", 11}, {"Subtractive", 11}, {"AddStencil", 12}, {"AddShaded", 13},
		// Unlisted: kept as it was, without a message.
		{"Glowing", 14},
	};
	for (const Case &c : cases)
	{
		FMapThing th = ThingWith("Yelk", {std::string("renderstyle = \"") + c.name + "\";"});
		EXPECT_EQ(th.renderstyle, c.style) << c.name;
		EXPECT_EQ(Output, "") << c.name;
	}
}

} // namespace
