// Floors: the destination of each floor type from the sector's
// neighbourhood, the move to it, and what changes when it arrives.

#include "mapspecials/p_floor.h"

#include <cmath>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "scripting/vm/vm.h"
#include "sound/world/s_sndseq.h"

IMPLEMENT_CLASS(DFloor, false, false)

namespace
{

// Without a spot the height is converted at the origin.
double FloorDistAt(const secplane_t &plane, const vertex_t *spot, double z)
{
	return spot != nullptr ? plane.PointToDist(spot->x, spot->y, z) : plane.PointToDist(0., 0., z);
}

double FloorDistAtCenter(const sector_t *sec, double z)
{
	return sec->floorplane.PointToDist(sec->centerspot.X, sec->centerspot.Y, z);
}

// Types a floor starts with; the others are set on the way (stairs, the
// donut ring, the change requests) or name no floor at all.
bool FloorTypeStarts(int type)
{
	// Accepts types 0 to 21 except floorCrushStop, 21 types in all; FloorDestination has a case
	// for each of them.
	return type >= DFloor::floorLowerToLowest && type <= DFloor::floorLowerToCeiling && type != DFloor::floorCrushStop;
}

// The models of these types are found by ceiling height.
bool FloorModelByCeiling(int type)
{
	return type == DFloor::floorRaiseToLowestCeiling || type == DFloor::floorRaiseToCeiling ||
	       type == DFloor::floorLowerToLowestCeiling || type == DFloor::floorLowerToCeiling;
}

// The stair counters come from special arguments: a negative count runs on
// through the 32-bit range as a register does, rather than overflowing.
int FloorCountDown(int &counter)
{
	// 3 gives 2; 0 gives -1; INT_MIN runs on to INT_MAX.
	counter = int(unsigned(counter) - 1u);
	return counter;
}

sector_t *FloorSectorAt(int index)
{
	// A negative link (no neighbour) or one past the sector array gives nullptr.
	return index >= 0 && unsigned(index) < level.sectors.Size() ? &level.sectors[index] : nullptr;
}

// Whether a step of the staircase along the links is still building; the
// walk is bounded by the sector count, so a broken chain cannot hang it.
bool FloorChainBuilding(const sector_t *sec, bool forward)
{
	const unsigned limit = level.sectors.Size();
	const sector_t *step = sec;
	// A stairlock of -2 on any step reached in this direction means the staircase is still
	// building.
	for (unsigned n = 0; n < limit; n++)
	{
		step = FloorSectorAt(forward ? step->nextsec : step->prevsec);
		if (step == nullptr)
			return false;
		if (step->stairlock == -2)
			return true;
	}
	return false;
}

// The direction and destination D of a new floor by its type, each height
// converted at the spot its search found.
void FloorDestination(DFloor *floor, sector_t *sec, double height, bool forceOffset)
{
	// Each target height is converted to a D at spot, which the neighbour searches update through
	// their pointer argument before the lambda reads it; the by-value and by-texture types convert
	// at the sector's centre instead.
	const double centre = sec->floorplane.ZatPoint(sec->centerspot.X, sec->centerspot.Y);
	vertex_t *spot = sec->linecount > 0 ? sec->Lines[0]->v1 : nullptr;
	const secplane_t &plane = sec->floorplane;
	auto at = [&](double z) { return FloorDistAt(plane, spot, z); };

	switch (floor->type)
	{
	case DFloor::floorLowerToLowest:
		floor->direction = -1;
		floor->floordestdist = at(sec->FindLowestFloorSurrounding(&spot));
		break;
	case DFloor::floorLowerToNearest:
		floor->direction = -1;
		floor->floordestdist = at(sec->FindNextLowestFloor(&spot));
		break;
	case DFloor::floorLowerToHighest:
	{
		floor->direction = -1;
		double newheight = sec->FindHighestFloorSurrounding(&spot);
		// A floor already level with its highest neighbour stays there.
		if (forceOffset || newheight != centre)
			newheight += height;
		floor->floordestdist = at(newheight);
		break;
	}
	case DFloor::floorLowerByValue:
	case DFloor::floorLowerInstant:
		floor->direction = -1;
		floor->floordestdist = FloorDistAtCenter(sec, centre - height);
		// Setting speed to height lets one tic cover the whole move on a level floor, so
		// P_CreateFloor then marks the floor instant.
		if (floor->type == DFloor::floorLowerInstant)
			floor->speed = height;
		break;
	case DFloor::floorRaiseByValue:
	case DFloor::floorRaiseInstant:
		floor->direction = 1;
		floor->floordestdist = FloorDistAtCenter(sec, centre + height);
		if (floor->type == DFloor::floorRaiseInstant)
			floor->speed = height;
		break;
	case DFloor::floorRaiseToHighest:
		floor->direction = 1;
		floor->floordestdist = at(sec->FindHighestFloorSurrounding(&spot));
		break;
	case DFloor::floorRaiseToNearest:
		floor->direction = 1;
		floor->floordestdist = at(sec->FindNextHighestFloor(&spot));
		break;
	case DFloor::floorRaiseAndCrush:
		floor->direction = 1;
		// The target lies 8 units below the lowest ceiling point of the sector.
		floor->floordestdist = at(sec->FindLowestCeilingPoint(&spot) - 8);
		break;
	case DFloor::floorMoveToValue:
		// The search is called only for the spot it sets; height is an absolute target.
		sec->FindHighestFloorPoint(&spot);
		floor->floordestdist = at(height);
		// A lower floor has the larger D.
		floor->direction = floor->floordestdist > plane.D ? -1 : 1;
		break;
	case DFloor::floorRaiseAndCrushYelk:
	case DFloor::floorRaiseToLowestCeiling:
	{
		// The target lies height below the lowest surrounding ceiling. The destination plane is
		// then checked at the sector's lowest ceiling point; if the floor would pass that ceiling
		// there, the target becomes height below it at that point: target 120, but floor 130 where
		// the ceiling is 125, gives 117 there.
		if (floor->type == DFloor::floorRaiseAndCrushYelk)
			height = 8;
		floor->direction = 1;
		floor->floordestdist = at(sec->FindLowestCeilingSurrounding(&spot) - height);
		vertex_t *spot2 = spot;
		const double ceiling = sec->FindLowestCeilingPoint(&spot2);
		const double x = spot2 != nullptr ? spot2->x : 0., y = spot2 != nullptr ? spot2->y : 0.;
		const double floorThere = (floor->floordestdist + plane.normal.X * x + plane.normal.Y * y) * plane.negiC;
		if (floorThere > ceiling)
			floor->floordestdist = FloorDistAt(plane, spot2, ceiling - height);
		break;
	}
	case DFloor::floorRaiseByTexture:
		floor->direction = 1;
		floor->floordestdist = FloorDistAtCenter(sec, centre + sec->FindShortestTextureAround());
		break;
	case DFloor::floorLowerAndChange:
	{
		floor->direction = -1;
		const double newheight = sec->FindLowestFloorSurrounding(&spot);
		floor->floordestdist = at(newheight);
		// By default the floor keeps its own texture and special; a sector whose floor lies at the
		// new height replaces both. Tick applies them when the lowering arrives.
		floor->texture = sec->GetTexture(sector_t::floor);
		sec->GetSpecial(&floor->newspecial);
		if (sector_t *model = sec->FindModelFloorSector(newheight))
		{
			floor->texture = model->GetTexture(sector_t::floor);
			model->GetSpecial(&floor->newspecial);
		}
		break;
	}
	case DFloor::floorRaiseAndChange:
		floor->direction = 1;
		// The texture and special change at once in P_CreateFloor, not on arrival.
		floor->floordestdist = FloorDistAtCenter(sec, centre + height);
		break;
	case DFloor::floorRaiseToLowest:
		floor->direction = 1;
		floor->floordestdist = at(sec->FindLowestFloorSurrounding(&spot));
		break;
	case DFloor::floorRaiseToCeiling:
		floor->direction = 1;
		floor->floordestdist = at(sec->FindLowestCeilingPoint(&spot) - height);
		break;
	case DFloor::floorLowerToLowestCeiling:
		floor->direction = -1;
		floor->floordestdist = at(sec->FindLowestCeilingSurrounding(&spot));
		break;
	case DFloor::floorLowerByTexture:
		floor->direction = -1;
		floor->floordestdist = FloorDistAtCenter(sec, centre - sec->FindShortestTextureAround());
		break;
	case DFloor::floorLowerToCeiling:
		floor->direction = -1;
		floor->floordestdist = at(sec->FindLowestCeilingPoint(&spot) - height);
		break;
	default:
		break;
	}
}

// A floor whose line changes the sector at once takes the front sector's
// floor texture and special; without a line the special goes.
void FloorChangeNow(sector_t *sec, line_t *line)
{
	// Without a line only the special is cleared; the texture stays.
	if (line == nullptr || line->frontsector == nullptr)
	{
		sec->ClearSpecial();
		return;
	}
	const FTextureID pic = line->frontsector->GetTexture(sector_t::floor);
	if (!(sec->GetTexture(sector_t::floor) == pic))
	{
		sec->SetTexture(sector_t::floor, pic);
		sec->AdjustFloorClip();
	}
	sec->TransferSpecial(line->frontsector);
}

// An instant floor is heard only when asked by compatibility, or when its
// line was used or pushed from the sector's own side.
bool FloorInstantHeard(const sector_t *sec, const line_t *line)
{
	if (i_compatflags & COMPATF_SILENTINSTANTFLOORS)
		return true;
	// Otherwise an instant floor is heard only when its line is used or pushed and this sector
	// lies behind it.
	return line != nullptr && (line->activation & (SPAC_Use | SPAC_Push)) && line->backsector == sec;
}

} // namespace

