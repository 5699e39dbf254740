/*
 * Builds the automap's 25-colour sets from three sources (the console variables, three built-in
 * RGB presets and MAPINFO blocks) and picks the one each frame draws with. Every entry carries
 * both a palette index matched by ColorMatcher and an opaque RGB value. MAPINFO parsing fills
 * normal_colorset or overlay_colorset, and AM_ClearColorsets undefines them. Once per frame,
 * AM_SetFrameColorset copies the winning set into current_colorset, so the drawing passes read
 * only that copy. The fixed tables here must follow the entry order of AutomapColorSet::EColor;
 * the static_asserts check only their lengths.
 */
#include "screens/am_colorsets.h"

#include <iterator>

#include "core/colormatcher.h"
#include "core/sc_man.h"
#include "gameflow/g_mapinfo.h"
#include "console/v_getcolor.h"

AutomapColorSet normal_colorset;
AutomapColorSet overlay_colorset;
AutomapColorSet current_colorset;

// Values 1, 2 and 3 pick the Yelk, Calvur and Sorle presets in AM_SetFrameColorset; 0 and any
// other value use the console-variable colours.
CVAR(Int, am_colorset, 0, CVF_ARCHIVE)
CVAR(Bool, am_customcolors, true, CVF_ARCHIVE)

CVAR(Color, am_backcolor, 0x6c5440, CVF_ARCHIVE)
CVAR(Color, am_yourcolor, 0xfce8d8, CVF_ARCHIVE)
CVAR(Color, am_wallcolor, 0x2c1808, CVF_ARCHIVE)
CVAR(Color, am_tswallcolor, 0x888888, CVF_ARCHIVE)
CVAR(Color, am_fdwallcolor, 0x887058, CVF_ARCHIVE)
CVAR(Color, am_cdwallcolor, 0x4c3820, CVF_ARCHIVE)
CVAR(Color, am_efwallcolor, 0x665555, CVF_ARCHIVE)
CVAR(Color, am_thingcolor, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_thingcolor_item, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_thingcolor_citem, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_thingcolor_monster, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_thingcolor_ncmonster, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_thingcolor_friend, 0xfcfcfc, CVF_ARCHIVE)
CVAR(Color, am_specialwallcolor, 0xffffff, CVF_ARCHIVE)
CVAR(Color, am_secretwallcolor, 0x000000, CVF_ARCHIVE)
CVAR(Color, am_gridcolor, 0x8b5a2b, CVF_ARCHIVE)
CVAR(Color, am_xhaircolor, 0x808080, CVF_ARCHIVE)
CVAR(Color, am_notseencolor, 0x6c6c6c, CVF_ARCHIVE)
CVAR(Color, am_lockedcolor, 0x007800, CVF_ARCHIVE)
CVAR(Color, am_intralevelcolor, 0x0000ff, CVF_ARCHIVE)
CVAR(Color, am_interlevelcolor, 0xff0000, CVF_ARCHIVE)
CVAR(Color, am_secretsectorcolor, 0xff00ff, CVF_ARCHIVE)
CVAR(Color, am_unexploredsecretcolor, 0xff00ff, CVF_ARCHIVE)
CVAR(Color, am_portalcolor, 0x404040, CVF_ARCHIVE)

CVAR(Color, am_ovyourcolor, 0xfce8d8, CVF_ARCHIVE)
CVAR(Color, am_ovwallcolor, 0x00ff00, CVF_ARCHIVE)
CVAR(Color, am_ovotherwallscolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovfdwallcolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovcdwallcolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovefwallcolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor_item, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor_citem, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor_monster, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor_ncmonster, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovthingcolor_friend, 0xe88800, CVF_ARCHIVE)
CVAR(Color, am_ovspecialwallcolor, 0xffffff, CVF_ARCHIVE)
CVAR(Color, am_ovsecretwallcolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovunseencolor, 0x00226e, CVF_ARCHIVE)
CVAR(Color, am_ovlockedcolor, 0x008844, CVF_ARCHIVE)
CVAR(Color, am_ovtelecolor, 0xffff00, CVF_ARCHIVE)
CVAR(Color, am_ovinterlevelcolor, 0xffff00, CVF_ARCHIVE)
CVAR(Color, am_ovsecretsectorcolor, 0x00ffff, CVF_ARCHIVE)
CVAR(Color, am_ovunexploredsecretcolor, 0x00ffff, CVF_ARCHIVE)
CVAR(Color, am_ovportalcolor, 0x004022, CVF_ARCHIVE)

