// Waggles: the amplitude's growing, holding and dying, and the plane moved
// along the wave with what rides on it.

#include "mapspecials/p_waggle.h"

#include <cstdint>

#include "core/fasttrig.h"
#include "core/vectors.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "playsim/p_changesector.h"

IMPLEMENT_CLASS(DWaggleBase, false, false)
IMPLEMENT_CLASS(DFloorWaggle, false, false)
IMPLEMENT_CLASS(DCeilingWaggle, false, false)

namespace
{

// Integer products that wrap as a 32-bit register does.
int32_t WaggleMul32(int32_t a, int32_t b)
{
	return int32_t(uint32_t(a) * uint32_t(b));
}

} // namespace

void DWaggleBase::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "originaldist", originaldist);
	SerializeField(arc, "accumulator", accumulator);
	SerializeField(arc, "accdelta", accdelta);
	SerializeField(arc, "targetscale", targetscale);
	SerializeField(arc, "scale", scale);
	SerializeField(arc, "scaledelta", scaledelta);
	SerializeField(arc, "ticker", ticker);
	SerializeField(arc, "state", state);
}

void DWaggleBase::DoWaggle(bool ceiling)
{
	secplane_t &plane = ceiling ? sector->ceilingplane : sector->floorplane;
	const int pos = ceiling ? sector_t::ceiling : sector_t::floor;

	switch (state)
	{
	case WGLSTATE_STABLE:
		// A wrapped timer counts on through the 32-bit range.
		if (ticker != -1)
		{
			ticker = int32_t(uint32_t(ticker) - 1u);
			if (ticker == 0)
				state = WGLSTATE_REDUCE;
		}
		break;
	case WGLSTATE_REDUCE:
		if ((scale -= scaledelta) <= 0)
		{
			// The plane goes back exactly where it started.
			const double dist = plane.HeightDiff(plane.D, originaldist);
			sector->SetPlaneTexZ(pos, sector->GetPlaneTexZ(pos) + dist);
			plane.D = originaldist;
			P_ChangeSector(sector, 1, dist, pos, false, false);
			if (ceiling)
				sector->ceilingdata = nullptr;
			else
				sector->floordata = nullptr;
			Destroy();
			return;
		}
		break;
	case WGLSTATE_EXPAND:
		if ((scale += scaledelta) >= targetscale)
		{
			scale = targetscale;
			state = WGLSTATE_STABLE;
		}
		break;
	default:
		break;
	}

	accumulator += accdelta;
	const uint32_t angle = DAngle(accumulator * 5.625).BAMs();
	const double offset = 8 * fasttrig.sin(angle) * scale;
	const double oldD = plane.D;
	plane.D = originaldist - offset * plane.normal.Z;
	const double move = plane.HeightDiff(oldD, plane.D);
	sector->SetPlaneTexZ(pos, sector->GetPlaneTexZ(pos) + move);
	// A waggle never stops for what it meets: it hurts and goes on.
	P_Scroll3dMidtex(sector, 1, move, ceiling, false);
	P_MoveLinkedSectors(sector, 1, move, ceiling, false);
	P_ChangeSector(sector, 1, move, pos, false, false);
}

DFloorWaggle::DFloorWaggle(sector_t *sector) : DWaggleBase(sector)
{
	sector->floordata = this;
	interpolation = sector->SetInterpolation(SLOT_FloorHeight, true);
}

void DFloorWaggle::Tick()
{
	DoWaggle(false);
}

DCeilingWaggle::DCeilingWaggle(sector_t *sector) : DWaggleBase(sector)
{
	sector->ceilingdata = this;
	interpolation = sector->SetInterpolation(SLOT_CeilingHeight, true);
}

void DCeilingWaggle::Tick()
{
	DoWaggle(true);
}

bool EV_StartWaggle(int tag, line_t *line, int height, int speed, int offset, int timer, bool ceiling)
{
	// The amplitude is reached in at least one tic: a negative height can
	// bring the ramp to 0 or below.
	int ramp = int32_t(uint32_t(WaggleMul32(height, 105) / 255) + 35u);
	if (ramp < 1)
		ramp = 1;
	const int ticker = timer != 0 ? WaggleMul32(timer, 35) : -1;

	bool rtn = false;
	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (sec->PlaneMoving(ceiling ? sector_t::ceiling : sector_t::floor))
			continue;
		DWaggleBase *waggle = ceiling ? static_cast<DWaggleBase *>(new DCeilingWaggle(sec))
		                              : static_cast<DWaggleBase *>(new DFloorWaggle(sec));
		waggle->originaldist = ceiling ? sec->ceilingplane.D : sec->floorplane.D;
		waggle->accumulator = offset;
		waggle->accdelta = speed / 64.;
		waggle->targetscale = height / 64.;
		waggle->scale = 0;
		waggle->scaledelta = waggle->targetscale / ramp;
		waggle->ticker = ticker;
		waggle->state = DWaggleBase::WGLSTATE_EXPAND;
		rtn = true;
	}
	return rtn;
}
