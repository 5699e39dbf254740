#pragma once
// The drawer commands of the 8-bit canvas: columns, spans, sloped spans and
// wall strips. Each command copies the drawer state it needs when it is built,
// so that the globals can change for the next one at once, and paints in
// Execute only the screen rows the executing thread owns.

#include <algorithm>
#include <cstdint>

#include "core/vectors.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "video/v_video.h"

namespace swrenderer
{

// Which rows of a column-like command one thread paints: those of its pass.
struct DrawerRows
{
	// Rows to paint; none when 0 or less.
	int Count;
	// The first painted row's distance from the command's first row.
	int Offset;
};

inline DrawerRows DrawerRowsFor(int first, int count, const DrawerThread *thread)
{
	const int start = std::max(thread->pass_start_y - first, 0);
	const int limit = std::min(count, std::max(thread->pass_end_y - first, 0));
	return {limit - start, start};
}

// Whether a row-like command on row y is this thread's.
inline bool DrawerOwnsRow(int y, const DrawerThread *thread)
{
	return y >= thread->pass_start_y && y < thread->pass_end_y;
}

// The blends of two blend-table values (10-bit channels: red at bit 20,
// blue at bit 10, green at bit 0) to a palette index. All arithmetic wraps
// in 32 bits.
inline uint8_t BlendResult(uint32_t v)
{
	return RGB32k.All[v & (v >> 15)];
}

inline uint8_t BlendAdd(uint32_t fg, uint32_t bg)
{
	return BlendResult((fg + bg) | 0x01F07C1F);
}

// A channel's carry out becomes all ones in its top five bits.
inline uint8_t BlendAddClamp(uint32_t fg, uint32_t bg)
{
	const uint32_t a = fg + bg;
	const uint32_t b = a & 0x40100400;
	return BlendResult((a & 0x3FFFFFFF) | 0x01F07C1F | (b - (b >> 5)));
}

// fg minus bg; a channel that went below zero loses its guard bit and is
// cleared.
inline uint8_t BlendSubClamp(uint32_t fg, uint32_t bg)
{
	const uint32_t a = (fg | 0x40100400) - bg;
	const uint32_t b = a & 0x40100400;
	return BlendResult((a & (b - (b >> 5))) | 0x01F07C1F);
}

// The screen minus the source.
inline uint8_t BlendRevSubClamp(uint32_t fg, uint32_t bg)
{
	return BlendSubClamp(bg, fg);
}

// Shade level s (0 to 64) of the colour over the screen pixel.
inline uint8_t BlendShaded(uint8_t shade, uint8_t screen, int color)
{
	return BlendResult((Col2RGB8[64 - shade][screen] + Col2RGB8[shade][uint8_t(color)]) | 0x01F07C1F);
}

class PalColumnCommand : public DrawerCommand
{
public:
	PalColumnCommand();
	FString DebugInfo() override { return "PalColumnCommand"; }

protected:
	// Calls pixel(dest, position) for every painted row, the position being
	// the signed 16.16 texture position.
	template<class Pixel> void Loop(DrawerThread *thread, Pixel pixel);
	// The texel at a position: no masking, the front end keeps it inside.
	uint8_t Texel(uint32_t frac) const { return _source[int32_t(frac) >> 16]; }

	int _count;
	uint8_t *_dest;
	int _pitch;
	int _iscale;
	int _texturefrac;
	uint8_t *_colormap;
	const uint8_t *_source;
	uint8_t *_translation;
	int _color;
	const uint32_t *_srcblend;
	const uint32_t *_destblend;
	uint32_t _srccolor;
};

class PalWall1Command : public DrawerCommand
{
public:
	PalWall1Command();
	FString DebugInfo() override { return "PalWallCommand"; }

protected:
	// Calls pixel(dest, texel, colormap) for every painted row.
	template<class Pixel> void Loop(DrawerThread *thread, Pixel pixel);

	uint32_t _iscale;
	uint32_t _texturefrac;
	uint8_t *_colormap;
	int _count;
	const uint8_t *_source;
	uint8_t *_dest;
	int _fracbits;
	int _pitch;
	const uint32_t *_srcblend;
	const uint32_t *_destblend;
};

class PalWall4Command : public DrawerCommand
{
public:
	PalWall4Command();
	FString DebugInfo() override { return "PalWallCommand"; }

protected:
	// Calls pixel(dest, texel, colormap) for the four pixels of every painted
	// row, left to right.
	template<class Pixel> void Loop(DrawerThread *thread, Pixel pixel);

	uint8_t *_dest;
	int _count;
	int _pitch;
	int _fracbits;
	uint8_t *_colormap[4];
	const uint8_t *_source[4];
	uint32_t _iscale[4];
	uint32_t _texturefrac[4];
	const uint32_t *_srcblend;
	const uint32_t *_destblend;
};

class PalSpanCommand : public DrawerCommand
{
public:
	PalSpanCommand();
	FString DebugInfo() override { return "PalSpanCommand"; }

protected:
	// Calls pixel(dest, texel index) for every pixel of the span when its
	// row is the thread's.
	template<class Pixel> void Loop(DrawerThread *thread, Pixel pixel);

