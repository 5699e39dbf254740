// The use actions: a player's use key and puzzle items.

#include "playsim/p_uselines.h"

#include "acs/p_acs.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vm.h"
#include "sound/s_sound.h"

namespace
{

// How far an actor without a player reaches with a puzzle item.
constexpr double USERANGE = 64.;

// Looked up by UseThing: an actor whose script overrides Used gets the use, and a nonzero result
// from that override ends the walk.
FVirtualSlot UsedSlot = {"Used"};

// The point where the trace meets the intercept, from the trace start plus its direction scaled by
// the fraction; e.g. a trace from (0,0) with dx 64 at fraction 0.5 gives x 32.
DVector2 InterceptPoint(const FPathTraverse &it, const intercept_t *in)
{
	const divline_t &trace = it.Trace();
	return DVector2(trace.x + trace.dx * in->fraction, trace.y + trace.dy * in->fraction);
}

// Reads the reach from the player's body, so the player must have one.
double UseRange(const player_t *player)
{
	return player->mo->UseRange;
}

bool HasSectorActions(const sector_t *sec)
{
	return sec != nullptr && sec->SecActTarget != nullptr;
}

// A use stopped by a line: the sector actions have the first word, then the
// player grunts.
void UseBlocked(AActor *usething, line_t *line, const DVector3 &xpos)
{
	// The user's own sector is tried first with SECSPAC_Use; only when none of its actions takes
	// the use is the sector on the user's side of the line tried with SECSPAC_UseWall.
	sector_t *sec = usething->Sector;
	if (HasSectorActions(sec) && sec->TriggerSectorActions(usething, SECSPAC_Use))
		return;
	// Side 0 is the front, so a user in front of the line reaches the front sector's actions.
	sec = P_PointOnLineSide(xpos.XY(), line) == 0 ? line->frontsector : line->backsector;
	if (HasSectorActions(sec) && sec->TriggerSectorActions(usething, SECSPAC_UseWall))
		return;
	// Only players grunt; a blocked use by any other actor is silent.
	if (usething->player != nullptr)
		S_Sound(usething, CHAN_VOICE, FSoundID("*usefail"), 1, ATTN_IDLE);
}

// A line without a usable special: whether it stops the use.
bool PlainLineBlocks(const FPathTraverse &it, const intercept_t *in)
{
	line_t *line = in->d.line;
	// These flags block whatever the opening is.
	if (line->flags & (ML_BLOCKEVERYTHING | ML_BLOCKUSE))
		return true;
	FLineOpening open;
	// The opening is measured where the trace crosses the line; a range of zero or less leaves no
	// gap to use through.
	P_LineOpening(open, nullptr, line, InterceptPoint(it, in));
	// Under the compat flag any line with a special blocks, even an open one.
	return open.range <= 0 || (line->special != 0 && (i_compatflags & COMPATF_USEBLOCKING));
}

// Uses an actor met on the way; true when that handled the use.
bool UseThing(AActor *thing, AActor *usething)
{
	// The thing special runs first; if that activation fails, a script Used override still gets a
	// turn.
	if ((thing->flags5 & MF5_USESPECIAL) || thing->special == UsePuzzleItem)
	{
		if (P_ActivateThingSpecial(thing, usething))
			return true;
	}
	// An override returning nonzero claims the use; zero lets the walk go on past this actor.
	if (VMFunction *used = FindScriptOverride(thing, RUNTIME_CLASS(AActor), UsedSlot))
		return CallOverrideWithResult<int>(used, thing, static_cast<DObject *>(usething)) != 0;
	return false;
}

// Tells P_UseTraverse what to do after UseSpecialLine has seen a line.
enum class ELineUse
{
	Plain,    // treat it as a line without a special
	Handled,
	GoOn,
};

ELineUse UseSpecialLine(line_t *line, AActor *usething, DVector3 &xpos)
{
	// Only the use kinds of activation count; a line with a special but none of these is treated
	// as plain.
	const uint32_t usebits = line->activation & (SPAC_Use | SPAC_UseThrough | SPAC_UseBack);
	if (line->special == 0 || usebits == 0)
		return ELineUse::Plain;
	// From the back only SPAC_UseBack lines respond, and such a use always ends the walk.
	if (P_PointOnLineSide(xpos.XY(), line) == 1)
	{
		if (!(line->activation & SPAC_UseBack))
			return ELineUse::Plain;
		P_ActivateLine(line, usething, 1, SPAC_UseBack, &xpos);
		return ELineUse::Handled;
	}
	// A line usable only from the back is a wall from the front.
	if (usebits == SPAC_UseBack)
		return ELineUse::Plain;
	// From the front the line is activated with SPAC_Use even when only SPAC_UseThrough is set.
	P_ActivateLine(line, usething, 0, SPAC_Use, &xpos);
	// A use line eats the use; the old rule lets only use-through lines pass
	// it on.
	const bool passes = (i_compatflags & COMPATF_USEBLOCKING) ? (line->activation & SPAC_UseThrough) != 0
	                                                          : !(line->activation & SPAC_Use);
	// E.g. a line with only SPAC_UseThrough passes the use on in both modes; one with SPAC_Use and
	// SPAC_UseThrough passes it only under the compat flag.
	return passes ? ELineUse::GoOn : ELineUse::Handled;
}

} // namespace

