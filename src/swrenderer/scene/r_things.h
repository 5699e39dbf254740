#pragma once
// The things of a pass: the projected records (vissprite_t), their pool and
// the projection of a sector's things (r_things.cpp); the masked pass that
// sorts and draws them, and the masked column shared by sprites and 2D
// pictures (r_drawmasked.cpp).

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/view/r_visstyle.h"
#include "video/r_renderstyle.h"

class AActor;
class FTexture;
struct F3DFloor;
struct drawseg_t;
struct FDynamicColormap;
struct FVoxel;
struct sector_t;

// One projected thing, particle or weapon sprite. Each projector writes the
// fields its kind uses; the others keep what they held, so readers read only
// the fields of their own kind.
struct vissprite_t
{
	int16_t x1;            // first screen column
	int16_t x2;            // end screen column (exclusive)
	float worldPos[3];     // after interpolation; z with the bob offset (voxels: less the floor clip)
	union
	{
		float bottomZ;     // world height of the picture's bottom edge
		int32_t topRow;    // particles: top screen row
	};
	union
	{
		float topZ;        // world height of the picture's top edge
		int32_t bottomRow; // particles: bottom screen row
	};
	double angle;          // degrees: the yaw (voxels: with offset and spin)
	int32_t xScale;        // 16.16 screen columns per texel column
	float yScale;          // screen rows per texel row
	float depth;
	float invDepth;        // 1 / depth; voxels: 128
	float deltaX, deltaY;  // position less the viewpoint's
	uint32_t fillColor;
	double floorClip;      // texture rows for sprites, world units for voxels
	union
	{
		FTexture *picture;
		FVoxel *voxel;     // both null: a particle
	};
	union
	{
		struct
		{
			double textureMid;  // texture row on the view's centre line
			int32_t startFrac;  // 16.16 texture column at x1
			int32_t xStep;      // 16.16 texture columns per screen column
		};
		// Wall sprites: the picture's wall in view space. Its initialiser
		// keeps the records default-constructible although the vectors
		// have constructors.
		FWallCoords wallCoords = {};
		struct
		{
			float viewPos[3];   // voxels: the viewpoint when projected
			float viewAngle;    // degrees
		};
	};
	sector_t *heightSector;
	sector_t *sector;      // null: not drawn
	F3DFloor *fakeFloor;
	F3DFloor *fakeCeiling;
	uint8_t isVoxel : 1;
	uint8_t isWallSprite : 1;
	uint8_t inMirror : 1;
	uint8_t fakeSide;      // 0 between the height sector's planes, 1 below, 2 above
	uint8_t colormapNum;   // light level 0 to 31 of colormap
	int16_t renderFlags;
	uint32_t translation;
	uint8_t *colormap;
	FRenderStyle renderStyle;
	visstyle_t style;
	int32_t portalUniq;
};

// The pool: one record per slot, each allocated on its own so that records
// handed out keep their addresses when the slots grow. firstvissprite is
// the first record of the current portal pass, vissprite_p the next free.
extern vissprite_t **vissprites;
extern vissprite_t **firstvissprite;
extern vissprite_t **vissprite_p;
extern vissprite_t **lastvissprite;
extern int MaxVisSprites;
// A voxel record was made this pass.
extern bool DrewAVoxel;
// 16.16 shade of the sector being walked.
extern int SpriteShadeLevel;
// Squared distance beyond which things are not projected.
extern double sprite_distance_cull;

// The masked pass's sort buffer and the voxel drawing's off-screen buffers,
// which shutdown frees with the pool.
class FCoverageBuffer;
extern vissprite_t **SortedSprites;
extern int SortedSpritesSize;
extern FCoverageBuffer *OffscreenCoverageBuffer;
extern uint8_t *OffscreenColorBuffer;
extern int OffscreenBufferWidth;
extern int OffscreenBufferHeight;

