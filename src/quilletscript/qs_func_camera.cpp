// The camera built-ins: a script shows the trigger's player the level
// from an actor, moves and turns that actor, and gives the view back.

#include <cstdint>

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "quilletscript/qs_parser.h"
#include "swrenderer/view/r_pastviewer.h"

namespace
{

// How high over the floor a camera's eye stands by default.
constexpr double LegacyCameraHeight = 41.;
// The size of a camera on the move, too small to be stopped.
constexpr double LegacyCameraSize = 1. / 8192.;

// The player whose view the trigger's cameras change: the trigger's own, or
// the first player's for a trigger that is no player.
player_t &CameraPlayer(AActor *trigger)
{
	return trigger->player != nullptr ? *trigger->player : players[0];
}

// The signed difference of two angles through a 32-bit binary angle, in
// degrees from -180 to 180.
double SignedDifference(uint32_t to, uint32_t from)
{
	return int32_t(to - from) * (360. / 4294967296.);
}

} // namespace

void FParser::SF_SetCamera()
{
	CheckArgs(1);
	AActor *trigger = Script->trigger;
	if (trigger == nullptr)
		return;
	AActor *camera = actorvalue(ArgValues[0]);
	if (camera == nullptr)
		script_error("invalid location object for camera\n");
	// clearcamera puts these back.
	camera->specialf1 = camera->angle.Degrees;
	camera->specialf2 = camera->pos.Z;
	const DAngle angle = ArgCount > 1 ? DAngle(floatvalue(ArgValues[1])) : camera->angle;
	const double z = ArgCount > 2 ? floatvalue(ArgValues[2])
	                              : camera->Sector->floorplane.ZatPoint(camera->pos.X, camera->pos.Y) +
	                                    LegacyCameraHeight;
	camera->SetOrigin(camera->pos.X, camera->pos.Y, z, false);
	camera->angle = angle;
	double pitch = 0.;
	if (ArgCount > 3)
	{
		const double asked = floatvalue(ArgValues[3]);
		pitch = asked <= -50. ? -31.25 : asked >= 50. ? 31.25 : asked * 0.625;
	}
	camera->pitch = DAngle(pitch);
	CameraPlayer(trigger).camera = camera;
	R_ResetViewInterpolation();
}

void FParser::SF_ClearCamera()
{
	AActor *trigger = Script->trigger;
	if (trigger == nullptr)
		return;
	player_t &player = CameraPlayer(trigger);
	if (player.camera.ForceGet() == nullptr)
		return;
	AActor *camera = player.camera;
	if (camera == nullptr)
	{
		player.camera = nullptr;
		return;
	}
	// The player's own view was never moved by a script: nothing to put
	// back.
	if (camera == player.mo)
		return;
	player.camera = player.mo;
	camera->angle = DAngle(camera->specialf1);
	camera->SetOrigin(camera->pos.X, camera->pos.Y, camera->specialf2, false);
}

void FParser::SF_MoveCamera()
{
	CheckArgs(6);
	AActor *camera = actorvalue(ArgValues[0]);
	AActor *target = actorvalue(ArgValues[1]);
	if (camera == nullptr || target == nullptr)
		script_error("invalid target for camera\n");
	const double targetheight = floatvalue(ArgValues[2]);
	const double movespeed = floatvalue(ArgValues[3]);
	const uint32_t targetbam = DAngle(floatvalue(ArgValues[4])).BAMs();
	const double anglespeed = floatvalue(ArgValues[5]);

	camera->radius = LegacyCameraSize;
	camera->Height = LegacyCameraSize;

	const DVector3 goal(target->pos.X, target->pos.Y, targetheight);
	bool finished = true;
	double distance = 0.;
	if (camera->pos != goal)
	{
		const DVector3 way = goal - camera->pos;
		distance = way.Length();
		if (movespeed < distance)
		{
			camera->SetOrigin(camera->pos + way * (movespeed / distance), true);
			finished = false;
		}
		else
			camera->SetOrigin(goal, true);
	}
	int result = finished ? 0 : 1;

	const DAngle targetangle = DAngle::FromBAM(targetbam);
	const uint32_t currentbam = camera->angle.BAMs();
	if (targetbam != currentbam)
	{
		const double delta = SignedDifference(targetbam, currentbam);
		DAngle newangle;
		if (anglespeed == 0. && movespeed > 0.)
		{
			// Turning in step with the move.
			result = 0;
			if (!finished)
			{
				result = 1;
				newangle = camera->angle + DAngle(delta * movespeed / distance);
			}
			else
				newangle = targetangle;
		}
		else
		{
			const DAngle step =
			    DAngle::FromBAM((delta > 0 ? camera->angle + DAngle(anglespeed) : camera->angle - DAngle(anglespeed))
			                        .BAMs());
			const double remaining = SignedDifference(targetbam, step.BAMs());
			if (remaining != 0. && (remaining > 0.) == (delta > 0.))
			{
				newangle = step;
				result = 1;
			}
			else
				newangle = targetangle;
		}
		camera->SetAngle(newangle, false);
	}
	ReturnValue.SetInt(result);
}