namespace
{

// Entries 0 to 23 of each variable set; entry 24 is derived from the
// background.
FColorCVar *const FullscreenCVars[] = {&am_backcolor, &am_yourcolor, &am_wallcolor, &am_tswallcolor,
    &am_fdwallcolor, &am_cdwallcolor, &am_efwallcolor, &am_thingcolor, &am_thingcolor_item, &am_thingcolor_citem,
    &am_thingcolor_monster, &am_thingcolor_ncmonster, &am_thingcolor_friend, &am_specialwallcolor,
    &am_secretwallcolor, &am_gridcolor, &am_xhaircolor, &am_notseencolor, &am_lockedcolor, &am_intralevelcolor,
    &am_interlevelcolor, &am_secretsectorcolor, &am_unexploredsecretcolor, &am_portalcolor};

// This list shares am_backcolor, am_gridcolor and am_xhaircolor with the full-screen list at the
// same positions, so both modes use one background, grid and crosshair colour.
FColorCVar *const OverlayCVars[] = {&am_backcolor, &am_ovyourcolor, &am_ovwallcolor, &am_ovotherwallscolor,
    &am_ovfdwallcolor, &am_ovcdwallcolor, &am_ovefwallcolor, &am_ovthingcolor, &am_ovthingcolor_item,
    &am_ovthingcolor_citem, &am_ovthingcolor_monster, &am_ovthingcolor_ncmonster, &am_ovthingcolor_friend,
    &am_ovspecialwallcolor, &am_ovsecretwallcolor, &am_gridcolor, &am_xhaircolor, &am_ovunseencolor,
    &am_ovlockedcolor, &am_ovtelecolor, &am_ovinterlevelcolor, &am_ovsecretsectorcolor,
    &am_ovunexploredsecretcolor, &am_ovportalcolor};

// A new entry in EColor must be added to both lists, or the build stops here.
static_assert(std::size(FullscreenCVars) == AutomapColorSet::AM_NUM_COLORS - 1);
static_assert(std::size(OverlayCVars) == AutomapColorSet::AM_NUM_COLORS - 1);

// 0x010000 is no colour any preset draws in: it stands for an unset entry.
constexpr uint32_t NotSet = 0x010000;

// One built-in preset: an RGB for each entry in EColor order, NotSet where the preset leaves the
// entry unset, and whether locked lines take their lock's colour.
struct FPreset
{
	uint32_t RGB[AutomapColorSet::AM_NUM_COLORS];
	bool ShowLocks;
};

// Indexed by EAutomapPreset, so the rows must stay in enum order: Yelk, Calvur, Sorle.
const FPreset Presets[AMPreset_Count] = {
    // Yelk
    {{0x000000, 0xffffff, 0xfc0000, 0x808080, 0xbc7848, 0xfcfc00, 0xbc7848, 0x74fc6c, 0x74fc6c, 0x74fc6c, 0x74fc6c,
         0x74fc6c, 0x74fc6c, NotSet, NotSet, 0x4c4c4c, 0x808080, 0x6c6c6c, 0xfcfc00, NotSet, NotSet, NotSet, NotSet,
         0x101010, 0x404040},
        false},
    // Calvur
    {{0x000000, 0xefef00, 0xc7c3c3, 0x777373, 0x373b5b, 0x777373, 0x373b5b, 0xbb3b00, 0xdbab00, 0xdbab00, 0xfc0000,
         0xfc0000, 0xfc0000, NotSet, NotSet, 0x4c4c4c, 0x808080, 0x6c6c6c, 0x777373, NotSet, NotSet, NotSet, NotSet,
         0x101010, 0x404040},
        false},
    // Sorle
    {{0x6c5440, 0xffffff, 0x4b3210, 0x585d56, 0xd0b085, 0x673b1f, 0xd0b085, 0xececec, 0xececec, 0xececec, 0xececec,
         0xececec, 0xececec, NotSet, NotSet, 0x4b3210, 0x000000, 0x000000, 0x673b1f, NotSet, NotSet, NotSet, NotSet,
         0x101010, 0x505050},
        true},
};

// The MAPINFO keys of the entries, in entry order.
const char *const ColorKeys[] = {"Background", "YourColor", "WallColor", "TwoSidedWallColor", "FloorDiffWallColor",
    "CeilingDiffWallColor", "ExtraFloorWallColor", "ThingColor", "ThingColor_Item", "ThingColor_CountItem",
    "ThingColor_Monster", "ThingColor_NocountMonster", "ThingColor_Friend", "SpecialWallColor", "SecretWallColor",
    "GridColor", "XHairColor", "NotSeenColor", "LockedColor", "IntraTeleportColor", "InterTeleportColor",
    "SecretSectorColor", "UnexploredSecretColor", "PortalColor", "AlmostBackgroundColor", nullptr};

// The trailing nullptr ends the key search in ParseAMColors, which is why the array is one longer
// than the entry count.
static_assert(std::size(ColorKeys) == AutomapColorSet::AM_NUM_COLORS + 1);

// Bits above 24 are dropped before matching, so the index and the RGB describe the same colour.
// For example, 0x12345678 is matched as 0x34, 0x56, 0x78, and its RGB becomes 0xff345678.
AMColor MatchedColor(uint32_t rgb)
{
	rgb &= 0xffffff;
	return {ColorMatcher.Pick(int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff)), 0xff000000u | rgb};
}

