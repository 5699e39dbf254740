// The game information: its empty start, the gameinfo block of MAPINFO
// lumps key by key, the finale pages and what scripts see of it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/i_error.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Finds the registered field record whose class name and field name both match by walking every
// record pointer from FRegHead up to, but not including, FRegTail. The first match wins, and
// nullptr means no record matched, so a caller must check the result before reading FieldOffset.
const FieldDesc *GameInfoFieldRecord(const char *classname, const char *field)
{
	for (const FieldDesc *const *desc = FRegHead; desc < FRegTail; desc++)
	{
		if (strcmp((*desc)->ClassName, classname) == 0 && strcmp((*desc)->FieldName, field) == 0)
			return *desc;
	}
	return nullptr;
}

// Each test starts from a default-constructed global gameinfo and gets the process's previous
// value back afterwards. Without this, keys parsed by one test would be seen by the next test and
// by other suites in the process.
class GameInfoBlockTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// gtest runs TearDown even after a failed ASSERT ends the test body, so the saved value
		// always comes back.
		Saved = gameinfo;
		gameinfo = gameinfo_t();
	}
	void TearDown() override { gameinfo = Saved; }

	// Reads the blocks, each "gameinfo { ... }", from a lump-like text; the
	// error text, or "" when all were read.
	static std::string Read(const char *text)
	{
		// A new parser for each call keeps scanner state from crossing calls. Only what
		// ParseGameInfo writes into the global gameinfo carries over from one Read to the next.
		FMapInfoParser parser;
		// The scanner gets the text with an explicit length, under the lump name "MAPINFO".
		parser.sc.OpenMem("MAPINFO", text, strlen(text));
		// The reader refuses gameinfo blocks in the old syntax, so the format is fixed to the new
		// one before any block is read.
		parser.format = FormatNew;
		try
		{
			// ParseGameInfo consumes its block through the closing brace. So each GetString lands
			// on the next block's keyword, or returns false at the end of the text.
			while (parser.sc.GetString())
			{
				// EXPECT is used because ASSERT can only appear in a function returning void, and
				// Read returns a string.
				EXPECT_TRUE(parser.sc.Compare("gameinfo"));
				parser.ParseGameInfo();
			}
		}
		catch (const CRecoverableError &err)
		{
			// The first error stops the reading. Keys that were already read stay set in gameinfo.
			return err.GetMessage();
		}
		return "";
	}

	gameinfo_t Saved;
};

// The fixture's reset relies on a default-constructed gameinfo_t being zero, empty or NAME_None in
// each of these fields.
TEST_F(GameInfoBlockTest, ANewObjectIsEmpty)
{
	const gameinfo_t fresh;
	EXPECT_EQ(fresh.flags, 0u);
	EXPECT_EQ(fresh.gametype, 0);
	EXPECT_TRUE(fresh.titlePage.IsEmpty());
	EXPECT_EQ(fresh.creditPages.Size(), 0u);
	EXPECT_EQ(fresh.backpacktype, NAME_None);
	EXPECT_EQ(fresh.mStatscreenFinishedFont.color, NAME_None);
	EXPECT_EQ(fresh.Armor2Percent, 0.0);
	EXPECT_EQ(fresh.border.offset, 0);
	EXPECT_TRUE(fresh.border.tl.IsEmpty());
	// OR-ing the four channels gives zero only when each of them is zero.
	EXPECT_EQ(fresh.pickupcolor.r | fresh.pickupcolor.g | fresh.pickupcolor.b | fresh.pickupcolor.a, 0);
	for (const TArray<FName> &slot : fresh.DefaultWeaponSlots)
		EXPECT_EQ(slot.Size(), 0u);
	EXPECT_FALSE(fresh.forcekillscripts);
}

