// The walking half of a player's tic: turning, thrust, the eye height with
// its bob, and crouching.

#include <algorithm>
#include <cmath>

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "player/p_userstate.h"
#include "playsim/p_fakefloortriggers.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"

namespace
{

// Nine tics of 20 degrees make the half turn.
constexpr double MoveTurn180Step = 20.;
// Cap on player->bob in P_CalcHeight, applied before the sine. On land the eye then moves at most
// 16 × 0.5 = 8 units before ViewBob scales it.
constexpr double MoveMaxBob = 16.;
// The bob of a player on ice and other floors without grip.
constexpr double MoveIceBobFactor = 0.03125;
// Each P_CrouchMove call moves crouchfactor by one twelfth, so going from 1 down to 0.5 takes six
// calls.
constexpr double MoveCrouchStep = 1. / 12.;

// Adds the move along the angle to the actor's horizontal velocity and leaves Vel.Z alone. For
// example, angle 90 gives Cos 0 and Sin 1, so the whole move goes into Vel.Y.
void MoveThrust(AActor *mo, DAngle angle, double move)
{
	mo->Vel.X += move * angle.Cos();
	mo->Vel.Y += move * angle.Sin();
}

// True for any nonzero water level or for no gravity. Forward thrust and forward bob then follow
// the pitch.
bool MoveSwimmingOrFlying(const AActor *mo)
{
	return mo->waterlevel != 0 || (mo->flags & MF_NOGRAVITY);
}

// Writes one line per moving tic, only while the debug entry exists and hands back a file. The
// player number is the pointer's distance into players, 'p' marks a predicted move, and the
// bracket lists the sectors the pawn touches.
void MoveDebugLine(const player_t *player, double forwardmove, double sidemove, double movefactor, double friction)
{
	FILE *debug = WorldImports.PlayerThink.DebugFile != nullptr ? WorldImports.PlayerThink.DebugFile() : nullptr;
	if (debug == nullptr)
		return;
	const APlayerPawn *mo = player->mo;
	fprintf(debug, "move player for pl %d%c: (%f,%f,%f) (%f,%f) %f %f w%d [", int(player - players),
	    (player->cheats & CHEAT_PREDICTING) ? 'p' : ' ', mo->pos.X, mo->pos.Y, mo->pos.Z, forwardmove, sidemove,
	    movefactor, friction, mo->waterlevel);
	for (const msecnode_t *node = mo->touchingSectors; node != nullptr; node = node->thingnext)
		fprintf(debug, "%d ", node->owner->sectornum);
	fprintf(debug, "]\n");
}

} // namespace

// Adds to player->Vel, the view-bob velocity that P_CalcHeight squares, not to the pawn's
// velocity. Only forward bob is scaled by the pitch's cosine while swimming or flying, so a steep
// pitch bobs less.
void P_Bob(player_t *player, DAngle angle, double move, bool forward)
{
	const APlayerPawn *mo = player->mo;
	if (forward && MoveSwimmingOrFlying(mo) && mo->pitch != DAngle(0.))
		move *= mo->pitch.Cos();
	player->Vel.X += move * angle.Cos();
	player->Vel.Y += move * angle.Sin();
}

void P_ForwardThrust(player_t *player, DAngle angle, double move)
{
	APlayerPawn *mo = player->mo;
	if (MoveSwimmingOrFlying(mo) && mo->pitch != DAngle(0.))
	{
		double zpush = move * mo->pitch.Sin();
		// At the surface a swimmer cannot push itself out of the water.
		if (mo->waterlevel == 1 && zpush < 0)
			zpush = 0;
		mo->Vel.Z -= zpush;
		move *= mo->pitch.Cos();
	}
	MoveThrust(mo, angle, move);
}

// Side thrust is aimed 90 degrees below the facing angle and never takes the pitch into account.
void P_SideThrust(player_t *player, DAngle angle, double move)
{
	MoveThrust(player->mo, angle - DAngle(90.), move);
}

