// Teleports of single actors: the fog, the primitive move with its flag
// word, the destination search, and the teleporter line of either kind.

#include <algorithm>
#include <cmath>

#include "console/c_cvars.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "swrenderer/view/r_pastviewer.h"

// Archived setting read by P_Teleport: when on, a player arriving with destination fog and without
// TELEPORT_KEEPVELOCITY gets a widened field of view.
CVAR(Bool, telezoom, true, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Random source for P_SelectTeleDest's choice among several matching destination spots.
FRandom pr_teleport("Teleport");

// A class the game's scripts define by name; null when they do not.
PClass *TeleportClassNamed(const char *name)
{
	// Looked up by name on every call, so a game whose scripts lack the class simply gets null.
	return PClass::FindClass(FName(name));
}

bool IsTeleportKind(const AActor *actor, const PClass *cls)
{
	// A null class matches nothing, so a missing destination class means no actor ever counts as
	// one.
	return cls != nullptr && actor->IsKindOf(cls);
}

bool TeleportPredicting(const AActor *thing)
{
	// While predicting, fog spawning, idle animations and the random destination choice are
	// skipped.
	return thing->player != nullptr && (thing->player->cheats & CHEAT_PREDICTING);
}

// The player whose own body the actor is; voodoo dolls have none.
player_t *TeleportOwnPlayer(AActor *thing)
{
	// A voodoo doll has a player but is not that player's mo, so it gets null here and is handled
	// like a non-player for view and velocity updates.
	return thing->player != nullptr && thing->player->mo == thing ? thing->player : nullptr;
}

// The z of an actor arriving at floorZ that keeps its height above its old
// floor, with its top kept under the ceiling.
double TeleportKeptHeight(const AActor *thing, double floorZ, double ceilingZ, double aboveFloor)
{
	// Example: floor 64, 16 above the old floor, height 56, ceiling 128: z is 80, its top 136
	// passes 128, so z becomes 72.
	double z = floorZ + aboveFloor;
	if (z + thing->Height > ceilingZ)
		z = ceilingZ - thing->Height;
	return z;
}

} // namespace

void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele, bool setTarget)
{
	// A null fog class for the chosen side means no fog at all.
	PClassActor *cls = beforeTele ? mobj->TeleFogSourceType : mobj->TeleFogDestType;
	if (cls == nullptr)
		return;
	// A missile's fog marks its centre already; others' is lifted to the
	// game's fog height.
	const double z = pos.Z + ((mobj->flags & MF_MISSILE) ? 0. : gameinfo.telefogheight);
	// Spawned with replacement allowed, so the fog may be a replacing class; a failed spawn gets
	// no target.
	AActor *fog = AActor::StaticSpawn(cls, DVector3(pos.X, pos.Y, z), ALLOW_REPLACE);
	if (fog != nullptr && setTarget)
		fog->target = mobj;
}

