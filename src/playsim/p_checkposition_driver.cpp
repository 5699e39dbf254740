// The position check: could an actor stand at a spot, and between which
// floor and ceiling? Other actors are asked first (PIT_CheckThing), then
// every line the box touches.

#include <cmath>

#include "combat/p_interaction.h"
#include "core/m_bbox.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_checkthing.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vm.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

// Level flags2: impact lines are set off by the missile, not by its shooter.
constexpr uint32_t LEVEL2_MISSILESACTIVATEIMPACT = 0x10;

const FLinePortal *PassablePortal(const line_t *ld)
{
	if (ld->portalindex >= linePortals.Size())
		return nullptr;
	const FLinePortal *port = &linePortals[ld->portalindex];
	return (port->mFlags & PortalFlagPassable) ? port : nullptr;
}

bool PassablePlane(const sector_t *sec, int plane)
{
	return !sec->PortalBlocksMovement(plane);
}

void RecordLine(TArray<spechit_t> &list, line_t *ld, const AActor *thing, const DVector2 &checkpos)
{
	const DVector2 disp = Displacements.OffsetBetween(thing->Sector->PortalGroup, ld->frontsector->PortalGroup);
	list.Push({ld, DVector2(thing->pos.X + disp.X, thing->pos.Y + disp.Y), checkpos});
}

// The heights of the spot from its sector alone: its planes, or its lowest
// and highest through every portal for a player walking through the map,
// or the search through the linked portals it has.
void BaseHeights(AActor *thing, FCheckPosition &tm, sector_t *sec)
{
	const DVector2 at(tm.pos.X, tm.pos.Y);
	if (thing->player != nullptr && thing->player->mo == thing && (thing->player->cheats & CHEAT_NOCLIP2))
	{
		tm.floorz = tm.dropoffz = sec->LowestFloorAt(at, &tm.floorsector);
		tm.ceilingz = sec->HighestCeilingAt(at, &tm.ceilingsector);
		tm.floorpic = tm.floorsector->GetTexture(sector_t::floor);
		tm.floorterrain = tm.floorsector->terrainnum[sector_t::floor];
		tm.ceilingpic = tm.ceilingsector->GetTexture(sector_t::ceiling);
		return;
	}
	if (PassablePlane(sec, sector_t::ceiling) || PassablePlane(sec, sector_t::floor))
	{
		P_GetFloorCeilingZ(tm, FLOORCEIL_SAMESECTOR);
		return;
	}
	tm.floorz = tm.dropoffz = sec->floorplane.ZatPoint(at.X, at.Y);
	tm.ceilingz = sec->ceilingplane.ZatPoint(at.X, at.Y);
	tm.floorsector = tm.ceilingsector = sec;
	tm.floorpic = sec->GetTexture(sector_t::floor);
	tm.floorterrain = sec->terrainnum[sector_t::floor];
	tm.ceilingpic = sec->GetTexture(sector_t::ceiling);
	if (sec->e == nullptr)
		return;
	// A solid 3D floor counts as the floor when the actor's middle is
	// nearer its top, and as the ceiling when nearer its bottom.
	for (F3DFloor *rover : sec->e->XFloor.ffloors)
	{
		if ((rover->flags & (F3D_EXISTS | F3D_SOLID)) != (F3D_EXISTS | F3D_SOLID))
			continue;
		const double ff_top = rover->top.plane->ZatPoint(at.X, at.Y);
		const double ff_bottom = rover->bottom.plane->ZatPoint(at.X, at.Y);
		const double delta1 = thing->pos.Z - (ff_bottom + (ff_top - ff_bottom) / 2);
		const double delta2 = thing->pos.Z + (thing->Height > 0 ? thing->Height : 1) - (ff_bottom + (ff_top - ff_bottom) / 2);
		if (ff_top > tm.floorz && std::fabs(delta1) < std::fabs(delta2))
		{
			tm.floorz = tm.dropoffz = ff_top;
			tm.floorpic = *rover->top.texture;
			tm.floorterrain = rover->top.model->terrainnum[rover->top.isCeiling ? sector_t::ceiling : sector_t::floor];
		}
		if (ff_bottom < tm.ceilingz && std::fabs(delta1) >= std::fabs(delta2))
		{
			tm.ceilingz = ff_bottom;
			tm.ceilingpic = *rover->bottom.texture;
		}
	}
}

void BlastAgainstWall(AActor *thing)
{
	if (thing->flags2 & MF2_BLASTED)
		P_DamageMobj(thing, nullptr, nullptr, thing->Mass >> 5, NAME_Melee);
}

