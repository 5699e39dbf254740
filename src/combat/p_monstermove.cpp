// One step of a walking monster in its compass direction, and the door and
// float rules of a blocked step.

#include <cmath>

#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "playsim/actor.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"

CVAR(Bool, nomonsterinterpolation, false, CVF_ARCHIVE | CVF_GLOBAL)

const double xspeed[8] = {1, 0.7071075439453125, 0, -0.7071075439453125, -1, -0.7071075439453125, 0,
    0.7071075439453125};
const double yspeed[8] = {0, 0.7071075439453125, 1, 0.7071075439453125, 0, -0.7071075439453125, -1,
    -0.7071075439453125};
const int opposite[9] = {DI_WEST, DI_SOUTHWEST, DI_SOUTH, DI_SOUTHEAST, DI_EAST, DI_NORTHEAST, DI_NORTH,
    DI_NORTHWEST, DI_NODIR};
const int diags[4] = {DI_NORTHWEST, DI_NORTHEAST, DI_SOUTHWEST, DI_SOUTHEAST};

FRandom pr_trywalk("TryWalk");
static FRandom pr_dropoff("Dropoff");
static FRandom pr_opendoor("OpenDoor");

namespace
{

// Friction of a normal floor; above it the floor is ice, below it sludge.
constexpr double kMonsterNormalFriction = 0.90625;
constexpr double kMonsterNormalMoveFactor = 0.03125;

// A walker may not step off into the air; fliers and jumpers may.
bool WalksOnFloor(const AActor *actor)
{
	return !(actor->flags & MF_NOGRAVITY) && !(actor->flags6 & MF6_CANJUMP);
}

// Drop-off mode 2 lets a jumper follow a hostile target down a ledge.
int MonsterDropoffMode(AActor *actor)
{
	AActor *target = actor->target;
	if ((actor->flags6 & MF6_JUMPDOWN) && target != nullptr && !target->IsFriend(actor) &&
	    actor->Distance2D(target) < 144 && pr_dropoff() < 235)
		return 2;
	return 0;
}

// The sub-steps of a step longer than the actor is wide, so that it does not
// pass through thin walls.
int MonsterSubSteps(const AActor *actor, double dx, double dy)
{
	const double r = actor->radius - 1;
	const double larger = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
	if (r > 0 && larger > r)
		return 1 + int(larger / r);
	return 1;
}

// A walker that ended a little above the floor is put on it, and what
// hitting the floor does runs.
void SettleWalkerOnFloor(AActor *actor)
{
	if (!WalksOnFloor(actor) || actor->pos.Z <= actor->floorz ||
	    actor->pos.Z > actor->floorz + actor->MaxStepHeight || (actor->flags2 & MF2_ONMOBJ))
		return;
	const double savedz = actor->pos.Z;
	actor->pos.Z = actor->floorz;
	if (!P_TestMobjZ(actor))
	{
		actor->pos.Z = savedz;
		return;
	}
	sector_t *floorsec = actor->floorsector;
	if (floorsec != nullptr && actor->floorz == floorsec->floorplane.ZatPoint(actor->pos.X, actor->pos.Y))
		floorsec->TriggerSectorActions(actor, 4);
	P_CheckFor3DFloorHit(actor, actor->floorz);
}

// A blocked floater rises or sinks toward the height that stopped it.
bool FloatTowardBlock(AActor *actor, const FCheckPosition &tm)
{
	if (!((actor->flags6 & MF6_CANJUMP) || (actor->flags & MF_FLOAT)) || !tm.floatok)
		return false;
	const double savedz = actor->pos.Z;
	if (actor->pos.Z < tm.floorz)
		actor->pos.Z += actor->FloatSpeed;
	else
		actor->pos.Z -= actor->FloatSpeed;
	if (P_TestMobjZ(actor))
	{
		actor->flags |= MF_INFLOAT;
		return true;
	}
	actor->pos.Z = savedz;
	return false;
}

// The lines the blocked step touched are used or pushed, latest first. A
// monster that opened the line in its way usually counts that as a step;
// one that only opened other lines rarely does.
bool ActivateTouchedLines(AActor *actor)
{
	actor->movedir = DI_NODIR;
	if (actor->flags6 & MF6_NOTRIGGER)
	{
		spechit.Clear();
		return false;
	}
	int marks = 0;
	spechit_t spec;
	while (spechit.Pop(spec))
	{
		line_t *line = spec.line;
		bool activated = (actor->flags4 & MF4_CANUSEWALLS) && P_ActivateLine(line, actor, 0, SPAC_Use);
		if (!activated)
			activated = (actor->flags2 & MF2_CANPUSHWALLS) && P_ActivateLine(line, actor, 0, SPAC_Push);
		if (activated)
			marks |= line == actor->BlockingLine ? 1 : 2;
	}
	if (marks == 0)
		return false;
	const int draw = pr_opendoor();
	return (marks & 1) ? draw <= 202 : draw > 202;
}

} // namespace

