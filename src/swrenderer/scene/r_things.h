#pragma once
// Masked columns: the column walk shared by sprites and 2D pictures.

#include <cstdint>

#include "console/c_cvars.h"

class FTexture;

// The screen row of the texture's top, the screen rows per texture row, and
// whether the picture is upside down.
extern double sprtopscreen;
extern double spryscale;
extern bool sprflipvert;
// Per screen column: the first row not drawn below, the first row drawn
// above.
extern const int16_t *mfloorclip;
extern const int16_t *mceilingclip;

// Draws the texture column at 16.16 position col into screen column dc_x,
// between the clip arrays, with the drawer R_SetPatchStyle chose. Only the
// opaque runs unless unmasked; into the four-column buffer with useRt.
void R_DrawMaskedColumn(FTexture *tex, uint32_t col, bool useRt, bool unmasked);

// Full-bright things use the plain full-light table.
EXTERN_CVAR(Bool, r_fullbrightignoresectorcolor)

struct sector_t;

// Projects the things of the sector the walk visits, lit by lightlevel;
// fakeside is where the eye is against the sector's fake planes.
void R_AddSprites(sector_t *sec, int lightlevel, int fakeside);

// The things of a pass: emptied before each walk, freed at shut-down.
void R_ClearSprites();
void R_DeinitSprites();
// The masked pass: sprites, masked walls and translucent planes by depth,
// then the weapon sprites.
void R_DrawMasked();
// The weapon sprites that the masked pass left for after the status bar.
void R_DrawRemainingPlayerSprites();
