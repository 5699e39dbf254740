/*
 * Checks how FRemapTable builds palette translations, both from translation strings and from
 * direct AddIndexRange, AddColorRange, AddColourisation, AddTint and AddDesaturation calls. It
 * also covers copying, equality, the native palette copy, storing tables in the global
 * translationtables lists, blood tables, the standard tables made at start-up, per-game colour
 * swaps and lookup of translations by name. Every test starts from a palette with black at 0 and
 * white at 255, shared by GPalette and ColorMatcher, and from an identity Table. TearDown frees
 * the global lists and resets gametype and the matcher, so global state does not leak from one
 * test into the next.
 */
#include "video/r_translate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "video/gi.h"
#include "video/v_native.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

class TranslationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PaletteBytes pal = DistinctPalette();
		SetColor(pal, 0, {0, 0, 0});
		SetColor(pal, 255, {255, 255, 255});
		GPalette.SetPalette(pal.data());
		// The matcher gets the same colours the tables read, so ColorMatcher.Pick in a test gives
		// the same index the translation code chose.
		ColorMatcher.SetPalette(GPalette.Colors);
		Table.MakeIdentity();
	}
	void TearDown() override
	{
		// Empties every kind list; StoreTranslation, CreateBloodTranslation and
		// R_InitTranslationTables in the tests below all add to these global lists.
		R_DeinitTranslationTables();
		gameinfo.gametype = 0;
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	// Packs alpha into the top byte so comparisons also check alpha, e.g. a=255, r=1, g=2, b=3
	// gives 0xFF010203.
	static uint32_t Value(PalEntry c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
	// Expected entry for a slot that copies the colour of palette index `index`: slot 0 has alpha
	// 0 and every other slot has alpha 255, e.g. Opaque(37, 0) is colour 37 with alpha 0.
	static uint32_t Opaque(int index, int slot)
	{
		PalEntry c = GPalette.Colors[index];
		c.a = slot == 0 ? 0 : 255;
		return Value(c);
	}
	// Same alpha rule as Opaque, for an explicit colour instead of a palette index.
	static uint32_t Rgb(int r, int g, int b, int slot) { return uint32_t(slot == 0 ? 0 : 255) << 24 | r << 16 | g << 8 | b; }

	FRemapTable Table;
};

// Counts Update calls and its own destruction through counters the test owns, so a test can see
// whether a table kept, refreshed or deleted its native copy.
struct FakeNative : FNativePalette
{
	FakeNative(int *updates, int *deaths) : Updates(updates), Deaths(deaths) {}
	~FakeNative() override { ++*Deaths; }
	bool Update() override
	{
		++*Updates;
		return true;
	}
	int *Updates;
	int *Deaths;
};

} // namespace

TEST_F(TranslationTest, IndexRangesReverseAndRoundHalvesUp)
{
	ASSERT_TRUE(Table.AddToTranslation("0:255=255:0"));
	for (int i = 0; i < 256; i++)
	{
		EXPECT_EQ(Table.Remap[i], 255 - i);
		EXPECT_EQ(Value(Table.Palette[i]), Opaque(255 - i, i)) << i;
	}
	// Steps of one half: 0, 0.5 and 1 round to 0, 1 and 1.
	ASSERT_TRUE(Table.AddToTranslation("10:12=0:1"));
	EXPECT_EQ(Table.Remap[10], 0);
	EXPECT_EQ(Table.Remap[11], 1);
	EXPECT_EQ(Table.Remap[12], 1);
	// A descending range is the same as the ascending one with the targets
	// swapped.
	FRemapTable other;
	other.MakeIdentity();
	// Both calls cover indices 30..40, which is why the comparison below spans 11 bytes.
	ASSERT_TRUE(other.AddIndexRange(40, 30, 100, 80));
	ASSERT_TRUE(Table.AddIndexRange(30, 40, 80, 100));
	EXPECT_EQ(memcmp(other.Remap + 30, Table.Remap + 30, 11), 0);
}

