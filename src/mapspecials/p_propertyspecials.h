#pragma once
// The handlers of the specials that write the stored properties of the
// tagged sectors and the lines with an ID: flags, translucency, panning,
// scale, rotation, colour, damage, gravity, links, force fields, texture
// offsets and scales, blocking and flat alignment.

#include "core/name.h"
#include "mapspecials/p_moverspecials.h"

// The damage type of a means-of-death number of the specials; None for a
// number that names none.
FName MODtoDamageType(int mod);

#define PROPERTY_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
PROPERTY_SPECIAL(ClearForceField)
PROPERTY_SPECIAL(Sector_SetLink)
PROPERTY_SPECIAL(Line_SetTextureOffset)
PROPERTY_SPECIAL(Sector_ChangeFlags)
PROPERTY_SPECIAL(Line_SetBlocking)
PROPERTY_SPECIAL(Line_SetTextureScale)
PROPERTY_SPECIAL(Sector_SetTranslucent)
PROPERTY_SPECIAL(Sector_ChangeSound)
PROPERTY_SPECIAL(Sector_SetCeilingScale2)
PROPERTY_SPECIAL(Sector_SetFloorScale2)
PROPERTY_SPECIAL(Line_AlignCeiling)
PROPERTY_SPECIAL(Line_AlignFloor)
PROPERTY_SPECIAL(Sector_SetRotation)
PROPERTY_SPECIAL(Sector_SetCeilingPanning)
PROPERTY_SPECIAL(Sector_SetFloorPanning)
PROPERTY_SPECIAL(Sector_SetCeilingScale)
PROPERTY_SPECIAL(Sector_SetFloorScale)
PROPERTY_SPECIAL(TranslucentLine)
PROPERTY_SPECIAL(Sector_SetColor)
PROPERTY_SPECIAL(Sector_SetFade)
PROPERTY_SPECIAL(Sector_SetDamage)
PROPERTY_SPECIAL(Sector_SetGravity)
#undef PROPERTY_SPECIAL

// The slots of the sector and line property family, by number.
inline constexpr FSpecialSlot PropertySpecialSlots[] = {
    {34, &LS_ClearForceField},
    {51, &LS_Sector_SetLink},
    {53, &LS_Line_SetTextureOffset},
    {54, &LS_Sector_ChangeFlags},
    {55, &LS_Line_SetBlocking},
    {56, &LS_Line_SetTextureScale},
    {98, &LS_Sector_SetTranslucent},
    {140, &LS_Sector_ChangeSound},
    {170, &LS_Sector_SetCeilingScale2},
    {171, &LS_Sector_SetFloorScale2},
    {183, &LS_Line_AlignCeiling},
    {184, &LS_Line_AlignFloor},
    {185, &LS_Sector_SetRotation},
    {186, &LS_Sector_SetCeilingPanning},
    {187, &LS_Sector_SetFloorPanning},
    {188, &LS_Sector_SetCeilingScale},
    {189, &LS_Sector_SetFloorScale},
    {208, &LS_TranslucentLine},
    {212, &LS_Sector_SetColor},
    {213, &LS_Sector_SetFade},
    {214, &LS_Sector_SetDamage},
    {216, &LS_Sector_SetGravity},
};
