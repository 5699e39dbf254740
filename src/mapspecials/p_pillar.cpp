// Pillars: the targets and the speeds that bring both planes in at the
// same tic, and the move that puts back a blocked plane.

#include "mapspecials/p_pillar.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "sound/world/s_sndseq.h"
#include "swrenderer/view/r_interpolate.h"

// Registers the two interpolation pointers as object pointers of the class, so the collector
// follows them while a pillar is alive.
IMPLEMENT_CLASS(DPillar, false, true)
IMPLEMENT_POINTERS_START(DPillar)
IMPLEMENT_POINTER(interp_floor)
IMPLEMENT_POINTER(interp_ceiling)
IMPLEMENT_POINTERS_END

namespace
{

// Drops the reference only when one is held, then clears the pointer. A second call does nothing.
void PillarReleaseInterpolation(TGCPtr<DInterpolation> &interp)
{
	if (DInterpolation *live = interp.Get())
		live->DelRef(false);
	interp = nullptr;
}

// A missing vertex reads as 0 on both axes, which happens when the sector has no lines.
double PillarSpotX(const vertex_t *spot)
{
	return spot != nullptr ? spot->x : 0.;
}

double PillarSpotY(const vertex_t *spot)
{
	return spot != nullptr ? spot->y : 0.;
}

} // namespace

DPillar::DPillar(sector_t *sector, int type, double speed, double height, double height2, int crush,
    bool orsekcrush)
    : DMover(sector), type(type), crush(crush), orsekcrush(orsekcrush)
{
	// Both planes point at this one object, so a single Tick drives floor and ceiling together.
	sector->ceilingdata = this;
	sector->floordata = this;
	interp_floor = sector->SetInterpolation(SLOT_FloorHeight, true);
	interp_ceiling = sector->SetInterpolation(SLOT_CeilingHeight, true);

	const double cx = sector->centerspot.X, cy = sector->centerspot.Y;
	const secplane_t &fplane = sector->floorplane, &cplane = sector->ceilingplane;
	const double floorheight = fplane.ZatPoint(cx, cy);
	const double ceilingheight = cplane.ZatPoint(cx, cy);
	double floordist, ceilingdist;

	if (type == pillarBuild)
	{
		// For example, with floor 0, ceiling 128 and height 0, they meet at 64 and each plane
		// travels 64. With height 32, the floor travels 32 and the ceiling 96.
		const double meet = height != 0 ? floorheight + height : (floorheight + ceilingheight) / 2;
		floordist = height != 0 ? height : meet - floorheight;
		floortarget = fplane.PointToDist(cx, cy, meet);
		ceilingtarget = cplane.PointToDist(cx, cy, meet);
		ceilingdist = ceilingheight - meet;
	}
	else
	{
		if (height != 0)
		{
			floortarget = fplane.PointToDist(cx, cy, floorheight - height);
			floordist = height;
		}
		else
		{
			// The search may move the spot to the vertex where it found the height. The distance
			// is then measured there, since a sloped plane differs from point to point.
			vertex_t *spot = sector->linecount > 0 ? sector->Lines[0]->v1 : nullptr;
			const double newheight = sector->FindLowestFloorSurrounding(&spot);
			floortarget = fplane.PointToDist(PillarSpotX(spot), PillarSpotY(spot), newheight);
			floordist = fplane.ZatPoint(PillarSpotX(spot), PillarSpotY(spot)) - newheight;
		}
		if (height2 != 0)
		{
			ceilingtarget = cplane.PointToDist(cx, cy, ceilingheight + height2);
			ceilingdist = height2;
		}
		else
		{
			vertex_t *spot = sector->linecount > 0 ? sector->Lines[0]->v1 : nullptr;
			const double newheight = sector->FindHighestCeilingSurrounding(&spot);
			ceilingtarget = cplane.PointToDist(PillarSpotX(spot), PillarSpotY(spot), newheight);
			ceilingdist = newheight - cplane.ZatPoint(PillarSpotX(spot), PillarSpotY(spot));
		}
	}

	// Speeds in proportion to the travels, so both planes arrive together.
	// With no travel at all both planes already are at their targets: a
	// speed of 0 leaves them there rather than dividing by nothing.
	if (floordist > ceilingdist)
	{
		floorspeed = speed;
		// For example, with a floor travel of 96, a ceiling travel of 32 and speed 8, the ceiling
		// moves at 8·32/96, about 2.67 per tic.
		ceilingspeed = ceilingdist * speed / floordist;
	}
	else
	{
		// For example, with a floor travel of 32, a ceiling travel of 96 and speed 8, the floor
		// moves at about 2.67.
		ceilingspeed = speed;
		floorspeed = ceilingdist != 0 ? floordist * speed / ceilingdist : 0.;
		if (ceilingdist == 0)
			ceilingspeed = 0;
	}

	P_StartFloorSound(sector);
}

void DPillar::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "type", type);
	SerializeField(arc, "floorspeed", floorspeed);
	SerializeField(arc, "ceilingspeed", ceilingspeed);
	SerializeField(arc, "floortarget", floortarget);
	SerializeField(arc, "ceilingtarget", ceilingtarget);
	SerializeField(arc, "crush", crush);
	SerializeField(arc, "orsekcrush", orsekcrush);
	SerializeField(arc, "interp_floor", interp_floor);
	SerializeField(arc, "interp_ceiling", interp_ceiling);
}

void DPillar::OnDestroy()
{
	PillarReleaseInterpolation(interp_ceiling);
	PillarReleaseInterpolation(interp_floor);
	Super::OnDestroy();
}

void DPillar::Tick()
{
	const double oldfloor = sector->floorplane.D;
	const double oldceiling = sector->ceilingplane.D;
	// A build raises the floor and lowers the ceiling, and an open does the reverse.
	const int floordir = type == pillarBuild ? 1 : -1;

	const PlaneMoveResult r = sector->MoveFloor(floorspeed, floortarget, crush, floordir, orsekcrush);
	const PlaneMoveResult s = sector->MoveCeiling(ceilingspeed, ceilingtarget, crush, -floordir, orsekcrush);

	// Only when both planes have arrived does the sound stop and the pillar go. The return keeps
	// Tick from touching the destroyed object.
	if (r == PlaneMoveResult::Arrived && s == PlaneMoveResult::Arrived)
	{
		SN_StopSequence(sector, CHAN_FLOOR);
		Destroy();
		return;
	}
	// A destination on the far side of the direction counts as reached, so
	// these put a blocked plane back where it was at the start of the tic.
	if (r == PlaneMoveResult::Crushed)
		sector->MoveFloor(floorspeed, oldfloor, -1, -1, orsekcrush);
	if (s == PlaneMoveResult::Crushed)
		sector->MoveCeiling(ceilingspeed, oldceiling, -1, 1, orsekcrush);
}

bool EV_DoPillar(int type, line_t *line, int tag, double speed, double height, double height2, int crush,
    bool orsekcrush)
{
	// True if at least one sector got a pillar.
	bool rtn = false;
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (sec->PlaneMoving(sector_t::floor) || sec->PlaneMoving(sector_t::ceiling))
			continue;
		const double cx = sec->centerspot.X, cy = sec->centerspot.Y;
		const bool closed = sec->floorplane.ZatPoint(cx, cy) == sec->ceilingplane.ZatPoint(cx, cy);
		// A build needs planes that are apart at the centre, and an open needs them to meet.
		if (closed != (type == DPillar::pillarOpen))
			continue;
		new DPillar(sec, type, speed, height, height2, crush, orsekcrush);
		rtn = true;
	}
	return rtn;
}