TEST_F(TranslationTest, OperationsWriteTheSlotThatImagesDrawWith)
{
	// Images draw colour 0 with index 37, so a range that names index 0
	// lands in slot 37; slot 0 keeps an alpha of 0.
	GPalette.DrawRemap[0] = 37;
	GPalette.DrawRemap[37] = 0;
	// The range names index 0, so DrawRemap sends it to slot 37 and slot 0 is left alone.
	ASSERT_TRUE(Table.AddIndexRange(0, 0, 5, 5));
	EXPECT_EQ(Table.Remap[37], 5);
	EXPECT_EQ(Table.Remap[0], 0);
	// Index 37 draws through slot 0, so slot 0 takes colour 37 but keeps its alpha of 0.
	ASSERT_TRUE(Table.AddIndexRange(37, 37, 0, 0));
	EXPECT_EQ(Table.Remap[0], 37);
	EXPECT_EQ(Value(Table.Palette[0]), Opaque(37, 0));
	ASSERT_TRUE(Table.AddColorRange(0, 0, 10, 20, 30, 0, 0, 0));
	EXPECT_EQ(Value(Table.Palette[37]), Rgb(10, 20, 30, 37));
}

TEST_F(TranslationTest, ColourRangesRunToTheirEndColour)
{
	// Sixteen entries fade from red to black; index 120 is step 8 of 15, so red is int(255 * 7 /
	// 15) = 119.
	ASSERT_TRUE(Table.AddToTranslation("112:127=[255,0,0]:[0,0,0]"));
	EXPECT_EQ(Value(Table.Palette[112]), Rgb(255, 0, 0, 112));
	EXPECT_EQ(Value(Table.Palette[120]), Rgb(119, 0, 0, 120));
	EXPECT_EQ(Value(Table.Palette[127]), Rgb(0, 0, 0, 127));
	for (int i = 112; i <= 127; i++)
	{
		const PalEntry c = Table.Palette[i];
		// Each Remap entry is the palette index nearest to the colour computed for that slot.
		EXPECT_EQ(Table.Remap[i], ColorMatcher.Pick(c.r, c.g, c.b)) << i;
	}
	// A one-index range takes its start colour and leaves the next index untouched.
	ASSERT_TRUE(Table.AddToTranslation("1:1=[10,20,30]:[0,0,0]"));
	EXPECT_EQ(Value(Table.Palette[1]), Rgb(10, 20, 30, 1));
	EXPECT_EQ(Table.Remap[2], 2);

	FRemapTable down;
	ASSERT_TRUE(down.AddToTranslation("20:10=[0,0,0]:[100,50,200]"));
	ASSERT_TRUE(Table.AddToTranslation("10:20=[100,50,200]:[0,0,0]"));
	EXPECT_EQ(memcmp(down.Palette + 10, Table.Palette + 10, 11 * sizeof(PalEntry)), 0);
}

