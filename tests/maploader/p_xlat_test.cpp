// Line, sector and teleport translation through a small translator.

#include <string>

#include "maploader/p_xlat.h"
#include "maploader/r_defs.h"
#include "objects/dobjgc.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "support/state_table_driver.h"
#include "xlat_testing.h"

namespace
{

// Binary flag bits: 0 and 1 map to engine bits, 2 passes activations
// through, 3 and 4 set translucency, 5 is the secret bit, 8 masks bit 0 away.
const char *const LineTranslator = R"(
lineflag 0 = 1;
lineflag 1 = 0x40000;
lineflag 2 = -1;
lineflag 3 = -2;
lineflag 4 = -3;
lineflag 5 = 0x20;
lineflag 8 & 0xFE;

1 = 0, Door_Raise (tag, 16, 150)
2 = 1, Door_Raise (tag, 16, 150)
3 = 2, Door_Raise (tag)
4 = 0x0E, Door_Raise (tag)
5 = 0x06, Door_Raise (tag)
6 = 0x12, Door_Raise (tag)
7 = 0x10, Door_Raise (tag)
8 = 0x20, Door_Raise (tag)
9 = 0, Floor_LowerByValue (tag + 1, tag / 0, lineid * 2, 7 - tag)
10 = 0, Exit_Normal (5, 6, 7, 8, 9)

[Generic_Door] (0x3C00, 0x3FFF) { flags |= 0x20 [0x20: 0x10] arg3 = 0x18 [0x08: 5, 0x18: 6, 0x18: 7] arg4 |= 3 }
[8] (0x3C00, 0x3CFF) { }
[10] (0x4000, 0x40FF) { arg2 = 0x80 [0x80: 9] flags = 0x40 [0x40: 0x3F] }
)";

// The expected outcome of one translation. alpha defaults to 1, so only the translucency cases
// need to give it.
struct LineResult
{
	int special;
	// Expected args in the engine line's order; entries a case leaves out are zero.
	int args[5];
	uint32_t flags;
	uint32_t activation;
	double alpha = 1;
};

// The activation written before translating. A case that expects it back shows that the translator
// did not set an activation.
constexpr uint32_t Untouched = 0xABC;

// Fixture for binary line translation: SetUp loads LineTranslator once, and Translate runs one
// record through P_TranslateLineDef.
class LineTranslationTest : public XlatTestBase
{
protected:
	void SetUp() override
	{
		XlatTestBase::SetUp();
		// The division is found once when the rule is read, and again on
		// every translation.
		ASSERT_EQ(Translator(LineTranslator), "Xlat: Division by 0 for line type 9\n");
	}

	// Builds a fresh line and a binary record from the case values and translates them. The
	// record's flags, type and tag are cast to int16_t, so a tag of 40000 arrives as 40000 - 65536
	// = -25536. A lineindex of -1 is the default for records that are not level lines.
	static line_t Translate(int linetype, int tag, int flags, int lineindex = -1)
	{
		line_t line;
		// Preset so that cases without a special can show the activation left as it was.
		line.activation = Untouched;
		line.alpha = 1;
		maplinedef_t record = {0, 1, int16_t(flags), int16_t(linetype), int16_t(tag), {0, 0xFFFF}};
		P_TranslateLineDef(&line, &record, lineindex);
		return line;
	}
};

