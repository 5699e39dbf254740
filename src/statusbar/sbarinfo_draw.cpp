// The two drawing primitives of SBARINFO commands and the coordinates they
// place by: status-bar coordinates in the script's resolution, anchored to
// the bar, or full-screen offsets counted from an edge or the centre.
// Both run for every element of every frame and allocate nothing.

#include <algorithm>
#include <climits>

#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

// vid_fps is defined elsewhere; when it is on, full-screen elements in the top right move down.
EXTERN_CVAR(Bool, vid_fps)

const double DSBarInfo::NoClip[4] = {0, 0, 0, 0};

namespace
{

// The canvas takes clip edges as ints; an open edge is the largest one.
int SBarInfoClipEdge(double edge)
{
	// Clamping to INT_MAX first keeps the open edges, which are INT_MAX, inside the range of the
	// truncation.
	return TruncToInt32(std::min(edge, double(INT_MAX)));
}

} // namespace

void DSBarInfo::ScaledToReal(double &x, double &y, double &w, double &h) const
{
	// Maps a position and size given in the script's resolution onto real screen pixels.
	screen->VirtualToRealCoords(x, y, w, h, Script->ResolutionWidth, Script->ResolutionHeight, true, true);
}

int DSBarInfo::PlayerTranslation() const
{
	if (Player == nullptr)
		return 0;
	// Two game types draw player colours from the extra translation table.
	const int table = (gameinfo.gametype & (GAME_Valtrin | GAME_Orsek)) != 0 ? TRANSLATION_PlayersExtra
	                                                                          : TRANSLATION_Players;
	// The player's number is its index in the players array.
	return TRANSLATION(table, int(Player - players));
}

