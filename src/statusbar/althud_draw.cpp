// The alternative HUD's frame: its drawing helpers, the automap times, the
// statistics, health and armour, the coordinates, the clock and the
// network latency.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/d_net.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "screens/am_map.h"
#include "statusbar/althud.h"
#include "statusbar/althud_sections.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"
#include "video/v_video.h"

//==========================================================================
// Drawing helpers
//==========================================================================

void HudDrawDigits(FFont *font, int color, const char *text, int x, int y, double alpha)
{
	// When there is no font or screen, the call does nothing.
	if (font == nullptr || screen == nullptr)
		return;
	int zerowidth = 0;
	// The width of '0' sets a fixed pitch for every character, so digits line up from frame to
	// frame whatever their own widths.
	FTexture *zero = font->GetChar('0', &zerowidth);
	// Every glyph stands on the bottom of '0'.
	const double base = zero != nullptr ? -zero->OffsetY / zero->ScaleY + zero->Height / zero->ScaleY : 0;
	// x is moved to the centre of the first cell, and DTA_OffsetLeft of half the glyph's width
	// centres each glyph on that point; a character with no glyph still takes up its cell.
	x += zerowidth / 2;
	for (const char *c = text; *c != '\0'; c++, x += zerowidth)
	{
		int width = 0;
		FTexture *glyph = font->GetChar(uint8_t(*c), &width);
		if (glyph == nullptr)
			continue;
		// Each glyph's top is its own offset plus the depth of '0' below y, so glyphs of different
		// heights all end at the bottom of '0'.
		const double top = glyph->OffsetY / glyph->ScaleY + base;
		screen->DrawChar(font, color, x, y, uint8_t(*c),
		    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight}, {DTA_Alpha, alpha},
		        {DTA_OffsetLeft, width / 2}, {DTA_OffsetTopF, top}});
	}
}

void HudDrawBoxed(FTexture *texture, int x, int y, int w, int h, double alpha)
{
	if (texture == nullptr || screen == nullptr)
		return;
	const double width = texture->GetScaledWidthDouble(), height = texture->GetScaledHeightDouble();
	if (width <= 0 || height <= 0)
		return;
	// The factor is capped at 1, so pictures only shrink; a 40×20 picture in a 31×17 box takes
	// min(1, 0.775, 0.85) = 0.775 and is drawn 31×15.5.
	const double factor = std::min({1., w / width, h / height});
	// The anchor is the middle of the box's bottom edge, and DTA_CenterBottomOffset places the
	// picture's bottom centre there.
	screen->DrawTexture(texture, x + w / 2, y + h,
	    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight}, {DTA_Alpha, alpha},
	        {DTA_DestWidthF, width * factor}, {DTA_DestHeightF, height * factor}, {DTA_CenterBottomOffset, true}});
}

void HudDrawStatRow(const char *label, const char *value, int &y)
{
	if (SmallFont == nullptr || screen == nullptr)
		return;
	// y moves up before drawing, so repeated calls stack rows upward from the caller's starting y
	// and leave y at the top row.
	y -= SmallFont->GetHeight() - 1;
	screen->DrawText(SmallFont, hudcolor_statnames, 5, y, label,
	    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight}, {DTA_Alpha, 0.75}});
	screen->DrawText(SmallFont, hudcolor_stats, HudLabelWidth + 5, y, value,
	    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight}, {DTA_Alpha, 0.75}});
}

void HudDrawText(FFont *font, int color, int x, int y, const char *text, double alpha)
{
	if (font == nullptr || screen == nullptr)
		return;
	screen->DrawText(font, color, x, y, text,
	    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight}, {DTA_Alpha, alpha}});
}

// The checks run in order, so red wins over yellow; with thresholds 25/50/100, a value of 30 gives
// 5, 120 gives 7, and 75 gives 3.
int HudLevelColor(int value, int red, int yellow, int green)
{
	if (value < red)
		return 6;
	if (value < yellow)
		return 5;
	if (value > green)
		return 7;
	return 3;
}