TEST_F(LineTranslationTest, RecordsGiveTheseLines)
{
	// Type 9 traced: the tag -25536 gives tag + 1 = -25535, lineid * 2 = -51072 (lineid evaluates
	// to -25536 here), and 7 - tag = 25543. tag / 0 yields 0 and prints the division message.
	const struct Case
	{
		int linetype;
		int tag;
		int flags;
		// Range [10] traced for type 0x40FF: 0xFF & 0x80 selects 9 for args[1], and 0xFF & 0x40
		// selects 0x3F for the flags. The expected 0x7E00 shows 0x3F placed in bits 9 to 14. For
		// 0x4041, record bit 0 adds 1, giving 0x7E01.
		LineResult line;
	} cases[] = {
		// Type 0 keeps the tag and the activation.
		{0, 5, 0x3, {0, {5, 0, 0, 0, 0}, 0x40001, Untouched}},
		// The mask of bit 8 clears bit 0 although bit 0 comes first.
		{0, 5, 0x101, {0, {5, 0, 0, 0, 0}, 0, Untouched}},
		{0, 5, 0x8, {0, {5, 0, 0, 0, 0}, 0, Untouched, 0.75}},
		{0, 5, 0x10, {0, {5, 0, 0, 0, 0}, 0, Untouched, 0.25}},
		// Simple entries: activation from bits 1-3, repeat and monsters moved up.
		{1, 3, 0, {12, {3, 16, 150, 0, 0}, 0, SPAC_Cross}},
		{2, 3, 0x1, {12, {3, 16, 150, 0, 0}, 0x201, SPAC_Cross}},
		{3, 3, 0, {12, {3, 0, 0, 0, 0}, 0, SPAC_Use}},
		{3, 3, 0x4, {12, {3, 0, 0, 0, 0}, 0, SPAC_UseThrough}},
		{4, 3, 0, {12, {3, 0, 0, 0, 0}, 0, SPAC_Impact | SPAC_PCross}},
		{5, 3, 0, {12, {3, 0, 0, 0, 0}, 0, SPAC_Impact | SPAC_PCross}},
		// A secret use line may not be used by monsters; a crossed one may.
		{6, 3, 0, {12, {3, 0, 0, 0, 0}, 0x2000, SPAC_Use}},
		{6, 3, 0x20, {12, {3, 0, 0, 0, 0}, 0x20, SPAC_Use}},
		{6, 3, 0x24, {12, {3, 0, 0, 0, 0}, 0x20, SPAC_UseThrough}},
		{7, 3, 0x20, {12, {3, 0, 0, 0, 0}, 0x2020, SPAC_Cross}},
		{8, 3, 0, {12, {3, 0, 0, 0, 0}, 0x800000, SPAC_Cross}},
		// The tag is signed 16-bit.
		{9, 40000, 0, {20, {-25535, 0, -51072, 7 + 25536, 0}, 0, SPAC_Cross}},
		{10, 40000, 0, {243, {5, 6, 7, 8, 9}, 0, SPAC_Cross}},
		// No entry and no range.
		{11, 3, 0x3, {0, {0, 0, 0, 0, 0}, 0x40001, Untouched}},
		{0x3BFF, 3, 0, {0, {0, 0, 0, 0, 0}, 0, Untouched}},
		// Ranges: the first enclosing one wins; triggers from the low bits.
		{0x3C00, 3, 0, {202, {3, 0, 0, 3, 0}, 0, SPAC_Cross}},
		{0x3C39, 3, 0, {202, {3, 0, 7, 3, 0}, 0x2200, SPAC_AnyCross}},
		{0x3C0F, 3, 0, {202, {3, 0, 0x85, 3, 0}, 0x200, SPAC_Use}},
		{0x3C0F, 3, 0x4, {202, {3, 0, 0x85, 3, 0}, 0x200, SPAC_UseThrough}},
		{0x4000, 3, 0, {10, {3, 0, 0, 0, 0}, 0, SPAC_Cross}},
		{0x4002, 3, 0, {10, {3, 0, 0, 0, 0}, 0, SPAC_Use}},
		{0x4003, 3, 0, {10, {3, 0, 0, 0, 0}, 0x200, SPAC_Use}},
		{0x4004, 3, 0, {10, {3, 0, 0, 0, 0}, 0, SPAC_Impact}},
		{0x4005, 3, 0, {10, {3, 0, 0, 0, 0}, 0x200, SPAC_Impact}},
		{0x4086, 3, 0, {10, {0, 9, 0, 0, 0}, 0, SPAC_Use}},
		// A range's last line type is its own.
		{0x40FF, 3, 0, {10, {0, 9, 0, 0, 0}, 0x7E00, SPAC_Use}},
		// Selector 4 replaces bits 9 to 14 and keeps the others.
		{0x4041, 3, 0x1, {10, {3, 0, 0, 0, 0}, 0x7E01, SPAC_AnyCross}},
	};
	// Each case is translated on its own and reports its line type and flags on failure.
	for (const Case &c : cases)
	{
		std::string output;
		line_t line;
		// OutputOf captures what the translation prints, so the division message can be checked
		// for each translation.
		output = OutputOf([&] { line = Translate(c.linetype, c.tag, c.flags); });
		const std::string what = std::to_string(c.linetype) + "/" + std::to_string(c.flags);
		EXPECT_EQ(line.special, c.line.special) << what;
		for (int i = 0; i < 5; i++)
			EXPECT_EQ(line.args[i], c.line.args[i]) << what << " arg " << i;
		EXPECT_EQ(line.flags, c.line.flags) << what;
		EXPECT_EQ(line.activation, c.line.activation) << what;
		EXPECT_EQ(line.alpha, c.line.alpha) << what;
		// Only type 9 divides by zero, so every other case must print nothing.
		EXPECT_EQ(output, c.linetype == 9 ? "Xlat: Division by 0 for line type 9\n" : "") << what;
	}
}

