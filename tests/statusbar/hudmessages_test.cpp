// HUD messages: how positions are encoded, how times run, where the text
// lands on the screen and what typing on reveals.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console/c_cvars.h"
#include "objects/dobjgc.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"

EXTERN_CVAR(Int, con_scaletext)

namespace
{

// Messages are collected objects: kept from the collector while a test
// holds them outside a bar, destroyed, never deleted.
template<class T>
struct Destroyed
{
	explicit Destroyed(T *msg) : Msg(msg) { GC::AddSoftRoot(msg); }
	~Destroyed()
	{
		GC::DelSoftRoot(Msg);
		Msg->Destroy();
	}
	T *operator->() const { return Msg; }
	T *Msg;
};

// A screen with clean scaling at factor 1, so that message rows and
// columns are screen pixels.
class HUDMessageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedScale = con_scaletext;
		con_scaletext = 0;
	}
	void TearDown() override { con_scaletext = SavedScale; }

	int SavedScale = 0;
};

constexpr int GW = FHudTestFont::GlyphWidth;

TEST_F(HUDMessageTest, PositionsWithoutAHudSize)
{
	FHudHarness hud(320, 200);
	struct Case
	{
		float x;
		float left;
		bool centerx;
	};
	const Case cases[] = {
	    {1.5f, 0.5f, true}, {2.5f, 0.5f, true}, {0.5f, 0.5f, false}, {-0.5f, -0.5f, false}, {-1.5f, -0.5f, true},
	    // The edges themselves are fractions of the screen, not centred.
	    {1.f, 1.f, false}, {-1.f, -1.f, false},
	};
	for (const Case &c : cases)
	{
		Destroyed msg(new DHUDMessage(&hud.Font, "a", c.x, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
		EXPECT_FLOAT_EQ(msg->Left, c.left) << c.x;
		EXPECT_EQ(msg->CenterX, c.centerx) << c.x;
	}
}

TEST_F(HUDMessageTest, PositionsWithAHudSize)
{
	FHudHarness hud(320, 200);
	struct Case
	{
		float x;
		float left;
		bool centerx;
	};
	const Case cases[] = {
	    {160.4f, 160.0f, true}, {100.2f, 100.2f, false}, {100.0f, 100.0f, false}, {100.1f, 100.1f, false},
	    {100.6f, 100.2f, true}, {-50.2f, -50.2f, false}, {-50.5f, -50.1f, true},
	};
	for (const Case &c : cases)
	{
		Destroyed msg(new DHUDMessage(&hud.Font, "a", c.x, 0.f, 320, 200, CR_UNTRANSLATED, 0.f));
		EXPECT_NEAR(msg->Left, c.left, 1e-4) << c.x;
		EXPECT_EQ(msg->CenterX, c.centerx) << c.x;
	}
}

TEST_F(HUDMessageTest, TimesAndDefaults)
{
	FHudHarness hud(320, 200);
	Destroyed plain(new DHUDMessage(&hud.Font, "a", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 3.f));
	EXPECT_EQ(plain->HoldTics, 105);
	EXPECT_EQ(plain->State, 0);
	EXPECT_EQ(plain->Style, LegacyRenderStyles[6]);
	EXPECT_EQ(plain->Alpha, 1.0);
	EXPECT_TRUE(plain->HandleAspect);
	EXPECT_EQ(plain->VisibilityFlags, 0);
	EXPECT_STREQ(plain->SourceText, "a");

	Destroyed fade(new DHUDMessageFadeOut(&hud.Font, "a", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 1.f, 0.35f));
	EXPECT_EQ(fade->FadeOutTics, 12);
	EXPECT_EQ(fade->State, 1);

	Destroyed inout(new DHUDMessageFadeInOut(&hud.Font, "a", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 1.f, 0.f, 1.f));
	EXPECT_EQ(inout->State, 1) << "no fade-in: holding from the start";
	Destroyed fadein(new DHUDMessageFadeInOut(&hud.Font, "a", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 1.f, 0.1f, 1.f));
	EXPECT_EQ(fadein->State, 0);
	EXPECT_EQ(fadein->FadeInTics, 3);

	Destroyed typed(new DHUDMessageTypeOnFadeOut(&hud.Font, "abc", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f, 1.f, 1.f));
	EXPECT_FLOAT_EQ(typed->TypeOnTime, 0.1f);
	EXPECT_EQ(typed->State, 3);
	EXPECT_EQ(typed->LineLen, 3);

	// A missing font: no lines, nothing drawn, no crash.
	Destroyed fontless(new DHUDMessage(nullptr, "text", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
	EXPECT_EQ(fontless->NumLines, 0);
	fontless->Draw(200, 0);
	EXPECT_TRUE(hud.DrawnBox().Empty);
}

// States and expiry tic by tic: the tic of expiry, and the state after
// each tic before it.
TEST_F(HUDMessageTest, TicksRunTheStates)
{
	FHudHarness hud(320, 200);
	struct Case
	{
		const char *name;
		DHUDMessage *msg;
		int expiresAt; // 0: never within the tics run
		std::string states;
	};
	Case cases[] = {
	    {"plain, hold 0", new DHUDMessage(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 0.f), 0, "00000"},
	    {"plain, hold 2 tics", new DHUDMessage(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 2 / 35.f + 1e-4f), 2,
	        "0"},
	    {"fade-out, hold 0", new DHUDMessageFadeOut(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 0.f, 3 / 35.f + 1e-4f),
	        3, "22"},
	    {"fade-in-out", new DHUDMessageFadeInOut(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f + 1e-4f,
	                        2 / 35.f + 1e-4f, 1 / 35.f + 1e-4f),
	        4, "012"},
	    {"type-on", new DHUDMessageTypeOnFadeOut(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f + 1e-4f,
	                    1 / 35.f + 1e-4f, 1 / 35.f + 1e-4f),
	        0, "33312"},
	};
	for (Case &c : cases)
	{
		Destroyed held(c.msg);
		std::string states;
		int expired = 0;
		for (int tic = 1; tic <= 5 && expired == 0; tic++)
		{
			if (c.msg->Tick())
				expired = tic;
			else
				states += char('0' + c.msg->State);
		}
		EXPECT_EQ(expired, c.expiresAt) << c.name;
		EXPECT_EQ(states.substr(0, c.states.size()), c.states) << c.name;
	}
}

// Type-on: each line takes its length plus one step, ten characters a tic
// at type time 0, and an escape shows with the character after it.
TEST_F(HUDMessageTest, TypingRevealsWholeEscapes)
{
	FHudHarness hud(320, 200);
	Destroyed fast(new DHUDMessageTypeOnFadeOut(&hud.Font, "abcdefghijklmnop", 0, 0, 0, 0, CR_UNTRANSLATED, 0, 1, 1));
	fast->Tick();
	EXPECT_EQ(fast->LineVisible, 10);

	// One step a tic: "a" takes two steps, then holding.
	Destroyed one(new DHUDMessageTypeOnFadeOut(&hud.Font, "a", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f, 1, 1));
	one->Tick();
	EXPECT_EQ(one->LineVisible, 1);
	one->Tick();
	EXPECT_EQ(one->LineVisible, 2);
	EXPECT_EQ(one->State, 3);
	one->Tick();
	EXPECT_EQ(one->State, 1) << "holding starts the step after the last line";

	struct Case
	{
		const char *text;
		int visibleAfterFirstStep;
	};
	const Case cases[] = {
	    {"\034Gab", 3},         // the escape and its letter with "a"
	    {"\034[Red]ab", 7},     // a named escape with "a"
	    {"ab\034", 1},          // a line ending in an escape byte
	    {"\034[Red", 6},        // an unclosed name: stops at the line's end
	};
	for (const Case &c : cases)
	{
		Destroyed msg(new DHUDMessageTypeOnFadeOut(&hud.Font, c.text, 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f, 1, 1));
		msg->Tick();
		EXPECT_EQ(msg->LineVisible, c.visibleAfterFirstStep) << c.text + 1;
		// Typing runs to the hold without reading past any line.
		for (int i = 0; i < 20 && msg->State == 3; i++)
			msg->Tick();
		EXPECT_EQ(msg->State, 1) << c.text + 1;
	}
}

TEST_F(HUDMessageTest, ScreenSizeChangesKeepTheTypedCharacters)
{
	FHudHarness hud(320, 200);
	Destroyed msg(new DHUDMessageTypeOnFadeOut(&hud.Font, "abcdef ghijkl", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f, 1, 1));
	for (int i = 0; i < 9; i++)
		msg->Tick();
	ASSERT_EQ(msg->NumLines, 1);
	const int shown = msg->LineVisible;
	msg->ScreenSizeChanged();
	EXPECT_EQ(msg->CurrLine, 0);
	EXPECT_EQ(msg->LineVisible, shown);
}

// Where the block lands: the glyph box of "ab" (12 x 8) on a 320 x 200
// screen, as the placement rules compute it.
TEST_F(HUDMessageTest, PlacementOnTheScreen)
{
	FHudHarness hud(320, 200);
	struct Case
	{
		float x, y;
		int left, top;
	};
	const int w = 2 * GW, h = 8;
	const Case cases[] = {
	    {0.f, 0.f, 0, 0},
	    {1.f, 1.f, 320 - w, 200 - h},
	    {0.5f, 0.5f, (320 - w) / 2, (200 - h) / 2},
	    {-0.5f, -0.25f, 160, 50},
	};
	for (const Case &c : cases)
	{
		hud.ClearScreen();
		Destroyed msg(new DHUDMessage(&hud.Font, "ab", c.x, c.y, 0, 0, CR_UNTRANSLATED, 0.f));
		msg->Draw(200, 0);
		const FHudHarness::Box expected = {c.left, c.top, c.left + w, c.top + h, false};
		EXPECT_EQ(hud.DrawnBox(), expected) << c.x << "," << c.y;
		EXPECT_EQ(hud.CountIndex(FHudTestFont::GlyphIndex, 0, 0, 320, 200), w * h) << c.x << "," << c.y;
		hud.SavePicture(std::to_string(c.x) + "_" + std::to_string(c.y));
	}
}

// With a HUD size the tenths digit aligns the block: on a 4:3 screen of the
// HUD's own size, virtual pixels are screen pixels.
TEST_F(HUDMessageTest, HudSizeAlignment)
{
	FHudHarness hud(320, 240);
	const int w = 4 * GW;
	struct Case
	{
		float x, y;
		int left, top;
	};
	const Case cases[] = {
	    {100.2f, 50.1f, 100 - w, 50},     // right-aligned, top-aligned
	    {100.0f, 50.0f, 100 - w / 2, 46}, // centred both ways
	    {100.1f, 50.2f, 100, 42},         // left-aligned, bottom-aligned
	};
	for (const Case &c : cases)
	{
		hud.ClearScreen();
		Destroyed msg(new DHUDMessage(&hud.Font, "abcd", c.x, c.y, 320, 240, CR_UNTRANSLATED, 0.f));
		msg->Draw(240, 0);
		const FHudHarness::Box expected = {c.left, c.top, c.left + w, c.top + 8, false};
		EXPECT_EQ(hud.DrawnBox(), expected) << c.x << "," << c.y;
	}

	// The clip rectangle keeps every pixel inside it.
	hud.ClearScreen();
	Destroyed clipped(new DHUDMessage(&hud.Font, "abcd", 100.1f, 50.1f, 320, 240, CR_UNTRANSLATED, 0.f));
	clipped->ClipX = 100;
	clipped->ClipY = 50;
	clipped->ClipWidth = 10;
	clipped->ClipHeight = 4;
	clipped->Draw(240, 0);
	EXPECT_EQ(hud.DrawnBox(), (FHudHarness::Box{100, 50, 110, 54, false}));

	// A bar as tall as the screen leaves no area: drawn, not divided by 0.
	Destroyed tall(new DHUDMessage(&hud.Font, "abcd", 100.1f, 50.1f, 320, 240, CR_UNTRANSLATED, 0.f));
	tall->Draw(0, 0);
}

TEST_F(HUDMessageTest, VisibilityAndBreaking)
{
	FHudHarness hud(320, 200);
	Destroyed hidden(new DHUDMessage(&hud.Font, "ab", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
	hidden->VisibilityFlags = 1;
	hidden->Draw(200, 1);
	EXPECT_TRUE(hud.DrawnBox().Empty);
	hidden->Draw(200, 2);
	EXPECT_FALSE(hud.DrawnBox().Empty);

	// A text wider than the screen breaks at spaces; without wrapping only
	// line feeds break.
	std::string words;
	for (int i = 0; i < 30; i++)
		words += "word ";
	Destroyed wrapped(new DHUDMessage(&hud.Font, words.c_str(), 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
	EXPECT_GT(wrapped->NumLines, 1);
	EXPECT_EQ(wrapped->Height, wrapped->NumLines * 8);
	EXPECT_LE(wrapped->Width, 320);
	wrapped->NoWrap = true;
	wrapped->ResetText(wrapped->SourceText);
	EXPECT_EQ(wrapped->NumLines, 1);

	// A huge text of one word and of many lines: broken, drawn, no crash.
	std::string huge(100000, 'x');
	int lines = 1;
	for (size_t i = 40; i < huge.size(); i += 41, lines++)
		huge[i] = '\n';
	Destroyed big(new DHUDMessage(&hud.Font, huge.c_str(), 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
	EXPECT_EQ(big->NumLines, lines);
	big->Draw(200, 0);

	// An empty text has no lines and draws nothing.
	hud.ClearScreen();
	Destroyed empty(new DHUDMessage(&hud.Font, "", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f));
	EXPECT_EQ(empty->NumLines, 0);
	empty->Draw(200, 0);
	EXPECT_TRUE(hud.DrawnBox().Empty);
}

TEST_F(HUDMessageTest, FadingDrawsThinnerAndAsksForTheBorder)
{
	FHudHarness hud(320, 200);
	Destroyed msg(new DHUDMessageFadeOut(&hud.Font, "ab", 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f, 4 / 35.f + 1e-4f));
	msg->Alpha = 0.5;
	msg->Tick(); // fading, 1 of 4 tics gone
	ASSERT_EQ(msg->State, 2);
	BorderNeedRefresh = 0;
	hud.Screen->ClearDrawCalls();
	msg->Draw(200, 0);
	const std::vector<FDrawCall> texts = DrawCallsOfKind(DRAWCALL_Text);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_FLOAT_EQ(float(texts[0].TagValue(DTA_Alpha, -1)), float(0.5 * 3 / 4));
	EXPECT_EQ(BorderNeedRefresh, hud.Screen->GetPageCount());
}

} // namespace
