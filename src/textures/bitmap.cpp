// True-colour copies: one row routine per source format and operation, one
// block routine per operation for paletted sources.

#include "textures/bitmap.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "video/r_translate.h"
#include "video/v_colormaps.h"

namespace
{

// --- Source formats ---------------------------------------------------------

struct cRGB
{
	// Converts source pixels of ten formats into 32-bit destination pixels stored blue, green,
	// red, alpha, combining each with what is already there by one of ten operations. Each format
	// is a struct of static channel readers, and each operation is a struct of static writers.
	// iCopyColors makes one row routine per format and operation pair, gathered in RowCopiers.
	// iCopyPaletted makes one block routine per operation, gathered in PalettedCopiers. FBitmap
	// first trims the source to its clip rectangle and orientation with ClipCopyPixelRect, then
	// runs the chosen routine, applying an optional colour transform per pixel or, for paletted
	// data, once per palette entry.
	static int R(const uint8_t *p) { return p[0]; }
	static int G(const uint8_t *p) { return p[1]; }
	static int B(const uint8_t *p) { return p[2]; }
	static int A(const uint8_t *, uint8_t, uint8_t, uint8_t) { return 255; }
};

struct cRGBT : cRGB
{
	static int A(const uint8_t *p, uint8_t r, uint8_t g, uint8_t b)
	{
		// Only the exact key colour passed to the copy becomes transparent.
		return p[0] == r && p[1] == g && p[2] == b ? 0 : 255;
	}
};

struct cRGBA : cRGB
{
	static int A(const uint8_t *p, uint8_t, uint8_t, uint8_t) { return p[3]; }
};

struct cIA
{
	static int R(const uint8_t *p) { return p[0]; }
	static int G(const uint8_t *p) { return p[0]; }
	static int B(const uint8_t *p) { return p[0]; }
	static int A(const uint8_t *p, uint8_t, uint8_t, uint8_t) { return p[1]; }
};

// Inverted samples as JPEG decoders deliver them: each channel lies
// between 0 and K.
struct cCMYK
{
	// Each channel is K minus K scaled by the inverted sample. With K 255, a sample of 255 gives
	// 255 and a sample of 0 gives 0.
	static int R(const uint8_t *p) { return p[3] - (((256 - p[0]) * p[3]) >> 8); }
	static int G(const uint8_t *p) { return p[3] - (((256 - p[1]) * p[3]) >> 8); }
	static int B(const uint8_t *p) { return p[3] - (((256 - p[2]) * p[3]) >> 8); }
	static int A(const uint8_t *, uint8_t, uint8_t, uint8_t) { return 255; }
};

struct cBGR
{
	static int R(const uint8_t *p) { return p[2]; }
	static int G(const uint8_t *p) { return p[1]; }
	static int B(const uint8_t *p) { return p[0]; }
	static int A(const uint8_t *, uint8_t, uint8_t, uint8_t) { return 255; }
};

struct cBGRA : cBGR
{
	static int A(const uint8_t *p, uint8_t, uint8_t, uint8_t) { return p[3]; }
};

struct cI16
{
	// Reads the second byte of each two-byte sample for all three channels, so the picture is
	// grey.
	static int R(const uint8_t *p) { return p[1]; }
	static int G(const uint8_t *p) { return p[1]; }
	static int B(const uint8_t *p) { return p[1]; }
	static int A(const uint8_t *, uint8_t, uint8_t, uint8_t) { return 255; }
};

struct cRGB555
{
	// Two bytes, low byte first. Red is in the low five bits, and each channel shifts up by 3, so
	// 31 becomes 248.
	static int V(const uint8_t *p) { return p[0] + 256 * p[1]; }
	static int R(const uint8_t *p) { return (V(p) & 31) << 3; }
	static int G(const uint8_t *p) { return ((V(p) >> 5) & 31) << 3; }
	static int B(const uint8_t *p) { return ((V(p) >> 10) & 31) << 3; }
	static int A(const uint8_t *, uint8_t, uint8_t, uint8_t) { return 255; }
};

struct cPalEntry : cBGRA
{
};

// --- Operations on one destination pixel (blue, green, red, alpha) ----------

struct bCopy
{
	static void Color(uint8_t &d, int s, const FCopyInfo *) { d = uint8_t(s); }
	static void Alpha(uint8_t &d, int a, const FCopyInfo *) { d = uint8_t(a); }
	static constexpr bool WritesTransparent = false;
};

struct bBlend : bCopy
{
	// Alpha and InverseAlpha are 16.16 weights. At 32768 each, the result is the average of the
	// old and new values.
	static void Color(uint8_t &d, int s, const FCopyInfo *i) { d = uint8_t((d * i->InverseAlpha + s * i->Alpha) >> 16); }
};

struct bAdd : bCopy
{
	// Saturates at 255 instead of wrapping.
	static void Color(uint8_t &d, int s, const FCopyInfo *i) { d = uint8_t(std::min(255, d + ((s * i->Alpha) >> 16))); }
};

struct bSubtract : bCopy
{
	static void Color(uint8_t &d, int s, const FCopyInfo *i)
	{
		// Clamped at 0: source 200 at full weight over a destination of 100 gives 0.
		d = uint8_t(std::max(0, (d * 65536 - s * i->Alpha) >> 16));
	}
};

struct bReverseSubtract : bCopy
{
	static void Color(uint8_t &d, int s, const FCopyInfo *i)
	{
		d = uint8_t(std::max(0, (s * i->Alpha - d * 65536) >> 16));
	}
};

struct bModulate : bCopy
{
	// Example: 128 over 255 stays 128, and anything over 0 gives 0.
	static void Color(uint8_t &d, int s, const FCopyInfo *) { d = uint8_t(s * d / 255); }
};

// Mixes by the source alpha, which the colour step sees through Mix.
struct bCopyAlpha : bCopy
{
	// a 128 mixes source 255 over destination 0 to 128.
	static void Mix(uint8_t &d, int s, int a) { d = uint8_t((d * (255 - a) + s * a) / 255); }
};

struct bCopyNewAlpha : bCopy
{
	// Scales the source alpha by the copy's Alpha weight: a full source alpha with weight 32768
	// gives 127.
	static void Alpha(uint8_t &d, int a, const FCopyInfo *i) { d = uint8_t((a * i->Alpha) >> 16); }
};

struct bOverlay : bCopyAlpha
{
	// Keeps whichever alpha is higher.
	static void Alpha(uint8_t &d, int a, const FCopyInfo *) { d = uint8_t(std::max<int>(d, a)); }
};

struct bOverwrite : bCopy
{
	// Lets fully transparent source pixels overwrite the destination.
	static constexpr bool WritesTransparent = true;
};

template<class Op> constexpr bool UsesSourceAlpha = std::is_base_of_v<bCopyAlpha, Op>;

template<class Op> void Write(uint8_t *d, int r, int g, int b, int a, const FCopyInfo *inf)
{
	// Source pixels with alpha 0 leave the destination untouched, except under bOverwrite.
	if (a == 0 && !Op::WritesTransparent)
		return;
	if constexpr (UsesSourceAlpha<Op>)
	{
		Op::Mix(d[0], b, a);
		Op::Mix(d[1], g, a);
		Op::Mix(d[2], r, a);
	}
	else
	{
		Op::Color(d[0], b, inf);
		Op::Color(d[1], g, inf);
		Op::Color(d[2], r, inf);
	}
	Op::Alpha(d[3], a, inf);
}

// --- Colour transforms ------------------------------------------------------

void Transform(int blend, const FCopyInfo *inf, int &r, int &g, int &b)
{
	// Leaves the colour unchanged for blend 0 and for negative values other than the two named
	// modes.
	if (blend == 0)
		return;
	if (blend == BLEND_MODULATE)
	{
		// The factors are 16.16, so 65536 keeps a channel and 32768 halves it.
		r = uint8_t((r * inf->BlendArgs[0]) >> 16);
		g = uint8_t((g * inf->BlendArgs[1]) >> 16);
		b = uint8_t((b * inf->BlendArgs[2]) >> 16);
		return;
	}
	if (blend == BLEND_OVERLAY)
	{
		r = uint8_t((r * inf->BlendArgs[3] + inf->BlendArgs[0]) >> 16);
		g = uint8_t((g * inf->BlendArgs[3] + inf->BlendArgs[1]) >> 16);
		b = uint8_t((b * inf->BlendArgs[3] + inf->BlendArgs[2]) >> 16);
		return;
	}
	if (blend < 0)
		return;
	// The weights add up to 256, so sum >> 8 is a grey level 0..255 and sum >> 12 picks one of 16
	// ice colours.
	const int sum = 77 * r + 143 * g + 36 * b;
	if (blend == BLEND_ICEMAP)
	{
		const uint8_t *ice = IcePalette[sum >> 12];
		r = ice[0];
		g = ice[1];
		b = ice[2];
	}
	else if (blend < BLEND_SPECIALCOLORMAP1)
	{
		// Blend 1 keeps the colour, and each higher step moves a further 1/31 of the way to grey.
		const int n = blend - 1, grey = sum >> 8;
		r = (r * (31 - n) + grey * n) / 31;
		g = (g * (31 - n) + grey * n) / 31;
		b = (b * (31 - n) + grey * n) / 31;
	}
	else if (unsigned(blend - BLEND_SPECIALCOLORMAP1) < SpecialColormaps.Size())
	{
		// A colormap number no definition made leaves the colour alone.
		const PalEntry c = SpecialColormaps[blend - BLEND_SPECIALCOLORMAP1].GrayRamp[sum >> 8];
		r = c.r;
		g = c.g;
		b = c.b;
	}
}

// --- Row and block routines -------------------------------------------------

template<class Format, class Op>
void iCopyColors(uint8_t *pout, const uint8_t *pin, int count, int step, FCopyInfo *inf, uint8_t kr, uint8_t kg,
    uint8_t kb)
{
	// A null info means a plain copy with no transform.
	const int blend = inf != nullptr ? inf->Blend : 0;
	for (int i = 0; i < count; i++, pout += 4, pin += step)
	{
		int r = Format::R(pin), g = Format::G(pin), b = Format::B(pin);
		const int a = Format::A(pin, kr, kg, kb);
		if (blend != 0)
			Transform(blend, inf, r, g, b);
		Write<Op>(pout, r, g, b, a, inf);
	}
}

template<class Op>
void iCopyPaletted(uint8_t *buffer, const uint8_t *patch, int srcwidth, int srcheight, int pitch, int step_x,
    int step_y, int, const PalEntry *palette, FCopyInfo *inf)
{
	for (int y = 0; y < srcheight; y++)
	{
		uint8_t *dest = buffer + y * pitch;
		const uint8_t *src = patch + y * step_y;
		for (int x = 0; x < srcwidth; x++, dest += 4, src += step_x)
		{
			// Takes the colour and alpha from the palette entry chosen by each source byte.
			const PalEntry c = palette[*src];
			Write<Op>(dest, c.r, c.g, c.b, c.a, inf);
		}
	}
}

// Indexed by the format number, so the entries follow that numbering.
template<class Op> constexpr CopyFunc Row[CF_NumFormats] = {
	iCopyColors<cRGB, Op>, iCopyColors<cRGBT, Op>, iCopyColors<cRGBA, Op>, iCopyColors<cIA, Op>,
	iCopyColors<cCMYK, Op>, iCopyColors<cBGR, Op>, iCopyColors<cBGRA, Op>, iCopyColors<cI16, Op>,
	iCopyColors<cRGB555, Op>, iCopyColors<cPalEntry, Op>,
};


} // namespace