// Turning and the onground update run before the early return, so they happen every tic, even with
// no move input.
void P_MovePlayer(player_t *player)
{
	APlayerPawn *mo = player->mo;
	const usercmd_t &cmd = player->cmd.ucmd;

	if (player->turnticks != 0)
	{
		player->turnticks--;
		mo->angle += DAngle(MoveTurn180Step);
	}
	else
	{
		// Yaw counts 65536 units per full turn, so 16384 turns 90 degrees.
		mo->angle += DAngle(cmd.yaw * (360. / 65536.));
	}

	// Standing on another actor, being an MBF bouncer, or having the noclip2 cheat all count as
	// being on the ground.
	player->onground = mo->pos.Z <= mo->floorz || (mo->flags2 & MF2_ONMOBJ) || (mo->bounceflags & BOUNCE_MBFBOUNCER) ||
	                   (player->cheats & CHEAT_NOCLIP2);

	if (cmd.forwardmove == 0 && cmd.sidemove == 0)
		return;

	double friction;
	// Friction comes back through the out parameter. At or above ORIG_FRICTION the bob stops
	// following movefactor and uses the fixed 1/32.
	double movefactor = P_GetMoveFactor(mo, &friction);
	double bobfactor = friction < ORIG_FRICTION ? movefactor : MoveIceBobFactor;
	// An airborne pawn with gravity and out of water has both factors scaled by air control.
	// Without the entry that is 1/256, so a movefactor of 1 becomes 0.0039.
	if (!player->onground && !(mo->flags & MF_NOGRAVITY) && mo->waterlevel == 0)
	{
		const double aircontrol = WorldImports.PlayerThink.AirControl != nullptr ? WorldImports.PlayerThink.AirControl() : 0.00390625;
		movefactor *= aircontrol;
		bobfactor *= aircontrol;
	}

	double forward = cmd.forwardmove, side = cmd.sidemove;
	mo->TweakSpeeds(forward, side);
	// TweakSpeeds may change the raw moves first. A Speed of 256 leaves them as they are.
	forward *= mo->Speed / 256.;
	side *= mo->Speed / 256.;
	// A crouchfactor of 0.5 halves the thrust and the bob together.
	if (player->CanCrouch() && player->crouchfactor != 1)
	{
		forward *= player->crouchfactor;
		side *= player->crouchfactor;
		bobfactor *= player->crouchfactor;
	}

	const double forwardmove = forward * movefactor;
	const double sidemove = side * movefactor;
	// The bob is taken from the raw cmd value, not the speed-tweaked one, but it only runs when
	// the scaled move is nonzero.
	if (forwardmove != 0)
	{
		P_Bob(player, mo->angle, cmd.forwardmove * bobfactor / 256., true);
		P_ForwardThrust(player, mo->angle, forwardmove);
	}
	if (sidemove != 0)
	{
		// One angle serves both the bob and the thrust, matching P_SideThrust's angle - 90.
		const DAngle sideangle = mo->angle - DAngle(90.);
		P_Bob(player, sideangle, cmd.sidemove * bobfactor / 256., false);
		MoveThrust(mo, sideangle, sidemove);
	}

	MoveDebugLine(player, forwardmove, sidemove, movefactor, friction);
	// The running animation is not started while predicting.
	if (!(player->cheats & CHEAT_PREDICTING) && (forwardmove != 0 || sidemove != 0))
		mo->PlayRunning();
	// Because of the early return, the camera is only reset to the pawn on a tic with move input.
	if (player->cheats & CHEAT_REVERTCAMERA)
	{
		player->cheats &= ~CHEAT_REVERTCAMERA;
		player->camera = mo;
	}
}

