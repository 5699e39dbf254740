/*
 * Gives the drawer tests one table per command family: column, span and wall. Each entry names a
 * palette command, builds a fresh one, and holds a rule that gives the new 8-bit pixel from a
 * texel and the pixel beneath it. The reference loops walk the rows and texture positions the
 * setup describes, skip rows the given thread does not own, and apply the kind's rule in place. A
 * test can then compare a picture drawn by the command with one drawn by the evaluator.
 * SetSpanGlobals copies a span setup into the renderer's global drawer arguments.
 */
#pragma once
// The command kinds of the column, span and wall tests: how to build each
// one, its pixel rule for the evaluator, and the evaluator's loops over a
// column, a span and a wall strip.

#include <memory>
#include <string>
#include <vector>

#include "swrenderer/drawers/drawer_reference.h"
#include "swrenderer/drawers/r_draw_pal.h"

namespace DrawerRef
{

using namespace swrenderer;

// The blend rows the style selection gives a kind: the plain add gets
// full-precision rows whose alphas sum to 1, so that its sums never carry
// out of a channel; the clamping and subtracting kinds get the rows of less
// precision, as their tables leave room for the carry.
inline void FitBlend(const char *name, const uint32_t *&src, const uint32_t *&dst, uint32_t *fill = nullptr)
{
	// Kinds are told apart by name. Any name containing "Clamp", such as "SubClamp" or
	// "FillRevSubClamp", gets the less precise rows, while "Add" or "TlatedAdd" gets the full
	// ones.
	const bool plainAdd = std::string(name).find("Clamp") == std::string::npos;
	src = plainAdd ? Col2RGB8[24] : Col2RGB8_LessPrecision[24];
	dst = plainAdd ? Col2RGB8[40] : Col2RGB8_LessPrecision[50];
	if (fill != nullptr)
		*fill = plainAdd ? Col2RGB8[24][0xC9] : Col2RGB8_LessPrecision[40][0xC9];
}

// One column: where it goes and what it draws with.
struct ColumnSetup
{
	// X is the screen column, and rows First to First + Count - 1 are drawn.
	int X, First, Count;
	// Frac and Step are 16.16 texture positions; the evaluator takes the integer part as the texel
	// index.
	uint32_t Frac, Step;
	const uint8_t *Source;
	const uint8_t *Colormap;
	const uint8_t *Translation;
	// Color is the Shaded kind's argument and, in its low byte, the Fill kind's index.
	int Color;
	// SrcBlend and DestBlend are indexed by palette index; in the blending fill kinds, SrcColor
	// takes the place of the source lookup.
	const uint32_t *SrcBlend, *DestBlend;
	uint32_t SrcColor;
};

using ColumnRule = uint8_t (*)(const ColumnSetup &s, int t, uint8_t bg);

struct ColumnKind
{
	const char *Name;
	// Make builds a new command of the kind; Rule gives the expected pixel for texel index t over
	// bg.
	std::unique_ptr<DrawerCommand> (*Make)();
	ColumnRule Rule;
};

template<class T> std::unique_ptr<DrawerCommand> ColumnMake()
{
	return DrawerRef::Build<T>();
}

// The pixel rules of the sixteen commands, one texel index t at a time.
inline uint8_t ColumnTexel(const ColumnSetup &s, int t)
{
	return s.Source[t];
}
inline uint8_t ColumnLit(const ColumnSetup &s, int t)
{
	return s.Colormap[ColumnTexel(s, t)];
}
inline uint8_t ColumnTlated(const ColumnSetup &s, int t)
{
	// The translation is applied before the colormap, so lighting acts on the translated index.
	return s.Colormap[s.Translation[ColumnTexel(s, t)]];
}

// Each rule reads its texel through Colormap, after Translation for the translated kinds. The
// blends take SrcBlend of that result and DestBlend of the background, while the fill kinds ignore
// t and use Color or SrcColor instead.
inline const ColumnKind ColumnKinds[] = {
    {"Draw", ColumnMake<DrawColumnPalCommand>, [](const ColumnSetup &s, int t, uint8_t) { return ColumnLit(s, t); }},
    {"Translated", ColumnMake<DrawColumnTranslatedPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t) { return ColumnTlated(s, t); }},
    {"Shaded", ColumnMake<DrawColumnShadedPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) { return DrawerRef::Shaded(ColumnLit(s, t), bg, s.Color); }},
    {"Add", ColumnMake<DrawColumnAddPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) { return DrawerRef::Add(s.SrcBlend[ColumnLit(s, t)], s.DestBlend[bg]); }},
    {"TlatedAdd", ColumnMake<DrawColumnTlatedAddPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::Add(s.SrcBlend[ColumnTlated(s, t)], s.DestBlend[bg]);
     }},
    {"AddClamp", ColumnMake<DrawColumnAddClampPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::AddClamp(s.SrcBlend[ColumnLit(s, t)], s.DestBlend[bg]);
     }},
    {"AddClampTranslated", ColumnMake<DrawColumnAddClampTranslatedPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::AddClamp(s.SrcBlend[ColumnTlated(s, t)], s.DestBlend[bg]);
     }},
    {"SubClamp", ColumnMake<DrawColumnSubClampPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::SubClamp(s.SrcBlend[ColumnLit(s, t)], s.DestBlend[bg]);
     }},
    {"SubClampTranslated", ColumnMake<DrawColumnSubClampTranslatedPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::SubClamp(s.SrcBlend[ColumnTlated(s, t)], s.DestBlend[bg]);
     }},
    {"RevSubClamp", ColumnMake<DrawColumnRevSubClampPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::RevSubClamp(s.SrcBlend[ColumnLit(s, t)], s.DestBlend[bg]);
     }},
    {"RevSubClampTranslated", ColumnMake<DrawColumnRevSubClampTranslatedPalCommand>,
     [](const ColumnSetup &s, int t, uint8_t bg) {
	     return DrawerRef::RevSubClamp(s.SrcBlend[ColumnTlated(s, t)], s.DestBlend[bg]);
     }},
    {"Fill", ColumnMake<FillColumnPalCommand>, [](const ColumnSetup &s, int, uint8_t) { return uint8_t(s.Color & 0xFF); }},
    {"FillAdd", ColumnMake<FillColumnAddPalCommand>,
     [](const ColumnSetup &s, int, uint8_t bg) { return DrawerRef::Add(s.SrcColor, s.DestBlend[bg]); }},
    {"FillAddClamp", ColumnMake<FillColumnAddClampPalCommand>,
     [](const ColumnSetup &s, int, uint8_t bg) { return DrawerRef::AddClamp(s.SrcColor, s.DestBlend[bg]); }},
    {"FillSubClamp", ColumnMake<FillColumnSubClampPalCommand>,
     [](const ColumnSetup &s, int, uint8_t bg) { return DrawerRef::SubClamp(s.SrcColor, s.DestBlend[bg]); }},
    {"FillRevSubClamp", ColumnMake<FillColumnRevSubClampPalCommand>,
     [](const ColumnSetup &s, int, uint8_t bg) { return DrawerRef::RevSubClamp(s.SrcColor, s.DestBlend[bg]); }},
};


