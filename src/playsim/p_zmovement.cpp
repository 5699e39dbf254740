// Vertical movement: gravity and sinking, floating towards a target, the
// bob of flying players, water friction, and what meeting the floor or the
// ceiling does to missiles, corpses, monsters and players.

#include "playsim/p_zmovement.h"

#include <algorithm>

#include "combat/p_interaction.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/compatibility.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_fakefloortriggers.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_playerlanded.h"
#include "playsim/p_secnodes.h"
#include "textures/r_sky.h"

namespace
{


// Sector-action activations of meeting a plane.
constexpr int SECSPAC_HitFloor = 4;
constexpr int SECSPAC_HitCeiling = 8;

constexpr double WATER_SINK_SPEED = 0.5;
constexpr double WATER_SINK_FACTOR = 0.125;
// Below this a landing is hard: ice corpses shatter, players grunt.
constexpr double HARD_LANDING = -8;
constexpr double MONSTER_FALLING_SPEED = -23;

// The downward pull per tic; level gravity 800 with factors 1 gives 1.
double ActorGravity(const AActor *mo)
{
	if (mo->flags & MF_NOGRAVITY)
		return 0;
	return level.gravity * mo->Sector->gravity * mo->Gravity * 0.00125;
}

void SinkInWater(AActor *mo, double startvz)
{
	double sinkspeed;
	if ((mo->flags & MF_SPECIAL) && !(mo->flags3 & MF3_ISMONSTER))
	{
		// Pickups placed in the map stay put; dropped ones drift down.
		sinkspeed = (mo->flags & MF_DROPPED) ? -WATER_SINK_SPEED / 8 : 0;
	}
	else
	{
		sinkspeed = -WATER_SINK_SPEED * std::clamp(mo->Mass, 1, 4000) / 100;
	}
	if (mo->Vel.Z < sinkspeed)
	{
		mo->Vel.Z -= std::max(sinkspeed * 2, -8.);
		if (mo->Vel.Z > sinkspeed)
			mo->Vel.Z = sinkspeed;
	}
	else if (mo->Vel.Z > sinkspeed)
	{
		mo->Vel.Z = startvz + std::max(sinkspeed / 3, -8.);
		if (mo->Vel.Z < sinkspeed)
			mo->Vel.Z = sinkspeed;
	}
}

void ApplyGravity(AActor *mo, double grav, double oldfloorz)
{
	const double startvz = mo->Vel.Z;
	player_t *player = mo->player;
	if (mo->waterlevel == 0 ||
	    (player != nullptr && player->cmd.ucmd.forwardmove == 0 && player->cmd.ucmd.sidemove == 0))
	{
		// The first tic of walking off a ledge pulls twice, so that the
		// actor leaves the ledge at once instead of hovering a tic.
		if (mo->Vel.Z == 0 && oldfloorz > mo->floorz && mo->pos.Z == oldfloorz)
			mo->Vel.Z -= grav + grav;
		else
			mo->Vel.Z -= grav;
	}
	if (player == nullptr)
	{
		if (mo->waterlevel >= 1)
			SinkInWater(mo, startvz);
	}
	else if (mo->waterlevel > 1)
	{
		if (mo->Vel.Z < -WATER_SINK_SPEED)
			mo->Vel.Z = std::min(startvz, -WATER_SINK_SPEED);
		else
			mo->Vel.Z = startvz + (mo->Vel.Z - startvz) * WATER_SINK_FACTOR;
	}
}

void FloatTowardsTarget(AActor *mo)
{
	AActor *target = mo->target;
	if (!(mo->flags & MF_FLOAT) || (mo->flags2 & MF2_DORMANT) || target == nullptr)
		return;
	if (mo->flags & (MF_SKULLFLY | MF_INFLOAT))
		return;
	const double dist = mo->Distance2D(target);
	const double delta = (target->pos.Z + target->Height / 2) - mo->pos.Z;
	if (delta < 0 && dist < -(delta * 3))
		mo->pos.Z -= mo->FloatSpeed;
	else if (delta > 0 && dist < (delta * 3))
		mo->pos.Z += mo->FloatSpeed;
}

// The friction of the water the actor is in: the first swimmable 3D floor
// holding it, else its sector's.
double WaterFriction(AActor *mo)
{
	double friction = -1;
	sector_t *sec = mo->Sector;
	if (sec->e != nullptr)
	{
		for (F3DFloor *rover : sec->e->XFloor.ffloors)
		{
			if ((rover->flags & (F3D_EXISTS | F3D_LIQUID)) != (F3D_EXISTS | F3D_LIQUID))
				continue;
			if (mo->pos.Z >= rover->top.plane->ZatPoint(mo->pos.X, mo->pos.Y) ||
			    mo->pos.Z + mo->Height / 2 < rover->bottom.plane->ZatPoint(mo->pos.X, mo->pos.Y))
				continue;
			friction = rover->top.model->GetFriction(rover->top.isCeiling ? sector_t::ceiling : sector_t::floor);
			break;
		}
	}
	if (friction < 0)
		friction = sec->GetFriction(sector_t::floor);
	return friction;
}

// A missile reaching the floor; the movement ends with it.
void MissileHitsFloor(AActor *mo)
{
	mo->pos.Z = mo->floorz;
	if (mo->bounceflags & BOUNCE_BOUNCEONFLOORS)
	{
		mo->FloorBounceMissile(mo->floorsector->floorplane);
		return;
	}
	if (mo->flags3 & MF3_NOEXPLODEFLOOR)
	{
		P_HitFloor(mo);
		mo->Vel.Z = 0;
		return;
	}
	if ((mo->flags3 & MF3_FLOORHUGGER) && !(mo->flags5 & MF5_NODROPOFF))
		return;
	const bool onsky = mo->floorpic == skyflatnum;
	if (onsky && !(mo->flags3 & MF3_SKYEXPLODE))
	{
		// Missiles vanish into a sky without a trace.
		mo->Destroy();
		return;
	}
	P_HitFloor(mo);
	P_ExplodeMissile(mo, nullptr, nullptr, onsky);
}

// Anything but a missile reaching the floor. False when the movement ends
// here (a frozen corpse shattering on a hard landing).
bool LandOnFloor(AActor *mo)
{
	if ((mo->bounceflags & BOUNCE_MBFBOUNCER) && mo->Vel.Z != 0)
		mo->FloorBounceMissile(mo->floorsector->floorplane);
	if ((mo->flags3 & MF3_ISMONSTER) && mo->Vel.Z < MONSTER_FALLING_SPEED)
		P_MonsterFallingDamage(mo);
	mo->pos.Z = mo->floorz;
	if (mo->Vel.Z < 0)
	{
		P_HitFloor(mo);
		if (mo->DamageType == NAME_Ice && mo->Vel.Z < HARD_LANDING)
		{
			mo->tics = 1;
			mo->Vel = DVector3(0., 0., 0.);
			return false;
		}
		if (mo->flags7 & MF7_SMASHABLE)
			P_DamageMobj(mo, nullptr, nullptr, mo->health, NAME_Smash, 0);
		if (player_t *player = mo->player)
		{
			if (player->jumpTics < 0 || mo->Vel.Z < HARD_LANDING)
				player->jumpTics = 7;
			if (mo->Vel.Z < HARD_LANDING && !(mo->flags & MF_NOGRAVITY))
				P_PlayerLanded(mo, nullptr);
		}
		mo->Vel.Z = 0;
	}
	if (mo->flags & MF_SKULLFLY)
		mo->Vel.Z = -mo->Vel.Z;
	mo->Crash();
	return true;
}

// False when the movement ends here.
bool HitFloorPlane(AActor *mo)
{
	sector_t *sec = mo->Sector;
	if (!Predicting(mo) && sec->SecActTarget != nullptr &&
	    sec->floorplane.ZatPoint(mo->pos.X, mo->pos.Y) == mo->floorz)
		sec->TriggerSectorActions(mo, SECSPAC_HitFloor);
	P_CheckFor3DFloorHit(mo, mo->floorz);
	if (mo->pos.Z > mo->floorz)
		return true;
	if ((mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP))
	{
		MissileHitsFloor(mo);
		return false;
	}
	return LandOnFloor(mo);
}

// False when the movement ends here.
bool HitCeilingPlane(AActor *mo)
{
	sector_t *sec = mo->Sector;
	if (!Predicting(mo) && sec->SecActTarget != nullptr &&
	    sec->ceilingplane.ZatPoint(mo->pos.X, mo->pos.Y) == mo->ceilingz)
		sec->TriggerSectorActions(mo, SECSPAC_HitCeiling);
	P_CheckFor3DCeilingHit(mo, mo->ceilingz);
	if (mo->pos.Z + mo->Height <= mo->ceilingz)
		return true;
	mo->pos.Z = mo->ceilingz - mo->Height;
	if (mo->bounceflags & BOUNCE_BOUNCEONCEILINGS)
	{
		mo->FloorBounceMissile(mo->ceilingsector->ceilingplane);
		return false;
	}
	if (mo->flags & MF_SKULLFLY)
		mo->Vel.Z = -mo->Vel.Z;
	if (mo->Vel.Z > 0)
		mo->Vel.Z = 0;
	if ((mo->flags & MF_MISSILE) && !(mo->flags & MF_NOCLIP))
	{
		if (mo->flags3 & MF3_CEILINGHUGGER)
			return false;
		const bool onsky = mo->ceilingpic == skyflatnum;
		if (onsky && !(mo->flags3 & MF3_SKYEXPLODE))
		{
			mo->Destroy();
			return false;
		}
		P_ExplodeMissile(mo, nullptr, nullptr, onsky);
		return false;
	}
	return true;
}

} // namespace

