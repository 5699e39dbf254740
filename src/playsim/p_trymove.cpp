// Moving an actor: the one horizontal move of play with its step, drop-off
// and hugging rules, the line portals it crosses and the specials of the
// lines it crosses or pushes; the move test of monster planning, the test
// where an actor stands, and teleport moves with telefragging.

#include <algorithm>
#include <cmath>

#include "combat/p_interaction.h"
#include "console/c_console.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vm.h"
#include "swrenderer/view/r_pastviewer.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

// A drop-off mode 2 monster jumps down no further than this.
constexpr double MaxJumpDown = 128;
// An MBF bouncer that is no missile climbs no higher step than this.
constexpr double MaxBouncerStep = 16;
// Level flags: monsters telefrag what stands where they teleport to.
constexpr uint32_t LEVEL_MONSTERSTELEFRAG = 0x400;
// Height-sector actions: the eyes went below or above the fake floor, or
// the fake ceiling.
constexpr int SECSPAC_EyesDive = 64, SECSPAC_EyesSurface = 128, SECSPAC_EyesBelowC = 256,
              SECSPAC_EyesAboveC = 512;

// A failure that restores z and pushes nothing.
bool Refuse(AActor *thing, double oldz)
{
	// Only z is put back. Every caller reaches this before x or y change. MF6_INTRYMOVE is cleared
	// because P_TeleportMove skips its sector transition check while the flag is set.
	thing->pos.Z = oldz;
	thing->flags6 &= ~MF6_INTRYMOVE;
	return false;
}

// Whether the actor, at checkpos, fits through the opening of a two-sided
// line and touches none of its solid parts: then something else stopped
// it and the line is not pushed.
bool WindowExempts(AActor *thing, const spechit_t &spec, int side)
{
	// Under this compat flag no line is exempt, so every special line in spechit gets its push
	// special.
	if (i_compatflags2 & COMPATF2_PUSHWINDOW)
		return false;
	const line_t *ld = spec.line;
	// A one-sided line has no opening for the actor to fit through.
	if (ld->backsector == nullptr)
		return false;
	// Heights are sampled at the position the blocked move tested, not where the actor stands now.
	const DVector2 &at = spec.checkpos;
	const double bottom = thing->pos.Z, top = Top(thing);
	const sector_t *front = ld->frontsector, *back = ld->backsector;
	// The actor must fit below both ceilings and above both floors. For example, with bottom 0,
	// top 56, front ceiling 64 and back ceiling 48, the top of 56 exceeds 48, so the line is
	// pushed.
	if (top > front->ceilingplane.ZatPoint(at.X, at.Y) || top > back->ceilingplane.ZatPoint(at.X, at.Y) ||
	    bottom < front->floorplane.ZatPoint(at.X, at.Y) || bottom < back->floorplane.ZatPoint(at.X, at.Y))
		return false;
	double textop, texbottom;
	// A 3D mid-texture on the side faced is solid wherever the actor's span overlaps it; without a
	// mid-texture position there is nothing to test.
	if ((ld->flags & ML_3DMIDTEX) && P_GetMidTexturePosition(ld, side, &textop, &texbottom) && top > texbottom &&
	    bottom < textop)
		return false;
	if (back->e != nullptr)
	{
		for (const F3DFloor *rover : back->e->XFloor.ffloors)
		{
			// Only 3D floors with both the exists and solid bits set can block.
			if ((rover->flags & (F3D_EXISTS | F3D_SOLID)) != (F3D_EXISTS | F3D_SOLID))
				continue;
			// The actor overlaps the 3D floor's slab, between its bottom and top planes.
			if (top > rover->bottom.plane->ZatPoint(at.X, at.Y) && bottom < rover->top.plane->ZatPoint(at.X, at.Y))
				return false;
		}
	}
	return true;
}

// The failed move: z back, the blast against the wall and the push and
// impact specials of every line in the way, last found first.
bool PushLine(AActor *thing, double oldz)
{
	// The flag is cleared first, so the prediction return below also leaves it cleared.
	thing->flags6 &= ~MF6_INTRYMOVE;
	// A predicted move returns here, before z is restored and before any damage or special.
	if (Predicting(thing))
		return false;
	thing->pos.Z = oldz;
	// Teleporting and no-clip actors push nothing.
	if (thing->flags & (MF_TELEPORT | MF_NOCLIP))
		return false;
	if (thing->flags2 & MF2_BLASTED)
	{
		// The blast damage is the mass shifted right by five; a mass of 100 gives 3.
		P_DamageMobj(thing, nullptr, nullptr, thing->Mass >> 5, NAME_Melee);
		// The damage may destroy the actor, and then no line is processed.
		if (thing->ObjFlags & ObjDestroyed)
			return false;
	}
	// The int cast lets an empty spechit give -1, so the loop never runs.
	for (int i = int(spechit.Size()) - 1; i >= 0; i--)
	{
		const spechit_t spec = spechit[i];
		line_t *ld = spec.line;
		if (ld->special == 0 || (thing->flags6 & MF6_NOTRIGGER))
			continue;
		// The side comes from the tested position; WindowExempts uses the same side to pick the
		// mid-texture.
		const int side = P_PointOnLineSide(spec.checkpos, ld);
		if (WindowExempts(thing, spec, side))
			continue;
		P_CheckForPushSpecial(ld, side, thing);
		// A push special may destroy the actor.
		if (thing->ObjFlags & ObjDestroyed)
			return false;
	}
	// PushLine is only a failure path, so it always reports false.
	return false;
}

