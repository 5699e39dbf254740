#pragma once
// The map geometry records: vertices, lines, sides and sectors as the level
// holds them. Savegames store pointers to them as array indices and the map
// backup copies the arrays byte for byte, so the records own nothing: every
// pointer in them points into an array the level owns.

#include <cstdint>

#include "core/m_bbox.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
#include "textures/textures.h"

class AActor;
class DInterpolation;
class DSectorEffect;
struct F3DFloor;
struct FDynamicColormap;
struct FSectorPortal;
struct line_t;
struct msecnode_t;
struct sector_t;

struct vertex_t
{
	double x = 0, y = 0;
};

// A plane as a*x + b*y + c*z + D = 0, with negiC = -1/c kept for the height
// at a point.
struct secplane_t
{
	DVector3 normal;
	double D = 0;
	double negiC = 0;

	double ZatPoint(double x, double y) const { return (D + normal.X * x + normal.Y * y) * negiC; }
	// Copies this plane into dest when it lies on the side that counts:
	// another slope, or below dest and, against an opposite facing plane,
	// above it. Whether it copied.
	bool CopyPlaneIfValid(secplane_t *dest, const secplane_t *opp) const;
	void set(double a, double b, double c, double d)
	{
		normal = DVector3(a, b, c);
		D = d;
		negiC = -1 / c;
	}
	// Signed distance of the point: positive on the side the normal faces.
	double PointToDist(const DVector3 &pos) const { return normal.X * pos.X + normal.Y * pos.Y + normal.Z * pos.Z + D; }
	// Planes differ in any of the normal's components or D.
	bool operator==(const secplane_t &other) const
	{
		return normal.X == other.normal.X && normal.Y == other.normal.Y && normal.Z == other.normal.Z && D == other.D;
	}
	bool operator!=(const secplane_t &other) const { return !(*this == other); }

	// The D of the parallel plane through the point.
	double PointToDist(double x, double y, double z) const { return -(normal.X * x + normal.Y * y + normal.Z * z); }
	// The D of the plane raised by hdiff along the vertical.
	double GetChangedHeight(double hdiff) const { return D - hdiff * normal.Z; }
	void ChangeHeight(double hdiff) { D -= hdiff * normal.Z; }
	// How far up the plane went when its D changed from oldd to newd.
	double HeightDiff(double oldd, double newd) const { return (newd - oldd) * negiC; }
	bool isSlope() const { return normal.X != 0 || normal.Y != 0; }
};

// The texture placement of a floor or ceiling: offsets, scales and angle
// (degrees). Two are equal when they place the texture alike: the base y
// offset and base angle add to their counterparts.
struct FTransform
{
	double xOffset = 0, yOffset = 0, baseyOffset = 0;
	double xScale = 1, yScale = 1;
	double Angle = 0, baseAngle = 0;

	bool operator==(const FTransform &other) const
	{
		return xOffset == other.xOffset && yOffset + baseyOffset == other.yOffset + other.baseyOffset &&
		    xScale == other.xScale && yScale == other.yScale && Angle + baseAngle == other.Angle + other.baseAngle;
	}
	bool operator!=(const FTransform &other) const { return !(*this == other); }
};

// Bits of line_t::flags.
enum : uint32_t
{
	ML_BLOCKING = 0x1,
	ML_BLOCKMONSTERS = 0x2,
	ML_TWOSIDED = 0x4,
	ML_SOUNDBLOCK = 0x40,             // a noise crosses at most one such line
	ML_REPEAT_SPECIAL = 0x200,
	ML_ADDTRANS = 0x400,              // the translucency is additive
	ML_CLIP_MIDTEX = 0x80000,
	ML_WRAP_MIDTEX = 0x100000,
	ML_BLOCK_PLAYERS = 0x4000,
	ML_BLOCKEVERYTHING = 0x8000,
	ML_ZONEBOUNDARY = 0x10000,       // sound does not flow across the line
	ML_RAILING = 0x20000,             // a railing: passable, but its opening is 32 higher
	ML_BLOCK_FLOATERS = 0x40000,
	ML_3DMIDTEX = 0x200000,           // the middle texture is solid for actors
	ML_BLOCKPROJECTILE = 0x1000000,
	ML_CHECKSWITCHRANGE = 0x400000,
	ML_FIRSTSIDEONLY = 0x800000,      // the special runs only from the front
	ML_BLOCKSIGHT = 0x4000000,        // monsters cannot see through the line
	ML_PORTALCONNECT = 0x80000000,    // the sectors' plane portals join across the line
};