void DSBarInfo::DrawGraphic(FTexture *texture, SBarInfoCoordinate x, SBarInfoCoordinate y, int xOffset, int yOffset,
    double alpha, bool fullScreenOffsets, bool translate, bool dim, int offsetFlags, bool alphaMap, int forceWidth,
    int forceHeight, const double *clip, bool clearDontDraw) const
{
	if (texture == nullptr || screen == nullptr)
		return;
	const double sw = texture->GetScaledWidthDouble(), sh = texture->GetScaledHeightDouble();
	const double left = texture->OffsetX / texture->ScaleX, top = texture->OffsetY / texture->ScaleY;

	double dx = x.Value(), dy = y.Value();
	// When both bits of 0x42 are set, the image is centred on the point, with its own offset taken
	// into account. For example, width 32 and left offset 4 give dx -= 12.
	if ((offsetFlags & 0x42) == 0x42)
	{
		dx -= forceWidth < 0 ? sw / 2 - left : forceWidth * (0.5 - left / sw);
		dy -= forceHeight < 0 ? sh / 2 - top : forceHeight * (0.5 - top / sh);
	}
	dx += xOffset;
	dy += yOffset;
	double w = forceWidth >= 0 ? forceWidth : sw;
	double h = forceHeight >= 0 ? forceHeight : sh;
	double cl, ct, cr, cb;

	if (!fullScreenOffsets)
	{
		const int rh = Script->ResolutionHeight;
		dx += Wrapper->ST_X;
		// Both branches end with dy = ST_Y + Height - rh: the unscaled branch starts from 200 here
		// and moves by 200 - rh below, together with the clip edges.
		dy += Wrapper->ST_Y - (IsScaled ? rh : 200) + Script->Height;
		// A clip value of 0 leaves that edge open. A nonzero value is an inset from the image's
		// edge, measured with its offset.
		cl = clip[0] != 0 ? dx + clip[0] - left : 0;
		ct = clip[1] != 0 ? dy + clip[1] - top : 0;
		cr = clip[2] != 0 ? dx + w - clip[2] - left : INT_MAX;
		cb = clip[3] != 0 ? dy + h - clip[3] - top : INT_MAX;
		if (IsScaled)
		{
			double unusedW = 0, unusedH = 0;
			// The left and top edges are converted as a pair; an open edge is put back to 0
			// afterwards, so it stays open.
			if (clip[0] != 0 || clip[1] != 0)
			{
				ScaledToReal(cl, ct, unusedW, unusedH);
				if (clip[0] == 0)
					cl = 0;
				if (clip[1] == 0)
					ct = 0;
			}
			if (clip[2] != 0 || clip[3] != 0 || clearDontDraw)
				ScaledToReal(cr, cb, unusedW, unusedH);
			// The size is converted together with the position, so the image scales with the bar.
			ScaledToReal(dx, dy, w, h);
		}
		else
		{
			dy += 200 - rh;
			ct += 200 - rh;
			cb += 200 - rh;
		}
	}
	else
	{
		// With hud_scale on, offsets are in units of the script's clean scale and multiplied up
		// below.
		const int xs = hud_scale ? Script->CleanXScale : 1, ys = hud_scale ? Script->CleanYScale : 1;
		if (x.RelCenter())
			dx += screen->GetWidth() / (2 * xs);
		if (y.RelCenter())
			dy += screen->GetHeight() / (2 * ys);
		// Room for the frame-rate display in the top right corner.
		if (vid_fps && dx < 0 && dy >= 0)
			dy += 10;
		if (hud_scale)
		{
			dx *= xs;
			dy *= ys;
			w *= xs;
			h *= ys;
		}
		// A negative value that is not centred counts back from the right or bottom edge. For
		// example, x -40 with xs 2 on a width of 1280 gives -80 + 1280 = 1200.
		if (x.Value() < 0 && !x.RelCenter())
			dx += screen->GetWidth();
		if (y.Value() < 0 && !y.RelCenter())
			dy += screen->GetHeight();
		if (clip[0] == 0 && clip[1] == 0 && clip[2] == 0 && clip[3] == 0)
		{
			cl = ct = 0;
			cr = cb = INT_MAX;
		}
		else
		{
			cl = clip[0] != 0 ? dx + (clip[0] - left) * xs : 0;
			ct = clip[1] != 0 ? dy + (clip[1] - top) * ys : 0;
			cr = clip[2] != 0 ? dx + w - (clip[2] + left) * xs : INT_MAX;
			cb = clip[3] != 0 ? dy + h - (clip[3] + top) * ys : INT_MAX;
		}
	}

	if (clearDontDraw)
	{
		// The cleared rectangle is the image's rectangle cut to the clip edges; it is filled with
		// the palette's nearest black, and nothing is drawn.
		const double rl = std::max(dx, cl), rt = std::max(dy, ct);
		const double rr = std::min(cr, rl + w), rb = std::min(cb, rt + h);
		screen->Clear(TruncToInt32(rl), TruncToInt32(rt), TruncToInt32(rr), TruncToInt32(rb), GPalette.NearestBlack, 0);
		return;
	}
	const int translation = translate ? PlayerTranslation() : 0;
	const uint32_t overlay = dim ? 0xAA000000u : 0u;
	const bool bottomCentre = (offsetFlags & 0x44) == 0x44;
	// The alpha-map path differs only in the alpha-channel and fill-colour tags.
	if (alphaMap)
	{
		screen->DrawTexture(texture, dx, dy,
		    {{DTA_DestWidthF, w}, {DTA_DestHeightF, h}, {DTA_ClipLeft, SBarInfoClipEdge(cl)},
		        {DTA_ClipTop, SBarInfoClipEdge(ct)}, {DTA_ClipRight, SBarInfoClipEdge(cr)},
		        {DTA_ClipBottom, SBarInfoClipEdge(cb)}, {DTA_Translation, translation},
		        {DTA_ColorOverlay, overlay}, {DTA_CenterBottomOffset, bottomCentre}, {DTA_Alpha, alpha},
		        {DTA_AlphaChannel, 1}, {DTA_FillColor, 0}});
	}
	else
	{
		screen->DrawTexture(texture, dx, dy,
		    {{DTA_DestWidthF, w}, {DTA_DestHeightF, h}, {DTA_ClipLeft, SBarInfoClipEdge(cl)},
		        {DTA_ClipTop, SBarInfoClipEdge(ct)}, {DTA_ClipRight, SBarInfoClipEdge(cr)},
		        {DTA_ClipBottom, SBarInfoClipEdge(cb)}, {DTA_Translation, translation},
		        {DTA_ColorOverlay, overlay}, {DTA_CenterBottomOffset, bottomCentre}, {DTA_Alpha, alpha}});
	}
}