	const uint8_t *_source;
	const uint8_t *_colormap;
	uint32_t _xfrac;
	uint32_t _yfrac;
	int _y;
	int _x1;
	int _x2;
	uint8_t *_destorg;
	uint32_t _xstep;
	uint32_t _ystep;
	int _xbits;
	int _ybits;
	const uint32_t *_srcblend;
	const uint32_t *_destblend;
	int _color;
};

// A strip of sky: one column or four, fading from a solid top colour into
// the texture and from the texture into a solid bottom colour. Positions are
// signed, 2^24 units to one texture height.
class PalSkyCommand : public DrawerCommand
{
public:
	// The colours are laid out as red in bits 16-23, green 8-15, blue 0-7.
	PalSkyCommand(uint32_t solid_top, uint32_t solid_bottom);
	FString DebugInfo() override { return "PalSkyCommand"; }

protected:
	uint32_t solid_top;
	uint32_t solid_bottom;
	uint8_t *_dest;
	int _count;
	int _pitch;
	const uint8_t *_source[4];
	const uint8_t *_source2[4];
	int _sourceheight[4];
	uint32_t _iscale[4];
	uint32_t _texturefrac[4];
};

// Writes one post of a column into the drawing thread's four-column buffer.
class PalColumnHorizCommand : public DrawerCommand
{
public:
	PalColumnHorizCommand();

protected:
	// The buffer byte of a screen row in this column.
	uint8_t *BufferByte(DrawerThread *thread, int y) const;

	const uint8_t *_source;
	int _iscale;
	int _texturefrac;
	int _count;
	int _color;
	int _x;
	int _yl;
};

// Moves rows of the four-column buffer to the screen: one buffer column
// (hx) to screen column sx, or all four to sx .. sx + 3.
class PalRtCommand : public DrawerCommand
{
public:
	PalRtCommand(int hx, int sx, int yl, int yh);
	FString DebugInfo() override { return "PalRtCommand"; }

protected:
	// Calls pixel(buffer byte, screen pixel) for every painted row.
	template<class Pixel> void Loop1(DrawerThread *thread, Pixel pixel);
	// Calls pixel(buffer row, screen row) with the four bytes of every painted
	// row.
	template<class Pixel> void Loop4(DrawerThread *thread, Pixel pixel);

	int hx;
	int sx;
	int yl;
	int yh;
	uint8_t *_destorg;
	int _pitch;
	uint8_t *_colormap;
	const uint32_t *_srcblend;
	const uint32_t *_destblend;
	uint8_t *_translation;
	int _color;
};

// Starts a four-column group on every thread: selects the buffer the
// following commands fill and empty.
class RtInitColsPalCommand : public DrawerCommand
{
public:
	// Null selects each thread's own buffer.
	explicit RtInitColsPalCommand(uint8_t *buff);
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "RtInitColsPalCommand"; }

private:
	uint8_t *buff;
};

// The buffer row of a screen row: every buffer, a thread's own or one the
// caller gives, holds the rows at their screen rows, and threads own
// disjoint bands of rows, so that they never share a row of one.
inline int DrawerBufferRow(const DrawerThread *, int y)
{
	return y;
}

#define SWRENDERER_PAL_COMMAND(Name, Base)                                                                            \
	class Name : public Base                                                                                          \
	{                                                                                                                 \
	public:                                                                                                           \
		using Base::Base;                                                                                             \
		void Execute(DrawerThread *thread) override;                                                                  \
	};

