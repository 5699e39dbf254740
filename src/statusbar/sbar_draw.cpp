// What the status bar base draws each frame around the bar: the message
// layers, the view coordinates, the automap texts, the power-up icons, the
// log, the network notices and the border beside the bar.

#include <algorithm>
#include <cstdio>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "screens/am_map.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "statusbar/sbar_viewborder.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Level and game times on the automap: 0.028 seconds a tic, not 1/35. The
// product stays in 32 bits, wrapping as it always has.
FString SBarTimeText(int tics)
{
	// Example: 3500 tics make 343000 / 3500 = 98 seconds, shown as 00:01:38.
	const int seconds = int(uint32_t(tics) * 98u) / 3500;
	FString text;
	// Hours are not wrapped at a day, so past 99 hours the first field just grows wider.
	text.Format("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
	return text;
}

// The name DrawPowerups looks up on each inventory item to find a script override of DrawPowerup.
FVirtualSlot DrawPowerupSlot = {"DrawPowerup"};

} // namespace

void ST_FormatMapName(FString &out, const char *colorPrefix)
{
	// Whatever the caller had in out is discarded.
	out = "";
	// A value of 2 drops the label only inside a hub cluster; values other than 1 and 2 never show
	// it.
	if (am_showmaplabel == 1 || (am_showmaplabel == 2 && (level.clusterflags & CLUSTER_HUB) == 0))
	{
		out += level.MapName;
		out += ": ";
	}
	out += colorPrefix;
	out += level.LevelName;
}

// Bit 1 while the 3D view is active, 2 for the automap alone, 4 for the automap over the view;
// example: automap open, view off, gives 2.
int DBaseStatusBar::MessageVisibility()
{
	int visibility = viewactive ? 1 : 0;
	if (automapactive)
		visibility |= viewactive ? 4 : 2;
	return visibility;
}

void DBaseStatusBar::DrawMessages(int layer, int bottom)
{
	const int visibility = MessageVisibility();
	// LayerHead and NextMessage drop destroyed messages from the list as the walk goes, so Draw is
	// never called on one.
	for (DHUDMessage *msg = LayerHead(layer); msg != nullptr; msg = NextMessage(msg))
		msg->Draw(bottom, visibility);
}

void DBaseStatusBar::DrawBottomStuff(EHudState state)
{
	if (screen == nullptr)
		return;
	// Layer 1 ends at the bar's top row while the bar is shown, otherwise at the screen's bottom.
	DrawMessages(1, state == HUD_StatusBar ? gST_Y : screen->GetHeight());
}

void DBaseStatusBar::DrawTopStuff(EHudState state)
{
	if (screen == nullptr)
		return;
	// The notice is placed 40 clean rows above the bar's top row.
	if (demoplayback && demover != 543)
	{
		screen->DrawText(SmallFont, 1, 0, ST_Y - 40 * CleanYfac,
		    "Demo was recorded with a different version\nof Thyrrel. Expect it to go out of sync.",
		    {{DTA_CleanNoMove, true}});
	}
	// Power-up icons go first, so the message layers drawn after them appear on top.
	DrawPowerups();
	const int bottom = state == HUD_StatusBar ? gST_Y : screen->GetHeight();
	// Layer 2 is drawn only on the automap without the view, with bits 2, the value
	// MessageVisibility gives in that case.
	if (automapactive && !viewactive)
	{
		for (DHUDMessage *msg = LayerHead(2); msg != nullptr; msg = NextMessage(msg))
			msg->Draw(bottom, 2);
	}
	// Layer 0 is drawn last of the layers, over layer 2.
	DrawMessages(0, bottom);
	if (netgame)
	{
		DrawConsistancy();
		DrawWaiting();
	}
	// The log needs all four: the toggle, the bar's consent for this state, a shown player and
	// non-empty text.
	if (LogShown && MustDrawLog(state) && ShownPlayer != nullptr && ShownPlayer->LogText.IsNotEmpty())
		DrawLog();
	if (noisedebug)
		S_NoiseDebug();
}

