// Sliding along walls and walking on slopes: when a move runs into a wall
// the actor keeps the part of its move along the wall, and a sloped floor
// bends the move onto itself or pushes the actor back down.

#include "playsim/p_slide.h"

#include <cmath>

#include "console/c_console.h"
#include "core/cmath.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_friction.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "playsim/p_traverse.h"
#include "sound/s_sound.h"

namespace
{

// The back-off from the wall before sliding along it.
constexpr double SlideBackoff = 1 / 32.;

// The player grunts when bounced back off a wall on ice.
void Grunt(AActor *mover)
{
	player_t *player = mover->player;
	if (player != nullptr && player->mo == mover && mover->health > 0 && !(player->cheats & CHEAT_PREDICTING))
		S_Sound(mover, CHAN_VOICE, FSoundID("*grunt"), 1, ATTN_IDLE);
}

bool BlockedByFlags(const line_t *li, const AActor *mover)
{
	if (li->flags & (ML_BLOCKING | ML_BLOCKEVERYTHING))
		return true;
	if ((li->flags & ML_BLOCK_PLAYERS) && mover->player != nullptr)
		return true;
	const bool notblockmon = (mover->flags3 & MF3_NOBLOCKMONST) ||
	                         ((i_compatflags & COMPATF_NOBLOCKFRIENDS) && (mover->flags & MF_FRIENDLY));
	return (li->flags & ML_BLOCKMONSTERS) && !notblockmon;
}

} // namespace

void FSlide::HitSlideLine(line_t *ld)
{
	const bool icyfloor = move.LengthSquared() > 16 && var_friction && mover->floorz >= mover->pos.Z &&
	                      P_GetFriction(mover, nullptr) > ORIG_FRICTION;
	if (ld->dx == 0)
	{
		if (icyfloor && std::fabs(move.Y) < std::fabs(move.X))
		{
			move = DVector2(-move.X / 2, move.Y / 2);
			Grunt(mover);
		}
		else
		{
			move.X = 0;
		}
		return;
	}
	if (ld->dy == 0)
	{
		if (icyfloor && std::fabs(move.Y) > std::fabs(move.X))
		{
			move = DVector2(move.X / 2, -move.Y / 2);
			Grunt(mover);
		}
		else
		{
			move.Y = 0;
		}
		return;
	}

	const DVector3 pos = mover->PosRelative(ld->frontsector);
	const int side = P_PointOnLineSide(pos.XY(), ld);
	DAngle lineangle = VectorAngle(ld->dx, ld->dy);
	if (side == 1)
		lineangle += DAngle(180.);
	const DAngle moveangle = VectorAngle(move.X, move.Y);
	const DAngle deltaangle = DAngle::FromBAM((moveangle + DAngle(3600.) - lineangle).BAMs());
	const double signeddelta = deltaangle.Normalized180().Degrees;
	if (icyfloor && signeddelta > 45 && signeddelta < 135)
	{
		const DAngle newangle = lineangle - deltaangle;
		const double movelen = move.Length() / 2;
		move = DVector2(newangle.Cos() * movelen, newangle.Sin() * movelen);
		Grunt(mover);
		return;
	}
	// Project the move onto the line: where the perpendicular through the
	// mover meets the line, and where the move itself meets it.
	const divline_t dll = P_LineDivline(ld);
	divline_t dlv = {pos.X, pos.Y, dll.dy, -dll.dx};
	const double inter1 = P_InterceptVector(&dll, &dlv);
	dlv.dx = move.X;
	dlv.dy = move.Y;
	const double inter2 = P_InterceptVector(&dll, &dlv);
	const double inter3 = P_InterceptVector(&dlv, &dll);
	if (inter3 != 0)
		move = DVector2((inter2 - inter1) * dll.dx / inter3, (inter2 - inter1) * dll.dy / inter3);
	else
		move = DVector2(0., 0.);
}

