// The coordinates of SBARINFO commands and the two drawing primitives,
// read back from the canvas's record of drawing calls: where a texture or
// a glyph lands in each coordinate mode, and what the canvas is asked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "core/sc_man.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/hud_harness.h"
#include "support/sbarinfo_harness.h"
#include "support/texture_builder.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

// Makes the frame-rate cvar reachable here so cases can turn its display on; the draw fixture's
// destructor turns it off again.
EXTERN_CVAR(Bool, vid_fps)

namespace
{

// --- Coordinates -------------------------------------------------------------

struct CoordinateResult
{
	// The parsed pair; read only when Error is empty.
	SBarInfoCoordinate X, Y;
	std::string Error;
};

// Runs SBarInfoCommand::GetCoordinates on a one-off scanner and turns a CRecoverableError into its
// message, so a bad case fails its own check instead of ending the test.
CoordinateResult ParseCoordinates(const char *text, bool fullScreenOffsets)
{
	CoordinateResult result;
	FScanner sc;
	sc.OpenString("coordinates", text);
	try
	{
		SBarInfoCommand::GetCoordinates(sc, fullScreenOffsets, result.X, result.Y);
	}
	catch (const CRecoverableError &err)
	{
		result.Error = err.GetMessage();
	}
	return result;
}

TEST(SBarInfoCoordinates, XAndYAreParsedWithTheirCentreSuffix)
{
	struct Case
	{
		const char *text;
		bool fso;
		int x, y;
		bool xCenter, yCenter;
		const char *error; // a substring, "" for none
	};
	// The last case's numbers: 2000000000 − 2^31 = −147483648, and −2000000000 + 2^31 = 147483648.
	const Case cases[] = {
	    {"10, 20", false, 10, 20, false, false, ""},
	    {"-10, -20", true, -10, -20, false, false, ""},
	    {"-10 + center, 5 + center", true, -10, 5, true, true, ""},
	    // Accepted and ignored outside full-screen blocks.
	    {"-10 + center, 5 + center", false, -10, 5, false, false, ""},
	    {"3 + middle, 4", true, 0, 0, false, false, "Expected 'center' but got 'middle' instead."},
	    {"3, four", true, 0, 0, false, false, "Expected integer constant"},
	    {"3 4", true, 0, 0, false, false, "Expected ','"},
	    // Beyond 2^30 the packed word wraps as on a 32-bit machine.
	    {"2000000000, -2000000000", true, -147483648, 147483648, false, false, ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		const CoordinateResult result = ParseCoordinates(c.text, c.fso);
		// A case that expects an error checks only that the message contains the given text; its
		// coordinates are not looked at.
		if (c.error[0] != '\0')
		{
			// The full message is streamed so a wrong error shows what was really reported.
			EXPECT_NE(result.Error.find(c.error), std::string::npos) << result.Error;
			continue;
		}
		EXPECT_EQ(result.Error, "");
		EXPECT_EQ(result.X.Value(), c.x);
		EXPECT_EQ(result.Y.Value(), c.y);
		EXPECT_EQ(result.X.RelCenter(), c.xCenter);
		EXPECT_EQ(result.Y.RelCenter(), c.yCenter);
	}
}

// Worked case: −10 + 25 = 15 with the centre flag kept; the size check holds value and flag to one
// 32-bit word.
TEST(SBarInfoCoordinates, AddingKeepsTheCentreFlag)
{
	SBarInfoCoordinate x(-10, true);
	x += 25;
	EXPECT_EQ(x.Value(), 15);
	EXPECT_TRUE(x.RelCenter());
	const SBarInfoCoordinate y = SBarInfoCoordinate(7, false) + -9;
	EXPECT_EQ(y.Value(), -2);
	EXPECT_FALSE(y.RelCenter());
	EXPECT_EQ(sizeof(SBarInfoCoordinate), 4u);
}

// Every name here, known or not, gives CR_UNTRANSLATED, while a numeric token is rejected with a
// recoverable error.
TEST(SBarInfoCoordinates, AnUnknownColourNameIsTheUntranslatedRange)
{
	for (const char *text : {"null", "NoSuchColour", "Untranslated"})
	{
		SCOPED_TRACE(text);
		FScanner sc;
		sc.OpenString("translation", text);
		EXPECT_EQ(SBarInfoCommand::GetTranslation(sc), int(CR_UNTRANSLATED));
	}
	FScanner sc;
	sc.OpenString("translation", "12");
	EXPECT_THROW(SBarInfoCommand::GetTranslation(sc), CRecoverableError);
}

// --- The primitives ----------------------------------------------------------

// A bar for a script with these options on a screen of this size.
class SBarInfoDrawTest : public ::testing::Test
{
protected:
	// Builds a fresh screen, parses the options followed by an empty normal bar, and sets scales
	// to their unscaled defaults; cases that need other scales set them after this call.
	void Make(int width, int height, const std::string &options, bool scale = false)
	{
		// Bar is cleared and the old harness released before the new one is made, so each case
		// draws on a screen of its own size with an empty call record.
		Bar = nullptr;
		Harness.reset();
		Harness = std::make_unique<FHudHarness>(width, height);
		SavedScale = st_scale;
		st_scale = scale;
		Parsed = ParseSBarInfoText(options + "statusbar normal { }\n");
		ASSERT_EQ(Parsed.Error, "");
		Bar = MakeSBarInfoBar(Parsed.Script.get(), &players[0])->Bar;
		// Unscaled full-screen offsets unless a case asks.
		hud_scale = false;
		// Clean scales of 1 make full-screen offsets map one unit to one pixel.
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
		Harness->ClearScreen();
	}
	~SBarInfoDrawTest() override
	{
		st_scale = SavedScale;
		hud_scale = SavedHudScale;
		vid_fps = false;
	}
	// Gives the newest recorded call, or a default-constructed one when nothing was drawn, so a
	// missing draw fails on its Kind rather than on an empty array.
	const FDrawCall &Last() const
	{
		static const FDrawCall none;
		const TArray<FDrawCall> &calls = Harness->Screen->DrawCalls;
		return calls.Size() == 0 ? none : calls[calls.Size() - 1];
	}

	std::unique_ptr<FHudHarness> Harness;
	SBarInfoParseResult Parsed;
	DSBarInfo *Bar = nullptr;
	bool SavedScale = st_scale;
	bool SavedHudScale = hud_scale;
};

// The cases compare the drawn texture with a second call of this function, so they expect the same
// texture each time.
FTexture *Icon8()
{
	return SBarInfoTestImage("DRAW8X8", 8, 8);
}

// clip holds left, top, right and bottom insets from the image's edges; a zero inset leaves that
// edge at the canvas default (0 or Open).
struct GraphicCase
{
	const char *name;
	int width, height; // the screen
	const char *options;
	bool scale;    // st_scale
	bool hudScale; // with clean scales 2
	bool fps;
	int x, y;
	bool xCenter;
	bool fso;
	int offsetFlags, forceWidth;
	double clip[4];
	double expX, expY, expW, expH;
	int clipLeft, clipTop, clipRight, clipBottom;
};

// The clip value the canvas reports for an unclipped right or bottom edge.
constexpr int Open = 2147483647;

TEST_F(SBarInfoDrawTest, GraphicsArePlacedByTheirCoordinateMode)
{
	// Traces of the cases: on 640 x 480 the shown width is min(640, 480·4/3) = 640, so x scales by
	// 2 and y by 480/200 = 2.4, giving 10→20, 170→408 and an 8-pixel image 16 x 19.2. On 1280 x
	// 720 the shown width is 960, centred at 160, with x scale 3 and y scale 3.6, so y 168→604.8.
	// With resolution 240 rows, 210 lands at 170 and the clip edges shift by −40. Full-screen −10
	// on 320 x 200 measures from the far edge, 310; centred −10 is 160 − 10 = 150. Offset flags
	// 0x42 pull 20,20 back by half the 8-pixel image to 16,16, or by half the forced width 16 to
	// 12.
	const GraphicCase cases[] = {
	    {"status bar, unscaled", 320, 200, "height 32;\n", false, false, false, 10, 170, false, false, 0, -1,
	     {0, 0, 0, 0}, 10, 170, 8, 8, 0, 0, Open, Open},
	    // The bar's rows are those of a 240-row screen.
	    {"status bar, rh 240", 320, 200, "height 32;\nresolution 320, 240;\n", false, false, false, 10, 210, false,
	     false, 0, -1, {0, 0, 0, 0}, 10, 170, 8, 8, 0, -40, Open, Open - 40},
	    {"status bar, centred on a wider screen", 400, 200, "height 32;\n", false, false, false, 10, 170, false,
	     false, 0, -1, {0, 0, 0, 0}, 50, 170, 8, 8, 0, 0, Open, Open},
	    // A scaled bar is the 320 x 200 screen shown at 4:3, at the bottom
	    // and in the middle of a wide screen.
	    {"status bar, scaled", 640, 480, "height 32;\n", true, false, false, 10, 170, false, false, 0, -1,
	     {0, 0, 0, 0}, 20, 408, 16, 19.2, 0, 0, Open, Open},
	    {"status bar, scaled, wide", 1280, 720, "height 32;\n", true, false, false, 0, 168, false, false, 0, -1,
	     {0, 0, 0, 0}, 160, 604.8, 24, 28.8, 0, 0, Open, Open},
	    {"full screen, from the far edges", 320, 200, "", false, false, false, -10, -10, false, true, 0, -1,
	     {0, 0, 0, 0}, 310, 190, 8, 8, 0, 0, Open, Open},
	    {"full screen, left of the centre", 320, 200, "", false, false, false, -10, 4, true, true, 0, -1,
	     {0, 0, 0, 0}, 150, 4, 8, 8, 0, 0, Open, Open},
	    {"full screen, hud_scale", 640, 400, "", false, true, false, 5, 6, false, true, 0, -1, {0, 0, 0, 0}, 10, 12,
	     16, 16, 0, 0, Open, Open},
	    {"full screen, hud_scale from the edges", 640, 400, "", false, true, false, -10, -10, false, true, 0, -1,
	     {0, 0, 0, 0}, 620, 380, 16, 16, 0, 0, Open, Open},
	    // The frame-rate display pushes the top right corner down.
	    {"vid_fps at the right", 320, 200, "", false, false, true, -40, 5, false, true, 0, -1, {0, 0, 0, 0}, 280, 15,
	     8, 8, 0, 0, Open, Open},
	    {"vid_fps at the left", 320, 200, "", false, false, true, 40, 5, false, true, 0, -1, {0, 0, 0, 0}, 40, 5, 8, 8,
	     0, 0, Open, Open},
	    {"centred", 320, 200, "", false, false, false, 20, 20, false, true, 0x42, -1, {0, 0, 0, 0}, 16, 16, 8, 8, 0, 0,
	     Open, Open},
	    {"centred at a forced width", 320, 200, "", false, false, false, 20, 20, false, true, 0x42, 16, {0, 0, 0, 0},
	     12, 16, 16, 8, 0, 0, Open, Open},
	    {"clipped, status bar", 320, 200, "height 32;\n", false, false, false, 10, 170, false, false, 0, -1,
	     {2, 1, 3, 4}, 10, 170, 8, 8, 12, 171, 15, 174},
	    {"clipped, full screen", 320, 200, "", false, false, false, 10, 20, false, true, 0, -1, {2, 1, 3, 4}, 10, 20,
	     8, 8, 12, 21, 15, 24},
	    {"clipped, scaled bar", 640, 480, "height 32;\n", true, false, false, 10, 170, false, false, 0, -1,
	     {2, 0, 0, 4}, 20, 408, 16, 19.2, 24, 0, Open, 417},
	};
	// For the clipped status-bar case, left 10+2 = 12, top 170+1 = 171, right 10+8−3 = 15, bottom
	// 170+8−4 = 174; on the scaled bar the bottom is 408 + 19.2 − 4·2.4 = 417.6, reported as 417.
	for (const GraphicCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		Make(c.width, c.height, c.options, c.scale);
		// Set after Make, which resets hud_scale to false and the clean scales to 1.
		hud_scale = c.hudScale;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 2;
		vid_fps = c.fps;
		// Arguments after the coordinates: x and y offsets, alpha, full-screen offsets, translate,
		// dim, offset flags, alpha map, forced width and height, clip insets.
		Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(c.x, c.xCenter), SBarInfoCoordinate(c.y, false), 0, 0, 1.0,
		    c.fso, false, false, c.offsetFlags, false, c.forceWidth, -1, c.clip);
		const FDrawCall &call = Last();
		ASSERT_EQ(call.Kind, DRAWCALL_Texture);
		EXPECT_EQ(call.Texture, Icon8());
		// Scaled sizes such as 19.2 are fractional, so positions and sizes are compared with a
		// small tolerance.
		EXPECT_NEAR(call.X, c.expX, 1e-9);
		EXPECT_NEAR(call.Y, c.expY, 1e-9);
		EXPECT_NEAR(call.TagValue(DTA_DestWidthF), c.expW, 1e-9);
		EXPECT_NEAR(call.TagValue(DTA_DestHeightF), c.expH, 1e-9);
		EXPECT_EQ(call.TagValue(DTA_ClipLeft), c.clipLeft);
		EXPECT_EQ(call.TagValue(DTA_ClipTop), c.clipTop);
		EXPECT_EQ(call.TagValue(DTA_ClipRight), c.clipRight);
		EXPECT_EQ(call.TagValue(DTA_ClipBottom), c.clipBottom);
	}
}

// Offsets 3 and −4 are added straight to 10 and 20, giving 13 and 16; alpha 2.5 reaches the canvas
// unchanged, and flags 0x44 become the centre-bottom offset tag.
TEST_F(SBarInfoDrawTest, OffsetsAndAlphaAreAddedAsGiven)
{
	Make(320, 200, "");
	Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(10, false), SBarInfoCoordinate(20, false), 3, -4, 2.5, true, false,
	    false, 0x44);
	const FDrawCall &call = Last();
	EXPECT_DOUBLE_EQ(call.X, 13);
	EXPECT_DOUBLE_EQ(call.Y, 16);
	EXPECT_EQ(call.TagValue(DTA_CenterBottomOffset), 1);
	EXPECT_EQ(call.TagValue(DTA_Alpha), 2.5);
	EXPECT_EQ(call.TagValue(DTA_ColorOverlay), 0);
	EXPECT_FALSE(call.HasTag(DTA_AlphaChannel));
	// A null texture draws nothing.
	Harness->Screen->ClearDrawCalls();
	// With a null texture nothing reaches the canvas, not even a clear.
	Bar->DrawGraphic(nullptr, SBarInfoCoordinate(), SBarInfoCoordinate(), 0, 0, 1.0, true);
	EXPECT_EQ(Harness->Screen->DrawCalls.Size(), 0u);
}

