// Ceilings and crushers: the destination of each ceiling type, the move to
// it, the crushers' turns at both ends, and suspending and waking them.

#include "mapspecials/p_ceiling.h"

#include "gameflow/g_level.h"
#include "mapspecials/p_sectors.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "scripting/vm/vm.h"
#include "sound/world/s_sndseq.h"

// Starts and runs ceiling movers. P_CreateCeiling builds a DCeiling, lets CeilingDestination
// choose its direction and end distance by type, may record a texture and special to apply on
// arrival, and starts its sound. Each Tick moves the ceiling toward bottomheight or topheight;
// Arrive then either turns a crusher, using the speed kept for the new direction, or applies the
// recorded changes and destroys the mover. EV_CeilingCrushStop suspends movers by saving direction
// in olddirecton and setting it to 0, and P_ActivateInStasisCeiling restores it; scripts reach
// P_CreateCeiling, with tag 0, through the native CreateCeiling.
IMPLEMENT_CLASS(DCeiling, false, false)

namespace
{

// Sets the direction and the end D of a new ceiling by its type; the height
// the end was computed for, which the change request's model search uses.
double CeilingDestination(DCeiling *ceiling, sector_t *sec, double height)
{
	// Heights are read at the first line's first vertex and turned into plane distances there; a
	// sector without lines uses the origin instead, which is only exact for flat planes.
	vertex_t *spot = sec->linecount > 0 ? sec->Lines[0]->v1 : nullptr;
	const secplane_t &plane = sec->ceilingplane;
	const double ceilingAtSpot = spot != nullptr ? plane.ZatPoint(spot->x, spot->y) : plane.ZatPoint(0., 0.);
	// Converts a height at the spot into the D of a parallel plane through it, which is the value
	// MoveCeiling moves toward.
	auto dist = [&](double z) { return spot != nullptr ? plane.PointToDist(spot->x, spot->y, z) : plane.PointToDist(0., 0., z); };
	double target = 0;
	// down and up record the height to return and set the direction with only the matching end;
	// the other end keeps its previous value unless a case sets it.
	auto down = [&](double z) {
		target = z;
		ceiling->direction = -1;
		ceiling->bottomheight = dist(z);
	};
	auto up = [&](double z) {
		target = z;
		ceiling->direction = 1;
		ceiling->topheight = dist(z);
	};

	switch (ceiling->type)
	{
	case DCeiling::ceilLowerByValue:
		// Example: with the ceiling at 128 at the spot and height 24, the target is 104 and
		// direction is -1.
		down(ceilingAtSpot - height);
		break;
	case DCeiling::ceilRaiseByValue:
		up(ceilingAtSpot + height);
		break;
	case DCeiling::ceilMoveToValue:
		// Here height is an absolute height: below the ceiling it lowers, and equal or above it
		// raises.
		if (height < ceilingAtSpot)
			down(height);
		else
			up(height);
		break;
	case DCeiling::ceilLowerToHighestFloor:
		down(sec->FindHighestFloorSurrounding(&spot) + height);
		break;
	case DCeiling::ceilLowerInstant:
		down(ceilingAtSpot - height);
		// Instant types also use height as the speed, so for a flat ceiling one step covers the
		// whole move and P_CreateCeiling treats it as one-step.
		ceiling->speed = height;
		break;
	case DCeiling::ceilRaiseInstant:
		up(ceilingAtSpot + height);
		ceiling->speed = height;
		break;
	case DCeiling::ceilCrushAndRaise:
	case DCeiling::ceilCrushRaiseAndStay:
		down(sec->FindHighestFloorPoint(&spot) + height);
		// Crushers keep the current D as topheight, so the upward leg returns to where the ceiling
		// started.
		ceiling->topheight = plane.D;
		break;
	case DCeiling::ceilLowerAndCrush:
	case DCeiling::ceilLowerToFloor:
		down(sec->FindHighestFloorPoint(&spot) + height);
		break;
	case DCeiling::ceilRaiseToNearest:
		up(sec->FindNextHighestCeiling(&spot));
		break;
	case DCeiling::ceilLowerToLowest:
		down(sec->FindLowestCeilingSurrounding(&spot));
		break;
	case DCeiling::ceilRaiseToHighest:
		up(sec->FindHighestCeilingSurrounding(&spot));
		break;
	case DCeiling::ceilLowerToHighest:
		down(sec->FindHighestCeilingSurrounding(&spot));
		break;
	case DCeiling::ceilRaiseToLowest:
		up(sec->FindLowestCeilingSurrounding(&spot));
		break;
	case DCeiling::ceilLowerToNearest:
		down(sec->FindNextLowestCeiling(&spot));
		break;
	case DCeiling::ceilRaiseToHighestFloor:
		up(sec->FindHighestFloorSurrounding(&spot));
		break;
	case DCeiling::ceilRaiseToFloor:
		up(sec->FindHighestFloorPoint(&spot) + height);
		break;
	case DCeiling::ceilRaiseByTexture:
		// The distance for by-texture moves is the shortest upper texture around the sector.
		up(ceilingAtSpot + sec->FindShortestUpperAround());
		break;
	case DCeiling::ceilLowerByTexture:
		down(ceilingAtSpot - sec->FindShortestUpperAround());
		break;
	default:
		// Type 8 and those above the change types hold the ceiling
		// without moving it.
		break;
	}
	return target;
}

} // namespace

