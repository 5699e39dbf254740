#pragma once
// 3D floors: the extra floors and ceilings that control lines put inside a
// sector. Until they are built a sector has none, and they neither narrow a
// line opening nor stand on a middle texture.

#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "textures/textures.h"

// Flags of a 3D floor.
constexpr unsigned F3D_EXISTS = 0x1, F3D_SOLID = 0x2, F3D_DRAWPLANES = 0x8;
constexpr unsigned F3D_RENDERSIDES = 0x4, F3D_RENDERPLANES = F3D_DRAWPLANES, F3D_SWIMMABLE = 0x10,
    F3D_NOSHADE = 0x20, F3D_INVERTSECTOR = 0x400000, F3D_ADDITIVETRANS = 0x10000000, F3D_THISINSIDE = 0x40000000;

class AActor;
struct FLineOpening;

// One 3D floor: the planes bounding it, with the sector whose plane and
// texture each takes.
struct F3DFloor
{
	struct planeref
	{
		secplane_t *plane = nullptr;
		const FTextureID *texture = nullptr;
		sector_t *model = nullptr;
		bool isceiling = false;
	};
	planeref bottom, top;
	unsigned flags = 0;
	// The sector whose planes, textures and light the 3D floor takes, and
	// the control line that made it.
	sector_t *model = nullptr;
	line_t *master = nullptr;
	// How opaque it is drawn, 0 (unseen) to 255; a visible liquid splashes
	// even when it is neither solid nor swimmable.
	int alpha = 0;
	// The renderer's: the walk stamp of the pass that took the clip copies,
	// and the copies of the floor and ceiling clip, null outside that pass.
	int validcount = 0;
	int16_t *floorclip = nullptr;
	int16_t *ceilingclip = nullptr;
};

// The index of the sector's light list entry in force at the plane (its
// height at the sector's centre spot); underside looks just below the plane.
// The list must not be empty.
int P_GetPlaneLight(sector_t *sector, const secplane_t *plane, bool underside);

// Whether the sector holds any 3D floor.
bool P_Has3DFloors(const sector_t *sector);

// Narrows the opening by the 3D floors of the line's two sectors at (x, y);
// restrict keeps a floor the actor stands under from counting.
void P_LineOpening_XFloors(FLineOpening &open, AActor *thing, const line_t *linedef, double x, double y,
    bool restrict);

// Creates the 3D floors of a new level from their control lines.
void P_Spawn3DFloors();

// The hit effects of the 3D floors whose top (bottom) lies at z, for an
// actor landing on (bumping into) them. Until 3D floors exist they are
// recorded in StandInLog and nothing is hit.
bool P_CheckFor3DFloorHit(AActor *mo, double z);
bool P_CheckFor3DCeilingHit(AActor *mo, double z);

// The floor plane passing through pos in the sector: the top of a 3D floor
// there, else the sector's own floor. Until 3D floors exist, always the
// sector's floor.
secplane_t P_FindFloorPlane(sector_t *sector, const DVector3 &pos);

// Refits the 3D floors inside the sector after a control sector's plane
// moved. Until 3D floors are built it is recorded in StandInLog.
void P_Recalculate3DFloors(sector_t *sector);
// Refits the 3D floors of every sector that the control sector's planes
// shape, after one of them moved.
void P_RecalculateAttached3DFloors(sector_t *sector);
