// The ray trace: a walk of the blockmap path from the start, checking each
// line and actor it meets against the heights at the meeting point, with
// the planes of the sector the ray ends in tested last.

#include "combat/p_trace.h"

#include <cassert>
#include <cmath>

#include "core/cmath.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "playsim/p_traverse.h"
#include "textures/r_sky.h"

#ifdef THYRREL_TEST_HOOKS
FTraceTestHooks TraceTestHooks;
#endif

namespace
{

// What the trace reads of a sector. A sector with 3D floors is narrowed to
// the slab the ray runs in through one of these, never through the level's
// own record.
struct TraceSector
{
	sector_t *real = nullptr;
	secplane_t planes[2];
	FTextureID textures[2];
	bool portalTaken[2] = {};
};

double TraceDot(const DVector3 &a, const DVector3 &b)
{
	return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

bool TracePlanePortalTaken(const sector_t *sector, int plane)
{
	return (sector->planes[plane].Flags & PLANEF_PORTALMASK) == PLANEF_LINKED;
}

void TraceLoadSector(TraceSector &dst, sector_t *sector)
{
	dst.real = sector;
	dst.planes[sector_t::floor] = sector->floorplane;
	dst.planes[sector_t::ceiling] = sector->ceilingplane;
	for (int p = 0; p < 2; p++)
	{
		dst.textures[p] = sector->GetTexture(p);
		dst.portalTaken[p] = TracePlanePortalTaken(sector, p);
	}
}

bool TraceHas3DFloors(const sector_t *sector)
{
	return sector->e != nullptr && sector->e->XFloor.ffloors.Size() > 0;
}

// A 3D floor is liquid by its flag, or by the terrain of its top surface
// when that terrain splashes.
bool TraceIsLiquid3DFloor(const F3DFloor *rover)
{
	if (rover->flags & F3D_LIQUID)
		return true;
	if (rover->model == nullptr)
		return false;
	const int pos = (rover->flags & F3D_FLIPPLANES) ? sector_t::floor : sector_t::ceiling;
	const int terrain = rover->model->GetTerrain(pos);
	if (terrain < 0 || unsigned(terrain) >= Terrains.Size())
		return false;
	return Terrains[terrain].IsLiquid && Terrains[terrain].Splash >= 0;
}

bool TraceUsable3DFloor(const F3DFloor *rover)
{
	return (rover->flags & F3D_EXISTS) && rover->top.plane != nullptr && rover->bottom.plane != nullptr;
}

// A 3D floor's surface bounds the working sector: no portal lies beyond it.
void TraceTakeSurface(TraceSector &sector, int which, const F3DFloor::planeref &surface)
{
	sector.planes[which] = *surface.plane;
	if (surface.texture != nullptr)
		sector.textures[which] = *surface.texture;
	sector.portalTaken[which] = false;
}

// The 3D floor's top, below the ray, becomes the floor of the sector the ray
// enters when it is higher there, or level there and higher at the
// sector's centre: of two touching slabs, the one that rises toward the
// middle is what the ray runs over.
void TraceRaiseEnteredFloor(TraceSector &sector, const F3DFloor *rover, double top, const DVector3 &hit,
    const DVector2 &centre)
{
	const secplane_t &floor = sector.planes[sector_t::floor];
	const double curfloor = floor.ZatPoint(hit.X, hit.Y);
	if (top > curfloor
	    || (std::fabs(top - curfloor) < EQUAL_EPSILON
	        && floor.ZatPoint(centre.X, centre.Y) < rover->top.plane->ZatPoint(centre.X, centre.Y)))
		TraceTakeSurface(sector, sector_t::floor, rover->top);
}

// The mirror of TraceRaiseEnteredFloor for a 3D floor's bottom above the ray.
void TraceLowerEnteredCeiling(TraceSector &sector, const F3DFloor *rover, double bottom, const DVector3 &hit,
    const DVector2 &centre)
{
	const secplane_t &ceiling = sector.planes[sector_t::ceiling];
	const double curceil = ceiling.ZatPoint(hit.X, hit.Y);
	if (bottom < curceil
	    || (std::fabs(bottom - curceil) < EQUAL_EPSILON
	        && ceiling.ZatPoint(centre.X, centre.Y) > rover->bottom.plane->ZatPoint(centre.X, centre.Y)))
		TraceTakeSurface(sector, sector_t::ceiling, rover->bottom);
}

// The upper bound on the intercepts one trace may look at: a map can make
// a ray cross portals forever, and a trace must end.
constexpr unsigned kTraceInterceptBound = 1 << 20;

// A line the ray meets, at the point hit, distance dist along the current
// segment: the side the ray comes from, the sector beyond (null for a
// one-sided line) and the heights of both at the point.
struct FLineMeet
{
	line_t *line = nullptr;
	double dist = 0;
	double fraction = 0;
	DVector3 hit;
	int side = 0;
	sector_t *entered = nullptr;
	double ff = 0, fc = 0; // the current sector's floor and ceiling
	double bf = 0, bc = 0; // the entered sector's; 0 without one
};

// What the ray does at a line.
enum class ELineMeet
{
	Pass,      // into the entered sector
	Plane,     // meets the current floor or ceiling before the line
	Wall,      // meets a wall tier of the line
	FloorSide, // meets the side of a 3D floor in the entered sector
};

struct FTraceInfo
{
	DVector3 Start;
	DVector3 Vec;
	uint32_t ActorMask = 0;
	uint32_t WallMask = 0;
	AActor *IgnoreThis = nullptr;
	FTraceResults *Results = nullptr;
	TraceSector *CurSector = nullptr;
	double MaxDist = 0;
	double EnterDist = 0;
	ETraceStatus (*TraceCallback)(FTraceResults &res, void *data) = nullptr;
	void *TraceCallbackData = nullptr;
	uint32_t TraceFlags = 0;
	int inshootthrough = 1;
	double startfrac = 0;
	double limitz = 0;
	int ptflags = 0;
	TraceSector DummySector[2];
	TraceSector Current;
	int sectorsel = 0;
	sector_t *lastWaterCheck = nullptr;
	unsigned interceptsSeen = 0;
	// The callback aborted: the trace ends with no hit, and no floor or
	// ceiling beyond the abort takes its place.
	bool aborted = false;

	bool TraceTraverse(int ptflags);
	bool CheckPlane(const secplane_t &plane);
	bool LineCheck(intercept_t *in, double dist, DVector3 hit);
	bool ThingCheck(intercept_t *in, double dist, DVector3 hit);
	void Setup3DFloors();
	void EnterLinePortal(FPathTraverse &pt, intercept_t *in);
	void EnterSectorPortal(FPathTraverse &pt, int position, double frac, sector_t *entersec);
	ETraceStatus Report(FTraceResults &res);
	void FillRay(FTraceResults &res, double dist) const;

	// The steps of the 3D set-up.
	void NoteStart3DWater(F3DFloor *rover, double bf);
	void NarrowStartSlab(const F3DFloor *rover, const DVector3 &pos, double &bf, double &bc);

	// The steps of the line check, in their order.
	int PickLineSide(line_t *line);
	void MeasureLine(FLineMeet &meet) const;
	void NoteCrossedWater(const DVector3 &hit);
	ELineMeet ClassifyLineMeet(const FLineMeet &meet);
	ELineMeet Narrow3DFloors(const FLineMeet &meet, TraceSector *&next);
	ELineMeet ConfirmPlaneHit(const FLineMeet &meet);
	void SetWallTier(const FLineMeet &meet);
	bool PassLine(const FLineMeet &meet, TraceSector *next);
	void FillWallHit(const FLineMeet &meet);
	bool ReportLineHit(const FLineMeet &meet);

	// The steps of the traversal, in their order.
	void WalkIntercepts(FPathTraverse &it);
	void NoteCrossed3DWater();
	bool TakeSectorPortal(FPathTraverse &it, const DVector3 &hit);
	bool CheckActor(intercept_t *in, double dist, const DVector3 &hit);
	bool TakeLinePortal(FPathTraverse &it, intercept_t *in, const DVector3 &hit);
	void HitEndPlanes();
	void NoteEndWater();
	bool FinishTraverse();

	sector_t *NewSector(const DVector3 &pos)
	{
		return P_PointInSubsector(pos.X, pos.Y)->sector;
	}
	void UseSector(sector_t *sector)
	{
		TraceLoadSector(Current, sector);
		CurSector = &Current;
	}
};

ETraceStatus FTraceInfo::Report(FTraceResults &res)
{
	const ETraceStatus status = TraceCallback(res, TraceCallbackData);
#ifdef THYRREL_TEST_HOOKS
	if (TraceTestHooks.CallbackObserver != nullptr)
		TraceTestHooks.CallbackObserver(res, status);
#endif
	return status;
}

// The hit point at dist along the current segment.
void FTraceInfo::FillRay(FTraceResults &res, double dist) const
{
	res.HitPos = Start + Vec * dist;
	res.SrcFromTarget = Start;
	res.HitVector = Vec;
	res.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(Vec.Y, Vec.X));
	res.Distance = dist;
	res.Fraction = MaxDist > 0 ? dist / MaxDist : 0;
}

bool FTraceInfo::CheckPlane(const secplane_t &plane)
{
	const double den = TraceDot(plane.normal, Vec);
	if (den == 0)
		return false;
	const double hitdist = -(TraceDot(plane.normal, Start) + plane.D) / den;
	if (hitdist > EnterDist && hitdist < MaxDist)
	{
		FillRay(*Results, hitdist);
		return true;
	}
	return false;
}

void FTraceInfo::Setup3DFloors()
{
	sector_t *real = CurSector->real;
	if (!TraceHas3DFloors(real))
		return;
	DummySector[0] = *CurSector;
	CurSector = &DummySector[0];
	sectorsel = 1;

	const DVector3 pos = Start + Vec * (MaxDist * startfrac);
	double bf = CurSector->planes[sector_t::floor].ZatPoint(pos.X, pos.Y);
	double bc = CurSector->planes[sector_t::ceiling].ZatPoint(pos.X, pos.Y);
	for (F3DFloor *rover : real->e->XFloor.ffloors)
	{
		if (!TraceUsable3DFloor(rover))
			continue;
		NoteStart3DWater(rover, bf);
		if (!(rover->flags & F3D_SHOTPASS))
			NarrowStartSlab(rover, pos, bf, bc);
	}
}

void FTraceInfo::NoteStart3DWater(F3DFloor *rover, double bf)
{
	if (Results->Crossed3DWater == nullptr && CheckPlane(*rover->top.plane) && TraceIsLiquid3DFloor(rover)
	    && rover->top.plane->ZatPoint(Results->HitPos.X, Results->HitPos.Y) > bf)
	{
		Results->Crossed3DWater = rover;
		Results->Crossed3DWaterPos = Results->HitPos;
		Results->Distance = 0;
	}
}

// A solid 3D floor below the segment's start raises the working floor, one
// above lowers the ceiling; one around the start is the ray's room.
void FTraceInfo::NarrowStartSlab(const F3DFloor *rover, const DVector3 &pos, double &bf, double &bc)
{
	const double ff_bottom = rover->bottom.plane->ZatPoint(pos.X, pos.Y);
	const double ff_top = rover->top.plane->ZatPoint(pos.X, pos.Y);
	if (ff_top < pos.Z)
	{
		if (ff_top > bf)
		{
			TraceTakeSurface(*CurSector, sector_t::floor, rover->top);
			bf = ff_top;
		}
	}
	else if (ff_bottom <= pos.Z)
	{
		if (ff_bottom > bf)
		{
			TraceTakeSurface(*CurSector, sector_t::floor, rover->bottom);
			bf = ff_bottom;
		}
		if (ff_top < bc)
		{
			TraceTakeSurface(*CurSector, sector_t::ceiling, rover->top);
			bc = ff_top;
		}
		inshootthrough = 0;
	}
	else if (ff_bottom < bc)
	{
		TraceTakeSurface(*CurSector, sector_t::ceiling, rover->bottom);
		bc = ff_bottom;
	}
}

void FTraceInfo::EnterSectorPortal(FPathTraverse &pt, int position, double frac, sector_t *entersec)
{
	const DVector2 displacement = entersec->GetPortalDisplacement(position);
	const double enterdist = MaxDist * frac;
	const DVector3 exit = Start + Vec * enterdist;
	const DVector3 enter = exit + DVector3(displacement, 0);

	Start += DVector3(displacement, 0);
	UseSector(NewSector(enter));
	inshootthrough = 1;
	startfrac = frac;
	EnterDist = enterdist;
	pt.PortalRelocate(displacement, ptflags, frac);

	if ((TraceFlags & RAY_NOTIFY_PORTALS) && TraceCallback != nullptr)
	{
		FTraceResults &res = *Results;
		res.HitType = TRACE_CrossingPortal;
		res.HitPos = exit;
		res.SrcFromTarget = enter;
		res.HitVector = Vec;
		Report(res);
		res.HitType = TRACE_HitNone;
	}
	Setup3DFloors();
}

void FTraceInfo::EnterLinePortal(FPathTraverse &pt, intercept_t *in)
{
	line_t *li = in->d.line;
	const FLinePortal &port = linePortals[li->portalindex];
	const double frac = in->fraction + EQUAL_EPSILON;
	const double enterdist = MaxDist * frac;
	const DVector3 exit = Start + Vec * (MaxDist * in->fraction);

	P_TranslatePortalXY(li, Start.X, Start.Y);
	P_TranslatePortalZ(li, Start.Z);
	P_TranslatePortalVXVY(li, Vec.X, Vec.Y);
	P_TranslatePortalZ(li, limitz);
	UseSector(NewSector(Start + Vec * enterdist));
	inshootthrough = 1;
	EnterDist = enterdist;
	startfrac = frac;
	if (port.mType != LinePortalLinked)
		Results->unlinked = true;
	DVector3 optpos = exit;
	pt.PortalRelocate(in, ptflags, &optpos);

	if ((TraceFlags & RAY_NOTIFY_PORTALS) && TraceCallback != nullptr)
	{
		FTraceResults &res = *Results;
		res.HitType = TRACE_CrossingPortal;
		res.HitPos = exit;
		DVector3 moved = exit;
		P_TranslatePortalXY(li, moved.X, moved.Y);
		P_TranslatePortalZ(li, moved.Z);
		res.SrcFromTarget = moved;
		res.HitVector = Vec;
		Report(res);
		res.HitType = TRACE_HitNone;
	}
}

// Fires the line's specials of the requested kinds: crossing before impact,
// as the ray meets them.
void TraceFireLine(line_t *line, AActor *activator, int side, uint32_t traceFlags, bool crossed)
{
	if (line->special == 0)
		return;
	if (crossed && (traceFlags & RAY_FIRE_CROSSED_LINES))
		P_ActivateLine(line, activator, side, SPAC_PCross);
	if (traceFlags & RAY_FIRE_IMPACT_LINES)
		P_ActivateLine(line, activator, side, SPAC_Impact);
}

int TraceStartSide(const DVector3 &start, const line_t *line)
{
	if (i_compatflags2 & COMPATF2_POINTONLINE)
		return P_VanillaPointOnLineSide(start.X, start.Y, line);
	const divline_t dl = P_LineDivline(line);
	return P_PointOnDivlineSide(start.X, start.Y, &dl);
}

// The line check runs as a pipeline: the side the ray comes from, the
// heights at the meeting point, the water crossed on the way, then what
// the ray meets there (a plane, a wall tier, a 3D floor's side, or nothing)
// and the callback's answer.
bool FTraceInfo::LineCheck(intercept_t *in, double dist, DVector3 hit)
{
	FLineMeet meet;
	meet.line = in->d.line;
	meet.dist = dist;
	meet.fraction = in->fraction;
	meet.hit = hit;
	meet.side = PickLineSide(meet.line);
	meet.entered = meet.line->backsector == nullptr ? nullptr
	                                                : (meet.side ? meet.line->frontsector : meet.line->backsector);
	if (meet.entered != nullptr && (i_compatflags & COMPATF_TRACE) && meet.line->frontsector == meet.line->backsector)
	{
		TraceFireLine(meet.line, IgnoreThis, meet.side, TraceFlags, true);
		return true;
	}
	MeasureLine(meet);
	NoteCrossedWater(hit);

	ELineMeet what = ClassifyLineMeet(meet);
	TraceSector *next = nullptr;
	if (what == ELineMeet::Pass)
		what = Narrow3DFloors(meet, next);
	else if (what == ELineMeet::Plane)
		what = ConfirmPlaneHit(meet);
	if (what == ELineMeet::Pass)
		return PassLine(meet, next);
	if (what != ELineMeet::Plane)
		TraceFireLine(meet.line, IgnoreThis, meet.side, TraceFlags, false);
	if (Results->HitType == TRACE_HitWall)
		FillWallHit(meet);
	return ReportLineHit(meet);
}

// The side of the line the ray comes from. A ray that reaches a line of
// neither side of its sector (it ran along a line or through a corner) is
// put in the sector on its start's side.
int FTraceInfo::PickLineSide(line_t *line)
{
	const int cur = CurSector->real->sectornum;
	if (line->frontsector != nullptr && line->frontsector->sectornum == cur)
		return 0;
	if (line->backsector == nullptr)
	{
		UseSector(line->frontsector);
		return 0;
	}
	if (line->backsector->sectornum == cur)
		return 1;
	const int side = TraceStartSide(Start, line);
	UseSector(side ? line->backsector : line->frontsector);
	return side;
}

void FTraceInfo::MeasureLine(FLineMeet &meet) const
{
	const DVector3 &hit = meet.hit;
	meet.ff = CurSector->planes[sector_t::floor].ZatPoint(hit.X, hit.Y);
	meet.fc = CurSector->planes[sector_t::ceiling].ZatPoint(hit.X, hit.Y);
	if (meet.entered != nullptr)
	{
		meet.bf = meet.entered->floorplane.ZatPoint(hit.X, hit.Y);
		meet.bc = meet.entered->ceilingplane.ZatPoint(hit.X, hit.Y);
	}
}

// The water surface of a height-transfer sector, crossed on the way down
// to the line.
void FTraceInfo::NoteCrossedWater(const DVector3 &hit)
{
	const sector_t *cur = CurSector->real;
	sector_t *hsec = cur->GetHeightSec();
	if (Results->CrossedWater == nullptr && hsec != nullptr
	    && Start.Z > hsec->floorplane.ZatPoint(Start.X, Start.Y) && hit.Z <= hsec->floorplane.ZatPoint(hit.X, hit.Y)
	    && CheckPlane(hsec->floorplane))
	{
		Results->CrossedWater = &level.sectors[cur->sectornum];
		Results->CrossedWaterPos = Results->HitPos;
		Results->Distance = 0;
	}
}

ELineMeet FTraceInfo::ClassifyLineMeet(const FLineMeet &meet)
{
	FTraceResults &res = *Results;
	const double z = meet.hit.Z;
	if (z <= meet.ff)
	{
		res.HitType = TRACE_HitFloor;
		res.HitTexture = CurSector->textures[sector_t::floor];
		return ELineMeet::Plane;
	}
	if (z >= meet.fc)
	{
		res.HitType = TRACE_HitCeiling;
		res.HitTexture = CurSector->textures[sector_t::ceiling];
		return ELineMeet::Plane;
	}
	if (meet.entered == nullptr || z < meet.bf || z > meet.bc || (meet.line->flags & WallMask) != 0)
	{
		SetWallTier(meet);
		return ELineMeet::Wall;
	}
	return ELineMeet::Pass;
}

// The ray passes into the entered sector; when that sector has 3D floors,
// it is narrowed, in the next working copy, to the slab the ray runs in,
// unless the ray meets a 3D floor's side at the line.
ELineMeet FTraceInfo::Narrow3DFloors(const FLineMeet &meet, TraceSector *&next)
{
	sector_t *entered = meet.entered;
	if (!TraceHas3DFloors(entered))
		return ELineMeet::Pass;
	next = &DummySector[sectorsel];
	sectorsel ^= 1;
	TraceLoadSector(*next, entered);
	const DVector3 &hit = meet.hit;
	const DVector2 centre = entered->centerspot;
	for (F3DFloor *rover : entered->e->XFloor.ffloors)
	{
		if (!TraceUsable3DFloor(rover))
			continue;
		const int shotpass = (rover->flags & F3D_SHOTPASS) ? 1 : 0;
		if (shotpass == inshootthrough)
			continue;
		const double ff_top = rover->top.plane->ZatPoint(hit.X, hit.Y);
		const double ff_bottom = rover->bottom.plane->ZatPoint(hit.X, hit.Y);
		if (ff_top < hit.Z)
			TraceRaiseEnteredFloor(*next, rover, ff_top, hit, centre);
		else if (ff_bottom <= hit.Z)
		{
			FTraceResults &res = *Results;
			res.HitType = TRACE_HitWall;
			res.Tier = 3;
			res.ffloor = rover;
			return ELineMeet::FloorSide;
		}
		else
			TraceLowerEnteredCeiling(*next, rover, ff_bottom, hit, centre);
	}
	return ELineMeet::Pass;
}

// A floor or ceiling hit stands when the ray meets the plane within range;
// a plane met only beyond the line leaves the hit to the line.
ELineMeet FTraceInfo::ConfirmPlaneHit(const FLineMeet &meet)
{
	FTraceResults &res = *Results;
	res.Sector = &level.sectors[CurSector->real->sectornum];
	const int plane = res.HitType == TRACE_HitFloor ? sector_t::floor : sector_t::ceiling;
	if (CheckPlane(CurSector->planes[plane]))
		return ELineMeet::Plane;
	if (meet.entered == nullptr || meet.hit.Z <= meet.bf || meet.hit.Z >= meet.bc)
	{
		SetWallTier(meet);
		return ELineMeet::Wall;
	}
	return ELineMeet::Pass;
}

void FTraceInfo::SetWallTier(const FLineMeet &meet)
{
	FTraceResults &res = *Results;
	res.HitType = TRACE_HitWall;
	if (meet.entered == nullptr)
		res.Tier = 0;
	else if (meet.hit.Z <= meet.bf)
		res.Tier = 2;
	else if (meet.hit.Z >= meet.bc)
		res.Tier = 1;
	else
		res.Tier = 0;
}

// The ray goes on in the entered sector, or in its narrowed copy.
bool FTraceInfo::PassLine(const FLineMeet &meet, TraceSector *next)
{
	Results->HitType = TRACE_HitNone;
	TraceFireLine(meet.line, IgnoreThis, meet.side, TraceFlags, true);
	if (next != nullptr)
		CurSector = next;
	else
		UseSector(meet.entered);
	EnterDist = meet.dist;
	return true;
}

void FTraceInfo::FillWallHit(const FLineMeet &meet)
{
	FTraceResults &res = *Results;
	res.HitPos = meet.hit;
	res.SrcFromTarget = Start;
	res.HitVector = Vec;
	res.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(Vec.Y, Vec.X));
	res.Distance = meet.dist;
	res.Fraction = meet.fraction;
	res.Line = meet.line;
	res.Side = uint8_t(meet.side);
}