// Bits of line_t::activation.
enum : uint32_t
{
	SPAC_Cross = 0x1,
	SPAC_Use = 0x2,
	SPAC_MCross = 0x4,
	SPAC_Impact = 0x8,
	SPAC_Push = 0x10,
	SPAC_PCross = 0x20,
	SPAC_UseThrough = 0x40,
	SPAC_AnyCross = 0x80,
	SPAC_MUse = 0x100,    // a monster that may use walls uses the line
	SPAC_MPush = 0x200,   // a monster that may push walls pushes the line
	SPAC_UseBack = 0x400, // a player uses the line from its back side
};

struct side_t;

struct line_t
{
	vertex_t *v1 = nullptr, *v2 = nullptr;
	double dx = 0, dy = 0; // the second vertex minus the first
	uint32_t flags = 0;
	uint32_t activation = 0;
	int special = 0;
	int args[5] = {};
	double alpha = 0;
	side_t *sidedef[2] = {};
	double bbox[4] = {}; // indexed by BOXTOP, BOXBOTTOM, BOXLEFT, BOXRIGHT
	sector_t *frontsector = nullptr, *backsector = nullptr;
	int validcount = 0;
	int locknumber = 0;
	unsigned portalindex = 0xFFFFFFFF; // its line portal; none when not below the table size
};

// Bits of sector_t::Flags.
enum : uint32_t
{
	SECF_NOFALLINGDAMAGE = 0x2,  // a landing here hurts nobody
	SECF_FLOORDROP = 0x4,        // actors drop with a lowering floor
	SECF_NORESPAWN = 0x8,        // a player dying here respawns at a start, not on the spot
	SECF_SILENTMOVE = 0x40,      // its movers make no sound
	SECF_NOATTACK = 0x800,       // actors standing here never attack
	SECF_WASSECRET = 0x40000000, // the sector was a secret; stays after it is found
	SECF_SECRET = 0x80000000,    // a secret not yet found
};

// A bit of a plane's flags: no mover may start on the plane any more.
enum : uint32_t
{
	PLANEF_BLOCKED = 0x2,
};

// One band of light inside a sector with 3D floors: it runs down from its
// plane to the next band's plane, or to the sector's floor.
struct lightentry_t
{
	secplane_t plane;
	int16_t *lightLevel = nullptr;
	FDynamicColormap *colormap = nullptr;
	// The view's blend while the eye is in the band; 0 for none.
	uint32_t blend = 0;
	// The casting floor's flags; 0 for the sector's own band.
	uint32_t flags = 0;
	// The 3D floor whose light fills the band, and the one whose surface
	// bounds it; both null for the sector's own light.
	F3DFloor *lightSource = nullptr;
	F3DFloor *caster = nullptr;
};

// A sector whose planes follow a control sector's plane; Type holds the
// link bits: 1 its floor follows, 2 its ceiling, 4 and 8 mirrored.
struct FLinkedSector
{
	sector_t *Sector = nullptr;
	int Type = 0;
};

// The sector's record of 3D floors and the sectors they link; filled by the
// specials that make them.
struct extsector_t
{
	// The sectors following this sector's floor and its ceiling.
	struct linked
	{
		struct plane
		{
			TArray<FLinkedSector> Sectors;
		} Floor, Ceiling;
	} Linked;
	struct xfloor
	{
		TArray<F3DFloor *> ffloors; // the sector's 3D floors, top first; owned, freed with the level
		TArray<sector_t *> attached; // the sectors holding 3D floors this sector controls
		TArray<lightentry_t> lightlist; // top first
	} XFloor;
	struct fakefloor
	{
		TArray<sector_t *> Sectors; // the sectors using this one as their fake-floor control
	} FakeFloor;
	// The 3D middle texture lines that follow this sector's floor and
	// ceiling, and every sector on either side of them, each in index order.
	struct midtex
	{
		struct plane
		{
			TArray<sector_t *> AttachedSectors;
			TArray<line_t *> AttachedLines;
		} Floor, Ceiling;
	} Midtex;
};