bool P_UseTraverse(AActor *usething, const DVector2 &start, const DVector2 &end, bool &foundline)
{
	// Lines and things come in order along the trace, so the nearest one is used first.
	FPathTraverse it(start.X, start.Y, end.X, end.Y, TRAVERSE_LINES | TRAVERSE_THINGS);
	// xpos starts at the user's height and is moved by PortalRelocate when the trace crosses a
	// portal.
	DVector3 xpos(start.X, start.Y, usething->pos.Z);
	while (intercept_t *in = it.Next())
	{
		if (!in->isLine)
		{
			// The user is skipped so it cannot use itself.
			if (in->d.thing != usething && UseThing(in->d.thing, usething))
				return true;
			continue;
		}
		// A portal line carries the trace on to its other side and is not used itself.
		if (it.PortalRelocate(in, TRAVERSE_LINES | TRAVERSE_THINGS, &xpos))
			continue;
		switch (UseSpecialLine(in->d.line, usething, xpos))
		{
		case ELineUse::Handled:
			return true;
		case ELineUse::GoOn:
			continue;
		case ELineUse::Plain:
			break;
		}
		// Reached for plain lines only: a blocking one ends the walk with the failed-use actions.
		if (PlainLineBlocks(it, in))
		{
			UseBlocked(usething, in->d.line, xpos);
			return true;
		}
		// An open plain line lets the walk go on and tells P_UseLines that a wall was passed.
		foundline = true;
	}
	return false;
}

bool P_NoWayTraverse(AActor *usething, const DVector2 &start, const DVector2 &end)
{
	// Only lines are walked; actors never stop the user here.
	FPathTraverse it(start.X, start.Y, end.X, end.Y, TRAVERSE_LINES);
	while (intercept_t *in = it.Next())
	{
		line_t *ld = in->d.line;
		// Lines with specials are skipped here.
		if (ld->special != 0)
			continue;
		// A passable portal ends the check as open, without looking beyond it.
		if (ld->portalindex < linePortals.Size() && (linePortals[ld->portalindex].mFlags & PortalFlagPassable))
			return false;
		if (ld->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING | ML_BLOCK_PLAYERS))
			return true;
		FLineOpening open;
		P_LineOpening(open, nullptr, ld, InterceptPoint(it, in));
		// Blocked when the gap's bottom is above the user's step or its top below the user's head;
		// e.g. z 0, step 24, height 56 needs bottom at most 24 and top at least 56.
		if (open.range <= 0 || open.bottom > usething->pos.Z + usething->MaxStepHeight ||
		    open.top < usething->pos.Z + usething->Height)
			return true;
	}
	return false;
}

