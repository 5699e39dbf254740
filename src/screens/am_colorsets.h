#pragma once
// The automap's colour sets: the 25 colours every line, thing and marker is
// drawn in, from the console variables, the three built-in presets or the
// MAPINFO "automap" and "automap_overlay" blocks.

#include <cstdint>

#include "console/c_cvars.h"

// A palette index for the 8-bit drawers and the RGB value 0xFF000000 | rgb
// for true colour. Index -1 with RGB -1 is an entry the set leaves unset.
struct AMColor
{
	int Index = -1;
	uint32_t RGB = uint32_t(-1);

	bool isValid() const { return Index >= 0; }
	bool operator==(const AMColor &other) const = default;
};

struct AutomapColorSet
{
	// The entries, in the order MAPINFO keys and presets list them.
	enum EColor
	{
		Background,
		YourColor,
		WallColor,
		TSWallColor,
		FDWallColor,
		CDWallColor,
		EFWallColor,
		ThingColor,
		ThingColor_Item,
		ThingColor_CountItem,
		ThingColor_Monster,
		ThingColor_NocountMonster,
		ThingColor_Friend,
		SpecialWallColor,
		SecretWallColor,
		GridColor,
		XHairColor,
		NotSeenColor,
		LockedColor,
		IntraTeleportColor,
		InterTeleportColor,
		SecretSectorColor,
		UnexploredSecretColor,
		PortalColor,
		AlmostBackgroundColor,
		AM_NUM_COLORS,
	};

	AMColor c[AM_NUM_COLORS];
	// Locked lines are drawn in their lock's own colour.
	bool showlocks = false;
	// A MAPINFO block gave this set.
	bool defined = false;

	const AMColor &operator[](int index) const { return c[index]; }
	AMColor &operator[](int index) { return c[index]; }
};

// The built-in presets, by the value of "am_colorset" that picks them.
enum EAutomapPreset
{
	AMPreset_Yelk,
	AMPreset_Calvur,
	AMPreset_Sorle,
	AMPreset_Count
};

// The sets MAPINFO defined: "automap" and "automap_overlay".
extern AutomapColorSet normal_colorset;
extern AutomapColorSet overlay_colorset;
// The colours of the frame being drawn; a copy, rebuilt every frame.
extern AutomapColorSet current_colorset;

EXTERN_CVAR(Int, am_colorset)
EXTERN_CVAR(Bool, am_customcolors)
EXTERN_CVAR(Color, am_backcolor)

// Undefines both MAPINFO sets before MAPINFO is read again.
void AM_ClearColorsets();

// A built-in preset with its palette indices matched now.
AutomapColorSet AM_PresetColorset(EAutomapPreset preset);
// The set the console variables give, full screen or overlay.
AutomapColorSet AM_CVarColorset(bool overlay);
// Puts the 24 variables of one list back to their defaults.
void AM_ResetColorCVars(bool overlay);
// Copies the set this frame uses into current_colorset.
void AM_SetFrameColorset(bool overlay);
// Whether the full-screen map uses the MAPINFO set or the preset that
// wants the background picture with "am_drawmapback" 2.
bool AM_FullscreenSetWantsBackground();
