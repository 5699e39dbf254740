// Render styles: the four-byte layout, the legacy table, visibility, the
// fuzz settings and the saved form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "console/c_cvars.h"
#include "objects/serializer_testing.h"
#include "video/r_renderstyle.h"

// The two render settings, assigned by the cases and restored by the fixture.
EXTERN_CVAR(Bool, r_drawtrans)
EXTERN_CVAR(Int, r_drawfuzz)

namespace
{

// Puts both settings back as the case found them.
class RenderStyleFixture : public testing::Test
{
protected:
	void TearDown() override
	{
		r_drawtrans = SavedTrans;
		r_drawfuzz = SavedFuzz;
	}

	// Captured when the fixture is built, before any case changes them.
	bool SavedTrans = *r_drawtrans;
	int SavedFuzz = *r_drawfuzz;
};

TEST_F(RenderStyleFixture, FourBytesWithTheOperationLowest)
{
	FRenderStyle style(FRenderStyle::BLEND_RevSub, FACTOR_Src, FACTOR_One, STYLEF_FixedColor | STYLEF_InvertFill);
	EXPECT_EQ(sizeof(style), 4u);
	// RevSub 3, Src 2, One 1 and flags 0x08 | 0x10 = 0x18 pack as 0x18010203: the operation is the
	// lowest byte and the flags the highest.
	EXPECT_EQ(style.PackedValue, 0x18010203u);

	style.PackedValue = 0x44332211;
	EXPECT_EQ(style.BlendOp, 0x11);
	EXPECT_EQ(style.SrcAlpha, 0x22);
	EXPECT_EQ(style.DestAlpha, 0x33);
	EXPECT_EQ(style.Flags, 0x44);

	// Any byte that differs makes the styles differ.
	for (int byte = 0; byte < 4; byte++)
	{
		FRenderStyle other = style;
		other.PackedValue ^= 1u << (8 * byte);
		EXPECT_NE(other, style) << byte;
		EXPECT_FALSE(other == style) << byte;
	}
	// The four-number constructor takes the fields in byte order, lowest first.
	EXPECT_EQ(FRenderStyle(0x11, 0x22, 0x33, 0x44), style);
}

TEST_F(RenderStyleFixture, EnumeratorsHaveTheirValues)
{
	// These numbers are what the saved form writes, as [1,2,1,12] in the last case shows, so
	// changing them changes saves.
	EXPECT_EQ(FRenderStyle::BLEND_None, 0);
	EXPECT_EQ(FRenderStyle::BLEND_Add, 1);
	EXPECT_EQ(FRenderStyle::BLEND_Sub, 2);
	EXPECT_EQ(FRenderStyle::BLEND_RevSub, 3);
	EXPECT_EQ(FRenderStyle::BLEND_Fuzz, 4);
	EXPECT_EQ(FRenderStyle::BLEND_FuzzOrAdd, 5);
	EXPECT_EQ(FRenderStyle::BLEND_FuzzOrSub, 6);
	EXPECT_EQ(FRenderStyle::BLEND_FuzzOrRevSub, 7);
	EXPECT_EQ(FRenderStyle::BLEND_Shadow, 8);
	EXPECT_EQ(FACTOR_Zero, 0);
	EXPECT_EQ(FACTOR_One, 1);
	EXPECT_EQ(FACTOR_Src, 2);
	EXPECT_EQ(FACTOR_InvSrc, 3);
	EXPECT_EQ(STYLEF_SoulTransAlpha, 0x01);
	EXPECT_EQ(STYLEF_Alpha1, 0x02);
	EXPECT_EQ(STYLEF_Shaded, 0x04);
	EXPECT_EQ(STYLEF_FixedColor, 0x08);
	EXPECT_EQ(STYLEF_InvertFill, 0x10);
	EXPECT_EQ(STYLEF_InvertOverlay, 0x20);
	EXPECT_EQ(STYLEF_FadeToBlack, 0x40);
	EXPECT_EQ(STYLE_Translucent, 6);
	EXPECT_EQ(STYLE_Add, 7);
	EXPECT_EQ(STYLE_TranslucentStencil, 9);
	EXPECT_EQ(STYLE_Subtract, 11);
	EXPECT_EQ(STYLE_AddShaded, 13);
	EXPECT_EQ(STYLE_Count, 14);
}

TEST_F(RenderStyleFixture, TheLegacyTableAndConstructionFromANumber)
{
	struct Row
	{
		uint8_t Op, Src, Dest, Flags;
	};
	// One row per legacy style number: operation, source factor, screen factor, flags. Row 1 is
	// Add with Src, InvSrc and Alpha1, and row 10 is the shadow operation with zero factors.
	const Row table[STYLE_Count] = {
		{0, 0, 0, 0},       {1, 2, 3, 0x02}, {4, 2, 3, 0},    {1, 2, 3, 0x01}, {5, 2, 3, 0},
		{1, 2, 3, 0x0A},    {1, 2, 3, 0},    {1, 2, 1, 0},    {1, 2, 3, 0x0C}, {1, 2, 3, 0x08},
		{8, 0, 0, 0},       {3, 2, 1, 0},    {1, 2, 1, 0x08}, {1, 2, 1, 0x0C},
	};
	for (int i = 0; i < STYLE_Count; i++)
	{
		const FRenderStyle &style = LegacyRenderStyles[i];
		EXPECT_EQ(style.BlendOp, table[i].Op) << i;
		EXPECT_EQ(style.SrcAlpha, table[i].Src) << i;
		EXPECT_EQ(style.DestAlpha, table[i].Dest) << i;
		EXPECT_EQ(style.Flags, table[i].Flags) << i;
		// Building from the number gives the same style as the table entry.
		EXPECT_EQ(FRenderStyle(ERenderStyle(i)), style) << i;
		// No legacy style inverts the overlay or fades to black.
		EXPECT_EQ(style.Flags & (STYLEF_InvertOverlay | STYLEF_FadeToBlack), 0) << i;
	}
}

TEST_F(RenderStyleFixture, GetAlphaWeighsEachFactor)
{
	EXPECT_EQ(GetAlpha(FACTOR_Zero, 0.25), 0);
	EXPECT_EQ(GetAlpha(FACTOR_One, 0.25), 1);
	EXPECT_EQ(GetAlpha(FACTOR_Src, 0.25), 0.25);
	EXPECT_EQ(GetAlpha(FACTOR_InvSrc, 0.25), 0.75);
	// An unknown factor weighs 0.
	EXPECT_EQ(GetAlpha(77, 0.25), 0);
}

TEST_F(RenderStyleFixture, VisibilityByStyleAndAlpha)
{
	struct Case
	{
		FRenderStyle Style;
		double Alpha;
		bool Visible;
	};
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// Alpha at or below 0, or NaN, hides styles that scale by alpha. Normal, which has Alpha1,
	// Shadow and the fuzz styles show even at alpha 0, and None never shows.
	const Case cases[] = {
		{STYLE_Translucent, 0, false},
		{STYLE_Translucent, 0.01, true},
		{STYLE_Translucent, -0.5, false},
		{STYLE_Translucent, nan, false},
		{STYLE_Add, 0, false},
		{STYLE_Add, 0.5, true},
		{STYLE_Subtract, 0, false},
		{STYLE_Subtract, 0.2, true},
		{STYLE_Normal, 0, true},
		{STYLE_Shadow, 0, true},
		{STYLE_Shadow, 1, true},
		{STYLE_Fuzzy, 0, true},
		{STYLE_Fuzzy, 0.7, true},
		{STYLE_OptFuzzy, 0, true},
		{STYLE_None, 1, false},
		{STYLE_None, 0, false},
		// Above 1 is clamped: source 1, screen 0 for InvSrc, so visible; for
		// a style whose screen factor is 1 - alpha and source factor zero,
		// only the clamp keeps 1 - alpha from going below 0 ...
		{{FRenderStyle::BLEND_Add, FACTOR_Zero, FACTOR_InvSrc, 0}, 1.5, true},
		// ... and with the source factor 1 - alpha, alpha 2 gives no source
		// and an untouched screen.
		{{FRenderStyle::BLEND_Add, FACTOR_InvSrc, FACTOR_One, 0}, 2, false},
		{{FRenderStyle::BLEND_Add, FACTOR_InvSrc, FACTOR_One, 0}, 0.5, true},
		// Subtraction is drawn whatever its factors.
		{{FRenderStyle::BLEND_Sub, FACTOR_Zero, FACTOR_One, 0}, 0, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.Style.IsVisible(c.Alpha), c.Visible)
		    << "style " << std::hex << c.Style.PackedValue << std::dec << " alpha " << c.Alpha;
}

TEST_F(RenderStyleFixture, CheckFuzzFollowsTheSettings)
{
	struct Case
	{
		bool Trans;
		int Fuzz;
		uint8_t Op;
		uint8_t Expected;
	};
	const uint8_t fuzz = FRenderStyle::BLEND_Fuzz, shadow = FRenderStyle::BLEND_Shadow;
	// Each row is r_drawtrans, r_drawfuzz, operation in, operation out. The fuzz-or operations 5,
	// 6 and 7 become Add, Sub and RevSub (1, 2, 3) only with translucency on and fuzz 0.
	// Translucency off or fuzz 1 gives fuzz, fuzz 2 gives shadow, and other values such as 5 or -1
	// give fuzz. Fuzz itself (4) stays fuzz, and Sub (2) is never touched.
	const Case cases[] = {
		{true, 0, 5, 1},       {true, 0, 6, 2},      {true, 0, 7, 3},       {true, 0, 4, fuzz},   {true, 0, 2, 2},
		{false, 0, 5, fuzz},   {false, 0, 6, fuzz},  {false, 0, 7, fuzz},   {false, 0, 4, fuzz},  {false, 0, 2, 2},
		{true, 1, 5, fuzz},    {true, 1, 7, fuzz},   {false, 1, 6, fuzz},   {true, 1, 4, fuzz},   {true, 1, 2, 2},
		{true, 2, 5, shadow},  {true, 2, 6, shadow}, {false, 2, 7, shadow}, {true, 2, 4, fuzz},   {true, 2, 2, 2},
		{true, 5, 5, fuzz},    {false, 5, 6, fuzz},  {true, -1, 7, fuzz},   {true, 5, 4, fuzz},   {true, 5, 2, 2},
	};
	for (const Case &c : cases)
	{
		r_drawtrans = c.Trans;
		r_drawfuzz = c.Fuzz;
		FRenderStyle style(c.Op, FACTOR_Src, FACTOR_InvSrc, STYLEF_Alpha1);
		style.CheckFuzz();
		EXPECT_EQ(style.BlendOp, c.Expected) << c.Trans << " " << c.Fuzz << " op " << int(c.Op);
		// Only the operation changes; factors and flags stay as built.
		EXPECT_EQ(style.SrcAlpha, FACTOR_Src);
		EXPECT_EQ(style.DestAlpha, FACTOR_InvSrc);
		EXPECT_EQ(style.Flags, STYLEF_Alpha1);
	}

	// The legacy optional fuzz, by the setting.
	r_drawtrans = true;
	r_drawfuzz = 2;
	FRenderStyle opt = STYLE_OptFuzzy;
	opt.CheckFuzz();
	EXPECT_EQ(opt.BlendOp, FRenderStyle::BLEND_Shadow);
	r_drawfuzz = 0;
	opt = STYLE_OptFuzzy;
	opt.CheckFuzz();
	// OptFuzzy with fuzz 0 becomes Translucent in full: its operation 5 turns into 1, and its
	// factors and flags already match.
	EXPECT_EQ(opt, LegacyRenderStyles[STYLE_Translucent]);
}

TEST_F(RenderStyleFixture, LegacyNumbersZeroToSevenHaveTheirTextForms)
{
	const struct
	{
		int Legacy;
		const char *Text;
	} cases[] = {
	    {0, "STYLE_None"}, {1, "STYLE_Normal"}, {2, "STYLE_Fuzzy"}, {3, "STYLE_SoulTrans"},
	    {4, "STYLE_OptFuzzy"}, {5, "STYLE_Stencil"}, {6, "STYLE_Translucent"}, {7, "STYLE_Add"},
	    {8, nullptr}, {13, nullptr}, {14, nullptr}, {-1, nullptr},
	};
	for (const auto &c : cases)
	{
		// Numbers outside 0..7 give null, including 8, 13, 14 and -1.
		const char *text = GetLegacyRenderStyleName(c.Legacy);
		if (c.Text == nullptr)
			EXPECT_EQ(text, nullptr) << c.Legacy;
		else
			EXPECT_STREQ(text, c.Text) << c.Legacy;
	}
	// The list ends after STYLE_Add, so that name matching stops there.
	EXPECT_EQ(LegacyRenderStyleNames[STYLE_Shaded], nullptr);
}

TEST_F(RenderStyleFixture, SettingsHaveTheirDefaultsAndFlags)
{
	FBaseCVar *trans = FindCVar("r_drawtrans", nullptr);
	FBaseCVar *fuzz = FindCVar("r_drawfuzz", nullptr);
	ASSERT_NE(trans, nullptr);
	ASSERT_NE(fuzz, nullptr);
	// r_drawtrans has no flag but the at-default one and defaults to on, while r_drawfuzz is
	// archived and defaults to 1.
	EXPECT_EQ(trans->GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0u);
	EXPECT_EQ(fuzz->GetFlags() & ~uint32_t(CVF_ATDEFAULT), uint32_t(CVF_ARCHIVE));
	EXPECT_TRUE(trans->GetGenericRepDefault(CVT_Bool).AsBool);
	EXPECT_EQ(fuzz->GetGenericRepDefault(CVT_Int).AsInt, 1);
}

TEST_F(RenderStyleFixture, SavedAsFourBytesAndReadBack)
{
	FRenderStyle style = STYLE_AddShaded;
	FRenderStyle normal = STYLE_Normal;
	const std::string text = WriteDocument([&](FSerializer &arc) { Serialize(arc, "renderstyle", style, &normal); });
	// AddShaded is Add (1), Src (2), One (1) and flags 12, which is Shaded 0x04 with FixedColor
	// 0x08.
	EXPECT_EQ(text, "{\"renderstyle\":[1,2,1,12]}");

	FRenderStyle read = STYLE_None;
	{
		FSerializer arc;
		OpenDocument(arc, text);
		Serialize(arc, "renderstyle", read, &normal);
	}
	EXPECT_EQ(read, style);

	// Equal to the default: left out; an absent key keeps the value.
	EXPECT_EQ(WriteDocument([&](FSerializer &arc) { Serialize(arc, "renderstyle", normal, &normal); }), "{}");
	FRenderStyle kept = STYLE_Add;
	{
		FSerializer arc;
		OpenDocument(arc, "{}");
		Serialize(arc, "renderstyle", kept, &normal);
	}
	EXPECT_EQ(kept, LegacyRenderStyles[STYLE_Add]);
}

} // namespace