// A hit ends the traversal unless the callback skips it; a skipped hit is
// passed as if the line were open.
bool FTraceInfo::ReportLineHit(const FLineMeet &meet)
{
	FTraceResults &res = *Results;
	assert(res.HitType != TRACE_HitNone);
	if (TraceCallback == nullptr)
		return false;
	switch (Report(res))
	{
	case TRACE_Stop:
		return false;
	case TRACE_Abort:
		res.HitType = TRACE_HitNone;
		aborted = true;
		return false;
	case TRACE_Skip:
		res.HitType = TRACE_HitNone;
		break;
	default:
		return false;
	}
	if (meet.entered != nullptr)
		UseSector(meet.entered);
	EnterDist = meet.dist;
	return true;
}

bool FTraceInfo::ThingCheck(intercept_t *in, double dist, DVector3 hit)
{
	AActor *thing = in->d.thing;
	const double top = thing->pos.Z + thing->Height;
	const double bottom = thing->pos.Z;
	if (hit.Z > top)
	{
		if (Vec.Z >= 0)
			return true;
		dist = (top - Start.Z) / Vec.Z;
		if (dist > MaxDist)
			return true;
		in->fraction = dist / MaxDist;
		hit = Start + Vec * dist;
		if (std::fabs(hit.X - thing->pos.X) > thing->radius || std::fabs(hit.Y - thing->pos.Y) > thing->radius)
			return true;
	}
	else if (hit.Z < bottom)
	{
		if (Vec.Z <= 0)
			return true;
		dist = (bottom - Start.Z) / Vec.Z;
		if (dist > MaxDist)
			return true;
		in->fraction = dist / MaxDist;
		hit = Start + Vec * dist;
		if (std::fabs(hit.X - thing->pos.X) > thing->radius || std::fabs(hit.Y - thing->pos.Y) > thing->radius)
			return true;
	}

	FTraceResults &res = *Results;
	if (TraceHas3DFloors(CurSector->real))
	{
		int plane = -1;
		if (hit.Z > CurSector->planes[sector_t::ceiling].ZatPoint(hit.X, hit.Y)
		    && !CurSector->portalTaken[sector_t::ceiling])
			plane = sector_t::ceiling;
		else if (hit.Z < CurSector->planes[sector_t::floor].ZatPoint(hit.X, hit.Y)
		    && !CurSector->portalTaken[sector_t::floor])
			plane = sector_t::floor;
		if (plane >= 0)
		{
			res.HitType = plane == sector_t::floor ? TRACE_HitFloor : TRACE_HitCeiling;
			res.HitTexture = CurSector->textures[plane];
			res.Sector = &level.sectors[CurSector->real->sectornum];
			if (!CheckPlane(CurSector->planes[plane]))
			{
				res.HitType = TRACE_HitNone;
				return true;
			}
			if (TraceCallback == nullptr)
				return false;
			switch (Report(res))
			{
			case TRACE_Continue:
				return true;
			case TRACE_Stop:
				return false;
			case TRACE_Skip:
				res.HitType = TRACE_HitNone;
				return true;
			case TRACE_Abort:
				res.HitType = TRACE_HitNone;
				aborted = true;
				return false;
			default:
				break;
			}
		}
	}

	res.HitPos = hit;
	res.HitType = TRACE_HitActor;
	res.SrcFromTarget = Start;
	res.HitVector = Vec;
	res.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(Vec.Y, Vec.X));
	res.Distance = dist;
	res.Fraction = in->fraction;
	res.Actor = thing;

	if (TraceCallback == nullptr)
		return false;
	switch (Report(res))
	{
	case TRACE_Skip:
		res.HitType = TRACE_HitNone;
		res.Actor = nullptr;
		return true;
	case TRACE_Abort:
		res.HitType = TRACE_HitNone;
		res.Actor = nullptr;
		aborted = true;
		return false;
	case TRACE_Stop:
		return false;
	default:
		return true;
	}
}