TEST_F(TranslationTest, ColourisationAndTintLeaveTheirEndIndex)
{
	FRemapTable identity;
	identity.MakeIdentity();
	// Colourisation scales the luminance (weights 0.299, 0.587, 0.114) by the given colour; index
	// 255 is the end of the range and stays unchanged.
	ASSERT_TRUE(Table.AddToTranslation("0:255=#[255,255,255]"));
	EXPECT_EQ(Value(Table.Palette[255]), Value(identity.Palette[255]));
	EXPECT_EQ(Table.Remap[255], 255);
	const PalEntry c = GPalette.Colors[100];
	const double grey = (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255;
	const int level = int(255 * grey);
	EXPECT_EQ(Value(Table.Palette[100]), Rgb(level, level, level, 100));

	Table.MakeIdentity();
	// A tint of 50 moves each channel half way to red; index 255 again stays identity.
	ASSERT_TRUE(Table.AddToTranslation("0:255=@50[255,0,0]"));
	EXPECT_EQ(Value(Table.Palette[255]), Value(identity.Palette[255]));
	EXPECT_EQ(Value(Table.Palette[100]), Rgb(int(0.5f * c.r + 0.5f * 255), int(0.5f * c.g), int(0.5f * c.b), 100));
	// A start not below the end changes nothing.
	FRemapTable before = Table;
	// Start equal to end (tint) and start above end (colourisation) both return true and leave the
	// table as it was.
	ASSERT_TRUE(Table.AddTint(20, 20, 0, 0, 0, 100));
	ASSERT_TRUE(Table.AddColourisation(30, 10, 0, 0, 0));
	EXPECT_EQ(memcmp(before.Remap, Table.Remap, 256), 0);
	EXPECT_TRUE(before == Table);
}

TEST_F(TranslationTest, TintAmountsBeyondAHundredPerCentStayInTheChannel)
{
	// Scripts pass any amount and colour: the mix is held at each channel's ends.
	GPalette.Colors[100] = PalEntry{120, 80, 40, 255};
	// Confirms that brace order puts red third, so the cases below can be read as r=40, g=80,
	// b=120.
	ASSERT_EQ(GPalette.Colors[100].r, 40);
	struct Case
	{
		int r, g, b, amount;
		int wr, wg, wb;
	};
	// Worked case for amount 50: r = 40 + (255 - 40) / 2 = 147, g = 80 / 2 = 40, b = 120 / 2 = 60.
	// Huge or negative amounts and out-of-range colours push a channel past its end, where it is
	// held at 0 or 255.
	const Case cases[] = {
		{255, 0, 0, 2000000000, 255, 0, 0},
		{0, 255, 0, -2000000000, 255, 0, 255},
		{2147483647, -2147483647 - 1, 0, 100, 255, 0, 0},
		{255, 0, 0, 200, 255, 0, 0},
		{255, 0, 0, 50, 147, 40, 60},
	};
	for (const Case &k : cases)
	{
		Table.MakeIdentity();
		// The end index 101 is left out, so only entry 100 is tinted.
		ASSERT_TRUE(Table.AddTint(100, 101, k.r, k.g, k.b, k.amount));
		EXPECT_EQ(Value(Table.Palette[100]), Rgb(k.wr, k.wg, k.wb, 100)) << k.amount;
		EXPECT_EQ(Table.Remap[100], ColorMatcher.Pick(k.wr, k.wg, k.wb)) << k.amount;
	}
}

TEST_F(TranslationTest, DesaturationMapsBrightnessOntoAGradient)
{
	// Black to factor 1 gives a plain grey from the weights 77, 143 and 37 over 256.
	ASSERT_TRUE(Table.AddToTranslation("0:255=%[0,0,0]:[1,1,1]"));
	for (int i : {0, 1, 100, 200, 255})
	{
		const PalEntry c = GPalette.Colors[i];
		const int grey = int(float(77 * c.r + 143 * c.g + 37 * c.b) * (1.f / 256.f));
		EXPECT_EQ(Value(Table.Palette[i]), Rgb(grey, grey, grey, i)) << i;
		EXPECT_EQ(Table.Remap[i], ColorMatcher.Pick(grey, grey, grey)) << i;
	}
	// Factors above 2 are 2; the result is cut at 255. Floating constants
	// are allowed.
	ASSERT_TRUE(Table.AddToTranslation("255:255=%[5,0.5,0]:[2.0,0.5,0]"));
	// White's grey of about 255.99 times 2 is cut to 255, and times 0.5 gives 127.
	EXPECT_EQ(Value(Table.Palette[255]), Rgb(255, 127, 0, 255));
	// Reversed: colour 2 starts at the lower index.
	FRemapTable down;
	// A descending index range with swapped colours must give the same entries 40..50 as the
	// ascending one.
	ASSERT_TRUE(down.AddToTranslation("50:40=%[1,0,0]:[0,1,0]"));
	ASSERT_TRUE(Table.AddToTranslation("40:50=%[0,1,0]:[1,0,0]"));
	EXPECT_EQ(memcmp(down.Palette + 40, Table.Palette + 40, 11 * sizeof(PalEntry)), 0);
}

TEST_F(TranslationTest, BadIndicesAndStringsChangeNothing)
{
	FRemapTable before = Table;
	{
		PrintCapture capture;
		// Each bad argument is reported on its own line and the call returns false; the valid
		// target 4 is not reported.
		EXPECT_FALSE(Table.AddIndexRange(-1, 300, 4, 256));
		EXPECT_EQ(capture.Text(), "Palette index -1 is out of range [0..255]\n"
		                          "Palette index 300 is out of range [0..255]\n"
		                          "Palette index 256 is out of range [0..255]\n");
	}
	{
		PrintCapture capture;
		EXPECT_FALSE(Table.AddTint(0, 256, 1, 2, 3, 50));
		EXPECT_FALSE(Table.AddDesaturation(-5, 2, 0, 0, 0, 1, 1, 1));
		EXPECT_EQ(capture.Text(), "Palette index 256 is out of range [0..255]\n"
		                          "Palette index -5 is out of range [0..255]\n");
	}
	// Failed calls must leave both the indices and the colours as they were.
	EXPECT_EQ(memcmp(before.Remap, Table.Remap, 256), 0);
	EXPECT_TRUE(before == Table);

	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{"300:310=0:1", "Palette index out of range"},
		{"0:10=[1,2]:[3,4,5]", "Expected ','"},
		{"0:10", "unexpected end of file"},
		{"0:10=#1,2,3", "Expected '['"},
	};
	for (const Case &c : cases)
	{
		PrintCapture capture;
		EXPECT_FALSE(Table.AddToTranslation(c.text));
		const std::string text = capture.Text();
		// rfind at position 0 checks that the output begins with the quoted translation text.
		EXPECT_EQ(text.rfind(std::string("Error in translation '") + c.text + "':\n", 0), 0u) << text;
		EXPECT_NE(text.find(c.error), std::string::npos) << text;
	}
	EXPECT_EQ(memcmp(before.Remap, Table.Remap, 256), 0);
}

