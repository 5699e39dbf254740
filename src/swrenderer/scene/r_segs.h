#pragma once
// The wall code's pools and clip arrays: the draw segments and openings
// that grow during a frame, and the per-column clip of the current pass.

#include <cstddef>
#include <cstdint>

#include "core/tarray.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"

struct secplane_t;

// One stored column range of a wall, for the masked pass and the sprite
// clipping.
struct drawseg_t
{
	seg_t *curline;
	float light, lightStep;
	float iScale, iScaleStep;
	int16_t x1, x2;
	int16_t wallX1, wallX2;
	float depth1, depth2;
	float invDepth1, invDepth2;
	float viewX, viewY;
	float viewDX, viewDY;
	float maskedScaleY;
	uint8_t spriteClip;
	bool fogBoundary;
	uint8_t fakeBoundary;
	int32_t shade;
	int32_t spriteTopClip;
	int32_t spriteBottomClip;
	int32_t maskedColumns;
	int32_t maskedScales;
	int32_t isFake;
	int32_t topClipBackup;
	FWallTmapVals tmap;
	int32_t portalUniq;
};

// Pools of the wall code, grown with realloc and freed at shut-down; null
// until the first view is cleared.
extern drawseg_t *drawsegs;
extern int16_t *openings;
// The capacity of drawsegs, the first record of the current pass and the
// next free one.
extern size_t MaxDrawSegs;
extern drawseg_t *firstdrawseg;
extern drawseg_t *ds_p;
// Indexes of the records with a masked middle texture or a fog boundary,
// and the first of them that belongs to the current pass.
extern TArray<size_t> InterestingDrawsegs;
extern size_t FirstInterestingDrawseg;
// Per column: the last row covered from above and the first row covered
// from below.
extern int16_t ceilingclip[MAXWIDTH];
extern int16_t floorclip[MAXWIDTH];
// Per column of the current seg: the rows where the front ceiling and floor
// and the back ceiling and floor meet it.
extern int16_t walltop[MAXWIDTH];
extern int16_t wallbottom[MAXWIDTH];
extern int16_t wallupper[MAXWIDTH];
extern int16_t walllower[MAXWIDTH];

// Draws columns start .. stop - 1 of the current seg and stores one draw
// segment.
void R_StoreWallRange(int start, int stop);
// The screen rows where the plane meets the wall over its columns; 3 when
// wholly above the view, 12 when wholly below, else 0.
int R_CreateWallSegmentYSloped(int16_t *outbuf, const secplane_t &plane, const FWallCoords *wallc);