void P_UseLines(player_t *player)
{
	AActor *mo = player->mo;
	// The start is the body's middle height, moved through any portal at that height.
	const DVector3 at = mo->GetPortalTransition(mo->Height / 2);
	const DVector2 start = at.XY();
	const DVector2 end = start + DVector2(mo->angle.Cos(), mo->angle.Sin()) * UseRange(player);

	bool foundline = false;
	// Sector actions run only when nothing along the trace took or blocked the use; having passed
	// a line widens them to SECSPAC_UseWall.
	if (P_UseTraverse(mo, start, end, foundline))
		return;
	sector_t *sec = mo->Sector;
	if (HasSectorActions(sec) && sec->TriggerSectorActions(mo, foundline ? SECSPAC_Use | SECSPAC_UseWall : SECSPAC_Use))
		return;
	// The grunt needs a plain blocking line in reach, so a use into open space is silent.
	if (P_NoWayTraverse(mo, start, end))
		S_Sound(mo, CHAN_VOICE, FSoundID("*usefail"), 1, ATTN_IDLE);
}

bool P_UsePuzzleItem(AActor *PuzzleItemUser, int PuzzleItemType)
{
	const double usedist = PuzzleItemUser->player != nullptr ? UseRange(PuzzleItemUser->player) : USERANGE;
	const DVector2 start = PuzzleItemUser->GetPortalTransition(PuzzleItemUser->Height / 2).XY();
	const DVector2 delta = DVector2(PuzzleItemUser->angle.Cos(), PuzzleItemUser->angle.Sin()) * usedist;

	// The second point here is the delta, flagged by TRAVERSE_DELTA, where P_UseTraverse passes an
	// end point.
	FPathTraverse it(start.X, start.Y, delta.X, delta.Y, TRAVERSE_LINES | TRAVERSE_THINGS | TRAVERSE_DELTA);
	while (intercept_t *in = it.Next())
	{
		if (in->isLine)
		{
			line_t *line = in->d.line;
			// Other lines stop the search only when closed; open ones are passed.
			if (line->special != UsePuzzleItem)
			{
				FLineOpening open;
				P_LineOpening(open, nullptr, line, InterceptPoint(it, in));
				if (open.range <= 0)
					return false;
				continue;
			}
			// From the back, or with the wrong item type, the first puzzle line met ends the
			// search unopened.
			if (P_PointOnLineSide(PuzzleItemUser->pos.XY(), line) == 1)
				return false;
			if (PuzzleItemType != line->args[0])
				return false;
			// args[0] is the item type, args[1] the script number and args[2] to args[4] its three
			// arguments.
			const int args[3] = {line->args[2], line->args[3], line->args[4]};
			P_StartScript(PuzzleItemUser, line, line->args[1], nullptr, args, 3, ACS_ALWAYS);
			// Clearing the special lets the line be opened only once.
			line->special = 0;
			return true;
		}
		AActor *mobj = in->d.thing;
		// Actors of the wrong kind or type are passed over, unlike puzzle lines, which end the
		// search.
		if (mobj->special != UsePuzzleItem || PuzzleItemType != mobj->args[0])
			continue;
		const int args[3] = {mobj->args[2], mobj->args[3], mobj->args[4]};
		P_StartScript(PuzzleItemUser, nullptr, mobj->args[1], nullptr, args, 3, ACS_ALWAYS);
		mobj->special = 0;
		return true;
	}
	return false;
}

namespace
{

// bool UsePuzzleItem(int PuzzleItemType)
int AActor_UsePuzzleItem(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	// Reads self and the item type from the VM call and writes the result only when the caller
	// asks for one.
	auto *self = VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self");
	const int itemtype = VMReadInt(params, defaults, numparams, 1);
	const bool result = P_UsePuzzleItem(self, itemtype);
	if (numret > 0)
		ret[0].SetInt(result);
	// The count of values written, 0 or 1.
	return numret > 0 ? 1 : 0;
}

VMNativeFunction *AActor_UsePuzzleItem_VMPtr;
const AFuncDesc AActor_UsePuzzleItem_Desc = {
    "AActor", "UsePuzzleItem", AActor_UsePuzzleItem, &AActor_UsePuzzleItem_VMPtr};

} // namespace

// Registers the descriptor so scripts can call UsePuzzleItem on an actor.
AREG_RECORD(AActor_UsePuzzleItem_Desc);
