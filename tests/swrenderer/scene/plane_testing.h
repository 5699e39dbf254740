/*
 * Snapshots every global the visplane code reads or writes, and builds a small test view and flat
 * planes. PlaneStateGuard copies those globals in its constructor and writes them back in its
 * destructor, so a test that makes one before calling PlaneSetView gets its view undone on exit.
 * PlaneSetView fills only the view sizes, centre and aspect values, then lets R_InitTextureMapping
 * and R_SetupFreelook derive the rest. PlaneAt gives the level plane a floor or ceiling test hands
 * to the plane calls.
 */
#pragma once
// The state the visplane code reads and writes, kept and put back around
// each plane test, and a small view set up from its size alone: a 90-degree
// field of view, square pixels, the horizon in the middle.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_skyplane.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"

// Not copyable; the one instance holds the only snapshot and restores it once, when it is
// destroyed.
class PlaneStateGuard
{
public:
	PlaneStateGuard()
	    : Width(viewwidth), Height(viewheight), CX(centerx), CY(centery), WY(viewwindowy), CenterXv(CenterX),
	      CenterYv(CenterY), FocalX(FocalLengthX), FocalY(FocalLengthY), Yaspect(YaspectMul), IYaspect(IYaspectMul),
	      Tangent(FocalTangent), InvZ(InvZtoScale), Pos(ViewPos), Angle(ViewAngle), Camera(camera), Sector(viewsector),
	      ToCanvas(bRenderingToCanvas), Con(ConBottom), Active(viewactive), Colormap(fixedcolormap),
	      LightLev(fixedlightlev), Base(basecolormap), Mirror(MirrorFlags), Uniq(CurrentPortalUniq),
	      Skybox(CurrentSkybox), Fake(fake3D), FakeAlphaV(fakeAlpha), FakeActiveV(fakeActive),
	      StackPos(stacked_viewpos), StackAngle(stacked_angle), StackLight(stacked_extralight),
	      StackVis(stacked_visibility), Extra(extralight), SkyFlat(skyflatnum), Sky1(sky1texture),
	      Sky2(sky2texture), Sky1cyl(sky1cyl), Sky2cyl(sky2cyl), Sky1pos(sky1pos), Sky2pos(sky2pos),
	      SkyMid(skytexturemid), SkyScale(skyscale), SkyIScale(skyiscale), SkyStretch(skystretch),
	      SkyMode(r_skymode), Tilt(tilt), Flat(r_drawflat), Skyboxes(r_skyboxes), LevelFlags(level.flags),
	      Hooks(ViewImports.Scene), Visibility(R_GetVisibility()), FloorVis(r_FloorVisibility),
	      TiltVis(r_TiltVisibility), Span(swrenderer::spanfunc)
	{
		// The angle and slope tables are arrays, not single values, so they are copied out whole
		// here and back at the end; xtoviewangle takes MAXWIDTH + 1 entries, yslope MAXHEIGHT.
		xtoview.assign(xtoviewangle, xtoviewangle + MAXWIDTH + 1);
		slopes.assign(yslope, yslope + MAXHEIGHT);
		// Hooks already holds the original scene imports, so nulling NetUpdate here lasts only
		// until the destructor puts Hooks back.
		ViewImports.Scene.NetUpdate = nullptr;
		// Starts each test with an empty plane list, whatever an earlier test left.
		R_ClearPlanes(true);
	}

