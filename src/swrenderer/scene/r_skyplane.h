#pragma once
// Sky planes: one or two scrolling sky layers, or a sky taken from a line's
// texture, drawn through the wall scan (segment mode) or the sky column
// drawers (column mode).

#include <cstdint>

#include "console/c_cvars.h"

class FTexture;
struct visplane_s;

// Render skyboxes, stacked sectors and plane portals at all.
EXTERN_CVAR(Bool, r_skyboxes)

void R_DrawSkyPlane(visplane_s *pl);
// Column fetchers for the wall scan: the front layer's column, and the
// front over the back layer where the front is 0.
const uint8_t *R_FrontSkyColumn(FTexture *fronttex, int x);
const uint8_t *R_LayeredSkyColumn(FTexture *fronttex, int x);

// Portal planes rendered this frame.
extern int PortalPlaneCount;
constexpr int MAX_PORTAL_PLANES = 1000;
