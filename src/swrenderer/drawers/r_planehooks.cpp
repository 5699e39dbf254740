// The drawers' entries of the plane code's hook table.

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_planehooks.h"

namespace
{

using namespace swrenderer;

// R_SetDSColorMapLight is overloaded on its first parameter, so a bare name would not say which
// function the table entry means. Each wrapper fixes one overload through its parameter type.
void PlaneHooksDSLight(FDynamicColormap *base, float light, int shade)
{
	R_SetDSColorMapLight(base, light, shade);
}

void PlaneHooksDSLightFixed(uint8_t *base, float light, int shade)
{
	R_SetDSColorMapLight(base, light, shade);
}

void PlaneHooksColLightFixed(uint8_t *base, float light, int shade)
{
	R_SetColorMapLight(base, light, shade);
}

// The lambda runs once, when this file's statics are initialized, and fills the plane code's
// table; the bool only holds that call. Static initialization order across files is unspecified,
// so no other file's static initializer should read these entries.
const bool DrawerPlaneHooks = [] {
	FPlaneHooks &h = PlaneHooks;
	// These entries are addresses, not values: anything read or written through them is the drawer
	// global itself at that moment.
	h.ds_y = &drawerargs::ds_y;
	h.ds_x1 = &drawerargs::ds_x1;
	h.ds_x2 = &drawerargs::ds_x2;
	h.ds_xfrac = &drawerargs::ds_xfrac;
	h.ds_yfrac = &drawerargs::ds_yfrac;
	h.ds_xstep = &drawerargs::ds_xstep;
	h.ds_ystep = &drawerargs::ds_ystep;
	h.ds_xbits = &drawerargs::ds_xbits;
	h.ds_ybits = &drawerargs::ds_ybits;
	h.ds_color = &drawerargs::ds_color;
	h.dc_srcblend = &drawerargs::dc_srcblend;
	h.dc_destblend = &drawerargs::dc_destblend;
	// Storing spanfunc's address means the table sees the drawer later chosen for the frame, such
	// as when the scene hooks switch it to R_FillSpan.
	h.spanfunc = &spanfunc;
	h.SetupSpanBits = R_SetupSpanBits;
	h.SetSpanSource = R_SetSpanSource;
	h.SetDSColorMapLight = PlaneHooksDSLight;
	h.SetDSColorMapLightFixed = PlaneHooksDSLightFixed;
	h.SetColorMapLightFixed = PlaneHooksColLightFixed;
	h.DrawSpan = R_DrawSpan;
	h.DrawSpanMasked = R_DrawSpanMasked;
	h.DrawSpanTranslucent = R_DrawSpanTranslucent;
	h.DrawSpanMaskedTranslucent = R_DrawSpanMaskedTranslucent;
	h.DrawSpanAddClamp = R_DrawSpanAddClamp;
	h.DrawSpanMaskedAddClamp = R_DrawSpanMaskedAddClamp;
	h.FillSpan = R_FillSpan;
	h.DrawColoredSpan = R_DrawColoredSpan;
	h.DrawTiltedSpan = R_DrawTiltedSpan;
	h.dc_dest = &drawerargs::dc_dest;
	h.dc_count = &drawerargs::dc_count;
	// Unlike the fields above, these take no &, so the table holds dc_wall_source's own value and
	// reaches its elements through it.
	h.dc_wall_source = drawerargs::dc_wall_source;
	h.dc_wall_source2 = drawerargs::dc_wall_source2;
	h.dc_wall_iscale = drawerargs::dc_wall_iscale;
	h.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	h.dc_wall_sourceheight = drawerargs::dc_wall_sourceheight;
	h.dc_texturemid = &drawerargs::dc_texturemid;
	h.DrawSingleSkyCol1 = R_DrawSingleSkyCol1;
	h.DrawSingleSkyCol4 = R_DrawSingleSkyCol4;
	h.DrawDoubleSkyCol1 = R_DrawDoubleSkyCol1;
	h.DrawDoubleSkyCol4 = R_DrawDoubleSkyCol4;
	return true;
}();

} // namespace