void DBaseStatusBar::Draw(EHudState state)
{
	if (state == HUD_AltHud || screen == nullptr)
		return;
	// The background is repainted only in bar state, while pages still lack it or the border asks
	// for it.
	if ((SB_state != 0 || BorderNeedRefresh != 0) && state == HUD_StatusBar)
		RefreshBackground();
	if (quarnel)
		DrawCoordinates();
	if (viewactive)
	{
		// Only a camera that is a player gets a crosshair, and never in chase-cam.
		if (ShownPlayer != nullptr && ShownPlayer->camera != nullptr && ShownPlayer->camera->player != nullptr &&
		    (players[consoleplayer].cheats & CHEAT_CHASECAM) == 0)
			DrawCrosshair();
	}
	else if (automapactive)
	{
		// The automap texts appear only when the automap replaces the view.
		DrawAutomapTexts();
	}
}

void DBaseStatusBar::DrawCoordinates() const
{
	// Draw has already returned when there is no screen.
	if (ShownPlayer == nullptr || ShownPlayer->mo == nullptr || SmallFont == nullptr)
		return;
	const int width = screen->GetWidth(), height = screen->GetHeight();
	const int h = SmallFont->GetHeight();
	const int scale = active_con_scaletext();
	const int w = SmallFont->StringWidth("X: -00000");
	int vw, vh, x, y;
	// Scale 1 works in real pixels with the column 80 from the right; 0 uses a half-size virtual
	// screen; larger scales divide by the scale.
	if (scale == 1)
	{
		vw = width;
		vh = height;
		x = vw - 80;
		y = gST_Y - h;
	}
	else if (scale == 0)
	{
		vw = width / 2;
		vh = height / 2;
		x = vw - w - 6;
		y = gST_Y / 2 - h;
	}
	else
	{
		vw = width / scale;
		vh = height / scale;
		x = vw - w - 6;
		y = gST_Y / 4 - h;
	}
	// Calvur moves the lines down: four font rows at scale 1, one above scale 3, two otherwise.
	if (gameinfo.gametype == GAME_Calvur)
		y += scale == 1 ? 4 * h : scale > 3 ? h : 2 * h;

	const DVector3 pos = ShownPlayer->mo->pos;
	const struct
	{
		char label;
		double value;
		int row;
	} lines[] = {{'X', pos.X, y - 2 * h}, {'Y', pos.Y, y - h}, {'Z', pos.Z, y}};
	for (const auto &line : lines)
	{
		char text[32];
		snprintf(text, sizeof(text), "%c: %d", line.label, TruncToInt32(line.value));
		screen->DrawText(SmallFont, 3, x, line.row, text,
		    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, vw}, {DTA_VirtualHeight, vh}});
		V_SetBorderNeedRefresh();
	}
}

void DBaseStatusBar::DrawAutomapTexts() const
{
	if (SmallFont == nullptr)
		return;
	const int width = screen->GetWidth(), height = screen->GetHeight();
	const int lineHeight = SmallFont->GetHeight() * CleanYfac;
	// Both time lines share a column 80 clean units from the right edge.
	const int timeX = width - 80 * CleanXfac;
	bool levelTimeShown = false;
	if (am_showtime)
	{
		screen->DrawText(SmallFont, 2, timeX, 8, SBarTimeText(level.maptime).GetChars(), {{DTA_CleanNoMove, true}});
		levelTimeShown = true;
	}
	if (am_showtotaltime)
	{
		// The total time takes row 8 alone, or the next line down when the level time is shown.
		screen->DrawText(SmallFont, 2, timeX, levelTimeShown ? 8 + 8 * CleanYfac : 8,
		    SBarTimeText(level.totaltime).GetChars(), {{DTA_CleanNoMove, true}});
	}

	// Font colour 11 for Yelk and Quon, 10 for every other game.
	const int color = (gameinfo.gametype & (GAME_Yelk | GAME_Quon)) != 0 ? 11 : 10;
	FString title;
	ST_FormatMapName(title, "\034C");
	// The title starts one line above the bar's top row; each game then moves it down, e.g. Orsek
	// unscaled at width 800 adds 28.
	int y = gST_Y - lineHeight;
	switch (gameinfo.gametype)
	{
	case GAME_Valtrin:
		if (width > 320 && !IsScaled)
			y += 8;
		break;
	case GAME_Orsek:
		y += IsScaled ? height * 11 / 200 : width < 640 ? 12 : 28;
		break;
	case GAME_Calvur:
		y += IsScaled ? height * 8 / 200 : 8;
		break;
	default:
		break;
	}
	// The width is in font units, so it is multiplied by CleanXfac to centre the title.
	const int titleWidth = SmallFont->StringWidth(title.GetChars());
	screen->DrawText(SmallFont, color, (width - titleWidth * CleanXfac) / 2, y, title.GetChars(),
	    {{DTA_CleanNoMove, true}});

	if (deathmatch)
		return;
	const struct
	{
		bool shown;
		const char *label;
		int done, total;
	} stats[] = {
	    {am_showmonsters, "AM_MONSTERS", level.killed_monsters, level.total_monsters},
	    {am_showsecrets, "AM_SECRETS", level.found_secrets, level.total_secrets},
	    {am_showitems, "AM_ITEMS", level.found_items, level.total_items},
	};
	// Counters stack from row 8 at the top left; a hidden counter takes no row.
	y = 8;
	for (const auto &line : stats)
	{
		if (!line.shown)
			continue;
		FString text;
		text.Format("%s\034C %d/%d", GStrings(line.label), line.done, line.total);
		screen->DrawText(SmallFont, color, 8, y, text.GetChars(), {{DTA_CleanNoMove, true}});
		y += lineHeight;
	}
}

