// The bar's message layers: replacement by id, order, ticking, saving, and
// the other services of the base bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "objects/dobjgc.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/compressed_text.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"

namespace
{

DHUDMessage *Message(FFont *font, const char *text)
{
	return new DHUDMessage(font, text, 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f);
}

// The texts of a layer, head first.
std::string Layer(DBaseStatusBar *bar, int layer)
{
	std::string texts;
	for (DHUDMessage *msg = bar->MessageLayers[layer]; msg != nullptr; msg = msg->Next)
		texts += std::string(texts.empty() ? "" : " ") + msg->SourceText;
	return texts;
}

TEST(StatusBarLayers, AttachingReplacesByIdAndKeepsTheOrder)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	const uint32_t cntr = MakeMessageId('C', 'N', 'T', 'R');
	EXPECT_EQ(cntr, 0x52544E43u) << "first character in the low byte";

	bar->AttachMessage(Message(&hud.Font, "a5"), 5);
	bar->AttachMessage(Message(&hud.Font, "a9"), 9);
	bar->AttachMessage(Message(&hud.Font, "a7"), 7);
	EXPECT_EQ(Layer(bar, 0), "a9 a7 a5") << "descending ids";

	// Id 0 and 0xFFFFFFFF never replace; newer equal ids go in front.
	bar->AttachMessage(Message(&hud.Font, "z1"), 0);
	bar->AttachMessage(Message(&hud.Font, "z2"), 0);
	bar->AttachMessage(Message(&hud.Font, "f1"), 0xFFFFFFFF);
	bar->AttachMessage(Message(&hud.Font, "f2"), 0xFFFFFFFF);
	EXPECT_EQ(Layer(bar, 0), "f2 f1 a9 a7 a5 z2 z1");

	// Another id replaces its message in any layer; a layer out of range is 0.
	DHUDMessage *old7 = bar->MessageLayers[0]->Next->Next->Next;
	ASSERT_STREQ(old7->SourceText, "a7");
	bar->AttachMessage(Message(&hud.Font, "b7"), 7, 2);
	EXPECT_TRUE(old7->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Layer(bar, 2), "b7");
	bar->AttachMessage(Message(&hud.Font, "c7"), 7, 1);
	EXPECT_EQ(Layer(bar, 2), "");
	EXPECT_EQ(Layer(bar, 1), "c7");
	bar->AttachMessage(Message(&hud.Font, "d3"), 3, 9);
	bar->AttachMessage(Message(&hud.Font, "e4"), 4, -1);
	EXPECT_EQ(Layer(bar, 0), "f2 f1 a9 a5 e4 d3 z2 z1");

	// Detaching unlinks, clears the link and asks for the bar's background.
	SB_state = 0;
	DHUDMessage *a5 = bar->DetachMessage(5u);
	ASSERT_NE(a5, nullptr);
	EXPECT_EQ(a5->Next, nullptr);
	EXPECT_EQ(SB_state, 1);
	EXPECT_EQ(bar->DetachMessage(a5), nullptr);
	EXPECT_EQ(bar->DetachMessage(1234u), nullptr);
	a5->Destroy();

	// A destroyed message ends its list there.
	bar->MessageLayers[0]->Next->Next->Destroy(); // a9
	EXPECT_EQ(Layer(bar, 0), "f2 f1");

	bar->DetachAllMessages();
	for (int layer = 0; layer < 3; layer++)
		EXPECT_EQ(bar->MessageLayers[layer], nullptr);
}

TEST(StatusBarLayers, TicksExpireMessagesAndShrinkThePulse)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	bar->AttachMessage(new DHUDMessage(&hud.Font, "short", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f + 1e-4f), 2);
	bar->AttachMessage(Message(&hud.Font, "forever"), 1);
	bar->AttachMessage(new DHUDMessage(&hud.Font, "other", 0, 0, 0, 0, CR_UNTRANSLATED, 1 / 35.f + 1e-4f), 3, 2);
	bar->FlashCrosshair();
	EXPECT_DOUBLE_EQ(bar->CrosshairPulse, 37. / 18);
	bar->Tick();
	EXPECT_EQ(Layer(bar, 0), "forever");
	EXPECT_EQ(Layer(bar, 2), "");
	for (int tic = 2; tic <= 6; tic++)
	{
		bar->Tick();
		EXPECT_GT(bar->CrosshairPulse, 1.0) << tic;
	}
	bar->Tick();
	EXPECT_EQ(bar->CrosshairPulse, 1.0) << "seven tics";
}

