/*
 * Drives the title sequence one step at a time. D_PageTicker counts PageTics down and sets
 * advancedemo when the count runs out. A tic that sees advancedemo then calls D_DoAdvanceDemo,
 * which picks the next page, demo or title map from TitleStep. TitleStep, CreditPageIndex and
 * DemoLumpNumber carry the place in the sequence between steps. D_StartTitle and endgame set
 * TitleStep to -1, so the next step shows the title. D_PageDrawer only draws what Page and
 * Advisory hold.
 */
#include "program/d_title.h"

#include <cstdio>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "menu/menu.h"
#include "program/d_display.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

bool advancedemo;
FTexture *Page;
FTexture *Advisory;
bool PageBlank;
int PageTics;

namespace
{

// The step the next call runs. In the general sequence, 3 is the advisory, 1 a demo, 2 a credit
// page and any other value the title; the Calvur intro uses its own numbers.
int TitleStep;
int CreditPageIndex;
int DemoLumpNumber;

// Used by SecondsToTics: a title time of 5 seconds gives 175 tics, and 2.5 gives 87 because the
// int conversion truncates.
constexpr int TicRate = 35;
// The voices of the intro panels play on their own channel.
constexpr int VoiceChannel = 34;

int SecondsToTics(float seconds)
{
	return int(seconds * TicRate);
}

FTexture *FindPage(const char *name)
{
	return TexMan[TexMan.GetTexture(name, TEXUSE_Any)];
}

// The old page's pixels go before a new page is read.
void ReplacePage(const char *name)
{
	if (Page != nullptr)
		Page->Unload();
	Page = name != nullptr ? FindPage(name) : nullptr;
}

void ShowTitle(FString &pagename)
{
	gamestate = DemoScreen;
	pagename = gameinfo.titlePage;
	PageTics = SecondsToTics(gameinfo.titleTime);
	S_ChangeMusic(gameinfo.titleMusic.GetChars(), gameinfo.titleOrder, false, false);
	TitleStep = 3;
	CreditPageIndex = 0;
	C_HideConsole();
}

} // namespace

void D_StartTitle()
{
	gameaction = EGameAction::Nothing;
	TitleStep = -1;
	advancedemo = true;
}

void D_AdvanceDemo()
{
	advancedemo = true;
}

void D_PageTicker()
{
	// The count is decremented before the test. With PageTics at 175, the advance comes on the
	// 176th call, when the count goes from 0 to -1.
	if (--PageTics < 0)
		D_AdvanceDemo();
}

void D_DoAdvanceDemo()
{
	advancedemo = false;
	// Any pending game action wins over the step, and nothing of the sequence moves this time.
	if (gameaction != EGameAction::Nothing)
	{
		// A screenshot asked for in the same tic leaves the game where it
		// is; dropping the step for it would leave the end of a game on its
		// last page, with no sequence left to turn it, for good.
		if (gameaction == EGameAction::Screenshot)
			advancedemo = true;
		return;
	}

	V_SetBlend(0, 0, 0, 0);
	usergame = false;
	paused = 0;
	players[consoleplayer].playerstate = EPlayerState::Live;

	// A TITLEMAP in the game data takes every step, before TitleStep is read, so TitleStep never
	// changes while it is present.
	if (P_CheckMapData("TITLEMAP"))
	{
		G_InitNew("TITLEMAP", true);
		return;
	}
	if (gameinfo.gametype == GAME_Calvur)
	{
		D_DoCalvurAdvanceDemo();
		return;
	}

	FString pagename;
	switch (TitleStep)
	{
	case 3:
		if (gameinfo.advisoryTime != 0)
		{
			Advisory = FindPage("ADVISOR");
			PageTics = SecondsToTics(gameinfo.advisoryTime);
			TitleStep = 1;
			break;
		}
		[[fallthrough]];
	case 1:
		Advisory = nullptr;
		if (M_DemoNoPlay)
		{
			ShowTitle(pagename);
			break;
		}
		V_SetBorderNeedRefresh();
		{
			char demoname[9];
			// The modulo keeps the number to at most three digits, so "DEMO" plus digits plus the
			// terminator fits in nine bytes. A counter of 1 gives "DEMO1", and 1000 wraps to
			// "DEMO0".
			snprintf(demoname, sizeof(demoname), "DEMO%d", ++DemoLumpNumber % 1000);
			if (Wads.CheckNumForName(demoname) >= 0)
			{
				G_DeferedPlayDemo(demoname);
				TitleStep = 2;
				break;
			}
		}
		TitleStep = 0;
		// The first missing demo ends the run. The counter restarts, so the next cycle tries DEMO1
		// again.
		DemoLumpNumber = 0;
		ShowTitle(pagename);
		break;
	case 2:
		gamestate = DemoScreen;
		PageTics = SecondsToTics(gameinfo.pageTime);
		// With no credit pages, pagename stays empty and the page shown before is kept.
		if (gameinfo.creditPages.Size() > 0)
		{
			pagename = gameinfo.creditPages[CreditPageIndex].GetChars();
			// The index wraps: with three credit pages it goes 0, 1, 2, 0. ShowTitle sets it back
			// to 0.
			CreditPageIndex = (CreditPageIndex + 1) % gameinfo.creditPages.Size();
		}
		TitleStep = 1;
		break;
	default:
		ShowTitle(pagename);
		break;
	}

	if (pagename.IsNotEmpty())
		ReplacePage(pagename.GetChars());
}