// A line that stops the actor: the blast damage, the blocking line while
// nothing blocked before, and the line's push or impact special.
bool BlockedBy(line_t *ld, int side, FCheckPosition &tm, bool stillfits)
{
	AActor *thing = tm.thing;
	BlastAgainstWall(thing);
	if (stillfits)
		thing->BlockingLine = ld;
	P_CheckForPushSpecial(ld, side, thing);
	return false;
}

// The one-sided line: it blocks, unless it is a polyobject's passable
// portal side, lies beyond a plane portal, or the actor steps up through
// the ceiling portal of the sector in front of it.
bool CheckOneSidedLine(line_t *ld, int portalflags, FCheckPosition &tm, bool stillfits)
{
	AActor *thing = tm.thing;
	sector_t *front = ld->frontsector;
	if (PassablePortal(ld) != nullptr && (ld->sidedef[0]->Flags & WALLF_POLYOBJ))
	{
		RecordLine(portalhit, ld, thing, DVector2(tm.pos.X, tm.pos.Y));
		return true;
	}
	bool steptest;
	if (portalflags & FLOORCEIL_FROMABOVE)
	{
		if (!PassablePlane(front, sector_t::floor) || front->GetPortalPlaneZ(sector_t::floor) >= Top(thing))
			return true;
		steptest = false;
	}
	else if (portalflags & FLOORCEIL_FROMBELOW)
	{
		if (!PassablePlane(front, sector_t::ceiling) || front->GetPortalPlaneZ(sector_t::ceiling) <= thing->pos.Z)
			return true;
		steptest = true;
	}
	else
	{
		steptest = PassablePlane(front, sector_t::ceiling);
	}
	if (steptest)
	{
		const double portz = front->GetPortalPlaneZ(sector_t::ceiling);
		if (thing->pos.Z < portz && portz <= thing->pos.Z + thing->MaxStepHeight && portz > tm.floorz)
		{
			if (stillfits)
			{
				tm.floorz = portz;
				tm.floorsector = front;
				tm.floorpic = ld->sidedef[0]->GetTexture(side_t::mid);
				tm.floorterrain = 0;
				tm.portalstep = true;
				tm.portalgroup = front->GetOppositePortalGroup(sector_t::ceiling);
			}
			return true;
		}
	}
	return BlockedBy(ld, 0, tm, stillfits);
}

enum class FlagResult
{
	Open,    // the line's flags let the actor through: measure the opening
	Passed,  // nothing more to do with the line
	Blocked,
};

// The blocking flags of a two-sided line. A line in a portal group above
// or below is judged by the plane portal between the groups instead.
FlagResult CheckLineFlags(line_t *ld, const DVector2 &checkpos, int portalflags, FCheckPosition &tm,
    bool stillfits, bool &rail)
{
	AActor *thing = tm.thing;
	const bool projectile = (thing->flags & MF_MISSILE) || (thing->bounceflags & BOUNCE_MBFBOUNCER);
	const bool notblockmon = (thing->flags3 & MF3_NOBLOCKMONST) ||
	                         ((i_compatflags & COMPATF_NOBLOCKFRIENDS) && (thing->flags & MF_FRIENDLY));
	if (projectile && !(ld->flags & (ML_BLOCKPROJECTILE | ML_BLOCKEVERYTHING)))
		return FlagResult::Open;
	if (ld->flags & ML_RAILING)
	{
		rail = true;
		return FlagResult::Open;
	}
	const bool blocked = (ld->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING)) ||
	                     ((ld->flags & ML_BLOCKMONSTERS) && !notblockmon) ||
	                     ((ld->flags & ML_BLOCK_PLAYERS) && thing->player != nullptr) ||
	                     ((ld->flags & ML_BLOCKPROJECTILE) && projectile) ||
	                     ((ld->flags & ML_BLOCK_FLOATERS) && (thing->flags & MF_FLOAT));
	if (!blocked)
		return FlagResult::Open;

	sector_t *front = ld->frontsector;
	if (portalflags & FLOORCEIL_FROMABOVE)
	{
		if (!PassablePlane(front, sector_t::floor))
			return FlagResult::Passed;
		const double portz = front->GetPortalPlaneZ(sector_t::floor);
		if (portz < Top(thing))
			return FlagResult::Open;
		if (stillfits && portz < tm.ceilingz)
		{
			tm.ceilingz = portz;
			tm.ceilingsector = front;
		}
		return FlagResult::Passed;
	}
	if (portalflags & FLOORCEIL_FROMBELOW)
	{
		if (!PassablePlane(front, sector_t::ceiling))
			return FlagResult::Passed;
		const double portz = front->GetPortalPlaneZ(sector_t::ceiling);
		if (portz > thing->pos.Z)
			return FlagResult::Open;
		if (stillfits && portz > tm.floorz)
		{
			tm.floorz = portz;
			tm.floorsector = front;
			tm.floorterrain = 0;
		}
		return FlagResult::Passed;
	}
	BlockedBy(ld, P_PointOnLineSide(checkpos, ld), tm, stillfits);
	return FlagResult::Blocked;
}