// CreditPage replaces the whole list, while addcreditPage appends to it. Trace: "addcreditPage C"
// gives [C], then "CreditPage A, B" replaces it with [A, B]. The next block's "addcreditPage D"
// makes [A, B, D], which has size 3.
TEST_F(GameInfoBlockTest, PageListsReplaceOrAppend)
{
	ASSERT_EQ(Read("gameinfo { addcreditPage = \"C\" CreditPage = \"A\", \"B\" }"), "");
	ASSERT_EQ(gameinfo.creditPages.Size(), 2u);
	EXPECT_EQ(gameinfo.creditPages[0], FName("A"));
	ASSERT_EQ(Read("gameinfo { addcreditPage = \"D\" }"), "");
	ASSERT_EQ(gameinfo.creditPages.Size(), 3u);
	EXPECT_EQ(gameinfo.creditPages[2], FName("D"));

	// finalePage only replaces; the precache lists only grow.
	ASSERT_EQ(Read("gameinfo { finalePage = \"F1\", \"F2\" finalePage = \"F3\" precacheclasses = \"A\" }\n"
	               "gameinfo { precacheclasses = \"B\" precachetextures = \"T\" precachetextures = \"U\" }"),
	    "");
	// "F1", "F2" was replaced by "F3", leaving one page. The precache lists grew by one entry
	// across the two blocks (A, then B) and by one entry within a single block (T, then U).
	ASSERT_EQ(gameinfo.finalePages.Size(), 1u);
	EXPECT_EQ(gameinfo.finalePages[0], FName("F3"));
	EXPECT_EQ(gameinfo.PrecacheClasses.Size(), 2u);
	EXPECT_EQ(gameinfo.PrecacheTextures.Size(), 2u);
}

TEST_F(GameInfoBlockTest, PageNamesAreAtMostEightCharacters)
{
	// Exactly eight characters is accepted. Both credit-page keys report their error under
	// 'creditPages', while infoPage reports under 'infoPages'.
	EXPECT_EQ(Read("gameinfo { CreditPage = \"EIGHTCHR\" }"), "");
	for (const char *key : {"CreditPage", "addcreditPage"})
	{
		const std::string text = std::string("gameinfo { ") + key + " = \"NINECHARS\" }";
		const std::string error = Read(text.c_str());
		EXPECT_NE(error.find("Value for 'creditPages' can not be longer than 8 characters."), std::string::npos)
		    << error;
	}
	const std::string info = Read("gameinfo { infoPage = \"NINECHARS\" }");
	EXPECT_NE(info.find("Value for 'infoPages'"), std::string::npos) << info;
}

// One title-music value, with the music name and order expected from it.
struct GameInfoMusicCase
{
	const char *value;
	const char *music;
	int order;
};

// Only the text before a colon goes into titleMusic. A number after the colon becomes titleOrder,
// and a missing or non-numeric order leaves 0. For example, "SONG:x" gives SONG with order 0.
TEST_F(GameInfoBlockTest, MusicTakesTheOrderAfterTheColon)
{
	const GameInfoMusicCase cases[] = {
	    {"SONG:7", "SONG", 7},
	    {"SONG", "SONG", 0},
	    {"SONG:x", "SONG", 0},
	};
	for (const GameInfoMusicCase &c : cases)
	{
		// Labels any failure inside this iteration with the value being tried.
		SCOPED_TRACE(c.value);
		const std::string text = std::string("gameinfo { titleMusic = \"") + c.value + "\" }";
		ASSERT_EQ(Read(text.c_str()), "");
		EXPECT_EQ(gameinfo.titleMusic, FString(c.music));
		EXPECT_EQ(gameinfo.titleOrder, c.order);
	}
}

TEST_F(GameInfoBlockTest, AWeaponSlotReplacesItsOwnListOnly)
{
	// Each weaponslot key replaces only the list at its own index. Slot 3 holds A, B and then C,
	// D, so it ends as [C, D], while slot 2 keeps [Two]. The unquoted D is accepted as a name.
	ASSERT_EQ(Read("gameinfo { weaponslot = 2, \"Two\" weaponslot = 3, \"A\", \"B\" weaponslot = 3, \"C\", D }"), "");
	ASSERT_EQ(gameinfo.DefaultWeaponSlots[3].Size(), 2u);
	EXPECT_EQ(gameinfo.DefaultWeaponSlots[3][0], FName("C"));
	EXPECT_EQ(gameinfo.DefaultWeaponSlots[3][1], FName("D"));
	ASSERT_EQ(gameinfo.DefaultWeaponSlots[2].Size(), 1u);

	// Index 10 lies outside the range 0 to 9 that the message gives.
	const std::string range = Read("gameinfo { weaponslot = 10, \"A\" }");
	EXPECT_NE(range.find("Weapon slot index must be in range [0..9].\n"), std::string::npos) << range;
	// A slot index with no class names after it is an error.
	EXPECT_NE(Read("gameinfo { weaponslot = 3 }"), "");
}