// Takes the palette index the variable reports instead of matching again; the RGB gets full alpha
// the same way as in MatchedColor.
AMColor CVarColor(const FColorCVar &var)
{
	return {int(var.GetIndex()), 0xff000000u | (uint32_t(int(var)) & 0xffffff)};
}

// Each component moves 16 steps toward the middle, so partly invisible
// players stand a little apart from the background.
uint32_t AlmostBackground(uint32_t rgb)
{
	uint32_t out = 0;
	for (int shift = 16; shift >= 0; shift -= 8)
	{
		const uint32_t c = (rgb >> shift) & 0xff;
		// For 0x6c5440 the components become 0x5c, 0x44 and 0x30. A component below 16, such as
		// 0x08, rises to 0x18 instead, so no component wraps past 0 or 255.
		out |= (c >= 16 ? c - 16 : c + 16) << shift;
	}
	return out;
}

} // namespace

// Only the flags are cleared; the colours stay until ParseAMColors overwrites them, and
// AM_SetFrameColorset ignores a set whose flag is false.
void AM_ClearColorsets()
{
	normal_colorset.defined = false;
	overlay_colorset.defined = false;
}

// The caller must pass a value below AMPreset_Count. Unset entries become a default AMColor with
// index -1, which isValid rejects, so tests such as ClassifyLine's secret and teleport checks skip
// them. The palette match is redone on every call, and defined stays false.
AutomapColorSet AM_PresetColorset(EAutomapPreset preset)
{
	const FPreset &source = Presets[preset];
	AutomapColorSet set;
	for (int i = 0; i < AutomapColorSet::AM_NUM_COLORS; i++)
		set[i] = source.RGB[i] == NotSet ? AMColor{} : MatchedColor(source.RGB[i]);
	set.showlocks = source.ShowLocks;
	return set;
}

// Every entry is filled and showlocks is always on. The last entry is derived from am_backcolor
// even for the overlay, because both lists share that background variable.
AutomapColorSet AM_CVarColorset(bool overlay)
{
	FColorCVar *const *vars = overlay ? OverlayCVars : FullscreenCVars;
	AutomapColorSet set;
	for (int i = 0; i < AutomapColorSet::AM_NUM_COLORS - 1; i++)
		set[i] = CVarColor(*vars[i]);
	set[AutomapColorSet::AlmostBackgroundColor] = MatchedColor(AlmostBackground(uint32_t(int(am_backcolor))));
	set.showlocks = true;
	return set;
}

// Because the two lists share three variables, resetting either one also resets the background,
// grid and crosshair colours of the other mode.
void AM_ResetColorCVars(bool overlay)
{
	for (FColorCVar *var : overlay ? OverlayCVars : FullscreenCVars)
		var->ResetToDefault();
}

namespace
{

// A MAPINFO full-screen set counts only while am_customcolors is on; a null result sends callers
// on to the preset or the variable colours.
const AutomapColorSet *FullscreenMapinfoSet()
{
	return am_customcolors && normal_colorset.defined ? &normal_colorset : nullptr;
}

} // namespace

