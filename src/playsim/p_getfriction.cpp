// Friction: how much of its horizontal speed an actor keeps per tic, and
// how strongly its own thrust acts, from where it stands.

#include <algorithm>
#include <cmath>

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_friction.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vm.h"

namespace
{

// The move factor that goes with ORIG_FRICTION; it is kept when no source changes the friction.
constexpr double ORIG_FRICTION_FACTOR = 0.03125;
// The speeds above which a slippery or sludgy floor multiplies the move
// factor by 2, 4 and 8.
constexpr double MORE_FRICTION_VELOCITY = 0.2288818359375;
constexpr uint32_t SECF_FRICTION = 0x10;

// A friction source counts when it is lower than the current value, or
// when the current one is still the normal value: ice as well as sludge.
void Offer(double newfriction, double newfactor, double &friction, double &movefactor)
{
	// Any value replaces the normal friction, whichever direction it goes; after that, only a
	// lower value replaces it. A first source of 0.95 therefore wins over normal, but a later 0.97
	// does not.
	if (newfriction < friction || friction == ORIG_FRICTION)
	{
		friction = newfriction;
		movefactor = newfactor;
	}
}

double ModelFriction(const F3DFloor *rover, double *movefac)
{
	return rover->top.model->GetFriction(rover->top.isCeiling ? sector_t::ceiling : sector_t::floor, movefac);
}

bool InWater(const AActor *mo)
{
	// A gravity-bound actor is in water from waterlevel 2 up. At waterlevel 1, any actor counts
	// only when it is more than 6 units above its floor.
	return (!(mo->flags & MF_NOGRAVITY) && mo->waterlevel > 1) || (mo->waterlevel == 1 && mo->pos.Z > mo->floorz + 6);
}

void WaterFriction(const AActor *mo, double &friction, double &movefactor)
{
	sector_t *sec = mo->Sector;
	// The sector's floor friction is the base, with its move factor halved. Liquid 3D floors whose
	// span holds the actor's z may replace it, also at half move factor.
	friction = sec->GetFriction(sector_t::floor, &movefactor);
	movefactor *= 0.5;
	if (sec->e == nullptr)
		return;
	for (F3DFloor *rover : sec->e->XFloor.ffloors)
	{
		if ((rover->flags & (F3D_EXISTS | F3D_LIQUID)) != (F3D_EXISTS | F3D_LIQUID))
			continue;
		if (mo->pos.Z > rover->top.plane->ZatPoint(mo->pos.X, mo->pos.Y) ||
		    mo->pos.Z < rover->bottom.plane->ZatPoint(mo->pos.X, mo->pos.Y))
			continue;
		double newfactor;
		const double newfriction = ModelFriction(rover, &newfactor);
		Offer(newfriction, newfactor * 0.5, friction, movefactor);
	}
}

bool HasFloorFriction(const sector_t *sec)
{
	if (sec->Flags & SECF_FRICTION)
		return true;
	const int terrain = sec->terrainnum[sector_t::floor];
	// The bounds check keeps out-of-range terrain numbers from indexing Terrains.
	return terrain >= 0 && unsigned(terrain) < Terrains.Size() && Terrains[terrain].Friction != 0;
}

// The 3D floors and floors of every sector the actor touches, in the order
// of its touching list.
void TouchedFriction(const AActor *mo, double &friction, double &movefactor)
{
	for (msecnode_t *node = mo->touchingSectors; node != nullptr; node = node->thingnext)
	{
		sector_t *sec = node->owner;
		// Planes are read at the actor's position relative to each sector, so sectors behind
		// portals are tested at the right spot.
		const DVector3 pos = mo->PosRelative(sec);
		double newfactor;
		if (sec->e != nullptr)
		{
			for (F3DFloor *rover : sec->e->XFloor.ffloors)
			{
				if (!(rover->flags & F3D_EXISTS))
					continue;
				const double top = rover->top.plane->ZatPoint(pos.X, pos.Y);
				if (rover->flags & F3D_SOLID)
				{
					// A solid 3D floor counts only when the actor stands on its top, within
					// EQUAL_EPSILON.
					if (std::fabs(mo->pos.Z - top) > EQUAL_EPSILON)
						continue;
				}
				else if (rover->flags & F3D_LIQUID)
				{
					// A liquid 3D floor counts when its span overlaps the actor's height.
					if (top < mo->pos.Z || rover->bottom.plane->ZatPoint(pos.X, pos.Y) > mo->pos.Z + mo->Height)
						continue;
				}
				else
				{
					continue;
				}
				const double newfriction = ModelFriction(rover, &newfactor);
				Offer(newfriction, newfactor, friction, movefactor);
			}
		}
		if (!HasFloorFriction(sec))
			continue;
		// The floor friction applies only when the floor, or the floor of the height sector, is at
		// or above the actor's z.
		const bool onfloor = sec->floorplane.ZatPoint(pos.X, pos.Y) >= mo->pos.Z ||
		                     (sec->heightsec != nullptr && sec->heightsec->floorplane.ZatPoint(pos.X, pos.Y) >= mo->pos.Z);
		if (!onfloor)
			continue;
		const double newfriction = sec->GetFriction(sector_t::floor, &newfactor);
		Offer(newfriction, newfactor, friction, movefactor);
	}
}

} // namespace

