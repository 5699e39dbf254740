// Four-column buffer commands: the posts of four adjacent columns are first
// written raw into a drawing thread's column buffer, then moved to the screen
// with the render style's lighting and blending, four columns at once where
// all four have a post and one at a time elsewhere.

#include <cstring>

#include "swrenderer/drawers/r_draw_pal.h"

namespace swrenderer
{

void RtInitColsPalCommand::Execute(DrawerThread *thread)
{
	thread->columns = buff != nullptr ? buff : thread->own_columns;
}

uint8_t *PalColumnHorizCommand::BufferByte(DrawerThread *thread, int y) const
{
	return thread->columns + ptrdiff_t(DrawerBufferRow(thread, y)) * 4 + (_x & 3);
}

void DrawColumnHorizPalCommand::Execute(DrawerThread *thread)
{
	const DrawerRows rows = DrawerRowsFor(_yl, _count, thread);
	if (rows.Count <= 0)
		return;
	uint32_t frac = uint32_t(_texturefrac) + uint32_t(rows.Offset) * uint32_t(_iscale);
	const uint32_t fracstep = uint32_t(_iscale);
	// Consecutive rows are consecutive buffer rows.
	uint8_t *dest = BufferByte(thread, _yl + rows.Offset);
	for (int i = rows.Count; i > 0; i--)
	{
		*dest = _source[int32_t(frac) >> 16];
		dest += 4;
		frac += fracstep;
	}
}

void FillColumnHorizPalCommand::Execute(DrawerThread *thread)
{
	const DrawerRows rows = DrawerRowsFor(_yl, _count, thread);
	const uint8_t color = uint8_t(_color);
	int y = _yl + rows.Offset;
	for (int i = rows.Count; i > 0; i--, y++)
		*BufferByte(thread, y) = color;
}

template<class Pixel> void PalRtCommand::Loop1(DrawerThread *thread, Pixel pixel)
{
	const DrawerRows rows = DrawerRowsFor(yl, yh - yl + 1, thread);
	if (rows.Count <= 0)
		return;
	int y = yl + rows.Offset;
	uint8_t *dest = _destorg + ylookup[y] + sx;
	const ptrdiff_t stride = _pitch;
	for (int i = rows.Count; i > 0; i--, y++)
	{
		pixel(thread->columns[ptrdiff_t(DrawerBufferRow(thread, y)) * 4 + hx], dest);
		dest += stride;
	}
}

template<class Pixel> void PalRtCommand::Loop4(DrawerThread *thread, Pixel pixel)
{
	const DrawerRows rows = DrawerRowsFor(yl, yh - yl + 1, thread);
	if (rows.Count <= 0)
		return;
	int y = yl + rows.Offset;
	// Every row at its own address: the step is exactly one row, whatever
	// the pitch's alignment.
	uint8_t *dest = _destorg + ylookup[y] + sx;
	const ptrdiff_t stride = _pitch;
	for (int i = rows.Count; i > 0; i--, y++)
	{
		pixel(thread->columns + ptrdiff_t(DrawerBufferRow(thread, y)) * 4, dest);
		dest += stride;
	}
}

namespace
{

// The pixel rules shared by the one- and four-column commands: b is the
// buffer byte, d the screen pixel.
struct RtMap
{
	const uint8_t *colormap;
	void operator()(uint8_t &b, uint8_t *d) const { *d = colormap[b]; }
};

struct RtTranslate
{
	const uint8_t *translation;
	void operator()(uint8_t &b, uint8_t *) const { b = translation[b]; }
};

struct RtShaded
{
	const uint8_t *colormap;
	int color;
	void operator()(uint8_t &b, uint8_t *d) const { *d = BlendShaded(colormap[b], *d, color); }
};

template<uint8_t (*Blend)(uint32_t, uint32_t)> struct RtBlend
{
	const uint8_t *colormap;
	const uint32_t *srcblend;
	const uint32_t *destblend;
	void operator()(uint8_t &b, uint8_t *d) const { *d = Blend(srcblend[colormap[b]], destblend[*d]); }
};

// The rule applied to the four bytes of a row in column order.
template<class Rule> struct RtFour
{
	Rule rule;
	void operator()(uint8_t *b, uint8_t *d) const
	{
		for (int col = 0; col < 4; col++)
			rule(b[col], d + col);
	}
};

template<class Rule> RtFour<Rule> Four(Rule rule)
{
	return RtFour<Rule>{rule};
}

} // namespace

void DrawColumnRt1CopyPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, [](uint8_t &b, uint8_t *d) { *d = b; });
}

void DrawColumnRt4CopyPalCommand::Execute(DrawerThread *thread)
{
	// One unaligned 4-byte store per row.
	Loop4(thread, [](uint8_t *b, uint8_t *d) { memcpy(d, b, 4); });
}

void DrawColumnRt1PalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtMap{_colormap});
}

void DrawColumnRt4PalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtMap{_colormap}));
}

void DrawColumnRt1TranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtTranslate{_translation});
}

void DrawColumnRt4TranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtTranslate{_translation}));
}

void DrawColumnRt1ShadedPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtShaded{_colormap, _color});
}

void DrawColumnRt4ShadedPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtShaded{_colormap, _color}));
}

void DrawColumnRt1AddPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtBlend<BlendAdd>{_colormap, _srcblend, _destblend});
}

void DrawColumnRt4AddPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtBlend<BlendAdd>{_colormap, _srcblend, _destblend}));
}

void DrawColumnRt1AddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtBlend<BlendAddClamp>{_colormap, _srcblend, _destblend});
}

void DrawColumnRt4AddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtBlend<BlendAddClamp>{_colormap, _srcblend, _destblend}));
}

void DrawColumnRt1SubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtBlend<BlendSubClamp>{_colormap, _srcblend, _destblend});
}

void DrawColumnRt4SubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtBlend<BlendSubClamp>{_colormap, _srcblend, _destblend}));
}

void DrawColumnRt1RevSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop1(thread, RtBlend<BlendRevSubClamp>{_colormap, _srcblend, _destblend});
}

void DrawColumnRt4RevSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop4(thread, Four(RtBlend<BlendRevSubClamp>{_colormap, _srcblend, _destblend}));
}

} // namespace swrenderer
