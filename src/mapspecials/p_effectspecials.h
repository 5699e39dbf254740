#pragma once
// The handlers of the light, scroll, push and friction specials: each hands
// its arguments to the light-effect, scroller or pusher operation that does
// the work, so the effects behave the same from a line, a thing or a script.

#include "mapspecials/p_moverspecials.h"

#define EFFECT_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
EFFECT_SPECIAL(Scroll_Wall)
EFFECT_SPECIAL(Light_ForceLightning)
EFFECT_SPECIAL(Light_RaiseByValue)
EFFECT_SPECIAL(Light_LowerByValue)
EFFECT_SPECIAL(Light_ChangeToValue)
EFFECT_SPECIAL(Light_Fade)
EFFECT_SPECIAL(Light_Glow)
EFFECT_SPECIAL(Light_Flicker)
EFFECT_SPECIAL(Light_Strobe)
EFFECT_SPECIAL(Light_Stop)
EFFECT_SPECIAL(Sector_SetWind)
EFFECT_SPECIAL(Sector_SetFriction)
EFFECT_SPECIAL(Sector_SetCurrent)
EFFECT_SPECIAL(Scroll_Texture_Both)
EFFECT_SPECIAL(Scroll_Floor)
EFFECT_SPECIAL(Scroll_Ceiling)
EFFECT_SPECIAL(Light_StrobeYelk)
EFFECT_SPECIAL(Light_MinNeighbor)
EFFECT_SPECIAL(Light_MaxNeighbor)
#undef EFFECT_SPECIAL

// The slots of the light, scroll, push and friction family, by number.
inline constexpr FSpecialSlot EffectSpecialSlots[] = {
    {52, &LS_Scroll_Wall},
    {109, &LS_Light_ForceLightning},
    {110, &LS_Light_RaiseByValue},
    {111, &LS_Light_LowerByValue},
    {112, &LS_Light_ChangeToValue},
    {113, &LS_Light_Fade},
    {114, &LS_Light_Glow},
    {115, &LS_Light_Flicker},
    {116, &LS_Light_Strobe},
    {117, &LS_Light_Stop},
    {218, &LS_Sector_SetWind},
    {219, &LS_Sector_SetFriction},
    {220, &LS_Sector_SetCurrent},
    {221, &LS_Scroll_Texture_Both},
    {223, &LS_Scroll_Floor},
    {224, &LS_Scroll_Ceiling},
    {232, &LS_Light_StrobeYelk},
    {233, &LS_Light_MinNeighbor},
    {234, &LS_Light_MaxNeighbor},
};