// The keys must match between saving and loading; newspecial is stored with no default special to
// compare against.
void DFloor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "type", type);
	SerializeField(arc, "crush", crush);
	SerializeField(arc, "direction", direction);
	::Serialize(arc, "newspecial", newspecial, static_cast<secspecial_t *>(nullptr));
	SerializeField(arc, "texture", texture);
	SerializeField(arc, "floordestdist", floordestdist);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "resetcount", resetcount);
	SerializeField(arc, "orgdist", orgdist);
	SerializeField(arc, "delay", delay);
	SerializeField(arc, "pausetime", pausetime);
	SerializeField(arc, "steptime", steptime);
	SerializeField(arc, "persteptime", persteptime);
	SerializeField(arc, "crushmode", crushmode);
	SerializeField(arc, "instant", instant);
}

// A silent sector gets no sound. A numbered sequence is started as a platform sequence, a named
// one as it is, and "Floor" when the sector names none.
void P_StartFloorSound(sector_t *sector)
{
	if (sector->Flags & SECF_SILENTMOVE)
		return;
	if (sector->seqType >= 0)
		SN_StartSequence(sector, CHAN_FLOOR, sector->seqType, SEQ_PLATFORM, 0);
	else if (sector->SeqName != NAME_None)
		SN_StartSequence(sector, CHAN_FLOOR, sector->SeqName, 0);
	else
		SN_StartSequence(sector, CHAN_FLOOR, "Floor", 0);
}

