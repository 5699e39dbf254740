// Elevators: the destinations of both planes by type, the move that keeps
// the sector's height, and the floor changes.

#include "mapspecials/p_elevator.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "sound/world/s_sndseq.h"
#include "swrenderer/view/r_interpolate.h"

// The pointer list names interp_floor and interp_ceiling, the two object pointers this class
// holds, matching the HAS_OBJECT_POINTERS in its declaration.
IMPLEMENT_CLASS(DElevator, false, true)
IMPLEMENT_POINTERS_START(DElevator)
IMPLEMENT_POINTER(interp_floor)
IMPLEMENT_POINTER(interp_ceiling)
IMPLEMENT_POINTERS_END

namespace
{

// When the pointer yields an object, one reference is dropped with DelRef(false); the field is
// cleared either way, so a second call releases nothing more.
void ElevatorReleaseInterpolation(TGCPtr<DInterpolation> &interp)
{
	if (DInterpolation *live = interp.Get())
		live->DelRef(false);
	interp = nullptr;
}

// Both destinations for a floor height found at a point: the ceiling keeps
// the sector's height there.
void ElevatorDestAt(DElevator *elevator, const sector_t *sec, double x, double y, double newfloor)
{
	// The gap is taken at the same point as the new floor, so the ceiling keeps the sector's
	// height there: floor 0 and ceiling 128 at the point with newfloor 64 give a ceiling
	// destination at 192.
	const double gap = sec->ceilingplane.ZatPoint(x, y) - sec->floorplane.ZatPoint(x, y);
	elevator->floordestdist = sec->floorplane.PointToDist(x, y, newfloor);
	elevator->ceilingdestdist = sec->ceilingplane.PointToDist(x, y, newfloor + gap);
}

// Sets direction and both destination distances by type. spot starts at the first line's first
// vertex (or stays null when the sector has no lines, which measures at the origin) and the
// neighbour searches replace it with the point where they found their height.
void ElevatorDestinations(DElevator *elevator, sector_t *sec, line_t *line, double height)
{
	const double cx = sec->centerspot.X, cy = sec->centerspot.Y;
	vertex_t *spot = sec->linecount > 0 ? sec->Lines[0]->v1 : nullptr;
	// spot is captured by reference and read in the body, after the search in the argument has
	// updated it, so the height is converted at the point the search found.
	auto atSpot = [&](double newfloor) {
		ElevatorDestAt(elevator, sec, spot != nullptr ? spot->x : 0., spot != nullptr ? spot->y : 0., newfloor);
	};

	switch (elevator->type)
	{
	case DElevator::elevateUp:
		elevator->direction = 1;
		atSpot(sec->FindNextHighestFloor(&spot));
		break;
	case DElevator::elevateDown:
		elevator->direction = -1;
		atSpot(sec->FindNextLowestFloor(&spot));
		break;
	// The front sector's floor height at the line's first vertex is the target; the direction
	// comes from comparing D values rather than heights.
	case DElevator::elevateCurrent:
	{
		const vertex_t *v1 = line->v1;
		ElevatorDestAt(elevator, sec, v1->x, v1->y, line->frontsector->floorplane.ZatPoint(v1->x, v1->y));
		// A larger D is a lower floor.
		elevator->direction = elevator->floordestdist > sec->floorplane.D ? -1 : 1;
		break;
	}
	case DElevator::elevateRaise:
	case DElevator::elevateLower:
	{
		// Both planes are shifted by the same amount from their own heights at the sector's
		// centre: elevateLower with height 32 gives by = -32 for each.
		const double by = elevator->type == DElevator::elevateRaise ? height : -height;
		elevator->direction = elevator->type == DElevator::elevateRaise ? 1 : -1;
		elevator->floordestdist = sec->floorplane.PointToDist(cx, cy, sec->floorplane.ZatPoint(cx, cy) + by);
		elevator->ceilingdestdist =
		    sec->ceilingplane.PointToDist(cx, cy, sec->ceilingplane.ZatPoint(cx, cy) + by);
		break;
	}
	// Direction and destinations stay 0; EV_DoElevator builds none of another type.
	default:
		break;
	}
}

// The line's front floor and special, or the model's found by height.
void ChangeFloorFrom(sector_t *sec, sector_t *model)
{
	// The texture and floor clip are touched only when the texture differs; the special is
	// transferred every time.
	const FTextureID pic = model->GetTexture(sector_t::floor);
	if (!(sec->GetTexture(sector_t::floor) == pic))
	{
		sec->SetTexture(sector_t::floor, pic);
		sec->AdjustFloorClip();
	}
	sec->TransferSpecial(model);
}

} // namespace