// The evaluator of a column: rows first + k of the thread, position frac +
// k * step, texel position >> 16.
inline void ColumnReference(std::vector<uint8_t> &picture, int pitch, const ColumnSetup &s, const ColumnKind &kind,
                            int c = 0, int n = 1, int ps = 0, int pe = MAXHEIGHT)
{
	for (int k = 0; k < s.Count; k++)
	{
		const int y = s.First + k;
		// Rows that Owns rejects for thread c of n and the range ps to pe keep their pixels.
		if (!DrawerRef::Owns(y, c, n, ps, pe))
			continue;
		// The sum wraps as unsigned and is read as signed before the shift. Frac 0x8000 with Step
		// 0x18000 gives t = 0, 2, 3 for k = 0, 1, 2, and a sum of 0xFFFF0000 gives -1.
		const int t = int32_t(s.Frac + uint32_t(k) * s.Step) >> 16;
		// picture holds one byte per pixel, with pitch bytes per row.
		uint8_t &pixel = picture[size_t(y) * pitch + s.X];
		pixel = kind.Rule(s, t, pixel);
	}
}

struct SpanSetup
{
	// Y is the row; X1 and X2 are both drawn.
	int Y, X1, X2;
	// XFrac, YFrac and their steps give the texture position at X1 and its change per pixel; XBits
	// and YBits go with them to SpanTexel.
	uint32_t XFrac, YFrac, XStep, YStep;
	int XBits, YBits;
	const uint8_t *Source;
	const uint8_t *Colormap;
	const uint32_t *SrcBlend, *DestBlend;
	// Color is the Fill kind's index.
	int Color;
};