// A sector's damage special as one unit, as the movers that change a
// sector's special carry it.
struct secspecial_t
{
	FName damagetype;
	int damageamount = 0;
	int16_t special = 0;
	int16_t damageinterval = 0;
	int16_t leakydamage = 0;
	int Flags = 0; // only the bits of the damage special
};

// What one step of a plane mover did: moved, was blocked (undone, or a
// crusher moving on through actors), or reached its destination.
enum class PlaneMoveResult
{
	Stepped = 0,
	Crushed = 1,
	Arrived = 2,
};

// The interpolation slots of a sector.
enum
{
	SLOT_CeilingHeight = 0,
	SLOT_FloorHeight = 1,
	SLOT_CeilingScroll = 2,
	SLOT_FloorScroll = 3,
};

struct sector_t
{
	enum
	{
		floor = 0,
		ceiling = 1,
	};

	// Indices of SpecialColors.
	enum
	{
		walltop,
		wallbottom,
		sprites,
	};

	// The texture and its placement of one plane.
	struct splane
	{
		double xOffset = 0, yOffset = 0;
		double baseYOffset = 0;
		double xScale = 1, yScale = 1;
		double Angle = 0;
		double baseAngle = 0;
		uint32_t Flags = 0;
		int Light = 0;
		double alpha = 0;
		double TexZ = 0;
		uint32_t GlowColor = 0;
		float GlowHeight = 0;
		FTextureID Texture;
	};

	splane planes[2];
	secplane_t floorplane, ceilingplane;
	FDynamicColormap *ColorMap = nullptr;
	// Floor, ceiling, upper wall, lower wall and sprite colours; 0xFFFFFFFF
	// leaves the light colour alone.
	uint32_t SpecialColors[5] = {};
	int16_t special = 0;
	int16_t lightlevel = 0;
	int16_t seqType = 0;
	FName SeqName;
	double friction = 0, movefactor = 0;
	int terrainnum[2] = {};
	int prevsec = 0, nextsec = 0;
	// A staircase's hold on the step: -2 while the step builds, -1 once it
	// arrived while others still build, 0 free.
	int stairlock = 0;
	AActor *thinglist = nullptr;
	sector_t *heightsec = nullptr;
	msecnode_t *touching_thinglist = nullptr;
	msecnode_t *sectorportal_thinglist = nullptr;
	msecnode_t *touching_renderthings = nullptr;
	double gravity = 0;
	int damageamount = 0;
	FName damagetype;           // the kind of damage the floor deals
	int16_t damageinterval = 0; // tics between two hurts
	int16_t leakydamage = 0;    // chance in 256 that damage leaks through protection
	uint16_t ZoneNumber = 0;
	uint16_t MoreFlags = 0;
	uint32_t Flags = 0;
	int sectornum = 0; // the sector's index in the level
	int PortalGroup = 0; // the linked-portal group; 0 without linked portals
	// Floor and ceiling entries of the level's sector portal table; 0 is
	// the default sky.
	int Portals[2] = {};
	int validcount = 0;
	// Sound-blocking lines a noise crossed to get here, plus 1; meaningful
	// while validcount holds the stamp of the last noise.
	uint8_t soundtraversed = 0;
	extsector_t *e = nullptr;
	// The sector's lines, inside the level's line-pointer buffer.
	line_t **Lines = nullptr;
	int linecount = 0;
	DVector2 centerspot; // where sounds of the sector as a whole come from
	// Colormap numbers of a Transfer_Heights control sector, for views below
	// its fake floor, between its planes and above its fake ceiling.
	uint32_t bottommap = 0, midmap = 0, topmap = 0;
	// The sky its sky planes show: 0 the level's, else a sky of its own.
	int sky = 0;

