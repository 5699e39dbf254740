#pragma once
// 3D floors: slabs inside a target sector whose surfaces are the planes of
// a control sector elsewhere in the map, made at level start from their
// control lines; the per-sector sorted list of them and the light bands
// they cast, and what movement asks about them.

#include <cstdint>

#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "textures/textures.h"

// The flag word of a 3D floor. The values are what "dump3df" prints and what
// the renderer, the sight check and the ray trace test.
constexpr uint32_t F3D_EXISTS = 0x1;
constexpr uint32_t F3D_SOLID = 0x2;
constexpr uint32_t F3D_DRAWSIDES = 0x4;
constexpr uint32_t F3D_DRAWPLANES = 0x8;
constexpr uint32_t F3D_LIQUID = 0x10;
constexpr uint32_t F3D_NOLIGHT = 0x20;
constexpr uint32_t F3D_BOTHFACES = 0x200;
constexpr uint32_t F3D_TRANSLUCENT = 0x800;
constexpr uint32_t F3D_FOGVOLUME = 0x1000;
constexpr uint32_t F3D_FLIPPLANES = 0x2000;
constexpr uint32_t F3D_INNERSIDES = 0x4000;
constexpr uint32_t F3D_LIGHTBELOW = 0x10000;
constexpr uint32_t F3D_SIDEUPPER = 0x20000;
constexpr uint32_t F3D_SIDELOWER = 0x40000;
constexpr uint32_t F3D_CEILINGBOTTOM = 0x80000;
constexpr uint32_t F3D_TARGETFLOOR = 0x200000;
constexpr uint32_t F3D_UPSIDEDOWN = 0x400000;
constexpr uint32_t F3D_DYNAMIC = 0x800000;
constexpr uint32_t F3D_SPLIT = 0x1000000;
constexpr uint32_t F3D_SEETHROUGH = 0x2000000;
constexpr uint32_t F3D_SHOTPASS = 0x4000000;
constexpr uint32_t F3D_WALLFOG = 0x8000000;
constexpr uint32_t F3D_ADDITIVE = 0x10000000;
constexpr uint32_t F3D_FILLBELOW = 0x20000000;
constexpr uint32_t F3D_INSIDE = 0x40000000;
constexpr uint32_t F3D_RESETLIGHT = 0x80000000;

class AActor;
struct FDynamicColormap;
struct FLineOpening;

// One 3D floor inside one target sector; the target's list owns it.
struct F3DFloor
{
	// One surface: a plane of the model sector (or the target's floor) with
	// the model's texture and special colour for it.
	struct planeref
	{
		secplane_t *plane = nullptr;
		FTextureID *texture = nullptr;
		sector_t *model = nullptr;
		uint32_t *color = nullptr;
		int32_t isCeiling = 0;
		int32_t vertexIndex = -1; // the renderer's
		bool copied = false;      // taken from another floor's surface by a split
	};

	planeref bottom;
	planeref top;
	// The light of the band below the top surface.
	int16_t *topLightLevel = nullptr;
	uint32_t flags = 0;
	line_t *master = nullptr;
	sector_t *model = nullptr;
	sector_t *target = nullptr;
	int32_t lastLight = 0; // the renderer's
	// 0 (unseen) to 255 (opaque); 65536 for a sloped floor.
	int32_t alpha = 0;
	// The renderer's saved clip arrays and frame stamp; zero at creation.
	int16_t *floorClip = nullptr;
	int16_t *ceilingClip = nullptr;
	int32_t validCount = 0;

	FDynamicColormap *GetColormap() const;
	uint32_t GetBlend() const;
	void UpdateColormap(FDynamicColormap *&map) const;
};

// Creates every 3D floor of a new level from its control lines, then sorts
// and splits each sector's list and builds its light bands.
void P_Spawn3DFloors();

// Re-sorts and re-splits the sector's 3D floors and rebuilds its light bands,
// after a plane moved or a level was restored.
void P_Recalculate3DFloors(sector_t *sector);
// Every sector holding floors made from this control sector, then the sector
// itself.
void P_RecalculateAttached3DFloors(sector_t *sector);

// Refresh the colours of the light bands after a sector's light colour or
// fade changed; the second does the sectors holding its floors first.
void P_RecalculateLights(sector_t *sector);
void P_RecalculateAttachedLights(sector_t *sector);

// The light band lighting the plane; underside looks just below it. Only
// for a sector with 3D floors: its light list is never empty.
lightentry_t *P_GetPlaneLight(sector_t *sector, const secplane_t *plane, bool underside);

// Whether the sector holds any 3D floor.
bool P_Has3DFloors(const sector_t *sector);

// Narrows an opening already measured for the line at (x, y) by the solid 3D
// floors of both its sectors; restrict keeps a floor above the actor's feet
// from becoming the bottom. The range is left as it was.
void P_LineOpening_XFloors(FLineOpening &open, AActor *thing, const line_t *linedef, double x, double y,
    bool restrict = false);

// The floor plane through pos: the top of a solid 3D floor exactly at pos.z,
// else the sector's own floor.
secplane_t P_FindFloorPlane(sector_t *sector, const DVector3 &pos);

// The solid 3D floor next above or below pos in the sector's list, -1 for
// none; cmpz holds the last height compared.
int P_Find3DFloor(sector_t *sector, const DVector3 &pos, bool above, bool floor, double &cmpz);

// Run the sector actions of a control sector whose solid floor's top
// (bottom) the actor reached at z; true when one ran.
bool P_CheckFor3DFloorHit(AActor *mo, double z);
bool P_CheckFor3DCeilingHit(AActor *mo, double z);