void P_ZMovement(AActor *mo, double oldfloorz)
{
	const double oldz = mo->pos.Z;
	const double grav = ActorGravity(mo);
	player_t *player = mo->player;

	// Stepping up: the view rises smoothly instead of jumping with the body.
	if (OwnBody(mo) && mo->pos.Z < mo->floorz)
	{
		player->viewheight -= mo->floorz - mo->pos.Z;
		player->deltaviewheight = (player->mo->ViewHeight + player->crouchviewdelta - player->viewheight) / 8;
	}

	mo->pos.Z += mo->Vel.Z;

	if (mo->pos.Z > mo->floorz && !(mo->flags & MF_NOGRAVITY))
		ApplyGravity(mo, grav, oldfloorz);

	if (mo->specialf1 > 0 && (mo->flags2 & MF2_FLOATBOB) && (ib_compatflags & BCOMPATF_FLOATBOB))
		mo->pos.Z = mo->floorz + mo->specialf1;

	FloatTowardsTarget(mo);

	if (player != nullptr && (mo->flags & MF_NOGRAVITY) && mo->pos.Z > mo->floorz)
	{
		if (!(OwnBody(mo) && (player->cheats & CHEAT_NOCLIP2)))
			mo->pos.Z += DAngle(level.maptime * 4.5).Sin() / 8;
		mo->Vel.Z *= FRICTION_FLY;
	}

	if (mo->waterlevel != 0 && !(mo->flags & MF_NOGRAVITY))
		mo->Vel.Z *= WaterFriction(mo);

	if (mo->pos.Z <= mo->floorz && !HitFloorPlane(mo))
		return;

	if ((mo->flags2 & MF2_FLOORCLIP) && !(mo->flags3 & MF3_SPECIALFLOORCLIP))
		mo->AdjustFloorClip();

	if (mo->pos.Z + mo->Height > mo->ceilingz && !HitCeilingPlane(mo))
		return;

	if (!Predicting(mo))
		P_CheckFakeFloorTriggers(mo, oldz);
}

void P_MonsterFallingDamage(AActor *mo)
{
	if (!(level.flags2 & LEVEL2_MONSTERFALLINGDAMAGE))
		return;
	// Bit 0x2 of a sector's flags: no falling damage here.
	if (mo->floorsector->Flags & 0x2)
		return;
	P_DamageMobj(mo, nullptr, nullptr, 1000000, NAME_Falling, 0);
}

int P_GetThingFloorType(AActor *thing)
{
	if (thing->floorterrain >= 0)
		return thing->floorterrain;
	return thing->Sector->GetTerrain(sector_t::floor);
}
