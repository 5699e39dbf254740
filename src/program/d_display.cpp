#include "program/d_display.h"

#include <ctime>

#include "console/c_console.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "core/stats.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "platform/d_gamecvars.h"
#include "platform/display/f_wipe.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "program/d_title.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "screens/wi_stuff.h"
#include "sound/i_sound.h"
#include "statusbar/sbar.h"
#include "statusbar/sbar_viewborder.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_video.h"

int NoWipe;
// The first frame shows the state start-up begins in, without a wipe.
int wipegamestate = Startup;
const char *D_DrawIcon;
bool DrawFSHUD;
double FrameCycles;

namespace
{

// The text colour of the pausing player's name.
constexpr int PauserNameColor = 6;
// The sound effects' pause slot of a running wipe.
constexpr int WipeSfxSlot = 1;
// Wipe steps come no sooner than this many per second.
constexpr int WipeStepsPerSecond = 40;

double NowSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + now.tv_nsec / 1e9;
}

void SetCameraAndFieldOfView()
{
	player_t &player = players[consoleplayer];
	if (player.camera == nullptr)
		player.camera = player.mo;
	if (!viewactive)
		return;
	AActor *camera = player.camera;
	float fov = camera != nullptr && camera->player != nullptr ? camera->player->FOV : 90.f;
	R_SetFOV(fov);
}

void ApplyModeChange()
{
	if (!setmodeneeded || !Video->SetResolution(NewWidth, NewHeight, NewBits))
		return;
	setsizeneeded = true;
	if (StatusBar != nullptr)
		StatusBar->ScreenSizeChanged();
	C_NewModeAdjust();
	ST_LoadCrosshair(true);
	AM_NewResolution();
	vid_cursor.Callback();
}

// Whether this frame starts a wipe. The requests below -1 choose the type.
bool DecideWipe()
{
	if (NoWipe != 0)
	{
		V_SetBorderNeedRefresh();
		NoWipe--;
		wipegamestate = gamestate;
		return false;
	}
	if (gamestate == wipegamestate || gamestate == FullConsole || gamestate == TitleLevel)
		return false;
	V_SetBorderNeedRefresh();
	int type = wipegamestate == -3 ? wipe_Burn
	    : wipegamestate == -2      ? wipe_Fade
	    : wipegamestate == -4      ? wipe_Melt
	                               : int(wipetype);
	bool wiping = screen->WipeStartScreen(type);
	wipegamestate = gamestate;
	return wiping;
}

bool ViewFillsScreen()
{
	return viewheight == screen->GetHeight();
}

// gST_Y is the screen row the automap stops at; the bar's own ST_Y stays
// as it is.
class FStatusBarTopOverride
{
public:
	explicit FStatusBarTopOverride(int top) : Saved(gST_Y) { gST_Y = top; }
	~FStatusBarTopOverride() { gST_Y = Saved; }
	FStatusBarTopOverride(const FStatusBarTopOverride &) = delete;
	FStatusBarTopOverride &operator=(const FStatusBarTopOverride &) = delete;

private:
	int Saved;
};

void DrawAutomap()
{
	if (hud_althud && ViewFillsScreen())
	{
		// The map below an alternative HUD reaches the screen's bottom.
		FStatusBarTopOverride top(viewheight);
		AM_Drawer();
	}
	else
	{
		AM_Drawer();
	}
	if (!automapactive || viewactive)
		V_RefreshViewBorder();
}

// The bar's layers in the HUD state the view and the settings call for.
// Without a bar only the alternative HUD has anything to draw.
void DrawHudState()
{
	DBaseStatusBar *bar = StatusBar;
	if (hud_althud && ViewFillsScreen() && screenblocks > 10)
	{
		if (bar != nullptr)
			bar->DrawBottomStuff(HUD_AltHud);
		if (DrawFSHUD || automapactive)
			DrawHUD();
		AActor *camera = players[consoleplayer].camera;
		if (bar != nullptr && camera != nullptr && camera->player != nullptr && !automapactive)
			bar->DrawCrosshair();
		if (bar != nullptr)
		{
			bar->Draw(HUD_AltHud);
			bar->DrawTopStuff(HUD_AltHud);
		}
		return;
	}
	if (bar == nullptr)
		return;
	EHudState state = HUD_StatusBar;
	if (!hud_althud && ViewFillsScreen() && viewactive && screenblocks > 10)
		state = DrawFSHUD ? HUD_Fullscreen : HUD_None;
	bar->DrawBottomStuff(state);
	bar->Draw(state);
	bar->DrawTopStuff(state);
}

// Returns the 2D flag.
bool DrawLevel()
{
	if (gametic == 0)
		return false;
	if (StatusBar != nullptr)
	{
		float blend[4] = {0, 0, 0, 0};
		StatusBar->BlendView(blend);
	}
	screen->SetBlendingRect(viewwindowx, viewwindowy, viewwindowx + viewwidth, viewwindowy + viewheight);
	Renderer->RenderView(&players[consoleplayer]);
	bool hw2d = screen->Begin2D(viewactive);
	if (hw2d)
	{
		ST_SetNeedRefresh();
		V_SetBorderNeedRefresh();
	}
	Renderer->DrawRemainingPlayerSprites();
	screen->DrawBlendingRect();
	if (automapactive)
		DrawAutomap();
	else
		V_RefreshViewBorder();
	DrawHudState();
	CT_Drawer();
	return hw2d;
}

