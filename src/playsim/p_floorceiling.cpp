// The floor and ceiling an actor stands between: its sector's planes, then
// the openings of every line its box crosses.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/m_bbox.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "scripting/vm/vm.h"
#include "swrenderer/view/r_viewpoint.h"

TArray<spechit_t> spechit;
TArray<spechit_t> portalhit;
// Set only while the ffcf command runs; it makes the search print each line and each adjustment.
bool ffcf_verbose;

// FLOORCEIL_SAMESECTOR skips the point lookup and uses tmf.cursector, which the caller must
// already have set. floorz and dropoffz start out equal; only line openings can later separate
// them. The sector used is written back to cursector.
void P_GetFloorCeilingZ(FCheckPosition &tmf, int flags)
{
	sector_t *sec = (flags & FLOORCEIL_SAMESECTOR) && tmf.thing->Sector != nullptr
	                    ? tmf.cursector
	                    : P_PointInSubsector(tmf.pos.X, tmf.pos.Y)->sector;
	F3DFloor *ffc = nullptr, *fff = nullptr;
	tmf.ceilingz = sec->NextHighestCeilingAt(tmf.pos.X, tmf.pos.Y, tmf.pos.Z, tmf.pos.Z + tmf.thing->Height, flags,
	    &tmf.ceilingsector, &ffc);
	tmf.floorz = tmf.dropoffz = sec->NextLowestFloorAt(tmf.pos.X, tmf.pos.Y, tmf.pos.Z, flags,
	    tmf.thing->MaxStepHeight, &tmf.floorsector, &fff);
	if (fff != nullptr)
	{
		tmf.floorpic = *fff->top.texture;
		// The terrain comes from the 3D floor's model sector, taking its ceiling terrain when the
		// plane is the model's ceiling.
		tmf.floorterrain = fff->top.model->terrainnum[fff->top.isCeiling ? sector_t::ceiling : sector_t::floor];
	}
	else
	{
		tmf.floorpic = tmf.floorsector->GetTexture(sector_t::floor);
		tmf.floorterrain = tmf.floorsector->terrainnum[sector_t::floor];
	}
	tmf.ceilingpic = ffc != nullptr ? *ffc->bottom.texture : tmf.ceilingsector->GetTexture(sector_t::ceiling);
	tmf.cursector = sec;
}

namespace
{

// Floor and ceiling are copied separately, so a spawn spot can take one without the other.
void CopyFloor(AActor *actor, const FCheckPosition &tmf)
{
	actor->floorz = tmf.floorz;
	actor->dropoffz = tmf.dropoffz;
	actor->floorpic = tmf.floorpic;
	actor->floorterrain = tmf.floorterrain;
	actor->floorsector = tmf.floorsector;
}

void CopyCeiling(AActor *actor, const FCheckPosition &tmf)
{
	actor->ceilingz = tmf.ceilingz;
	actor->ceilingpic = tmf.ceilingpic;
	actor->ceilingsector = tmf.ceilingsector;
}

} // namespace

bool P_BoxCrossesLine(const FBoundingBox &box, const line_t *ld)
{
	// This is a cheap bounding-box reject first; boxes that only touch the line's box at an edge
	// do not count as crossing.
	if (box.Right() <= ld->bbox[BOXLEFT] || box.Left() >= ld->bbox[BOXRIGHT] || box.Top() <= ld->bbox[BOXBOTTOM] ||
	    box.Bottom() >= ld->bbox[BOXTOP])
		return false;
	return box.BoxOnLineSide(ld) == -1;
}