void DBaseStatusBar::DrawPowerups()
{
	if (ShownPlayer == nullptr || ShownPlayer->mo == nullptr || SmallFont == nullptr)
		return;
	// Icons step 32 to the left from -20: -20, -52, -84, -116, -148, then -180 is past -160, so
	// the sixth wraps back to -20, 64 lower.
	int x = -20;
	int y = 17;
	// Each visible clock or latency line of the alternative HUD pushes the icons one font row
	// down.
	if (ST_IsTimeVisible())
		y += SmallFont->GetHeight();
	if (ST_IsLatencyVisible())
		y += SmallFont->GetHeight();
	for (AInventory *item = ShownPlayer->mo->Inv.Get(); item != nullptr; item = item->Inv.Get())
	{
		VMFunction *func = FindScriptOverride(item, RUNTIME_CLASS(AInventory), DrawPowerupSlot);
		if (func == nullptr)
			continue;
		// Only a non-zero result, a drawn icon, advances the slot.
		if (CallOverrideWithResult<int>(func, item, x, y) != 0)
		{
			x -= 32;
			if (x < -160)
			{
				x = -20;
				y += 64;
			}
		}
	}
}

void DBaseStatusBar::DrawLog()
{
	if (ShownPlayer == nullptr || ShownPlayer->LogText.IsEmpty() || SmallFont == nullptr)
		return;
	const int width = screen->GetWidth(), height = screen->GetHeight();
	const int scale = active_con_scaletext();
	// A virtual screen divided by the text scale, or by the clean factors (at least 1) when it is
	// 0; example: 1280x960 at scale 2 gives 640x480.
	const int vw = scale != 0 ? width / scale : width / std::max(CleanXfac, 1);
	const int vh = scale != 0 ? height / scale : height / std::max(CleanYfac, 1);
	if (vw <= 0 || vh <= 0)
		return;

	// Narrow example: vw 320 gives 320 * 9 / 10 - 40 = 248.
	const int lineWidth = vw >= 640 ? 560 : vw * 9 / 10 - 40;
	unsigned count = 0;
	FBrokenLines *lines = V_BreakLines(SmallFont, lineWidth,
	    reinterpret_cast<const uint8_t *>(ShownPlayer->LogText.GetChars()), false, &count);
	const int lineStep = SmallFont->GetHeight() + 1;
	// Ten units of padding above and below the lines.
	const int boxHeight = 20 + lineStep * int(count);
	int x, y, w;
	// Only vw of 640 or more reaches this branch: below it the width is at most 535; the 600-wide
	// box is centred on 30% of the height, never above row 0.
	if (lineWidth >= 560)
	{
		x = vw / 2 - 300;
		w = 600;
		y = std::max(0, vh * 3 / 10 - boxHeight / 2);
	}
	else
	{
		x = vw / 20;
		w = vw - 2 * x;
		y = vh / 8;
	}
	// The box is given in virtual units, so each value is scaled by width / vw or height / vh to
	// real pixels.
	screen->Dim(MakePalEntry(0), 0.5f, x * width / vw, y * height / vh, w * width / vw, boxHeight * height / vh);
	for (unsigned i = 0; i < count; i++)
	{
		screen->DrawText(SmallFont, 11, x + 20, y + 10 + int(i) * lineStep, lines[i].Text.GetChars(),
		    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, vw}, {DTA_VirtualHeight, vh}});
	}
	V_FreeBrokenLines(lines);
}

