// The crosshair at the centre of the view, and the palette blend of the
// view that the bar builds every frame.

#include <cstdio>
#include <cstdlib>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "statusbar/sbar.h"
#include "statusbar/sbar_playerblend.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_screenblend.h"
#include "video/v_video.h"

CVAR(Int, crosshair, 0, CVF_ARCHIVE)
CVAR(Bool, crosshairforce, false, CVF_ARCHIVE)
CVAR(Color, crosshaircolor, 0xFF0000, CVF_ARCHIVE)
CVAR(Bool, crosshairhealth, true, CVF_ARCHIVE)
CVAR(Float, crosshairscale, 1.f, CVF_ARCHIVE)
CVAR(Bool, crosshairgrow, false, CVF_ARCHIVE)
CVAR(Int, paletteflash, 0, CVF_ARCHIVE)
// The C++ names of the flag views differ from the cvar names: the bits
// themselves are named pf_poison and so on.
FFlagCVar pf_orsekweaps_flag("pf_orsekweaps", paletteflash, pf_orsekweaps);
FFlagCVar pf_poison_flag("pf_poison", paletteflash, pf_poison);
FFlagCVar pf_ice_flag("pf_ice", paletteflash, pf_ice);
FFlagCVar pf_hazard_flag("pf_hazard", paletteflash, pf_hazard);
CVAR(Float, underwater_fade_scalar, 1.f, CVF_ARCHIVE)

int LoadedCrosshairNum;
FTexture *CrosshairImage;

namespace
{

int CrosshairColorCache = -1;
uint8_t CrosshairColorIndex;

// The crosshair the console player's view asks for: the ready weapon's own,
// unless the setting is forced.
int CrosshairNumber()
{
	int num = crosshair;
	if (crosshairforce)
		return num;
	player_t &console = players[consoleplayer];
	AActor *camera = console.camera; // a destroyed camera reads as null and is cleared
	if (camera != nullptr && camera->player != nullptr)
	{
		AWeapon *weapon = camera->player->ReadyWeapon;
		if (weapon != nullptr && weapon->Crosshair != 0)
			num = weapon->Crosshair;
	}
	return num;
}

FTexture *CrosshairLookup(char size, int32_t num)
{
	char name[24];
	// The number is printed as a signed 32-bit value, so the magnitude of
	// the most negative one stays negative.
	snprintf(name, sizeof(name), "XHAIR%c%d", size, num);
	const FTextureID id = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny | TEXLOOKUP_ShortNameOnly);
	return id.GetIndex() > 0 ? TexMan[id] : nullptr;
}

void LoadCrosshair(int num, bool alwaysLoad)
{
	if (!alwaysLoad && CrosshairImage != nullptr && num == LoadedCrosshairNum)
		return;
	if (CrosshairImage != nullptr)
		CrosshairImage->Unload();
	if (num == 0)
	{
		LoadedCrosshairNum = 0;
		CrosshairImage = nullptr;
		return;
	}
	// |n| in 32 bits, as the processor computes it.
	const int32_t magnitude = num < 0 ? int32_t(0u - uint32_t(num)) : num;
	const char size = screen != nullptr && screen->GetWidth() < 640 ? 'S' : 'B';
	FTexture *image = CrosshairLookup(size, magnitude);
	if (image == nullptr)
		image = CrosshairLookup(size, 1);
	if (image == nullptr)
		image = CrosshairLookup('S', 1);
	LoadedCrosshairNum = magnitude;
	CrosshairImage = image;
}

// The crosshair colour by the shown player's health, as RGB.
uint32_t CrosshairHealthColor(const player_t *player)
{
	int defaultHealth = 0;
	if (player->mo != nullptr)
	{
		if (AActor *def = GetDefaultByType(player->mo->GetClass()))
			defaultHealth = def->health;
	}
	// A class with no positive default health (no class, or a script that
	// says 0) counts as one of 100, so the percentage is the health itself.
	if (defaultHealth <= 0)
		defaultHealth = 100;
	const int percent = int(int64_t(player->health) * 100 / defaultHealth);
	if (percent > 84)
		return 0x00FF00;
	if (percent < 25)
		return 0xFF0000;
	if (percent <= 54)
		return 0xFF0000 | uint32_t((percent - 25) * 255 / 30) << 8;
	return 0x00FF00 | uint32_t((60 - (percent - 25)) * 255 / 30) << 16;
}

} // namespace

void ST_LoadCrosshair(bool alwaysLoad)
{
	LoadCrosshair(CrosshairNumber(), alwaysLoad);
}

void DBaseStatusBar::DrawCrosshair()
{
	if ((players[consoleplayer].cheats & CHEAT_CHASECAM) != 0 || screen == nullptr)
		return;
	LoadCrosshair(CrosshairNumber(), false);
	if (CrosshairImage == nullptr || gamestate == TitleLevel || camera == nullptr || camera->health < 1)
		return;

	double factor = crosshairscale > 0 ? crosshairscale * screen->GetHeight() / 200. : 1.;
	if (crosshairgrow)
		factor *= CrosshairPulse;
	const int width = TruncToInt32(factor * CrosshairImage->GetScaledWidth());
	const int height = TruncToInt32(factor * CrosshairImage->GetScaledHeight());
	if (width <= 0 || height <= 0)
		return;

	uint32_t color = uint32_t(int(crosshaircolor)) & 0xFFFFFF;
	if (crosshairhealth && ShownPlayer != nullptr)
		color = CrosshairHealthColor(ShownPlayer);
	if (int(color) != CrosshairColorCache)
	{
		CrosshairColorCache = int(color);
		CrosshairColorIndex = uint8_t(ColorMatcher.Pick(color >> 16, (color >> 8) & 0xFF, color & 0xFF));
	}
	screen->DrawTexture(CrosshairImage, viewwindowx + viewwidth / 2, viewwindowy + viewheight / 2,
	    {{DTA_DestWidth, width}, {DTA_DestHeight, height}, {DTA_AlphaChannel, true},
	        {DTA_FillColor, uint32_t(CrosshairColorIndex) << 24 | color}});
}

void DBaseStatusBar::BlendView(float blend[4])
{
	V_AddBlend(BaseBlendR / 255.f, BaseBlendG / 255.f, BaseBlendB / 255.f, BaseBlendA * underwater_fade_scalar,
	    blend);
	if (ShownPlayer != nullptr)
	{
		V_AddPlayerBlend(ShownPlayer, blend, 1.0f, 228);
		AActor *viewer = ShownPlayer->camera;
		if (viewer != nullptr && menuactive == 0 && ConsoleState == CON_RAISED)
		{
			player_t *player = viewer->player != nullptr ? viewer->player : ShownPlayer;
			V_AddBlend(player->BlendR, player->BlendG, player->BlendB, player->BlendA, blend);
		}
	}
	V_SetBlend(TruncToInt32(blend[0] * 255.), TruncToInt32(blend[1] * 255.), TruncToInt32(blend[2] * 255.),
	    TruncToInt32(blend[3] * 256.));
}
