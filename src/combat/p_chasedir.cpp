// The choice of a monster's next compass direction: toward or away from
// what it chases, off ledges, back from melee attackers, or at random.

#include <cmath>
#include <utility>

#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/m_bbox.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"

FRandom pr_newchasedir("NewChaseDir");
static FRandom pr_enemystrafe("EnemyStrafe");

namespace
{

// A movedir a script set out of range counts as none, so that the tables
// are never read past their end.
int ChaseDirOf(const AActor *actor)
{
	return actor->movedir <= DI_NODIR ? int(actor->movedir) : int(DI_NODIR);
}

// The offset from actor to other, seen from the actor's portal group.
DVector2 ChaseOffsetTo(const AActor *actor, const AActor *other)
{
	const DVector3 there = other->PosRelative(actor);
	return DVector2(there.X - actor->pos.X, there.Y - actor->pos.Y);
}

// Tries one direction, never twice in one choice: a direction that failed
// once fails again, and trying it again would draw again.
struct FChaseDirTries
{
	AActor *actor;
	unsigned tried = 0;

	bool Try(int dir)
	{
		if (dir == DI_NODIR || (tried & (1u << dir)))
			return false;
		tried |= 1u << dir;
		actor->movedir = uint8_t(dir);
		return P_TryWalk(actor);
	}
};

bool TryRandomChaseDir(AActor *actor, int dir)
{
	actor->movedir = uint8_t(dir);
	return P_TryWalk(actor);
}

// The escape from a ledge higher than the actor may drop: 32 units away
// from each edge line its box straddles.
DVector2 LedgeEscapeOffset(AActor *actor)
{
	DVector2 escape(0., 0.);
	const FBoundingBox box(actor->pos.X, actor->pos.Y, actor->radius);
	FBlockLinesIterator it(box);
	const double z = actor->pos.Z;
	while (line_t *line = it.Next())
	{
		if (line->backsector == nullptr || box.Right() <= line->bbox[BOXLEFT] ||
		    box.Left() >= line->bbox[BOXRIGHT] || box.Top() <= line->bbox[BOXBOTTOM] ||
		    box.Bottom() >= line->bbox[BOXTOP] || box.BoxOnLineSide(line) != -1)
			continue;
		const DVector3 at = actor->PosRelative(line->frontsector);
		const double front = line->frontsector->floorplane.ZatPoint(at.X, at.Y);
		const double back = line->backsector->floorplane.ZatPoint(at.X, at.Y);
		DAngle angle(std::atan2(line->dy, line->dx) * (180. / 3.14159265358979323846));
		if (back == z && front < z - actor->MaxDropOffHeight)
			;
		else if (front == z && back < z - actor->MaxDropOffHeight)
			angle = DAngle(angle.Degrees + 180.);
		else
			continue;
		escape.X += -32 * angle.Sin();
		escape.Y += 32 * angle.Cos();
	}
	return escape;
}

bool StandsOnLedge(const AActor *actor)
{
	return actor->floorz - actor->dropoffz > actor->MaxDropOffHeight && actor->pos.Z <= actor->floorz &&
	       !(actor->flags & MF_DROPOFF) && !(actor->flags2 & MF2_ONMOBJ) && !(actor->flags & MF_FLOAT) &&
	       !(i_compatflags & COMPATF_DROPOFF);
}

// Whether the target fights up close, so that the actor should back away.
bool IsMeleeAttacker(AActor *actor, AActor *target)
{
	const double dist = actor->Distance2D(target);
	if (target->player == nullptr)
		return target->MissileState == nullptr && dist < 2 * (target->meleerange + target->radius);
	AWeapon *weapon = target->player->ReadyWeapon;
	return weapon != nullptr && (weapon->WeaponFlags & WIF_MELEEWEAPON) && dist < 192;
}

bool IsFrightenedOf(AActor *actor, AActor *target)
{
	if (actor->flags6 & MF6_NOFEAR)
		return false;
	return (target->player != nullptr && (target->player->cheats & CHEAT_FRIGHTENING)) ||
	       (actor->flags4 & MF4_FRIGHTENED) || (target->flags8 & MF8_FRIGHTENING);
}

// The player a friendly monster without a target keeps close to; -1 none.
int FriendToFollow(const AActor *actor)
{
	if (actor->FriendPlayer != 0)
		return actor->FriendPlayer <= MAXPLAYERS ? actor->FriendPlayer - 1 : -1;
	if (!multiplayer)
		return 0;
	const int first = pr_newchasedir() & 7;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		const int slot = (first + i) & 7;
		if (playeringame[slot])
			return slot;
	}
	return -1;
}