// The nearest line portal of the actor's group that the move crossed from
// front to back: its index in portalhit and its fraction along the move;
// -1 when there is none.
int NearestPortalCrossing(const AActor *thing, double &bestfrac)
{
	// The start of 1.1 lies just above the crossings within the move, so the first qualifying line
	// replaces it.
	int besthit = -1;
	bestfrac = 1.1;
	for (unsigned i = 0; i < portalhit.Size(); i++)
	{
		const spechit_t &spec = portalhit[i];
		const line_t *ld = spec.line;
		// Lines of other portal groups are left in portalhit and not considered.
		if (ld->frontsector->PortalGroup != thing->Sector->PortalGroup)
			continue;
		// The path must start on the front side (0) and end on the back.
		if (P_PointOnLineSide(spec.moverpos, ld) != 0 || P_PointOnLineSide(spec.checkpos, ld) == 0)
			continue;
		const divline_t line = P_LineDivline(ld);
		const divline_t path = {spec.moverpos.X, spec.moverpos.Y, spec.checkpos.X - spec.moverpos.X,
		    spec.checkpos.Y - spec.moverpos.Y};
		// This is the fraction along the path from moverpos. With moverpos (0,0), checkpos (10,0)
		// and a line at x=4, the result is 40/100 = 0.4.
		const double frac = P_InterceptVector(&path, &line);
		if (frac < bestfrac)
		{
			bestfrac = frac;
			besthit = int(i);
		}
	}
	return besthit;
}

bool IsConsoleCamera(const AActor *thing)
{
	return thing == players[consoleplayer].camera;
}

// The view passes through the portal with the camera: the point where it
// left and the point where it came out.
void AddPortalInterpolation(const spechit_t &hit, double frac, const FLinePortal &port)
{
	// The crossing point lies at frac between the old and the tested position.
	const DVector2 cross = hit.moverpos + (hit.checkpos - hit.moverpos) * frac;
	R_AddInterpolationPoint({DVector3(cross.X, cross.Y, 0.), DAngle(0.)});
	// A linked portal only shifts the point by its displacement, with no turn.
	if (port.mType == LinePortalLinked)
	{
		R_AddInterpolationPoint({DVector3(cross.X + port.mDisplacement.X, cross.Y + port.mDisplacement.Y, 0.), DAngle(0.)});
		return;
	}
	// z starts at 0, so whatever it becomes after translation is added to the console player's
	// view height; the angle likewise becomes the portal's turn.
	double x = cross.X, y = cross.Y, z = 0;
	DAngle angle(0.);
	P_TranslatePortalXY(hit.line, x, y);
	P_TranslatePortalZ(hit.line, z);
	players[consoleplayer].viewz += z;
	P_TranslatePortalAngle(hit.line, angle);
	R_AddInterpolationPoint({DVector3(x, y, z), angle});
}

// None means the caller links the actor at pos itself. Crossed means the actor is already
// relinked. Refused means the move failed with MF6_INTRYMOVE already cleared.
enum class Crossing
{
	None,
	Crossed,
	Refused,
};

// Carries the actor through the line portals the move crossed, nearest
// first: any number of linked ones, or one of another kind as the first
// crossing.
Crossing CrossPortals(AActor *thing, FCheckPosition &tm)
{
	// This is set by a linked crossing; after that, crossings of any other kind are dropped.
	bool crossed = false;
	FLinkContext ctx;
	while (portalhit.Size() > 0)
	{
		double frac;
		const int index = NearestPortalCrossing(thing, frac);
		if (index < 0)
			break;
		const spechit_t hit = portalhit[index];
		// Each line is removed before it is handled, so it is handled only once.
		portalhit.Delete(unsigned(index));
		line_t *ld = hit.line;
		const FLinePortal &port = linePortals[ld->portalindex];
		if (port.mType == LinePortalLinked)
		{
			thing->UnlinkFromWorld(&ctx);
			// The destination is tm.pos shifted by the displacement. tm.pos takes the shift too,
			// so a second linked crossing adds onto the first. Prev moves the same way, keeping
			// interpolation continuous.
			thing->pos.X = tm.pos.X + port.mDisplacement.X;
			thing->pos.Y = tm.pos.Y + port.mDisplacement.Y;
			thing->Prev.X += port.mDisplacement.X;
			thing->Prev.Y += port.mDisplacement.Y;
			thing->LinkToWorld(&ctx);
			P_FindFloorCeiling(thing);
			tm.pos.X += port.mDisplacement.X;
			tm.pos.Y += port.mDisplacement.Y;
			// After a line portal crossing, the ceiling-portal step of PortalStep is not done.
			tm.portalstep = false;
			crossed = true;
			if (IsConsoleCamera(thing))
				AddPortalInterpolation(hit, frac, port);
			continue;
		}
		// Once a linked crossing has happened, a portal of another kind is removed but ignored.
		if (crossed)
			continue;
		// The destination keeps the tested XY and the current z, both translated through the line,
		// along with the current XY.
		DVector3 dest(tm.pos.X, tm.pos.Y, thing->pos.Z);
		const DVector3 oldpos = thing->pos;
		DVector2 here = oldpos.XY();
		P_TranslatePortalXY(ld, dest.X, dest.Y);
		P_TranslatePortalXY(ld, here.X, here.Y);
		P_TranslatePortalZ(ld, dest.Z);
		// The actor is placed at its translated current spot so the position check runs from the
		// far side of the portal.
		thing->pos = DVector3(here.X, here.Y, dest.Z);
		if (!P_CheckPosition(thing, dest.XY(), true))
		{
			// On refusal the whole position is restored and P_TryMove returns false directly,
			// without Refuse or PushLine.
			thing->pos = oldpos;
			thing->flags6 &= ~MF6_INTRYMOVE;
			return Crossing::Refused;
		}
		thing->pos = oldpos;
		thing->UnlinkFromWorld(&ctx);
		thing->pos = dest;
		// Velocity and facing turn with the portal.
		P_TranslatePortalVXVY(ld, thing->Vel.X, thing->Vel.Y);
		P_TranslatePortalAngle(ld, thing->angle);
		thing->LinkToWorld(&ctx);
		P_FindFloorCeiling(thing);
		// No interpolation across the jump.
		thing->Prev = thing->pos;
		thing->PrevAngles = {thing->pitch, thing->angle, thing->roll};
		thing->PrevPortalGroup = thing->Sector->PortalGroup;
		tm.portalstep = false;
		if (IsConsoleCamera(thing))
			AddPortalInterpolation(hit, frac, port);
		// Only the first non-linked crossing is taken; later portalhit entries stay unhandled.
		return Crossing::Crossed;
	}
	return crossed ? Crossing::Crossed : Crossing::None;
}

