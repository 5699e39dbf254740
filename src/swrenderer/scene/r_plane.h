#pragma once
// Visplanes: the floors, ceilings and skies a pass collects, and the
// skybox and stacked-sector portals drawn after them.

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