bool DrawPageState(void (*drawer)())
{
	screen->SetBlendingRect(0, 0, 0, 0);
	bool hw2d = screen->Begin2D(false);
	drawer();
	CT_Drawer();
	return hw2d;
}

void DrawPauseSign()
{
	if ((paused == 0 && !pauseext) || menuactive != 0)
		return;
	FTextureID id = TexMan.GetTexture(gameinfo.pausesign, TEXUSE_Any);
	FTexture *sign = id.isValid() ? TexMan(id) : nullptr;
	if (sign == nullptr)
		return;
	const int width = screen->GetWidth();
	screen->DrawTexture(sign,
	    (width - sign->GetScaledWidth() * CleanXfac) / 2 + sign->GetScaledLeftOffset() * CleanXfac, 4,
	    {{DTA_CleanNoMove, true}});
	if (paused != 0 && multiplayer && SmallFont != nullptr)
	{
		FStringf pauser("By %s", players[paused - 1].userinfo.GetName());
		screen->DrawText(SmallFont, PauserNameColor, (width - SmallFont->StringWidth(pauser) * CleanXfac) / 2,
		    sign->GetScaledHeight() * CleanYfac + 4, pauser.GetChars(), {{DTA_CleanNoMove, true}});
	}
}

void DrawIcon()
{
	if (D_DrawIcon == nullptr)
		return;
	FTextureID id = TexMan.CheckForTexture(D_DrawIcon, TEXUSE_Any, TEXLOOKUP_TryAny);
	D_DrawIcon = nullptr;
	if (id.isValid())
	{
		FTexture *icon = TexMan[id];
		screen->DrawTexture(icon, 160 - icon->GetScaledWidth() / 2, 100 - icon->GetScaledHeight() / 2,
		    {{DTA_320x200, true}});
	}
	NoWipe = 10;
}

// Game time stands and sound effects hold while a wipe runs; whatever ends
// the wipe, an error from a drawer or the network included, it releases
// them, or the tic clock would never run again.
class FWipeRun
{
public:
	FWipeRun()
	{
		GSnd->SetSfxPaused(true, WipeSfxSlot);
		I_FreezeTime(true);
	}
	~FWipeRun()
	{
		screen->WipeCleanup();
		I_FreezeTime(false);
		GSnd->SetSfxPaused(false, WipeSfxSlot);
	}
	FWipeRun(const FWipeRun &) = delete;
	FWipeRun &operator=(const FWipeRun &) = delete;
};

void RunWipe(bool hw2d)
{
	FWipeRun run;
	screen->WipeEndScreen();
	uint32_t wipestart = I_MSTime();
	NetUpdate();
	bool done;
	do
	{
		uint32_t nowtime;
		do
		{
			I_WaitVBL(2);
			nowtime = I_MSTime();
		} while ((nowtime - wipestart) * WipeStepsPerSecond < 1000);
		done = screen->WipeDo(1);
		C_DrawConsole(hw2d);
		M_Drawer();
		screen->Update();
		NetUpdate();
		wipestart = nowtime;
	} while (!done);
}

} // namespace

void D_Display()
{
	if (nodrawers || screen == nullptr)
		return;
	const double start = NowSeconds();
	// The record of drawing calls holds one frame.
	screen->ClearDrawCalls();

	SetCameraAndFieldOfView();
	ApplyModeChange();
	RenderTarget = screen;
	if (setsizeneeded && StatusBar != nullptr)
		R_ExecuteSetViewSize();
	setmodeneeded = false;
	if (screen->Lock(false))
	{
		ST_SetNeedRefresh();
		V_SetBorderNeedRefresh();
	}

	const bool wipe = DecideWipe();

	const uint32_t ms = I_FPSTime();
	TexMan.UpdateAnimations(ms);
	R_UpdateSky(ms);

	bool hw2d = false;
	switch (gamestate)
	{
	case InLevel:
	case TitleLevel:
		hw2d = DrawLevel();
		break;
	case Intermission:
		hw2d = DrawPageState(WI_Drawer);
		break;
	case Finale:
		hw2d = DrawPageState(F_Drawer);
		break;
	case DemoScreen:
		hw2d = DrawPageState(D_PageDrawer);
		break;
	case FullConsole:
		screen->SetBlendingRect(0, 0, 0, 0);
		screen->Begin2D(false);
		C_DrawConsole(false);
		M_Drawer();
		screen->Update();
		return;
	default:
		break;
	}

	DrawPauseSign();
	DrawIcon();
	if (snd_drawoutput != 0)
		GSnd->DrawWaveDebug(snd_drawoutput);

	if (wipe && NoWipe >= 0)
	{
		RunWipe(hw2d);
	}
	else
	{
		NetUpdate();
		C_DrawConsole(hw2d);
		M_Drawer();
		FStat::PrintStat();
		screen->Update();
	}
	FrameCycles = NowSeconds() - start;
}