void DCeiling::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	// Keys must match those read back from saved games, the spelling "olddirecton" included.
	SerializeField(arc, "type", type);
	SerializeField(arc, "bottomheight", bottomheight);
	SerializeField(arc, "topheight", topheight);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "speed1", speed1);
	SerializeField(arc, "speed2", speed2);
	SerializeField(arc, "crush", crush);
	SerializeField(arc, "silent", silent);
	SerializeField(arc, "direction", direction);
	SerializeField(arc, "texture", texture);
	::Serialize(arc, "newspecial", newspecial, static_cast<secspecial_t *>(nullptr));
	SerializeField(arc, "tag", tag);
	SerializeField(arc, "olddirecton", olddirecton);
	SerializeField(arc, "crushmode", crushmode);
}

void DCeiling::PlayCeilingSound() const
{
	// Sector flags and sequences come first; silent only chooses among the built-in sequences, 2
	// "Silence" and 1 semi-silent.
	if (sector->Flags & SECF_SILENTMOVE)
		return;
	if (sector->seqType >= 0)
		SN_StartSequence(sector, CHAN_CEILING, sector->seqType, SEQ_PLATFORM, 0, false);
	else if (sector->SeqName != NAME_None)
		SN_StartSequence(sector, CHAN_CEILING, sector->SeqName, 0);
	else if (silent == 2)
		SN_StartSequence(sector, CHAN_CEILING, "Silence", 0);
	else if (silent == 1)
		SN_StartSequence(sector, CHAN_CEILING, "CeilingSemiSilent", 0);
	else
		SN_StartSequence(sector, CHAN_CEILING, "CeilingNormal", 0);
}

// At an end: a crusher turns (with its sound, unless a loop already plays);
// anything else takes what it changes and goes.
void DCeiling::Arrive(bool turns, int newDirection, double newSpeed)
{
	if (turns)
	{
		direction = newDirection;
		speed = newSpeed;
		if (!SN_IsMakingLoopingSound(sector))
			PlayCeilingSound();
		return;
	}
	// Change types are set only by P_CreateCeiling after the destination was computed from the
	// original type; Chg0 applies the reset special, which clears it, and ChgT the model's.
	if (type == genCeilingChg0 || type == genCeilingChgT)
		sector->SetSpecial(&newspecial);
	if (type == genCeilingChg0 || type == genCeilingChgT || type == genCeilingChg)
		sector->SetTexture(sector_t::ceiling, texture);
	SN_StopSequence(sector, CHAN_CEILING);
	Destroy();
}

