// The SBARINFO status bar: its creation, the block each HUD mode draws,
// the order of a tic, forced scaling, the inventory overlay, the popups and
// their transitions, and the face requests it forwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "screens/am_map.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/hud_harness.h"
#include "support/sbarinfo_harness.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_scale.h"

namespace
{

// "mark <label>;": records its ticks (with hudChanged) and draws.
std::vector<std::string> BarMarks;

class BarMarkCommand : public SBarInfoCommand
{
public:
	using SBarInfoCommand::SBarInfoCommand;
	void Parse(FScanner &sc, bool) override
	{
		sc.MustGetToken(TK_Identifier);
		Label = sc.TokenText;
		sc.MustGetToken(';');
	}
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *, bool hudChanged) override
	{
		BarMarks.push_back("tick " + Label + (hudChanged ? "!" : "") + (block == nullptr ? "" : ""));
	}
	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *) override
	{
		BarMarks.push_back("draw " + Label + " " + std::to_string(block->XOffset) + "," +
		                   std::to_string(block->YOffset) + " " + std::to_string(block->CurrentAlpha));
	}
	std::string Label;
};

SBarInfoCommand *MakeBarMark(SBarInfo *script)
{
	return new BarMarkCommand(script);
}

// Every block marked by its name, the three popups as given.
const char *const BarBlocks = "statusbar none { mark nothing; }\n"
                              "statusbar fullscreen { mark fullscreen; }\n"
                              "statusbar normal { mark normal; }\n"
                              "statusbar automap { mark automap; }\n"
                              "statusbar popuplog { mark log; }\n"
                              "statusbar popupkeys { mark keys; }\n"
                              "statusbar popupstatus { mark status; }\n";

class SBarInfoBarTest : public ::testing::Test
{
protected:
	SBarInfoBarTest() : Harness(std::make_unique<FHudHarness>(320, 200))
	{
		SBarInfoProbeCommand = {"mark", MakeBarMark};
		BarMarks.clear();
		Player.mo = nullptr;
		Player.inventorytics = 0;
	}
	~SBarInfoBarTest() override
	{
		SBarInfoProbeCommand = {nullptr, nullptr};
		automapactive = false;
		level.flags = 0;
	}

	// Parses the text and makes its bar.
	DSBarInfoWrapper *Bar(const std::string &text)
	{
		Parsed = ParseSBarInfoText(text);
		EXPECT_EQ(Parsed.Error, "");
		if (Parsed.Script == nullptr)
			return nullptr;
		DSBarInfoWrapper *bar = MakeSBarInfoBar(Parsed.Script.get(), &Player);
		bar->NewGame();
		return bar;
	}
	std::vector<std::string> TakeMarks()
	{
		std::vector<std::string> marks;
		marks.swap(BarMarks);
		return marks;
	}

	// A screen of another size; the harness puts the old one back first.
	void UseScreen(int width, int height)
	{
		Harness.reset();
		Harness = std::make_unique<FHudHarness>(width, height);
	}

	std::unique_ptr<FHudHarness> Harness;
	player_t Player;
	SBarInfoParseResult Parsed;
};

TEST(SBarInfoBarCreation, AnEmptySlotIsFatal)
{
	SBarInfo *saved[2] = {SBarInfoScript[0], SBarInfoScript[1]};
	SBarInfoScript[0] = SBarInfoScript[1] = nullptr;
	EXPECT_EXIT(CreateCustomStatusBar(1), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
	    "Tried to create a status bar with no script!");
	EXPECT_EXIT(CreateCustomStatusBar(0), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
	    "Tried to create a status bar with no script!");
	SBarInfoScript[0] = saved[0];
	SBarInfoScript[1] = saved[1];
}

