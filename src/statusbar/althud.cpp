// The alternative HUD's settings and start-up: its console variables, its
// fonts and pictures, the ALTHUDCF icon lumps, its virtual screen and the
// questions the status bar asks of it.

#include "statusbar/althud.h"

#include <algorithm>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/sc_man.h"
#include "player/a_pickups.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_scale.h"
#include "video/v_video.h"

// hud_althud switches the alternative HUD on, and HudLinesShown also requires it for the clock and
// latency lines; every setting in this block is stored in the archived configuration.
CVAR(Bool, hud_althud, false, CVF_ARCHIVE)
CVAR(Int, hud_althudscale, 4, CVF_ARCHIVE)
CVAR(Bool, hud_showsecrets, true, CVF_ARCHIVE)
CVAR(Bool, hud_showmonsters, true, CVF_ARCHIVE)
CVAR(Bool, hud_showitems, false, CVF_ARCHIVE)
CVAR(Bool, hud_showstats, false, CVF_ARCHIVE)
CVAR(Bool, hud_showscore, false, CVF_ARCHIVE)
CVAR(Bool, hud_showweapons, true, CVF_ARCHIVE)
CVAR(Int, hud_showammo, 2, CVF_ARCHIVE)
CVAR(Int, hud_showtime, 0, CVF_ARCHIVE)
CVAR(Int, hud_timecolor, 5, CVF_ARCHIVE)
CVAR(Int, hud_showlag, 0, CVF_ARCHIVE)
CVAR(Int, hud_ammo_order, 0, CVF_ARCHIVE)
CVAR(Int, hud_ammo_red, 25, CVF_ARCHIVE)
CVAR(Int, hud_ammo_yellow, 50, CVF_ARCHIVE)
CVAR(Int, hud_health_red, 25, CVF_ARCHIVE)
CVAR(Int, hud_health_yellow, 50, CVF_ARCHIVE)
CVAR(Int, hud_health_green, 100, CVF_ARCHIVE)
CVAR(Int, hud_armor_red, 25, CVF_ARCHIVE)
CVAR(Int, hud_armor_yellow, 50, CVF_ARCHIVE)
CVAR(Int, hud_armor_green, 100, CVF_ARCHIVE)
CVAR(Bool, hud_berserk_health, true, CVF_ARCHIVE)
CVAR(Int, hudcolor_titl, 10, CVF_ARCHIVE)
CVAR(Int, hudcolor_time, 6, CVF_ARCHIVE)
CVAR(Int, hudcolor_ltim, 8, CVF_ARCHIVE)
CVAR(Int, hudcolor_ttim, 5, CVF_ARCHIVE)
CVAR(Int, hudcolor_xyco, 3, CVF_ARCHIVE)
CVAR(Int, hudcolor_statnames, 6, CVF_ARCHIVE)
CVAR(Int, hudcolor_stats, 3, CVF_ARCHIVE)
// A setting of the engine, not of one game.
CVAR(Bool, map_point_coordinates, true, CVF_ARCHIVE | CVF_GLOBAL)

int hudwidth, hudheight;
int HudLabelWidth;
FFont *HudNumberFont;
FFont *HudIndexFont;
FTexture *HudHealthIcon;
FTexture *HudBerserkIcon;
FTexture *HudFragIcon;
FTexture *HudInvArrows[4];
// Both key lists start empty, and HudDrawKeys rebuilds them when HudKeyClasses is empty, so
// clearing them in HUD_InitHud makes the next frame build them again.
TArray<PClassActor *> HudKeyClasses;
TArray<PClassActor *> HudSpareKeyClasses;
// HudCollectAmmo clears and refills this list at the start of each HudDrawAmmo call.
TArray<PClassActor *> HudAmmoList;