bool P_Teleport(AActor *thing, DVector3 pos, DAngle &angle, int flags)
{
	const bool predicting = TeleportPredicting(thing);
	// The old position is kept for the source fog, which is spawned only after the move succeeds.
	const DVector3 old = thing->pos;
	// Measured before the move so the actor can keep the same height above the new floor.
	const double aboveFloor = thing->pos.Z - thing->floorz;
	// Floor and ceiling are taken at the exact destination point, so sloped planes give the local
	// heights.
	sector_t *destsect = P_PointInSubsector(pos.X, pos.Y)->sector;
	const double floorZ = destsect->floorplane.ZatPoint(pos.X, pos.Y);
	const double ceilingZ = destsect->ceilingplane.ZatPoint(pos.X, pos.Y);
	player_t *player = TeleportOwnPlayer(thing);
	// hypot: a speed whose square overflows still has a length.
	const double missileSpeed = (thing->flags & MF_MISSILE) ? std::hypot(thing->Vel.X, thing->Vel.Y) : 0.;

	// TELEPORT_KEEPHEIGHT overrides any z given, including the on-floor marker.
	if (flags & TELEPORT_KEEPHEIGHT)
		pos.Z = floorZ + aboveFloor;
	else if (pos.Z == TELEPORT_ONFLOORZ)
	{
		// Players keep their height only when flying (MF_NOGRAVITY) and off the floor; missiles
		// always keep it, clamped under the ceiling; everything else lands on the floor.
		if (player != nullptr)
			pos.Z = ((thing->flags & MF_NOGRAVITY) && aboveFloor != 0)
			    ? TeleportKeptHeight(thing, floorZ, ceilingZ, aboveFloor)
			    : floorZ;
		else if (thing->flags & MF_MISSILE)
			pos.Z = TeleportKeptHeight(thing, floorZ, ceilingZ, aboveFloor);
		else
			pos.Z = floorZ;
	}

	// On a failed move the angle, fog, freeze and velocity are all left untouched.
	if (!P_TeleportMove(thing, pos, false))
		return false;
	// The view height follows the new z at once instead of on the next tic.
	if (player != nullptr)
		player->viewz = thing->pos.Z + player->viewheight;

	// With TELEPORT_KEEPANGLE the actor's own yaw is written back into angle, so the caller sees
	// the yaw actually used.
	if (flags & TELEPORT_KEEPANGLE)
		angle = thing->angle;
	else
		thing->angle = angle;

	if ((flags & TELEPORT_SOURCEFOG) && !predicting)
		P_SpawnTeleportFog(thing, old, true, true);
	if (flags & TELEPORT_DESTFOG)
	{
		if (!predicting)
		{
			// The destination fog sits 20 units ahead along the final angle: at angle 90 it is
			// offset by (0, 20) from the requested point, at the actor's new z.
			const DVector2 fogpos = P_GetOffsetPosition(pos.X, pos.Y, 20 * angle.Cos(), 20 * angle.Sin());
			P_SpawnTeleportFog(thing, DVector3(fogpos, thing->pos.Z), false, true);
		}
		// Example: a desired FOV of 90 becomes 135; one of 140 is capped at 175.
		if (player != nullptr && telezoom && !(flags & TELEPORT_KEEPVELOCITY))
			player->FOV = std::min(175.f, player->DesiredFOV + 45.f);
	}

	// Voodoo dolls freeze too: the player behind them stops with them.
	if (thing->player != nullptr && ((flags & TELEPORT_DESTFOG) || !(flags & TELEPORT_KEEPANGLE)) &&
	    !(flags & TELEPORT_KEEPVELOCITY))
	{
		// Applies to any actor with a player, voodoo dolls included, unless its inventory reports
		// no teleport freeze.
		if (thing->Inv == nullptr || !thing->Inv->GetNoTeleportFreeze())
			thing->reactiontime = 18;
	}

	if (thing->flags & MF_MISSILE)
	{
		// Missiles keep their old horizontal speed, turned to the new yaw: velocity (3, 4) has
		// speed 5 and at angle 90 becomes (0, 5); vertical velocity is untouched.
		thing->Vel.X = thing->angle.Cos() * missileSpeed;
		thing->Vel.Y = thing->angle.Sin() * missileSpeed;
	}
	else if (!(flags & (TELEPORT_KEEPANGLE | TELEPORT_KEEPVELOCITY)))
	{
		// Non-missiles stop completely unless the angle or the velocity is to be kept; the
		// player's own velocity is cleared as well.
		thing->Vel = DVector3(0., 0., 0.);
		if (player != nullptr)
			player->Vel = DVector2(0., 0.);
	}
	return true;
}

AActor *P_SelectTeleDest(int tid, int tag, bool norandom)
{
	// With this compat flag the tag no longer limits destinations to tagged sectors.
	if (ib_compatflags & BCOMPATF_IGNORETELEPORTTAGS)
		tag = 0;
	PClass *destClass = TeleportClassNamed("TeleportDest");

	if (tid != 0)
	{
		// A counted destination has the tid, is a TeleportDest, and, when a tag is given, stands
		// in a sector carrying it.
		auto counts = [&](AActor *actor) {
			return actor->tid == tid && IsTeleportKind(actor, destClass) &&
			    (tag == 0 || tagManager.SectorHasTag(actor->Sector, tag));
		};
		int count = 0;
		// The hash bucket uses only the tid's low 7 bits, so the chain also holds other tids and
		// each actor's tid is compared.
		for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
			count += counts(actor) ? 1 : 0;

		// With no TeleportDest found, a tagged search fails; an untagged one falls back to the
		// first MapSpot with the tid, then to the first non-solid actor with it.
		if (count == 0)
		{
			if (tag != 0)
				return nullptr;
			PClass *spotClass = TeleportClassNamed("MapSpot");
			for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
				if (actor->tid == tid && IsTeleportKind(actor, spotClass))
					return actor;
			for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
				if (actor->tid == tid && !(actor->flags & MF_SOLID))
					return actor;
			return nullptr;
		}

		// n is 1-based in chain order: with 3 matches and a random value of 7, 7 % 3 is 1, so n is
		// 2 and the second match is taken; norandom takes the first without drawing a random
		// number.
		int n = (count != 1 && !norandom) ? 1 + pr_teleport() % count : 1;
		// The second pass walks the chain in the same order as the count, so n lands on one of the
		// counted actors.
		for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
			if (counts(actor) && --n == 0)
				return actor;
		return nullptr;
	}

	// Without a tid, sectors are tried in the tag iterator's order and each is searched over every
	// TeleportDest thinker; the first one found in the sector wins.
	if (tag != 0 && destClass != nullptr)
	{
		FSectorTagIterator it(tag);
		for (int secnum = it.Next(); secnum >= 0; secnum = it.Next())
		{
			FThinkerIterator dests(destClass);
			for (DThinker *th = dests.Next(); th != nullptr; th = dests.Next())
			{
				auto *dest = static_cast<AActor *>(th);
				if (dest->Sector == &level.sectors[secnum])
					return dest;
			}
		}
	}
	return nullptr;
}