// A friendly monster heads for its player when it may not see it; true
// when that walk succeeded.
bool WalkTowardFriend(AActor *actor, int turnaround)
{
	const int slot = FriendToFollow(actor);
	if (slot < 0)
		return false;
	AActor *pawn = players[slot].mo;
	if (pawn == nullptr || !playeringame[slot])
		return false;
	if (!(pr_newchasedir() & 1) && P_CheckSight(actor, pawn, 0))
		return false;
	const DVector2 delta = ChaseOffsetTo(actor, pawn);
	int d1 = delta.X > 128 ? DI_EAST : delta.X < -128 ? DI_WEST : DI_NODIR;
	int d2 = delta.Y < -128 ? DI_SOUTH : delta.Y > 128 ? DI_NORTH : DI_NODIR;
	if (d1 != DI_NODIR && d2 != DI_NODIR)
	{
		const int diag = diags[(delta.Y < 0) * 2 + (delta.X > 0)];
		if (diag != turnaround && TryRandomChaseDir(actor, diag))
			return true;
	}
	if (pr_newchasedir() > 200 || std::fabs(delta.Y) > std::fabs(delta.X))
		std::swap(d1, d2);
	if (d1 == turnaround)
		d1 = DI_NODIR;
	if (d2 == turnaround)
		d2 = DI_NODIR;
	if (d1 != DI_NODIR && TryRandomChaseDir(actor, d1))
		return true;
	return d2 != DI_NODIR && TryRandomChaseDir(actor, d2);
}

} // namespace

void P_DoNewChaseDir(AActor *actor, double deltax, double deltay)
{
	const int olddir = ChaseDirOf(actor);
	const int turnaround = opposite[olddir];
	const bool avoiding = (actor->flags5 & MF5_AVOIDINGDROPOFF) != 0;
	FChaseDirTries tries{actor};

	int d1 = deltax > 10 ? DI_EAST : deltax < -10 ? DI_WEST : DI_NODIR;
	int d2 = deltay < -10 ? DI_SOUTH : deltay > 10 ? DI_NORTH : DI_NODIR;

	if (d1 != DI_NODIR && d2 != DI_NODIR)
	{
		const int diag = diags[(deltay < 0) * 2 + (deltax > 0)];
		if (diag != turnaround && tries.Try(diag))
			return;
	}

	if (!avoiding)
	{
		if (pr_newchasedir() > 200 || std::fabs(deltay) > std::fabs(deltax))
			std::swap(d1, d2);
		if (d1 == turnaround)
			d1 = DI_NODIR;
		if (d2 == turnaround)
			d2 = DI_NODIR;
	}
	if (tries.Try(d1) || tries.Try(d2))
		return;

	if (!avoiding && tries.Try(olddir))
		return;

	if (pr_newchasedir() & 1)
	{
		for (int dir = DI_EAST; dir <= DI_SOUTHEAST; dir++)
			if (dir != turnaround && tries.Try(dir))
				return;
	}
	else
	{
		for (int dir = DI_SOUTHEAST; dir >= DI_EAST; dir--)
			if (dir != turnaround && tries.Try(dir))
				return;
	}

	if (tries.Try(turnaround))
		return;
	actor->movedir = DI_NODIR;
}

void P_NewChaseDir(AActor *actor)
{
	actor->strafecount = 0;

	DVector2 delta;
	AActor *goal = actor->goal;
	AActor *target = actor->target;
	if (((actor->flags5 & MF5_CHASEGOAL) || goal == target) && goal != nullptr)
	{
		delta = ChaseOffsetTo(actor, goal);
	}
	else if (target != nullptr)
	{
		delta = ChaseOffsetTo(actor, target);
		if (IsFrightenedOf(actor, target))
			delta = -delta;
	}
	else
	{
		Printf("P_NewChaseDir: called with no target\n");
		P_RandomChaseDir(actor);
		return;
	}

	if (StandsOnLedge(actor))
	{
		const DVector2 escape = LedgeEscapeOffset(actor);
		if (escape.X != 0 || escape.Y != 0)
		{
			actor->flags5 |= MF5_AVOIDINGDROPOFF;
			P_DoNewChaseDir(actor, escape.X, escape.Y);
			actor->flags5 &= ~MF5_AVOIDINGDROPOFF;
			// One step at a time, so the next call looks at the edge again.
			actor->movecount = 1;
			return;
		}
	}

	if (target != nullptr && target->health > 0 && !actor->IsFriend(target) && target != goal &&
	    (actor->flags3 & MF3_AVOIDMELEE) && IsMeleeAttacker(actor, target))
	{
		actor->strafecount = int16_t(pr_enemystrafe() & 15);
		delta = -delta;
	}

	P_DoNewChaseDir(actor, delta.X, delta.Y);
	if (actor->strafecount != 0)
		actor->movecount = actor->strafecount;
}

void P_RandomChaseDir(AActor *actor)
{
	const int olddir = ChaseDirOf(actor);
	const int turnaround = opposite[olddir];

	if ((actor->flags & MF_FRIENDLY) && WalkTowardFriend(actor, turnaround))
		return;

	if (pr_newchasedir() < 150 && TryRandomChaseDir(actor, olddir))
		return;

	const int turn = (pr_newchasedir() & 1) ? -1 : 1;
	int old = olddir;
	if (old == DI_NODIR)
		old = pr_newchasedir() & 7;
	for (int dir = (old + turn) & 7; dir != old; dir = (dir + turn) & 7)
	{
		if (dir != turnaround && TryRandomChaseDir(actor, dir))
			return;
	}

	if (turnaround != DI_NODIR && TryRandomChaseDir(actor, turnaround))
	{
		actor->movecount = int16_t(pr_newchasedir() & 15);
		return;
	}
	actor->movedir = DI_NODIR;
}
