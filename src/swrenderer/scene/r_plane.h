#pragma once
// Visplanes: the floors, ceilings and skies a pass collects, and the
// skybox and stacked-sector portals drawn after them.

#include "textures/textures.h"

struct FSectorPortal;
struct FTransform;
struct secplane_t;
namespace swrenderer
{
struct visplane_s;
}

// The planes of the subsector being walked, null where none is drawn.
extern swrenderer::visplane_s *floorplane;
extern swrenderer::visplane_s *ceilingplane;

// The plane that collects the surface: an existing one that matches, or a
// new empty one.
swrenderer::visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha,
    bool additive, const FTransform &xform, int sky, FSectorPortal *portal);

// A skybox pass is being drawn inside a line portal's pass.
extern bool CurrentPortalInSkybox;

void R_InitPlanes();
void R_DeinitPlanes();
// Frees the pooled visplanes.
void R_PlaneInitData();
// Empties the plane lists; fullclear also resets the per-column clips.
void R_ClearPlanes(bool fullclear);
void R_DrawPlanes();
void R_DrawPortals();