// Every slot gets its user information as a game's set-up gives it, with a
// name of its own.
TEST(StatusBarLayers, PlayerNamesAndThePlayerShown)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	EXPECT_EQ(bar->GetPlayer(), -1) << "nobody shown yet";
	bar->ShowPlayerName();
	EXPECT_EQ(bar->MessageLayers[0], nullptr);

	const int savedConsole = consoleplayer;
	consoleplayer = 0;
	const char *const names[] = {"Ann", "Bo", "Cyd"};
	for (int player = 0; player < 3; player++)
	{
		players[player].userinfo.Reset();
		FBaseCVar **name = players[player].userinfo.CheckKey(NAME_Name);
		ASSERT_NE(name, nullptr);
		UCVarValue value;
		value.AsText = names[player];
		(*name)->SetGenericRep(value, CVT_String);
	}
	for (int player : {0, 2})
	{
		bar->AttachToPlayer(&players[player]);
		EXPECT_EQ(bar->GetPlayer(), player);
		bar->ShowPlayerName();
		auto *name = dynamic_cast<DHUDMessageFadeOut *>(bar->MessageLayers[0].Get());
		ASSERT_NE(name, nullptr);
		EXPECT_EQ(name->SBarID, DBaseStatusBar::PlayerNameMessageId);
		EXPECT_STREQ(name->SourceText, names[player]);
		EXPECT_EQ(name->Font, &hud.Font);
		EXPECT_FLOAT_EQ(name->Left, 0.5f);
		EXPECT_TRUE(name->CenterX);
		EXPECT_FLOAT_EQ(name->Top, 0.92f);
		EXPECT_EQ(name->HUDWidth, 0);
		EXPECT_EQ(int(name->TextColor), player == 0 ? 5 : 3);
		EXPECT_EQ(name->HoldTics, 70);
		EXPECT_EQ(name->FadeOutTics, 12);
		EXPECT_EQ(name->Next, nullptr) << "the previous name was replaced";
	}
	consoleplayer = savedConsole;
	for (int player = 0; player < 3; player++)
		players[player].userinfo = userinfo_t();
}

// A message that notes when the collector frees it.
std::vector<const void *> ReleasedMessages;
class FreeNotingMessage : public DHUDMessage
{
public:
	FreeNotingMessage(FFont *font, const char *text)
	    : DHUDMessage(font, text, 0.f, 0.f, 0, 0, CR_UNTRANSLATED, 0.f)
	{
	}
	~FreeNotingMessage() override { ReleasedMessages.push_back(this); }
};

bool WasFreed(const void *msg)
{
	return std::find(ReleasedMessages.begin(), ReleasedMessages.end(), msg) != ReleasedMessages.end();
}

// Long 2D drawing runs the network update between glyphs, and that runs the
// collector. The messages being drawn are reached from the bar, a collector
// root, so whole collections in the middle of their text free none of them;
// an object nothing reaches goes in the same draw.
TEST(StatusBarLayers, MessagesOutliveCollectionsInTheMiddleOfTheirText)
{
	// The collector follows the links the classes declare.
	EnsureActorClasses();
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	const int savedTicdup = ticdup, savedMenu = menuactive, savedStepMul = GC::StepMul;
	const size_t savedThreshold = GC::Threshold;
	ticdup = 1;
	menuactive = 0;
	ReleasedMessages.clear();
	std::vector<FreeNotingMessage *> kept;
	for (int layer : {0, 0, 1})
	{
		kept.push_back(new FreeNotingMessage(&hud.Font, "two\nlines"));
		bar->AttachMessage(kept.back(), 0, layer);
	}
	GC::FullGC();
	const FreeNotingMessage *previous = nullptr;
	for (int round = 0; round < 3; round++)
	{
		FreeNotingMessage *orphan = new FreeNotingMessage(&hud.Font, "nobody holds this");
		// A collection due at the first glyph, and so far behind that a
		// step follows at every glyph until the cycle is complete.
		GC::StepMul = 1 << 20;
		GC::Threshold = 0;
		GC::Dept = size_t(1) << 40;
		bar->DrawBottomStuff(HUD_StatusBar);
		bar->DrawTopStuff(HUD_StatusBar);
		GC::StepMul = savedStepMul;
		EXPECT_EQ(GC::State, GC::GCS_Pause) << round << ": the cycle ended within the draw";
		// What nothing reaches is destroyed by the cycle that finds it and
		// freed by the next.
		EXPECT_TRUE(orphan->ObjFlags & ObjDestroyed) << round;
		if (previous != nullptr)
		{
			EXPECT_TRUE(WasFreed(previous)) << round;
		}
		previous = orphan;
		for (FreeNotingMessage *msg : kept)
		{
			EXPECT_FALSE(WasFreed(msg)) << round;
			EXPECT_STREQ(msg->SourceText, "two\nlines");
			EXPECT_FALSE(msg->ObjFlags & ObjDestroyed);
		}
	}
	EXPECT_EQ(Layer(bar, 0), "two\nlines two\nlines");
	GC::Dept = 0;
	GC::Threshold = savedThreshold;
	ticdup = savedTicdup;
	menuactive = savedMenu;
}