TEST_F(TranslationTest, CopiesKeepOrDropTheNativeCopy)
{
	int updates = 0, deaths = 0;
	FRemapTable target;
	target.Native = new FakeNative(&updates, &deaths);
	ASSERT_TRUE(Table.AddToTranslation("0:255=255:0"));
	Table.Disabled = 1;
	// Equal NumEntries: the contents and Disabled are copied over the target's storage, and its
	// native copy survives.
	target = Table;
	// Same count: copied in place, the target's copy stays.
	EXPECT_NE(target.Native, nullptr);
	EXPECT_EQ(deaths, 0);
	EXPECT_EQ(target.Remap[0], 255);
	EXPECT_EQ(target.Disabled, 1);
	// UpdateNative forwards to the native copy's Update.
	target.UpdateNative();
	EXPECT_EQ(updates, 1);
	// Self-assignment must not delete the native copy.
	target = target;
	EXPECT_EQ(deaths, 0);

	FRemapTable small(16);
	// A different entry count deletes the native copy and lays out new storage, with Palette right
	// after the 16 Remap bytes.
	target = small;
	EXPECT_EQ(deaths, 1);
	EXPECT_EQ(target.Native, nullptr);
	EXPECT_EQ(target.NumEntries, 16);
	EXPECT_EQ(reinterpret_cast<uint8_t *>(target.Palette), target.Remap + 16);

	// The copy constructor starts with no native copy of its own.
	FRemapTable copy(Table);
	EXPECT_EQ(copy.Native, nullptr);
	EXPECT_TRUE(copy == Table);
	copy.Free();
	EXPECT_EQ(copy.NumEntries, 0);
}