void FSlide::SlideTraverse(const DVector2 &start, const DVector2 &end)
{
	FPathTraverse it(start.X, start.Y, end.X, end.Y, TRAVERSE_LINES);
	while (intercept_t *in = it.Next())
	{
		if (!in->isLine)
		{
			Printf("PTR_SlideTraverse: not a line?");
			continue;
		}
		line_t *li = in->d.line;
		bool blocking;
		if (!(li->flags & ML_TWOSIDED) || li->backsector == nullptr)
		{
			// A wall seen from behind does not stop the slide.
			if (P_PointOnLineSide(mover->PosRelative(li->frontsector).XY(), li) != 0)
				continue;
			blocking = true;
		}
		else if (BlockedByFlags(li, mover))
		{
			blocking = true;
		}
		else
		{
			FLineOpening open;
			P_LineOpening(open, mover, li, HitPoint(it, in));
			blocking = open.range < mover->Height || open.top < Top(mover) ||
			           open.bottom - mover->pos.Z > mover->MaxStepHeight;
			if (!blocking && open.bottom > mover->pos.Z)
			{
				const double savedz = mover->pos.Z;
				mover->pos.Z = open.bottom;
				blocking = !P_TestMobjZ(mover);
				mover->pos.Z = savedz;
			}
		}
		if (!blocking)
			continue;
		if (in->fraction < bestfrac)
		{
			secondfrac = bestfrac;
			secondline = bestline;
			bestfrac = in->fraction;
			bestline = li;
		}
		return;
	}
}

void FSlide::SlideMove(AActor *mo, DVector2 tryp, int numsteps)
{
	mover = mo;
	player_t *player = mo->player;
	const bool ownbody = player != nullptr && player->mo == mo;
	if (ownbody && mo->reactiontime > 0)
		return;

	for (int pass = 0; pass < 2; pass++)
	{
		const double leadx = tryp.X > 0 ? mo->pos.X + mo->radius : mo->pos.X - mo->radius;
		const double trailx = tryp.X > 0 ? mo->pos.X - mo->radius : mo->pos.X + mo->radius;
		const double leady = tryp.Y > 0 ? mo->pos.Y + mo->radius : mo->pos.Y - mo->radius;
		const double traily = tryp.Y > 0 ? mo->pos.Y - mo->radius : mo->pos.Y + mo->radius;
		bestfrac = 1.01;
		SlideTraverse(DVector2(leadx, leady), DVector2(leadx + tryp.X, leady + tryp.Y));
		SlideTraverse(DVector2(trailx, leady), DVector2(trailx + tryp.X, leady + tryp.Y));
		SlideTraverse(DVector2(leadx, traily), DVector2(leadx + tryp.X, traily + tryp.Y));
		if (bestfrac > 1)
			break;

		// Up to the wall, less the back-off.
		bestfrac -= SlideBackoff;
		if (bestfrac > 0)
		{
			const DVector2 oldvel = mo->Vel.XY();
			if (!P_TryMove(mo, mo->pos.XY() + tryp * bestfrac, 1, nullptr))
				break;
			// Moved elsewhere on the way (a teleport): the slide is over.
			if (mo->Vel.XY() != oldvel)
				return;
		}

		// Then along the wall with what is left.
		double remaining = 1 - (bestfrac + SlideBackoff);
		if (remaining > 1)
			remaining = 1;
		if (remaining <= 0)
			return;
		move = tryp * remaining;
		HitSlideLine(bestline);
		tryp = move;
		mo->Vel.X = move.X * numsteps;
		mo->Vel.Y = move.Y * numsteps;
		if (ownbody)
		{
			if (std::fabs(player->Vel.X) > std::fabs(mo->Vel.X))
				player->Vel.X = mo->Vel.X;
			if (std::fabs(player->Vel.Y) > std::fabs(mo->Vel.Y))
				player->Vel.Y = mo->Vel.Y;
		}
		const secplane_t *walkplane = P_CheckSlopeWalk(mo, tryp);
		if (P_TryMove(mo, mo->pos.XY() + tryp, 1, walkplane))
			return;
	}

	// Stair-step: the move's y alone, then its x alone.
	move = DVector2(0., tryp.Y);
	const secplane_t *walkplane = P_CheckSlopeWalk(mo, move);
	if (P_TryMove(mo, mo->pos.XY() + move, 1, walkplane))
		return;
	move = DVector2(tryp.X, 0.);
	walkplane = P_CheckSlopeWalk(mo, move);
	P_TryMove(mo, mo->pos.XY() + move, 1, walkplane);
}