TEST(StatusBarLayers, TheRefreshRequestNeedsABarAndAScreen)
{
	FHudHarness hud(320, 200, 3);
	SB_state = 7;
	ST_SetNeedRefresh();
	EXPECT_EQ(SB_state, 0) << "no bar";
	hud.MakeBar();
	ST_SetNeedRefresh();
	EXPECT_EQ(SB_state, 3);
	ST_Clear();
	EXPECT_EQ(StatusBar, nullptr);
	ST_SetNeedRefresh();
	EXPECT_EQ(SB_state, 0);
}

// Commands run at once in a level; during start-up they would wait.
TEST(StatusBarLayers, ShowpopOpensAndClosesTheLog)
{
	FHudHarness hud(320, 200);
	const int savedState = gamestate;
	gamestate = InLevel;
	DBaseStatusBar *bar = hud.MakeBar();
	struct Case
	{
		const char *command;
		bool before, after;
	};
	const Case cases[] = {
	    {"showpop 1", false, true}, {"showpop 1", true, false}, {"showpop -3", true, false},
	    {"showpop x", true, false}, {"showpop 99999999999", true, false}, {"showpop 1", false, true},
	};
	for (const Case &c : cases)
	{
		bar->LogShown = c.before;
		C_DoCommand(c.command);
		EXPECT_EQ(bar->LogShown, c.after) << c.command << " from " << c.before;
	}
	FPrintCapture capture;
	bar->LogShown = true;
	C_DoCommand("showpop");
	C_DoCommand("showpop 1 2");
	EXPECT_NE(capture.Text().find("Usage: showpop <popnumber>\n"), std::string::npos);
	EXPECT_TRUE(bar->LogShown) << "a wrong count changes nothing";

	// Without a bar the command does nothing at all.
	ST_Clear();
	C_DoCommand("showpop 1");
	EXPECT_EQ(StatusBar, nullptr);
	gamestate = savedState;
}

TEST(StatusBarLayers, MapNameLabels)
{
	// The variable's own rule applies through its change callback, which
	// start-up turns on.
	const bool savedCallbacks = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = true;
	const FString savedMap = level.MapName, savedName = level.LevelName;
	const int savedFlags = level.clusterflags;
	level.MapName = "MAP07";
	level.LevelName = "The Yard";
	struct Case
	{
		int label;
		bool hub;
		const char *expected;
	};
	const Case cases[] = {
	    {0, false, ">The Yard"}, {0, true, ">The Yard"},
	    {1, false, "MAP07: >The Yard"}, {1, true, "MAP07: >The Yard"},
	    {2, false, "MAP07: >The Yard"}, {2, true, ">The Yard"},
	};
	for (const Case &c : cases)
	{
		am_showmaplabel = c.label;
		level.clusterflags = c.hub ? int(CLUSTER_HUB) : 0;
		FString out = "old";
		ST_FormatMapName(out, ">");
		EXPECT_STREQ(out.GetChars(), c.expected) << c.label << " " << c.hub;
	}
	am_showmaplabel = 5;
	EXPECT_EQ(int(am_showmaplabel), 2);
	FBaseCVar::m_UseCallback = savedCallbacks;
	level.MapName = savedMap;
	level.LevelName = savedName;
	level.clusterflags = savedFlags;
}