TEST_F(TranslationTest, EqualityLooksAtColoursAndIdentityAtIndices)
{
	// Equality compares only the colours, so a changed Remap entry still counts as equal;
	// IsIdentity looks only at Remap.
	FRemapTable other = Table;
	other.Remap[5] = 9;
	EXPECT_TRUE(other == Table);
	EXPECT_FALSE(other.IsIdentity());
	EXPECT_TRUE(Table.IsIdentity());
	other = Table;
	other.Palette[5].a = 7;
	EXPECT_FALSE(other == Table);
	EXPECT_TRUE(other.IsIdentity());
	// Tables of different sizes are never equal.
	EXPECT_FALSE(FRemapTable(128) == Table);
}

TEST_F(TranslationTest, GetNativeAsksTheFrameBufferOnce)
{
	// Returns nullptr here, before the test installs its own frame buffer as screen.
	EXPECT_EQ(Table.GetNative(), nullptr);

	struct NativeBuffer : TestFrameBuffer
	{
		FNativePalette *CreatePalette(FRemapTable *) override
		{
			Made++;
			return new FakeNative(&Updates, &Deaths);
		}
		int Made = 0, Updates = 0, Deaths = 0;
	};
	auto *buffer = new NativeBuffer;
	DFrameBuffer *saved = screen;
	screen = buffer;
	FNativePalette *native = Table.GetNative();
	EXPECT_NE(native, nullptr);
	// The second call returns the cached copy without creating another one.
	EXPECT_EQ(Table.GetNative(), native);
	EXPECT_EQ(buffer->Made, 1);
	// KillNative deletes the copy the buffer made.
	Table.KillNative();
	EXPECT_EQ(buffer->Deaths, 1);
	// screen is restored before the buffer is destroyed, so no later test sees a destroyed buffer.
	screen = saved;
	buffer->Destroy();
}

TEST_F(TranslationTest, StoringReusesEqualTables)
{
	// The first Decorate table stored gets index 0 of that kind.
	const int first = Table.StoreTranslation(TRANSLATION_Decorate);
	EXPECT_EQ(first, TRANSLATION(TRANSLATION_Decorate, 0));
	FRemapTable same = Table;
	same.Remap[3] = 4;
	// Equality ignores Remap, so this table matches the stored one and reuses its number.
	EXPECT_EQ(same.StoreTranslation(TRANSLATION_Decorate), first);
	// Changing the colour of index 3 makes the table differ, so it is stored at index 1.
	ASSERT_TRUE(same.AddIndexRange(3, 3, 4, 4));
	EXPECT_EQ(same.StoreTranslation(TRANSLATION_Decorate), TRANSLATION(TRANSLATION_Decorate, 1));
	FRemapTable *stored = TranslationToTable(TRANSLATION(TRANSLATION_Decorate, 1));
	ASSERT_NE(stored, nullptr);
	// The list holds its own table, equal to the source but at another address.
	EXPECT_NE(stored, &same);
	EXPECT_TRUE(*stored == same);

	// Ids for which nothing has been stored return nullptr.
	EXPECT_EQ(TranslationToTable(0), nullptr);
	EXPECT_EQ(TranslationToTable(11 << 16), nullptr);
	EXPECT_EQ(TranslationToTable(TRANSLATION(TRANSLATION_Decorate, 2)), nullptr);

	// Filling the Custom list to MAX_TRANSLATIONS_PER_KIND makes the next store throw a
	// CRecoverableError, whose message names DECORATE.
	translationtables[TRANSLATION_Custom].Resize(MAX_TRANSLATIONS_PER_KIND);
	std::fill(translationtables[TRANSLATION_Custom].begin(), translationtables[TRANSLATION_Custom].end(), nullptr);
	try
	{
		Table.StoreTranslation(TRANSLATION_Custom);
		ADD_FAILURE() << "stored past the limit";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Too many DECORATE translations");
	}
}