int CrossKind(const AActor *thing, const line_t *ld)
{
	// The actor's own flags come first, monster-cross before player-cross.
	if (thing->flags2 & MF2_ACTIVATEMCROSS)
		return SPAC_MCross;
	if (thing->flags2 & MF2_ACTIVATEPCROSS)
		return SPAC_PCross;
	// Monsters use teleporters without being told to.
	if (ld->special == 70 || ld->special == 71 || ld->special == 215)
		return SPAC_MCross;
	return SPAC_AnyCross;
}

// The specials of the lines the move crossed, last found first. An
// activation that checks a position (a teleport) empties spechit and so
// ends the loop: the remaining lines belong to a move that did not happen.
void CrossSpecials(AActor *thing)
{
	while (spechit.Size() > 0 && !(thing->ObjFlags & ObjDestroyed))
	{
		spechit_t spec;
		// Pop takes the last entry, which gives the last-found-first order.
		spechit.Pop(spec);
		line_t *ld = spec.line;
		const int side = P_PointOnLineSide(spec.checkpos, ld);
		const int oldside = P_PointOnLineSide(spec.moverpos, ld);
		// Only a line whose side changed between moverpos and checkpos fires, and it is told the
		// side the actor came from.
		if (side == oldside || ld->special == 0 || (thing->flags6 & MF6_NOTRIGGER))
			continue;
		if (thing->player != nullptr)
		{
			// Predicted player moves go through P_PredictLine instead of activating the line.
			if (Predicting(thing))
				P_PredictLine(ld, thing, oldside, SPAC_Cross);
			else
				P_ActivateLine(ld, thing, oldside, SPAC_Cross);
		}
		else
		{
			P_ActivateLine(ld, thing, oldside, CrossKind(thing, ld));
		}
	}
}

struct EyeHeights
{
	bool aboveFloor = false, aboveCeiling = false;
};

double EyeHeight(const AActor *thing)
{
	// A non-player's eye is taken at half its height; a height of 56 gives 28.
	return thing->player != nullptr ? thing->player->viewheight : thing->Height / 2;
}

// This must run before the actor moves, because it samples the height sector at thing->pos, which
// still holds the old XY.
EyeHeights OldEyes(const AActor *thing, const sector_t *oldsec, double oldz)
{
	EyeHeights eyes;
	if (oldsec->heightsec == nullptr)
		return eyes;
	const double eyez = oldz + EyeHeight(thing);
	eyes.aboveFloor = eyez > oldsec->heightsec->floorplane.ZatPoint(thing->pos.X, thing->pos.Y);
	eyes.aboveCeiling = eyez > oldsec->heightsec->ceilingplane.ZatPoint(thing->pos.X, thing->pos.Y);
	return eyes;
}

void HeightSectorActions(AActor *thing, const sector_t *oldsec, const EyeHeights &old, const DVector2 &pos)
{
	sector_t *sec = thing->Sector;
	// The actions need a height sector in both the old and the new sector, plus a SecActTarget;
	// the new eye height is compared at pos.
	if (sec->heightsec == nullptr || oldsec->heightsec == nullptr || sec->SecActTarget == nullptr)
		return;
	const sector_t *hs = sec->heightsec;
	const double eyez = thing->pos.Z + EyeHeight(thing);
	double fakez = hs->floorplane.ZatPoint(pos.X, pos.Y);
	// Going from above to at or below fires EyesDive. For example, eyes at 40 against a fake floor
	// at 48 after having been above it.
	if (old.aboveFloor && eyez <= fakez)
		sec->TriggerSectorActions(thing, SECSPAC_EyesDive);
	else if (!old.aboveFloor && eyez > fakez)
		sec->TriggerSectorActions(thing, SECSPAC_EyesSurface);
	// A fake-floor-only height sector skips the ceiling tests.
	if (hs->MoreFlags & SECMF_FAKEFLOORONLY)
		return;
	fakez = hs->ceilingplane.ZatPoint(pos.X, pos.Y);
	if (old.aboveCeiling && eyez <= fakez)
		sec->TriggerSectorActions(thing, SECSPAC_EyesBelowC);
	else if (!old.aboveCeiling && eyez > fakez)
		sec->TriggerSectorActions(thing, SECSPAC_EyesAboveC);
}