// Saving writes the three heads; each message saves its own link.
class StatusBarSaveTest : public ::testing::Test
{
protected:
	// Reading makes the messages by their class names.
	void SetUp() override { EnsureActorClasses(); }
	static std::string Write(DBaseStatusBar *bar)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		bar->SerializeMessages(arc);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}
	// A bar outside StatusBar, kept from the collector while it is read.
	static DBaseStatusBar *NewBar()
	{
		auto *bar = new DBaseStatusBar(0, 320, 200);
		GC::AddSoftRoot(bar);
		return bar;
	}
	static void Drop(DBaseStatusBar *bar)
	{
		GC::DelSoftRoot(bar);
		bar->Destroy();
	}
	static void Read(DBaseStatusBar *bar, const std::string &text)
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		arc.ReadObjects(false);
		bar->SerializeMessages(arc);
		arc.Close();
	}
};

TEST_F(StatusBarSaveTest, LayersRoundTrip)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	const bool savedFull = save_full;
	save_full = false;
	EXPECT_EQ(Write(bar).find("hudmessages"), std::string::npos) << "nothing to save";

	bar->AttachMessage(Message(&hud.Font, "plain"), 9);
	bar->AttachMessage(new DHUDMessageFadeOut(&hud.Font, "fade", 0, 0, 0, 0, CR_UNTRANSLATED, 1, 0.5f), 4);
	bar->AttachMessage(new DHUDMessageFadeInOut(&hud.Font, "inout", 0, 0, 0, 0, CR_UNTRANSLATED, 1, 0.2f, 0.5f), 0, 1);
	auto *typed = new DHUDMessageTypeOnFadeOut(&hud.Font, "typed", 10.1f, 20.f, 320, 200, CR_UNTRANSLATED, 1, 1, 1);
	typed->Style = LegacyRenderStyles[STYLE_Add];
	typed->Alpha = 0.25;
	typed->Tick();
	bar->AttachMessage(typed, 77, 2);
	const std::string text = Write(bar);
	ASSERT_NE(text.find("hudmessages"), std::string::npos);
	for (const char *key : {"\"left\"", "\"sbarid\"", "\"sourcetext\"", "\"style\"", "\"alpha\"", "\"fadeouttics\"",
	         "\"fadeintics\"", "\"typeontime\"", "\"linelen\""})
		EXPECT_NE(text.find(key), std::string::npos) << key;
	EXPECT_LT(text.find("\"left\""), text.find("\"alpha\"")) << "the keys in their order";

	DBaseStatusBar *copy = NewBar();
	Read(copy, text);
	EXPECT_EQ(Layer(copy, 0), "plain fade");
	EXPECT_EQ(Layer(copy, 1), "inout");
	EXPECT_EQ(Layer(copy, 2), "typed");
	EXPECT_EQ(copy->MessageLayers[0]->SBarID, 9u);
	EXPECT_EQ(copy->MessageLayers[0]->Next->SBarID, 4u);
	EXPECT_NE(dynamic_cast<DHUDMessageFadeOut *>(copy->MessageLayers[0]->Next.Get()), nullptr);
	auto *typedCopy = dynamic_cast<DHUDMessageTypeOnFadeOut *>(copy->MessageLayers[2].Get());
	ASSERT_NE(typedCopy, nullptr);
	EXPECT_EQ(typedCopy->Style, LegacyRenderStyles[STYLE_Add]);
	EXPECT_EQ(typedCopy->Alpha, 0.25);
	EXPECT_EQ(typedCopy->LineVisible, typed->LineVisible);
	EXPECT_EQ(typedCopy->NumLines, 1) << "the lines are broken again";
	EXPECT_FLOAT_EQ(typedCopy->Left, typed->Left);
	Drop(copy);
	save_full = savedFull;
}

// A damaged savegame whose links form a ring, or join two layers: each list
// ends before the first message met already.
TEST_F(StatusBarSaveTest, RingsOfLinksAreCut)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	bar->AttachMessage(Message(&hud.Font, "one"), 3);
	bar->AttachMessage(Message(&hud.Font, "two"), 2);
	bar->AttachMessage(Message(&hud.Font, "three"), 1, 1);
	std::string text = Write(bar);
	// The heads are references by object number: "one" heads layer 0, and
	// its "next" names "two", the end of its list.
	const size_t headsStart = text.find("\"hudmessages\":[");
	ASSERT_NE(headsStart, std::string::npos) << text;
	const size_t first = headsStart + strlen("\"hudmessages\":[");
	const size_t headsEnd = text.find(']', first);
	const std::string oneRef = text.substr(first, text.find(',', first) - first);
	const size_t oneNext = text.find("\"next\":", text.find("\"sourcetext\":\"one\""));
	ASSERT_NE(oneNext, std::string::npos) << text;
	const size_t twoRefAt = oneNext + strlen("\"next\":");
	const std::string twoRef = text.substr(twoRefAt, text.find(',', twoRefAt) - twoRefAt);
	// "two" links back to "one": a ring. And layer 1's head is "two", a
	// message of layer 0.
	const size_t two = text.find("\"sourcetext\":\"two\"");
	ASSERT_NE(two, std::string::npos) << text;
	text.insert(two, "\"next\":" + oneRef + ",");
	text.replace(first, headsEnd - first, oneRef + "," + twoRef + ",null");

	DBaseStatusBar *copy = NewBar();
	Read(copy, text);
	EXPECT_EQ(Layer(copy, 0), "one two");
	EXPECT_EQ(Layer(copy, 1), "");
	copy->Tick();
	Drop(copy);
}

