// Horizontal movement: wind, speed limits and the carry of scrolling floors,
// the move cut into steps no longer than the actor's radius, what a blocked
// step does (slide, bounce, stop, reflect, explode), and ground and air
// friction.

#include "playsim/p_xymovement.h"

#include <algorithm>
#include <cmath>

#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "textures/r_sky.h"

namespace
{


constexpr double MAXMOVE = 30;
constexpr double VELOCITY_THRESHOLD = 5000;
// 0x5555 / 32768: slower carries move the actor without speeding it up.
constexpr double CARRYSTOPSPEED = 0.666656494140625;
constexpr double CARRYFACTOR = 0.09375;
constexpr double WATER_JUMP_SPEED = 3.5;
constexpr double SLIDE_OFF_SPEED = 0.25;
constexpr double STOPSPEED = 0.0625;

// Pushers need one number per move to tell a new push from one they have
// already answered this tic.
int pushtime = 0;

bool HasMove(const player_t *player)
{
	return (player->cmd.ucmd.forwardmove | player->cmd.ucmd.sidemove) != 0;
}

void ApplyWind(AActor *mo)
{
	static const double windTab[3] = {5 / 32., 10 / 32., 25 / 32.};
	const int special = mo->Sector->special;
	if (special >= 40 && special <= 42)
		mo->Thrust(DAngle(0.), windTab[special - 40]);
	else if (special >= 43 && special <= 45)
		mo->Thrust(DAngle(90.), windTab[special - 43]);
	else if (special >= 46 && special <= 48)
		mo->Thrust(DAngle(270.), windTab[special - 46]);
	else if (special >= 49 && special <= 51)
		mo->Thrust(DAngle(180.), windTab[special - 49]);
}

// Scales both axes by the same factor, so the direction stays.
void ClampVelocity(AActor *mo, double maxmove)
{
	const double cx = mo->Vel.X == 0 ? 1. : std::clamp(mo->Vel.X, -maxmove, maxmove) / mo->Vel.X;
	const double cy = mo->Vel.Y == 0 ? 1. : std::clamp(mo->Vel.Y, -maxmove, maxmove) / mo->Vel.Y;
	const double factor = std::min(cx, cy);
	mo->Vel.X *= factor;
	mo->Vel.Y *= factor;
}

// A carry above the threshold also speeds the actor up, so that slow
// friction cannot cancel it.
void CarryAxis(double &scroll, double &vel, AActor *mo)
{
	if (std::fabs(scroll) > CARRYSTOPSPEED)
	{
		scroll *= CARRYFACTOR;
		vel += scroll;
		mo->flags4 |= MF4_SCROLLMOVE;
	}
}

void SkullStops(AActor *mo)
{
	mo->flags &= ~MF_SKULLFLY;
	mo->Vel = DVector3(0., 0., 0.);
	if (mo->flags2 & MF2_DORMANT)
	{
		mo->SetIdle(false);
		mo->tics = -1;
	}
	else if (mo->SeeState != nullptr)
	{
		mo->SetState(mo->SeeState);
	}
	else
	{
		mo->SetIdle(false);
	}
}

DVector2 Rotated(const DVector2 &v, DAngle by)
{
	const double c = by.Cos(), s = by.Sin();
	return DVector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

// The missile turned back by a reflective actor; false when it is to
// explode instead.
bool Reflect(AActor *mo, AActor *reflector)
{
	if (!(reflector->flags7 & MF7_THRUREFLECT))
	{
		DAngle angle = reflector->AngleTo(mo);
		if ((mo->flags2 & MF2_DONTREFLECT) || mo->AdjustReflectionAngle(reflector, angle))
			return false;
		AActor *missiletarget = mo->target;
		AActor *reflectortarget = reflector->target;
		const bool tg = missiletarget != nullptr;
		const bool btg = reflectortarget != nullptr;
		if ((reflector->flags7 & MF7_AIMREFLECT) && (tg || btg))
		{
			AActor *origin = tg ? missiletarget : reflectortarget;
			DVector3 aim = origin->PosRelative(mo) - mo->pos;
			aim.Z += origin->Height / 2;
			const double length = aim.Length();
			if (length != 0)
				aim *= mo->Speed / length;
			mo->Vel = aim;
		}
		else if ((reflector->flags7 & MF7_MIRRORREFLECT) && (tg || btg))
		{
			mo->angle += DAngle(180.);
			mo->Vel *= -0.5;
		}
		else
		{
			mo->angle = angle;
			mo->VelFromAngle(mo->Speed / 2);
			mo->Vel.Z *= -0.5;
		}
	}
	if (mo->flags2 & MF2_SEEKERMISSILE)
		mo->tracer = mo->target;
	mo->target = reflector;
	return true;
}

// A blocked missile: it bounces, is reflected or explodes. The move ends
// with it.
void BlockedMissile(AActor *mo, AActor *blockingmobj, FCheckPosition &tm)
{
	line_t *blockingline = mo->BlockingLine;
	if (blockingmobj != nullptr)
	{
		if (mo->bounceflags & BOUNCE_ALLOWBOUNCEONACTORS)
		{
			if (!P_BounceActor(mo, blockingmobj, false))
				P_ExplodeMissile(mo, nullptr, blockingmobj);
			return;
		}
	}
	else if (P_BounceWall(mo))
	{
		mo->PlayBounceSound(false);
		return;
	}
	if (blockingmobj != nullptr && (blockingmobj->flags2 & MF2_REFLECTIVE) && Reflect(mo, blockingmobj))
		return;

	bool onsky = false;
	const line_t *ceilingline = tm.ceilingline;
	if (ceilingline != nullptr && ceilingline->backsector != nullptr &&
	    ceilingline->backsector->GetTexture(sector_t::ceiling) == skyflatnum)
	{
		const DVector3 pos = mo->PosRelative(ceilingline->frontsector);
		if (mo->pos.Z >= ceilingline->backsector->ceilingplane.ZatPoint(pos.X, pos.Y))
		{
			if (!(mo->flags3 & MF3_SKYEXPLODE))
			{
				mo->Destroy();
				return;
			}
			onsky = true;
		}
	}
	if (blockingline != nullptr && blockingline->special == Line_Horizon)
	{
		if (!(mo->flags3 & MF3_SKYEXPLODE))
		{
			mo->Destroy();
			return;
		}
		onsky = true;
	}
	P_ExplodeMissile(mo, blockingline, blockingmobj, onsky);
}

// Whether a body sliding off a ledge keeps its speed: it hangs over the
// drop-off and the floor under it is no solid 3D floor.
bool SlidesOffLedge(AActor *mo)
{
	if (!((mo->flags & MF_CORPSE) || ((mo->bounceflags & BOUNCE_MBFBOUNCER) && mo->pos.Z > mo->dropoffz) ||
	        (mo->flags6 & MF6_FALLING)))
		return false;
	if (!(std::fabs(mo->Vel.X) > SLIDE_OFF_SPEED || std::fabs(mo->Vel.Y) > SLIDE_OFF_SPEED))
		return false;
	if (!(mo->floorz > mo->Sector->floorplane.ZatPoint(mo->pos.X, mo->pos.Y)) || mo->dropoffz == mo->floorz)
		return false;
	if (mo->Sector->e != nullptr)
	{
		for (F3DFloor *rover : mo->Sector->e->XFloor.ffloors)
		{
			if (!(rover->flags & F3D_EXISTS))
				continue;
			if ((rover->flags & F3D_SOLID) && rover->top.plane->ZatPoint(mo->pos.X, mo->pos.Y) == mo->floorz)
				return false;
		}
	}
	return true;
}

void ApplyFriction(AActor *mo)
{
	player_t *player = mo->player;
	if (OwnBody(mo) && (player->cheats & CHEAT_NOMOMENTUM))
	{
		mo->Vel.X = mo->Vel.Y = 0;
		player->Vel = DVector2(0., 0.);
		return;
	}
	if (mo->flags & (MF_MISSILE | MF_SKULLFLY))
		return;
	if (mo->pos.Z > mo->floorz && !(mo->flags2 & MF2_ONMOBJ) && !(OwnBody(mo) && (player->cheats & CHEAT_NOCLIP2)) &&
	    !((mo->flags2 & MF2_FLY) && (mo->flags & MF_NOGRAVITY)) && mo->waterlevel == 0)
	{
		if (player != nullptr && level.airfriction != 1.)
		{
			mo->Vel.X *= level.airfriction;
			mo->Vel.Y *= level.airfriction;
			if (OwnBody(mo))
			{
				player->Vel.X *= level.airfriction;
				player->Vel.Y *= level.airfriction;
			}
		}
		return;
	}
	if (SlidesOffLedge(mo))
		return;

	if (std::fabs(mo->Vel.X) < STOPSPEED && std::fabs(mo->Vel.Y) < STOPSPEED && !(OwnBody(mo) && HasMove(player)))
	{
		// A voodoo doll coming to rest leaves the player's own body alone.
		if (OwnBody(mo) && !(player->cheats & CHEAT_PREDICTING))
			player->mo->PlayIdle();
		mo->Vel.X = mo->Vel.Y = 0;
		mo->flags4 &= ~MF4_SCROLLMOVE;
		if (OwnBody(mo))
			player->Vel = DVector2(0., 0.);
		return;
	}

	const double friction = P_GetFriction(mo, nullptr);
	mo->Vel.X *= friction;
	mo->Vel.Y *= friction;
	if (OwnBody(mo))
	{
		// The bob always decays at normal friction, even on ice.
		player->Vel.X *= ORIG_FRICTION;
		player->Vel.Y *= ORIG_FRICTION;
		if (std::fabs(player->Vel.X) < EQUAL_EPSILON)
			player->Vel.X = 0;
		if (std::fabs(player->Vel.Y) < EQUAL_EPSILON)
			player->Vel.Y = 0;
	}
	if (std::fabs(mo->Vel.X) < EQUAL_EPSILON)
		mo->Vel.X = 0;
	if (std::fabs(mo->Vel.Y) < EQUAL_EPSILON)
		mo->Vel.Y = 0;
}

} // namespace

double P_XYMovement(AActor *mo, DVector2 scroll)
{
	const double oldfloorz = mo->floorz;
	const bool forceslide = scroll.X != 0 || scroll.Y != 0;
	player_t *player = mo->player;

	const double maxmove = (mo->waterlevel < 1 || (mo->flags & MF_MISSILE) || (player != nullptr && player->crouchoffset < -10))
	                           ? MAXMOVE
	                           : MAXMOVE / 4;

	if ((mo->flags2 & MF2_WINDTHRUST) && mo->waterlevel < 2 && !(mo->flags & MF_NOCLIP))
		ApplyWind(mo);

	// Wall running relies on the full thrust carrying on after a block, so a
	// large one must not take the actor through the wall.
	if ((player != nullptr && (i_compatflags & COMPATF_WALLRUN)) || mo->waterlevel >= 1 ||
	    (player != nullptr && player->crouchfactor < 0.75))
		ClampVelocity(mo, maxmove);

	const double speedsq = mo->Vel.X * mo->Vel.X + mo->Vel.Y * mo->Vel.Y + mo->Vel.Z * mo->Vel.Z;
	if (speedsq >= VELOCITY_THRESHOLD * VELOCITY_THRESHOLD)
	{
		const double length = mo->Vel.Length();
		if (length != 0)
			mo->Vel *= VELOCITY_THRESHOLD / length;
	}

	mo->flags4 &= ~MF4_SCROLLMOVE;
	DVector2 move = mo->Vel.XY();
	CarryAxis(scroll.X, mo->Vel.X, mo);
	CarryAxis(scroll.Y, mo->Vel.Y, mo);
	move += scroll;

	if (move.X == 0 && move.Y == 0)
	{
		if (mo->flags & MF_SKULLFLY)
			SkullStops(mo);
		return oldfloorz;
	}

	// Steps no longer than the radius, so that no line is skipped by a move
	// that would leave the actor just touching it.
	const DVector2 startmove = move;
	const secplane_t *walkplane = P_CheckSlopeWalk(mo, move);
	double steplimit = mo->radius - 1;
	if (steplimit <= 0)
		steplimit = MAXMOVE;
	const double xspeed = std::fabs(move.X), yspeed = std::fabs(move.Y);
	int steps = 1;
	if (xspeed > yspeed)
	{
		if (xspeed > steplimit)
			steps = TruncToInt32(1 + xspeed / steplimit);
	}
	else if (yspeed > steplimit)
	{
		steps = TruncToInt32(1 + yspeed / steplimit);
	}
	DVector2 onestep = startmove / double(steps);
	const int totalsteps = steps;

	pushtime++;
	// One record for all steps: ripping damage is dealt once per tic.
	FCheckPosition tm;
	tm.DoRipping = (mo->flags2 & MF2_RIPPER) != 0;
	DVector2 start = mo->pos.XY();
	DAngle oldangle = mo->angle;

	for (int step = 1; step <= steps; step++)
	{
		if (i_compatflags & COMPATF_WALLRUN)
			pushtime++;
		tm.PushTime = pushtime;

		const DVector2 ptry = start + move * double(step) / double(steps);
		const DVector2 startvel = mo->Vel.XY();

		if (P_TryMove(mo, ptry, true, walkplane, tm))
		{
			if (mo->pos.XY() != ptry)
			{
				// A portal took the actor elsewhere: the rest of the move
				// turns with it.
				if (mo->Vel.X == 0 && mo->Vel.Y == 0)
					break;
				const DAngle anglediff = (mo->angle - oldangle).Normalized180();
				if (anglediff != DAngle(0.))
				{
					move = Rotated(move, anglediff);
					oldangle = mo->angle;
				}
				start = mo->pos.XY() - move * double(step) / double(steps);
			}
			continue;
		}

		AActor *blockingmobj = mo->BlockingMobj;
		line_t *blockingline = mo->BlockingLine;

		if (mo->flags & MF_MISSILE)
		{
			BlockedMissile(mo, blockingmobj, tm);
			return oldfloorz;
		}
		if ((mo->bounceflags & BOUNCE_MBFBOUNCER) &&
		    (blockingmobj != nullptr ? P_BounceActor(mo, blockingmobj, false) : P_BounceWall(mo)))
			continue;
		if (!((mo->flags2 & (MF2_SLIDESONWALLS | MF2_BLASTED)) || forceslide))
		{
			mo->Vel.X = mo->Vel.Y = 0;
			// A stopped body gets no friction (nothing moves it), so a bob
			// left here would never decay: the view would sway for ever.
			if (OwnBody(mo))
				player->Vel = DVector2(0., 0.);
			break;
		}

		if (blockingmobj == nullptr)
		{
			if (blockingline != nullptr && player != nullptr && mo->waterlevel > 0 && mo->waterlevel < 3 &&
			    HasMove(player) && blockingline->sidedef[1] != nullptr)
				mo->Vel.Z = WATER_JUMP_SPEED;
			// A push special that changed the velocity wins over sliding.
			if (mo->Vel.XY() != startvel)
				break;
			const bool wallrun = player != nullptr && (i_compatflags & COMPATF_WALLRUN);
			if (wallrun)
				P_SlideMove(mo, mo->Vel.XY(), 1);
			else
				P_SlideMove(mo, onestep, totalsteps);
			if (mo->Vel.X == 0 && mo->Vel.Y == 0)
				break;
			if (!wallrun)
			{
				move = mo->Vel.XY();
				onestep = move / double(steps);
				P_CheckSlopeWalk(mo, move);
			}
			start = mo->pos.XY() - move * double(step) / double(steps);
			continue;
		}

		// Against an actor: keep whichever axis still moves.
		DVector2 t(0., onestep.Y);
		walkplane = P_CheckSlopeWalk(mo, t);
		if (P_TryMove(mo, mo->pos.XY() + t, true, walkplane, tm))
		{
			mo->Vel.X = 0;
		}
		else
		{
			t = DVector2(onestep.X, 0.);
			walkplane = P_CheckSlopeWalk(mo, t);
			if (P_TryMove(mo, mo->pos.XY() + t, true, walkplane, tm))
				mo->Vel.Y = 0;
			else
				mo->Vel.X = mo->Vel.Y = 0;
		}
		if (OwnBody(mo))
		{
			if (mo->Vel.X == 0)
				player->Vel.X = 0;
			if (mo->Vel.Y == 0)
				player->Vel.Y = 0;
		}
		break;
	}

	ApplyFriction(mo);
	return oldfloorz;
}