TEST_F(SBarInfoBarTest, TheBarIsBuiltFromItsScript)
{
	SBarInfoTestImage("BARIMG1", 4, 4);
	SBarInfoTestImage("SELECTBO", 4, 4);
	Parsed = ParseSBarInfoText("height 40;\nresolution 640, 400;\ncompleteborder true;\n"
	                           "statusbar normal { drawimage \"BARIMG1\", 0, 0; drawimage \"NOIMAGE\", 0, 0; }\n");
	ASSERT_EQ(Parsed.Error, "");
	SBarInfoScript[1] = Parsed.Script.get();
	DBaseStatusBar *created = CreateCustomStatusBar(1);
	SBarInfoScript[1] = nullptr;
	StatusBar = created;
	auto *bar = dynamic_cast<DSBarInfoWrapper *>(created);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->BarHeight, 40);
	EXPECT_EQ(bar->BaseWidth, 640);
	EXPECT_EQ(bar->BaseHeight, 400);
	EXPECT_TRUE(bar->FullBorder);
	ASSERT_NE(bar->Bar, nullptr);
	const DSBarInfo &state = *bar->Bar;
	EXPECT_EQ(state.Script, Parsed.Script.get());
	EXPECT_EQ(state.Wrapper, bar);
	EXPECT_EQ(state.IsScaled, bar->IsScaled);
	EXPECT_EQ(state.Player, nullptr);
	EXPECT_EQ(state.CurrentPopup, 0);
	EXPECT_EQ(state.PendingPopup, 0);
	EXPECT_EQ(state.LastBlock, -1);
	EXPECT_FALSE(state.ScalingForced);
	EXPECT_EQ(state.LastInventoryBlock, nullptr);
	EXPECT_EQ(state.LastPopupBlock, nullptr);
	// The script's two names, then the inventory bar's ten.
	EXPECT_EQ(state.InventoryImageBase, 2);
	EXPECT_EQ(state.ImageSet[0], SBarInfoTestImage("BARIMG1", 4, 4));
	EXPECT_EQ(state.ImageSet[1], nullptr);
	// "ARTIBOX": missing unless a test of the inventory bar made it.
	const FTextureID box = TexMan.CheckForTexture("ARTIBOX", TEXUSE_MiscPatch);
	EXPECT_EQ(state.ImageSet[2], box.isValid() ? TexMan[box] : nullptr);
	EXPECT_EQ(state.ImageSet[3], SBarInfoTestImage("SELECTBO", 4, 4));
	EXPECT_EQ(state.ImageSet[12], nullptr); // past "USEARTIC"
	EXPECT_STREQ(SBarInfoInventoryImages[9], "USEARTIC");
}

TEST_F(SBarInfoBarTest, TheObjectSystemsBarHasNoScriptAndDrawsAsABaseBar)
{
	// The class is registered with the in-place constructor the object
	// system builds instances with.
	const ClassReg &reg = DSBarInfoWrapper::RegistrationInfo;
	EXPECT_STREQ(reg.RegName, "DSBarInfoWrapper");
	ASSERT_EQ(reg.RegConstructor, &DSBarInfoWrapper::InPlaceConstructor);
	void *memory = DObject::operator new(sizeof(DSBarInfoWrapper));
	reg.RegConstructor(memory);
	auto *bar = static_cast<DSBarInfoWrapper *>(memory);
	StatusBar = bar;
	EXPECT_EQ(bar->Bar, nullptr);
	EXPECT_EQ(bar->BarHeight, 10);
	EXPECT_EQ(bar->BaseWidth, 10);
	EXPECT_EQ(bar->BaseHeight, 10);
	// Every override does only the base's work.
	bar->AttachToPlayer(&Player);
	bar->NewGame();
	bar->Tick();
	bar->Draw(HUD_StatusBar);
	bar->ShowPop(2);
	bar->ScreenSizeChanged();
	bar->ReceivedWeapon(nullptr);
	EXPECT_TRUE(bar->MustDrawLog(HUD_StatusBar));
	EXPECT_FALSE(bar->SetMugShotState("pain"));
	EXPECT_EQ(bar->ShownPlayer, &Player);
}

TEST_F(SBarInfoBarTest, EachHudStateDrawsItsBlock)
{
	struct Case
	{
		EHudState state;
		bool automap;
		bool hasAutomapBlock;
		const char *drawn;
	};
	const Case cases[] = {
	    {HUD_StatusBar, false, true, "normal"}, {HUD_StatusBar, true, true, "automap"},
	    {HUD_StatusBar, true, false, "normal"}, {HUD_Fullscreen, true, true, "fullscreen"},
	    {HUD_None, false, true, "nothing"},        {HUD_AltHud, false, true, ""},
	};
	// With the view active the base draws no automap texts: only the
	// choice of block is looked at here.
	const bool savedViewActive = viewactive;
	viewactive = true;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(int(c.state)) + (c.automap ? " automap" : ""));
		DSBarInfoWrapper *bar = Bar(std::string(BarBlocks) + (c.hasAutomapBlock ? "" : "statusbar automap { }\n"));
		ASSERT_NE(bar, nullptr);
		Parsed.Script->HasAutomapBlock = c.hasAutomapBlock;
		automapactive = c.automap;
		TakeMarks();
		bar->Draw(c.state);
		const std::vector<std::string> marks = TakeMarks();
		if (c.drawn[0] == '\0')
		{
			// The alternative HUD draws only popups and ticks no block.
			EXPECT_TRUE(marks.empty());
			EXPECT_EQ(bar->Bar->LastBlock, -1);
		}
		else
		{
			const std::string name = c.drawn;
			EXPECT_THAT(marks, testing::ElementsAre("tick " + name + "!", "draw " + name + " 0,0 1.000000"));
			// Drawn again, a block is not ticked again.
			bar->Draw(c.state);
			EXPECT_THAT(TakeMarks(), testing::ElementsAre("draw " + name + " 0,0 1.000000"));
		}
	}
	viewactive = savedViewActive;
}

