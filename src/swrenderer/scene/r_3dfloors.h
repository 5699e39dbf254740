#pragma once
// The 3D-floor state of a pass: the sorted list of the surface heights in
// view, the copies of the column clips taken when a 3D floor is first met,
// the skybox levels that portal and skybox passes enter and leave, and the
// pass globals the wall, plane and sprite code read.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"

struct F3DFloor;
struct sector_t;
struct secplane_t;

// One surface height, in a list ordered by ascending height.
struct HeightLevel
{
	double height;
	HeightLevel *prev;
	HeightLevel *next;
};

// The lowest record (head), the highest (tail), and the count minus 1
// (-1 for an empty list).
extern HeightLevel *height_top;
extern HeightLevel *height_cur;
extern int height_max;

// The clips of one pass where a 3D floor was first met.
struct ClipStack
{
	int16_t floorclip[5760];
	int16_t ceilingclip[5760];
	F3DFloor *ffloor;
	ClipStack *next;
};

extern ClipStack *clip_top;
extern ClipStack *clip_cur;

// The height list of an outer pass while an inner one is drawn.
struct HeightStack
{
	HeightLevel *height_top;
	HeightLevel *height_cur;
	int height_max;
};

extern TArray<HeightStack> toplist;
// Portal and skybox passes entered and not yet left.
extern int CurrentSkybox;

// Bits during the walk: 0x1 a 3D floor's top drawn as a floor, 0x2 its
// bottom drawn as a ceiling, 0x4 the sides of a back sector's 3D floor, with
// 0x8 (its top at or below the front floor) and 0x10 (its bottom at or above
// the front ceiling). During the masked pass: the slice bits.
extern int fake3D;
// A 3D-floor height lies in view.
extern int fakeActive;
// The 3D floor of the current 3D-floor pass, null otherwise.
extern F3DFloor *fakeFloor;
// Its opacity, 16.16.
extern int fakeAlpha;
// The slice the masked pass draws: world heights.
extern double sclipTop;
extern double sclipBottom;

EXTERN_CVAR(Int, r_3dfloors)

// Adds the plane's height at the eye when it lies inside the sector's space
// at its centre spot.
void R_3D_AddHeight(secplane_t *add, sector_t *sec);
void R_3D_DeleteHeights();
// Copies the column clips for fakeFloor and points its saved clips at them.
void R_3D_NewClip();
// Frees the clip copies; their 3D floors' saved clips become null.
void R_3D_ResetClip();
// Saves the height list and starts an empty one for an inner pass.
void R_3D_EnterSkybox();
// Returns to the saved list; with none saved the list stays empty and the
// depth still goes down.
void R_3D_LeaveSkybox();