#define ROW(op) \
	{ \
		Row<op>[0], Row<op>[1], Row<op>[2], Row<op>[3], Row<op>[4], Row<op>[5], Row<op>[6], Row<op>[7], Row<op>[8], \
		    Row<op>[9] \
	}

// Indexed first by inf->Op and then by the format, so both orders follow those numbers.
const CopyFunc RowCopiers[BLEND_NumOps][CF_NumFormats] = {
	ROW(bCopy), ROW(bBlend), ROW(bAdd), ROW(bSubtract), ROW(bReverseSubtract),
	ROW(bModulate), ROW(bCopyAlpha), ROW(bCopyNewAlpha), ROW(bOverlay), ROW(bOverwrite),
};

#undef ROW

const CopyPalettedFunc PalettedCopiers[BLEND_NumOps] = {
	iCopyPaletted<bCopy>, iCopyPaletted<bBlend>, iCopyPaletted<bAdd>, iCopyPaletted<bSubtract>,
	iCopyPaletted<bReverseSubtract>, iCopyPaletted<bModulate>, iCopyPaletted<bCopyAlpha>,
	iCopyPaletted<bCopyNewAlpha>, iCopyPaletted<bOverlay>, iCopyPaletted<bOverwrite>,
};

bool FClipRect::Intersect(int ix, int iy, int iw, int ih)
{
	// Example: X 0, width 100 cut by ix 50, iw 100 gives X 50, width 50. A false return leaves a
	// width or height of 0 or less.
	const int right = std::min(X + Width, ix + iw), bottom = std::min(Y + Height, iy + ih);
	X = std::max(X, ix);
	Y = std::max(Y, iy);
	Width = right - X;
	Height = bottom - Y;
	return Width > 0 && Height > 0;
}

