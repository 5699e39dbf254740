// The intermediate command bases: each copies its part of the drawer state
// when a command is built.

#include "swrenderer/drawers/r_draw_pal.h"

namespace swrenderer
{

using namespace drawerargs;

// Copies the whole column state whatever the variant, so one constructor serves every
// SWRENDERER_PAL_COMMAND built on this base.
PalColumnCommand::PalColumnCommand()
    : _count(dc_count), _dest(dc_dest), _pitch(dc_pitch), _iscale(dc_iscale), _texturefrac(dc_texturefrac),
      _colormap(dc_colormap), _source(dc_source), _translation(dc_translation), _color(dc_color),
      _srcblend(dc_srcblend), _destblend(dc_destblend), _srccolor(dc_srccolor)
{
	SetRows(_dest_y, _count);
}

// Scale and position are converted to uint32_t here, so arithmetic on the stored copies is
// unsigned.
PalWall1Command::PalWall1Command()
    : _iscale(uint32_t(dc_iscale)), _texturefrac(uint32_t(dc_texturefrac)), _colormap(dc_colormap), _count(dc_count),
      _source(dc_source), _dest(dc_dest), _fracbits(dc_wall_fracbits), _pitch(dc_pitch), _srcblend(dc_srcblend),
      _destblend(dc_destblend)
{
	SetRows(_dest_y, _count);
}

PalWall4Command::PalWall4Command()
    : _dest(dc_dest), _count(dc_count), _pitch(dc_pitch), _fracbits(dc_wall_fracbits), _srcblend(dc_srcblend),
      _destblend(dc_destblend)
{
	// The four entries for each column are copied into the command's own arrays, so the front end
	// may refill dc_wall_ for the next group at once.
	for (int col = 0; col < 4; col++)
	{
		_colormap[col] = dc_wall_colormap[col];
		_source[col] = dc_wall_source[col];
		_iscale[col] = dc_wall_iscale[col];
		_texturefrac[col] = dc_wall_texturefrac[col];
	}
	SetRows(_dest_y, _count);
}

PalSpanCommand::PalSpanCommand()
    : _source(ds_source), _colormap(ds_colormap), _xfrac(ds_xfrac), _yfrac(ds_yfrac), _y(ds_y), _x1(ds_x1),
      _x2(ds_x2), _destorg(dc_destorg), _xstep(ds_xstep), _ystep(ds_ystep), _xbits(ds_xbits), _ybits(ds_ybits),
      _srcblend(dc_srcblend), _destblend(dc_destblend), _color(ds_color)
{
	// A span registers only its own row, _y, with a count of 1.
	SetRows(_y, 1);
}

PalSkyCommand::PalSkyCommand(uint32_t solid_top, uint32_t solid_bottom)
    : solid_top(solid_top), solid_bottom(solid_bottom), _dest(dc_dest), _count(dc_count), _pitch(dc_pitch)
{
	// The loop bound is fixed at 4, whichever sky variant is built.
	for (int col = 0; col < 4; col++)
	{
		_source[col] = dc_wall_source[col];
		_source2[col] = dc_wall_source2[col];
		_sourceheight[col] = dc_wall_sourceheight[col];
		_iscale[col] = dc_wall_iscale[col];
		_texturefrac[col] = dc_wall_texturefrac[col];
	}
	SetRows(_dest_y, _count);
}

PalColumnHorizCommand::PalColumnHorizCommand()
    : _source(dc_source), _iscale(dc_iscale), _texturefrac(dc_texturefrac), _count(dc_count), _color(dc_color),
      _x(dc_x), _yl(dc_yl)
{
	SetRows(_yl, _count);
}

PalRtCommand::PalRtCommand(int hx, int sx, int yl, int yh)
    : hx(hx), sx(sx), yl(yl), yh(yh), _destorg(dc_destorg), _pitch(dc_pitch), _colormap(dc_colormap),
      _srcblend(dc_srcblend), _destblend(dc_destblend), _translation(dc_translation), _color(dc_color)
{
	// Rows are inclusive: yl 10 and yh 19 give 10 rows.
	SetRows(yl, yh - yl + 1);
}

RtInitColsPalCommand::RtInitColsPalCommand(uint8_t *buff) : buff(buff)
{
	// Not limited to a row range: every thread must run it, so each one selects the buffer before
	// the fill and copy commands that follow.
	SetEveryBand();
}

} // namespace swrenderer