bool FTraceInfo::TraceTraverse(int flags)
{
	Setup3DFloors();
	FPathTraverse it(Start.X, Start.Y, Vec.X * MaxDist, Vec.Y * MaxDist, flags | TRAVERSE_DELTA, startfrac);
	WalkIntercepts(it);
	return FinishTraverse();
}

// Each intercept in order of distance, until one stops the ray.
void FTraceInfo::WalkIntercepts(FPathTraverse &it)
{
	intercept_t *in;
	while ((in = it.Next()) != nullptr)
	{
		// Portals can make a ray run in circles; a trace always ends.
		if (++interceptsSeen > kTraceInterceptBound)
			break;
		NoteCrossed3DWater();

		const double dist = MaxDist * in->fraction;
		const DVector3 hit = Start + Vec * dist;
		if (TakeSectorPortal(it, hit))
			continue;
		if (!in->isLine)
		{
			if (!CheckActor(in, dist, hit))
				break;
			continue;
		}
		if (TakeLinePortal(it, in, hit))
			continue;
		if (!LineCheck(in, dist, hit))
			break;
	}
}

// The surface of a liquid 3D floor of the sector the ray runs in, checked
// once each time the ray enters another sector.
void FTraceInfo::NoteCrossed3DWater()
{
	if (Results->Crossed3DWater != nullptr || lastWaterCheck == CurSector->real)
		return;
	sector_t *real = CurSector->real;
	lastWaterCheck = real;
	if (!TraceHas3DFloors(real))
		return;
	for (F3DFloor *rover : real->e->XFloor.ffloors)
	{
		if (!(rover->flags & F3D_EXISTS) || rover->top.plane == nullptr || !TraceIsLiquid3DFloor(rover))
			continue;
		if (!CheckPlane(*rover->top.plane))
			continue;
		const DVector3 &at = Results->HitPos;
		if (rover->top.plane->ZatPoint(at.X, at.Y) > CurSector->planes[sector_t::floor].ZatPoint(at.X, at.Y))
		{
			Results->Crossed3DWater = rover;
			Results->Crossed3DWaterPos = at;
			Results->Distance = 0;
		}
	}
}

