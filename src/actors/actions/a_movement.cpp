// Stopping, pushing and scaling the velocity of actors.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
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

// A_SetAngle, A_SetPitch, A_SetRoll(double value, int flags, int ptr)
template<void (AActor::*Set)(DAngle, int)>
int SetTurn(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	FActionArgs args = METHOD_ARGS;
	if (AActor *actor = COPY_AAPTR(ActionSelf(params), args.Int(2)))
		(actor->*Set)(DAngle(args.Float(0)), args.Int(1));
	return 0;
}

} // namespace

int AActor_A_SetAngle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn<&AActor::SetAngle>(params, defaults, numparams);
}

int AActor_A_SetPitch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn<&AActor::SetPitch>(params, defaults, numparams);
}

int AActor_A_SetRoll(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	return SetTurn<&AActor::SetRoll>(params, defaults, numparams);
}

REGISTER_ACTION_NATIVE(AActor, A_SetAngle);
REGISTER_ACTION_NATIVE(AActor, A_SetPitch);
REGISTER_ACTION_NATIVE(AActor, A_SetRoll);
REGISTER_ACTION_NATIVE(AActor, A_Stop);
REGISTER_ACTION_NATIVE(AActor, A_ChangeVelocity);
REGISTER_ACTION_NATIVE(AActor, A_ScaleVelocity);
REGISTER_ACTION_NATIVE(AActor, A_Recoil);