TEST_F(SBarInfoBarTest, ATicRunsThePopupThenTheBlocksInOrder)
{
	DSBarInfoWrapper *bar = Bar(std::string(BarBlocks) + "statusbar inventory { mark inventory; }\n"
	                                                     "createpopup keys, 10, 10, slideinbottom, 5;\n");
	ASSERT_NE(bar, nullptr);
	Player.inventorytics = 10;
	bar->ShowPop(2);
	bar->Draw(HUD_StatusBar);
	TakeMarks();
	bar->Tick();
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick keys", "tick normal",
	                             "tick inventory"));
	// Without the inventory open, its overlay is not ticked.
	Player.inventorytics = 0;
	bar->Tick();
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick keys", "tick normal"));
}

TEST_F(SBarInfoBarTest, AnOverlayWithoutCommandsClosesTheInventory)
{
	DSBarInfoWrapper *bar = Bar(std::string(BarBlocks) + "statusbar inventoryfullscreen { mark overlay; }\n");
	ASSERT_NE(bar, nullptr);
	// The full-screen overlay is drawn over block 1 with the changed flag
	// once.
	Player.inventorytics = 5;
	bar->Draw(HUD_Fullscreen);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick fullscreen!", "draw fullscreen 0,0 1.000000",
	                             "tick overlay!", "draw overlay 0,0 1.000000"));
	bar->Draw(HUD_Fullscreen);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("draw fullscreen 0,0 1.000000", "draw overlay 0,0 1.000000"));
	EXPECT_EQ(Player.inventorytics, 5);
	// A level that forbids the bar shows no overlay.
	level.flags = LEVEL_NOINVENTORYBAR;
	bar->Draw(HUD_Fullscreen);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("draw fullscreen 0,0 1.000000"));
	level.flags = 0;
	// The status bar's "inventory" block has no commands: the inventory is
	// cancelled and nothing of it drawn.
	bar->Draw(HUD_StatusBar);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick normal!", "draw normal 0,0 1.000000"));
	EXPECT_EQ(Player.inventorytics, 0);
}

TEST_F(SBarInfoBarTest, ShowPopSwitchesPopupsAfterTheyClose)
{
	DSBarInfoWrapper *bar = Bar(std::string(BarBlocks) + "createpopup log, 0, 4, slideinbottom, 2;\n"
	                                                     "createpopup keys, 0, 4, slideinbottom, 2;\n");
	ASSERT_NE(bar, nullptr);
	const DSBarInfo &state = *bar->Bar;
	const Popup *popups = Parsed.Script->Popups;
	// 2 while 1 is open: 1 closes, then 2 opens once it is closed.
	bar->ShowPop(1);
	for (int i = 0; i < 3; i++)
		bar->Tick();
	EXPECT_EQ(state.CurrentPopup, 1);
	EXPECT_EQ(popups[0].Y, 0);
	bar->ShowPop(2);
	EXPECT_EQ(state.CurrentPopup, 1);
	EXPECT_EQ(state.PendingPopup, 2);
	EXPECT_FALSE(popups[0].Opened);
	bar->Tick();
	EXPECT_EQ(state.CurrentPopup, 1);
	bar->Tick();
	EXPECT_EQ(popups[0].Y, 4);
	EXPECT_EQ(state.CurrentPopup, 2);
	EXPECT_TRUE(popups[1].Opened);
	// 2 again closes it; once closed no popup is current.
	for (int i = 0; i < 3; i++)
		bar->Tick();
	bar->ShowPop(2);
	EXPECT_EQ(state.PendingPopup, 0);
	for (int i = 0; i < 3; i++)
		bar->Tick();
	EXPECT_EQ(state.CurrentPopup, 0);
	EXPECT_EQ(popups[1].Y, 4);
	// 0 with nothing current does nothing.
	bar->ShowPop(0);
	EXPECT_EQ(state.CurrentPopup, 0);
	EXPECT_EQ(state.PendingPopup, 0);
	bar->Draw(HUD_StatusBar);
	EXPECT_EQ(state.LastPopupBlock, nullptr);
}

