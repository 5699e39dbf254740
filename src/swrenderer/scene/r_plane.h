#pragma once
// Visplanes: the floors, ceilings and skies a pass collects, column by
// column, and the skybox and stacked-sector portals drawn after them.

#include <cstdint>

#include "core/vectors.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_main.h"
#include "textures/textures.h"

struct FDynamicColormap;
struct FSectorPortal;

// One surface's screen area. Each record is one zero-filled block: the
// record, the spare entry before top, top with MAXWIDTH + 2 entries and
// bottom with MAXWIDTH entries after it.
struct visplane_s
{
	visplane_s *next;              // hash chain or free list
	FDynamicColormap *colormap;    // basecolormap at creation
	FSectorPortal *portal;         // null for ordinary planes
	FTransform xform;
	secplane_t height;
	FTextureID picnum;
	int light;
	int left;                      // first covered column
	int right;                     // end of the covered columns
	// 0 ordinary; for skies the selector (0, 0x40000000, 0x40000000 | line
	// + 1); for 3D-floor planes 0x80000000 | 16.16 alpha.
	int sky;
	int extralight;
	double visibility;
	DVector3 viewpos;
	double viewangle;              // degrees
	int alpha;                     // 16.16, 0x10000 opaque
	bool additive;
	int skyboxDepth;
	int portalUniq;
	int mirrorFlags;
	uint16_t *bottom;              // per column: end row (exclusive)
	uint16_t pad;                  // the spare entry before top
	uint16_t top[MAXWIDTH + 2];    // per column: first row; 0x7fff unused
};

// Bucket of every plane that has a portal to render.
constexpr int PORTAL_BUCKET = 128;
constexpr int MAXVISPLANEBUCKETS = 129;
// A column a plane does not cover.
constexpr uint16_t VISPLANE_UNUSED = 0x7fff;

extern visplane_s *PlaneBuckets[MAXVISPLANEBUCKETS];
extern visplane_s *FreePlaneList;
extern visplane_s **FreePlaneListTail;

// The planes of the current subsector's floor and ceiling, null when not
// seen.
extern visplane_s *floorplane;
extern visplane_s *ceilingplane;

// A skybox pass is being drawn inside a line portal's pass.
extern bool CurrentPortalInSkybox;

// Span state of the plane being mapped: the texture factors at the current
// column and their change per column, the origin offsets, the light.
extern double planedistance;
extern double spanxbase, spanybase, spanxstep, spanystep;
extern int pviewx, pviewy;
extern bool plane_shade;
extern int planeshade;
extern double GlobVis;
extern TVector3<float> plane_sz, plane_su, plane_sv;
extern float planelightfloat;

EXTERN_CVAR(Bool, tilt)

// The bucket of an ordinary plane.
unsigned R_PlaneHash(FTextureID picnum, int lightlevel, const secplane_t &height);

void R_InitPlanes();
void R_DeinitPlanes();
// Frees the pooled visplanes; always true.
bool R_PlaneInitData();
// Empties the plane lists; fullclear also resets the per-column clips.
void R_ClearPlanes(bool fullclear);
// A plane for these values: a matching one of this pass or a new empty one.
visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha, bool additive,
                        const FTransform &xform, int sky, FSectorPortal *portal);
// pl, or a copy of it, covering columns start .. stop - 1.
visplane_s *R_CheckPlane(visplane_s *pl, int start, int stop);
// Hands every horizontal span of the plane to mapfunc(y, x1); the span ends
// at spanend[y].
void R_MapVisPlane(visplane_s *pl, void (*mapfunc)(int y, int x1));
namespace swrenderer
{
// Per row: the last column of the span open on that row while a plane (or a
// 2D polygon, or a fog boundary) is mapped. Owned here; the drawers declare
// it too for the 2D fill.
extern int16_t spanend[MAXHEIGHT];
} // namespace swrenderer

// Draws the planes of the current pass; how many qualified.
int R_DrawPlanes();
void R_DrawSinglePlane(visplane_s *pl, int alpha, bool additive, bool masked);
void R_DrawNormalPlane(visplane_s *pl, double xscale, double yscale, int alpha, bool additive, bool masked);
void R_DrawTiltedPlane(visplane_s *pl, double xscale, double yscale, int alpha, bool additive, bool masked);
// The translucent 3D-floor planes at that height, from the masked pass.
void R_DrawHeightPlanes(double height);
void R_MapPlane(int y, int x1);
void R_MapTiltedPlane(int y, int x1);
void R_MapColoredPlane(int y, int x1);

void R_DrawPortals();