// The new pixel for texel value `texel` over screen pixel bg, or bg where
// the rule leaves the pixel.
using SpanRule = uint8_t (*)(const SpanSetup &s, uint8_t texel, uint8_t bg);

struct SpanKind
{
	const char *Name;
	std::unique_ptr<DrawerCommand> (*Make)();
	SpanRule Rule;
};

template<class T> std::unique_ptr<DrawerCommand> SpanMake()
{
	return DrawerRef::Build<T>();
}

// The masked kinds keep the background wherever the texel is 0. Translucent and MaskedTranslucent
// blend with the plain add, and AddClamp and MaskedAddClamp with the clamping one.
inline const SpanKind SpanKinds[] = {
    {"Span", SpanMake<DrawSpanPalCommand>, [](const SpanSetup &s, uint8_t texel, uint8_t) { return s.Colormap[texel]; }},
    {"Masked", SpanMake<DrawSpanMaskedPalCommand>,
     [](const SpanSetup &s, uint8_t texel, uint8_t bg) { return texel == 0 ? bg : s.Colormap[texel]; }},
    {"Translucent", SpanMake<DrawSpanTranslucentPalCommand>,
     [](const SpanSetup &s, uint8_t texel, uint8_t bg) {
	     return DrawerRef::Add(s.SrcBlend[s.Colormap[texel]], s.DestBlend[bg]);
     }},
    {"MaskedTranslucent", SpanMake<DrawSpanMaskedTranslucentPalCommand>,
     [](const SpanSetup &s, uint8_t texel, uint8_t bg) {
	     return texel == 0 ? bg : DrawerRef::Add(s.SrcBlend[s.Colormap[texel]], s.DestBlend[bg]);
     }},
    {"AddClamp", SpanMake<DrawSpanAddClampPalCommand>,
     [](const SpanSetup &s, uint8_t texel, uint8_t bg) {
	     return DrawerRef::AddClamp(s.SrcBlend[s.Colormap[texel]], s.DestBlend[bg]);
     }},
    {"MaskedAddClamp", SpanMake<DrawSpanMaskedAddClampPalCommand>,
     [](const SpanSetup &s, uint8_t texel, uint8_t bg) {
	     return texel == 0 ? bg : DrawerRef::AddClamp(s.SrcBlend[s.Colormap[texel]], s.DestBlend[bg]);
     }},
    {"Fill", SpanMake<FillSpanPalCommand>, [](const SpanSetup &s, uint8_t, uint8_t) { return uint8_t(s.Color); }},
};


// The evaluator of a span: pixel x of the row, positions advanced x - x1
// steps.
inline void SpanReference(std::vector<uint8_t> &picture, int pitch, const SpanSetup &s, const SpanKind &kind,
                          int c = 0, int n = 1, int ps = 0, int pe = MAXHEIGHT)
{
	// A span lies on one row, so a thread that does not own that row draws none of it.
	if (!DrawerRef::Owns(s.Y, c, n, ps, pe))
		return;
	for (int x = s.X1; x <= s.X2; x++)
	{
		const uint32_t i = uint32_t(x - s.X1);
		// Positions advance from the start by x - X1 steps, so pixel X1 + 3 reads XFrac + 3 *
		// XStep, wrapping as unsigned.
		const uint32_t t = DrawerRef::SpanTexel(s.XFrac + i * s.XStep, s.YFrac + i * s.YStep, s.XBits, s.YBits);
		uint8_t &pixel = picture[size_t(s.Y) * pitch + x];
		pixel = kind.Rule(s, s.Source[t], pixel);
	}
}

inline void SetSpanGlobals(const SpanSetup &s)
{
	using namespace swrenderer::drawerargs;
	// Passing the same s here and to SpanReference makes one setup drive both the globals and the
	// evaluator.
	ds_y = s.Y;
	ds_x1 = s.X1;
	ds_x2 = s.X2;
	ds_xfrac = s.XFrac;
	ds_yfrac = s.YFrac;
	ds_xstep = s.XStep;
	ds_ystep = s.YStep;
	ds_xbits = s.XBits;
	ds_ybits = s.YBits;
	ds_source = s.Source;
	ds_colormap = s.Colormap;
	dc_srcblend = s.SrcBlend;
	dc_destblend = s.DestBlend;
	ds_color = s.Color;
}