// The next free record, growing the pool when it is full.
vissprite_t *R_NewVisSprite();
// Zero or one record for the thing.
void R_ProjectSprite(AActor *thing, int fakeside, F3DFloor *fakefloor, F3DFloor *fakeceiling, sector_t *current_sector);

EXTERN_CVAR(Float, r_spritedistancecull)

// The screen row of the texture's top, the screen rows per texture row, and
// whether the picture is upside down.
extern double sprtopscreen;
extern double spryscale;
extern bool sprflipvert;
// Per screen column: the first row not drawn below, the first row drawn
// above.
extern int16_t *mfloorclip;
extern int16_t *mceilingclip;
// The picture of the wall sprite being drawn.
extern FTexture *WallSpriteTile;

// Whether a portal or mirror of the pass hides column dc_x of the record
// (the record lies behind the portal's line there); never at a skybox root
// and never for a record without a sector.
bool R_SpriteColumnBehindPortal(const vissprite_t *vis);

// Draws the texture column at 16.16 position column into screen column
// dc_x, between the clip arrays, with the drawer R_SetPatchStyle chose. Only
// the picture's posts unless solid; into the four-column buffer with useRt.
void R_DrawMaskedColumn(FTexture *tex, int column, bool useRt, bool solid = false);

// Full-bright things use the plain full-light table.
EXTERN_CVAR(Bool, r_fullbrightignoresectorcolor)

// The light table of a sprite or voxel record in the colormap, with the
// 16.16 shade level of its sector at its depth; colormapNum, when given,
// gets the light level when diminished light applies. Projection lights
// each record with it, and the masked pass again by the 3D-floor light of
// the slice it draws.
uint8_t *R_SpriteLightTable(vissprite_t *vis, FDynamicColormap *map, bool fullbright, double depth, int shadeLevel,
                            uint8_t *colormapNum);
// Whether the colormap fades towards a colour other than black.
bool R_SpriteColormapFades(const FDynamicColormap *map);

// Projects the things of the sector the walk visits, lit by lightlevel;
// fakeside is where the eye is against the sector's fake planes.
void R_AddSprites(sector_t *sec, int lightlevel, int fakeside);

// The things of a pass: emptied before each walk, freed at shut-down.
void R_ClearSprites();
void R_DeinitSprites();
// The masked pass: sprites, masked walls and translucent planes by depth,
// then the weapon sprites.
void R_DrawMasked();

// The records of the pass, sorted nearest first.
extern int SortedSpriteCount;
// The draw segments of line portals and mirrors that clip sprite columns.
extern TArray<drawseg_t *> PortalClipSegs;
// Sorts the records from index first on with the comparison; records of
// equal key keep projection order (reversed with compat_spritesort).
void R_SortVisSprites(bool (*compare)(vissprite_t *, vissprite_t *), size_t first);
bool sv_compare(vissprite_t *a, vissprite_t *b);
bool sv_compare2d(vissprite_t *a, vissprite_t *b);
// The sprites of the pass farthest first, then the masked segments; refresh
// restores the segments' sprite clips after each slice.
void R_DrawMaskedSingle(bool refresh);
// Clips one record by the draw segments in front of it and draws it.
void R_DrawSprite(vissprite_t *spr);
// Draws a picture record between mfloorclip and mceilingclip.
void R_DrawVisSprite(vissprite_t *vis);
void R_DrawWallSprite(vissprite_t *spr);
void R_WallSpriteColumn(bool useRt);
// The two clip arrays R_DrawSprite fills for the record it draws.
extern int16_t clipbot[MAXWIDTH];
extern int16_t cliptop[MAXWIDTH];

// Draws a voxel record between the clip arrays, only voxel rows [minslabz,
// maxslabz) counted in level-0 voxels from the model's top.
void R_DrawVisVoxel(vissprite_t *spr, int minslabz, int maxslabz, int16_t *cliptop, int16_t *clipbot);
