/*
 * Tests the palette code. It covers FPalette filling its colours and identity draw remap,
 * MakeGoodRemap freeing an entry for index 0, exact and nearest matching in MakeRemap and
 * BestColor, and the colour matcher. It also covers InitPalette choosing among palette.dat,
 * blood.pal and PLAYPAL, the blend and gamma variables and commands, and the HSV conversions.
 * InitPaletteTest writes a WAD and optionally a zip, then deletes them and detaches the colour
 * matcher afterwards. BlendTest swaps in a frame buffer that records flash and gamma calls, with
 * callbacks on and the game state set so commands run at once.
 */
#include "video/v_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

// Packs blue into the low byte, then green, red and alpha, so two colours compare as one number.
// The PaletteColor overload leaves alpha at zero.
uint32_t Word(PalEntry e)
{
	return uint32_t(e.b) | uint32_t(e.g) << 8 | uint32_t(e.r) << 16 | uint32_t(e.a) << 24;
}

uint32_t Word(PaletteColor c)
{
	return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
}

// 768 bytes hold three bytes for each of 256 entries. Other sizes pad with zeros or truncate,
// which makes short lumps for the tests.
Bytes AsBytes(const PaletteBytes &pal, size_t size = 768)
{
	Bytes bytes(pal.begin(), pal.end());
	bytes.resize(size);
	return bytes;
}

class InitPaletteTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		Wads.DeleteAll();
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	// Loads a WAD with the lumps and then a zip with full-path members.
	void Load(const WadBuilder &wad, const ZipBuilder *zip = nullptr)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "base.wad", wad.Build()).c_str()));
		if (zip != nullptr)
			files.Push(FString(WriteArchive(Dir, "extra.zip", zip->Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	TempDir Dir;
};

} // namespace

TEST(FPalette, SetPaletteFillsColorsIdentityAndNearestOverTheFirst255)
{
	PaletteBytes pal = DistinctPalette();
	// Only the last entry is white, and an entry of pure black in the middle.
	SetColor(pal, 255, {255, 255, 255});
	SetColor(pal, 77, {0, 0, 0});
	SetColor(pal, 254, {254, 254, 254});
	FPalette palette(pal.data());
	for (int i = 0; i < 256; i++)
	{
		// Colors holds the given entries unchanged, and DrawRemap starts as the identity.
		EXPECT_EQ(Word(palette.Colors[i]), Word(GetColor(pal, i))) << i;
		EXPECT_EQ(palette.DrawRemap[i], i);
	}
	// Although 255 is pure white, NearestWhite is the grey at 254, so entry 255 is not searched.
	// The pure black at 77 is found exactly.
	EXPECT_EQ(palette.NearestWhite, 254);
	EXPECT_EQ(palette.NearestBlack, 77);
}

TEST(FPalette, MakeGoodRemapFreesTheHighestDuplicatePair)
{
	struct Case
	{
		const char *what;
		std::vector<std::pair<int, int>> same; // index made equal to another
		int remap0, remapOther, other;
	};
	// If colour 0 repeats, index 0 takes the lowest repeat and nothing else changes. Otherwise, of
	// the highest duplicate pair, the lower entry is given colour 0 and index 0 draws with it,
	// while that lower entry's own drawing goes to its twin. With no duplicates, nothing changes.
	const Case cases[] = {
		{"colour 0 repeated", {{37, 0}, {200, 0}}, 37, -1, -1},
		{"one pair", {{90, 12}}, 12, 90, 12},
		// Two pairs: the one of the highest colour is taken.
		{"two pairs", {{90, 12}, {250, 240}}, 240, 250, 240},
		{"none", {}, 0, -1, -1},
	};
	for (const Case &c : cases)
	{
		PaletteBytes pal = DistinctPalette();
		for (auto [to, from] : c.same)
			SetColor(pal, to, GetColor(pal, from));
		FPalette palette(pal.data());
		palette.MakeGoodRemap();
		EXPECT_EQ(palette.DrawRemap[0], c.remap0) << c.what;
		for (int i = 1; i < 256; i++)
		{
			int expected = i == c.other ? c.remapOther : i;
			EXPECT_EQ(palette.DrawRemap[i], expected) << c.what << " entry " << i;
			uint32_t colour = i == c.other ? Word(GetColor(pal, 0)) : Word(GetColor(pal, i));
			EXPECT_EQ(Word(palette.Colors[i]), colour) << c.what << " entry " << i;
		}
	}
}

TEST(FPalette, MakeRemapMatchesExactlyThenByNearestColour)
{
	PaletteBytes pal = DistinctPalette();
	SetColor(pal, 255, {1, 2, 3});
	FPalette palette(pal.data());

	const uint32_t foreign[] = {
		Word(GetColor(pal, 40)),        // exact
		Word(PaletteColor{1, 2, 3}),    // exact, even on index 255
		Word(GetColor(pal, 0)),         // index 0 is never a target
		Word(GetColor(pal, 60)) + 1,    // near 60
		0xFF000000u | Word(GetColor(pal, 70)), // alpha is not compared
		Word(GetColor(pal, 80)),        // not wanted
	};
	const uint8_t useful[] = {1, 1, 1, 1, 1, 0};
	uint8_t remap[6];
	// The 0xEE filler shows that skipped colours are written as 0, not left untouched.
	memset(remap, 0xEE, sizeof(remap));
	palette.MakeRemap(foreign, remap, useful, 6);
	EXPECT_EQ(remap[0], 40);
	EXPECT_EQ(remap[1], 255);
	// Colour 0 is not an exact target, so it is matched by BestColor over entries 1 to 254; the
	// end of 255 is exclusive. Exact matching, by contrast, does reach entry 255.
	EXPECT_EQ(remap[2], BestColor(reinterpret_cast<const uint32_t *>(palette.Colors), pal[0], pal[1], pal[2], 1, 255));
	EXPECT_NE(remap[2], 0);
	// One is added to the blue byte, so the nearest entry is still 60.
	EXPECT_EQ(remap[3], 60);
	EXPECT_EQ(remap[4], 70);
	EXPECT_EQ(remap[5], 0);

	// Without a useful list every colour is matched.
	palette.MakeRemap(foreign, remap, nullptr, 6);
	EXPECT_EQ(remap[5], 80);
}

TEST(BestColor, StrictlyNearerReplacesAndEndIsExclusive)
{
	PaletteBytes pal = DistinctPalette();
	SetColor(pal, 255, {9, 9, 9});
	FPalette palette(pal.data());
	const uint32_t *words = reinterpret_cast<const uint32_t *>(palette.Colors);
	// With the end at 255, the exact 9,9,9 at entry 255 is not searched; with the end at 256 it
	// is.
	EXPECT_NE(BestColor(words, 9, 9, 9, 1, 255), 255);
	EXPECT_EQ(BestColor(words, 9, 9, 9, 1, 256), 255);

	const uint32_t black[4] = {0, 0, 0, 0};
	// Only a strictly nearer colour replaces the current best, so among four equal black entries
	// the start index wins.
	EXPECT_EQ(BestColor(black, 0, 0, 0, 1, 4), 1);
	EXPECT_EQ(BestColor(black, 255, 255, 255, 2, 4), 2);
}

TEST(ColorMatcher, PicksOneWithoutAPalette)
{
	FColorMatcher matcher;
	// With no palette set, Pick returns 1 for any colour.
	EXPECT_EQ(matcher.Pick(0, 0, 0), 1);
	EXPECT_EQ(matcher.Pick(255, 255, 255), 1);
}

TEST_F(InitPaletteTest, PlaypalChoosesTheSubstituteForIndexZero)
{
	struct Case
	{
		const char *what;
		std::vector<std::pair<int, PaletteColor>> set;
		int remap0;
	};
	const Case cases[] = {
		{"colour 0 at 37 and 200", {{0, {5, 5, 5}}, {37, {5, 5, 5}}, {200, {5, 5, 5}}}, 37},
		// Equal distance from colour 0 at 5 and 9: the lower wins.
		{"no duplicates", {{0, {100, 100, 100}}, {5, {101, 100, 100}}, {9, {100, 101, 100}}}, 5},
		// A nearer colour at 255 is out of the search.
		{"nearest below 255", {{0, {100, 100, 100}}, {255, {100, 100, 100}}, {7, {90, 100, 100}}}, 255},
	};
	for (const Case &c : cases)
	{
		PaletteBytes pal = DistinctPalette();
		for (auto [index, colour] : c.set)
			SetColor(pal, index, colour);
		// Each round loads only a PLAYPAL, and InitPalette sets DrawRemap[0] to the entry standing
		// in for colour 0.
		Load(WadBuilder().Lump("PLAYPAL", AsBytes(pal)));
		InitPalette();
		EXPECT_EQ(GPalette.DrawRemap[0], c.remap0) << c.what;
		Wads.DeleteAll();
	}
}

TEST_F(InitPaletteTest, PlaypalWithoutDuplicatesSkipsIndex255)
{
	PaletteBytes pal = DistinctPalette();
	SetColor(pal, 0, {100, 100, 100});
	SetColor(pal, 255, {100, 100, 101});
	SetColor(pal, 7, {90, 100, 100});
	Load(WadBuilder().Lump("PLAYPAL", AsBytes(pal)));
	InitPalette();
	// No entry repeats colour 0, so the nearest below 255 is taken: entry 7 at distance 10,
	// although 255 is only 1 away.
	EXPECT_EQ(GPalette.DrawRemap[0], 7);
	// The colour matcher now works on the game palette.
	EXPECT_EQ(ColorMatcher.Pick(90, 100, 100), 7);
	// (100,100,101) is exact at 255 and one step from entry 0, yet 7 is picked, so the matcher
	// passes over both.
	EXPECT_EQ(ColorMatcher.Pick(100, 100, 101), 7);
}

TEST_F(InitPaletteTest, BuildPalettesAreReversedAndWidened)
{
	PaletteBytes pal = DistinctPalette();
	SetColor(pal, 0, {252, 128, 0});
	SetColor(pal, 1, {0, 4, 8});
	ZipBuilder zip;
	// palette.dat in the zip takes precedence over the PLAYPAL lump. BuildPaletteFile with true
	// writes 6-bit values, widened as x << 2 | x >> 4, so 63 gives 255 and 32 gives 130.
	zip.Stored("palette.dat", AsBytes(BuildPaletteFile(pal, true)));
	Load(WadBuilder().Lump("PLAYPAL", Bytes(768, 0)), &zip);
	InitPalette();
	// 63 widens to 255, 32 to 130, 1 to 4, 2 to 8.
	EXPECT_EQ(Word(GPalette.Colors[0]), Word(PaletteColor{255, 130, 0}));
	EXPECT_EQ(Word(GPalette.Colors[1]), Word(PaletteColor{0, 4, 8}));
	// (100, 100, 155) in 6 bits is (25, 25, 38).
	EXPECT_EQ(Word(GPalette.Colors[100]), Word(PaletteColor{101, 101, 154}));
	Wads.DeleteAll();

	// 8-bit components are copied; without duplicates a Build palette keeps 0.
	ZipBuilder blood;
	blood.Stored("blood.pal", AsBytes(BuildPaletteFile(pal, false)));
	Load(WadBuilder().Lump("PLAYPAL", Bytes(768, 0)), &blood);
	InitPalette();
	EXPECT_EQ(Word(GPalette.Colors[0]), Word(PaletteColor{252, 128, 0}));
	EXPECT_EQ(GPalette.DrawRemap[0], 0);
}

TEST_F(InitPaletteTest, SourcesAreTriedInOrderAndShortOnesSkipped)
{
	PaletteBytes a = DistinctPalette(), b = DistinctPalette(), c = DistinctPalette();
	SetColor(a, 3, {1, 1, 1});
	SetColor(b, 3, {2, 2, 2});
	SetColor(c, 3, {3, 3, 3});
	struct Case
	{
		const char *what;
		size_t datSize, palSize; // 0: absent
		int expected;
	};
	// The expected value names the source that was read: 1 for palette.dat, 2 for blood.pal, 3 for
	// PLAYPAL. A 767-byte palette.dat and a 100-byte blood.pal are skipped, while an 800-byte
	// blood.pal is still used.
	const Case cases[] = {
		{"all three", 768, 768, 1},
		{"short palette.dat", 767, 768, 2},
		{"blood.pal", 0, 800, 2},
		{"short blood.pal", 0, 100, 3},
		{"only PLAYPAL", 0, 0, 3},
	};
	for (const Case &k : cases)
	{
		ZipBuilder zip;
		if (k.datSize != 0)
			zip.Stored("palette.dat", AsBytes(BuildPaletteFile(a, true), k.datSize));
		if (k.palSize != 0)
			zip.Stored("blood.pal", AsBytes(BuildPaletteFile(b, false), k.palSize));
		// An unrelated member shows that other zip entries play no part.
		zip.Stored("unused.txt", TextBytes("x"));
		Load(WadBuilder().Lump("PLAYPAL", AsBytes(c)), &zip);
		InitPalette();
		int v = k.expected;
		// palette.dat holds 6-bit values: 1 >> 2 is 0.
		uint32_t expected = v == 1 ? 0 : Word(PaletteColor{uint8_t(v), uint8_t(v), uint8_t(v)});
		EXPECT_EQ(Word(GPalette.Colors[3]), expected) << k.what;
		Wads.DeleteAll();
	}
}

TEST_F(InitPaletteTest, AShortPlaypalLeavesTheRestBlack)
{
	PaletteBytes pal(768, 0xAB);
	// Read twice: whatever the first palette left must not show through.
	Load(WadBuilder().Lump("PLAYPAL", AsBytes(pal)));
	InitPalette();
	Wads.DeleteAll();
	// 700 bytes cover entries 0 to 232 fully (699 bytes) plus the red byte of entry 233, so 233
	// comes out red only and entries from 234 onward are black.
	Load(WadBuilder().Lump("PLAYPAL", AsBytes(pal, 700)));
	InitPalette();
	EXPECT_EQ(Word(GPalette.Colors[232]), 0xABABABu);
	EXPECT_EQ(Word(GPalette.Colors[233]), 0xAB0000u);
	for (int i = 234; i < 256; i++)
		EXPECT_EQ(Word(GPalette.Colors[i]), 0u) << i;
}

TEST_F(InitPaletteTest, NoPaletteIsTheLookupsError)
{
	// The WAD holds no PLAYPAL, so InitPalette throws the lump lookup's recoverable error.
	Load(WadBuilder().Lump("OTHER", 768));
	try
	{
		InitPalette();
		FAIL() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.what(), "W_GetNumForName: PLAYPAL not found!");
	}
}

