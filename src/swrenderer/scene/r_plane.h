#pragma once
// Visplanes: the floors, ceilings and skies a pass collects, and the
// skybox and stacked-sector portals drawn after them.

#include <cstdint>

#include "swrenderer/scene/r_main.h"
#include "textures/textures.h"

struct FSectorPortal;
struct FTransform;
struct secplane_t;

// The screen area one floor, ceiling or sky covers in the current view, by
// column: rows top .. bottom - 1; a top of 0x7fff marks a column it does
// not cover.
struct visplane_s
{
	visplane_s *next = nullptr;
	int32_t left = 0;
	int32_t right = 0;
	uint16_t top[MAXWIDTH + 2] = {};
	uint16_t bottom[MAXWIDTH] = {};
};

// The planes of the current subsector's floor and ceiling, null when not
// seen.
extern visplane_s *floorplane;
extern visplane_s *ceilingplane;

// Makes pl (or a copy of it) cover columns start .. stop - 1; the caller
// uses the plane returned.
visplane_s *R_CheckPlane(visplane_s *pl, int start, int stop);

// The plane that collects the surface: an existing one that matches, or a
// new empty one.
visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha, bool additive,
    const FTransform &xform, int sky, FSectorPortal *portal);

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