// A step up through the ceiling portal of the sector in front: the actor
// goes on in the group above.
void PortalStep(AActor *thing)
{
	FLinkContext ctx;
	thing->UnlinkFromWorld(&ctx);
	// The offset runs from the actor's group to the group beyond its sector's ceiling portal, and
	// pos and Prev move by the same amount.
	const DVector2 disp =
	    Displacements.OffsetBetween(thing->Sector->PortalGroup, thing->Sector->GetOppositePortalGroup(sector_t::ceiling));
	thing->pos.X += disp.X;
	thing->pos.Y += disp.Y;
	thing->Prev.X += disp.X;
	thing->Prev.Y += disp.Y;
	// The sector is looked up directly at the shifted XY before relinking.
	thing->Sector = P_PointInSubsector(thing->pos.X, thing->pos.Y)->sector;
	thing->PrevPortalGroup = thing->Sector->PortalGroup;
	thing->LinkToWorld(&ctx);
	P_FindFloorCeiling(thing, 0);
}

void CopyFloorCeiling(AActor *thing, const FCheckPosition &tm)
{
	// This copies the position check's findings onto the actor. It is used only when the actor
	// ends at tm's spot without a portal crossing, or at a teleport destination.
	thing->floorz = tm.floorz;
	thing->ceilingz = tm.ceilingz;
	thing->dropoffz = tm.dropoffz;
	thing->floorpic = tm.floorpic;
	thing->floorterrain = tm.floorterrain;
	thing->floorsector = tm.floorsector;
	thing->ceilingpic = tm.ceilingpic;
	thing->ceilingsector = tm.ceilingsector;
}

// Go lets P_TryMove continue; each of the others selects one failure exit.
enum class Verdict
{
	Go,
	Push,     // fail through pushline
	Refuse,   // fail with z restored, nothing pushed
	Stop,     // fail as it stands
};

// A player blocked by a non-player actor may climb onto it when there is
// room above it.
Verdict BlockedByActor(AActor *thing, const DVector2 &pos, const FCheckPosition &tm)
{
	// Only a player blocked by a non-player actor may climb; every other block pushes the lines.
	AActor *blocker = thing->BlockingMobj;
	if (blocker == nullptr || blocker->player != nullptr || thing->player == nullptr)
		return Verdict::Push;
	const double blockertop = Top(blocker);
	// The blocker's top must be within step height. With its top at 40, the actor's z at 0 and a
	// step of 24, 40 > 24 pushes.
	if (blockertop - thing->pos.Z > thing->MaxStepHeight)
		return Verdict::Push;
	const sector_t *bsec = blocker->Sector;
	// A movement-blocking ceiling portal over the blocker must leave room for the actor's height
	// at pos.
	if (bsec->PortalBlocksMovement(sector_t::ceiling) &&
	    bsec->ceilingplane.ZatPoint(pos.X, pos.Y) - blockertop < thing->Height)
		return Verdict::Push;
	if (tm.ceilingz - blockertop < thing->Height)
		return Verdict::Push;
	// Room exists, but without CANPASS, or under NOPASSOVER, the move fails without pushing. Go
	// carries on as if the check had passed, using tm's findings.
	if (!(thing->flags2 & MF2_CANPASS) || (i_compatflags & COMPATF_NOPASSOVER))
		return Verdict::Refuse;
	return Verdict::Go;
}

// The step rules: a missile that cannot step, a step too high, an actor in
// the way on the step, and a stepping missile's landing.
Verdict Steps(AActor *thing, FCheckPosition &tm)
{
	// Teleporting actors and floor huggers skip every step rule; P_TryMove has already set a
	// hugger's z.
	if ((thing->flags & MF_TELEPORT) || (thing->flags3 & MF3_FLOORHUGGER))
		return Verdict::Go;
	// A missile that cannot step may not rise at all.
	if ((thing->flags & MF_MISSILE) && !(thing->flags6 & MF6_STEPMISSILE) && tm.floorz > thing->pos.Z)
		return Verdict::Push;
	// With the floor at 32, z at 0 and a step of 24, the rise of 32 is too high.
	if (tm.floorz - thing->pos.Z > thing->MaxStepHeight)
		return Verdict::Push;
	if (tm.floorz <= thing->pos.Z)
		return Verdict::Go;
	// z is raised only for P_TestMobjZ's check of actors on the step, then restored whatever the
	// result.
	const double savedz = thing->pos.Z;
	thing->pos.Z = tm.floorz;
	const bool good = P_TestMobjZ(thing);
	thing->pos.Z = savedz;
	if (!good)
		return Verdict::Push;
	// Only a stepping missile is lifted onto the step here; downward velocity then bounces or
	// becomes zero.
	if (thing->flags6 & MF6_STEPMISSILE)
	{
		thing->pos.Z = tm.floorz;
		if (thing->Vel.Z < 0)
		{
			if (thing->bounceflags & BOUNCE_BOUNCEONFLOORS)
				thing->FloorBounceMissile(tm.floorsector->floorplane);
			else
				thing->Vel.Z = 0;
		}
	}
	return Verdict::Go;
}