void P_SlideMove(AActor *mo, const DVector2 &pos, int numsteps)
{
	FSlide slide;
	slide.SlideMove(mo, pos, numsteps);
}

namespace
{

// A solid 3D floor of sec whose top at pos lies above planez and within
// the actor's step becomes the plane walked on, turned to face up.
void StepOnto3DFloors(const AActor *actor, const sector_t *sec, const DVector3 &pos, const secplane_t *&plane,
    double &planez, secplane_t &copyplane)
{
	if (sec->e == nullptr)
		return;
	for (const F3DFloor *rover : sec->e->XFloor.ffloors)
	{
		if ((rover->flags & (F3D_EXISTS | F3D_SOLID)) != (F3D_EXISTS | F3D_SOLID))
			continue;
		const double thisplanez = rover->top.plane->ZatPoint(pos.X, pos.Y);
		if (thisplanez > planez && thisplanez <= actor->pos.Z + actor->MaxStepHeight)
		{
			copyplane = *rover->top.plane;
			if (copyplane.normal.Z < 0)
			{
				copyplane.normal = -copyplane.normal;
				copyplane.D = -copyplane.D;
				copyplane.negiC = -copyplane.negiC;
			}
			plane = &copyplane;
			planez = thisplanez;
		}
	}
}

// Whether a walkable floor of a touched sector lies within step height at
// the destination: then a steep slope does not push the actor back.
bool WalkableFloorNear(const AActor *actor, const DVector2 &move)
{
	for (msecnode_t *node = actor->touchingSectors; node != nullptr; node = node->thingnext)
	{
		const sector_t *sec = node->owner;
		if (sec->floorplane.normal.Z < STEEPSLOPE)
			continue;
		const DVector3 pos = actor->PosRelative(sec);
		if (sec->floorplane.ZatPoint(pos.X + move.X, pos.Y + move.Y) >= actor->pos.Z - actor->MaxStepHeight)
			return true;
	}
	return false;
}

} // namespace

const secplane_t *P_CheckSlopeWalk(AActor *actor, DVector2 &move)
{
	// The 3D floor plane walked on is copied here; the pointer returned
	// stays valid until the next call.
	static secplane_t copyplane;
	if (actor->flags & MF_NOGRAVITY)
		return nullptr;

	sector_t *floorsec = actor->floorsector;
	const DVector3 pos = actor->PosRelative(floorsec);
	const secplane_t *plane = &floorsec->floorplane;
	double planezhere = plane->ZatPoint(pos.X, pos.Y);
	StepOnto3DFloors(actor, floorsec, pos, plane, planezhere, copyplane);
	if (floorsec != actor->Sector)
	{
		StepOnto3DFloors(actor, actor->Sector, actor->pos, plane, planezhere, copyplane);
		// Keeps the actor from sliding on a sloped drop-off.
		if (planezhere > actor->floorz + 4)
			return nullptr;
	}
	if (actor->pos.Z - planezhere > 1)
		return nullptr;
	if (plane->normal.X == 0 && plane->normal.Y == 0)
		return nullptr;

	const secplane_t *result = floorsec == actor->Sector ? plane : nullptr;
	const DVector3 dest(pos.X + move.X, pos.Y + move.Y, actor->pos.Z);
	const double t = plane->normal.X * dest.X + plane->normal.Y * dest.Y + plane->normal.Z * dest.Z + plane->D;
	if (t < 0)
	{
		// Walking up into the slope.
		if (plane->normal.Z < STEEPSLOPE)
		{
			if (actor->flags & MF_NOCLIP)
				return result;
			if (plane->normal.Z > STEEPSLOPE * 2 / 3 && WalkableFloorNear(actor, move))
				return result;
			// Too steep to climb: pushed back down.
			move = DVector2(plane->normal.X * 2, plane->normal.Y * 2);
			actor->Vel.X = move.X;
			actor->Vel.Y = move.Y;
			return result;
		}
		move.X -= plane->normal.X * t;
		move.Y -= plane->normal.Y * t;
		return result;
	}
	if (t > 0 && std::fabs(planezhere - actor->pos.Z) < 1 / 65536.)
	{
		// Walking down the slope: the move follows it.
		move.X += plane->normal.X * t;
		move.Y += plane->normal.Y * t;
		return result;
	}
	return nullptr;
}