void DCeiling::Tick()
{
	// A suspended mover (direction 0) does nothing here but still holds the ceiling.
	switch (direction)
	{
	case 1:
		// Only ceilCrushAndRaise turns at the top, going down again at speed1, the speed it
		// started with.
		if (sector->MoveCeiling(speed, topheight, -1, 1, false) == PlaneMoveResult::Arrived)
			Arrive(type == ceilCrushAndRaise, -1, speed1);
		break;
	case -1:
	{
		// crushOrsek asks MoveCeiling to undo blocked steps; the slowdown sets speed 0.125 and
		// keeps it until the next turn resets the speed.
		const PlaneMoveResult res = sector->MoveCeiling(speed, bottomheight, crush, -1, crushmode == crushOrsek);
		if (res == PlaneMoveResult::Arrived)
			Arrive(type == ceilCrushAndRaise || type == ceilCrushRaiseAndStay, 1, speed2);
		else if (res == PlaneMoveResult::Crushed && crushmode == crushSlowdown &&
		         (type == ceilCrushAndRaise || type == ceilLowerAndCrush))
			speed = 0.125;
		break;
	}
	default:
		break;
	}
}

bool P_CreateCeiling(sector_t *sec, int type, line_t *line, int tag, double speed, double speed2, double height,
    int crush, int silent, int change, int crushmode)
{
	// One mover per ceiling: a busy ceiling refuses a new one.
	if (sec->PlaneMoving(sector_t::ceiling))
		return false;

	DCeiling *ceiling = new DCeiling(sec);
	ceiling->speed = ceiling->speed1 = speed;
	ceiling->speed2 = speed2;
	// Bit 4 only asks for silence on a one-step move, so it is stripped from the stored level.
	ceiling->silent = silent & ~4;
	ceiling->crush = crush;
	ceiling->crushmode = crushmode;
	ceiling->tag = tag;
	ceiling->type = type;
	const double target = CeilingDestination(ceiling, sec, height);

	const double ceilingD = sec->ceilingplane.D;
	// Example: D 128, bottomheight 104, speed 24 covers the distance in one step; interpolation is
	// stopped so the jump is not smoothed.
	const bool oneStep = (ceiling->direction == -1 && ceiling->speed >= ceilingD - ceiling->bottomheight) ||
	                     (ceiling->direction == 1 && ceiling->speed >= ceiling->topheight - ceilingD);
	if (oneStep)
	{
		ceiling->StopInterpolation(true);
		if (silent & 4)
			ceiling->silent = 2;
	}

	// The low two bits choose the change: 1 texture and cleared special, 2 texture and the model's
	// special, 3 texture only. Bit 4 finds the model by target height, with a floor search for the
	// to-floor types, instead of the line's front sector.
	if (change & 3)
	{
		sector_t *model = nullptr;
		if (change & 4)
		{
			model = type == DCeiling::ceilLowerToFloor || type == DCeiling::ceilRaiseToFloor
			            ? sec->FindModelFloorSector(target)
			            : sec->FindModelCeilingSector(target);
		}
		else if (line != nullptr)
		{
			model = line->frontsector;
		}
		// Without a model the type stays and nothing changes on arrival.
		if (model != nullptr)
		{
			ceiling->texture = model->GetTexture(sector_t::ceiling);
			switch (change & 3)
			{
			case 1:
				ceiling->newspecial = secspecial_t();
				ceiling->type = DCeiling::genCeilingChg0;
				break;
			case 2:
				model->GetSpecial(&ceiling->newspecial);
				ceiling->type = DCeiling::genCeilingChgT;
				break;
			default:
				ceiling->type = DCeiling::genCeilingChg;
				break;
			}
		}
	}
	ceiling->PlayCeilingSound();
	return true;
}