TEST_F(GameInfoBlockTest, BordersByNameOrPieceByPiece)
{
	// A border can be given as an unquoted keyword naming a predefined border, which fills in the
	// offset, the size and all eight pieces.
	ASSERT_EQ(Read("gameinfo { border = valtrinborder }"), "");
	EXPECT_EQ(gameinfo.border.offset, 4);
	EXPECT_EQ(gameinfo.border.size, 16);
	EXPECT_EQ(gameinfo.border.tl, FString("bordtl"));
	EXPECT_EQ(gameinfo.border.br, FString("bordbr"));

	// The piece-by-piece form takes the offset, the size, then eight piece names.
	ASSERT_EQ(Read("gameinfo { border = 1, 2, \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\" }"), "");
	const FGameBorder &b = gameinfo.border;
	EXPECT_EQ(b.offset, 1);
	EXPECT_EQ(b.size, 2);
	// The concatenation follows the field order tr, t, tl, r, l, br, b, bl. Matching "abcdefgh"
	// therefore shows that the eight values are assigned in that order.
	const std::string pieces = std::string(b.tr.GetChars()) + b.t.GetChars() + b.tl.GetChars() + b.r.GetChars() +
	                           b.l.GetChars() + b.br.GetChars() + b.b.GetChars() + b.bl.GetChars();
	EXPECT_EQ(pieces, "abcdefgh");

	// The quoted form of a known border name is refused, and an unknown unquoted identifier is
	// reported as an unknown keyword.
	EXPECT_NE(Read("gameinfo { border = \"ValtrinBorder\" }"), "");
	const std::string unknown = Read("gameinfo { border = SquareBorder }");
	EXPECT_NE(unknown.find("Unknown keyword 'SquareBorder'"), std::string::npos) << unknown;
}

TEST_F(GameInfoBlockTest, ArmorIconsArrowsAndFonts)
{
	// Non-default values are preset, so the test can tell that the one-value form of armoricons
	// leaves the second icon and its percentage untouched.
	gameinfo.Armor2Percent = 0.25;
	gameinfo.ArmorIcon2 = "OLD";
	ASSERT_EQ(Read("gameinfo { armoricons = \"X\" }"), "");
	EXPECT_EQ(gameinfo.ArmorIcon1, FString("X"));
	EXPECT_EQ(gameinfo.Armor2Percent, 0.25);
	EXPECT_EQ(gameinfo.ArmorIcon2, FString("OLD"));
	ASSERT_EQ(Read("gameinfo { armoricons = \"X\", 0.5, \"Y\" }"), "");
	EXPECT_EQ(gameinfo.Armor2Percent, 0.5);
	EXPECT_EQ(gameinfo.ArmorIcon2, FString("Y"));
	// A percentage of 1 is refused, while 0.5 is accepted.
	EXPECT_NE(Read("gameinfo { armoricons = \"X\", 1, \"Y\" }"), "");

	// The second maparrow value goes into cheatmaparrow. Giving only one value clears it again.
	ASSERT_EQ(Read("gameinfo { maparrow = \"A\", \"B\" }"), "");
	EXPECT_EQ(gameinfo.cheatmaparrow, FString("B"));
	ASSERT_EQ(Read("gameinfo { maparrow = \"A\" }"), "");
	EXPECT_TRUE(gameinfo.cheatmaparrow.IsEmpty());

	// statscreen_finishedpatch replaces the finished font given before it, and its colour becomes
	// NAME_Null instead of "Red". The entering font, given without a colour, keeps NAME_None.
	ASSERT_EQ(Read("gameinfo { statscreen_finishedfont = \"F\", \"Red\" statscreen_finishedpatch = \"P\" "
	               "statscreen_enteringfont = \"E\" }"),
	    "");
	EXPECT_EQ(gameinfo.mStatscreenFinishedFont.fontname, FName("P"));
	EXPECT_EQ(gameinfo.mStatscreenFinishedFont.color, NAME_Null);
	EXPECT_EQ(gameinfo.mStatscreenEnteringFont.color, NAME_None);
}