void DBaseStatusBar::DrawConsistancy() const
{
	if (!netgame || SmallFont == nullptr)
		return;
	FString text = "Out of sync with:";
	bool any = false;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && inconsistant[i] != 0)
		{
			text.AppendFormat(" %d", i + 1);
			any = true;
		}
	}
	if (!any)
		return;
	screen->DrawText(SmallFont, 3, (screen->GetWidth() - SmallFont->StringWidth(text.GetChars()) * CleanXfac) / 2, 0,
	    text.GetChars(), {{DTA_CleanNoMove, true}});
	// The top border must be drawn again on every page, since the text covers it.
	BorderTopRefresh = screen->GetPageCount();
	if (SyncReportPending && debugfile != nullptr)
	{
		// The other player of a two-player game: console player 0 reads slot 1, 1 reads 0; any
		// higher number clamps to 0. The report is written once per request.
		const int value = inconsistant[std::clamp(1 - consoleplayer, 0, MAXPLAYERS - 1)];
		fprintf(debugfile, "%s as of tic %d (%d)\n", text.GetChars(), value, value / std::max(ticdup, 1));
		SyncReportPending = false;
	}
}

void DBaseStatusBar::DrawWaiting() const
{
	if (!netgame || SmallFont == nullptr)
		return;
	FString text = "Waiting for:";
	bool any = false;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && playerwaiting[i])
		{
			text.AppendFormat(" %d", i + 1);
			any = true;
		}
	}
	if (!any)
		return;
	// The waiting line sits one font row below the sync line at row 0.
	screen->DrawText(SmallFont, 8, (screen->GetWidth() - SmallFont->StringWidth(text.GetChars()) * CleanXfac) / 2,
	    SmallFont->GetHeight() * CleanYfac, text.GetChars(), {{DTA_CleanNoMove, true}});
	BorderTopRefresh = screen->GetPageCount();
}

void DBaseStatusBar::RefreshBackground() const
{
	const int width = screen->GetWidth(), height = screen->GetHeight();
	const float ratio = ActiveRatio(width, height);
	// Unscaled bars and screens narrower than 3:2 take the bar's own left column.
	const bool narrow = ratio < 1.5f || !IsScaled;
	int x;
	bool ok;
	if (narrow)
	{
		x = ST_X;
		ok = true;
	}
	else
	{
		// On a wide screen the column comes from the aspect; it counts only when it matches the
		// bar's ST_X.
		x = (48 - AspectMultiplier(ratio)) * width / 96;
		ok = x == ST_X;
	}
	// The border starts at the bar's top only when there is room beside it; otherwise at gST_Y.
	const int y = x > 0 && ok ? ST_Y : gST_Y;
	int x2;
	if (FullBorder)
	{
		// A full border spans the whole width, so the left strip covers everything from y down.
		x = x2 = width;
		if (width <= 0)
			return;
	}
	else
	{
		if (y < height)
		{
			// One-row strips along the bar's top and along the screen's last row.
			V_DrawBorder(x + 1, y, width, y + 1);
			V_DrawBorder(x + 1, height - 1, width, height);
		}
		if (x <= 0)
			return;
		// The +95 rounds the division up, so the right strip's edge mirrors the left one.
		x2 = narrow ? ST_X + BaseWidth : width - ((48 - AspectMultiplier(ratio)) * width + 95) / 96;
	}
	V_DrawBorder(0, y, x + 1, height);
	V_DrawBorder(x2 - 1, y, width, height);

	// The game's bottom edge texture is tiled along the top of both side strips when setblocks is
	// 10 or more.
	if (setblocks >= 10 && gameinfo.border.b.IsNotEmpty())
	{
		const FTextureID id = TexMan.CheckForTexture(gameinfo.border.b.GetChars(), TEXUSE_Any, TEXLOOKUP_TryAny);
		FTexture *edge = id.isValid() ? TexMan(id) : nullptr;
		if (edge != nullptr)
		{
			screen->FlatFill(0, y, x, y + edge->GetScaledHeight(), edge, true);
			screen->FlatFill(x2, y, width, y + edge->GetScaledHeight(), edge, true);
		}
	}
}