namespace
{

struct FlashRecord
{
	uint32_t Color;
	int Amount;
};

class RecordingFrameBuffer : public TestFrameBuffer
{
public:
	// Records each flash instead of applying it, so tests can count the calls and read the colour
	// that was sent.
	bool SetFlash(PalEntry rgb, int amount) override
	{
		Flashes.push_back({Word(rgb), amount});
		return true;
	}
	bool SetGamma(float gamma) override
	{
		Gammas.push_back(gamma);
		return true;
	}
	std::vector<FlashRecord> Flashes;
	std::vector<float> Gammas;
};

class BlendTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// As after start-up: changes reach their owners.
		FBaseCVar::m_UseCallback = true;
		// Commands run at once only once the game runs.
		SavedState = gamestate;
		gamestate = InLevel;
		Saved = screen;
		screen = Buffer = new RecordingFrameBuffer;
		// A forced zero blend resets the stored blend. Its recorded flash is dropped so each test
		// counts from none.
		V_ForceBlend(0, 0, 0, 0);
		Buffer->Flashes.clear();
	}
	void TearDown() override
	{
		screen = Saved;
		gamestate = SavedState;
	}

	RecordingFrameBuffer *Buffer;
	int SavedState;
	DFrameBuffer *Saved;
};

} // namespace