namespace
{

FString HudClockText(int seconds)
{
	FString text;
	// Hours are not wrapped at 24, so 90061 seconds read "25:01:01".
	text.Format("%02i:%02i:%02i", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
	return text;
}

int HudZeroWidth()
{
	int width = 0;
	if (SmallFont != nullptr)
		SmallFont->GetChar('0', &width);
	return width;
}

//==========================================================================
// The automap, statistics, health and armour
//==========================================================================

void HudDrawAutomapTimes()
{
	if (SmallFont == nullptr)
		return;
	const int fh = SmallFont->GetHeight() + 1;
	int bottom = hudheight - 1;
	// The times are right-aligned at eight digit cells, the length of "hh:mm:ss", and stack upward
	// from the bottom: total time, then hub time, then map time.
	const int x = hudwidth - 8 * HudZeroWidth();
	if (am_showtotaltime)
	{
		HudDrawDigits(SmallFont, hudcolor_ttim, HudClockText(HudTicsToSeconds(level.totaltime)).GetChars(), x,
		    bottom, 1.);
		bottom -= fh;
	}
	if (am_showtime)
	{
		// The hub time line appears only in a hub cluster, where it differs from the map's own
		// time.
		if (level.clusterflags & CLUSTER_HUB)
		{
			HudDrawDigits(SmallFont, hudcolor_time, HudClockText(HudTicsToSeconds(level.time)).GetChars(), x,
			    bottom, 1.);
			bottom -= fh;
		}
		HudDrawDigits(SmallFont, hudcolor_ltim, HudClockText(HudTicsToSeconds(level.maptime)).GetChars(), x,
		    bottom, 1.);
	}
	FString name;
	ST_FormatMapName(name);
	HudDrawText(SmallFont, hudcolor_titl, 1, hudheight - fh - 1, name.GetChars(), 1.);
}

// Rows are drawn upward from y in this order: score, accuracy and stamina, then secrets, items and
// kills; deathmatch stops before the level counts.
void HudDrawStatistics(player_t *player, int y)
{
	APlayerPawn *pawn = player->mo;
	char text[64];
	if (hud_showscore)
	{
		snprintf(text, sizeof(text), "%i ", pawn->Score);
		HudDrawStatRow("Sc:", text, y);
	}
	if (hud_showstats)
	{
		snprintf(text, sizeof(text), "%i ", pawn->accuracy);
		HudDrawStatRow("Ac:", text, y);
		snprintf(text, sizeof(text), "%i ", pawn->stamina);
		HudDrawStatRow("St:", text, y);
	}
	if (deathmatch)
		return;
	const struct
	{
		bool shown;
		const char *label;
		int own, found, total;
	} rows[] = {
	    {hud_showsecrets, "S:", player->secretcount, level.found_secrets, level.total_secrets},
	    {hud_showitems, "I:", player->itemcount, level.found_items, level.total_items},
	    {hud_showmonsters, "K:", player->killcount, level.killed_monsters, level.total_monsters},
	};
	for (const auto &row : rows)
	{
		if (!row.shown)
			continue;
		// In multiplayer each player sees their own count, while a single player sees the level's
		// found count; both are shown against the level total.
		snprintf(text, sizeof(text), "%i/%i ", multiplayer ? row.own : row.found, row.total);
		HudDrawStatRow(row.label, text, y);
	}
}

void HudDrawHealth(player_t *player)
{
	FTexture *icon = HudHealthIcon;
	// The berserk icon replaces the health icon only when the setting allows it, the icon loaded,
	// and the pawn holds PowerStrength.
	if (hud_berserk_health && HudBerserkIcon != nullptr && player->mo->FindInventory(FName("PowerStrength")))
		icon = HudBerserkIcon;
	HudDrawBoxed(icon, 5, hudheight - 45, 31, 17, 0.75);
	char text[16];
	snprintf(text, sizeof(text), "%d", player->health);
	HudDrawDigits(HudNumberFont, HudLevelColor(player->health, hud_health_red, hud_health_yellow, hud_health_green),
	    text, 38, hudheight - 28, 0.75);
}

// The five slots of the layered armour, when the pawn has it and its class
// declares them as the engine reads them.
bool HudArmorSlots(APlayerPawn *pawn, double (&slots)[5])
{
	AInventory *armor = pawn->FindInventory(FName("OrsekArmor"));
	if (armor == nullptr)
		return false;
	// The Slots field is found by name through reflection, and only a non-meta field holding
	// exactly five doubles is accepted, because the copy reads five doubles at its offset in the
	// object.
	auto *field = dyn_cast<PField>(armor->GetClass()->TypeSymbols.FindSymbol(FName("Slots"), true));
	auto *array = field != nullptr ? dyn_cast<PArray>(field->FieldType) : nullptr;
	if (array == nullptr || array->ItemType != TypeFloat64 || array->ItemCount != 5 || (field->FieldFlags & VFLAG_Meta))
		return false;
	std::memcpy(slots, reinterpret_cast<const uint8_t *>(armor) + field->FieldOffset, sizeof(slots));
	return true;
}

void HudDrawArmor(APlayerPawn *pawn)
{
	AInventory *basic = pawn->FindInventory(NAME_BasicArmor);
	double slots[5] = {};
	const bool layered = HudArmorSlots(pawn, slots);
	double sum = 0;
	for (double slot : slots)
		sum += slot;
	// The total adds the truncated sum of the layered slots to the basic armour's amount.
	const int total = TruncToInt32(sum) + (basic != nullptr ? basic->Amount : 0);

	FTexture *icon = nullptr;
	if (layered && sum != 0)
	{
		// Only slots 0 to 3 compete for the icon, and the fifth slot counts only toward the total;
		// slots {0, 10, 5, 0, 20} pick index 1 and the sprite "AR_2A0".
		int best = 0;
		for (int i = 1; i < 4; i++)
		{
			if (slots[i] > slots[best])
				best = i;
		}
		char name[16];
		snprintf(name, sizeof(name), "AR_%dA0", best + 1);
		icon = TexMan.FindTexture(name, TEXUSE_Sprite, 0);
	}
	else if (basic != nullptr && basic->Icon.isValid())
	{
		icon = TexMan(basic->Icon);
	}
	// The icon is chosen first, but nothing is drawn when the total is 0.
	if (total == 0)
		return;
	HudDrawBoxed(icon, 5, hudheight - 20, 31, 17, 0.75);
	char text[16];
	snprintf(text, sizeof(text), "%d", total);
	HudDrawDigits(HudNumberFont, HudLevelColor(total, hud_armor_red, hud_armor_yellow, hud_armor_green), text, 38,
	    hudheight - 3, 0.75);
}

//==========================================================================
// Coordinates, clock and latency
//==========================================================================

double HudFloorHeight(const DVector2 &at)
{
	// The point is passed in 16.16 fixed point; points with no subsector or sector read as height
	// 0.
	subsector_t *sub = R_PointInSubsector(TruncToInt32(at.X * 65536.), TruncToInt32(at.Y * 65536.));
	if (sub == nullptr || sub->sector == nullptr)
		return 0;
	return sub->sector->floorplane.ZatPoint(at.X, at.Y);
}

void HudDrawClock()
{
	if (!ST_IsTimeVisible() || SmallFont == nullptr)
		return;
	const int mode = hud_showtime;
	int hours, minutes, seconds;
	// Modes 8 and 9 read the local time through HudLocalTime; the other modes use game time, with
	// 1–3 showing map time, 4–5 level time, and 6–7 total time.
	if (mode >= 8)
	{
		struct tm now = {};
		HudLocalTime(now);
		hours = now.tm_hour;
		minutes = now.tm_min;
		seconds = now.tm_sec;
	}
	else
	{
		const int tics = mode < 4 ? level.maptime : mode < 6 ? level.time : level.totaltime;
		const int total = HudTicsToSeconds(tics);
		hours = total / 3600;
		minutes = (total % 3600) / 60;
		seconds = total % 60;
	}
	char text[48];
	// Mode 1 adds milliseconds taken from level.time, not the map time; other odd modes drop the
	// seconds and even modes show them.
	if (mode == 1)
		snprintf(text, sizeof(text), "%02i:%02i:%02i.%03i", hours, minutes, seconds, (level.time % 35) * 28);
	else if (mode % 2 == 1)
		snprintf(text, sizeof(text), "%02i:%02i", hours, minutes);
	else
		snprintf(text, sizeof(text), "%02i:%02i:%02i", hours, minutes, seconds);
	// The text is right-aligned two units from the edge on the first line below the top.
	const int x = hudwidth - int(strlen(text)) * HudZeroWidth() - 2;
	HudDrawDigits(SmallFont, hud_timecolor, text, x, SmallFont->GetHeight(), 1.);
}

// The average of a node's delays in milliseconds; 0 for a node outside the
// table.
int HudNodeDelay(int node)
{
	if (node < 0 || node >= MAXNETNODES)
		return 0;
	int sum = 0;
	for (int i = 0; i < BACKUPTICS; i++)
		sum += netdelay[node][i];
	// The average is truncated before it is scaled by ticdup and 28 ms, so an average of 2 with
	// ticdup 1 gives 56 ms.
	return sum / BACKUPTICS * ticdup * 28;
}

void HudDrawLatency()
{
	if (!ST_IsLatencyVisible() || SmallFont == nullptr)
		return;
	const int local = HudNodeDelay(0);
	// The arbitrator's delay is read through its node only when its player number is in range;
	// otherwise it counts as 0.
	const int arbitrator =
	    Net_Arbitrator >= 0 && Net_Arbitrator < MAXPLAYERS ? HudNodeDelay(nodeforplayer[Net_Arbitrator]) : 0;
	// The colour follows the worse of the two delays, and a delay of at least 476 per ticdup
	// overrides the graded colour.
	const int most = std::max(local, arbitrator);
	int color = most <= 200 ? 3 : most <= 400 ? 10 : 8;
	if (most >= ticdup * 476)
		color = 6;
	char text[64];
	snprintf(text, sizeof(text), "a:%dms - l:%dms", arbitrator, local);
	const int x = hudwidth - int(strlen(text)) * HudZeroWidth() - 2;
	// The latency line drops to a second line when the clock occupies the first.
	const int lines = ST_IsTimeVisible() ? 2 : 1;
	HudDrawDigits(SmallFont, color, text, x, SmallFont->GetHeight() * lines, 1.);
}

} // namespace

void HudDrawMapInfo(player_t *player)
{
	if (SmallFont == nullptr || screen == nullptr)
		return;
	DVector3 pos;
	// On the automap with map_point_coordinates set, the map's centre and its floor height are
	// shown; otherwise the player's position is shown, and nothing is drawn without a pawn.
	if (map_point_coordinates && automapactive)
	{
		const DVector2 centre = AM_GetPosition();
		pos = DVector3(centre.X, centre.Y, HudFloorHeight(centre));
	}
	else if (player != nullptr && player->mo != nullptr)
	{
		pos = player->mo->pos;
	}
	else
	{
		return;
	}
	const int scale = active_con_scaletext();
	// The virtual screen follows the console text scale, treating 0 as 2.
	const int divisor = scale != 0 ? scale : 2;
	const int vw = screen->GetWidth() / divisor, vh = screen->GetHeight() / divisor;
	const int h = SmallFont->GetHeight();
	// The coordinate column sits where the widest expected value, "X: -00000", still fits six
	// units from the right.
	const int x = vw - SmallFont->StringWidth("X: -00000") - 6;
	const auto draw = [&](int color, int tx, int ty, const char *text) {
		screen->DrawText(SmallFont, color, tx, ty, text,
		    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, vw}, {DTA_VirtualHeight, vh}});
	};
	draw(hudcolor_titl, vw - SmallFont->StringWidth(level.MapName.GetChars()) - 6, 18, level.MapName.GetChars());
	const FString levelName = level.LevelName;
	draw(hudcolor_titl, vw - SmallFont->StringWidth(levelName.GetChars()) - 6, h + 19, levelName.GetChars());
	const struct
	{
		char label;
		double value;
		int y;
	} lines[] = {{'X', pos.X, 2 * h + 20}, {'Y', pos.Y, 3 * h + 21}, {'Z', pos.Z, 4 * h + 22}};
	for (const auto &line : lines)
	{
		char text[32];
		snprintf(text, sizeof(text), "%c: %d", line.label, TruncToInt32(line.value));
		draw(hudcolor_xyco, x, line.y, text);
	}
}

