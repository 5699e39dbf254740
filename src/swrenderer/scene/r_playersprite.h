#pragma once
// The weapon and overlay layers of the player whose eyes the view uses,
// drawn over the scene at the end of the main view's masked pass. Layers the
// display's own 2D drawing can take are kept and drawn after the switch to
// 2D.

#include <cstdint>

#include "core/tarray.h"

class AActor;
class DPSprite;
class FTexture;
struct FDynamicColormap;
struct vissprite_t;

// Layers kept for the 2D drawing: the record, the base colormap it was lit
// with and its first column before clipping to the view.
struct vispsprite_t
{
	vissprite_t *vis;
	FDynamicColormap *basecolormap;
	int x1;
};

extern TArray<vispsprite_t> vispsprites;
extern int vispspindex;

// Called by R_DrawMasked for the main view.
void R_DrawPlayerSprites();
// One layer of owner, moved by the bob and, for overlays that ask, by the
// weapon layer's offset (wx, wy).
void R_DrawPSprite(DPSprite *pspr, AActor *owner, float bobx, float boby, double wx, double wy, double ticfrac);
// Draws and empties the kept layers.
void R_DrawRemainingPlayerSprites();