	TGCPtr<AActor> SoundTarget;    // the actor that last made noise here
	TGCPtr<AActor> SecActTarget;   // the sector action things
	TGCPtr<DSectorEffect> floordata;
	TGCPtr<DSectorEffect> ceilingdata;
	TGCPtr<DSectorEffect> lightingdata;
	// The interpolations of the planes' heights and offsets, indexed by
	// the SLOT_ values.
	TGCPtr<DInterpolation> interpolations[4];

	// The plane's texture transform, taken from and put into its record.
	FTransform GetXform(int pos) const
	{
		const splane &p = planes[pos];
		FTransform xform;
		xform.xOffset = p.xOffset;
		xform.yOffset = p.yOffset;
		xform.baseyOffset = p.baseYOffset;
		xform.xScale = p.xScale;
		xform.yScale = p.yScale;
		xform.Angle = p.Angle;
		xform.baseAngle = p.baseAngle;
		return xform;
	}
	void SetXform(int pos, const FTransform &xform)
	{
		splane &p = planes[pos];
		p.xOffset = xform.xOffset;
		p.yOffset = xform.yOffset;
		p.baseYOffset = xform.baseyOffset;
		p.xScale = xform.xScale;
		p.yScale = xform.yScale;
		p.Angle = xform.Angle;
		p.baseAngle = xform.baseAngle;
	}

	FTextureID GetTexture(int pos) const { return planes[pos].Texture; }
	void SetTexture(int pos, FTextureID tex) { planes[pos].Texture = tex; }
	void SetPlaneTexZ(int pos, double val) { planes[pos].TexZ = val; }
	double GetPlaneTexZ(int pos) const { return planes[pos].TexZ; }

	// Whether other's floor (ceiling) follows this sector's floor (ceiling).
	bool IsLinked(const sector_t *other, bool ceiling) const;

	// The neighbourhood: the sectors across the two-sided lines, heights
	// taken at each line's ends; v receives the vertex of the result, null
	// for a sector without lines.
	double FindLowestFloorSurrounding(vertex_t **v = nullptr) const;
	double FindHighestFloorSurrounding(vertex_t **v = nullptr) const;
	double FindNextHighestFloor(vertex_t **v = nullptr) const;
	double FindNextLowestFloor(vertex_t **v = nullptr) const;
	double FindNextLowestCeiling(vertex_t **v = nullptr) const;
	double FindNextHighestCeiling(vertex_t **v = nullptr) const;
	double FindLowestCeilingSurrounding(vertex_t **v = nullptr) const;
	double FindHighestCeilingSurrounding(vertex_t **v = nullptr) const;
	int FindMinSurroundingLight(int max) const;
	sector_t *NextSpecialSector(int type, const sector_t *prev) const;
	sector_t *FindModelFloorSector(double floordestheight) const;
	sector_t *FindModelCeilingSector(double floordestheight) const;
	double FindShortestTextureAround() const;
	double FindShortestUpperAround() const;
	double FindHighestFloorPoint(vertex_t **v = nullptr) const;
	double FindLowestCeilingPoint(vertex_t **v = nullptr) const;
	// The point of the sector's lines nearest to pos; (0, 0) without lines.
	void ClosestPoint(const DVector2 &pos, DVector2 &out) const;

	// One step of a mover: the plane moved toward the destination D by at
	// most speed, with what is attached to it and the actors it touches.
	PlaneMoveResult MoveFloor(double speed, double dest, int crush, int direction, bool orsekcrush,
	    bool instant = false);
	PlaneMoveResult MoveCeiling(double speed, double dest, int crush, int direction, bool orsekcrush);
	// Moves the 3D middle textures and the linked sectors of the floor (0)
	// or the ceiling; resetfailed puts them back when one cannot move.
	bool MoveAttached(int crush, double move, int floorOrCeiling, bool resetfailed, bool instant = false);

	// Re-clips the feet of the actors in the sector after its floor texture
	// changed.
	void AdjustFloorClip() const;
	// Lights the sector in that colour (0 to 255 each) with that
	// desaturation, keeping its fade colour.
	void SetColor(int r, int g, int b, int desat);
	// Asks each action thing of the sector's chain whether it takes the
	// activation kind (bits: 1 enter, 2 leave, 4 and 8 hit the floor and
	// the ceiling, 16 use, 32 use a wall, 64 and 128 eyes below and above
	// the fake floor, 256 and 512 the same for the fake ceiling, 1024 land
	// on the fake floor); whether any took it. A standing-still action that
	// takes it is destroyed.
	bool TriggerSectorActions(AActor *thing, int activation);

