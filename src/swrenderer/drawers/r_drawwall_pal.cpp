// Wall commands: vertical strips of wall textures, one column or four
// adjacent columns at a time. The masked and translucent ones treat texel 0
// as a hole.

#include "swrenderer/drawers/r_draw_pal.h"

namespace swrenderer
{

namespace
{

// The texel index of a position; a shift by 32 (a texture one texel high)
// gives 0.
inline uint32_t WallTexel(uint32_t frac, int fracbits)
{
	// Widening to 64 bits is what makes a shift of 32 defined, since a 32-bit value shifted by 32
	// is undefined. The index has 32 - fracbits bits, so it never exceeds the texture height. For
	// example, with fracbits 26 the index stays in 0..63, and frac 0x0C000000 gives texel 3.
	// Wrapping down the texture comes only from frac's unsigned overflow as it steps.
	return uint32_t(uint64_t(frac) >> fracbits);
}

} // namespace

template<class Pixel> void PalWall1Command::Loop(DrawerThread *thread, Pixel pixel)
{
	const DrawerRows rows = DrawerRowsFor(_dest_y, _count, thread);
	// A count of zero or less means none of the column's rows are this thread's to draw.
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = _pitch;
	uint8_t *dest = _dest + ptrdiff_t(rows.Offset) * _pitch;
	// The thread's first row is rows.Offset rows into the column, so frac jumps ahead that many
	// steps at once. For example, Offset 10 with iscale 0x00100000 adds 0x00A00000. The product
	// wraps modulo 2^32 just as ten single additions would.
	uint32_t frac = _texturefrac + uint32_t(rows.Offset) * _iscale;
	const uint32_t fracstep = _iscale;
	const int bits = _fracbits;
	const uint8_t *source = _source;
	const uint8_t *colormap = _colormap;
	for (int i = rows.Count; i > 0; i--)
	{
		pixel(dest, source[WallTexel(frac, bits)], colormap);
		dest += stride;
		frac += fracstep;
	}
}

// This is the one-column loop for four adjacent columns. Each column keeps its own source,
// colormap, step and position, while the row range, dest_y and fracbits are shared by all four.
template<class Pixel> void PalWall4Command::Loop(DrawerThread *thread, Pixel pixel)
{
	const DrawerRows rows = DrawerRowsFor(_dest_y, _count, thread);
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = _pitch;
	uint8_t *dest = _dest + ptrdiff_t(rows.Offset) * _pitch;
	uint32_t frac[4], fracstep[4];
	for (int col = 0; col < 4; col++)
	{
		frac[col] = _texturefrac[col] + uint32_t(rows.Offset) * _iscale[col];
		fracstep[col] = _iscale[col];
	}
	const int bits = _fracbits;
	for (int i = rows.Count; i > 0; i--)
	{
		for (int col = 0; col < 4; col++)
		{
			// All four pixels of a row are written before dest moves down, so the four columns
			// must be adjacent in the destination row.
			pixel(dest + col, _source[col][WallTexel(frac[col], bits)], _colormap[col]);
			frac[col] += fracstep[col];
		}
		dest += stride;
	}
}

namespace
{

// The pixel rules shared by the one- and four-column forms.
struct WallOpaque
{
	// Every texel, 0 included, goes through the colormap, so this rule has no holes.
	void operator()(uint8_t *dest, uint8_t texel, const uint8_t *colormap) const { *dest = colormap[texel]; }
};

struct WallMasked
{
	void operator()(uint8_t *dest, uint8_t texel, const uint8_t *colormap) const
	{
		// A texel of 0 leaves the pixel already in dest unchanged.
		if (texel != 0)
			*dest = colormap[texel];
	}
};

template<uint8_t (*Blend)(uint32_t, uint32_t)> struct WallBlend
{
	const uint32_t *srcblend;
	const uint32_t *destblend;
	void operator()(uint8_t *dest, uint8_t texel, const uint8_t *colormap) const
	{
		// The lit texel's colour indexes srcblend and the pixel underneath indexes destblend.
		// Blend combines the two table entries into the palette index that is written, so dest is
		// read before it is overwritten.
		if (texel != 0)
			*dest = Blend(srcblend[colormap[texel]], destblend[*dest]);
	}
};

} // namespace

// Each Execute pairs the loop of its one- or four-column base with a pixel rule. Because the rule
// is a template argument, every command gets its own instantiation of the loop, with the rule's
// call fixed at compile time.
void DrawWall1PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallOpaque());
}

void DrawWall4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallOpaque());
}

void DrawWallMasked1PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallMasked());
}

void DrawWallMasked4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallMasked());
}

void DrawWallAdd1PalCommand::Execute(DrawerThread *thread)
{
	// The blend tables are the command's own _srcblend and _destblend, put into the functor once
	// per Execute rather than read for every pixel.
	Loop(thread, WallBlend<BlendAdd>{_srcblend, _destblend});
}

void DrawWallAdd4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendAdd>{_srcblend, _destblend});
}

void DrawWallAddClamp1PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendAddClamp>{_srcblend, _destblend});
}

void DrawWallAddClamp4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendAddClamp>{_srcblend, _destblend});
}

void DrawWallSubClamp1PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendSubClamp>{_srcblend, _destblend});
}

void DrawWallSubClamp4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendSubClamp>{_srcblend, _destblend});
}

void DrawWallRevSubClamp1PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendRevSubClamp>{_srcblend, _destblend});
}

void DrawWallRevSubClamp4PalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, WallBlend<BlendRevSubClamp>{_srcblend, _destblend});
}

} // namespace swrenderer