FBitmap::FBitmap() = default;

FBitmap::FBitmap(uint8_t *buffer, int pitch, int width, int height)
    : Clip{0, 0, width, height}, Pixels(buffer), Width(width), Height(height), Pitch(pitch)
{
}

FBitmap::~FBitmap()
{
	if (Pixels != nullptr && OwnsPixels)
		delete[] Pixels;
}

bool FBitmap::Allocate(int width, int height)
{
	Pitch = width * 4;
	// Zero-filled, four bytes per pixel, and the clip rectangle resets to the whole bitmap.
	Pixels = new uint8_t[size_t(Pitch) * size_t(height)]();
	OwnsPixels = true;
	Width = width;
	Height = height;
	Clip = {0, 0, width, height};
	return true;
}

void FBitmap::Zero()
{
	// Clears only the clip rectangle. A negative clip width clears nothing.
	for (int y = Clip.Y; y < Clip.Y + Clip.Height; y++)
		memset(Pixels + y * Pitch + Clip.X * 4, 0, size_t(std::max(Clip.Width, 0)) * 4);
}

bool ClipCopyPixelRect(const FClipRect *cr, int &originx, int &originy, const uint8_t *&patch, int &srcwidth,
    int &srcheight, int &step_x, int &step_y, int rotate)
{
	const int w = srcwidth, h = srcheight, sx = step_x, sy = step_y;
	// Remaps the start pointer and steps so the routines always walk destination rows left to
	// right. Codes 1, 3, 5 and 7 swap width and height.
	switch (rotate)
	{
	// The destination's first row is source column 0 read from the bottom row upward.
	case 1:
		patch += (h - 1) * sy;
		step_x = -sy;
		step_y = sx;
		std::swap(srcwidth, srcheight);
		break;
	// Starts at the last source pixel and walks both ways backward, a half turn.
	case 2:
		patch += (w - 1) * sx + (h - 1) * sy;
		step_x = -sx;
		step_y = -sy;
		break;
	case 3:
		patch += (w - 1) * sx;
		step_x = sy;
		step_y = -sx;
		std::swap(srcwidth, srcheight);
		break;
	// Mirrors left to right.
	case 4:
		patch += (w - 1) * sx;
		step_x = -sx;
		break;
	case 5:
		patch += (w - 1) * sx + (h - 1) * sy;
		step_x = -sy;
		step_y = -sx;
		std::swap(srcwidth, srcheight);
		break;
	// Mirrors top to bottom.
	case 6:
		patch += (h - 1) * sy;
		step_y = -sy;
		break;
	// Transposes: destination rows are source columns.
	case 7:
		step_x = sy;
		step_y = sx;
		std::swap(srcwidth, srcheight);
		break;
	default:
		break;
	}

	// Example: originx -3 with a clip starting at 0 skips three source steps along step_x and
	// shortens each row by 3.
	if (originx < cr->X)
	{
		const int skip = cr->X - originx;
		patch += skip * step_x;
		srcwidth -= skip;
		originx = cr->X;
		if (srcwidth <= 0)
			return false;
	}
	if (originx + srcwidth > cr->X + cr->Width)
	{
		srcwidth = cr->X + cr->Width - originx;
		if (srcwidth <= 0)
			return false;
	}
	if (originy < cr->Y)
	{
		const int skip = cr->Y - originy;
		patch += skip * step_y;
		srcheight -= skip;
		originy = cr->Y;
		if (srcheight <= 0)
			return false;
	}
	if (originy + srcheight > cr->Y + cr->Height)
	{
		srcheight = cr->Y + cr->Height - originy;
		if (srcheight <= 0)
			return false;
	}
	return true;
}