void DrawHUD()
{
	if (screen == nullptr)
		return;
	// The console player's inventorytics is zeroed on every frame this HUD draws.
	players[consoleplayer].inventorytics = 0;
	HudSetVirtualScreen(screen->GetWidth(), screen->GetHeight());
	player_t *player = StatusBar != nullptr ? StatusBar->ShownPlayer : nullptr;

	// The automap shows only the times and the map information, and the title level or a missing
	// pawn shows nothing else.
	if (automapactive)
	{
		HudDrawAutomapTimes();
		HudDrawMapInfo(player);
		return;
	}
	if (gamestate == TitleLevel || player == nullptr || player->mo == nullptr)
		return;

	APlayerPawn *pawn = player->mo;
	if (deathmatch)
	{
		// Deathmatch raises the statistics by 25 units to make room for the frag icon and count
		// above the health row.
		HudDrawStatistics(player, hudheight - 75);
		HudDrawBoxed(HudFragIcon, 5, hudheight - 70, 31, 17, 0.75);
		char text[16];
		snprintf(text, sizeof(text), "%d", player->fragcount);
		HudDrawDigits(HudNumberFont, 2, text, 38, hudheight - 53, 0.75);
	}
	else
	{
		HudDrawStatistics(player, hudheight - 50);
	}
	HudDrawHealth(player);
	HudDrawArmor(pawn);

	// Each column returns the y above what it drew, so ammunition stacks above the keys and
	// weapons stack above the ammunition.
	int y = HudDrawKeys(player);
	y = HudDrawAmmo(player, y);
	if (hud_showweapons)
		HudDrawWeapons(player, y);
	HudDrawInventory(player);

	// While quarnel is set, the map information is also drawn over the normal view.
	if (quarnel)
		HudDrawMapInfo(player);
	HudDrawClock();
	HudDrawLatency();
}