bool EV_Teleport(int tid, int tag, line_t *line, int side, AActor *thing, int flags)
{
	// Only the front teleports: the back lets the actor step off the pad.
	if (thing == nullptr || (thing->flags2 & MF2_NOTELEPORT) || side != 0)
		return false;
	const bool predicting = TeleportPredicting(thing);
	// Prediction passes norandom, so a predicted teleport always picks the first matching spot.
	AActor *dest = P_SelectTeleDest(tid, tag, predicting);
	if (dest == nullptr)
		return false;

	DAngle turn(0.);
	double vx = 0, vy = 0;
	double z;
	// The rotate flags have no effect without a line to turn by.
	const bool rotating = (flags & (TELEPORT_ROTATE | TELEPORT_ROTATEINVERSE)) && line != nullptr;
	if (rotating)
	{
		// The turn is the line's direction plus 90 minus the destination's yaw: a line pointing
		// east (dx > 0, dy 0) and a destination facing 90 give a turn of 0.
		turn = DAngle::FromRadians(std::atan2(line->dy, line->dx)) - dest->angle + DAngle(90.);
		if (flags & TELEPORT_ROTATEINVERSE)
			turn = -turn;
		// Velocity is saved before P_Teleport, which may clear it, so it can be turned afterwards.
		vx = thing->Vel.X;
		vy = thing->Vel.Y;
		z = dest->pos.Z;
	}
	else
		z = IsTeleportKind(dest, TeleportClassNamed("TeleportDest2")) ? dest->pos.Z : TELEPORT_ONFLOORZ;
	// With the compat flag, players arrive 0.01 degrees off the destination's yaw.
	const double badAngle = ((i_compatflags2 & COMPATF2_BADANGLES) && thing->player != nullptr) ? 0.01 : 0.;

	DAngle angle = dest->angle + DAngle(badAngle);
	// A failed move returns before the turn is applied.
	if (!P_Teleport(thing, DVector3(dest->pos.X, dest->pos.Y, z), angle, flags))
		return false;

	// The velocity kept from before the teleport, turned (by nothing, when
	// the line already faces the destination's way).
	if (rotating)
	{
		// The turn is added on top of the yaw P_Teleport left, and the saved velocity is rotated
		// by the same angle.
		const double s = turn.Sin(), c = turn.Cos();
		thing->angle += turn;
		thing->Vel.X = vx * c - vy * s;
		thing->Vel.Y = vy * c + vx * s;
	}
	// Without rotation vx and vy stay 0, so every successful non-predicted teleport of a player's
	// own body plays its idle animation; with rotation only a standing start does.
	if (vx == 0 && vy == 0 && TeleportOwnPlayer(thing) != nullptr && !predicting)
		thing->player->mo->PlayIdle();
	return true;
}