// A ray going down through a linked floor portal, or up through a ceiling
// one, before it reaches the intercept: it goes on beyond the portal. The
// z limit keeps it from taking the same plane twice.
bool FTraceInfo::TakeSectorPortal(FPathTraverse &it, const DVector3 &hit)
{
	int plane;
	if (Vec.Z < 0)
		plane = sector_t::floor;
	else if (Vec.Z > 0)
		plane = sector_t::ceiling;
	else
		return false;
	if (!CurSector->portalTaken[plane])
		return false;
	const double portz = CurSector->real->GetPortalPlaneZ(plane);
	const bool beyond = plane == sector_t::floor ? hit.Z < portz && limitz > portz : hit.Z > portz && limitz < portz;
	if (!beyond)
		return false;
	limitz = portz;
	EnterSectorPortal(it, plane, (portz - Start.Z) / (Vec.Z * MaxDist), CurSector->real);
	return true;
}

// False when the actor stops the ray; the ignored actor and those outside
// the mask are passed unchecked.
bool FTraceInfo::CheckActor(intercept_t *in, double dist, const DVector3 &hit)
{
	AActor *thing = in->d.thing;
	if (thing == IgnoreThis)
		return true;
	if (ActorMask != 0xffffffff && (ActorMask & uint32_t(thing->flags)) == 0)
		return true;
	return ThingCheck(in, dist, hit);
}

