// The front ends of the column, span, wall and sky commands: each packages
// the drawer state into one command and submits it, to run at once or, in a
// threaded pass, on the drawing threads.

#include <algorithm>

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/scene/r_particle.h"

namespace swrenderer
{

using namespace drawerargs;

// No front end passes drawer state of its own: the command's constructor copies the current
// drawerargs globals. So they must be set before the call, and they may be changed for the next
// column as soon as it returns.
void R_DrawColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnPalCommand>();
}

void R_DrawTranslatedColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnTranslatedPalCommand>();
}

void R_DrawShadedColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnShadedPalCommand>();
}

void R_DrawAddColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnAddPalCommand>();
}

void R_DrawTlatedAddColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnTlatedAddPalCommand>();
}

void R_DrawAddClampColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnAddClampPalCommand>();
}

void R_DrawAddClampTranslatedColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnAddClampTranslatedPalCommand>();
}

void R_DrawSubClampColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnSubClampPalCommand>();
}

void R_DrawSubClampTranslatedColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnSubClampTranslatedPalCommand>();
}

void R_DrawRevSubClampColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnRevSubClampPalCommand>();
}

void R_DrawRevSubClampTranslatedColumn()
{
	DrawerCommandQueue::QueueCommand<DrawColumnRevSubClampTranslatedPalCommand>();
}

// The fill variants go through the same PalColumnCommand base as the textured ones, and that base
// also copies dc_color for them.
void R_FillColumn()
{
	DrawerCommandQueue::QueueCommand<FillColumnPalCommand>();
}

void R_FillAddColumn()
{
	DrawerCommandQueue::QueueCommand<FillColumnAddPalCommand>();
}

void R_FillAddClampColumn()
{
	DrawerCommandQueue::QueueCommand<FillColumnAddClampPalCommand>();
}

void R_FillSubClampColumn()
{
	DrawerCommandQueue::QueueCommand<FillColumnSubClampPalCommand>();
}

void R_FillRevSubClampColumn()
{
	DrawerCommandQueue::QueueCommand<FillColumnRevSubClampPalCommand>();
}

void R_DrawFuzzColumn()
{
	DrawerCommandQueue::QueueCommand<DrawFuzzColumnPalCommand>();

	// The command kept the rows as given; the pattern moves on by the rows
	// the column covers, so that the next fuzz column continues it.
	dc_yl = std::max(dc_yl, 1);
	// These clamps write back to dc_yl and dc_yh, so after the call the globals hold the range
	// limited to rows 1 through fuzzviewheight.
	dc_yh = std::min(dc_yh, fuzzviewheight);
	// A column wholly outside that range leaves fuzzpos as it was. Otherwise, for example, fuzzpos
	// 45 with rows 1 to 10 becomes (45 + 10) % 50 = 5.
	if (dc_yh >= dc_yl)
		fuzzpos = (fuzzpos + dc_yh - dc_yl + 1) % 50;
}

// Span commands copy the ds_ globals plus dc_destorg and the dc_ blend tables, and claim the
// single row ds_y.
void R_DrawSpan()
{
	DrawerCommandQueue::QueueCommand<DrawSpanPalCommand>();
}

void R_DrawSpanMasked()
{
	DrawerCommandQueue::QueueCommand<DrawSpanMaskedPalCommand>();
}

void R_DrawSpanTranslucent()
{
	DrawerCommandQueue::QueueCommand<DrawSpanTranslucentPalCommand>();
}

void R_DrawSpanMaskedTranslucent()
{
	DrawerCommandQueue::QueueCommand<DrawSpanMaskedTranslucentPalCommand>();
}

void R_DrawSpanAddClamp()
{
	DrawerCommandQueue::QueueCommand<DrawSpanAddClampPalCommand>();
}

void R_DrawSpanMaskedAddClamp()
{
	DrawerCommandQueue::QueueCommand<DrawSpanMaskedAddClampPalCommand>();
}

void R_FillSpan()
{
	DrawerCommandQueue::QueueCommand<FillSpanPalCommand>();
}

// Row and ends come in as arguments and are kept in the command's own fields, beside the span
// state its base copies.
void R_DrawColoredSpan(int y, int x1, int x2)
{
	DrawerCommandQueue::QueueCommand<DrawColoredSpanPalCommand>(y, x1, x2);
}

// The plane vectors are taken by reference but stored by value in the command, so the caller's
// vectors need not outlive this call.
void R_DrawTiltedSpan(int y, int x1, int x2, const TVector3<float> &plane_sz, const TVector3<float> &plane_su,
                      const TVector3<float> &plane_sv, bool plane_shade, int planeshade, float planelightfloat,
                      int pviewx, int pviewy)
{
	DrawerCommandQueue::QueueCommand<DrawTiltedSpanPalCommand>(y, x1, x2, plane_sz, plane_su, plane_sv, plane_shade,
	                                                          planeshade, planelightfloat, pviewx, pviewy);
}

// R_DrawSlab is with R_SetupDrawSlab, which keeps the slab colormap.

void R_DrawWallCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWall1PalCommand>();
}

// The four-column wall reads each column's colormap, source, scale and position from the dc_wall_
// arrays, while the one-column form reads the single dc_ values.
void R_DrawWallCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWall4PalCommand>();
}

void R_DrawWallMaskedCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallMasked1PalCommand>();
}

void R_DrawWallMaskedCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallMasked4PalCommand>();
}

void R_DrawWallAddCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallAdd1PalCommand>();
}

void R_DrawWallAddCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallAdd4PalCommand>();
}

void R_DrawWallAddClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallAddClamp1PalCommand>();
}

void R_DrawWallAddClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallAddClamp4PalCommand>();
}

void R_DrawWallSubClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallSubClamp1PalCommand>();
}

void R_DrawWallSubClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallSubClamp4PalCommand>();
}

void R_DrawWallRevSubClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallRevSubClamp1PalCommand>();
}

void R_DrawWallRevSubClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallRevSubClamp4PalCommand>();
}

// Both colours pass straight into the command, and every sky command copies all four dc_wall_
// entries, the one-column ones included.
void R_DrawSingleSkyCol1(uint32_t solid_top, uint32_t solid_bottom)
{
	DrawerCommandQueue::QueueCommand<DrawSingleSky1PalCommand>(solid_top, solid_bottom);
}

void R_DrawSingleSkyCol4(uint32_t solid_top, uint32_t solid_bottom)
{
	DrawerCommandQueue::QueueCommand<DrawSingleSky4PalCommand>(solid_top, solid_bottom);
}

// Double sky commands share PalSkyCommand with the single ones, so both kinds take dc_wall_source2
// as well as dc_wall_source.
void R_DrawDoubleSkyCol1(uint32_t solid_top, uint32_t solid_bottom)
{
	DrawerCommandQueue::QueueCommand<DrawDoubleSky1PalCommand>(solid_top, solid_bottom);
}

void R_DrawDoubleSkyCol4(uint32_t solid_top, uint32_t solid_bottom)
{
	DrawerCommandQueue::QueueCommand<DrawDoubleSky4PalCommand>(solid_top, solid_bottom);
}

// Particles skip the command queue: R_DrawParticle_C is called directly on the calling thread.
void R_DrawParticle(vissprite_t *vis)
{
	R_DrawParticle_C(vis);
}

} // namespace swrenderer