void DFloor::StartFloorSound() const
{
	P_StartFloorSound(sector);
}

// change & 3: 1 clears the special on arrival (genFloorChg0), 2 changes only the texture
// (genFloorChg), 3 takes the model's special (genFloorChgT). 0 records the texture but leaves type
// alone, so Tick applies nothing; P_CreateFloor calls this only when change & 3 is nonzero. The
// new type replaces the movement type, whose destination is already set.
void DFloor::SetFloorChangeType(sector_t *model, int change)
{
	texture = model->GetTexture(sector_t::floor);
	switch (change & 3)
	{
	case 1:
		newspecial = secspecial_t();
		type = genFloorChg0;
		break;
	case 2:
		type = genFloorChg;
		break;
	case 3:
		model->GetSpecial(&newspecial);
		type = genFloorChgT;
		break;
	default:
		break;
	}
}

// The floor clip is adjusted only when the texture actually changes.
void DFloor::ApplyTexture()
{
	if (sector->GetTexture(sector_t::floor) == texture)
		return;
	sector->SetTexture(sector_t::floor, texture);
	sector->AdjustFloorClip();
}

// This step's -2 becomes -1 first, so its own lock no longer counts as building. While any step
// along either link still builds, the locks stay; otherwise the walk goes to the last step forward
// and back along prevsec, zeroing each lock, each walk bounded by the sector count.
void DFloor::ReleaseStairLock()
{
	if (sector->stairlock == -2)
		sector->stairlock = -1;
	if (FloorChainBuilding(sector, false) || FloorChainBuilding(sector, true))
		return;
	const unsigned limit = level.sectors.Size();
	sector_t *step = sector;
	for (unsigned n = 0; n < limit; n++)
	{
		sector_t *next = FloorSectorAt(step->nextsec);
		if (next == nullptr)
			break;
		step = next;
	}
	for (unsigned n = 0; step != nullptr && n < limit; n++)
	{
		step->stairlock = 0;
		step = FloorSectorAt(step->prevsec);
	}
}