// Every two-sided line the iterator finds across the box narrows the floor,
// ceiling and drop-off to its opening; the search stops looking up or down
// once that direction is decided. The own spot and a teleport's share it.
void P_NarrowFloorCeilingByLines(FMultiBlockLinesIterator &mit, FCheckPosition &tmf, int flags)
{
	FMultiBlockLinesIterator::CheckResult cres;
	while (mit.Next(&cres))
	{
		line_t *ld = cres.line;
		if (!P_BoxCrossesLine(mit.Box(), ld))
			continue;
		if (ffcf_verbose)
			Printf("Hit line %d at position %f,%f, group %d\n", LineIndex(ld), cres.Position.X,
			    cres.Position.Y, ld->frontsector->PortalGroup);
		// One-sided lines are still logged, but they give no opening and change nothing.
		if (ld->backsector == nullptr)
			continue;

		// Portal flags from the iterator join the caller's flags, so FROMBELOW or FROMABOVE can
		// hold for a single line only.
		const int lineflags = flags | cres.portalflags;
		const DVector2 pos(cres.Position.X, cres.Position.Y);
		const DVector2 refpoint = LineOpeningRefPoint(ld, pos);
		FLineOpening open;
		P_LineOpening(open, tmf.thing, ld, refpoint, &pos, lineflags);

		if (!(lineflags & FLOORCEIL_FROMBELOW) && open.top < tmf.ceilingz)
		{
			tmf.ceilingz = open.top;
			if (open.topsector != nullptr)
				tmf.ceilingsector = open.topsector;
			if (ffcf_verbose)
				Printf("    Adjust ceilingz to %f\n", open.top);
			mit.StopUp();
		}
		// When looking from above, only the ceiling narrows; the floor and drop-off stay as they
		// are.
		if (lineflags & FLOORCEIL_FROMABOVE)
			continue;
		if (open.bottom > tmf.floorz)
		{
			tmf.floorz = open.bottom;
			if (open.bottomsector != nullptr)
				tmf.floorsector = open.bottomsector;
			tmf.touchmidtex = open.touchmidtex;
			tmf.abovemidtex = open.abovemidtex;
			if (ffcf_verbose)
				Printf("    Adjust floorz to %f\n", open.bottom);
			// Once the floor rises more than MaxDropOffHeight above the drop-off, nothing lower
			// matters. With dropoffz 0, MaxDropOffHeight 24 and floorz 32, the downward search
			// stops.
			if (tmf.floorz > tmf.dropoffz + tmf.thing->MaxDropOffHeight)
				mit.StopDown();
		}
		else if (open.bottom == tmf.floorz)
		{
			tmf.touchmidtex |= open.touchmidtex;
			tmf.abovemidtex |= open.abovemidtex;
		}
		// Openings at or below LINEOPEN_MIN are ignored when lowering the drop-off.
		if (open.lowestfloor < tmf.dropoffz && open.lowestfloor > LINEOPEN_MIN)
		{
			tmf.dropoffz = open.lowestfloor;
			if (ffcf_verbose)
				Printf("    Adjust dropoffz to %f\n", open.lowestfloor);
			if (tmf.floorz > tmf.dropoffz + tmf.thing->MaxDropOffHeight)
				mit.StopDown();
		}
	}

	// An actor standing on a middle texture has no drop below it.
	if (tmf.touchmidtex)
		tmf.dropoffz = tmf.floorz;
}

void P_FindFloorCeiling(AActor *actor, int flags)
{
	FCheckPosition tmf;
	tmf.thing = actor;
	tmf.pos = actor->pos;
	if (flags & FLOORCEIL_SAMESECTOR)
		tmf.cursector = actor->Sector;
	if (flags & FLOORCEIL_SPAWNPOS)
		flags |= FLOORCEIL_3DLIMIT;

	// The point result is copied into the actor at once, so the actor holds valid planes even if
	// no line changes them.
	P_GetFloorCeilingZ(tmf, flags);
	CopyFloor(actor, tmf);
	CopyCeiling(actor, tmf);
	if (ffcf_verbose)
		Printf("Starting with ceilingz = %f, floorz = %f\n", tmf.ceilingz, tmf.floorz);

	// These flags must start false because equal floors OR their mid-texture flags into them.
	tmf.touchmidtex = tmf.abovemidtex = false;
	ValidCountNext();
	FPortalGroupArray grouplist;
	FMultiBlockLinesIterator mit(grouplist, actor);
	// Only a plane the sector itself did not give is looked through.
	if (tmf.ceilingsector == actor->Sector)
		mit.StopUp();
	if (tmf.floorsector == actor->Sector)
		mit.StopDown();

	P_NarrowFloorCeilingByLines(mit, tmf, flags);

	// At a spawn spot the actor keeps what its own point gave, unless it
	// stands on a middle texture or a plane of another portal group won.
	if (!(flags & FLOORCEIL_SPAWNPOS) || (tmf.abovemidtex && tmf.floorz <= actor->pos.Z))
	{
		CopyFloor(actor, tmf);
		CopyCeiling(actor, tmf);
		return;
	}
	// At a spawn spot, only a plane from another portal group replaces the one the actor's own
	// point gave.
	if (tmf.floorsector->PortalGroup != actor->Sector->PortalGroup)
		CopyFloor(actor, tmf);
	if (tmf.ceilingsector->PortalGroup != actor->Sector->PortalGroup)
		CopyCeiling(actor, tmf);
}

// Traces every step of the search at the first player's position.
CCMD(ffcf)
{
	// Nothing happens when the first player has no body.
	AActor *mo = players[0].mo;
	if (mo == nullptr)
		return;
	ffcf_verbose = true;
	P_FindFloorCeiling(mo, 0);
	ffcf_verbose = false;
}

namespace
{

// Parameter 0 is the actor and parameter 1 the FLOORCEIL flags; no values are returned.
int AActor_FindFloorCeiling(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	P_FindFloorCeiling(self, VMReadInt(params, defaults, numparams, 1));
	return 0;
}

VMNativeFunction *AActor_FindFloorCeiling_VMPtr;
// Binds the native to AActor.FindFloorCeiling; AREG_RECORD on the last line registers it.
const AFuncDesc AActor_FindFloorCeiling_Desc = {"AActor", "FindFloorCeiling", AActor_FindFloorCeiling,
    &AActor_FindFloorCeiling_VMPtr};

} // namespace

AREG_RECORD(AActor_FindFloorCeiling_Desc);