bool EV_SilentLineTeleport(line_t *line, int side, AActor *thing, int id, bool reverse)
{
	// The entry line must be two-sided and crossed from its front.
	if (side != 0 || thing == nullptr || (thing->flags2 & MF2_NOTELEPORT) || line == nullptr ||
	    line->sidedef[1] == nullptr)
		return false;

	line_t *exit = nullptr;
	// The exit is the first line with the ID, in iterator order, that is not the entry line and
	// has a back sector.
	FLineIdIterator it(id);
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		line_t *candidate = &level.lines[i];
		if (candidate != line && candidate->backsector != nullptr)
		{
			exit = candidate;
			break;
		}
	}
	if (exit == nullptr)
		return false;

	// Where along the entry line the actor crossed, and how far off it.
	const DVector2 d(line->dx, line->dy);
	const DVector2 v1(line->v1->x, line->v1->y);
	const DVector2 rel = thing->pos.XY() - v1;
	const double den = d.X * d.X + d.Y * d.Y;
	double pos = 0;
	DVector2 offset(0., 0.);
	// Example: entry from (0,0) with d (128,0), actor at (32,8): num 4096, den 16384, pos 0.25,
	// offset (0,8); a zero-length line leaves pos and offset at 0.
	if (den != 0)
	{
		const double num = d.X * rel.X + d.Y * rel.Y;
		pos = num <= 0 ? 0. : num >= den ? 1. : num / den;
		offset = rel - d * pos;
	}

	// The difference between the exit's and the entry's directions, by which the offset, yaw and
	// velocity are turned.
	DAngle angle = DAngle::FromRadians(std::atan2(exit->dy, exit->dx)) - DAngle::FromRadians(std::atan2(d.Y, d.X));
	// Unless reversed, the actor comes out turned by a further 180 and at the mirrored spot: pos
	// 0.25 becomes 0.75 along the exit.
	if (!reverse)
	{
		angle += DAngle(180.);
		pos = 1 - pos;
	}
	const double s = angle.Sin(), c = angle.Cos();
	const DVector2 ev1(exit->v1->x, exit->v1->y);
	DVector2 p = DVector2(offset.X * c - offset.Y * s, offset.Y * c + offset.X * s) + ev1 +
	    DVector2(exit->dx, exit->dy) * pos;

	player_t *player = TeleportOwnPlayer(thing);
	// When the exit's front floor is lower than its back floor, the actor lands on the back
	// sector's floor.
	const bool stepDown =
	    exit->frontsector->floorplane.ZatPoint(p.X, p.Y) < exit->backsector->floorplane.ZatPoint(p.X, p.Y);
	const double aboveFloor = thing->pos.Z - thing->floorz;

	// Rounding may leave the point on the wrong side of the exit: nudge it
	// across, the way the entry line points.
	const int exitSide = (reverse || (player != nullptr && stepDown)) ? 1 : 0;
	auto sideOf = [&](const DVector2 &at) {
		// Side 1 means the point lies more than 1/65536 to the left of the exit line by the cross
		// product.
		return (at.Y - ev1.Y) * exit->dx + (ev1.X - at.X) * exit->dy > 1. / 65536 ? 1 : 0;
	};
	// At most 10 nudges of 1/65536 each, on the axis across the entry line's longer component.
	for (int fudge = 0; fudge < 10 && sideOf(p) != exitSide; fudge++)
	{
		if (std::fabs(line->dx) > std::fabs(line->dy))
			p.Y += ((line->dx < 0) == (exitSide != 0)) ? -1. / 65536 : 1. / 65536;
		else
			p.X += ((line->dy < 0) == (exitSide != 0)) ? 1. / 65536 : -1. / 65536;
	}

	sector_t *landing = stepDown ? exit->backsector : exit->frontsector;
	// The actor keeps the same height above the landing floor as it had above its old floor.
	const double z = aboveFloor + landing->floorplane.ZatPoint(p.X, p.Y);
	// A failed move returns before the yaw and velocity are turned.
	if (!P_TeleportMove(thing, DVector3(p, z), false))
		return false;

	// When the console player views through this actor, the view's interpolation is reset after
	// the jump.
	if (players[consoleplayer].camera == thing)
		R_ResetViewInterpolation();

	thing->angle += angle;
	const DVector2 vel = thing->Vel.XY();
	thing->Vel.X = vel.X * c - vel.Y * s;
	thing->Vel.Y = vel.Y * c + vel.X * s;

	if (player != nullptr)
	{
		const DVector2 own = player->Vel;
		// The player's own velocity is turned by the same angle as the actor's.
		player->Vel = DVector2(own.X * c - own.Y * s, own.Y * c + own.X * s);
		// The step across keeps the view's bounce as it was.
		const double bounce = player->deltaviewheight;
		player->deltaviewheight = 0;
		// The view height is recalculated with the bounce set to zero, then the bounce is put
		// back.
		P_CalcHeight(player);
		player->deltaviewheight = bounce;
	}
	return true;
}