bool P_Move(AActor *actor)
{
	if (actor->flags2 & MF2_BLASTED)
		return true;
	if (actor->movedir > DI_SOUTHEAST)
	{
		actor->movedir = DI_NODIR;
		return false;
	}
	if (WalksOnFloor(actor) && actor->pos.Z > actor->floorz && !(actor->flags2 & MF2_ONMOBJ))
		return false;

	const int dropoff = MonsterDropoffMode(actor);

	double speed = actor->Speed;
	double movefactor = kMonsterNormalMoveFactor;
	double friction = kMonsterNormalFriction;
	if (*compatflags & COMPATF_MBFMONSTERMOVE)
	{
		movefactor = P_GetMoveFactor(actor, &friction);
		if (friction < kMonsterNormalFriction)
		{
			speed = speed * (kMonsterNormalMoveFactor - (kMonsterNormalMoveFactor - movefactor) / 2) * 32;
			if (speed == 0)
				speed = actor->Speed;
		}
	}

	double dx = speed * xspeed[actor->movedir];
	double dy = speed * yspeed[actor->movedir];
	const int steps = MonsterSubSteps(actor, dx, dy);

	const DVector3 start = actor->pos;
	DVector2 origin = start.XY();
	DAngle startyaw = actor->angle;
	FCheckPosition tm;
	bool moved = true;
	for (int i = 1; i <= steps; i++)
	{
		const DVector2 ptry(origin.X + dx * i / steps, origin.Y + dy * i / steps);
		if (!P_TryMove(actor, ptry, dropoff, nullptr, tm))
		{
			moved = false;
			break;
		}
		if (steps > 1 && actor->pos.XY() != ptry)
		{
			// Through a portal: the remaining sub-steps turn with it.
			const DAngle turn = DAngle::FromBAM((actor->angle - startyaw).BAMs());
			const double c = turn.Cos(), s = turn.Sin();
			const double ndx = dx * c - dy * s;
			dy = dx * s + dy * c;
			dx = ndx;
			startyaw = actor->angle;
			origin = DVector2(actor->pos.X - dx * i / steps, actor->pos.Y - dy * i / steps);
		}
	}

	if (nomonsterinterpolation)
	{
		actor->Prev = actor->pos;
		actor->PrevAngles = DRotator(actor->pitch, actor->angle, actor->roll);
		actor->PrevPortalGroup = actor->Sector != nullptr ? actor->Sector->PortalGroup : 0;
	}

	if (moved)
	{
		if (friction > kMonsterNormalFriction)
		{
			// On ice the step only pushes: the actor slides there by itself.
			actor->SetOrigin(start, false);
			actor->Vel.X += dx * movefactor * 8;
			actor->Vel.Y += dy * movefactor * 8;
		}
		SettleWalkerOnFloor(actor);
		actor->flags &= ~MF_INFLOAT;
		return true;
	}

	if (FloatTowardBlock(actor, tm))
		return true;
	if (spechit.Size() == 0)
		return false;
	return ActivateTouchedLines(actor);
}

bool P_TryWalk(AActor *actor)
{
	if (!P_Move(actor))
		return false;
	actor->movecount = pr_trywalk() & 15;
	return true;
}