// The new pixel for texel t and its lit value m over screen pixel bg.
using WallRule = uint8_t (*)(uint8_t t, uint8_t m, uint8_t bg, const uint32_t *src, const uint32_t *dst);

struct WallKind
{
	const char *Name;
	std::unique_ptr<DrawerCommand> (*Make1)();
	std::unique_ptr<DrawerCommand> (*Make4)();
	// Make1 and Make4 build the kind's 1 and 4 forms, and one Rule serves both.
	WallRule Rule;
};

template<class T> std::unique_ptr<DrawerCommand> WallMake()
{
	return DrawerRef::Build<T>();
}

// Only the plain Wall kind writes its lit value over a texel of 0. The others keep the background
// there, and the blending ones combine src[m] with dst[bg].
inline const WallKind WallKinds[] = {
    {"Wall", WallMake<DrawWall1PalCommand>, WallMake<DrawWall4PalCommand>,
     [](uint8_t, uint8_t m, uint8_t, const uint32_t *, const uint32_t *) { return m; }},
    {"Masked", WallMake<DrawWallMasked1PalCommand>, WallMake<DrawWallMasked4PalCommand>,
     [](uint8_t t, uint8_t m, uint8_t bg, const uint32_t *, const uint32_t *) { return t == 0 ? bg : m; }},
    {"Add", WallMake<DrawWallAdd1PalCommand>, WallMake<DrawWallAdd4PalCommand>,
     [](uint8_t t, uint8_t m, uint8_t bg, const uint32_t *src, const uint32_t *dst) {
	     return t == 0 ? bg : DrawerRef::Add(src[m], dst[bg]);
     }},
    {"AddClamp", WallMake<DrawWallAddClamp1PalCommand>, WallMake<DrawWallAddClamp4PalCommand>,
     [](uint8_t t, uint8_t m, uint8_t bg, const uint32_t *src, const uint32_t *dst) {
	     return t == 0 ? bg : DrawerRef::AddClamp(src[m], dst[bg]);
     }},
    {"SubClamp", WallMake<DrawWallSubClamp1PalCommand>, WallMake<DrawWallSubClamp4PalCommand>,
     [](uint8_t t, uint8_t m, uint8_t bg, const uint32_t *src, const uint32_t *dst) {
	     return t == 0 ? bg : DrawerRef::SubClamp(src[m], dst[bg]);
     }},
    {"RevSubClamp", WallMake<DrawWallRevSubClamp1PalCommand>, WallMake<DrawWallRevSubClamp4PalCommand>,
     [](uint8_t t, uint8_t m, uint8_t bg, const uint32_t *src, const uint32_t *dst) {
	     return t == 0 ? bg : DrawerRef::RevSubClamp(src[m], dst[bg]);
     }},
};


// One column of a strip.
struct WallColumn
{
	const uint8_t *Source;
	// Each column carries its own colormap, so the columns of a strip can be lit differently.
	uint8_t *Colormap;
	// Frac and Step are positions whose top 7 bits pick the texel.
	uint32_t Frac, Step;
};

// The evaluator of a strip of `width` columns: texel position >> 25 (a
// texture 128 high).
inline void WallReference(std::vector<uint8_t> &picture, int pitch, const WallKind &kind, int x, int first, int count,
                          const WallColumn *columns, int width, const uint32_t *src, const uint32_t *dst, int c = 0,
                          int n = 1, int ps = 0, int pe = MAXHEIGHT)
{
	for (int k = 0; k < count; k++)
	{
		const int y = first + k;
		if (!DrawerRef::Owns(y, c, n, ps, pe))
			continue;
		// Rows are the outer loop and columns the inner one; column col lands at screen x + col,
		// and every column shares src and dst.
		for (int col = 0; col < width; col++)
		{
			const WallColumn &w = columns[col];
			// The unsigned sum wraps and the shift by 25 leaves 0 to 127. Frac 0x02000000 with
			// Step 0x01000000 gives rows 1, 1, 2 for k = 0, 1, 2.
			const uint8_t t = w.Source[(w.Frac + uint32_t(k) * w.Step) >> 25];
			uint8_t &pixel = picture[size_t(y) * pitch + x + col];
			// The rule gets both the raw texel, for the transparency test, and its value through
			// the column's colormap.
			pixel = kind.Rule(t, w.Colormap[t], pixel, src, dst);
		}
	}
}

} // namespace DrawerRef