TEST_F(LineTranslationTest, OnlyALevelLineGetsItsTagAsID)
{
	Translate(1, 7, 0, 3);
	EXPECT_TRUE(tagManager.LineHasID(3, 7));
	Translate(1, 8, 0, -1);
	for (int line = -1; line < 5; line++)
		EXPECT_FALSE(tagManager.LineHasID(line, 8)) << line;
}

// With tag 0, (0 - 32767 - 1) * 65536 is INT32_MIN. The test expects INT32_MIN / -1 to give
// INT32_MIN and INT32_MIN % -1 to give 0, with the process still running.
TEST_F(LineTranslationTest, HostileExpressionsDoNotTrap)
{
	Translator("1 = 0, 2 ((tag - 32767 - 1) * 65536 / -1, (tag * 65536) % -1)");
	line_t line = Translate(1, 0, 0);
	EXPECT_EQ(line.args[0], INT32_MIN);
	EXPECT_EQ(line.args[1], 0);
}

// 200000 subtractions make one long left-nested chain; it must read without error and give 10 -
// 200000. The second argument, 2 * 3 - 10 / 2 = 1, checks that * and / bind tighter than -.
TEST_F(LineTranslationTest, ALongChainIsEvaluatedWithoutDeepRecursion)
{
	std::string chain = "tag";
	for (int i = 0; i < 200000; i++)
		chain += " - 1";
	EXPECT_EQ(Translator("1 = 0, 2 (" + chain + ", 2 * 3 - tag / 2)"), "");
	line_t line = Translate(1, 10, 0);
	EXPECT_EQ(line.args[0], 10 - 200000);
	EXPECT_EQ(line.args[1], 6 - 5);
}

class SectorTranslationTest : public XlatTestBase
{
};

TEST_F(SectorTranslationTest, TypesGiveTheseSpecials)
{
	ASSERT_EQ(Translator("sector 1 = 65;\n"
	                     "sector 2 = 66 nobitmask;\n"
	                     "sector 4 = 70;\n"
	                     "sector bitmask 0x3000;\n"
	                     "sector bitmask 0x60;\n"
	                     "sector bitmask 0x80 clear;\n"
	                     "sector bitmask 0x300 <<= 2;\n"
	                     "sector bitmask 0xC00 >>= 3;\n"
	                     "sector bitmask 0x1000 clear;\n"),
	    "");
	// Traced: 1 | 0x100 keeps 65 and moves 0x100 through the <<= 2 mask to 0x400, while 1 | 0x800
	// moves 0x800 through >>= 3 to 0x100. Bits in no mask, such as 0x8000, pass through unchanged.
	const struct Case
	{
		int type;
		int special;
	} cases[] = {
		{1, 65},
		{2, 66},
		{3, 0},
		{1 | 0x20, 65 | 0x20},
		// A refused extra bit leaves only the extra bits.
		{2 | 0x20, 0x20},
		// Cleared bits count as none.
		{1 | 0x80, 65},
		{2 | 0x80, 66},
		{1 | 0x100, 65 | 0x400},
		{1 | 0x800, 65 | 0x100},
		// The last mask defined is applied first.
		{0x3000, 0x2000},
		{0x8000, 0x8000},
		{0x8000 | 0x100, 0x8000 | 0x400},
	};
	for (const Case &c : cases)
		EXPECT_EQ(P_TranslateSectorSpecial(c.type), c.special) << c.type;
}