// Priority: the overlay uses its MAPINFO set, or else the overlay variables, and never a preset.
// Full screen uses its MAPINFO set, then the preset am_colorset names, then the variables.
// AM_Drawer calls this each frame before any pass reads current_colorset.
void AM_SetFrameColorset(bool overlay)
{
	if (overlay)
	{
		current_colorset = am_customcolors && overlay_colorset.defined ? overlay_colorset : AM_CVarColorset(true);
		return;
	}
	if (const AutomapColorSet *mapinfo = FullscreenMapinfoSet())
	{
		current_colorset = *mapinfo;
		return;
	}
	switch (am_colorset)
	{
	case 1: current_colorset = AM_PresetColorset(AMPreset_Yelk); break;
	case 2: current_colorset = AM_PresetColorset(AMPreset_Calvur); break;
	case 3: current_colorset = AM_PresetColorset(AMPreset_Sorle); break;
	default: current_colorset = AM_CVarColorset(false); break;
	}
}

// AM_clearFB reads this when am_drawmapback is 2. The picture is drawn only under a MAPINFO
// full-screen set or preset 3.
bool AM_FullscreenSetWantsBackground()
{
	return FullscreenMapinfoSet() != nullptr || am_colorset == 3;
}

// Resets the chosen set to a black background with every other entry white, marks it defined, then
// reads key = value pairs until the closing brace. If the input ends without a '}', the loop just
// stops and keeps what it has read.
void FMapInfoParser::ParseAMColors(bool overlay)
{
	if (format == FormatOld)
		sc.ScriptError("automap colorset definitions not supported with old MAPINFO syntax");

	AutomapColorSet &set = overlay ? overlay_colorset : normal_colorset;
	set[AutomapColorSet::Background] = {ColorMatcher.Pick(0, 0, 0), 0xff000000u};
	// uint32_t(-1) is 0xffffffff: white with full alpha.
	const AMColor white = {ColorMatcher.Pick(255, 255, 255), uint32_t(-1)};
	for (int i = 1; i < AutomapColorSet::AM_NUM_COLORS; i++)
		set[i] = white;
	// The flag is set before the body is read, so a 'base' that replaces the whole set can copy
	// the flag back.
	set.defined = true;

	sc.MustGetToken('{');
	bool colorgiven = false;
	while (sc.GetToken())
	{
		if (sc.TokenKind == '}')
			return;
		sc.TokenMustBe(TK_Identifier);
		const FString key = sc.TokenText;
		sc.MustGetToken('=');
		if (key.CompareNoCase("base") == 0)
		{
			// A 'base' overwrites every entry, so it would wipe out colours given before it.
			if (colorgiven)
				sc.ScriptError("'base' must be specified before the first color");
			sc.MustGetToken(TK_StringConst);
			static const struct
			{
				const char *Name;
				EAutomapPreset Preset;
			} bases[] = {{"yelk", AMPreset_Yelk}, {"sorle", AMPreset_Sorle}, {"calvur", AMPreset_Calvur}};
			const FString value = sc.TokenText;
			bool found = false;
			// The names differ, so at most one of them matches even though the loop has no break.
			for (const auto &base : bases)
			{
				if (value.CompareNoCase(base.Name) == 0)
				{
					const bool defined = set.defined;
					set = AM_PresetColorset(base.Preset);
					set.defined = defined;
					found = true;
				}
			}
			if (!found)
				sc.ScriptError("Unknown value for 'base'. Must be 'Yelk', 'Calvur' or 'Sorle'.");
		}
		else if (key.CompareNoCase("showlocks") == 0)
		{
			// Only the tokens true and false are accepted; anything else stops the script with
			// MustGetToken's error.
			if (sc.CheckToken(TK_False))
				set.showlocks = false;
			else
			{
				sc.MustGetToken(TK_True);
				set.showlocks = true;
			}
		}
		else
		{
			int entry = -1;
			// Keys match without regard to case, and AlmostBackgroundColor can be set here even
			// though the variable sets derive it.
			for (int i = 0; ColorKeys[i] != nullptr; i++)
			{
				if (key.CompareNoCase(ColorKeys[i]) == 0)
					entry = i;
			}
			if (entry < 0)
				sc.ScriptError("Unknown key '%s'", key.GetChars());
			sc.MustGetToken(TK_StringConst);
			FString color = sc.TokenText;
			// If the name lookup returns a non-empty string, that string replaces the given text
			// before it is turned into a colour.
			const FString byname = V_GetColorStringByName(color.GetChars());
			if (byname.IsNotEmpty())
				color = byname;
			set[entry] = MatchedColor(uint32_t(V_GetColorFromString(nullptr, color.GetChars())));
			// From here on, a 'base' key is an error.
			colorgiven = true;
		}
	}
}
