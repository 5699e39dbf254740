// The "linedef" block: flag and activation keys by namespace, IDs, side
// references, translucency, pass-use, translation and its messages.

#include "gameflow/g_level.h"
#include "uymf_testing.h"

namespace
{

// The namespaces whose specials need no translator.
constexpr uint32_t UNTRANSLATED = NS_ORSEK | NS_QUORVANE | NS_VAVOOM;

class LineBlockTest : public UYMFTest
{
protected:
	// The room's first line after these keys were added to its block.
	line_t LineWith(const std::string &ns, const std::vector<std::string> &lines)
	{
		P_FreeLevelData();
		tagManager.Reset();
		// The printed output is kept in Output for the test to check; parse errors appear in Error
		// and must be empty.
		Output = ParseRoomWith(ns, "linedef", lines);
		EXPECT_EQ(Error, "") << ns;
		return level.lines.Size() > 0 ? level.lines[0] : line_t();
	}

	std::string Output;
};

TEST_F(LineBlockTest, FlagKeysApplyInTheirNamespaces)
{
	const struct Case
	{
		const char *key;
		uint32_t flag;
		uint32_t namespaces;
	} cases[] = {
		{"blocking", 0x1, NS_ALL},
		{"blockmonsters", 0x2, NS_ALL},
		{"twosided", 0x4, NS_ALL},
		{"dontpegtop", 0x8, NS_ALL},
		{"dontpegbottom", 0x10, NS_ALL},
		{"secret", 0x20, NS_ALL},
		{"blocksound", 0x40, NS_ALL},
		{"dontdraw", 0x80, NS_ALL},
		{"mapped", 0x100, NS_ALL},
		{"repeatspecial", 0x200, UNTRANSLATED},
		{"jumpover", 0x20000, NS_CALVUR | NS_EXT},
		{"blockfloaters", 0x40000, NS_CALVUR | NS_EXT},
		{"monsteractivate", 0x2000, NS_EXT},
		{"blockplayers", 0x4000, NS_EXT},
		{"blockeverything", 0x8000, NS_EXT},
		{"zoneboundary", 0x10000, NS_EXT},
		{"clipmidtex", 0x80000, NS_EXT},
		{"wrapmidtex", 0x100000, NS_EXT},
		{"midtex3d", 0x200000, NS_EXT},
		{"checkswitchrange", 0x400000, NS_EXT},
		{"firstsideonly", 0x800000, NS_EXT},
		{"blockprojectiles", 0x1000000, NS_EXT},
		{"blockuse", 0x2000000, NS_EXT},
		{"blocksight", 0x4000000, NS_EXT},
		{"blockhitscan", 0x8000000, NS_EXT},
	};
	// The room's walls are blocking; the key is added to that.
	for (const Case &c : cases)
	{
		for (int bit = 0; bit < 7; bit++)
		{
			const char *ns = AllNamespaces[bit];
			// Bit i of a namespace mask stands for AllNamespaces[i]. A key marked NS_ALL is
			// accepted in every namespace.
			const bool accepted = c.namespaces == NS_ALL || (c.namespaces & (1u << bit));
			line_t ld = LineWith(ns, {std::string(c.key) + " = true;"});
			// The 0x1 comes from the room's blocking walls. In a namespace without the key, only
			// that bit is left, and the key is still dropped without a message.
			EXPECT_EQ(ld.flags, 0x1 | (accepted ? c.flag : 0u)) << c.key << " in " << ns;
			EXPECT_EQ(Output, "") << c.key << " in " << ns;
		}
	}
}

TEST_F(LineBlockTest, ActivationKeysApplyOnlyWhereSpecialsAreUntranslated)
{
	const struct Case
	{
		const char *key;
		uint32_t bit;
		uint32_t namespaces;
	} cases[] = {
		{"playercross", 0x1, UNTRANSLATED},   {"playeruse", 0x2, UNTRANSLATED},     {"monstercross", 0x4, UNTRANSLATED},
		{"impact", 0x8, UNTRANSLATED},        {"playerpush", 0x10, UNTRANSLATED},   {"missilecross", 0x20, UNTRANSLATED},
		{"monsteruse", 0x100, UNTRANSLATED},  {"monsterpush", 0x200, UNTRANSLATED}, {"playeruseback", 0x400, UNTRANSLATED},
		{"anycross", 0x80, NS_EXT},
	};
	for (const Case &c : cases)
	{
		for (int bit = 0; bit < 7; bit++)
		{
			const char *ns = AllNamespaces[bit];
			// The activation keys apply only in namespaces whose specials are untranslated;
			// anycross applies only in the ext namespace.
			const bool accepted = (c.namespaces & (1u << bit)) != 0;
			line_t ld = LineWith(ns, {std::string(c.key) + " = true;"});
			EXPECT_EQ(ld.activation, accepted ? c.bit : 0u) << c.key << " in " << ns;
		}
	}
}

TEST_F(LineBlockTest, TranslationGivesActivationAndOnlySomeFlags)
{
	// Type 2 repeats on use; 6 lets monsters use it; 8 works from the first
	// side only; 0x4040 sets every flag bit from 9 to 14, and a crossed line
	// that monsters may use is crossed by anything.
	const struct Case
	{
		int type;
		uint32_t flags;
		uint32_t activation;
	} cases[] = {
		{2, 0x1 | 0x200, SPAC_Use},
		{6, 0x1 | 0x2000, SPAC_Use},
		{8, 0x1 | 0x800000, SPAC_Cross},
		{0x4040, 0x1 | 0x200 | 0x2000, SPAC_AnyCross},
	};
	for (const Case &c : cases)
	{
		// The keys' own flags stay; a player-use key is ignored.
		line_t ld = LineWith("Yelk", {"special = " + std::to_string(c.type) + ";", "arg0 = 3;", "secret = true;",
			"playeruse = true;"});
		// The 0x20 is the secret key's own flag, kept next to the flags from the translator. The
		// playeruse key has no effect: under Yelk the activation comes from the translator alone.
		EXPECT_EQ(ld.flags, c.flags | 0x20) << c.type;
		EXPECT_EQ(ld.activation, c.activation) << c.type;
		EXPECT_EQ(ld.args[0], 3) << c.type;
	}
}

TEST_F(LineBlockTest, TheTagIsTheLow16BitsOfTheFirstArgument)
{
	line_t ld = LineWith("Yelk", {"special = 1;", "arg0 = 65539;"});
	EXPECT_EQ(ld.special, YELK_TYPE1_SPECIAL);
	// 65539 is 0x10003, so the tag is its low 16 bits, 3.
	EXPECT_EQ(ld.args[0], 3);
	EXPECT_EQ(ld.args[1], 16);
	// Type 0 keeps the tag as its argument.
	ld = LineWith("Yelk", {"arg0 = 65535;"});
	// With type 0 the low 16 bits are kept as a signed value, so 65535 becomes -1.
	EXPECT_EQ(ld.args[0], -1);
}

TEST_F(LineBlockTest, OrsekKeepsOnlyItsOwnSpecials)
{
	const struct Case
	{
		const char *ns;
		int special;
		int kept;
	} cases[] = {
		{"Orsek", 9, 0}, {"Orsek", 10, 10}, {"Orsek", 140, 140}, {"Orsek", 141, 0}, {"Orsek", 139, 0},
		{"Orsek", 80, 80}, {"Orsek", 84, 0}, {"Orsek", -1, 0}, {"Quorvane", 9, 9}, {"Vavoom", 141, 141},
	};
	// Under Orsek, each special listed with a kept value of 0 is cleared. Quorvane and Vavoom keep
	// the special they are given.
	for (const Case &c : cases)
	{
		line_t ld = LineWith(c.ns, {"special = " + std::to_string(c.special) + ";"});
		EXPECT_EQ(ld.special, c.kept) << c.ns << " " << c.special;
	}
}

TEST_F(LineBlockTest, IdsAreRegisteredAndMinusOneIsNone)
{
	LineWith("Quorvane", {"id = 4;", "moreids = \"3 0 7\";"});
	EXPECT_TRUE(tagManager.LineHasID(0, 4));
	EXPECT_TRUE(tagManager.LineHasID(0, 3));
	EXPECT_TRUE(tagManager.LineHasID(0, 7));
	EXPECT_FALSE(tagManager.LineHasID(0, 0));
	EXPECT_FALSE(tagManager.LineHasID(1, 4));
	LineWith("Quorvane", {"id = -1;"});
	// An id of -1 registers nothing.
	EXPECT_FALSE(tagManager.LineHasID(0, -1));
	// More IDs are an ext key.
	LineWith("Yelk", {"moreids = \"3\";"});
	EXPECT_FALSE(tagManager.LineHasID(0, 3));
	// Reading stops at the first text that is no number.
	LineWith("Vavoom", {"moreids = \"5 x 6\";"});
	EXPECT_TRUE(tagManager.LineHasID(0, 5));
	EXPECT_FALSE(tagManager.LineHasID(0, 6));
}

TEST_F(LineBlockTest, SideReferences)
{
	// The room's lines name their sidedefs; line 0 uses sidedef 0.
	line_t ld = LineWith("Quorvane", {"sidefront = 2;", "sideback = 3;"});
	EXPECT_EQ(ld.sidedef[0]->Index, 2);
	EXPECT_EQ(ld.sidedef[1]->Index, 3);
	EXPECT_EQ(Output, "");
	// No front side at all: sidedef 0, with a message.
	ld = LineWith("Quorvane", {"sidefront = -1;"});
	// The message is printed, and the line then falls back to sidedef 0 with no back side.
	EXPECT_NE(Output.find("Line 0 has no first side.\n"), std::string::npos) << Output;
	ASSERT_NE(ld.sidedef[0], nullptr);
	EXPECT_EQ(ld.sidedef[0]->Index, 0);
	EXPECT_EQ(ld.sidedef[1], nullptr);
	ld = LineWith("Quorvane", {"sidefront = 0;"});
	EXPECT_EQ(Output, "");
	EXPECT_EQ(ld.sidedef[0]->Index, 0);
}

TEST_F(LineBlockTest, TranslucentAndTransparentMarks)
{
	const struct Case
	{
		const char *ns;
		std::vector<std::string> lines;
		double alpha;
	} cases[] = {
		{"Quorvane", {"translucent = true;"}, 0.75},
		{"Quorvane", {"transparent = true;"}, 0.25},
		{"Quorvane", {"translucent = true;", "transparent = true;"}, 0.75},
		{"Quorvane", {"translucent = true;", "alpha = 0.5;"}, 0.5},
		{"Quorvane", {"transparent = true;", "alpha = 1.0;"}, 0.25},
		{"Quorvane", {"alpha = 0.3;"}, 0.3},
		{"Calvur", {"translucent = true;"}, 0.75},
		{"Yelk", {"translucent = true;"}, 1.0},
		// Alpha is an ext key.
		{"Calvur", {"alpha = 0.5;"}, 1.0},
	};
	for (const Case &c : cases)
	{
		line_t ld = LineWith(c.ns, c.lines);
		// Translucent gives 0.75 and transparent 0.25, and translucent wins when both are set. An
		// explicit alpha replaces the translucent value, but next to transparent an alpha of 1.0
		// still leaves 0.25. Under Yelk the key is ignored, so alpha stays 1.0.
		EXPECT_EQ(ld.alpha, c.alpha) << c.ns << " " << c.lines[0];
	}
}

TEST_F(LineBlockTest, PassUseMovesPlayerUseThrough)
{
	line_t ld = LineWith("Quorvane", {"playeruse = true;", "monstercross = true;", "passuse = true;"});
	// Passuse turns player use into use-through, and the other activation bits are kept.
	EXPECT_EQ(ld.activation, uint32_t(SPAC_UseThrough | SPAC_MCross));
	// Without player use nothing changes.
	ld = LineWith("Quorvane", {"playercross = true;", "passuse = true;"});
	EXPECT_EQ(ld.activation, uint32_t(SPAC_Cross));
	// Under Yelk the activation comes from the translator.
	ld = LineWith("Yelk", {"special = 2;", "passuse = true;"});
	EXPECT_EQ(ld.activation, uint32_t(SPAC_UseThrough));
	ld = LineWith("Orsek", {"playeruse = true;", "passuse = true;"});
	// Under Orsek the passuse key is ignored.
	EXPECT_EQ(ld.activation, uint32_t(SPAC_Use));
}

TEST_F(LineBlockTest, RenderStyle)
{
	line_t ld = LineWith("Quorvane", {"renderstyle = \"ADD\";"});
	// The value is matched without regard to case, and the last renderstyle key wins.
	EXPECT_EQ(ld.flags & ML_ADDTRANS, uint32_t(ML_ADDTRANS));
	EXPECT_EQ(Output, "");
	ld = LineWith("Quorvane", {"renderstyle = \"add\";", "renderstyle = \"Translucent\";"});
	EXPECT_EQ(ld.flags & ML_ADDTRANS, 0u);
	ld = LineWith("Yelk", {"renderstyle = \"add\";"});
	EXPECT_EQ(ld.flags & ML_ADDTRANS, 0u);
	EXPECT_EQ(Output, "");
	ld = LineWith("Vavoom", {"renderstyle = \"subtract\";"});
	EXPECT_EQ(ld.flags & ML_ADDTRANS, 0u);
	// An unknown value is reported by name, followed by an empty line.
	EXPECT_TRUE(Contains(Output, "Unknown value \"subtract\" for 'renderstyle'\n\n")) << Output;
}

TEST_F(LineBlockTest, LockNumberAndArguments)
{
	line_t ld = LineWith("Quorvane", {"locknumber = 3;", "special = 12;", "arg1 = 16;", "arg4 = -2;"});
	EXPECT_EQ(ld.locknumber, 3);
	EXPECT_EQ(ld.special, 12);
	EXPECT_EQ(ld.args[1], 16);
	EXPECT_EQ(ld.args[4], -2);
	ld = LineWith("Orsek", {"locknumber = 3;"});
	// Under Orsek the locknumber key is ignored and the lock stays 0.
	EXPECT_EQ(ld.locknumber, 0);
}

TEST_F(LineBlockTest, ArgumentStrings)
{
	line_t ld = LineWith("Quorvane", {"special = 80;", "arg0str = \"lineScript\";"});
	// A string argument is stored as the negated index of its name.
	EXPECT_EQ(ld.args[0], -FName("lineScript").GetIndex());
	ld = LineWith("Quorvane", {"special = 178;", "arg1str = \"Shot\";"});
	EXPECT_EQ(ld.args[1], -FName("Shot").GetIndex());
	ld = LineWith("Quorvane", {"special = 12;", "arg0 = 2;", "arg0str = \"lineScript\";"});
	// With special 12, the string does not replace the numeric arg0 of 2; in the translated
	// namespace the argument stays 0.
	EXPECT_EQ(ld.args[0], 2);
	ld = LineWith("QuorvaneTranslated", {"arg0str = \"lineScript\";"});
	EXPECT_EQ(ld.args[0], 0);
}

TEST_F(LineBlockTest, ImpassibleMiddleTextureWantsASolidOne)
{
	LineWith("Quorvane", {"midtex3dimpassible = true;"});
	// The impassible flag alone prints this message; adding midtex3d silences it.
	EXPECT_NE(Output.find("Line 0 has midtex3dimpassible without midtex3d.\n"), std::string::npos) << Output;
	LineWith("Quorvane", {"midtex3dimpassible = true;", "midtex3d = true;"});
	EXPECT_EQ(Output, "");
}

TEST_F(LineBlockTest, LevelOptionsPresetTheLineFlags)
{
	const struct Case
	{
		uint32_t levelflag;
		uint32_t lineflag;
	} cases[] = {
		{LEVEL2_CLIPMIDTEX, ML_CLIP_MIDTEX},
		{LEVEL2_WRAPMIDTEX, ML_WRAP_MIDTEX},
		{LEVEL2_CHECKSWITCHRANGE, ML_CHECKSWITCHRANGE},
	};
	for (const Case &c : cases)
	{
		for (const char *ns : {"Yelk", "Quorvane"})
		{
			// The level flag is set before parsing, so the flag appears on the line even when no
			// key is given, in both Yelk and Quorvane.
			level.flags2 = c.levelflag;
			line_t ld = LineWith(ns, {});
			EXPECT_EQ(ld.flags, 0x1 | c.lineflag) << ns << " " << c.levelflag;
			// A key may still clear it where the namespace has the key.
			ld = LineWith("Quorvane", {"clipmidtex = false;", "wrapmidtex = false;", "checkswitchrange = false;"});
			EXPECT_EQ(ld.flags, 0x1u) << c.levelflag;
		}
	}
	// The level flags are global, so they are cleared here to keep them out of later tests.
	level.flags2 = 0;
}

TEST_F(LineBlockTest, UnknownKeysAreIgnoredSilently)
{
	line_t ld = LineWith("Quorvane", {"mystery = 5;", "colour = \"red\";", "nested = true;"});
	EXPECT_EQ(Output, "");
	// Unknown keys print nothing and change no flag; only the walls' blocking bit is left.
	EXPECT_EQ(ld.flags, 0x1u);
}

} // namespace
