// Drawing the visplanes of a pass: flat planes as spans with an affine step
// per span, sloped planes (and all planes with tilt on) through three
// texture-space vectors the sloped-span drawer evaluates per pixel, the
// flat-colour mode, and the translucent 3D-floor planes of the masked pass.

#include "swrenderer/scene/r_plane.h"

#include <cmath>

#include "core/calltrace.h"
#include "core/i_error.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_skyplane.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/r_sky.h"
#include "video/v_video.h"

using swrenderer::spanend;

// With tilt on, R_DrawSinglePlane sends flat planes down the sloped path as well, through the
// per-pixel drawer.
CVAR(Bool, tilt, false, 0)

double planedistance;
// spanxbase and spanybase start at the plane's right edge in R_DrawNormalPlane; R_MapVisPlane
// subtracts the steps once per column as it walks left, so each span sees the factors of its start
// column.
double spanxbase, spanybase, spanxstep, spanystep;
// The view origin in the texture's fixed point, added to every span's starting fraction.
int pviewx, pviewy;
bool plane_shade;
int planeshade;
double GlobVis;
TVector3<float> plane_sz, plane_su, plane_sv;
float planelightfloat;

namespace
{

// With no span drawer set, R_DrawSinglePlane returns before touching any drawer state.
bool PlaneDrawersPresent()
{
	return ViewImports.Plane.spanfunc != nullptr;
}

// The scene passes and the planes of this pass (not a 3D-floor plane).
bool PlaneOfThisPass(const visplane_s *pl)
{
	return pl->portalUniq == CurrentPortalUniq && pl->skyboxDepth == CurrentSkybox;
}

// The light of a plane that does not shade with distance: a fixed light
// level or a fixed colormap; false when it shades.
bool PlaneFixedLight()
{
	// The level's high byte becomes a 16.16 shade: fixedlightlev 0x2000 gives (0x20) << 16 =
	// 0x200000.
	if (fixedlightlev >= 0)
	{
		ViewImports.Plane.SetDSColorMapLight(basecolormap, 0, (fixedlightlev >> 8) << 16);
		return true;
	}
	if (fixedcolormap != nullptr)
	{
		ViewImports.Plane.SetDSColorMapLightFixed(fixedcolormap, 0, 0);
		return true;
	}
	return false;
}

void PlaneSelectSpanDrawer(int alpha, bool additive, bool masked)
{
	const FPlaneImports &h = ViewImports.Plane;
	// While the fill drawer is selected (flat-colour mode), the chosen drawer and its blend tables
	// stay as they are.
	if (*h.spanfunc == h.FillSpan)
		return;
	// alpha >> 10 maps 0..0x10000 onto 0..64; alpha 0x8000 picks entry 32 for both source and
	// destination. Additive keeps the destination at the full 64.
	const bool translucent = alpha < 0x10000 && !additive;
	if (masked)
		*h.spanfunc = translucent ? h.DrawSpanMaskedTranslucent : additive ? h.DrawSpanMaskedAddClamp : h.DrawSpanMasked;
	else
		*h.spanfunc = translucent ? h.DrawSpanTranslucent : additive ? h.DrawSpanAddClamp : h.DrawSpan;
	if (translucent)
	{
		*h.dc_srcblend = Col2RGB8[alpha >> 10];
		*h.dc_destblend = Col2RGB8[(0x10000 - alpha) >> 10];
	}
	else if (additive)
	{
		*h.dc_srcblend = Col2RGB8_LessPrecision[std::min(alpha, 0x10000) >> 10];
		*h.dc_destblend = Col2RGB8_LessPrecision[64];
	}
}

DVector3 PlaneCross(const DVector3 &a, const DVector3 &b)
{
	return DVector3(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}

// A value in fixed point with 32 - bits fraction bits.
int32_t PlaneFixed(double value, int bits)
{
	// Shifts by 32 - bits before rounding: with bits 6, value 1.5 becomes 1.5 * 2^26.
	return R_FixedRound(std::ldexp(value, 32 - bits));
}

} // namespace

int R_DrawPlanes()
{
	CallTrace.Note("R_DrawPlanes");
	// Restarts the flat-colour sequence each pass; r_drawflat adds 4 per plane, so neighbouring
	// planes get different colours.
	if (ViewImports.Plane.ds_color != nullptr)
		*ViewImports.Plane.ds_color = 3;
	int count = 0;
	for (int i = 0; i < PORTAL_BUCKET; i++)
	{
		for (visplane_s *pl = PlaneBuckets[i]; pl != nullptr; pl = pl->next)
		{
			// Planes of other passes and 3D-floor planes (negative sky) are left for
			// R_DrawHeightPlanes; only the planes drawn here are counted.
			if (!PlaneOfThisPass(pl) || pl->sky < 0)
				continue;
			count++;
			R_DrawSinglePlane(pl, 0x10000, false, false);
		}
	}
	return count;
}

void R_DrawSinglePlane(visplane_s *pl, int alpha, bool additive, bool masked)
{
	// left >= right means no column was ever marked, so the plane is empty.
	if (pl->left >= pl->right || !PlaneDrawersPresent())
		return;

	if (r_drawflat)
	{
		*ViewImports.Plane.ds_color += 4;
		R_MapVisPlane(pl, R_MapColoredPlane);
	}
	else if (pl->picnum == skyflatnum)
	{
		R_DrawSkyPlane(pl);
	}
	else
	{
		FTexture *tex = TexMan(pl->picnum, true);
		// A texture without pixels has nothing to draw either.
		if (tex == nullptr || tex->UseType == TEXUSE_Null || tex->Width == 0 || tex->Height == 0)
			return;
		// The opaque pass always draws at full alpha; the masked or additive path keeps masking
		// only when the texture itself is masked.
		if (!masked && !additive)
		{
			alpha = 0x10000;
		}
		else
		{
			masked = masked && tex->Masked;
		}
		ViewImports.Plane.SetupSpanBits(tex);
		const double xscale = pl->xform.xScale * tex->ScaleX;
		const double yscale = pl->xform.yScale * tex->ScaleY;
		ViewImports.Plane.SetSpanSource(tex);
		basecolormap = pl->colormap;
		// Lower light gives a larger shade: light 128 gives 116 * 16384 = 0x1D0000.
		planeshade = (244 - pl->light) * 16384;
		// A normal with no X or Y part is horizontal, which the affine span drawer can handle.
		if (pl->height.normal.X == 0 && pl->height.normal.Y == 0 && !tilt)
			R_DrawNormalPlane(pl, xscale, yscale, alpha, additive, masked);
		else
			R_DrawTiltedPlane(pl, xscale, yscale, alpha, additive, masked);
	}
	// Runs once per drawn plane, so a long plane list does not hold up the network.
	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}

void R_DrawNormalPlane(visplane_s *pl, double xscale, double yscale, int alpha, bool additive, bool masked)
{
	// A zero or negative alpha leaves nothing to draw.
	if (alpha <= 0)
		return;
	const int xbits = *ViewImports.Plane.ds_xbits;
	const int ybits = *ViewImports.Plane.ds_ybits;
	const int64_t xs = PlaneFixed(xscale, xbits);
	const int64_t ys = PlaneFixed(yscale, ybits);

	const FTransform &xf = pl->xform;
	const double a = (xf.Angle + xf.baseAngle) * (M_PI / 180);
	double px, py;
	// Rotates the view position into the texture's frame; with no rotation only the Y axis flips.
	if (a != 0)
	{
		const double ca = std::cos(a), sa = std::sin(a);
		px = xf.xOffset + ca * ViewPos.X - sa * ViewPos.Y;
		py = xf.yOffset + xf.baseyOffset - (sa * ViewPos.X + ca * ViewPos.Y);
	}
	else
	{
		px = xf.xOffset + ViewPos.X;
		py = xf.yOffset - ViewPos.Y;
	}
	// The product is kept modulo 2^32 after the shift, so the offset wraps around the texture.
	pviewx = int32_t(uint32_t(uint64_t(xs * R_FixedRound(px * 65536)) >> 16));
	pviewy = int32_t(uint32_t(uint64_t(ys * R_FixedRound(py * 65536)) >> 16));

	// The texture-space direction of one screen column, divided by the focal length; a mirror
	// reverses it.
	const double a2 = a + (ViewAngle.Degrees - 90) * (M_PI / 180);
	double xstep = std::cos(a2) / FocalLengthX;
	double ystep = -std::sin(a2) / FocalLengthX;
	if (MirrorFlags & 1)
	{
		xstep = -xstep;
		ystep = -ystep;
	}

	const double a3 = a2 + M_PI / 2;
	const double ca3 = std::cos(a3), sa3 = std::sin(a3);
	const double c = centerx;
	// The factors at the two edge columns; dividing their difference by the width (nonzero, since
	// empty planes returned earlier) gives the per-column step R_MapVisPlane applies.
	const double rightx = xscale * (ca3 + xstep * (pl->right - c - 0.5));
	const double righty = yscale * (ystep * (pl->right - c - 0.5) - sa3);
	const double leftx = xscale * (ca3 + xstep * (pl->left - c - 0.5));
	const double lefty = yscale * (ystep * (pl->left - c - 0.5) - sa3);
	spanxbase = rightx;
	spanybase = righty;
	spanxstep = (rightx - leftx) / (pl->right - pl->left);
	spanystep = (righty - lefty) / (pl->right - pl->left);

	// Vertical distance from the eye to the plane: a plane at 64 seen from Z 41 gives 23.
	planedistance = std::fabs(pl->height.D * pl->height.negiC - ViewPos.Z);
	GlobVis = r_FloorVisibility / planedistance;

	plane_shade = !PlaneFixedLight();
	PlaneSelectSpanDrawer(alpha, additive, masked);
	R_MapVisPlane(pl, R_MapPlane);
}

void R_MapPlane(int y, int x1)
{
	const FPlaneImports &h = ViewImports.Plane;
	// spanend holds the span's last column; a span outside the view is a fatal error, not a clip.
	const int x2 = spanend[y];
	if (x2 < x1 || x1 < 0 || x2 >= viewwidth || unsigned(y) >= unsigned(viewheight))
		I_FatalError("R_MapPlane: %i, %i at %i", x1, x2, y);

	// yslope turns the row into a distance along the floor, which scales both step and start.
	const double distance = yslope[y] * planedistance;
	const int xbits = *h.ds_xbits, ybits = *h.ds_ybits;
	// A texture with zero bits in an axis has one texel there, so its step and fraction are zero.
	if (xbits != 0)
	{
		*h.ds_xstep = uint32_t(PlaneFixed(distance * spanxstep, xbits));
		*h.ds_xfrac = uint32_t(PlaneFixed(distance * spanxbase, xbits)) + uint32_t(pviewx);
	}
	else
	{
		*h.ds_xstep = 0;
		*h.ds_xfrac = 0;
	}
	if (ybits != 0)
	{
		*h.ds_ystep = uint32_t(PlaneFixed(distance * spanystep, ybits));
		*h.ds_yfrac = uint32_t(PlaneFixed(distance * spanybase, ybits)) + uint32_t(pviewy);
	}
	else
	{
		*h.ds_ystep = 0;
		*h.ds_yfrac = 0;
	}
	// Light falls off with the row's distance from the centre row.
	if (plane_shade)
		h.SetDSColorMapLight(basecolormap, float(GlobVis * std::fabs(CenterY - y)), planeshade);
	*h.ds_y = y;
	*h.ds_x1 = x1;
	*h.ds_x2 = x2;
	(*h.spanfunc)();
}

void R_DrawTiltedPlane(visplane_s *pl, double xscale, double yscale, int alpha, bool, bool)
{
	if (alpha <= 0)
		return;
	const int xbits = *ViewImports.Plane.ds_xbits;
	const int ybits = *ViewImports.Plane.ds_ybits;
	// lx and ly scale the texture relative to a 64-unit texture; sx and sy are the world lengths
	// of one texture axis.
	const double lx = std::ldexp(xscale, 6 - xbits);
	const double ly = std::ldexp(yscale, 6 - ybits);
	const double sx = 64 / lx;
	const double sy = 64 / ly;

	const FTransform &xf = pl->xform;
	pviewx = PlaneFixed(xf.xOffset * xf.xScale, xbits);
	pviewy = PlaneFixed(xf.yOffset * xf.yScale, ybits);

	const secplane_t &h = pl->height;
	const double pa = (xf.Angle + xf.baseAngle) * (M_PI / 180);
	const double zv = h.ZatPoint(ViewPos.X, ViewPos.Y);

	const double ang = 1.5 * M_PI - ViewAngle.Radians();
	const double ca = std::cos(ang), sa = std::sin(ang);
	// The view position in the rotated frame, with the plane's height at the map origin relative
	// to the eye.
	const DVector3 p(ViewPos.X * ca - ViewPos.Y * sa, h.ZatPoint(0, 0) - ViewPos.Z, ViewPos.X * sa + ViewPos.Y * ca);

	const double b = ang - M_PI / 2 - pa;
	const double cb = std::cos(b), sb = std::sin(b);
	const double cpa = std::cos(pa), spa = std::sin(pa);
	// m and n are the texture axes in that frame; their middle parts are the slope's height change
	// along each axis.
	const DVector3 m(sy * cb, h.ZatPoint(ViewPos.X + sy * spa, ViewPos.Y + sy * cpa) - zv, sy * sb);
	const DVector3 n(sx * sb, -(h.ZatPoint(ViewPos.X - sx * cpa, ViewPos.Y + sx * spa) - zv), -sx * cb);

	// The cross products give numerator and denominator vectors that the sloped drawer divides per
	// pixel to find u and v.
	DVector3 su = PlaneCross(p, m);
	DVector3 sv = PlaneCross(p, n);
	DVector3 sz = PlaneCross(m, n);
	for (DVector3 *v : {&su, &sv, &sz})
	{
		v->Z *= FocalLengthX;
		v->Y *= IYaspectMul;
	}
	su *= 4294967296.0;
	sv *= 4294967296.0;
	if (MirrorFlags & 1)
	{
		su.X = -su.X;
		sv.X = -sv.X;
		sz.X = -sz.X;
	}
	// Light depends on the height of the plane under the eye; floors (normal Z > 0) flip the sign.
	planelightfloat = float(r_TiltVisibility * lx * ly / std::fabs(zv - ViewPos.Z) / 65536.0);
	if (h.normal.Z > 0)
		planelightfloat = -planelightfloat;

	if (!PlaneFixedLight())
	{
		ViewImports.Plane.SetDSColorMapLight(basecolormap, 0, 0);
		plane_shade = true;
	}
	else
	{
		plane_shade = false;
	}
	if (ybits == 0)
		sv = DVector3(0, 0, 0);
	if (xbits == 0)
		su = DVector3(0, 0, 0);
	plane_sz = TVector3<float>(float(sz.X), float(sz.Y), float(sz.Z));
	plane_su = TVector3<float>(float(su.X), float(su.Y), float(su.Z));
	plane_sv = TVector3<float>(float(sv.X), float(sv.Y), float(sv.Z));
	R_MapVisPlane(pl, R_MapTiltedPlane);
}

void R_MapTiltedPlane(int y, int x1)
{
	ViewImports.Plane.DrawTiltedSpan(y, x1, spanend[y], plane_sz, plane_su, plane_sv, plane_shade, planeshade,
	                          planelightfloat, pviewx, pviewy);
}

void R_MapColoredPlane(int y, int x1)
{
	ViewImports.Plane.DrawColoredSpan(y, x1, spanend[y]);
}

void R_DrawHeightPlanes(double height)
{
	if (ViewImports.Plane.ds_color != nullptr)
		*ViewImports.Plane.ds_color = 3;
	// Each 3D-floor plane carries the view it was found in, so the current view is restored
	// afterwards.
	const DVector3 savedPos = ViewPos;
	const DAngle savedAngle = ViewAngle;
	for (int i = 0; i < PORTAL_BUCKET; i++)
	{
		for (visplane_s *pl = PlaneBuckets[i]; pl != nullptr; pl = pl->next)
		{
			if (!PlaneOfThisPass(pl) || pl->sky >= 0 || pl->height.D * pl->height.negiC != height)
				continue;
			ViewPos = pl->viewpos;
			ViewAngle = DAngle(pl->viewangle);
			MirrorFlags = int16_t(pl->mirrorFlags);
			// R_FindPlane stored the 16.16 alpha in sky's low 31 bits; masking off the top bit
			// recovers it.
			R_DrawSinglePlane(pl, pl->sky & 0x7fffffff, pl->additive, true);
		}
	}
	ViewPos = savedPos;
	ViewAngle = savedAngle;
}
