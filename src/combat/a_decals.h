#pragma once
// Decals on walls: pictures stuck to one side of a line, kept in a list per
// side for the renderer. Permanent decals come from map decal actors and
// scripts; impact decals from hits, limited in number by cl_maxdecals.

#include <cstdint>

#include "core/vectors.h"
#include "objects/dthinker.h"
#include "textures/textures.h"
#include "core/palentry.h"
#include "video/r_renderstyle.h"

class AActor;
class FDecalTemplate;
struct side_t;
struct sector_t;
struct vertex_t;
struct F3DFloor;

// Thinker lists of the decals; both lie below the ticked lists.
enum
{
	STAT_DECAL = 1,
	STAT_AUTODECAL = 2,
};

// Bits of DBaseDecal::RenderFlags.
enum : uint32_t
{
	RF_DECAL_XFLIP = 0x0001,
	RF_DECAL_YFLIP = 0x0002,
	RF_DECAL_FULLBRIGHT = 0x0010,
	RF_DECAL_RELUPPER = 0x0100,
	RF_DECAL_RELLOWER = 0x0200,
	RF_DECAL_RELMID = 0x0300,
	RF_DECAL_RELMASK = 0x0300,
	RF_DECAL_CLIPUPPER = 0x0400,
	RF_DECAL_CLIPMID = 0x0800,
	RF_DECAL_CLIPLOWER = 0x0C00,
	RF_DECAL_CLIPMASK = 0x0C00,
	RF_DECAL_INVISIBLE = 0x8000,
	// The bits a decal keeps when a template is applied to it.
	RF_DECAL_KEPT = 0x8F04,
};

class DBaseDecal : public DThinker
{
	DECLARE_CLASS(DBaseDecal, DThinker)
public:
	DBaseDecal();
	explicit DBaseDecal(double z);
	DBaseDecal(int statnum, double z);
	explicit DBaseDecal(const AActor *actor);
	explicit DBaseDecal(const DBaseDecal *basis);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	// A decal like this one on another wall; null when the wall part there
	// cannot carry it.
	virtual DBaseDecal *CloneSelf(const FDecalTemplate *tpl, double x, double y, double z, side_t *wall,
	    F3DFloor *ffloor) const;

	// Links to the side and makes Z relative to the wall part at (x, y) that
	// the decal sits on; that part's texture, or 0 when it may carry none.
	FTextureID StickToWall(side_t *wall, double x, double y, F3DFloor *ffloor);
	// The map position of LeftDistance along the side.
	void GetXY(side_t *side, double &x, double &y) const;
	double GetRealZ(const side_t *wall) const;
	void CalcFracPos(side_t *wall, double x, double y);
	// Unlinks from the side's list.
	void Remove();
	void SetShade(uint32_t rgb);
	void SetShade(int r, int g, int b);
	// After a load: keeps the side's list only when every decal on it names
	// the side and its predecessor, without a repeat; else the side keeps no
	// list, so that nothing can reach a decal through a broken one.
	static void CheckLoadedList(side_t *side);
	// Continues the decal onto the walls beside the side when it is wider
	// than its part of it.
	void Spread(const FDecalTemplate *tpl, side_t *wall, double x, double y, double z, F3DFloor *ffloor);

	DBaseDecal *WallNext = nullptr, *WallPrev = nullptr;
	// Fraction of the side's length from its left end.
	double LeftDistance = 0;
	// Relative to the wall part named by RenderFlags & 0x0300.
	double Z = 0;
	double ScaleX = 1, ScaleY = 1;
	double Alpha = 1;
	uint32_t AlphaColor = 0;
	uint32_t Translation = 0;
	FTextureID PicNum;
	uint32_t RenderFlags = 0;
	FRenderStyle RenderStyle = LegacyRenderStyles[0];
	side_t *Side = nullptr;
	sector_t *Sector = nullptr;

protected:
	// Links at the end of the side's list.
	void LinkToSide(side_t *wall);

private:
	void SpreadLeft(double r, vertex_t *v1, side_t *feelwall, F3DFloor *ffloor);
	void SpreadRight(double r, side_t *feelwall, double wallsize, F3DFloor *ffloor);
};

class DImpactDecal : public DBaseDecal
{
	DECLARE_CLASS(DImpactDecal, DBaseDecal)
public:
	DImpactDecal();
	explicit DImpactDecal(double z);

	void OnDestroy() override;
	DBaseDecal *CloneSelf(const FDecalTemplate *tpl, double x, double y, double z, side_t *wall,
	    F3DFloor *ffloor) const override;

	// The decal of the template on the wall side at pos, on the 3D floor
	// when given, coloured by color unless it is 0; null when none was made.
	static DImpactDecal *StaticCreate(const FDecalTemplate *tpl, const DVector3 &pos, side_t *wall,
	    F3DFloor *ffloor, PalEntry color = PalEntry{});
	// The same with the decal of that name.
	static DImpactDecal *StaticCreate(const char *name, const DVector3 &pos, side_t *wall, F3DFloor *ffloor,
	    PalEntry color = PalEntry{});
	// Makes room for one more: destroys the oldest impact decal when the
	// limit is reached.
	static void CheckMax();
};

// Impact decals in existence, loaded ones included.
extern int ImpactDecalCount;

// The decal of the template on the wall that a horizontal ray from (x, y, z)
// in the sector meets within tracedist; permanent or an impact decal. Null
// when the ray meets no wall.
DBaseDecal *ShootDecal(const FDecalTemplate *tpl, AActor *basis, sector_t *sec, double x, double y, double z,
    DAngle angle, double tracedist, bool permanent);