// A passable line portal met from its front, at a height open beyond it,
// carries the ray through; one that is not linked only when such portals
// are allowed.
bool FTraceInfo::TakeLinePortal(FPathTraverse &it, intercept_t *in, const DVector3 &hit)
{
	line_t *li = in->d.line;
	if (li->portalindex >= linePortals.Size())
		return false;
	const FLinePortal &port = linePortals[li->portalindex];
	const divline_t dl = P_LineDivline(li);
	const double cross = (Start.Y - dl.y) * dl.dx + (dl.x - Start.X) * dl.dy;
	bool heightOk = true;
	if (li->backsector != nullptr)
		heightOk = hit.Z >= li->backsector->floorplane.ZatPoint(hit.X, hit.Y)
		    && hit.Z <= li->backsector->ceilingplane.ZatPoint(hit.X, hit.Y);
	if (!(port.mFlags & PortalFlagPassable) || !(cross <= EQUAL_EPSILON) || !heightOk
	    || (port.mType != LinePortalLinked && (TraceFlags & RAY_LINKED_PORTALS_ONLY)))
		return false;
	EnterLinePortal(it, in);
	return true;
}

// After the last intercept: the planes of the sector the ray ends in, the
// water it crossed there, and the open end of a ray that met nothing.
bool FTraceInfo::FinishTraverse()
{
	FTraceResults &res = *Results;
	if (res.HitType == TRACE_HitNone && !aborted)
		HitEndPlanes();
	res.Sector = &level.sectors[CurSector->real->sectornum];
	NoteEndWater();
	if (res.HitType == TRACE_HitNone && res.Distance == 0)
		FillRay(res, MaxDist);
	return res.HitType != TRACE_HitNone;
}