// The step up into the ceiling portal of the actor's own sector, at a line
// to a sector without one.
bool StepsIntoCeilingPortal(const line_t *ld, FCheckPosition &tm, bool stillfits)
{
	AActor *thing = tm.thing;
	sector_t *own = thing->Sector;
	if (!PassablePlane(own, sector_t::ceiling))
		return false;
	const sector_t *other = ld->frontsector == own ? ld->backsector : ld->frontsector;
	if (PassablePlane(other, sector_t::ceiling))
		return false;
	const double portz = own->GetPortalPlaneZ(sector_t::ceiling);
	if (!(thing->pos.Z < portz && portz <= thing->pos.Z + thing->MaxStepHeight && portz > tm.floorz))
		return false;
	if (stillfits)
	{
		tm.portalstep = true;
		tm.portalgroup = own->GetOppositePortalGroup(sector_t::ceiling);
	}
	return true;
}

void ApplyOpening(const FLineOpening &open, line_t *ld, int portalflags, FCheckPosition &tm)
{
	AActor *thing = tm.thing;
	if (!(portalflags & FLOORCEIL_FROMBELOW) && open.top < tm.ceilingz)
	{
		tm.ceilingz = open.top;
		tm.ceilingsector = open.topsector;
		tm.ceilingpic = open.ceilingpic;
		tm.ceilingline = ld;
		thing->BlockingLine = ld;
	}
	const bool fromabove = (portalflags & FLOORCEIL_FROMABOVE) != 0;
	if (fromabove &&
	    !(tm.portalstep && open.bottomsector != nullptr && open.bottomsector->PortalGroup == tm.portalgroup))
		return;
	if (open.bottom > tm.floorz)
	{
		tm.floorz = open.bottom;
		tm.floorsector = open.bottomsector;
		tm.floorpic = open.floorpic;
		tm.floorterrain = open.floorterrain;
		tm.touchmidtex = open.touchmidtex;
		tm.abovemidtex = open.abovemidtex;
		thing->BlockingLine = ld;
	}
	else if (open.bottom == tm.floorz)
	{
		tm.touchmidtex |= open.touchmidtex;
		tm.abovemidtex |= open.abovemidtex;
	}
	if (open.lowestfloor < tm.dropoffz)
		tm.dropoffz = open.lowestfloor;
}

// One line of the line pass. stillfits is false once an earlier line
// blocked: the line then only fires its push special and is recorded.
bool PIT_CheckLine(const FMultiBlockLinesIterator::CheckResult &cres, const FBoundingBox &box, FCheckPosition &tm,
    bool stillfits)
{
	line_t *ld = cres.line;
	if (!P_BoxCrossesLine(box, ld))
		return true;
	const DVector2 checkpos(cres.Position.X, cres.Position.Y);
	if (ld->backsector == nullptr)
		return CheckOneSidedLine(ld, cres.portalflags, tm, stillfits);

	bool rail = false;
	switch (CheckLineFlags(ld, checkpos, cres.portalflags, tm, stillfits, rail))
	{
	case FlagResult::Blocked:
		return false;
	case FlagResult::Passed:
		return true;
	case FlagResult::Open:
		break;
	}

	AActor *thing = tm.thing;
	const DVector2 ref = LineOpeningRefPoint(ld, checkpos);
	FLineOpening open;
	P_LineOpening(open, thing, ld, ref, &checkpos, cres.portalflags);

	if (StepsIntoCeilingPortal(ld, tm, stillfits))
		return true;

	if (!(thing->flags & (MF_DROPOFF | MF_NOGRAVITY | MF_NOCLIP)) &&
	    (open.frontfloorplane.normal.Z < STEEPSLOPE) != (open.backfloorplane.normal.Z < STEEPSLOPE))
		return false;

	const secplane_t &ffp = open.frontfloorplane, &bfp = open.backfloorplane;
	if (ffp.normal == bfp.normal && ffp.D == bfp.D && open.bottom > LINEOPEN_MIN)
	{
		const double planez = ffp.ZatPoint(checkpos.X, checkpos.Y);
		if (open.bottom > planez)
			open.bottom = planez;
	}

	if (rail && (!(level.flags2 & LEVEL2_RAILINGHIGHONLY) ||
	                open.bottom == thing->Sector->floorplane.ZatPoint(ref.X, ref.Y)))
		open.bottom += 32;

	if (stillfits)
		ApplyOpening(open, ld, cres.portalflags, tm);

	if (ld->special != 0)
		RecordLine(spechit, ld, thing, checkpos);
	if (PassablePortal(ld) != nullptr)
		RecordLine(portalhit, ld, thing, checkpos);
	return true;
}