SWRENDERER_PAL_COMMAND(DrawColumnPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnTranslatedPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnShadedPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnAddPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnTlatedAddPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnAddClampPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnAddClampTranslatedPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnSubClampPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnSubClampTranslatedPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRevSubClampPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRevSubClampTranslatedPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(FillColumnPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(FillColumnAddPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(FillColumnAddClampPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(FillColumnSubClampPalCommand, PalColumnCommand)
SWRENDERER_PAL_COMMAND(FillColumnRevSubClampPalCommand, PalColumnCommand)

SWRENDERER_PAL_COMMAND(DrawWall1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWallMasked1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWallAdd1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWallAddClamp1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWallSubClamp1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWallRevSubClamp1PalCommand, PalWall1Command)
SWRENDERER_PAL_COMMAND(DrawWall4PalCommand, PalWall4Command)
SWRENDERER_PAL_COMMAND(DrawWallMasked4PalCommand, PalWall4Command)
SWRENDERER_PAL_COMMAND(DrawWallAdd4PalCommand, PalWall4Command)
SWRENDERER_PAL_COMMAND(DrawWallAddClamp4PalCommand, PalWall4Command)
SWRENDERER_PAL_COMMAND(DrawWallSubClamp4PalCommand, PalWall4Command)
SWRENDERER_PAL_COMMAND(DrawWallRevSubClamp4PalCommand, PalWall4Command)

SWRENDERER_PAL_COMMAND(DrawSpanPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(DrawSpanMaskedPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(DrawSpanTranslucentPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(DrawSpanMaskedTranslucentPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(DrawSpanAddClampPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(DrawSpanMaskedAddClampPalCommand, PalSpanCommand)
SWRENDERER_PAL_COMMAND(FillSpanPalCommand, PalSpanCommand)

SWRENDERER_PAL_COMMAND(DrawSingleSky1PalCommand, PalSkyCommand)
SWRENDERER_PAL_COMMAND(DrawSingleSky4PalCommand, PalSkyCommand)
SWRENDERER_PAL_COMMAND(DrawDoubleSky1PalCommand, PalSkyCommand)
SWRENDERER_PAL_COMMAND(DrawDoubleSky4PalCommand, PalSkyCommand)

SWRENDERER_PAL_COMMAND(DrawColumnRt1CopyPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4CopyPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1PalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4PalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1TranslatedPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4TranslatedPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1ShadedPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4ShadedPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1AddPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4AddPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1AddClampPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4AddClampPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1SubClampPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4SubClampPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt1RevSubClampPalCommand, PalRtCommand)
SWRENDERER_PAL_COMMAND(DrawColumnRt4RevSubClampPalCommand, PalRtCommand)

#undef SWRENDERER_PAL_COMMAND

class DrawColumnHorizPalCommand : public PalColumnHorizCommand
{
public:
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "DrawColumnHorizPalCommand"; }
};

class FillColumnHorizPalCommand : public PalColumnHorizCommand
{
public:
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "FillColumnHorizPalCommand"; }
};

// The shimmer of invisible things: each pixel becomes light table 6 of a
// pixel a few rows above or below it in the same column.
class DrawFuzzColumnPalCommand : public DrawerCommand
{
public:
	DrawFuzzColumnPalCommand();
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "DrawFuzzColumnPalCommand"; }

private:
	int _yl;
	int _yh;
	int _x;
	uint8_t *_destorg;
	int _pitch;
	int _fuzzpos;
	int _fuzzviewheight;
};

// One column of a voxel model: rows of width pixels of one colour.
class DrawSlabPalCommand : public PalSpanCommand
{
public:
	DrawSlabPalCommand(int dx, int v, int dy, int vi, const uint8_t *vptr, uint8_t *p, const uint8_t *colormap);
	void Execute(DrawerThread *thread) override;

private:
	int _dx;
	int _v;
	int _dy;
	int _vi;
	const uint8_t *_vvptr;
	uint8_t *_p;
	const uint8_t *_colormap;
	int _pitch;
	int _start_y;
};

class DrawColoredSpanPalCommand : public PalSpanCommand
{
public:
	DrawColoredSpanPalCommand(int y, int x1, int x2);
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "DrawColoredSpanPalCommand"; }

private:
	int y;
	int x1;
	int x2;
	int color;
	uint8_t *destorg;
};

// Darkens a run of the screen in place through a colormap.
class DrawFogBoundaryLinePalCommand : public PalSpanCommand
{
public:
	DrawFogBoundaryLinePalCommand(int y, int x1, int x2);
	void Execute(DrawerThread *thread) override;

private:
	int y;
	int x1;
	int x2;
	const uint8_t *_colormap;
	uint8_t *_destorg;
};

// A span of a sloped plane: perspective-correct, with one division per 16
// pixels, and lit per pixel.
class DrawTiltedSpanPalCommand : public DrawerCommand
{
public:
	DrawTiltedSpanPalCommand(int y, int x1, int x2, const TVector3<float> &plane_sz, const TVector3<float> &plane_su,
	                         const TVector3<float> &plane_sv, bool plane_shade, int planeshade, float planelightfloat,
	                         int pviewx, int pviewy);
	void Execute(DrawerThread *thread) override;
	FString DebugInfo() override { return "DrawTiltedSpanPalCommand"; }

	// Fills the thread's light table entries 0 to width from the light
	// values at the span's two ends.
	void CalcTiltedLighting(double lstart, double lend, int width, DrawerThread *thread);

private:
	int y;
	int x1;
	int x2;
	TVector3<float> plane_sz;
	TVector3<float> plane_su;
	TVector3<float> plane_sv;
	bool plane_shade;
	int planeshade;
	float planelightfloat;
	int pviewx;
	int pviewy;
	const uint8_t *_colormap;
	uint8_t *_destorg;
	int _ybits;
	int _xbits;
	const uint8_t *_source;
	uint8_t *basecolormapdata;
	// The view centre as the span was built: a portal pass may move it
	// before the queue is flushed.
	int _centerx;
	int _centery;
};

} // namespace swrenderer