void FTraceInfo::HitEndPlanes()
{
	FTraceResults &res = *Results;
	if (!CurSector->portalTaken[sector_t::floor] && CheckPlane(CurSector->planes[sector_t::floor]))
	{
		res.HitType = TRACE_HitFloor;
		res.HitTexture = CurSector->textures[sector_t::floor];
	}
	else if (!CurSector->portalTaken[sector_t::ceiling] && CheckPlane(CurSector->planes[sector_t::ceiling]))
	{
		res.HitType = TRACE_HitCeiling;
		res.HitTexture = CurSector->textures[sector_t::ceiling];
	}
}

// The height-transfer water between the start and the end point.
void FTraceInfo::NoteEndWater()
{
	FTraceResults &res = *Results;
	sector_t *hsec = CurSector->real->GetHeightSec();
	if (res.CrossedWater != nullptr || hsec == nullptr || !(Start.Z > hsec->floorplane.ZatPoint(Start.X, Start.Y))
	    || !(res.HitPos.Z <= hsec->floorplane.ZatPoint(res.HitPos.X, res.HitPos.Y)))
		return;
	// A scratch record, so the hit stays as it is.
	FTraceResults scratch;
	FTraceResults *kept = Results;
	Results = &scratch;
	if (CheckPlane(hsec->floorplane))
	{
		kept->CrossedWater = &level.sectors[CurSector->real->sectornum];
		kept->CrossedWaterPos = scratch.HitPos;
	}
	Results = kept;
}

} // namespace

