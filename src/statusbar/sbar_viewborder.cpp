// The border around a reduced 3D view: the flat and the bevel pieces.

#include "statusbar/sbar_viewborder.h"

#include "gameflow/g_level.h"
#include "scripting/vm/vm.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_video.h"

namespace
{

// The rows the notify lines and the chat line cover.
constexpr int TopRows = 34;

// A bevel piece by name; null when the name does not resolve, and then the
// piece is left out like a missing corner.
FTexture *FramePiece(const FString &name, bool animated)
{
	// Bevel pieces are looked up as miscellaneous patches; an invalid id means the piece is
	// skipped.
	const FTextureID id = TexMan.GetTexture(name.GetChars(), TEXUSE_MiscPatch);
	if (!id.isValid())
		return nullptr;
	return animated ? TexMan(id) : TexMan[id];
}

void DrawTopBevel(const FGameBorder &border, int left, int top, int right, bool animated)
{
	// The top bevel sits above the view, from top minus its height down to top.
	if (FTexture *t = FramePiece(border.t, animated))
		screen->FlatFill(left, top - t->Height, right, top, t, true);
}

void DrawTopCorners(const FGameBorder &border, int left, int top, int right, bool animated)
{
	// The left corner is moved up and left by border.offset, the right corner only up.
	if (FTexture *tl = FramePiece(border.tl, animated))
		screen->DrawTexture(tl, left - border.offset, top - border.offset);
	if (FTexture *tr = FramePiece(border.tr, animated))
		screen->DrawTexture(tr, right, top - border.offset);
}

} // namespace

void V_DrawBorder(int x1, int y1, int x2, int y2)
{
	// A level with its own border texture takes precedence over the game's flat.
	const bool mapborder = level.info != nullptr && level.info->BorderTexture.Len() != 0;
	const FString &name = mapborder ? level.info->BorderTexture : gameinfo.borderFlat;
	const FTextureID id = TexMan.CheckForTexture(name.GetChars(), TEXUSE_Flat, TEXLOOKUP_TryAny);
	// When no flat is found, the area is cleared to colour 0 instead.
	if (id.isValid())
		screen->FlatFill(x1, y1, x2, y2, TexMan(id), false);
	else
		screen->Clear(x1, y1, x2, y2, 0, 0);
}

void V_DrawFrame(int left, int top, int width, int height)
{
	// Pieces whose names resolve to no texture are left out, so a game
	// without a border draws nothing.
	const FGameBorder &border = gameinfo.border;
	// right and bottom are one past the view, and every piece is drawn outside the view rectangle.
	const int right = left + width, bottom = top + height;
	DrawTopBevel(border, left, top, right, false);
	if (FTexture *b = FramePiece(border.b, false))
		screen->FlatFill(left, bottom, right, bottom + b->Height, b, true);
	if (FTexture *l = FramePiece(border.l, false))
		screen->FlatFill(left - l->Width, top, left, bottom, l, true);
	if (FTexture *r = FramePiece(border.r, false))
		screen->FlatFill(right, top, right + r->Width, bottom, r, true);
	// Corners are drawn after the sides and bevels, so they land on top of them.
	DrawTopCorners(border, left, top, right, false);
	if (FTexture *bl = FramePiece(border.bl, false))
		screen->DrawTexture(bl, left - border.offset, bottom);
	if (FTexture *br = FramePiece(border.br, false))
		screen->DrawTexture(br, right, bottom);
}

void V_RefreshViewBorder()
{
	if (setblocks >= 10 || screen == nullptr)
		return;
	const int width = screen->GetWidth();
	// A full refresh also uses up one pending top refresh, since it repaints the top rows as well.
	if (BorderNeedRefresh > 0)
	{
		BorderNeedRefresh--;
		if (BorderTopRefresh > 0)
			BorderTopRefresh--;
		if (width > 320)
			ST_SetNeedRefresh();
		// A view as wide as the screen leaves no border to draw, but the counters have still been
		// decremented.
		if (viewwidth == width)
			return;
		// Four strips: above the view, left of it, right of it, and below it down to the bar at
		// gST_Y.
		V_DrawBorder(0, 0, width, viewwindowy);
		V_DrawBorder(0, viewwindowy, viewwindowx, viewwindowy + viewheight);
		V_DrawBorder(viewwindowx + viewwidth, viewwindowy, width, viewwindowy + viewheight);
		V_DrawBorder(0, viewwindowy + viewheight, width, gST_Y);
		V_DrawFrame(viewwindowx, viewwindowy, viewwidth, viewheight);
	}
	else if (BorderTopRefresh > 0)
	{
		BorderTopRefresh--;
		if (viewwidth == width)
			return;
		// With the view starting at or below row 34, the top rows are all border; otherwise the
		// strip is split around the view's top edge, so at viewwindowy 20 the sides fill rows
		// 0..33 and the middle only rows 0..19.
		if (viewwindowy >= TopRows)
		{
			V_DrawBorder(0, 0, width, TopRows);
			return;
		}
		V_DrawBorder(0, 0, viewwindowx, TopRows);
		V_DrawBorder(viewwindowx, 0, viewwindowx + viewwidth, viewwindowy);
		V_DrawBorder(viewwindowx + viewwidth, 0, width, TopRows);
		// The side bevels reach one row further down than the border.
		const FGameBorder &border = gameinfo.border;
		const int right = viewwindowx + viewwidth;
		DrawTopBevel(border, viewwindowx, viewwindowy, right, true);
		if (FTexture *l = FramePiece(border.l, true))
			screen->FlatFill(viewwindowx - l->Width, viewwindowy, viewwindowx, TopRows + 1, l, true);
		if (FTexture *r = FramePiece(border.r, true))
			screen->FlatFill(right, viewwindowy, right + r->Width, TopRows + 1, r, true);
		DrawTopCorners(border, viewwindowx, viewwindowy, right, true);
	}
}

namespace
{

// Screen.DrawFrame of the scripts.
int Screen_DrawFrame(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Script arguments 0 to 3 are left, top, width and height, each read with its default.
	V_DrawFrame(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1),
	    VMReadInt(params, defaults, numparams, 2), VMReadInt(params, defaults, numparams, 3));
	return 0;
}

VMNativeFunction *Screen_DrawFrame_VMPtr;
const AFuncDesc Screen_DrawFrame_Desc = {"_Screen", "DrawFrame", Screen_DrawFrame, &Screen_DrawFrame_VMPtr};

} // namespace

AREG_RECORD(Screen_DrawFrame_Desc);