TEST_F(SBarInfoBarTest, PopupsAreDrawnAtTheirOffsetsInEveryState)
{
	DSBarInfoWrapper *bar = Bar(std::string(BarBlocks) + "createpopup status, 0, 40, pushup, 4;\n"
	                                                     "statusbar fullscreen, fullscreenoffsets { mark fso; }\n");
	ASSERT_NE(bar, nullptr);
	bar->ShowPop(3);
	bar->Tick();
	bar->Tick();
	TakeMarks();
	// The push-up moves the main block by the popup's displacement; the
	// popup itself is drawn at its own offset.
	bar->Draw(HUD_StatusBar);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick normal!", "draw normal 0,-8 1.000000",
	                             "tick status!", "draw status 0,32 1.000000"));
	// A block with full-screen offsets is not moved.
	bar->Draw(HUD_Fullscreen);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("tick fso!", "draw fso 0,0 1.000000",
	                             "draw status 0,32 1.000000"));
	bar->Draw(HUD_AltHud);
	EXPECT_THAT(TakeMarks(), testing::ElementsAre("draw status 0,32 1.000000"));
	EXPECT_EQ(bar->Bar->LastPopupBlock, Parsed.Script->StatusBlocks[SBarInfo::STBAR_POPUPSTATUS]);
}