TEST_F(GameInfoBlockTest, ValueFormsAndErrors)
{
	// Key names match in any case (TITLEPAGE). The block also covers booleans, floats, the MAXINT
	// word, colours written as space-separated hex components or as "#RRGGBB", names, and an
	// unknown key with a list of comma-separated values.
	ASSERT_EQ(Read("gameinfo { TITLEPAGE = \"T\" intermissioncounter = true telefogheight = 12.5 "
	               "defKickback = MAXINT pickupcolor = \"ff 80 00\" dimcolor = \"#0000FF\" "
	               "backpacktype = \"Pack\" unknownkey = \"a\", 2, \"c\" gibfactor = 0.75 }"),
	    "");
	EXPECT_EQ(gameinfo.titlePage, FString("T"));
	EXPECT_TRUE(gameinfo.intermissioncounter);
	EXPECT_EQ(gameinfo.telefogheight, 12.5);
	// MAXINT is read as 2147483647, the largest 32-bit signed int.
	EXPECT_EQ(gameinfo.defKickback, 2147483647);
	EXPECT_EQ(gameinfo.pickupcolor.r, 0xFF);
	EXPECT_EQ(gameinfo.pickupcolor.g, 0x80);
	EXPECT_EQ(gameinfo.pickupcolor.b, 0x00);
	EXPECT_EQ(gameinfo.dimcolor.b, 0xFF);
	EXPECT_EQ(gameinfo.backpacktype, FName("Pack"));
	// The unknown key's three values were skipped whole.
	EXPECT_EQ(gameinfo.gibfactor, 0.75);

	// A boolean key refuses "yes" with an error of the form "Expected ... instead.".
	const std::string yes = Read("gameinfo { swapmenu = yes }");
	EXPECT_NE(yes.find("Expected "), std::string::npos) << yes;
	EXPECT_NE(yes.find(" instead."), std::string::npos) << yes;

	// What came before an error stays set.
	EXPECT_NE(Read("gameinfo { chatSound = \"beep\" weaponslot = 12, \"A\" }"), "");
	EXPECT_EQ(gameinfo.chatSound, FString("beep"));
}

// A colour name is resolved through an X11R6RGB lump. Here the temporary WAD maps "skyish" to 64
// 128 255, and the line beginning with '!' is not taken as a colour.
TEST_F(GameInfoBlockTest, AColourNameResolvesThroughTheColourTable)
{
	TempDir dir;
	TArray<FString> names;
	names.Push(FString(WriteArchive(dir, "colors.wad",
	    WadBuilder().Lump("X11R6RGB", TextBytes("! the engine's colours\n 64 128 255\t\tskyish\n")).Build())
	                       .c_str()));
	Wads.InitMultipleFiles(names);
	const std::string error = Read("gameinfo { dimcolor = \"skyish\" }");
	// The WAD is unloaded before any ASSERT, because a failing ASSERT returns at once and would
	// leave the file loaded for later tests.
	Wads.DeleteAll();
	ASSERT_EQ(error, "");
	EXPECT_EQ(gameinfo.dimcolor.r, 64);
	EXPECT_EQ(gameinfo.dimcolor.g, 128);
	EXPECT_EQ(gameinfo.dimcolor.b, 255);
}

// With no pages, GetFinalePage returns "-NOFLAT-". Numbers 1 to the list's size pick that page
// (1-based), while 0 and numbers past the end fall back to the first page.
TEST_F(GameInfoBlockTest, FinalePagesByNumber)
{
	EXPECT_STREQ(gameinfo.GetFinalePage(1), "-NOFLAT-");
	ASSERT_EQ(Read("gameinfo { finalePage = \"P1\", \"P2\" }"), "");
	EXPECT_STREQ(gameinfo.GetFinalePage(2), "P2");
	EXPECT_STREQ(gameinfo.GetFinalePage(1), "P1");
	EXPECT_STREQ(gameinfo.GetFinalePage(0), "P1");
	EXPECT_STREQ(gameinfo.GetFinalePage(3), "P1");
}

// Each record registered for "AGameInfoStruct" holds a byte offset into the process-wide gameinfo.
// Reading at that offset with the field's type yields the values just stored, and exactly 12
// records belong to that class.
TEST_F(GameInfoBlockTest, ScriptsSeeTwelveFieldsOverTheProcessWideObject)
{
	gameinfo.gametype = GAME_Orsek;
	gameinfo.gibfactor = 0.5;
	auto *gametype = GameInfoFieldRecord("AGameInfoStruct", "gametype");
	auto *gibfactor = GameInfoFieldRecord("AGameInfoStruct", "gibfactor");
	ASSERT_NE(gametype, nullptr);
	ASSERT_NE(gibfactor, nullptr);
	// The offsets are counted in bytes from the object's start, hence the char pointer.
	const char *base = reinterpret_cast<const char *>(&gameinfo);
	EXPECT_EQ(*reinterpret_cast<const int32_t *>(base + gametype->FieldOffset), GAME_Orsek);
	EXPECT_EQ(*reinterpret_cast<const double *>(base + gibfactor->FieldOffset), 0.5);
	int count = 0;
	for (const FieldDesc *const *desc = FRegHead; desc < FRegTail; desc++)
	{
		if (strcmp((*desc)->ClassName, "AGameInfoStruct") == 0)
			count++;
	}
	EXPECT_EQ(count, 12);
}

} // namespace