namespace
{

// localtime_r fills the caller's struct instead of a shared static one; this is the default target
// of HudLocalTime.
void HudSystemLocalTime(struct tm &out)
{
	const time_t now = time(nullptr);
	localtime_r(&now, &out);
}

// The lookup accepts any texture kind under the misc-patch use, and callers treat a null result as
// no picture.
FTexture *HudFindPicture(const char *name)
{
	return TexMan.FindTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
}

// One ALTHUDCF lump: pairs of a keyword or class name and a picture name.
void HudReadIconLump(int lump)
{
	FScanner sc(lump);
	while (sc.GetString())
	{
		// The two keywords set the HUD's own icons, and only when the named picture is found;
		// otherwise the icon chosen by HUD_InitHud stays.
		if (sc.Compare("Health") || sc.Compare("Berserk"))
		{
			FTexture *&icon = sc.Compare("Health") ? HudHealthIcon : HudBerserkIcon;
			sc.MustGetString();
			if (FTexture *picture = HudFindPicture(sc.TokenText))
				icon = picture;
			continue;
		}
		// Any other token is taken as a class name; unknown classes and non-inventory classes are
		// reported and then ignored.
		PClass *cls = PClass::FindClass(sc.TokenText);
		if (cls == nullptr)
		{
			Printf("Unknown item class '%s' in ALTHUDCF\n", sc.TokenText);
		}
		else if (!cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		{
			Printf("Invalid item class '%s' in ALTHUDCF\n", sc.TokenText);
			cls = nullptr;
		}
		// The picture belongs to the entry, good or bad.
		sc.MustGetString();
		FTextureID picture;
		// "0", "NULL" and an empty name give index -1, which the drawing code treats as hiding the
		// item, unlike an unset index of 0, which falls back to the item's normal icon.
		if (sc.Compare("0") || sc.Compare("NULL") || sc.Compare(""))
			picture = FTextureID(-1);
		else
			picture = TexMan.CheckForTexture(sc.TokenText, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
		// The icon goes on the class's default object, and since lumps are read in order, a later
		// lump's entry for the same class replaces an earlier one.
		if (cls != nullptr && GetDefaultByType(cls) != nullptr)
			static_cast<AInventory *>(GetDefaultByType(cls))->AltHUDIcon = picture;
	}
}

} // namespace

void (*HudLocalTime)(struct tm &out) = HudSystemLocalTime;

void HUD_InitHud()
{
	// Only the default branch loads a berserk icon, so it is cleared first to leave none for the
	// other games.
	HudBerserkIcon = nullptr;
	switch (gameinfo.gametype)
	{
	case GAME_Valtrin:
	case GAME_Orsek:
		HudHealthIcon = HudFindPicture("ARTIPTN2");
		HudNumberFont = V_GetFont("HUDFONT_SORLE");
		break;
	case GAME_Calvur:
		HudHealthIcon = HudFindPicture("I_MDKT");
		HudNumberFont = BigFont;
		break;
	default:
		HudHealthIcon = HudFindPicture("MEDIA0");
		HudBerserkIcon = HudFindPicture("PSTRA0");
		HudNumberFont = V_GetFont("HUDFONT_YELK");
		break;
	}
	HudIndexFont = V_GetFont("INDEXFONT");
	// Fonts that fail to load fall back to the engine's big and console fonts, so the drawing code
	// gets a usable font whenever those exist.
	if (HudNumberFont == nullptr)
		HudNumberFont = BigFont;
	if (HudIndexFont == nullptr)
		HudIndexFont = ConFont;

	static const char *const arrows[4] = {"INVGEML1", "INVGEML2", "INVGEMR1", "INVGEMR2"};
	for (int i = 0; i < 4; i++)
		HudInvArrows[i] = HudFindPicture(arrows[i]);
	HudFragIcon = HudFindPicture("HU_FRAGS");
	HudKeyClasses.Clear();
	HudSpareKeyClasses.Clear();
	HudLabelWidth = SmallFont != nullptr ? SmallFont->StringWidth("Ac:") : 0;

	// FindLump advances lastlump past each match, so every ALTHUDCF lump in the load order is
	// read, oldest first.
	int lastlump = 0, lump;
	while ((lump = Wads.FindLump("ALTHUDCF", &lastlump)) != -1)
		HudReadIconLump(lump);
}

void HudSetVirtualScreen(int width, int height)
{
	hudwidth = width;
	hudheight = height;
	// Screens 640 wide or narrower, or a scale setting of 0, are drawn at their real size; for
	// example, 1920×1080 with setting 2 gives 960×540.
	if (hud_althudscale == 0 || width <= 640)
		return;
	switch (hud_althudscale)
	{
	case 4:
		if (uiscale != 0)
		{
			hudwidth = width / uiscale;
			hudheight = height / uiscale;
		}
		else
		{
			hudwidth = CleanWidth;
			hudheight = CleanHeight;
		}
		break;
	case 3:
		hudwidth = width / 4;
		hudheight = height / 4;
		break;
	case 2:
		hudwidth = width / 2;
		hudheight = height / 2;
		break;
	// Other settings keep half the width and derive the height from the aspect ratio; with a
	// multiplier of 48 on a wide screen, d = 2304 / 48 = 48, so a width of 960 gives 960 × 30 / 48
	// = 600.
	default:
	{
		hudwidth = width / 2;
		const int multiplier = std::max(AspectMultiplier(WidescreenRatio), 1);
		// An extreme ratio would make the divisor 0.
		const int d = std::max(AspectTallerThanWide(WidescreenRatio) ? multiplier : 2304 / multiplier, 1);
		hudheight = hudwidth * 30 / d;
		break;
	}
	}
}

int HudTicsToSeconds(int tics)
{
	// This is tics × 28 / 1000 with the fraction dropped, so 3500 tics give 98 seconds; the 64-bit
	// product keeps large tic counts from overflowing before the division.
	return int(int64_t(tics) * 98 / 3500);
}

// The clock and the latency line show only over a full-screen view of the
// alternative HUD.
namespace
{

bool HudLinesShown()
{
	// The view must fill the screen's height at screenblocks 11 with the automap closed, and a
	// missing screen counts as not shown.
	return hud_althud && !automapactive && screen != nullptr && viewheight == screen->GetHeight() &&
	       screenblocks == 11;
}

} // namespace

bool ST_IsTimeVisible()
{
	// Clock modes 1 to 9 are shown; 0 and values outside that range hide the clock.
	return HudLinesShown() && hud_showtime > 0 && hud_showtime <= 9;
}

bool ST_IsLatencyVisible()
{
	// Setting 2 always shows latency, while setting 1 shows it only in a network game.
	return HudLinesShown() && (hud_showlag == 2 || (hud_showlag == 1 && netgame));
}
