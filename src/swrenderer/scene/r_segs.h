#pragma once
// Wall segments: the per-seg preparation of a wall (textures, texture rows,
// plane marking, light), the drawing of one column range of it, and the
// draw segments and clip arrays it leaves for the planes, the masked pass
// and the portals.

#include <cstddef>
#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"

class FTexture;
struct line_t;
struct secplane_t;
struct seg_t;
struct side_t;

// One stored column range of a wall: what the masked pass needs to clip
// sprites against it and to draw its masked parts. Clips and masked data
// are indexes into openings, which moves when it grows.
struct drawseg_t
{
	seg_t *curline; // null for the closing records of skybox portals
	float light, lightStep;
	float iScale, iScaleStep;
	int16_t x1, x2; // stored columns, x2 exclusive
	int16_t wallX1, wallX2; // the whole wall's columns
	float depth1, depth2;
	float invDepth1, invDepth2;
	float viewX, viewY;
	float viewDX, viewDY;
	float maskedScaleY;
	uint8_t spriteClip; // 1: clips sprites from below, 2: from above
	bool fogBoundary;
	// 1: the back sector's 3D floors show their sides, 2: the front
	// sector's, 4: the side has a middle texture.
	uint8_t fakeBoundary;
	int32_t shade;
	int32_t spriteTopClip, spriteBottomClip;
	// 16.16 columns and float scales, two openings entries per column.
	int32_t maskedColumns, maskedScales;
	int32_t isFake;
	int32_t topClipBackup;
	FWallTmapVals tmap;
	int32_t portalUniq;
};

// The draw segments of the render; they only grow.
extern drawseg_t *drawsegs;
extern size_t MaxDrawSegs;
// The next free record, and the first record of the current pass.
extern drawseg_t *ds_p;
extern drawseg_t *firstdrawseg;
// Indexes of the records with a masked middle texture or a fog boundary.
extern TArray<int> InterestingDrawsegs;
extern size_t FirstInterestingDrawseg;

// The openings pool of clip rows and masked data; records keep indexes.
extern int16_t *openings;
extern size_t maxopenings;
extern size_t lastopening;

// Per column: the clip of the current pass. Rows above ceilingclip and
// from floorclip down are covered.
extern int16_t ceilingclip[MAXWIDTH];
extern int16_t floorclip[MAXWIDTH];
// Per column: rows of the front ceiling and floor lines, of the back
// ceiling and floor lines, the vertical step source and the 16.16 texture
// column (before rw_offset).
extern int16_t walltop[MAXWIDTH];
extern int16_t wallbottom[MAXWIDTH];
extern int16_t wallupper[MAXWIDTH];
extern int16_t walllower[MAXWIDTH];
extern float swall[MAXWIDTH];
extern int32_t lwall[MAXWIDTH];

// The wall being drawn.
extern side_t *sidedef;
extern line_t *linedef;
extern FTexture *toptexture, *midtexture, *bottomtexture;
extern int32_t rw_offset_top, rw_offset_mid, rw_offset_bottom;
extern double rw_texturemid_top, rw_texturemid_mid, rw_texturemid_bottom;
extern double rw_scalex_top, rw_scaley_top;
extern double rw_scalex_mid, rw_scaley_mid;
extern double rw_scalex_bottom, rw_scaley_bottom;
extern double rw_lowerpegz;
extern int32_t rw_offset;
extern FTexture *rw_pic;
extern double lwallscale;
extern float rw_light, rw_lightleft, rw_lightstep;
extern int32_t wallshade;
extern bool markfloor, markceiling, rw_markportal;
extern int rw_firstcol, rw_endcol;

EXTERN_CVAR(Bool, r_fogboundary)
EXTERN_CVAR(Bool, r_drawmirrors)

// Draws columns start .. stop - 1 of the current seg and stores a record.
void R_StoreWallRange(int start, int stop);
// The once-per-seg preparation.
void R_NewWall(bool needlights);
// Draws rw_firstcol .. rw_endcol - 1 of the current wall.
void R_RenderSegLoop();
// Room for one more record at ds_p.
void R_CheckDrawSegs();
// Reserves count entries (rounded up to even) and returns the first index.
size_t R_NewOpening(ptrdiff_t count);
// Rows of a straight edge at heights z1 (left end) and z2 (right end)
// relative to the eye: 3 when entirely above the view, 12 when entirely
// below, else 0.
int R_CreateWallSegmentY(int16_t *outbuf, double z1, double z2, const FWallCoords *wallc);
// The same where the plane meets the wall.
int R_CreateWallSegmentYSloped(int16_t *outbuf, const secplane_t &plane, const FWallCoords *wallc);
// Per-column scale and texture position from WallT.
void PrepWall(float *swall, int32_t *lwall, double walxrepeat, int x1, int x2);
void PrepLWall(int32_t *lwall, double walxrepeat, int x1, int x2);
// Whether the current seg is drawn with a fog boundary.
bool R_WallHasFogBoundary();
