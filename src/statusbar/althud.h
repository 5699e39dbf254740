#pragma once
// The alternative full-screen HUD: the player's state in the corners of a
// virtual screen, in place of the status bar, with per-item icons from the
// ALTHUDCF lumps.

#include <cstdint>
#include <ctime>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "statusbar/sbar.h"

class FFont;
class FTexture;
class PClassActor;

EXTERN_CVAR(Int, hud_althudscale)
EXTERN_CVAR(Bool, hud_showsecrets)
EXTERN_CVAR(Bool, hud_showmonsters)
EXTERN_CVAR(Bool, hud_showitems)
EXTERN_CVAR(Bool, hud_showstats)
EXTERN_CVAR(Bool, hud_showscore)
EXTERN_CVAR(Bool, hud_showweapons)
EXTERN_CVAR(Int, hud_showammo)
EXTERN_CVAR(Int, hud_showtime)
EXTERN_CVAR(Int, hud_timecolor)
EXTERN_CVAR(Int, hud_showlag)
EXTERN_CVAR(Int, hud_ammo_order)
EXTERN_CVAR(Int, hud_ammo_red)
EXTERN_CVAR(Int, hud_ammo_yellow)
EXTERN_CVAR(Int, hud_health_red)
EXTERN_CVAR(Int, hud_health_yellow)
EXTERN_CVAR(Int, hud_health_green)
EXTERN_CVAR(Int, hud_armor_red)
EXTERN_CVAR(Int, hud_armor_yellow)
EXTERN_CVAR(Int, hud_armor_green)
EXTERN_CVAR(Bool, hud_berserk_health)
EXTERN_CVAR(Int, hudcolor_titl)
EXTERN_CVAR(Int, hudcolor_time)
EXTERN_CVAR(Int, hudcolor_ltim)
EXTERN_CVAR(Int, hudcolor_ttim)
EXTERN_CVAR(Int, hudcolor_xyco)
EXTERN_CVAR(Int, hudcolor_statnames)
EXTERN_CVAR(Int, hudcolor_stats)
EXTERN_CVAR(Bool, map_point_coordinates)

// The virtual screen of the current frame.
extern int hudwidth, hudheight;
// The small font's width of "Ac:": where the statistic values begin.
extern int HudLabelWidth;
extern FFont *HudNumberFont;
extern FFont *HudIndexFont;
extern FTexture *HudHealthIcon;
extern FTexture *HudBerserkIcon;
extern FTexture *HudFragIcon;
// The inventory bar's gems: left and right, two frames each.
extern FTexture *HudInvArrows[4];
// Numbered keys with icons, sorted by number, and the other keys; built on
// first use after HUD_InitHud.
extern TArray<PClassActor *> HudKeyClasses;
extern TArray<PClassActor *> HudSpareKeyClasses;
// The ammunition classes of this frame.
extern TArray<PClassActor *> HudAmmoList;

// The local time of the clock modes 8 and 9, read once a frame. Tests
// replace it to fix the clock.
extern void (*HudLocalTime)(struct tm &out);

// Sets hudwidth and hudheight for a screen of that size.
void HudSetVirtualScreen(int width, int height);
// Text on a fixed pitch of the width of '0', each glyph centred in its
// cell and standing on the bottom of '0' at y.
void HudDrawDigits(FFont *font, int color, const char *text, int x, int y, double alpha);
// The picture shrunk (never enlarged) into the box, standing on the middle
// of its bottom edge; nothing for null.
void HudDrawBoxed(FTexture *texture, int x, int y, int w, int h, double alpha);
// A statistic line above y, which moves up to it.
void HudDrawStatRow(const char *label, const char *value, int &y);
// Tics as seconds of the HUD's clocks: 28 ms a tic, in 64 bits.
int HudTicsToSeconds(int tics);