bool Trace(const DVector3 &start, sector_t *sector, const DVector3 &direction, double maxDist, uint32_t ActorMask,
    uint32_t WallMask, AActor *ignore, FTraceResults &res, uint32_t traceFlags,
    ETraceStatus (*callback)(FTraceResults &res, void *), void *callbackdata)
{
#ifdef THYRREL_TEST_HOOKS
	if (TraceTestHooks.Observer != nullptr)
		TraceTestHooks.Observer(start, direction, maxDist, ActorMask, WallMask, ignore, traceFlags);
#endif
	res = FTraceResults();
	// A ray with no length, no direction or no place to start meets nothing.
	const double len = direction.Length();
	if (sector == nullptr || !std::isfinite(maxDist) || !(maxDist > 0) || !std::isfinite(len) || len == 0
	    || !std::isfinite(start.X) || !std::isfinite(start.Y) || !std::isfinite(start.Z))
	{
		res.HitPos = start;
		res.SrcFromTarget = start;
		res.HitVector = direction;
		// A ray of no length still points somewhere: the chase camera at
		// distance 0 faces the way its ray would have gone.
		if (std::isfinite(len) && len != 0)
			res.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(direction.Y, direction.X));
		res.Sector = sector;
		return false;
	}

	DVector3 from = start;
	for (int hops = 0; hops < 64; hops++)
	{
		if (TracePlanePortalTaken(sector, sector_t::ceiling) && from.Z > sector->GetPortalPlaneZ(sector_t::ceiling))
		{
			from += DVector3(sector->GetPortalDisplacement(sector_t::ceiling), 0);
			sector = P_PointInSubsector(from.X, from.Y)->sector;
		}
		else if (TracePlanePortalTaken(sector, sector_t::floor) && from.Z <= sector->GetPortalPlaneZ(sector_t::floor))
		{
			from += DVector3(sector->GetPortalDisplacement(sector_t::floor), 0);
			sector = P_PointInSubsector(from.X, from.Y)->sector;
		}
		else
			break;
	}

	FTraceInfo inf;
	inf.Start = from;
	inf.Vec = direction;
	inf.ActorMask = ActorMask;
	inf.WallMask = WallMask;
	inf.IgnoreThis = ignore;
	inf.Results = &res;
	inf.UseSector(sector);
	inf.MaxDist = maxDist;
	inf.EnterDist = 0;
	inf.TraceCallback = callback;
	inf.TraceCallbackData = callbackdata;
	inf.TraceFlags = traceFlags;
	inf.inshootthrough = 1;
	inf.startfrac = 0;
	inf.limitz = from.Z;
	inf.ptflags = ActorMask ? TRAVERSE_LINES | TRAVERSE_THINGS | TRAVERSE_COMPAT : TRAVERSE_LINES;

	bool hit;
	if ((traceFlags & RAY_NOTIFY_PORTALS) && callback != nullptr)
	{
		res.HitType = TRACE_CrossingPortal;
		res.HitPos = res.SrcFromTarget = from;
		res.HitVector = direction;
		inf.Report(res);
		res.HitType = TRACE_HitNone;
		hit = inf.TraceTraverse(inf.ptflags);
		FTraceResults end = res;
		end.HitType = TRACE_CrossingPortal;
		end.SrcFromTarget = end.HitPos;
		inf.Report(end);
	}
	else
		hit = inf.TraceTraverse(inf.ptflags);

	if (!hit)
		return false;
	if (traceFlags & RAY_SKY_IS_MISS)
	{
		bool sky = false;
		if (res.HitType == TRACE_HitFloor || res.HitType == TRACE_HitCeiling)
			sky = res.HitTexture == skyflatnum;
		else if (res.HitType == TRACE_HitWall && res.Tier == 1 && res.Line != nullptr && res.Line->frontsector != nullptr
		    && res.Line->backsector != nullptr)
			sky = res.Line->frontsector->GetTexture(sector_t::ceiling) == skyflatnum
			    && res.Line->backsector->GetTexture(sector_t::ceiling) == skyflatnum;
		if (sky)
		{
			res.HitType = TRACE_HitNone;
			return false;
		}
	}
	return true;
}