// First derives the bob amplitude from player->Vel, then steps the view-height spring, then places
// viewz and clamps it between floor and ceiling.
void P_CalcHeight(player_t *player)
{
	APlayerPawn *mo = player->mo;
	bool still = false;
	if (player->cheats & CHEAT_NOCLIP2)
	{
		player->bob = 0;
	}
	else if ((mo->flags & MF_NOGRAVITY) && !player->onground)
	{
		player->bob = 0.5;
	}
	else
	{
		// The amplitude is the squared horizontal bob speed times the user's setting, capped at
		// 16. For example, Vel (2, 1) gives 5, and with a setting of 0.25 the amplitude is 1.25.
		player->bob = player->Vel.X * player->Vel.X + player->Vel.Y * player->Vel.Y;
		if (player->bob == 0)
			still = true;
		else
			player->bob = std::min(player->bob * player->userinfo.GetMoveBob(), MoveMaxBob);
	}

	// crouchviewdelta is negative while crouched, so the spring settles at the crouched eye
	// height.
	const double defaultviewheight = mo->ViewHeight + player->crouchviewdelta;
	// With this cheat there is no bob and no spring; the eye is only kept 4 below the ceiling.
	if (player->cheats & CHEAT_NOMOMENTUM)
	{
		player->viewz = std::min(mo->pos.Z + defaultviewheight, mo->ceilingz - 4);
		return;
	}

	// The degrees in this order, as doubles, then the nearest binary angle
	// of the sine table: whole-tic divisions would make every bob 0.
	const int time = UserLevelTime();
	double bob;
	if (still)
		bob = player->health > 0 ? player->userinfo.GetStillBob() * DAngle(time / 120. * 360.).Sin() : 0;
	else
		bob = player->bob * DAngle(time / 20. * 360.).Sin() * (mo->waterlevel > 1 ? 0.25 : 0.5);

	if (player->playerstate == EPlayerState::Live)
	{
		// The spring adds deltaviewheight each tic, stops at the default height, and is held at
		// half of it at most.
		player->viewheight += player->deltaviewheight;
		if (player->viewheight > defaultviewheight)
		{
			player->viewheight = defaultviewheight;
			player->deltaviewheight = 0;
		}
		else if (player->viewheight < defaultviewheight / 2)
		{
			player->viewheight = defaultviewheight / 2;
			// The tiny positive delta keeps the spring rising from the half height. Likewise,
			// -0.25 + 0.25 landing exactly on 0 is bumped up so the recovery does not stop early.
			if (player->deltaviewheight <= 0)
				player->deltaviewheight = 1 / 65536.;
		}
		if (player->deltaviewheight != 0)
		{
			player->deltaviewheight += 0.25;
			if (player->deltaviewheight == 0)
				player->deltaviewheight = 1 / 65536.;
		}
	}

	// While morphed, the eye does not bob.
	if (player->morphTics != 0)
		bob = 0;
	player->viewz = mo->pos.Z + player->viewheight + bob * mo->ViewBob;
	// The floor clip lowers the eye only at or below the floor and not when dead.
	if (mo->Floorclip != 0 && player->playerstate != EPlayerState::Dead && mo->pos.Z <= mo->floorz)
		player->viewz -= mo->Floorclip;
	// The floor clamp runs last, so when floor and ceiling are less than 8 apart, floor + 4 wins.
	if (player->viewz > mo->ceilingz - 4)
		player->viewz = mo->ceilingz - 4;
	if (player->viewz < mo->floorz + 4)
		player->viewz = mo->floorz + 4;
}

// Direction 1 raises the pawn and -1 lowers it. The new height is tested where the pawn stands,
// and Height is restored afterwards, so only crouchfactor and the view values change here. For
// example, 0.5 + 1/12 gives 0.5833 of FullHeight.
void P_CrouchMove(player_t *player, int direction)
{
	APlayerPawn *mo = player->mo;
	const double savedheight = mo->Height;
	const double oldviewheight = player->viewheight;
	const double step = direction * MoveCrouchStep;

	player->crouchdir = int8_t(direction);
	player->crouchfactor += step;

	// Try the new height where the pawn stands; only rising can be blocked.
	mo->Height = mo->FullHeight * player->crouchfactor;
	const bool fits = P_TryMove(mo, mo->pos.XY(), 0);
	mo->Height = savedheight;
	if (!fits && direction == 1)
	{
		player->crouchfactor -= step;
		return;
	}

	// The clamp keeps 0.5 to 1. ViewHeight 41 at 0.5 gives viewheight 20.5 and crouchviewdelta
	// -20.5. The old eye height is passed so fake-floor triggers can fire for the eye's move.
	player->crouchfactor = std::clamp(player->crouchfactor, 0.5, 1.);
	player->viewheight = mo->ViewHeight * player->crouchfactor;
	player->crouchviewdelta = player->viewheight - mo->ViewHeight;
	P_CheckFakeFloorTriggers(mo, mo->pos.Z + oldviewheight, true);
}