Verdict DropOff(AActor *thing, int dropoff, const FCheckPosition &tm, bool missilecheck)
{
	// Under this compat flag the drop-off mode is ignored unless the move is a scroll.
	if ((i_compatflags & COMPATF_CROSSDROPOFF) && !(thing->flags4 & MF4_SCROLLMOVE))
		dropoff = 0;
	// Mode 2 jumps only a drop of at most 128 toward a target not above the drop-off. With the
	// floor at 200 and dropoffz at 0, the drop of 200 falls back to mode 0.
	if (dropoff == 2)
	{
		AActor *target = thing->target;
		if (tm.floorz - tm.dropoffz > MaxJumpDown || target == nullptr || target->pos.Z > tm.dropoffz)
			dropoff = 0;
	}
	// The rule holds in mode 0 for actors without DROPOFF, FLOAT or MISSILE, and always for
	// NODROPOFF.
	const bool applies =
	    (dropoff == 0 && !(thing->flags & (MF_DROPOFF | MF_FLOAT | MF_MISSILE))) || (thing->flags5 & MF5_NODROPOFF);
	if (!applies)
		return Verdict::Go;
	// An actor avoiding drop-offs compares its old floor and drop-off with the new ones; failing
	// gives Stop, which keeps z.
	if (thing->flags5 & MF5_AVOIDINGDROPOFF)
	{
		if (thing->floorz - tm.floorz > thing->MaxDropOffHeight ||
		    thing->dropoffz - tm.dropoffz > thing->MaxDropOffHeight)
			return Verdict::Stop;
		return Verdict::Go;
	}
	double floorz = tm.floorz;
	// On top of an actor, the floor counts as at least the actor's own z.
	if (thing->flags2 & MF2_ONMOBJ)
		floorz = std::max(thing->pos.Z, tm.floorz);
	// With the floor at 64, dropoffz at 0 and a limit of 24, the drop of 64 is refused, unless the
	// actor is blasted or this is a missile check.
	if (floorz - tm.dropoffz > thing->MaxDropOffHeight && !(thing->flags2 & MF2_BLASTED) && !missilecheck)
		return Verdict::Refuse;
	return Verdict::Go;
}

// A bot's body does not walk into a sector that hurts: the bot gives up
// its destination, remembering it as the previous one, and stops.
bool KeepsBotOut(AActor *thing, const FCheckPosition &tm)
{
	// Only a shootable body with a live bot applies.
	player_t *player = thing->player;
	if (player == nullptr || player->Bot == nullptr || (player->Bot->ObjFlags & ObjDestroyed) ||
	    !(thing->flags & MF_SHOOTABLE))
		return false;
	// The rule applies only when entering another sector that the bot code marks dangerous.
	if (tm.cursector == thing->Sector || !bglobal.IsDangerous(tm.cursector))
		return false;
	DBot *bot = player->Bot;
	bot->prev = bot->dest;
	bot->dest = nullptr;
	// Horizontal velocity is zeroed; the caller then refuses, restoring z.
	thing->Vel.X = thing->Vel.Y = 0;
	return true;
}

// The rules of the spot found, unless the actor passes through walls.
Verdict SpotRules(AActor *thing, int dropoff, FCheckPosition &tm, bool missilecheck)
{
	// A no-clip actor skips every spot rule, and floatok stays false.
	if (thing->flags & MF_NOCLIP)
		return Verdict::Go;
	// With the ceiling at 100, the floor at 50 and a height of 56, the gap of 50 is too small.
	if (tm.ceilingz - tm.floorz < thing->Height)
		return Verdict::Push;
	// floatok stays set in the caller's tm even if a later rule fails.
	tm.floatok = true;
	const bool flier = (thing->flags2 & MF2_FLY) && (thing->flags & MF_NOGRAVITY);
	// A top above the ceiling fails unless the actor is teleporting, ceiling-hugging or a flier.
	if (!(thing->flags & MF_TELEPORT) && Top(thing) > tm.ceilingz && !(thing->flags3 & MF3_CEILINGHUGGER) && !flier)
		return Verdict::Push;
	if (flier && Top(thing) > tm.ceilingz)
		return Verdict::Push;
	Verdict v = Steps(thing, tm);
	if (v != Verdict::Go)
		return v;
	v = DropOff(thing, dropoff, tm, missilecheck);
	if (v != Verdict::Go)
		return v;
	// The actor must keep its floor texture and stay at exactly the new floor height.
	if ((thing->flags2 & MF2_CANTLEAVEFLOORPIC) && (tm.floorpic != thing->floorpic || tm.floorz != thing->pos.Z))
		return Verdict::Refuse;
	if (KeepsBotOut(thing, tm))
		return Verdict::Refuse;
	return Verdict::Go;
}

} // namespace