// The game type picks the player translation table: Yelk and Quon use the plain one, Valtrin and
// Orsek the extra one.
TEST_F(SBarInfoDrawTest, DimTranslationAndAlphaMapsAreAskedOfTheCanvas)
{
	Make(320, 200, "");
	const int savedType = gameinfo.gametype;
	struct Case
	{
		int gametype;
		int table;
	};
	for (const Case &c : {Case{GAME_Yelk, TRANSLATION_Players}, Case{GAME_Valtrin, TRANSLATION_PlayersExtra},
	         Case{GAME_Orsek, TRANSLATION_PlayersExtra}, Case{GAME_Quon, TRANSLATION_Players}})
	{
		gameinfo.gametype = c.gametype;
		// Off the screen: the call is recorded, and no pixel needs the
		// translation's table.
		Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(5000, false), SBarInfoCoordinate(), 0, 0, 1.0, true, true);
		EXPECT_EQ(Last().TagValue(DTA_Translation), TRANSLATION(c.table, 0)) << c.gametype;
	}
	// The game type is restored before the later calls so they use the test's own setting.
	gameinfo.gametype = savedType;
	// Dimming asks for a colour overlay and no translation.
	Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(5000, false), SBarInfoCoordinate(), 0, 0, 1.0, true, false, true);
	EXPECT_EQ(uint32_t(Last().TagValue(DTA_ColorOverlay)), 0xAA000000u);
	EXPECT_EQ(Last().TagValue(DTA_Translation), 0);
	// An alpha-map draw asks for the alpha channel with fill colour 0.
	Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(5000, false), SBarInfoCoordinate(), 0, 0, 1.0, true, false, false, 0,
	    true);
	EXPECT_EQ(Last().TagValue(DTA_AlphaChannel), 1);
	EXPECT_EQ(Last().TagValue(DTA_FillColor, -1), 0);
}