	~PlaneStateGuard()
	{
		// Planes are cleared while the test's view sizes are still in place, before any of them is
		// put back.
		R_ClearPlanes(true);
		viewwidth = Width;
		viewheight = Height;
		centerx = CX;
		centery = CY;
		viewwindowy = WY;
		CenterX = CenterXv;
		CenterY = CenterYv;
		FocalLengthX = FocalX;
		FocalLengthY = FocalY;
		YaspectMul = Yaspect;
		IYaspectMul = IYaspect;
		FocalTangent = Tangent;
		InvZtoScale = InvZ;
		ViewPos = Pos;
		ViewAngle = Angle;
		camera = Camera;
		viewsector = Sector;
		bRenderingToCanvas = ToCanvas;
		ConBottom = Con;
		viewactive = Active;
		fixedcolormap = Colormap;
		fixedlightlev = LightLev;
		basecolormap = Base;
		MirrorFlags = Mirror;
		CurrentPortalUniq = Uniq;
		CurrentSkybox = Skybox;
		fake3D = Fake;
		fakeAlpha = FakeAlphaV;
		fakeActive = FakeActiveV;
		stacked_viewpos = StackPos;
		stacked_angle = StackAngle;
		stacked_extralight = StackLight;
		stacked_visibility = StackVis;
		extralight = Extra;
		skyflatnum = SkyFlat;
		sky1texture = Sky1;
		sky2texture = Sky2;
		sky1cyl = Sky1cyl;
		sky2cyl = Sky2cyl;
		sky1pos = Sky1pos;
		sky2pos = Sky2pos;
		skytexturemid = SkyMid;
		skyscale = SkyScale;
		skyiscale = SkyIScale;
		skystretch = SkyStretch;
		r_skymode = SkyMode;
		tilt = Tilt;
		r_drawflat = Flat;
		r_skyboxes = Skyboxes;
		level.flags = LevelFlags;
		ViewImports.Scene = Hooks;
		// Visibility goes back through its setter, the same way it was read through
		// R_GetVisibility.
		R_SetVisibility(Visibility);
		r_FloorVisibility = FloorVis;
		r_TiltVisibility = TiltVis;
		swrenderer::spanfunc = Span;
		std::copy(xtoview.begin(), xtoview.end(), xtoviewangle);
		std::copy(slopes.begin(), slopes.end(), yslope);
	}

	// A copy would restore the same snapshot a second time, over whatever changed in between.
	PlaneStateGuard(const PlaneStateGuard &) = delete;
	PlaneStateGuard &operator=(const PlaneStateGuard &) = delete;

private:
	int Width, Height, CX, CY, WY;
	double CenterXv, CenterYv, FocalX, FocalY, Yaspect, IYaspect, Tangent, InvZ;
	DVector3 Pos;
	DAngle Angle;
	AActor *Camera;
	sector_t *Sector;
	bool ToCanvas;
	int Con;
	bool Active;
	uint8_t *Colormap;
	int LightLev;
	FDynamicColormap *Base;
	int16_t Mirror;
	int Uniq, Skybox, Fake, FakeAlphaV, FakeActiveV;
	DVector3 StackPos;
	DAngle StackAngle;
	int StackLight;
	double StackVis;
	int Extra;
	FTextureID SkyFlat, Sky1, Sky2;
	int Sky1cyl, Sky2cyl;
	double Sky1pos, Sky2pos, SkyMid, SkyScale;
	float SkyIScale;
	bool SkyStretch;
	int SkyMode;
	bool Tilt, Flat, Skyboxes;
	uint32_t LevelFlags;
	FSceneImports Hooks;
	double Visibility, FloorVis;
	float TiltVis;
	void (*Span)();
	std::vector<uint32_t> xtoview;
	std::vector<float> slopes;
};

// A view of width x height at 90 degrees, the eye level in the middle row.
inline void PlaneSetView(int width, int height)
{
	viewwidth = width;
	viewheight = height;
	// The integer and double centres differ for odd widths: 321 gives centerx 160 but CenterX
	// 160.5.
	centerx = width / 2;
	CenterX = width / 2.0;
	FocalTangent = 1;
	YaspectMul = 1;
	IYaspectMul = 1;
	camera = nullptr;
	R_InitTextureMapping();
	// FocalLengthY is read only after the mapping call above, so it takes the value that call
	// leaves.
	InvZtoScale = FocalLengthY;
	R_SetupFreelook();
}

// A floor (normal up) or a ceiling (normal down) at height z.
inline secplane_t PlaneAt(double z, bool ceiling = false)
{
	secplane_t p;
	// A floor at 48 is set as (0, 0, 1, -48) and a ceiling at 64 as (0, 0, -1, 64); the normal
	// points into the open space in each case.
	if (ceiling)
		p.set(0, 0, -1, z);
	else
		p.set(0, 0, 1, -z);
	return p;
}