TEST_F(BlendTest, SetBlendSendsOnlyChanges)
{
	// Alpha 0 while the stored alpha is already 0 counts as no change: nothing is sent and BlendR
	// stays 0.
	V_SetBlend(10, 20, 30, 0);
	EXPECT_TRUE(Buffer->Flashes.empty());
	EXPECT_EQ(BlendR, 0);

	V_SetBlend(0x1FF, 20, 30, 64);
	ASSERT_EQ(Buffer->Flashes.size(), 1u);
	// Only the low byte of the 0x1FF red reaches the frame buffer, while BlendR keeps the full
	// 0x1FF.
	EXPECT_EQ(Buffer->Flashes[0].Color, 0xFF141Eu);
	EXPECT_EQ(Buffer->Flashes[0].Amount, 64);
	EXPECT_EQ(BlendR, 0x1FF);

	V_SetBlend(0x1FF, 20, 30, 64);
	EXPECT_EQ(Buffer->Flashes.size(), 1u);
	// V_ForceBlend sends the blend even when nothing has changed.
	V_ForceBlend(0x1FF, 20, 30, 64);
	EXPECT_EQ(Buffer->Flashes.size(), 2u);

	// Going to alpha 0 is a change; staying there is not.
	V_SetBlend(1, 2, 3, 0);
	EXPECT_EQ(Buffer->Flashes.size(), 3u);
	V_SetBlend(4, 5, 6, 0);
	EXPECT_EQ(Buffer->Flashes.size(), 3u);
}