// 0x80000000 shifted right by 4 keeps its sign and becomes 0xF8000000; bit 0, outside the mask,
// stays set, giving 0xF8000001.
TEST_F(SectorTranslationTest, RightShiftsKeepTheSign)
{
	Translator("sector bitmask 0x80000000 >>= 4;");
	EXPECT_EQ(P_TranslateSectorSpecial(int(0x80000001)), int(0xF8000001));
}

class TeleportTranslationTest : public XlatTestBase
{
protected:
	void SetUp() override
	{
		XlatTestBase::SetUp();
		EnsureActorClasses();
		level.sectors.Resize(2);
		for (int i = 0; i < 2; i++)
			level.sectors[i].sectornum = i;
		tagManager.AddSectorTag(0, 5);
		level.lines.Resize(5);
		SetLine(0, 70, 0, 0);
		SetLine(1, 39, 0, 0);
		SetLine(2, 71, 9, 0);
		SetLine(3, 70, 4, 0);
		SetLine(4, 71, 0, 6);
	}

	void TearDown() override
	{
		// Destroying the spawned actors and collecting them before the lines are cleared keeps one
		// test's actors from reaching the next.
		DThinker::DestroyAllThinkers();
		GC::FullGC();
		level.lines.Clear();
		XlatTestBase::TearDown();
	}

	static void SetLine(int i, int special, int arg1, int arg2)
	{
		// Resets the whole line before setting the special and arguments, so nothing from an
		// earlier test remains.
		level.lines[i] = line_t();
		level.lines[i].special = special;
		level.lines[i].args[0] = 0;
		level.lines[i].args[1] = arg1;
		level.lines[i].args[2] = arg2;
	}

	// The destination class is made once, and a subclass of it.
	static PClassActor *DestClass()
	{
		static PClassActor *cls = static_cast<PClassActor *>(
		    RootActorClass()->CreateDerivedClass(FName("TeleportDest"), RootActorClass()->Size));
		return cls;
	}

	static PClassActor *DerivedDestClass()
	{
		// Both classes are function-local statics, created on first call and shared by every later
		// test. This initializer calls DestClass first, so the parent always exists before it.
		static PClassActor *cls = NewActorClass(DestClass(), "Destination");
		return cls;
	}

	// Creates an actor of the class and points it at the sector; nothing else about it is set.
	static AActor *Spawn(PClassActor *cls, int sector)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->Sector = &level.sectors[sector];
		return actor;
	}

	// args[0] of every level line, in order: the slot the teleport translation writes.
	static std::vector<int> FirstArgs()
	{
		std::vector<int> args;
		for (const line_t &line : level.lines)
			args.push_back(line.args[0]);
		return args;
	}
};

// The destination in tagged sector 0 keeps tid 0. The subclass instance in untagged sector 1 gets
// tid 1 and enters the TID hash, and the lines show args[0] set to 1.
TEST_F(TeleportTranslationTest, AnUntaggedDestinationBecomesThingOne)
{
	AActor *tagged = Spawn(DestClass(), 0);
	AActor *untagged = Spawn(DerivedDestClass(), 1);
	P_TranslateTeleportThings();
	EXPECT_EQ(tagged->tid, 0);
	EXPECT_EQ(untagged->tid, 1);
	EXPECT_EQ(AActor::TIDHash[1], untagged);
	EXPECT_EQ(FirstArgs(), (std::vector<int>{1, 1, 1, 0, 0}));
}

// A root-class actor is not a destination, so with only the tagged one present no tid and no line
// changes.
TEST_F(TeleportTranslationTest, WithoutAnUntaggedDestinationNothingChanges)
{
	AActor *tagged = Spawn(DestClass(), 0);
	AActor *other = Spawn(RootActorClass(), 1);
	P_TranslateTeleportThings();
	EXPECT_EQ(tagged->tid, 0);
	EXPECT_EQ(other->tid, 0);
	EXPECT_EQ(FirstArgs(), (std::vector<int>{0, 0, 0, 0, 0}));
}

} // namespace