TEST_F(TranslationTest, BloodTablesAreReusedByColour)
{
	// Blood index 0 stays empty, so the first colour gets 1, and the same RGB with a different
	// alpha reuses it.
	const int red = CreateBloodTranslation(PalEntry{0, 0, 200, 255});
	EXPECT_EQ(red, 1);
	EXPECT_EQ(CreateBloodTranslation(PalEntry{0, 0, 200, 0}), 1);
	EXPECT_EQ(TranslationToTable(TRANSLATION(TRANSLATION_Blood, 0)), nullptr);
	FRemapTable *table = TranslationToTable(TRANSLATION(TRANSLATION_Blood, red));
	ASSERT_NE(table, nullptr);
	for (int i : {0, 77, 255})
	{
		const PalEntry c = GPalette.Colors[i];
		const int bright = std::max({c.r, c.g, c.b});
		// Each entry is red = brightest channel * 200 / 255, with alpha, green and blue all 0;
		// white gives 200.
		EXPECT_EQ(Value(table->Palette[i]), uint32_t(bright * 200 / 255) << 16) << i;
		EXPECT_EQ(table->Remap[i], ColorMatcher.Pick(bright * 200 / 255, 0, 0)) << i;
	}
	EXPECT_EQ(CreateBloodTranslation(PalEntry{0, 100, 0, 255}), 2);

	// Growing the colour list to the limit makes the next new colour throw.
	BloodTranslationColors.Resize(MAX_TRANSLATIONS_PER_KIND);
	try
	{
		CreateBloodTranslation(PalEntry{1, 2, 3, 0});
		ADD_FAILURE() << "made a blood table past the limit";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Too many blood colors");
	}
}

TEST_F(TranslationTest, StartUpMakesTheStandardTables)
{
	R_InitTranslationTables();
	// Expected list sizes per kind after start-up, in kind order.
	const unsigned counts[NUM_TRANSLATION_TABLES] = {0, 9, 8, 8, 0, 0, 32, 0, 0, 8, 0};
	for (int kind = 0; kind < NUM_TRANSLATION_TABLES; kind++)
		EXPECT_EQ(translationtables[kind].Size(), counts[kind]) << kind;
	FRemapTable *player = TranslationToTable(TRANSLATION(TRANSLATION_Players, 8));
	ASSERT_NE(player, nullptr);
	// The last player table starts as identity, with slot 0 transparent and the rest opaque.
	EXPECT_TRUE(player->IsIdentity());
	EXPECT_EQ(player->Palette[0].a, 0);
	EXPECT_EQ(player->Palette[1].a, 255);
	// Without a game the colour swaps stay identity.
	EXPECT_TRUE(translationtables[TRANSLATION_Standard][0]->IsIdentity());

	// Ice: sixteen steps of brightness.
	FRemapTable *ice = translationtables[TRANSLATION_Standard][7];
	for (int i : {0, 1, 128, 255})
	{
		const PalEntry c = GPalette.Colors[i];
		// The weights sum to 257, so white gives 65535 >> 12 = 15 and s always lies in 0..15.
		const int s = (77 * c.r + 143 * c.g + 37 * c.b) >> 12;
		EXPECT_EQ(ice->Remap[i], ColorMatcher.Pick(IcePalette[s][0], IcePalette[s][1], IcePalette[s][2])) << i;
		EXPECT_EQ(Value(ice->Palette[i]), Rgb(IcePalette[s][0], IcePalette[s][1], IcePalette[s][2], 1)) << i;
	}
	// White lands on (148, 148, 172), opaque.
	EXPECT_EQ(Value(ice->Palette[255]), Rgb(148, 148, 172, 1));

	R_DeinitTranslationTables();
	// Deinit empties every kind list.
	for (int kind = 0; kind < NUM_TRANSLATION_TABLES; kind++)
		EXPECT_EQ(translationtables[kind].Size(), 0u) << kind;
}