// A clear replaces the texture draw with one rectangle of the palette's nearest black, the size of
// the image at its placed position; full-screen −20 on a 320-wide screen gives 300 to 308.
TEST_F(SBarInfoDrawTest, AClearCoversExactlyTheImage)
{
	struct Case
	{
		const char *name;
		bool fso;
		int x, y;
		int rect[4];
	};
	const Case cases[] = {
	    {"status bar", false, 10, 170, {10, 170, 18, 178}},
	    {"full screen", true, -20, 30, {300, 30, 308, 38}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Make(320, 200, "height 32;\n");
		Bar->DrawGraphic(Icon8(), SBarInfoCoordinate(c.x, false), SBarInfoCoordinate(c.y, false), 0, 0, 1.0, c.fso,
		    false, false, 0, false, -1, -1, DSBarInfo::NoClip, true);
		const FDrawCall &call = Last();
		ASSERT_EQ(call.Kind, DRAWCALL_Clear);
		EXPECT_EQ(call.Rect[0], c.rect[0]);
		EXPECT_EQ(call.Rect[1], c.rect[1]);
		EXPECT_EQ(call.Rect[2], c.rect[2]);
		EXPECT_EQ(call.Rect[3], c.rect[3]);
		EXPECT_EQ(call.Color, GPalette.NearestBlack);
		EXPECT_EQ(Harness->Screen->DrawCalls.Size(), 1u);
	}
}

// Glyphs of three widths, for the monospace rules: '0' 8 wide, '1' 4 and
// every other 6; a space has no glyph and advances 5; 'Z' has no glyph.
class FWidthsFont : public FFont
{
public:
	FWidthsFont()
	{
		Height = 8;
		SpaceWidth = 5;
		Glyphs[0] = SBarInfoTestImage("GLYPH8", 8, 8);
		Glyphs[1] = SBarInfoTestImage("GLYPH4", 4, 8);
		Glyphs[2] = SBarInfoTestImage("GLYPH6", 6, 8);
	}
	// The width is reported even when no texture is returned, so a space and 'Z' each have a width
	// though neither is drawn.
	FTexture *GetChar(int code, int *const width) const override
	{
		if (width != nullptr)
			*width = GetCharWidth(code);
		if (code == ' ' || code == 'Z')
			return nullptr;
		return code == '0' ? Glyphs[0] : code == '1' ? Glyphs[1] : Glyphs[2];
	}
	int GetCharWidth(int code) const override { return code == '0' ? 8 : code == '1' ? 4 : 6; }

private:
	FTexture *Glyphs[3];
};

struct CharAt
{
	int Character, Color;
	double X, Y;
	// The defaulted comparison lets whole lists of drawn characters be compared at once.
	bool operator==(const CharAt &other) const = default;
};

// Lets gtest print a mismatched character as its glyph, range and position.
std::ostream &operator<<(std::ostream &out, const CharAt &c)
{
	return out << "'" << char(c.Character) << "' range " << c.Color << " at " << c.X << "," << c.Y;
}

class SBarInfoStringTest : public SBarInfoDrawTest
{
protected:
	// Keeps only character draws, in the order they were made.
	std::vector<CharAt> Chars() const
	{
		std::vector<CharAt> chars;
		for (const FDrawCall &call : Harness->Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char)
				chars.push_back({call.Character, call.Color, call.X, call.Y});
		}
		return chars;
	}
	// Clears the call record first so Chars sees only this string; by default it uses range 5, no
	// spacing and full-screen offsets.
	void Draw(const char *text, int x, int y, int translation = 5, int spacing = 0, bool fso = true)
	{
		Harness->Screen->ClearDrawCalls();
		Bar->DrawString(&Font, text, SBarInfoCoordinate(x, false), SBarInfoCoordinate(y, false), 0, 0, 1.0, fso,
		    EColorRange(translation), spacing);
	}
	FWidthsFont Font;
};