bool P_TryMove(AActor *thing, const DVector2 &pos, int dropoff, const secplane_t *onfloor, FCheckPosition &tm,
    bool missilecheck)
{
	// Refuse and PushLine restore z from oldz; oldsec drives the eye and sector transition checks.
	sector_t *oldsec = thing->Sector;
	const double oldz = thing->pos.Z;
	// These are reset so a reused tm carries nothing from an earlier move.
	tm.floatok = false;
	tm.portalstep = false;
	// With a floor plane given, the actor is set onto it at the destination before the check.
	if (onfloor != nullptr)
		thing->pos.Z = onfloor->ZatPoint(pos.X, pos.Y);
	thing->flags6 |= MF6_INTRYMOVE;

	// When the check fails, the only way on is a player climbing onto an actor.
	if (!P_CheckPosition(thing, pos, tm))
	{
		switch (BlockedByActor(thing, pos, tm))
		{
		case Verdict::Go:
			break;
		case Verdict::Refuse:
			return Refuse(thing, oldz);
		default:
			return PushLine(thing, oldz);
		}
	}

	// Huggers snap to the floor or to the ceiling minus their height.
	if (thing->flags3 & MF3_FLOORHUGGER)
		thing->pos.Z = tm.floorz;
	else if (thing->flags3 & MF3_CEILINGHUGGER)
		thing->pos.Z = tm.ceilingz - thing->Height;
	// On the same floor sector, the found floor replaces the plane's height.
	if (onfloor != nullptr && tm.floorsector == thing->floorsector)
		thing->pos.Z = tm.floorz;

	switch (SpotRules(thing, dropoff, tm, missilecheck))
	{
	case Verdict::Go:
		break;
	case Verdict::Push:
		return PushLine(thing, oldz);
	case Verdict::Refuse:
		return Refuse(thing, oldz);
	// Stop leaves z as it is and pushes nothing.
	case Verdict::Stop:
		thing->flags6 &= ~MF6_INTRYMOVE;
		return false;
	}

	// The eyes are sampled now, while the actor still stands at its old XY.
	const EyeHeights oldeyes = OldEyes(thing, oldsec, oldz);

	// A non-missile, gravity-bound, non-sentient MBF bouncer cannot climb more than 16. With the
	// floor at 20 and z at 0, it is refused.
	if ((thing->bounceflags & BOUNCE_MBFBOUNCER) && !(thing->flags & (MF_MISSILE | MF_NOGRAVITY)) &&
	    !thing->IsSentient() && tm.floorz - thing->pos.Z > MaxBouncerStep)
		return Refuse(thing, oldz);

	const Crossing crossing = CrossPortals(thing, tm);
	if (crossing == Crossing::Refused)
		return false;
	if (crossing == Crossing::None)
	{
		// The plain move: unlink, take the found floor and ceiling, set XY, relink; z stays as set
		// above.
		FLinkContext ctx;
		thing->UnlinkFromWorld(&ctx);
		CopyFloorCeiling(thing, tm);
		thing->pos.X = pos.X;
		thing->pos.Y = pos.Y;
		thing->LinkToWorld(&ctx);
	}

	if (thing->flags2 & MF2_FLOORCLIP)
		thing->AdjustFloorClip();

	// Teleporting and no-clip moves trigger no crossing specials.
	if (!(thing->flags & (MF_TELEPORT | MF_NOCLIP)))
		CrossSpecials(thing);
	// A destroyed actor returns success at once, skipping the steps below.
	if (thing->ObjFlags & ObjDestroyed)
		return true;

	// Predicted moves skip the height-sector actions, the portal step and the sector transition.
	if (Predicting(thing))
	{
		thing->flags6 &= ~MF6_INTRYMOVE;
		return true;
	}

	HeightSectorActions(thing, oldsec, oldeyes, pos);
	// This applies only if tm.portalstep is still set; every portal crossing clears it.
	if (tm.portalstep)
		PortalStep(thing);
	thing->CheckSectorTransition(oldsec);
	thing->flags6 &= ~MF6_INTRYMOVE;
	return true;
}

bool P_TryMove(AActor *thing, const DVector2 &pos, int dropoff, const secplane_t *onfloor, bool missilecheck)
{
	// A fresh FCheckPosition serves callers that do not need the findings.
	FCheckPosition tm;
	return P_TryMove(thing, pos, dropoff, onfloor, tm, missilecheck);
}

bool P_CheckMove(AActor *thing, const DVector2 &pos, int flags)
{
	FCheckPosition tm;
	// MF_PICKUP is turned off only for the check and restored as it was, whatever the check
	// returns.
	const uint32_t pickup = thing->flags & MF_PICKUP;
	thing->flags &= ~MF_PICKUP;
	const bool good = P_CheckPosition(thing, pos, tm);
	thing->flags |= pickup;
	// newz stands for z throughout; the actor's z changes only briefly, for P_TestMobjZ.
	double newz = thing->pos.Z;

	if (!good)
	{
		// Flag bit 2 forgives a blocking actor and bit 4 a blocking line. Flags of 6 forgive both;
		// with neither bit set, any block fails.
		if (!(flags & 6))
			return false;
		if (thing->BlockingMobj != nullptr && !(flags & 2))
			return false;
		if (thing->BlockingLine != nullptr && !(flags & 4))
			return false;
	}

	// The hugger rules of P_TryMove, applied to newz.
	if (thing->flags3 & MF3_FLOORHUGGER)
		newz = tm.floorz;
	else if (thing->flags3 & MF3_CEILINGHUGGER)
		newz = tm.ceilingz - thing->Height;

	if (thing->flags & MF_NOCLIP)
		return true;
	if (tm.ceilingz - tm.floorz < thing->Height)
		return false;
	const bool flier = (thing->flags2 & MF2_FLY) && (thing->flags & MF_NOGRAVITY);
	if (!(thing->flags & MF_TELEPORT) && newz + thing->Height > tm.ceilingz && !(thing->flags3 & MF3_CEILINGHUGGER) &&
	    !flier)
		return false;
	if (flier && Top(thing) > tm.ceilingz)
		return false;

	// These are the step rules of Steps, where flag bit 1 adds a drop-off test when the move does
	// not step up.
	if (!(thing->flags & MF_TELEPORT) && !(thing->flags3 & MF3_FLOORHUGGER))
	{
		if ((thing->flags & MF_MISSILE) && !(thing->flags6 & MF6_STEPMISSILE) && tm.floorz > newz)
			return false;
		if (tm.floorz - newz > thing->MaxStepHeight)
			return false;
		if (tm.floorz > newz)
		{
			const double savedz = thing->pos.Z;
			thing->pos.Z = tm.floorz;
			const bool fits = P_TestMobjZ(thing);
			thing->pos.Z = savedz;
			if (!fits)
				return false;
			// After a successful step, newz rises onto it for the floor texture test.
			newz = tm.floorz;
		}
		else if ((flags & 1) && !(thing->flags & (MF_FLOAT | MF_DROPOFF)) &&
		         newz - tm.dropoffz > thing->MaxDropOffHeight)
		{
			// With bit 1 set, newz at 64, dropoffz at 0 and a limit of 24, the drop of 64 fails
			// unless the actor has FLOAT or DROPOFF.
			return false;
		}
	}

	if ((thing->flags2 & MF2_CANTLEAVEFLOORPIC) && (tm.floorpic != thing->floorpic || tm.floorz != newz))
		return false;
	return true;
}