// A nonzero resetcount counts down each tic and, at 0, turns the stair back toward orgdist with
// its direction reversed. While pausetime is nonzero the step only counts and does not move. When
// steptime reaches 0 a pause of delay tics starts and steptime reloads from persteptime; with
// delay 10, the step moves this tic and then waits 10 tics.
void DFloor::Tick()
{
	if (type == buildStair || type == waitStair)
	{
		if (resetcount != 0 && FloorCountDown(resetcount) == 0)
		{
			type = resetStair;
			floordestdist = orgdist;
			direction = direction <= 0 ? 1 : -1;
		}
		if (pausetime != 0)
		{
			FloorCountDown(pausetime);
			return;
		}
		if (steptime != 0 && FloorCountDown(steptime) == 0)
		{
			pausetime = delay;
			steptime = persteptime;
		}
		if (type == waitStair)
			return;
	}

	// Anything but arrival keeps the floor for the next tic.
	if (sector->MoveFloor(speed, floordestdist, crush, direction, crushmode, instant) != PlaneMoveResult::Arrived)
		return;

	SN_StopSequence(sector, CHAN_FLOOR);
	// An arrived step becomes waitStair and stays alive while a reset is still counting, so Tick
	// can later send it back; a stair step skips the texture and special changes.
	if (type == buildStair)
		type = waitStair;
	if (type == waitStair)
	{
		if (resetcount != 0)
			return;
	}
	else if (direction == 1)
	{
		// On a rise, donutRaise, genFloorChg0 and genFloorChgT set the stored special; those and
		// genFloorChg take the stored texture. The lowering branch does the same with
		// floorLowerAndChange instead of donutRaise.
		if (type == donutRaise || type == genFloorChg0 || type == genFloorChgT)
			sector->SetSpecial(&newspecial);
		if (type == donutRaise || type == genFloorChg0 || type == genFloorChgT || type == genFloorChg)
			ApplyTexture();
	}
	else if (direction == -1)
	{
		if (type == floorLowerAndChange || type == genFloorChg0 || type == genFloorChgT)
			sector->SetSpecial(&newspecial);
		if (type == floorLowerAndChange || type == genFloorChg0 || type == genFloorChgT || type == genFloorChg)
			ApplyTexture();
	}

	// Clearing floordata before Destroy frees the plane for the next mover; the stair locks are
	// released last.
	sector->floordata = nullptr;
	StopInterpolation(false);
	ReleaseStairLock();
	Destroy();
}

