#pragma once
// Masked columns: the column walk shared by sprites and 2D pictures.

#include <cstdint>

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