// A passable line portal that does not join linked groups: the floor and
// ceiling beyond it, seen from the far side, narrow the actor's.
void CheckLinePortal(const FMultiBlockLinesIterator::CheckResult &cres, const FBoundingBox &box,
    FCheckPosition &tm)
{
	line_t *ld = cres.line;
	const FLinePortal *port = PassablePortal(ld);
	if (port == nullptr || port->mType == LinePortalLinked || (cres.portalflags & (FLOORCEIL_FROMABOVE | FLOORCEIL_FROMBELOW)))
		return;
	if (!P_BoxCrossesLine(box, ld))
		return;

	AActor *thing = tm.thing;
	DVector2 ref(cres.Position.X, cres.Position.Y);
	P_TranslatePortalXY(ld, ref.X, ref.Y);
	double zofs = 0;
	P_TranslatePortalZ(ld, zofs);

	line_t *dest = port->mDestination;
	sector_t *savedback = dest->backsector;
	if (savedback == nullptr)
		dest->backsector = dest->frontsector;
	const double savedz = thing->pos.Z;
	thing->pos.Z += zofs;

	const double oldfloor = tm.floorz, oldceiling = tm.ceilingz;
	const FBoundingBox pbox(ref.X, ref.Y, thing->radius);
	FBlockLinesIterator it(pbox);
	while (line_t *other = it.Next())
	{
		if (other->backsector == nullptr || !P_BoxCrossesLine(pbox, other))
			continue;
		FLineOpening open;
		P_LineOpening(open, thing, other, LineOpeningRefPoint(other, ref), &ref, 0);
		if (open.top - zofs < tm.ceilingz)
		{
			tm.ceilingz = open.top - zofs;
			tm.ceilingpic = open.ceilingpic;
		}
		if (open.bottom - zofs > tm.floorz)
		{
			tm.floorz = open.bottom - zofs;
			tm.floorpic = open.floorpic;
			tm.floorterrain = open.floorterrain;
		}
		if (open.lowestfloor - zofs < tm.dropoffz)
			tm.dropoffz = open.lowestfloor - zofs;
	}

	thing->pos.Z = savedz;
	dest->backsector = savedback;
	if (tm.floorz != oldfloor || tm.ceilingz != oldceiling)
		thing->BlockingLine = ld;
}

// The actor pass. False when an actor blocks; a candidate to step up onto
// is kept in thingblocker and the pass goes on.
bool CheckThings(AActor *thing, const DVector2 &pos, FCheckPosition &tm, sector_t *newsec, AActor *&thingblocker)
{
	FPortalGroupArray grouplist;
	FMultiBlockThingsIterator it(grouplist, pos.X, pos.Y, thing->pos.Z, thing->Height, thing->radius, false, newsec);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		if (PIT_CheckThing(it, cres, it.Box(), tm))
			continue;
		AActor *blocker = thing->BlockingMobj;
		if (blocker == nullptr || (i_compatflags & COMPATF_NOPASSOVER))
			return false;
		if (blocker->player == nullptr && !(thing->flags & (MF_SKULLFLY | MF_MISSILE | MF_FLOAT)) &&
		    Top(blocker) - thing->pos.Z <= thing->MaxStepHeight)
		{
			if (thingblocker == nullptr || blocker->pos.Z > thingblocker->pos.Z)
				thingblocker = blocker;
			thing->BlockingMobj = nullptr;
		}
		else if (thing->player != nullptr && Top(thing) - blocker->pos.Z <= thing->MaxStepHeight)
		{
			if (thingblocker != nullptr)
				return false;
			thing->BlockingMobj = nullptr;
		}
		else
		{
			return false;
		}
	}
	return true;
}

} // namespace

int P_PointOnLineSide(const DVector2 &pos, const line_t *line)
{
	if (i_compatflags2 & COMPATF2_POINTONLINE)
		return P_VanillaPointOnLineSide(pos.X, pos.Y, line);
	const divline_t dl = P_LineDivline(line);
	return P_PointOnDivlineSide(pos.X, pos.Y, &dl);
}