	// The plane's portal (floor or ceiling) as movement sees it: whether it
	// stops actors, the group and height beyond it when it does not.
	bool PortalBlocksMovement(int plane) const;
	bool PortalIsLinked(int plane) const;
	int GetOppositePortalGroup(int plane) const;
	double GetPortalPlaneZ(int plane) const;
	// Rechecks whether the plane's portal still lies on the right side of
	// the plane after the plane moved.
	void CheckPortalPlane(int plane);
	// The interpolation of the slot (SLOT_ values), shared with its other
	// owners and holding one more reference; null for another position.
	// attach also starts the interpolations of what moves with a plane.
	DInterpolation *SetInterpolation(int position, bool attach);
	// The highest floor at the point below z, through the solid 3D floors
	// and the stacked linked portals (flags: 0x8 only 3D floors at or below
	// z, 0x10 no portals).
	double NextLowestFloorAt(double x, double y, double z, int flags = 0, double steph = 0,
	    sector_t **resultsec = nullptr, F3DFloor **resultffloor = nullptr);
	// The lowest ceiling at the point above the span from bottomz to topz.
	double NextHighestCeilingAt(double x, double y, double bottomz, double topz, int flags = 0,
	    sector_t **resultsec = nullptr, F3DFloor **resultffloor = nullptr);
	DVector2 GetPortalDisplacement(int plane) const;
	// The friction of a plane and the move factor that goes with it.
	double GetFriction(int plane = sector_t::floor, double *movefac = nullptr) const;
	// The lowest floor and the highest ceiling at the point through every
	// stacked linked portal, and the sectors that own them.
	double LowestFloorAt(const DVector2 &pos, sector_t **resultsec = nullptr);
	double HighestCeilingAt(const DVector2 &pos, sector_t **resultsec = nullptr);
	// The height-transfer control sector in effect for this sector, or null.
	sector_t *GetHeightSec() const;
	// The terrain index of the floor (sector_t::floor) or the ceiling.
	int GetTerrain(int pos) const;

	// Keeps the light colour and desaturation and fades to that colour.
	void SetFade(int r, int g, int b);
	// The light of the floor and the ceiling: the plane's own when absolute,
	// else added to the sector's, within 16 bits.
	int GetFloorLight() const;
	int GetCeilingLight() const;
	// Whether a mover works on the plane, or the plane is locked.
	bool PlaneMoving(int pos);
	// The portal the renderer draws on the plane, or null.
	FSectorPortal *ValidatePortal(int which);
	// The damage special as one unit; only its own flag bits.
	void GetSpecial(secspecial_t *spec);
	void SetSpecial(const secspecial_t *spec);
	void TransferSpecial(sector_t *model);
	void ClearSpecial();
	// Takes the force fields off the sector's two-sided lines.
	void RemoveForceField();
};

// The sector across a line from sector: the other side of a two-sided line;
// null for a one-sided line and for a line with sector on both sides. Every
// neighbourhood query and light effect looks across lines by this rule.
sector_t *getNextSector(const line_t *line, const sector_t *sector);

// Bits of side_t::Flags.
enum
{
	WALLF_ABSLIGHTING = 0x1,     // Light replaces the sector's light
	WALLF_NOAUTODECALS = 0x2,    // automatic decals are not placed on it
	WALLF_NOFAKECONTRAST = 0x4,
	WALLF_SMOOTHLIGHTING = 0x8,  // fake contrast follows the angle smoothly
	WALLF_POLYOBJ = 0x40,        // the side belongs to a polyobject
	WALLF_LIGHT_FOG = 0x80,      // Light is added in fog too
};

class DBaseDecal;

struct side_t
{
	enum
	{
		top = 0,
		mid = 1,
		bottom = 2,
	};

	// Top, middle and bottom texture parts.
	struct part
	{
		double xOffset = 0, yOffset = 0;
		double xScale = 1, yScale = 1;
		FTextureID texture;
		TGCPtr<DInterpolation> interpolation;
	};