TEST_F(SBarInfoStringTest, ProportionalTextMovesByEachGlyph)
{
	Make(320, 200, "height 32;\n");
	// The pen starts at x + spacing and steps the glyph's left offset + 1
	// before it, the rest of its width after.
	Draw("21", 10, 20);
	// Trace: the pen starts at 10, '2' is drawn at 11 and the pen ends at 16; '1' steps 1 more to
	// 17. With spacing 3: start 13, '2' at 14, pen 19, plus 3 is 22, so '1' lands at 23.
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 11, 20}, {'1', 5, 17, 20}}));
	Draw("21", 10, 20, 5, 3);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 14, 20}, {'1', 5, 23, 20}}));
	// A space adds the font's space width and no spacing; a character
	// without a glyph is skipped without moving.
	Draw("2 Z1", 10, 20, 5, 3);
	// Trace: after '2' the pen is 19, plus spacing is 22, and the space adds 5 to reach 27; 'Z'
	// does not move it, so '1' lands at 28.
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 14, 20}, {'1', 5, 28, 20}}));
	// Status-bar coordinates: on the bar of a 200-row screen.
	Draw("2", 10, 170, 5, 0, false);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 11, 170}}));
	// Full-screen offsets from the far edges.
	Draw("2", -20, -10);
	// −20 from the right of 320 is 300, plus the glyph's step of 1 gives 301; −10 from the bottom
	// of 200 gives 190.
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 301, 190}}));
}