TEST_F(BlendTest, GammaResetsValuesThatAreNotPositiveAndFinite)
{
	struct Case
	{
		float set, expected;
	};
	const Case cases[] = {
		{1.5f, 1.5f}, {0.f, 1.f}, {-2.f, 1.f}, {INFINITY, 1.f}, {NAN, 1.f}, {0.25f, 0.25f},
	};
	for (const Case &c : cases)
	{
		// Assigning to Gamma runs its callback. It replaces zero, negative, infinite or NaN values
		// with 1 and passes the result to the screen's SetGamma.
		Gamma = c.set;
		EXPECT_EQ(*Gamma, c.expected) << c.set;
		ASSERT_FALSE(Buffer->Gammas.empty());
		EXPECT_EQ(Buffer->Gammas.back(), c.expected) << c.set;
	}
	Gamma = 1.f;
}

TEST_F(BlendTest, BumpGammaWrapsAboveThree)
{
	PrintCapture capture;
	// bumpgamma adds 0.1 and wraps to 1 once the result passes 3: 2.95 gives 1, and 1.5 gives 1.6.
	Gamma = 2.95f;
	C_DoCommand("bumpgamma");
	EXPECT_EQ(*Gamma, 1.f);
	Gamma = 1.5f;
	C_DoCommand("bumpgamma");
	EXPECT_FLOAT_EQ(*Gamma, 1.6f);
	EXPECT_EQ(capture.Text(), "Gamma correction level 1\nGamma correction level 1.6\n");
	Gamma = 1.f;
}

TEST_F(BlendTest, TestBlendSetsTheBaseBlend)
{
	struct Case
	{
		const char *command;
		int r, g, b;
		float a;
		const char *printed;
	};
	// A colour may be hex digits, a quoted triple of hex bytes, or a # short form with each digit
	// doubled, so f80 gives 255, 136, 0. The amount is clamped to 0 to 1, and a word that is not a
	// number gives 0. With no amount, the usage line is printed and the base blend is left as it
	// was.
	const Case cases[] = {
		{"testblend ff8000 0.5", 255, 128, 0, 0.5f, ""},
		{"testblend \"10 20 30\" 7", 0x10, 0x20, 0x30, 1.f, ""},
		{"testblend #f80 -1", 255, 136, 0, 0.f, ""},
		{"testblend #f80 what", 255, 136, 0, 0.f, ""},
		{"testblend #123456", 1, 2, 3, 0.75f, "testblend <color> <amount>\n"},
	};
	for (const Case &c : cases)
	{
		// Each round starts from a known base blend so that an unchanged one can be told apart.
		BaseBlendR = 1, BaseBlendG = 2, BaseBlendB = 3, BaseBlendA = 0.75f;
		PrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(BaseBlendR, c.r) << c.command;
		EXPECT_EQ(BaseBlendG, c.g) << c.command;
		EXPECT_EQ(BaseBlendB, c.b) << c.command;
		EXPECT_EQ(BaseBlendA, c.a) << c.command;
		EXPECT_EQ(capture.Text(), c.printed) << c.command;
	}
}

TEST(HSV, ConversionsFollowTheSixSectors)
{
	struct Case
	{
		float r, g, b, h, s, v;
	};
	// Hue is in degrees; saturation and value run from 0 to 1. Grey gets hue and saturation 0.
	const Case cases[] = {
		{0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
		{1, 0, 0, 0, 1, 1},
		{1, 1, 0, 60, 1, 1},
		{0, 1, 0, 120, 1, 1},
		{0, 0, 1, 240, 1, 1},
		{1, 0, 0.5f, 330, 1, 1},
		{0.5f, 0.25f, 0.25f, 0, 0.5f, 0.5f},
	};
	for (const Case &c : cases)
	{
		float h, s, v;
		RGBtoHSV(c.r, c.g, c.b, &h, &s, &v);
		EXPECT_FLOAT_EQ(h, c.h) << c.r << ',' << c.g << ',' << c.b;
		EXPECT_FLOAT_EQ(s, c.s);
		EXPECT_FLOAT_EQ(v, c.v);
		float r, g, b;
		HSVtoRGB(&r, &g, &b, c.h, c.s, c.v);
		EXPECT_FLOAT_EQ(r, c.r) << c.h;
		EXPECT_FLOAT_EQ(g, c.g) << c.h;
		EXPECT_FLOAT_EQ(b, c.b) << c.h;
	}
	// A hue of 360 or more falls to the last sector's order (v, p, q).
	float r, g, b;
	// 400 / 60 - 6 is about 0.67, so with saturation and value at 1, red is 1, green is 0 and blue
	// is about 0.33.
	HSVtoRGB(&r, &g, &b, 400, 1, 1);
	EXPECT_EQ(r, 1);
	EXPECT_EQ(g, 0);
	EXPECT_FLOAT_EQ(b, 1 - (400.f / 60 - 6));
}
