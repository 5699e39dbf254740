// Stopping, pushing and scaling the velocity of actors.

#include <algorithm>
#include <cmath>

#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "actors/actorptrselect.h"
#include "playsim/p_attacks.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// A player's pawn that stops takes its idle pose and drops the player's own
// movement too, unless the move being run is only the client's prediction.
void StopCheck(AActor *actor)
{
	player_t *player = actor->player;
	if (player == nullptr || player->mo != actor || (player->cheats & CHEAT_PREDICTING))
		return;
	player->mo->PlayIdle();
	player->Vel = DVector2(0., 0.);
}

bool Moving(const AActor *actor)
{
	return actor->Vel.X != 0 || actor->Vel.Y != 0 || actor->Vel.Z != 0;
}

} // namespace

// A_Stop()
int AActor_A_Stop(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	self->Vel = DVector3(0., 0., 0.);
	StopCheck(self);
	return 0;
}

// A_ChangeVelocity(double x, double y, double z, int flags, int ptr): flag 1
// turns (x, y) by the actor's angle, flag 2 replaces the velocity.
int AActor_A_ChangeVelocity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(4));
	if (actor == nullptr)
		return 0;
	const int flags = args.Int(3);
	double x = args.Float(0), y = args.Float(1);
	const double z = args.Float(2);
	if (flags & 1)
	{
		const double c = actor->angle.Cos(), s = actor->angle.Sin();
		const double turnedx = x * c - y * s;
		y = x * s + y * c;
		x = turnedx;
	}
	const bool wasmoving = Moving(actor);
	if (flags & 2)
		actor->Vel = DVector3(x, y, z);
	else
		actor->Vel += DVector3(x, y, z);
	if (wasmoving && !Moving(actor))
		StopCheck(actor);
	return 0;
}

// A_ScaleVelocity(double scale, int ptr)
int AActor_A_ScaleVelocity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(1));
	if (actor == nullptr)
		return 0;
	const bool wasmoving = Moving(actor);
	actor->Vel *= args.Float(0);
	if (wasmoving && !Moving(actor))
		StopCheck(actor);
	return 0;
}

// A_Recoil(double xyvel): pushed backwards from the facing.
int AActor_A_Recoil(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const DAngle back = self->angle + DAngle(180.);
	self->Vel.X += args.Float(0) * back.Cos();
	self->Vel.Y += args.Float(0) * back.Sin();
	return 0;
}

namespace
{

// A_SetAngle, A_SetPitch, A_SetRoll(double value, int flags, int ptr):
// flag 2 interpolates a player's view, flag 1 clamps the pitch.
enum
{
	TURN_CLAMP = 1,
	TURN_INTERPOLATE = 2,
};

template<class F>
int SetTurn(VMValue *params, TArray<VMValue> &defaults, int numparams, F set)
{
	FActionArgs args = METHOD_ARGS;
	if (AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(2)))
		set(actor, DAngle(args.Float(0)), args.Int(1));
	return 0;
}

} // namespace

int AActor_A_SetAngle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn(params, defaults, numparams,
	    [](AActor *actor, DAngle value, int flags) { actor->SetAngle(value, (flags & TURN_INTERPOLATE) != 0); });
}

int AActor_A_SetPitch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn(params, defaults, numparams, [](AActor *actor, DAngle value, int flags) {
		actor->SetPitch(value, (flags & TURN_INTERPOLATE) != 0, (flags & TURN_CLAMP) != 0);
	});
}

int AActor_A_SetRoll(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn(params, defaults, numparams,
	    [](AActor *actor, DAngle value, int flags) { actor->SetRoll(value, (flags & TURN_INTERPOLATE) != 0); });
}

namespace
{

enum
{
	FMDF_NOPITCH = 0x1,
	FMDF_INTERPOLATE = 0x2,
	FMDF_NOANGLE = 0x4,
};

// Turns current toward wanted: by at most limit when limit is above 0 and
// the difference is larger, the step lengthened by extra.
DAngle TurnToward(DAngle current, DAngle wanted, double limit, double extra)
{
	const double diff = (wanted - current).Normalized180().Degrees;
	if (limit > 0 && std::fabs(diff) > limit)
		return diff > 0 ? current + DAngle(limit + extra) : current - DAngle(limit + extra);
	return wanted + DAngle(extra);
}

} // namespace

// A_FaceMovementDirection(double offset, double anglelimit,
// double pitchlimit, int flags, int ptr): turns the selected actor's angle
// and pitch toward where it is moving.
int AActor_A_FaceMovementDirection(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret,
    int numret)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mobj = COPY_AAPTR(ActionSelf(params), args.Int(4));
	const int flags = args.Int(3);
	if (mobj == nullptr || (flags & (FMDF_NOPITCH | FMDF_NOANGLE)) == (FMDF_NOPITCH | FMDF_NOANGLE))
		return ActionReturnBool(ret, numret, false);
	const bool interpolate = (flags & FMDF_INTERPOLATE) != 0;
	const DVector2 vel = mobj->Vel.XY();
	if (!(flags & FMDF_NOANGLE) && (vel.X != 0 || vel.Y != 0))
	{
		const DAngle moving = DAngle::FromRadians(std::atan2(vel.Y, vel.X));
		mobj->SetAngle(TurnToward(mobj->angle, moving, args.Float(1), args.Float(0)), interpolate);
	}
	if (!(flags & FMDF_NOPITCH))
	{
		const DAngle moving = -DAngle::FromRadians(std::atan2(mobj->Vel.Z, vel.Length()));
		mobj->SetPitch(TurnToward(mobj->pitch, moving, args.Float(2), 0.), interpolate, false);
	}
	return ActionReturnBool(ret, numret, true);
}

namespace
{

enum
{
	SMF_LOOK = 0x1,         // find a target when there is none
	SMF_PRECISE = 0x2,
	SMF_CURSPEED = 0x4,
};

} // namespace

// A_SeekerMissile(int threshold, int turnmax, int flags, int chance,
// int distance)
int AActor_A_SeekerMissile(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(2);
	if ((flags & SMF_LOOK) && self->tracer == nullptr && int(pr_seekermissile() & 255) < args.Int(3))
		self->tracer = P_RoughMonsterSearch(self, args.Int(4), true, false);
	const int threshold = std::clamp(args.Int(0), 0, 90);
	const int turnmax = std::clamp(args.Int(1), 0, 90);
	if (!P_SeekerMissile(self, threshold, turnmax, (flags & SMF_PRECISE) != 0, (flags & SMF_CURSPEED) != 0) &&
	    (flags & SMF_LOOK))
		self->tracer = nullptr;
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_FaceMovementDirection);
REGISTER_ACTION_NATIVE(AActor, A_SeekerMissile);
REGISTER_ACTION_NATIVE(AActor, A_SetAngle);
REGISTER_ACTION_NATIVE(AActor, A_SetPitch);
REGISTER_ACTION_NATIVE(AActor, A_SetRoll);
REGISTER_ACTION_NATIVE(AActor, A_Stop);
REGISTER_ACTION_NATIVE(AActor, A_ChangeVelocity);
REGISTER_ACTION_NATIVE(AActor, A_ScaleVelocity);
REGISTER_ACTION_NATIVE(AActor, A_Recoil);