void D_DoCalvurAdvanceDemo()
{
	gamestate = DemoScreen;
	PageBlank = false;

	const char *pagename = nullptr;
	bool increment = false;
	switch (TitleStep)
	{
	case 1:
		PageTics = 10;
		S_Sound(VoiceChannel, FSoundID("bishop/active"), 1, 1);
		PageBlank = true;
		break;
	case 2:
		PageTics = 140;
		pagename = "MTQLOGO";
		increment = true;
		break;
	case 3: case 4: case 5: case 6: case 7: case 8:
	{
		static const int PanelTics[] = {245, 315, 420, 385, 350, 560};
		// Steps 3 to 8 become panels 1 to 6. Step 3 gives 245 tics, "svox/pro1", PANEL1 and the
		// intro music; step 8 gives 560 tics and PANEL6.
		int panel = TitleStep - 2;
		PageTics = PanelTics[panel - 1];
		char voice[16];
		snprintf(voice, sizeof(voice), "svox/pro%d", panel);
		S_Sound(VoiceChannel, FSoundID(voice), 1, 1);
		if (panel == 1)
			S_ChangeMusic("d_intro");
		static const char *const Panels[] = {"PANEL1", "PANEL2", "PANEL3", "PANEL4", "PANEL5", "PANEL6"};
		pagename = Panels[panel - 1];
		break;
	}
	case 10:
		PageTics = 420;
		// Sets the shared wipegamestate to -2 on the credit page.
		wipegamestate = -2;
		pagename = "CREDIT";
		increment = true;
		break;
	default: // 0, -1, 9 and past the end
		PageTics = 210;
		if (Wads.CheckNumForName("d_logo", NAMESPACE_MUSIC) >= 0)
			S_ChangeMusic("d_logo");
		else
			S_StopMusic(true);
		C_HideConsole();
		pagename = "TITLEPIC";
		break;
	}

	// Steps advance by one, and step 8 jumps to 10. After the credit page the step is 11, where
	// the default title step resets it to 0.
	if (!increment && TitleStep > 10)
		TitleStep = 0;
	else
		TitleStep = TitleStep == 8 ? 10 : TitleStep + 1;

	// The old page is always unloaded and cleared. A step with no page name, such as step 1 with
	// PageBlank set, therefore leaves nothing on screen.
	ReplacePage(nullptr);
	if (pagename != nullptr)
		Page = FindPage(pagename);
}

void D_PageDrawer()
{
	screen->Clear(0, 0, screen->GetWidth(), screen->GetHeight(), 0, 0);
	if (Page != nullptr)
	{
		screen->DrawTexture(Page, 0, 0,
		    {{DTA_Fullscreen, true}, {DTA_Masked, false}, {DTA_InertC, true}});
	}
	else if (!PageBlank && SmallFont != nullptr)
	{
		// The placeholder shows only when there is no page, PageBlank is off and a small font is
		// loaded.
		screen->DrawText(SmallFont, 9, 0, 0, "Page graphic goes here");
	}
	// The advisory is drawn at 4,160 in 320x200 coordinates, after the page, so it sits on top.
	if (Advisory != nullptr)
		screen->DrawTexture(Advisory, 4, 160, {{DTA_320x200, true}});
}

// Ignored in a net game. Otherwise it asks for the full console and sets TitleStep to -1, so the
// next title step shows the title.
CCMD(endgame)
{
	if (netgame)
		return;
	gameaction = EGameAction::FullConsole;
	TitleStep = -1;
	G_CheckDemoStatus();
}