bool EV_DoCeiling(int type, line_t *line, int tag, double speed, double speed2, double height, int crush,
    int silent, int change, int crushmode)
{
	if (tag == 0)
	{
		// Tag 0 acts on the sector behind the line.
		if (line == nullptr || line->backsector == nullptr)
			return false;
		sector_t *sec = line->backsector;
		// Each manual ceiling has a tag of its own, out of the map's range.
		const int manualTag = sec->sectornum | 0x1000000;
		// Example: sector 5 gets tag 0x1000005; a suspended manual ceiling of that sector is woken
		// first.
		P_ActivateInStasisCeiling(manualTag);
		return P_CreateCeiling(sec, type, line, manualTag, speed, speed2, height, crush, silent, change, crushmode);
	}

	// Only crush-and-raise specials wake the suspended ceilings of a tag.
	if (type == DCeiling::ceilCrushAndRaise)
		P_ActivateInStasisCeiling(tag);
	bool made = false;
	FSectorTagIterator it(tag);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		if (P_CreateCeiling(&level.sectors[secnum], type, line, tag, speed, speed2, height, crush, silent, change,
		        crushmode))
			made = true;
	}
	return made;
}

void P_ActivateInStasisCeiling(int tag)
{
	FThinkerIterator it(RUNTIME_CLASS(DCeiling));
	while (auto *ceiling = static_cast<DCeiling *>(it.Next()))
	{
		// Suspended movers resume the direction saved in olddirecton, with their sound restarted.
		if (ceiling->tag == tag && ceiling->direction == 0)
		{
			ceiling->direction = ceiling->olddirecton;
			ceiling->PlayCeilingSound();
		}
	}
}

bool EV_CeilingCrushStop(int tag, bool remove)
{
	bool found = false;
	FThinkerIterator it(RUNTIME_CLASS(DCeiling));
	while (auto *ceiling = static_cast<DCeiling *>(it.Next()))
	{
		// Movers that are already suspended are neither counted nor removed.
		if (ceiling->tag != tag || ceiling->direction == 0)
			continue;
		found = true;
		if (remove)
		{
			ceiling->Destroy();
			continue;
		}
		SN_StopSequence(ceiling->sector, CHAN_CEILING);
		ceiling->olddirecton = ceiling->direction;
		ceiling->direction = 0;
	}
	return found;
}

bool EV_StopCeiling(int tag, line_t *line)
{
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		// Any sector effect holding the ceiling is destroyed, not only ceilings, and the sector's
		// reference is cleared.
		if (DSectorEffect *mover = sec->ceilingdata.Get())
		{
			SN_StopSequence(sec, CHAN_CEILING);
			mover->Destroy();
			sec->ceilingdata = nullptr;
		}
	}
	return true;
}

namespace
{

// Cells: 0 the sector, 1 type, 2 line, 3 speed, 4 speed2, 5 height,
// 6 crush, 7 silent, 8 change, 9 crushmode.
int Ceiling_CreateCeiling(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *sec = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 0));
	// A null sector is reported through NullParam.
	if (sec == nullptr)
		NullParam("\"sec\"");
	// Arguments are read by cell, defaults filling those not passed, and the ceiling gets tag 0.
	const bool made = P_CreateCeiling(sec, VMReadInt(params, defaults, numparams, 1),
	    static_cast<line_t *>(VMReadPointer(params, defaults, numparams, 2)), 0,
	    VMReadFloat(params, defaults, numparams, 3), VMReadFloat(params, defaults, numparams, 4),
	    VMReadFloat(params, defaults, numparams, 5), VMReadInt(params, defaults, numparams, 6),
	    VMReadInt(params, defaults, numparams, 7), VMReadInt(params, defaults, numparams, 8),
	    VMReadInt(params, defaults, numparams, 9));
	// The result is written only when the caller asks for a return value.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(made);
	return 1;
}

VMNativeFunction *Ceiling_CreateCeiling_VMPtr;
// Binds the native to the script name CreateCeiling of DCeiling; the pointer receives the created
// VM function.
const AFuncDesc Ceiling_CreateCeiling_Desc = {"DCeiling", "CreateCeiling", Ceiling_CreateCeiling,
    &Ceiling_CreateCeiling_VMPtr};

} // namespace

AREG_RECORD(Ceiling_CreateCeiling_Desc);