TEST_F(SBarInfoStringTest, ColourEscapesChangeTheRange)
{
	Make(320, 200, "");
	// The escape letter selects range 3, '+' selects 4 and '-' returns to the given range 5;
	// escapes do not move the pen, so each '2' sits 6 further right: 1, 7, 13, 19.
	Draw("2\034D2\034+2\034-2", 0, 0, 5);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'2', 5, 1, 0}, {'2', 3, 7, 0}, {'2', 4, 13, 0}, {'2', 5, 19, 0}}));
	// With translation 0 the bold range is the last one defined.
	const int savedCount = NumTextColors;
	NumTextColors = 14;
	Draw("\034+2", 0, 0, 0);
	// The count is restored before the assertion, which returns early on failure, so a failing
	// check does not leave it changed.
	NumTextColors = savedCount;
	ASSERT_EQ(Chars().size(), 1u);
	EXPECT_EQ(Chars()[0].Color, 13);
}

TEST_F(SBarInfoStringTest, MonospacedDigitsAlignInTheWidthOfTheCharacter)
{
	// Monospace cells are as wide as '0', 8 pixels. Right alignment shifts '1' (width 4) by 8−4 to
	// 14 and '2' (width 6) by 2 to 20.
	Make(320, 200, "monospacefonts true, \"0\", right;\n");
	ASSERT_EQ(Parsed.Script->MonospaceChar, '0');
	ASSERT_EQ(Parsed.Script->MonospaceAlignment, 2);
	Draw("12", 10, 0);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'1', 5, 14, 0}, {'2', 5, 20, 0}}));
	Parsed.Script->MonospaceAlignment = 1;
	// Centred alignment puts '1' at 10+2 = 12; the space takes a full 8-pixel cell, so '2' sits at
	// 26 + (8−6)/2 = 27.
	Draw("1 2", 10, 0);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'1', 5, 12, 0}, {'2', 5, 27, 0}}));
	Parsed.Script->MonospaceAlignment = 0;
	// Left alignment places glyphs at the start of each cell, with no extra step of 1.
	Draw("12", 10, 0);
	EXPECT_EQ(Chars(), (std::vector<CharAt>{{'1', 5, 10, 0}, {'2', 5, 18, 0}}));
}