bool P_TestMobjLocation(AActor *mobj)
{
	const uint32_t pickup = mobj->flags & MF_PICKUP;
	mobj->flags &= ~MF_PICKUP;
	const bool good = P_CheckPosition(mobj, mobj->pos.XY());
	mobj->flags |= pickup;
	// The check must pass, and z must also lie between the actor's stored floorz and ceilingz.
	return good && mobj->pos.Z >= mobj->floorz && Top(mobj) <= mobj->ceilingz;
}

namespace
{

// The lines around the destination narrow its floor and ceiling as the
// floor and ceiling search of an actor's own spot does.
void TeleportLinePass(AActor *thing, FCheckPosition &tm)
{
	// A new validcount lets each line be considered once. The search stops upward or downward when
	// the ceiling or floor found so far belongs to the destination sector.
	tm.touchmidtex = tm.abovemidtex = false;
	ValidCountNext();
	FPortalGroupArray grouplist;
	FMultiBlockLinesIterator mit(grouplist, tm.pos.X, tm.pos.Y, tm.pos.Z, thing->Height, thing->radius, tm.cursector);
	if (tm.ceilingsector == tm.cursector)
		mit.StopUp();
	if (tm.floorsector == tm.cursector)
		mit.StopDown();
	P_NarrowFloorCeilingByLines(mit, tm, 0);
}

bool InBox(const AActor *thing, const AActor *other, const DVector3 &checkpos)
{
	const double blockdist = thing->radius + other->radius;
	// The test is strict, so touching boxes do not overlap: radii of 16 and 20 at a distance of 36
	// are clear.
	return std::fabs(other->pos.X - checkpos.X) < blockdist && std::fabs(other->pos.Y - checkpos.Y) < blockdist;
}

// Whether the occupant is no obstacle to a teleport to pos at all.
bool TeleportIgnores(AActor *thing, AActor *th, const FMultiBlockThingsIterator::CheckResult &cres,
    const DVector3 &pos)
{
	// Only shootable actors other than the teleporter itself can block.
	if (!(th->flags & MF_SHOOTABLE) || th == thing)
		return true;
	if (!InBox(thing, th, cres.Position))
		return true;
	if ((th->flags2 | thing->flags2) & MF2_THRUACTORS)
		return true;
	if ((thing->flags6 & MF6_THRUSPECIES) && thing->GetSpecies() == th->GetSpecies())
		return true;
	// An actor that can pass over, or an occupant acting like a bridge, is clear when the two are
	// vertically apart at the destination z.
	if (((thing->flags2 & MF2_CANPASS) || (th->flags4 & MF4_ACTLIKEBRIDGE)) && !(i_compatflags & COMPATF_NOPASSOVER) &&
	    !(thing->flags3 & th->flags3 & MF3_DONTOVERLAP))
	{
		if (pos.Z > Top(th) || pos.Z + thing->Height < th->pos.Z)
			return true;
	}
	if (!P_CanCollideWith(thing, th))
		return true;
	// Items and non-solid stompers spawned onto monsters and players
	// leave them alone.
	const bool stomper = thing->IsKindOf(RUNTIME_CLASS(AInventory)) || (thing->flags2 & MF2_TELESTOMP);
	// An item or a telestomper that is not solid, spawned onto a monster or player, ignores it.
	return stomper && !(thing->flags & MF_SOLID) && ((th->flags3 & MF3_ISMONSTER) || th->player != nullptr);
}

} // namespace