double P_GetFriction(const AActor *mo, double *frictionfactor)
{
	double friction = ORIG_FRICTION;
	double movefactor = ORIG_FRICTION_FACTOR;
	const player_t *player = mo->player;
	// The branches exclude each other. A NOCLIP2 player keeps normal values. A flying actor
	// without gravity gets FRICTION_FLY with the normal move factor. Water comes next, then the
	// touched sectors when var_friction is on.
	if (player != nullptr && player->mo == mo && (player->cheats & CHEAT_NOCLIP2))
	{
		// Walking through everything, nothing is slippery.
	}
	else if ((mo->flags & MF_NOGRAVITY) && (mo->flags2 & MF2_FLY))
	{
		friction = FRICTION_FLY;
	}
	else if (InWater(mo))
	{
		WaterFriction(mo, friction, movefactor);
	}
	else if (var_friction && !(mo->flags & (MF_NOCLIP | MF_NOGRAVITY)))
	{
		TouchedFriction(mo, friction, movefactor);
	}
	if (mo->Friction != 1)
	{
		// The actor's own Friction scales the result, clamped to 0..1, and the move factor is
		// recomputed from it, discarding the one the source gave. A Friction of 0.5 halves the
		// friction.
		friction = std::clamp(friction * mo->Friction, 0., 1.);
		movefactor = FrictionToMoveFactor(friction);
	}
	if (frictionfactor != nullptr)
		*frictionfactor = movefactor;
	return friction;
}

double P_GetMoveFactor(const AActor *mo, double *frictionp)
{
	double movefactor;
	const double friction = P_GetFriction(mo, &movefactor);
	// Below-normal friction boosts thrust by speed. At 0.5, above 2×0.2289 but below 4×0.2289, the
	// factor is multiplied by 4.
	if (friction < ORIG_FRICTION)
	{
		const double velocity = mo->Vel.XY().Length();
		if (velocity > MORE_FRICTION_VELOCITY * 4)
			movefactor *= 8;
		else if (velocity > MORE_FRICTION_VELOCITY * 2)
			movefactor *= 4;
		else if (velocity > MORE_FRICTION_VELOCITY)
			movefactor *= 2;
	}
	if (frictionp != nullptr)
		*frictionp = friction;
	return movefactor;
}

namespace
{

// GetFriction(): the friction and the move factor, scaled by speed.
int AActor_GetFriction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	double friction;
	const double movefactor = P_GetMoveFactor(self, &friction);
	if (numret > 0)
		ret[0].SetFloat(friction);
	if (numret > 1)
		ret[1].SetFloat(movefactor);
	// Returns friction then move factor, filling only as many results as the caller asked for, up
	// to two.
	return numret < 2 ? numret : 2;
}

VMNativeFunction *AActor_GetFriction_VMPtr;
const AFuncDesc AActor_GetFriction_Desc = {"AActor", "GetFriction", AActor_GetFriction, &AActor_GetFriction_VMPtr};

} // namespace

AREG_RECORD(AActor_GetFriction_Desc);