// orgdist keeps the starting D for a stair reset. The destination is set before the change-now
// step, so the raise-and-change search sees the sector as it was.
bool P_CreateFloor(sector_t *sec, int floortype, line_t *line, double speed, double height, int crush, int change,
    bool orsekcrush, bool forceOffset)
{
	if (sec->PlaneMoving(sector_t::floor))
		return false;
	// A floor of another type would hold its sector busy without moving.
	if (!FloorTypeStarts(floortype))
		return false;

	DFloor *floor = new DFloor(sec);
	floor->type = floortype;
	floor->speed = speed;
	floor->orgdist = sec->floorplane.D;
	floor->resetcount = 0;
	floor->crush = crush;
	floor->crushmode = orsekcrush;
	floor->instant = false;
	FloorDestination(floor, sec, height, forceOffset);
	if (floortype == DFloor::floorRaiseAndChange)
		FloorChangeNow(sec, line);

	const double floorD = sec->floorplane.D;
	const double dest = floor->floordestdist;
	// A larger D is a lower floor, so a rise needs D to fall. A destination on the wrong side, or
	// within one tic at this speed (speed 8 with 6 units left), makes the floor instant: its
	// interpolation stops and MoveFloor is told to go at once.
	const bool wrongWay = (floor->direction == 1 && dest > floorD) || (floor->direction == -1 && dest < floorD);
	if (wrongWay || floor->speed >= std::fabs(floorD - dest))
	{
		floor->StopInterpolation(true);
		floor->instant = true;
		if (FloorInstantHeard(sec, line))
			floor->StartFloorSound();
	}
	else
	{
		floor->StartFloorSound();
	}

	// Bit 2 finds the model by height, passing the negated destination D, among ceilings for the
	// ceiling-measured types and among floors for the rest; otherwise the line's front sector is
	// the model. With no model, nothing changes on arrival.
	if (change & 3)
	{
		sector_t *model = nullptr;
		if (change & 4)
		{
			const double height = -floor->floordestdist;
			model = FloorModelByCeiling(floor->type) ? sec->FindModelCeilingSector(height)
			                                         : sec->FindModelFloorSector(height);
		}
		else if (line != nullptr)
		{
			model = line->frontsector;
		}
		if (model != nullptr)
			floor->SetFloorChangeType(model, change);
	}
	return true;
}

// Each tagged sector gets its own try; one that is busy or refuses does not stop the rest.
bool EV_DoFloor(int floortype, line_t *line, int tag, double speed, double height, int crush, int change,
    bool orsekcrush, bool forceOffset)
{
	bool made = false;
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		if (P_CreateFloor(&level.sectors[secnum], floortype, line, speed, height, crush, change, orsekcrush,
		        forceOffset))
			made = true;
	}
	return made;
}

// Only floors of type floorRaiseAndCrush are removed; other floor movers keep moving. The result
// is true whether or not any was found.
bool EV_FloorCrushStop(int tag, line_t *line)
{
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		DFloor *floor = dyn_cast<DFloor>(sec->floordata.Get());
		if (floor != nullptr && floor->type == DFloor::floorRaiseAndCrush)
		{
			SN_StopSequence(sec, CHAN_FLOOR);
			floor->Destroy();
			sec->floordata = nullptr;
		}
	}
	return true;
}

// Any mover held in floordata is removed, whatever its class.
bool EV_StopFloor(int tag, line_t *line)
{
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (DSectorEffect *mover = sec->floordata.Get())
		{
			SN_StopSequence(sec, CHAN_FLOOR);
			mover->Destroy();
			sec->floordata = nullptr;
		}
	}
	return true;
}

namespace
{

// Cells: 0 the sector, 1 type, 2 line, 3 speed, 4 height, 5 crush,
// 6 change, 7 crushmode, 8 forceOffset.
int Floor_CreateFloor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The cells are read in the order of P_CreateFloor's parameters; a null sector is reported
	// through NullParam.
	auto *sec = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 0));
	if (sec == nullptr)
		NullParam("\"sec\"");
	const bool made = P_CreateFloor(sec, VMReadInt(params, defaults, numparams, 1),
	    static_cast<line_t *>(VMReadPointer(params, defaults, numparams, 2)),
	    VMReadFloat(params, defaults, numparams, 3), VMReadFloat(params, defaults, numparams, 4),
	    VMReadInt(params, defaults, numparams, 5), VMReadInt(params, defaults, numparams, 6),
	    VMReadInt(params, defaults, numparams, 7) != 0, VMReadInt(params, defaults, numparams, 8) != 0);
	// The result is written only when the caller has room for one.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(made);
	return 1;
}

VMNativeFunction *Floor_CreateFloor_VMPtr;
// Binds the native function to CreateFloor on DFloor; the VM function pointer is kept in
// Floor_CreateFloor_VMPtr.
const AFuncDesc Floor_CreateFloor_Desc = {"DFloor", "CreateFloor", Floor_CreateFloor, &Floor_CreateFloor_VMPtr};

} // namespace

// Enters the descriptor into the native function records.
AREG_RECORD(Floor_CreateFloor_Desc);