void FBitmap::CopyPixelDataRGB(int originx, int originy, const uint8_t *patch, int srcwidth, int srcheight,
    int step_x, int step_y, int rotate, int ct, FCopyInfo *inf, int r, int g, int b)
{
	// Gives up when nothing of the source lies inside the clip.
	if (!ClipCopyPixelRect(&Clip, originx, originy, patch, srcwidth, srcheight, step_x, step_y, rotate))
		return;
	const int op = inf != nullptr ? inf->Op : BLEND_Copy;
	const CopyFunc copy = RowCopiers[op][ct];
	// r, g and b are the key colour that only the transparent-key format uses.
	for (int y = 0; y < srcheight; y++, patch += step_y)
		copy(Pixels + (originy + y) * Pitch + originx * 4, patch, srcwidth, step_x, inf, uint8_t(r), uint8_t(g),
		    uint8_t(b));
}

void FBitmap::CopyPixelData(int originx, int originy, const uint8_t *patch, int srcwidth, int srcheight, int step_x,
    int step_y, int rotate, const PalEntry *palette, FCopyInfo *inf)
{
	if (!ClipCopyPixelRect(&Clip, originx, originy, patch, srcwidth, srcheight, step_x, step_y, rotate))
		return;
	uint8_t *dest = Pixels + originy * Pitch + originx * 4;
	// A null info copies the palette colours directly.
	if (inf == nullptr)
	{
		iCopyPaletted<bCopy>(dest, patch, srcwidth, srcheight, Pitch, step_x, step_y, rotate, palette, inf);
		return;
	}
	if (inf->Blend == 0)
	{
		PalettedCopiers[inf->Op](dest, patch, srcwidth, srcheight, Pitch, step_x, step_y, rotate, palette, inf);
		return;
	}
	// The transform runs once per palette entry.
	PalEntry transformed[256] = {};
	for (int i = 0; i < 256; i++)
	{
		// Transparent entries keep the zeroed value, whose alpha 0 makes Write skip them.
		if (palette[i].a == 0)
			continue;
		int r = palette[i].r, g = palette[i].g, b = palette[i].b;
		Transform(inf->Blend, inf, r, g, b);
		transformed[i] = PalEntry{uint8_t(b), uint8_t(g), uint8_t(r), palette[i].a};
	}
	PalettedCopiers[inf->Op](dest, patch, srcwidth, srcheight, Pitch, step_x, step_y, rotate, transformed, inf);
}
