// Texture drawing with tag lists and the 2D primitives of the canvas.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "scripting/vm/vm.h"
#include "textures/textures.h"
#include "video/mediaimports.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

// Each entry holds a tag and its value. Pending means the current entry's value is unread;
// fetching the next tag then skips it, so an unread value never becomes a tag. At the end TAG_DONE
// is returned.
uint32_t ListGetTag(FDrawTagList &tags)
{
	if (tags.Pending)
		tags.Cur++;
	if (tags.Cur >= tags.End)
		return TAG_DONE;
	tags.Pending = true;
	return tags.Cur->Tag;
}

namespace
{

// Gives 0 when no tag is pending or the list is over; otherwise it consumes the entry and clears
// Pending, so the next ListGetTag does not advance again.
double ListGetDouble(FDrawTagList &tags)
{
	if (!tags.Pending || tags.Cur >= tags.End)
		return 0;
	tags.Pending = false;
	return (tags.Cur++)->Value;
}

// Tag values are ints, bools and 32-bit colours: the colours wrap into an
// int as they would in a variadic list.
int ListGetInt(FDrawTagList &tags)
{
	// Clamping keeps the conversion to 64 bits in range; the low 32 bits are then kept. 0xFF000000
	// passed as 4278190080.0 comes out as -16777216, and fractions are truncated toward zero.
	const double value = std::clamp(ListGetDouble(tags), double(INT64_MIN / 2), double(INT64_MAX / 2));
	return int32_t(uint32_t(int64_t(value)));
}

// Tags built in C++ are all accepted.
void CheckTag(FDrawTagList &, uint32_t)
{
}

// A missing or non-float argument aborts the script.
double ListGetDouble(VMVa_List &tags)
{
	if (tags.curindex < tags.numargs && tags.args[tags.curindex].Type == REGT_FLOAT)
		return tags.args[tags.curindex++].f;
	ThrowAbortException(VMABORT_OTHER, "Invalid parameter in draw function, float expected");
}

// These two tags are rejected from scripts.
void CheckTag(VMVa_List &, uint32_t tag)
{
	if (tag == DTA_InertD || tag == DTA_InertE)
		ThrowAbortException(VMABORT_OTHER, "Invalid tag in draw function");
}

// The last colour matched to a palette index by Clear, DrawLine and
// DrawPixel.
uint32_t LastMatchedColor;
// -1 means nothing has been matched yet.
int LastMatchedIndex = -1;

// A palcolor of 0 or more is used as it is. Otherwise a single colour is cached, keyed on all 32
// bits with alpha; opaque black and white take the palette's nearest entries, and any other colour
// goes through ColorMatcher on its red, green and blue bytes.
int MatchColor(int palcolor, uint32_t color)
{
	if (palcolor >= 0)
		return palcolor;
	if (LastMatchedIndex >= 0 && LastMatchedColor == color)
		return LastMatchedIndex;
	LastMatchedColor = color;
	if (color == 0xFF000000)
		LastMatchedIndex = GPalette.NearestBlack;
	else if (color == 0xFFFFFFFF)
		LastMatchedIndex = GPalette.NearestWhite;
	else
		LastMatchedIndex = ColorMatcher.Pick((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
	return LastMatchedIndex;
}

// fg at level a over bg at level b, in the packed 15-bit form.
uint8_t Mix(int fg, int a, int bg, int b)
{
	// Col2RGB8[level][index] is the colour weighted by level in a packed form; the two weights
	// should sum to 64. The or-mask and the fold with v >> 15 make the sum an index into
	// RGB32k.All.
	uint32_t v = (Col2RGB8[a][fg] + Col2RGB8[b][bg]) | 0x01F07C1F;
	return RGB32k.All[v & (v >> 15)];
}

// level 0 gives 63/64 colour and 1/64 of the old pixel.
void PUTTRANSDOT(uint8_t *pixel, int color, int level)
{
	*pixel = Mix(color, 63 - level, *pixel, level + 1);
}

} // namespace

// The end of the list gives 0, while a non-int argument aborts the script.
int ListGetInt(VMVa_List &tags)
{
	if (tags.curindex >= tags.numargs)
		return 0;
	if (tags.args[tags.curindex].Type != REGT_INT)
		ThrowAbortException(VMABORT_OTHER, "Invalid parameter in draw function, int expected");
	return tags.args[tags.curindex++].i;
}

uint32_t ListGetTag(VMVa_List &tags)
{
	return uint32_t(ListGetInt(tags));
}

// Record gives a call only while drawing is recorded; the texture is drawn either way.
void DCanvas::DrawTexture(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags)
{
	if (FDrawCall *call = Record(DRAWCALL_Texture, tags))
	{
		call->Texture = img;
		call->X = x;
		call->Y = y;
	}
	DrawTextureUnrecorded(img, x, y, tags);
}

// FlatFill uses this so its tiles are not recorded one by one.
void DCanvas::DrawTextureUnrecorded(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags)
{
	// The parser expects the first tag already fetched.
	FDrawTagList list{tags.begin(), tags.end()};
	DrawParms parms;
	if (ParseDrawTextureTags(img, x, y, ListGetTag(list), list, &parms, false))
		DrawTextureParms(img, parms);
}

void DCanvas::DrawTexture(FTexture *img, double x, double y, VMVa_List &tags)
{
	DrawParms parms;
	const uint32_t tag = ListGetTag(tags);
	if (ParseDrawTextureTags(img, x, y, tag, tags, &parms, false))
		DrawTextureParms(img, parms);
}

// Gives false when nothing is to be drawn. Text rejects the size, offset and window tags, which
// fails the whole draw.
template<class T>
bool DCanvas::ParseDrawTextureTags(FTexture *img, double x, double y, uint32_t tag, T &tags, DrawParms *parms,
    bool fortext) const
{
	if (!fortext && (img == nullptr || img->UseType == TEXUSE_Null))
		return false;
	// NaN coordinates fail here too.
	if (!(x >= -16383 && x <= 16383 && y >= -16383 && y <= 16383))
		return false;

	*parms = DrawParms();
	parms->ForText = fortext;
	parms->VirtWidth = Width;
	parms->VirtHeight = Height;
	parms->ClipBottom = Height;
	parms->ClipRight = Width;
	bool fillcolorset = false;

	// Each case must consume exactly one value so the next tag lines up; the default case skips
	// the value of an unknown tag.
	while (tag != TAG_DONE)
	{
		CheckTag(tags, tag);
		switch (tag)
		{
		case DTA_DestWidth:
		case DTA_DestWidthF:
		case DTA_DestHeight:
		case DTA_DestHeightF:
		{
			if (fortext)
				return false;
			const bool isfloat = tag == DTA_DestWidthF || tag == DTA_DestHeightF;
			// An explicit size turns off clean scaling.
			const double value = isfloat ? ListGetDouble(tags) : ListGetInt(tags);
			(tag == DTA_DestWidth || tag == DTA_DestWidthF ? parms->DestWidth : parms->DestHeight) = value;
			parms->CleanMode = DTA_Base;
			break;
		}
		case DTA_Alpha:
			// Only the upper limit is applied.
			parms->Alpha = float(std::min(1.0, ListGetDouble(tags)));
			break;
		case DTA_FillColor:
			parms->FillColor = ListGetInt(tags);
			fillcolorset = true;
			break;
		case DTA_Translation:
			parms->Remap = TranslationToTable(ListGetInt(tags));
			break;
		case DTA_AlphaChannel:
			parms->AlphaChannel = ListGetInt(tags);
			break;
		case DTA_Clean:
			if (ListGetInt(tags))
			{
				parms->CleanScaleX = parms->CleanScaleY = 1;
				parms->CleanMode = DTA_Clean;
			}
			break;
		case DTA_320x200:
		case DTA_320x200Bottom:
			// The bottom flag is set even when the value is false.
			if (tag == DTA_320x200Bottom)
				parms->VirtBottom = true;
			if (ListGetInt(tags))
			{
				parms->CleanMode = DTA_Base;
				parms->CleanScaleX = parms->CleanScaleY = 1;
				parms->VirtWidth = 320;
				parms->VirtHeight = 200;
			}
			break;
		case DTA_CleanNoMove:
			if (ListGetInt(tags))
			{
				parms->CleanMode = DTA_CleanNoMove;
				parms->CleanScaleX = CleanXfac;
				parms->CleanScaleY = CleanYfac;
			}
			break;
		case DTA_CleanNoMove_1:
			if (ListGetInt(tags))
			{
				parms->CleanMode = DTA_CleanNoMove_1;
				parms->CleanScaleX = CleanXfac_1;
				parms->CleanScaleY = CleanYfac_1;
			}
			break;
		case DTA_FlipX:
			parms->FlipX = ListGetInt(tags);
			break;
		case DTA_InertA:
			parms->InertA = ListGetInt(tags);
			break;
		case DTA_InertB:
			break;
		case DTA_ClearInertA:
			if (ListGetInt(tags))
				parms->InertA = 0;
			break;
		case DTA_VirtualWidth:
		case DTA_VirtualWidthF:
			parms->VirtWidth = tag == DTA_VirtualWidthF ? ListGetDouble(tags) : ListGetInt(tags);
			parms->CleanMode = DTA_Base;
			break;
		case DTA_VirtualHeight:
		case DTA_VirtualHeightF:
			parms->VirtHeight = tag == DTA_VirtualHeightF ? ListGetDouble(tags) : ListGetInt(tags);
			parms->CleanMode = DTA_Base;
			break;
		case DTA_OffsetTop:
		case DTA_OffsetTopF:
			if (fortext)
				return false;
			parms->OffsetTop = tag == DTA_OffsetTopF ? ListGetDouble(tags) : ListGetInt(tags);
			break;
		case DTA_OffsetLeft:
		case DTA_OffsetLeftF:
			if (fortext)
				return false;
			parms->OffsetLeft = tag == DTA_OffsetLeftF ? ListGetDouble(tags) : ListGetInt(tags);
			break;
		case DTA_CenterOffset:
		case DTA_CenterBottomOffset:
			if (fortext)
				return false;
			if (ListGetInt(tags) && img != nullptr)
			{
				// Half the width, and half or all of the height, so the image centres on or stands
				// on the point.
				parms->OffsetLeft = img->GetScaledWidthDouble() / 2;
				parms->OffsetTop = tag == DTA_CenterOffset ? img->GetScaledHeightDouble() / 2
				                                           : img->GetScaledHeightDouble();
			}
			break;
		case DTA_WindowLeft:
		case DTA_WindowLeftF:
			if (fortext)
				return false;
			parms->WindowLeft = tag == DTA_WindowLeftF ? ListGetDouble(tags) : ListGetInt(tags);
			break;
		case DTA_WindowRight:
		case DTA_WindowRightF:
			if (fortext)
				return false;
			parms->WindowRight = tag == DTA_WindowRightF ? ListGetDouble(tags) : ListGetInt(tags);
			break;
		case DTA_ClipTop:
			// The clip tags can only narrow the canvas, never widen it.
			parms->ClipTop = std::max(ListGetInt(tags), 0);
			break;
		case DTA_ClipBottom:
			parms->ClipBottom = std::min(ListGetInt(tags), Height);
			break;
		case DTA_ClipLeft:
			parms->ClipLeft = std::max(ListGetInt(tags), 0);
			break;
		case DTA_ClipRight:
			parms->ClipRight = std::min(ListGetInt(tags), Width);
			break;
		case DTA_Masked:
			parms->Masked = ListGetInt(tags);
			break;
		case DTA_HUDRules:
			// A value of 1 also centres horizontally.
			parms->CleanMode = ListGetInt(tags) == 1 ? DTA_HUDRulesCentered : DTA_HUDRules;
			break;
		case DTA_KeepRatio:
			parms->KeepRatio = ListGetInt(tags);
			break;
		case DTA_RenderStyle:
			parms->Style.PackedValue = uint32_t(ListGetInt(tags));
			break;
		case DTA_ColorOverlay:
			parms->ColorOverlay = uint32_t(ListGetInt(tags));
			break;
		case DTA_InertC:
			parms->InertC = ListGetInt(tags);
			break;
		case DTA_InertD:
			parms->InertD = ListGetInt(tags);
			break;
		case DTA_InertE:
			parms->InertE = ListGetInt(tags);
			break;
		case DTA_Fullscreen:
			if (ListGetInt(tags))
			{
				// Full screen takes its virtual size from the image, so without one nothing is
				// drawn.
				if (img == nullptr)
					return false;
				parms->CleanMode = DTA_Fullscreen;
				parms->VirtWidth = img->GetScaledWidthDouble();
				parms->VirtHeight = img->GetScaledHeightDouble();
			}
			break;
		case DTA_TextLen:
			parms->MaxStrLen = ListGetInt(tags);
			break;
		case DTA_CellX:
			parms->CellX = ListGetInt(tags);
			break;
		case DTA_CellY:
			parms->CellY = ListGetInt(tags);
			break;
		default:
			ListGetInt(tags);
			break;
		}
		tag = ListGetTag(tags);
	}

	// A disabled translation draws untranslated.
	if (parms->Remap != nullptr && parms->Remap->Disabled)
		parms->Remap = nullptr;
	if (parms->ClipTop >= parms->ClipBottom || parms->ClipLeft >= parms->ClipRight)
		return false;
	if (img != nullptr)
	{
		SetTextureParms(parms, img, x, y);
		// NaN and non-positive sizes draw nothing.
		if (!(parms->DestWidth > 0 && parms->DestHeight > 0))
			return false;
	}
	// With BlendOp 0xFF the style comes from the tags: a fill colour gives Shaded with an alpha
	// channel, else TranslucentStencil below full alpha, else Stencil; without one, Translucent
	// below full alpha or Normal. Fill colour with alpha 0.5 gives TranslucentStencil.
	if (parms->Style.BlendOp == 0xFF)
	{
		int style;
		if (fillcolorset)
			style = parms->AlphaChannel ? STYLE_Shaded : parms->Alpha < 1 ? STYLE_TranslucentStencil : STYLE_Stencil;
		else
			style = parms->Alpha < 1 ? STYLE_Translucent : STYLE_Normal;
		parms->Style = LegacyRenderStyles[style];
	}
	return true;
}

// One instance for each tag source.
template bool DCanvas::ParseDrawTextureTags(FTexture *, double, double, uint32_t, FDrawTagList &, DrawParms *,
    bool) const;
template bool DCanvas::ParseDrawTextureTags(FTexture *, double, double, uint32_t, VMVa_List &, DrawParms *,
    bool) const;

void DCanvas::SetTextureParms(DrawParms *parms, FTexture *img, double x, double y) const
{
	parms->PosX = x;
	parms->PosY = y;
	parms->TexWidth = img->GetScaledWidthDouble();
	parms->TexHeight = img->GetScaledHeightDouble();
	// INT_MAX marks a value not given; text always uses the image's own.
	if (parms->OffsetTop == INT_MAX || parms->ForText)
		parms->OffsetTop = img->GetScaledTopOffset();
	if (parms->OffsetLeft == INT_MAX || parms->ForText)
		parms->OffsetLeft = img->GetScaledLeftOffset();
	if (parms->DestWidth == INT_MAX || parms->ForText)
		parms->DestWidth = parms->TexWidth;
	if (parms->DestHeight == INT_MAX || parms->ForText)
		parms->DestHeight = parms->TexHeight;

	switch (parms->CleanMode)
	{
	case DTA_Clean:
		// Maps a 320x200 screen around the centre: CleanXfac 2, Width 640 and x 0 give PosX 0; x
		// 160 gives 320.
		parms->PosX = (x - 160) * CleanXfac + Width / 2;
		parms->PosY = (y - 100) * CleanYfac + Height / 2;
		parms->DestWidth = parms->TexWidth * CleanXfac;
		parms->DestHeight = parms->TexHeight * CleanYfac;
		break;
	case DTA_CleanNoMove:
		parms->DestWidth = parms->TexWidth * CleanXfac;
		parms->DestHeight = parms->TexHeight * CleanYfac;
		break;
	case DTA_CleanNoMove_1:
		parms->DestWidth = parms->TexWidth * CleanXfac_1;
		parms->DestHeight = parms->TexHeight * CleanYfac_1;
		break;
	case DTA_HUDRules:
	case DTA_HUDRulesCentered:
	{
		const bool scaled = hud_scale;
		const double xscale = scaled ? CleanXfac : 1, yscale = scaled ? CleanYfac : 1;
		parms->PosX = x * xscale;
		// A negative x counts from the right edge: x -10 unscaled on a 640 canvas gives 630;
		// negative y counts from the bottom.
		if (parms->CleanMode == DTA_HUDRulesCentered)
			parms->PosX += Width / 2;
		else if (x < 0)
			parms->PosX += Width;
		parms->PosY = y * yscale;
		if (y < 0)
			parms->PosY += Height;
		if (scaled)
		{
			parms->DestWidth = parms->TexWidth * CleanXfac;
			parms->DestHeight = parms->TexHeight * CleanYfac;
		}
		break;
	}
	case DTA_Fullscreen:
		parms->PosX = parms->PosY = 0;
		break;
	default:
		break;
	}
	// A virtual size equal to the canvas needs no conversion.
	if (parms->VirtWidth == Width && parms->VirtHeight == Height)
		return;
	VirtualToRealCoords(parms->PosX, parms->PosY, parms->DestWidth, parms->DestHeight, parms->VirtWidth,
	    parms->VirtHeight, parms->VirtBottom, !parms->KeepRatio);
}

// Rectangles whose right or bottom edge lies before the left or top one
// draw nothing, wherever they are.
void DCanvas::Clear(int left, int top, int right, int bottom, int palcolor, uint32_t color)
{
	// The call is recorded with the rectangle as asked, before clipping.
	if (FDrawCall *call = Record(DRAWCALL_Clear, {}))
	{
		call->Rect[0] = left;
		call->Rect[1] = top;
		call->Rect[2] = right;
		call->Rect[3] = bottom;
		call->Color = palcolor;
		call->RGB = color;
	}

	if (right <= left || bottom <= top || right <= 0 || left >= Width || bottom <= 0 || top >= Height)
		return;
	const int x = std::max(left, 0), y = std::max(top, 0);
	const int x2 = std::min(right, Width), y2 = std::min(bottom, Height);
	// A colour that is not fully opaque dims the area by its alpha instead of filling it.
	if (palcolor < 0 && MakePalEntry(color).a != 0xFF)
	{
		Dim(MakePalEntry(color), MakePalEntry(color).a / 255.f, x, y, x2 - x, y2 - y);
		return;
	}
	// Without a locked buffer nothing is painted, though the call is still recorded.
	if (Buffer == nullptr)
		return;
	const int index = MatchColor(palcolor, color);
	for (int row = y; row < y2; row++)
		memset(Buffer + ptrdiff_t(row) * Pitch + x, index, size_t(x2 - x));
}

// Clipped on all four edges and the amount kept to 0..1: scripts pass their
// values on unchecked.
void DCanvas::Dim(PalEntry color, float amount, int x0, int y0, int w, int h)
{
	if (FDrawCall *call = Record(DRAWCALL_Dim, {}))
	{
		call->DimColor = color;
		call->DimAmount = amount;
		call->Rect[0] = x0;
		call->Rect[1] = y0;
		call->Rect[2] = w;
		call->Rect[3] = h;
	}

	// !(amount > 0) also rejects NaN.
	if (!(amount > 0) || x0 >= Width || y0 >= Height || Buffer == nullptr)
		return;
	amount = std::min(amount, 1.f);
	if (x0 < 0)
	{
		w += x0;
		x0 = 0;
	}
	if (y0 < 0)
	{
		h += y0;
		y0 = 0;
	}
	w = std::min(w, Width - x0);
	h = std::min(h, Height - y0);
	if (w <= 0 || h <= 0)
		return;

	// a is 0 to 64; 0.5 gives 32, so colour and old pixel weigh 32 each.
	const int a = int(amount * 64);
	// The dim colour, weighted by a, is packed in the layout of Col2RGB8 so it adds to each
	// weighted pixel.
	const uint32_t fg = ((color.r * a) >> 4) << 20 | ((color.b * a) >> 4) << 10 | ((color.g * a) >> 4);
	const uint32_t *bg2rgb = Col2RGB8[64 - a];
	for (int row = y0; row < y0 + h; row++)
	{
		uint8_t *pixel = Buffer + ptrdiff_t(row) * Pitch + x0;
		for (int i = 0; i < w; i++, pixel++)
		{
			uint32_t v = (fg + bg2rgb[*pixel]) | 0x01F07C1F;
			*pixel = RGB32k.All[v & (v >> 15)];
		}
	}
}

void DCanvas::FlatFill(int left, int top, int right, int bottom, FTexture *src, bool local_origin)
{
	if (FDrawCall *call = Record(DRAWCALL_FlatFill, {}))
	{
		call->Rect[0] = left;
		call->Rect[1] = top;
		call->Rect[2] = right;
		call->Rect[3] = bottom;
		call->Texture = src;
		call->Character = local_origin;
	}

	// A zero-sized texture would never advance the loops.
	if (src == nullptr || src->Width == 0 || src->Height == 0)
		return;
	const int w = src->Width, h = src->Height;
	// Without a local origin tiles start on a multiple of the texture size: top 70 with height 64
	// starts at 64. Every tile is clipped to the rectangle and drawn with offsets of 0.
	for (int y = local_origin ? top : (top / h) * h; y < bottom; y += h)
	{
		for (int x = local_origin ? left : (left / w) * w; x < right; x += w)
		{
			DrawTextureUnrecorded(src, x, y,
			    {{DTA_ClipLeft, left}, {DTA_ClipRight, right}, {DTA_ClipTop, top}, {DTA_ClipBottom, bottom},
			        {DTA_OffsetTop, 0}, {DTA_OffsetLeft, 0}});
		}
	}
}

// Nothing is clipped or checked: the point must be on the canvas and the buffer locked.
void DCanvas::DrawPixel(int x, int y, int palcolor, uint32_t realcolor)
{
	Buffer[x + ptrdiff_t(y) * Pitch] = uint8_t(MatchColor(palcolor, realcolor));
}

// Wu's anti-aliased line: two pixels per step of the major axis, weighted
// by the distance of the true line from each.
void DCanvas::DrawLine(int x0, int y0, int x1, int y1, int palcolor, uint32_t realcolor)
{
	// The colour is matched before locking; Lock and the Unlock at the end must stay paired.
	const int color = MatchColor(palcolor, realcolor);
	Lock(true);
	// After the swap y only grows, so only the x step needs a sign.
	if (y1 < y0)
	{
		std::swap(x0, x1);
		std::swap(y0, y1);
	}
	auto at = [this](int x, int y) { return Buffer + ptrdiff_t(y) * Pitch + x; };
	// No clipping: both endpoints and the line between them must lie on the canvas.
	PUTTRANSDOT(at(x0, y0), color, 0);

	int dx = x1 - x0;
	const int dy = y1 - y0;
	int d = 1;
	if (dx < 0)
	{
		d = -1;
		dx = -dx;
	}
	if (dy == 0)
	{
		// Drawn from the leftmost end, so either x order works.
		memset(at(std::min(x0, x1), y0), color, size_t(dx + 1));
	}
	else if (dx == 0)
	{
		for (int y = y0; y <= y1; y++)
			*at(x0, y) = uint8_t(color);
	}
	else if (dx == dy)
	{
		for (int i = 0; i <= dx; i++)
			*at(x0 + i * d, y0 + i) = uint8_t(color);
	}
	else
	{
		const bool rowmajor = dy > dx;
		const int major = rowmajor ? dy : dx, minor = rowmajor ? dx : dy;
		// adj is the minor step per major step as a 16-bit fraction: dx 10 and dy 4 give 26214.
		const uint32_t adj = (uint32_t(minor) << 16) / uint32_t(major) & 0xFFFF;
		uint32_t acc = 0;
		// Only the interior steps; the endpoints are drawn separately.
		for (int i = 1; i < major; i++)
		{
			acc += adj;
			uint8_t *a, *b;
			if (rowmajor)
			{
				a = at(x0 + d * int(acc >> 16), y0 + i);
				b = a + d;
			}
			else
			{
				a = at(x0 + d * i, y0 + int(acc >> 16));
				b = a + Pitch;
			}
			// w is the top six bits of the fraction. acc 26214 gives 25: a gets 38 parts colour to
			// 26 old, and b, the next pixel across, 25 to 39.
			const int w = (acc >> 10) & 63;
			*a = Mix(color, 63 - w, *a, w + 1);
			*b = Mix(color, w, *b, 64 - w);
		}
		PUTTRANSDOT(at(x1, y1), color, 0);
	}
	Unlock();
}

// Gives true when nothing is visible; otherwise trims the box to the canvas and moves src past the
// cut columns and rows: x -3 and w 10 give x 0, w 7 and src + 3.
bool DCanvas::ClipBox(int &x, int &y, int &w, int &h, const uint8_t *&src, int srcpitch) const
{
	if (w <= 0 || h <= 0 || x >= Width || y >= Height || x + w <= 0 || y + h <= 0)
		return true;
	if (x < 0)
	{
		w += x;
		src -= x;
		x = 0;
	}
	if (y < 0)
	{
		h += y;
		src -= ptrdiff_t(y) * srcpitch;
		y = 0;
	}
	w = std::min(w, Width - x);
	h = std::min(h, Height - y);
	return false;
}

// A width or height of 0 or less copies nothing.
void DCanvas::DrawBlock(int x, int y, int w, int h, const uint8_t *src) const
{
	// Source rows are w bytes apart, so the pitch is taken before ClipBox shrinks w.
	const int srcpitch = w;
	if (Buffer == nullptr || ClipBox(x, y, w, h, src, srcpitch))
		return;
	for (int row = 0; row < h; row++)
		memcpy(Buffer + ptrdiff_t(y + row) * Pitch + x, src + ptrdiff_t(row) * srcpitch, size_t(w));
}

// A box outside the canvas is a fatal error. The buffer must be locked, and dest receives rows
// packed w bytes apart.
void DCanvas::GetBlock(int x, int y, int w, int h, uint8_t *dest) const
{
	if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > Width || y + h > Height)
		I_Error("Bad V_GetBlock");
	for (int row = 0; row < h; row++)
		memcpy(dest + ptrdiff_t(row) * w, Buffer + ptrdiff_t(y + row) * Pitch + x, size_t(w));
}