// Claiming both floordata and ceilingdata marks both planes busy, which is what EV_DoElevator's
// check of the next elevator sees.
DElevator::DElevator(sector_t *sector) : DMover(sector)
{
	sector->floordata = this;
	sector->ceilingdata = this;
	interp_floor = sector->SetInterpolation(SLOT_FloorHeight, true);
	interp_ceiling = sector->SetInterpolation(SLOT_CeilingHeight, true);
}

// The keys must match between saving and loading; the default constructor is what a load fills in.
void DElevator::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "type", type);
	SerializeField(arc, "direction", direction);
	SerializeField(arc, "floordestdist", floordestdist);
	SerializeField(arc, "ceilingdestdist", ceilingdestdist);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "interp_floor", interp_floor);
	SerializeField(arc, "interp_ceiling", interp_ceiling);
}

void DElevator::OnDestroy()
{
	ElevatorReleaseInterpolation(interp_ceiling);
	ElevatorReleaseInterpolation(interp_floor);
	Super::OnDestroy();
}

void DElevator::StartFloorSound() const
{
	P_StartFloorSound(sector);
}

// The leading plane is the one moving away from the other, so the sector never shrinks mid-move.
// When the second plane is crushed, the first is moved back to its D from before this tic and the
// elevator retries next tic; res then holds the second plane's result, so the elevator ends only
// when that plane arrives.
void DElevator::Tick()
{
	PlaneMoveResult res;
	if (direction < 0)
	{
		// Down: the floor leads, so the sector never shrinks.
		const double oldfloor = sector->floorplane.D;
		res = sector->MoveFloor(speed, floordestdist, -1, direction, false);
		if (res != PlaneMoveResult::Crushed)
		{
			res = sector->MoveCeiling(speed, ceilingdestdist, -1, direction, false);
			if (res == PlaneMoveResult::Crushed)
			{
				// One tic moved the floor by at most speed, so a move back at the same speed
				// reaches oldfloor.
				sector->MoveFloor(speed, oldfloor, -1, -direction, false);
				return;
			}
		}
	}
	else
	{
		const double oldceiling = sector->ceilingplane.D;
		res = sector->MoveCeiling(speed, ceilingdestdist, -1, direction, false);
		if (res != PlaneMoveResult::Crushed)
		{
			res = sector->MoveFloor(speed, floordestdist, -1, direction, false);
			if (res == PlaneMoveResult::Crushed)
			{
				sector->MoveCeiling(speed, oldceiling, -1, -direction, false);
				return;
			}
		}
	}

	if (res == PlaneMoveResult::Arrived)
	{
		SN_StopSequence(sector, CHAN_FLOOR);
		sector->floordata = nullptr;
		sector->ceilingdata = nullptr;
		Destroy();
	}
}

// Type 2 reads the line's front sector, so without a line nothing is searched and the result is
// false.
bool EV_DoElevator(line_t *line, int type, double speed, double height, int tag)
{
	if (line == nullptr && type == DElevator::elevateCurrent)
		return false;

	bool rtn = false;
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		// A moving floor or any ceiling mover makes the sector busy.
		if (sec->PlaneMoving(sector_t::floor) || sec->ceilingdata.Get() != nullptr)
			continue;
		// The other types have no destinations, and would move both
		// planes to height 0.
		rtn = true;
		if (type < DElevator::elevateUp || type > DElevator::elevateLower)
			continue;
		// elevateCurrent has no target height without a front sector.
		if (type == DElevator::elevateCurrent && line->frontsector == nullptr)
			continue;

		// type and speed must be set before ElevatorDestinations, which switches on type.
		DElevator *elevator = new DElevator(sec);
		elevator->type = type;
		elevator->speed = speed;
		elevator->StartFloorSound();
		ElevatorDestinations(elevator, sec, line, height);
	}
	return rtn;
}

// Searches by tag alone, not with the line; the result is true for each sector found, even when
// the change type is unknown or no model is found.
bool EV_DoChange(line_t *line, int changetype, int tag)
{
	bool rtn = false;
	FSectorTagIterator it(tag);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		rtn = true;
		switch (changetype)
		{
		case trigChangeOnly:
			if (line != nullptr && line->frontsector != nullptr)
				ChangeFloorFrom(sec, line->frontsector);
			break;
		case numChangeOnly:
			// The model is the sector whose floor lies at this one's floor height at its centre;
			// with none, this sector keeps its floor.
			if (sector_t *model =
			        sec->FindModelFloorSector(sec->floorplane.ZatPoint(sec->centerspot.X, sec->centerspot.Y)))
				ChangeFloorFrom(sec, model);
			break;
		default:
			break;
		}
	}
	return rtn;
}