	sector_t *sector = nullptr;
	line_t *linedef = nullptr;
	part textures[3];
	int16_t TexelLength = 0;
	int16_t Light = 0;
	uint8_t Flags = 0;
	int Index = 0; // the number of the sidedef it came from
	// The sides on the left and the right along the outline of the sector
	// the side faces; -1 for none.
	int32_t LeftNeighbour = -1, RightNeighbour = -1;
	// The first of the decals stuck to the side, in the order they were
	// stuck.
	DBaseDecal *FirstDecal = nullptr;

	FTextureID GetTexture(int which) const { return textures[which].texture; }
	void SetTexture(int which, FTextureID tex) { textures[which].texture = tex; }
	void SetTextureXOffset(int which, double offset) { textures[which].xOffset = offset; }
	void SetTextureYOffset(int which, double offset) { textures[which].yOffset = offset; }
	void SetTextureXScale(int which, double scale) { textures[which].xScale = scale; }
	void SetTextureYScale(int which, double scale) { textures[which].yScale = scale; }
	// The interpolation of the part's texture offsets, made on first use
	// and holding one more reference.
	DInterpolation *SetInterpolation(int part);
	// Releases one reference of the part's interpolation; never destroys it.
	void StopInterpolation(int part);
	// The light of the side from the base light, with the fake contrast of
	// its angle added or handed out in fakecontrast; a 3D floor's light
	// stops before the side's own light.
	int GetLightLevel(bool foggy, int baselight, bool is3dlight = false, int *pfakecontrast = nullptr) const;
};

struct FPolyNode;
struct FMiniBSP;
struct subsector_t;

// One edge of a BSP leaf.
struct seg_t
{
	vertex_t *v1 = nullptr, *v2 = nullptr;
	side_t *sidedef = nullptr; // null for a seg on no line
	line_t *linedef = nullptr;
	sector_t *frontsector = nullptr;
	sector_t *backsector = nullptr; // null on a one-sided line
	seg_t *partner = nullptr;       // the seg on the edge's other side, GL data only
	subsector_t *subsector = nullptr;
	uint32_t renderdata = 0;        // the renderer's; the loaders leave it 0
};

// Bits of subsector_t::flags.
enum
{
	SSECF_DEGENERATE = 0x1,
	SSECF_DRAWN = 0x2,
	SSECF_POLYORG = 0x4,
};

// A convex BSP leaf; its segs are consecutive in segs.
struct subsector_t
{
	sector_t *sector = nullptr; // first: some readers rely on it
	FPolyNode *polys = nullptr;
	FMiniBSP *BSP = nullptr;
	seg_t *firstseg = nullptr;
	sector_t *render_sector = nullptr;
	uint32_t numsegs = 0;
	int flags = 0;

	// Splits the subsector's segs and its polyobjects' into BSP, made when
	// there is none and remade when it is marked dirty.
	void BuildPolyBSP();
};
static_assert(alignof(subsector_t) >= 2, "node children tag leaves in the low bit");

// A BSP partition. Each child is a node_t*, or a subsector_t* plus 1: the
// low bit marks a leaf.
struct node_t
{
	int32_t x = 0, y = 0, dx = 0, dy = 0; // 16.16 fixed point
	float bbox[2][4] = {};                // each child's box: top, bottom, left, right
	float len = 0;
	void *children[2] = {};
};

inline bool IsLeafChild(const void *child)
{
	return (reinterpret_cast<uintptr_t>(child) & 1) != 0;
}

inline void *LeafChild(subsector_t *sub)
{
	return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(sub) | 1);
}

inline subsector_t *ChildLeaf(void *child)
{
	return reinterpret_cast<subsector_t *>(reinterpret_cast<uintptr_t>(child) & ~uintptr_t(1));
}

template<> struct IsRelocatable<vertex_t> : std::true_type {};
template<> struct IsRelocatable<line_t> : std::true_type {};
template<> struct IsRelocatable<sector_t> : std::true_type {};
template<> struct IsRelocatable<side_t> : std::true_type {};
template<> struct IsRelocatable<extsector_t> : std::true_type {};
