// Whether a bot can walk straight to a target: a trace from the pawn that
// every crossed line must let through at a height the pawn can climb, and
// that no other thing blocks.

#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_traverse.h"

namespace
{

constexpr double HighestPathStep = 32;
// Intercepts are taken a little short of the crossing, so that the test
// point lies on the near side of a line.
constexpr double FractionBack = 0.00262144;
// A trace fraction as the distance the estimate compares it with: the
// scale of the fixed-point fractions the rule was made with.
constexpr double FractionToDistance = 1525.87890625;
constexpr uint32_t BlockingLineFlags = ML_BLOCKING | ML_BLOCK_PLAYERS | ML_BLOCKEVERYTHING;

double FloorAt(const sector_t *sec, double x, double y)
{
	return sec->floorplane.ZatPoint(x, y);
}

double CeilingAt(const sector_t *sec, double x, double y)
{
	return sec->ceilingplane.ZatPoint(x, y);
}

} // namespace

bool DBot::Reachable(AActor *target)
{
	AActor *pawn = player->mo;
	if (target == pawn)
		return false;

	const sector_t *targetSector = target->Sector;
	if (CeilingAt(targetSector, target->pos.X, target->pos.Y) - FloorAt(targetSector, target->pos.X, target->pos.Y) <
	    pawn->Height)
	{
		return false;
	}

	const sector_t *lastSector = pawn->Sector;
	double lastFloor = FloorAt(lastSector, pawn->pos.X, pawn->pos.Y);
	const double estimatedDistance = pawn->Distance2D(target);
	const DVector3 goal = target->PosRelative(pawn);
	const double startx = pawn->pos.X + pawn->Vel.X;
	const double starty = pawn->pos.Y + pawn->Vel.Y;
	bool blocked = false;

	FPathTraverse it(startx, starty, goal.X, goal.Y, TRAVERSE_LINES | TRAVERSE_THINGS);
	while (intercept_t *in = it.Next())
	{
		const double frac = in->fraction - FractionBack;
		const double testx = startx + frac * (goal.X - startx);
		const double testy = starty + frac * (goal.Y - starty);

		if (in->isLine)
		{
			const line_t *line = in->d.line;
			if (!(line->flags & ML_TWOSIDED) || (line->flags & BlockingLineFlags))
				return false;
			sector_t *beyond = line->backsector == lastSector ? line->frontsector : line->backsector;
			const double ceiling = CeilingAt(beyond, testx, testy);
			const double floor = FloorAt(beyond, testx, testy);
			if (bglobal.IsDangerous(beyond) || floor > lastFloor + HighestPathStep)
				return false;
			// A closed door with a special can be opened on the way.
			if (!((ceiling == floor && line->special != 0) || ceiling - floor >= pawn->Height))
				return false;
			lastSector = beyond;
			lastFloor = floor;
		}
		else
		{
			if (frac * FractionToDistance > estimatedDistance)
				return true;
			AActor *thing = in->d.thing;
			if (thing == pawn)
				continue;
			blocked = true;
			if (thing == target && target->floorz <= lastFloor + HighestPathStep)
				return true;
		}
	}
	return !blocked;
}