TEST_F(SBarInfoStringTest, AShadowIsDrawnFirstInBlack)
{
	Make(640, 400, "");
	hud_scale = true;
	Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 2;
	Harness->Screen->ClearDrawCalls();
	// The trailing arguments turn the shadow on with offsets 2,3, which scale by 2 to 4,6; the
	// glyph itself lands at (10+1)·2 = 22 and 20·2 = 40.
	Bar->DrawString(&Font, "2", SBarInfoCoordinate(10, false), SBarInfoCoordinate(20, false), 0, 0, 0.8, true,
	    EColorRange(5), 0, true, 2, 3);
	const TArray<FDrawCall> &calls = Harness->Screen->DrawCalls;
	ASSERT_EQ(calls.Size(), 2u);
	EXPECT_EQ(calls[0].Color, int(CR_UNTRANSLATED));
	EXPECT_DOUBLE_EQ(calls[0].X, 22 + 4);
	EXPECT_DOUBLE_EQ(calls[0].Y, 40 + 6);
	// The shadow's alpha is the string's alpha times 0.40625, and its fill colour is 0.
	EXPECT_DOUBLE_EQ(calls[0].TagValue(DTA_Alpha), 0.8 * 0.40625);
	EXPECT_EQ(calls[0].TagValue(DTA_FillColor, -1), 0);
	// At clean scale 2 the 6 x 8 glyph is drawn 12 x 16.
	EXPECT_DOUBLE_EQ(calls[0].TagValue(DTA_DestWidthF), 12);
	EXPECT_EQ(calls[1].Color, 5);
	EXPECT_DOUBLE_EQ(calls[1].X, 22);
	EXPECT_DOUBLE_EQ(calls[1].Y, 40);
	EXPECT_DOUBLE_EQ(calls[1].TagValue(DTA_Alpha), 0.8);
	EXPECT_DOUBLE_EQ(calls[1].TagValue(DTA_DestHeightF), 16);
}

} // namespace