// What a damaged savegame may bring: fading messages without fade time, a
// typed message past its last line, arrays of heads of any length. Each is
// read, drawn and ticked without a fault.
TEST_F(StatusBarSaveTest, DamagedMessagesAndArrays)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	auto *out = new DHUDMessageFadeOut(&hud.Font, "out", 0, 0, 0, 0, CR_UNTRANSLATED, 2, 1);
	out->State = 2;
	out->FadeOutTics = 0;
	auto *in = new DHUDMessageFadeInOut(&hud.Font, "in", 0, 0, 0, 0, CR_UNTRANSLATED, 2, 1, 1);
	in->FadeInTics = 0;
	in->Tics = 5;
	auto *typed = new DHUDMessageTypeOnFadeOut(&hud.Font, "typed", 0, 0, 0, 0, CR_UNTRANSLATED, 1, 1, 1);
	typed->TypeOnTime = 0;
	typed->CurrLine = 99;
	typed->LineVisible = -5;
	typed->LineLen = 1000;
	bar->AttachMessage(out, 3);
	bar->AttachMessage(in, 2);
	bar->AttachMessage(typed, 1);
	// A line shorter than the count says, as one broken anew for another
	// screen may be.
	auto *shorter = new DHUDMessageTypeOnFadeOut(&hud.Font, "short", 0, 0, 0, 0, CR_UNTRANSLATED, 0, 1, 1);
	shorter->LineVisible = 4;
	shorter->LineLen = 1000;
	bar->AttachMessage(shorter, 7, 1);
	const std::string text = Write(bar);

	DBaseStatusBar *copy = NewBar();
	Read(copy, text);
	ASSERT_EQ(Layer(copy, 0), "out in typed");
	hud.ClearScreen();
	copy->DrawTopStuff(HUD_StatusBar);
	// Faded out whole, shown whole; the typed one's line lies before the
	// line it claims to type, so it is shown whole too.
	std::vector<FDrawCall> texts = DrawCallsOfKind(DRAWCALL_Text);
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_STREQ(texts[0].Text.GetChars(), "out");
	EXPECT_EQ(texts[0].TagValue(DTA_Alpha, -1), 0.);
	EXPECT_STREQ(texts[1].Text.GetChars(), "in");
	EXPECT_EQ(texts[1].TagValue(DTA_Alpha, -1), 1.);
	EXPECT_STREQ(texts[2].Text.GetChars(), "typed");
	copy->Tick();
	EXPECT_EQ(Layer(copy, 0), "in typed") << "the fading message without fade time has ended";
	for (int tic = 0; tic < 10; tic++)
		copy->Tick();
	hud.ClearScreen();
	copy->DrawTopStuff(HUD_StatusBar);
	copy->DrawBottomStuff(HUD_StatusBar);
	EXPECT_EQ(Layer(copy, 1), "short");

	// An empty array leaves the layers alone; a longer one is read as three.
	Read(copy, "{\"hudmessages\":[]}");
	EXPECT_EQ(Layer(copy, 0), "in typed");
	Drop(copy);
	const size_t heads = text.find("\"hudmessages\":[");
	ASSERT_NE(heads, std::string::npos);
	const size_t first = heads + strlen("\"hudmessages\":[");
	const std::string three = text.substr(first, text.find(']', first) - first);
	std::string longer = text;
	longer.replace(first, three.size(), three + "," + three);
	DBaseStatusBar *again = NewBar();
	Read(again, longer);
	EXPECT_EQ(Layer(again, 0), "out in typed");
	EXPECT_EQ(Layer(again, 1), "short");
	Drop(again);
}

} // namespace