void DSBarInfo::DrawString(FFont *font, const char *text, SBarInfoCoordinate x, SBarInfoCoordinate y, int xOffset,
    int yOffset, double alpha, bool fullScreenOffsets, EColorRange translation, int spacing, bool drawShadow,
    int shadowX, int shadowY) const
{
	if (font == nullptr || text == nullptr || screen == nullptr)
		return;
	// Read as unsigned so that characters above 127 are not negative; 0 means proportional
	// spacing.
	const int mono = uint8_t(Script->MonospaceChar);
	// The spacing is added before the first glyph as well.
	double px = double(x.Value()) + spacing, py = y.Value();
	int xs = 1, ys = 1;
	if (fullScreenOffsets)
	{
		if (hud_scale)
		{
			xs = Script->CleanXScale;
			ys = Script->CleanYScale;
		}
		if (x.RelCenter())
			px += screen->GetWidth() / (2 * xs);
		if (y.RelCenter())
			py += screen->GetHeight() / (2 * ys);
	}
	int color = translation;
	// Colour 0 wraps to the last text colour for the escape's bold form.
	const int bold = translation == 0 ? NumTextColors - 1 : translation - 1;

	for (const uint8_t *ch = reinterpret_cast<const uint8_t *>(text); *ch != 0;)
	{
		const int code = *ch++;
		if (code == ' ')
		{
			// Spaces only advance; in monospace they take the width of the monospace character.
			px += mono != 0 ? font->GetCharWidth(mono) : font->GetSpaceWidth();
			continue;
		}
		if (code == uint8_t(TEXTCOLOR_ESCAPE))
		{
			// V_ParseFontColor moves ch past the colour code; -1 keeps the current colour.
			const int range = V_ParseFontColor(ch, translation, bold);
			if (range != -1)
				color = range;
			continue;
		}
		const int cw = font->GetCharWidth(mono != 0 ? mono : code);
		FTexture *glyph = font->GetChar(code, nullptr);
		if (glyph == nullptr)
			continue;
		const int leftPlusOne = glyph->GetScaledLeftOffset() + 1;
		// The pen moves by the left offset plus one here and gives it back below, so each
		// proportional character advances spacing + cw. For example, cw 8 with left offset 1 gives
		// +2, then +spacing+6.
		if (mono == 0)
			px += leftPlusOne;
		double rx = px + xOffset, ry = py + yOffset;
		double gw = glyph->GetScaledWidthDouble(), gh = glyph->GetScaledHeightDouble();
		if (mono != 0)
		{
			// Alignment 1 centres the glyph in the monospace cell, and 2 puts it against the
			// cell's right edge.
			if (Script->MonospaceAlignment == 1)
				rx += cw / 2 - gw / 2;
			else if (Script->MonospaceAlignment == 2)
				rx += cw - gw;
		}
		if (!fullScreenOffsets)
		{
			rx += Wrapper->ST_X;
			if (IsScaled)
			{
				// The scaled branch uses the same sum as the unscaled one, then converts to real
				// pixels.
				ry += Wrapper->ST_Y - Script->ResolutionHeight + Script->Height;
				ScaledToReal(rx, ry, gw, gh);
			}
			else
			{
				ry += Wrapper->ST_Y + Script->Height - Script->ResolutionHeight;
			}
		}
		else
		{
			// The frame-rate shift tests the pen position without the offsets.
			if (vid_fps && px < 0 && py >= 0)
				ry += 10;
			// Sides are decided before scaling, so the sign of the script value picks the edge.
			const bool leftOfZero = rx < 0, aboveZero = ry < 0;
			if (hud_scale)
			{
				rx *= xs;
				ry *= ys;
				gw *= xs;
				gh *= ys;
			}
			if (leftOfZero)
				rx += screen->GetWidth();
			if (aboveZero)
				ry += screen->GetHeight();
		}
		if (drawShadow)
		{
			// The shadow is untranslated, drawn at a fixed fraction of the alpha, with its offset
			// scaled like the glyph.
			screen->DrawChar(font, CR_UNTRANSLATED, rx + shadowX * xs, ry + shadowY * ys, code,
			    {{DTA_DestWidthF, gw}, {DTA_DestHeightF, gh}, {DTA_Alpha, alpha * 0.40625}, {DTA_FillColor, 0}});
		}
		screen->DrawChar(font, color, rx, ry, code, {{DTA_DestWidthF, gw}, {DTA_DestHeightF, gh}, {DTA_Alpha, alpha}});
		// A monospace pen always moves by the monospace width, whatever the glyph's own width.
		if (mono != 0)
			px += spacing + font->GetCharWidth(mono);
		else
			px += spacing + cw - leftPlusOne;
	}
}