bool P_TeleportMove(AActor *thing, const DVector3 &pos, bool telefrag, bool modifyactor)
{
	FCheckPosition tm;
	sector_t *oldsec = thing->Sector;
	tm.thing = thing;
	tm.pos = pos;
	P_GetFloorCeilingZ(tm, 0);
	// Clearing spechit also ends the loop of CrossSpecials when a crossing special teleports the
	// actor.
	spechit.Clear();

	// The teleporter always frags when it has TELESTOMP, the level lets monsters telefrag, or
	// telefrag was asked for, unless the actor has NOTELESTOMP.
	const bool stompAlwaysFrags =
	    ((thing->flags2 & MF2_TELESTOMP) || (level.flags & LEVEL_MONSTERSTELEFRAG) || telefrag) &&
	    !(thing->flags7 & MF7_NOTELESTOMP);

	const double savedz = thing->pos.Z;
	// z is set to the destination z only for the line pass, then restored.
	thing->pos.Z = pos.Z;
	TeleportLinePass(thing, tm);
	thing->pos.Z = savedz;

	FPortalGroupArray grouplist;
	FMultiBlockThingsIterator mit(grouplist, pos.X, pos.Y, pos.Z, thing->Height, thing->radius, false, tm.cursector);
	FMultiBlockThingsIterator::CheckResult cres;
	while (mit.Next(&cres))
	{
		AActor *th = cres.thing;
		if (TeleportIgnores(thing, th, cres, pos))
			continue;
		// An occupant not ignored must be telefraggable, by the stomp rule or by its own
		// ALWAYSTELEFRAG; otherwise the teleport fails.
		if (!((stompAlwaysFrags && !(th->flags6 & MF6_NOTELEFRAG)) || (th->flags7 & MF7_ALWAYSTELEFRAG)))
			return false;
		// During prediction nothing is damaged, but the occupants are still checked.
		if (!Predicting(thing))
			P_DamageMobj(th, thing, thing, TELEFRAG_DAMAGE, NAME_Telefrag, HURT_NO_KNOCKBACK, DAngle(0.));
	}

	// Without modifyactor this is only a test, along with any telefrags already dealt.
	if (!modifyactor)
		return true;
	thing->SetOrigin(pos, false);
	thing->BlockingLine = nullptr;
	CopyFloorCeiling(thing, tm);
	if (thing->flags2 & MF2_FLOORCLIP)
		thing->AdjustFloorClip();
	if (IsConsoleCamera(thing))
		R_ResetViewInterpolation();
	// Inside P_TryMove, or under the teleport compat flag, the sector transition is not checked
	// here.
	if (!(thing->flags6 & MF6_INTRYMOVE) && !(i_compatflags2 & COMPATF2_TELEPORT))
		thing->CheckSectorTransition(oldsec);
	return true;
}

void P_PlayerStartStomp(AActor *actor, bool mononly)
{
	FPortalGroupArray grouplist;
	FMultiBlockThingsIterator mit(grouplist, actor);
	FMultiBlockThingsIterator::CheckResult cres;
	while (mit.Next(&cres))
	{
		AActor *th = cres.thing;
		if (!(th->flags & MF_SHOOTABLE) || th == actor)
			continue;
		// Another body of the same player (a voodoo doll) is left alone.
		if (th->player != nullptr && th->player == actor->player)
			continue;
		if (!InBox(actor, th, cres.Position))
			continue;
		// Only players and monsters are stomped.
		if (th->player == nullptr && !(th->flags3 & MF3_ISMONSTER))
			continue;
		// mononly spares players.
		if (th->player != nullptr && mononly)
			continue;
		// NOTELEFRAG protects an actor unless it also has ALWAYSTELEFRAG.
		if ((th->flags6 & MF6_NOTELEFRAG) && !(th->flags7 & MF7_ALWAYSTELEFRAG))
			continue;
		// The two must overlap vertically.
		if (actor->pos.Z > Top(th) || th->pos.Z > Top(actor))
			continue;
		// Unlike P_TeleportMove, the damage here passes no HURT_NO_KNOCKBACK.
		P_DamageMobj(th, actor, actor, TELEFRAG_DAMAGE, NAME_Telefrag, 0, DAngle(0.));
	}
}

namespace
{

// TryMove(Vector2 newpos, int dropmode, bool missilecheck = false, FCheckPosition tm = null)
int AActor_TryMove(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	// The Vector2 takes argument slots 1 and 2, so dropmode is slot 3.
	const DVector2 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2));
	const int dropoff = VMReadInt(params, defaults, numparams, 3);
	const bool missilecheck = VMReadInt(params, defaults, numparams, 4) != 0;
	auto *tm = static_cast<FCheckPosition *>(VMReadPointer(params, defaults, numparams, 5));
	// A null tm selects the overload with its own FCheckPosition; scripts never pass a floor
	// plane.
	const bool result = tm != nullptr ? P_TryMove(self, pos, dropoff, nullptr, *tm, missilecheck)
	                                  : P_TryMove(self, pos, dropoff, nullptr, missilecheck);
	// The wrapper reports one result only when the caller asks for one.
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

// TeleportMove(Vector3 pos, bool telefrag, bool modifyactor = true)
int AActor_TeleportMove(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	// The Vector3 fills slots 1 to 3, so telefrag and modifyactor are slots 4 and 5.
	const DVector3 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3));
	const bool telefrag = VMReadInt(params, defaults, numparams, 4) != 0;
	const bool modify = VMReadInt(params, defaults, numparams, 5) != 0;
	const bool result = P_TeleportMove(self, pos, telefrag, modify);
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

// TestMobjLocation()
int AActor_TestMobjLocation(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const bool result = P_TestMobjLocation(self);
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

VMNativeFunction *AActor_TryMove_VMPtr;
VMNativeFunction *AActor_TeleportMove_VMPtr;
VMNativeFunction *AActor_TestMobjLocation_VMPtr;
// Each descriptor names the AActor script method and its native wrapper.
const AFuncDesc AActor_TryMove_Desc = {"AActor", "TryMove", AActor_TryMove, &AActor_TryMove_VMPtr};
const AFuncDesc AActor_TeleportMove_Desc = {"AActor", "TeleportMove", AActor_TeleportMove, &AActor_TeleportMove_VMPtr};
const AFuncDesc AActor_TestMobjLocation_Desc = {"AActor", "TestMobjLocation", AActor_TestMobjLocation,
    &AActor_TestMobjLocation_VMPtr};

} // namespace

AREG_RECORD(AActor_TryMove_Desc);
AREG_RECORD(AActor_TeleportMove_Desc);
AREG_RECORD(AActor_TestMobjLocation_Desc);