void P_CheckForPushSpecial(line_t *line, int side, AActor *mobj)
{
	if (line->special == 0 || (mobj->flags6 & MF6_NOTRIGGER))
		return;
	if (mobj->flags2 & MF2_CANPUSHWALLS)
	{
		P_ActivateLine(line, mobj, side, SPAC_Push);
	}
	else if (mobj->flags2 & MF2_ACTIVATEIMPACT)
	{
		AActor *shooter = mobj->target;
		if ((level.flags2 & LEVEL2_MISSILESACTIVATEIMPACT) || !(mobj->flags & MF_MISSILE) || shooter == nullptr)
			P_ActivateLine(line, mobj, side, SPAC_Impact);
		else
			P_ActivateLine(line, shooter, side, SPAC_Impact);
	}
}

bool P_CheckPosition(AActor *thing, const DVector2 &pos, FCheckPosition &tm, bool actorsonly)
{
	const double realHeight = thing->Height;
	tm.thing = thing;
	tm.pos = DVector3(pos.X, pos.Y, thing->pos.Z);
	sector_t *newsec = P_PointInSubsector(pos.X, pos.Y)->sector;
	tm.cursector = newsec;
	thing->BlockingLine = nullptr;
	tm.ceilingline = nullptr;

	BaseHeights(thing, tm, newsec);

	spechit.Clear();
	ValidCountNext();
	tm.touchmidtex = tm.abovemidtex = false;
	portalhit.Clear();

	if ((thing->flags & MF_NOCLIP) && !(thing->flags & MF_SKULLFLY))
		return true;

	// A player's box reaches up by its step height, so that what it could
	// step onto is found.
	thing->BlockingMobj = nullptr;
	if (thing->player != nullptr)
		thing->Height = realHeight + thing->MaxStepHeight;
	tm.stepthing = nullptr;

	AActor *thingblocker = nullptr;
	if (!(thing->flags2 & MF2_THRUACTORS) && !CheckThings(thing, pos, tm, newsec, thingblocker))
	{
		thing->Height = realHeight;
		return false;
	}

	spechit.Clear();
	ValidCountNext();
	portalhit.Clear();
	thing->BlockingMobj = nullptr;
	thing->Height = realHeight;

	if (!actorsonly && !(thing->flags & MF_NOCLIP))
	{
		const double thingdropoffz = tm.floorz;
		tm.floorz = tm.dropoffz;

		// The walk goes on after the first blocking line, so that later
		// lines still fire their push specials and are still recorded.
		bool good = true;
		FPortalGroupArray pcheck;
		FMultiBlockLinesIterator it(pcheck, pos.X, pos.Y, thing->pos.Z, thing->Height, thing->radius, newsec);
		FMultiBlockLinesIterator::CheckResult lcres;
		while (it.Next(&lcres))
		{
			if (PIT_CheckLine(lcres, it.Box(), tm, good))
				CheckLinePortal(lcres, it.Box(), tm);
			else
				good = false;
		}
		if (!good || tm.ceilingz - tm.floorz < thing->Height)
			return false;
		if (tm.touchmidtex)
			tm.dropoffz = tm.floorz;
		else if (tm.stepthing != nullptr)
			tm.dropoffz = thingdropoffz;
	}

	thing->BlockingMobj = thingblocker;
	return thingblocker == nullptr;
}

bool P_CheckPosition(AActor *thing, const DVector2 &pos, bool actorsonly)
{
	FCheckPosition tm;
	return P_CheckPosition(thing, pos, tm, actorsonly);
}

namespace
{

// CheckPosition(Vector2 pos, bool actorsonly = false, FCheckPosition tm = null)
int AActor_CheckPosition(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const DVector2 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2));
	const bool actorsonly = VMReadInt(params, defaults, numparams, 3) != 0;
	auto *tm = static_cast<FCheckPosition *>(VMReadPointer(params, defaults, numparams, 4));
	const bool result = tm != nullptr ? P_CheckPosition(self, pos, *tm, actorsonly) : P_CheckPosition(self, pos, actorsonly);
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

VMNativeFunction *AActor_CheckPosition_VMPtr;
const AFuncDesc AActor_CheckPosition_Desc = {"AActor", "CheckPosition", AActor_CheckPosition,
    &AActor_CheckPosition_VMPtr};

} // namespace

AREG_RECORD(AActor_CheckPosition_Desc);