TEST_F(TranslationTest, GamesSwapTheirColourRanges)
{
	struct Case
	{
		int game, table, source, target;
	};
	// Each case gives a gametype, a standard table, a source index and the index it must map to;
	// gametype 4 keeps 112 as it is.
	const Case cases[] = {
		{1, 0, 112, 96}, {1, 1, 127, 79}, {1, 2, 120, 40}, {16, 0, 113, 97},
		{2, 0, 225, 114}, {2, 1, 240, 160}, {2, 2, 230, 195},
		{4, 0, 112, 112},
		{8, 0, 40, 8}, {8, 2, 40, 216}, {8, 3, 63, 223}, {8, 6, 63, 31},
		{8, 0, 85, 85}, {8, 4, 85, 133}, {8, 5, 95, 31}, {8, 6, 80, 64},
		{8, 0, 130, 66}, {8, 1, 130, 178}, {8, 2, 130, 18}, {8, 3, 130, 50},
		{8, 4, 130, 82}, {8, 5, 130, 98}, {8, 6, 130, 146},
		{8, 4, 200, 168}, {8, 5, 200, 40}, {8, 6, 200, 8}, {8, 6, 192, 1}, {8, 1, 200, 200},
		{8, 4, 210, 178}, {8, 5, 210, 50}, {8, 6, 210, 18},
		{8, 0, 241, 224}, {8, 0, 246, 229}, {8, 0, 247, 241}, {8, 0, 251, 245}, {8, 1, 241, 241},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.game;
		// The tables are rebuilt for each case because the swaps depend on gameinfo.gametype at
		// start-up.
		R_InitTranslationTables();
		FRemapTable *table = translationtables[TRANSLATION_Standard][c.table];
		EXPECT_EQ(table->Remap[c.source], c.target) << c.game << " " << c.table << " " << c.source;
		// The slot also takes the target's colour, opaque.
		EXPECT_EQ(Value(table->Palette[c.source]), Opaque(c.target, 1)) << c.game << " " << c.source;
		R_DeinitTranslationTables();
	}
}

TEST(CustomTranslationNames, BuiltInNamesComeBeforeTheMap)
{
	CustomTranslationMap.Clear();
	// Only the Custom map holds TestBlue, so its lookup comes from the map.
	CustomTranslationMap.Insert(FName("TestBlue"), TRANSLATION(TRANSLATION_Custom, 4));
	// A defined name that is also built in keeps its built-in number.
	CustomTranslationMap.Insert(FName("Ice"), TRANSLATION(TRANSLATION_Custom, 5));
	const struct
	{
		const char *Name;
		int Expected;
	} cases[] = {
		{"ice", TRANSLATION(TRANSLATION_Standard, 7)},
		{"Player1", TRANSLATION(TRANSLATION_Players, 0)},
		{"PLAYER8", TRANSLATION(TRANSLATION_Players, 7)},
		{"RainPillar1", TRANSLATION(TRANSLATION_RainPillar, 0)},
		{"rainpillar8", TRANSLATION(TRANSLATION_RainPillar, 7)},
		{"Player9", -1},
		{"Player0", -1},
		{"Player12", -1},
		{"TestBlue", TRANSLATION(TRANSLATION_Custom, 4)},
		{"TestGreen", -1},
	};
	for (const auto &c : cases)
		EXPECT_EQ(R_FindCustomTranslation(FName(c.Name)), c.Expected) << c.Name;
	// NAME_None gives 0.
	EXPECT_EQ(R_FindCustomTranslation(NAME_None), 0);
	// Reading the lumps starts the map afresh.
	R_ParseTrnslate();
	EXPECT_EQ(R_FindCustomTranslation(FName("TestBlue")), -1);
}