TEST(SBarInfoPopup, TransitionsStepToTheirEnds)
{
	struct Case
	{
		const char *name;
		int transition;
		int height;
		int speed;
		std::vector<int> opening; // Y after each tic until it stops
	};
	const Case cases[] = {
	    {"slide of 40 at 4", Popup::TRANSITION_SlideInBottom, 40, 4, {36, 32, 28, 24, 20, 16, 12, 8, 4, 0}},
	    {"the last pixel alone", Popup::TRANSITION_SlideInBottom, 7, 3, {4, 1, 0}},
	    {"a speed beyond the height", Popup::TRANSITION_PushUp, 5, 100, {0}},
	    // A speed of 0 or below moves a pixel a tic instead of never.
	    {"speed 0", Popup::TRANSITION_SlideInBottom, 3, 0, {2, 1, 0}},
	    {"speed -4", Popup::TRANSITION_PushUp, 3, -4, {2, 1, 0}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Popup popup;
		popup.Transition = c.transition;
		popup.Height = c.height;
		popup.Speed = c.speed;
		popup.init();
		EXPECT_EQ(popup.X, 0);
		EXPECT_EQ(popup.Y, c.height);
		popup.open();
		std::vector<int> ys;
		while (!popup.isDoneMoving() && ys.size() < 100)
		{
			popup.tick();
			ys.push_back(popup.Y);
		}
		EXPECT_EQ(ys, c.opening);
		const bool pushup = c.transition == Popup::TRANSITION_PushUp;
		EXPECT_EQ(popup.DisplacementY, pushup ? -c.height : 0);
		popup.close();
		int tics = 0;
		while (!popup.isDoneMoving() && tics < 100)
		{
			popup.tick();
			tics++;
		}
		EXPECT_EQ(tics, int(c.opening.size()));
		EXPECT_EQ(popup.Y, c.height);
		EXPECT_EQ(popup.DisplacementY, 0);
	}
}

TEST(SBarInfoPopup, FadesStopAtTheirLimitsAndNoTransitionJumps)
{
	Popup fade;
	fade.Transition = Popup::TRANSITION_Fade;
	fade.FadeInSpeed = 0.3;
	fade.FadeOutSpeed = 0.7;
	fade.init();
	EXPECT_EQ(fade.Alpha, 0);
	fade.open();
	int tics = 0;
	while (!fade.isDoneMoving())
	{
		fade.tick();
		tics++;
	}
	EXPECT_EQ(tics, 4);
	EXPECT_EQ(fade.Alpha, 1.0);
	EXPECT_DOUBLE_EQ(fade.getAlpha(0.5), 0.5);
	fade.close();
	fade.tick();
	EXPECT_DOUBLE_EQ(fade.Alpha, 0.3);
	fade.tick();
	EXPECT_EQ(fade.Alpha, 0.0);
	EXPECT_TRUE(fade.isDoneMoving());

	Popup none;
	none.Width = 320;
	none.Height = 200;
	none.init();
	none.open();
	none.tick();
	EXPECT_EQ(none.X, 0);
	EXPECT_EQ(none.Y, 0);
	EXPECT_TRUE(none.isDoneMoving());
	none.close();
	none.tick();
	EXPECT_EQ(none.X, 320);
	EXPECT_EQ(none.Y, 200);
}

TEST_F(SBarInfoBarTest, ForcedScalingFollowsTheBlock)
{
	UseScreen(640, 400);
	const bool savedScale = st_scale;
	st_scale = false;
	DSBarInfoWrapper *bar = Bar("height 32;\nstatusbar normal, forcescaled { mark forced; }\n"
	                            "statusbar fullscreen { mark plain; }\n"
	                            "statusbar automap, fullscreenoffsets, forcescaled { mark hud; }\n");
	ASSERT_NE(bar, nullptr);
	EXPECT_FALSE(bar->IsScaled);
	setsizeneeded = false;
	// The first frame of a forced block scales, then undoes it again.
	bar->Draw(HUD_StatusBar);
	EXPECT_FALSE(bar->IsScaled);
	EXPECT_FALSE(bar->Bar->ScalingForced);
	EXPECT_TRUE(setsizeneeded);
	// From the next frame it stays scaled.
	setsizeneeded = false;
	bar->Draw(HUD_StatusBar);
	EXPECT_TRUE(bar->IsScaled);
	EXPECT_TRUE(bar->Bar->IsScaled);
	EXPECT_TRUE(bar->Bar->ScalingForced);
	EXPECT_TRUE(setsizeneeded);
	// Leaving it restores unscaled drawing and asks for a new view size.
	setsizeneeded = false;
	bar->Draw(HUD_Fullscreen);
	EXPECT_FALSE(bar->IsScaled);
	EXPECT_TRUE(setsizeneeded);
	// With full-screen offsets it is hud_scale that is forced, around the
	// frame only.
	const bool savedHudScale = hud_scale;
	hud_scale = false;
	Parsed.Script->HasAutomapBlock = true;
	automapactive = true;
	bar->Draw(HUD_StatusBar);
	EXPECT_FALSE(hud_scale);
	EXPECT_FALSE(bar->IsScaled);
	hud_scale = savedHudScale;
	st_scale = savedScale;
}

TEST_F(SBarInfoBarTest, TheBarForwardsToTheScriptsFace)
{
	DSBarInfoWrapper *bar = Bar("height 32;\nmugshot \"pain\" { STFA0 5; }\nstatusbar popuplog { }\n");
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->Bar->Player, &Player);
	Parsed.Script->MugShot.GrinPending = false;
	bar->ReceivedWeapon(nullptr);
	EXPECT_TRUE(Parsed.Script->MugShot.GrinPending);
	EXPECT_TRUE(bar->SetMugShotState("pain"));
	EXPECT_FALSE(bar->SetMugShotState("nosuchface"));
	// A "popuplog" block with no commands leaves the log to the base.
	EXPECT_TRUE(bar->MustDrawLog(HUD_StatusBar));
	DSBarInfoWrapper *logBar = Bar("statusbar popuplog { drawshader 4, 4, vertical, 0, 0; }\n");
	ASSERT_NE(logBar, nullptr);
	EXPECT_FALSE(logBar->MustDrawLog(HUD_StatusBar));
}

TEST_F(SBarInfoBarTest, TheCleanScalesComeFromTheScriptsResolution)
{
	DSBarInfoWrapper *bar = Bar("resolution 160, 100;\nstatusbar normal { }\n");
	ASSERT_NE(bar, nullptr);
	const int savedUiScale = uiscale;
	uiscale = 0;
	Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 0;
	// Computed on the first frame that finds them below 1.
	bar->Draw(HUD_StatusBar);
	EXPECT_EQ(Parsed.Script->CleanXScale, 2);
	EXPECT_EQ(Parsed.Script->CleanYScale, 2);
	uiscale = 3;
	bar->ScreenSizeChanged();
	EXPECT_EQ(Parsed.Script->CleanXScale, 3);
	EXPECT_EQ(Parsed.Script->CleanYScale, 3);
	uiscale = savedUiScale;
}

} // namespace
