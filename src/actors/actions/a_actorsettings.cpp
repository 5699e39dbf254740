// Further settings of an actor: its friendliness, its size, the tics of
// its state, counting down an argument; and what it may read of the
// console variables and of its player's input.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_map.h"

// A_CopyFriendliness(int ptr_source): never for a player's actor.
int AActor_A_CopyFriendliness(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	if (self->player != nullptr)
		return 0;
	if (AActor *source = COPY_AAPTR(self, args.Int(0)))
		self->CopyFriendliness(source, false, false);
	return 0;
}

// GetCVar(string name): the variable as a number, 0 when the actor may not
// see it.
int AActor_GetCVar(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FBaseCVar *cvar = GetCVar(ActionSelf(params), VMReadString(params, defaults, numparams, 1).GetChars());
	const double value = cvar != nullptr ? cvar->GetGenericRep(CVT_Float).AsFloat : 0.;
	return ActionReturnFloat(ret, numret, value);
}

// GetPlayerInput(int inputnum, int ptr)
int AActor_GetPlayerInput(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mobj = COPY_AAPTR(ActionSelf(params), args.Int(1));
	const int value = mobj != nullptr && mobj->player != nullptr ? P_Thing_CheckInputNum(mobj->player, args.Int(0)) : 0;
	return ActionReturnInt(ret, numret, value);
}

namespace
{

void Resize(AActor *self, double radius, double height)
{
	FLinkContext ctx;
	self->UnlinkFromWorld(&ctx);
	self->radius = radius;
	self->Height = height;
	self->LinkToWorld(&ctx);
}

} // namespace

// A_SetSize(double newradius, double newheight, bool testpos): a negative
// size keeps the current one; with testpos a size that does not fit where
// the actor stands is undone.
int AActor_A_SetSize(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const double oldradius = self->radius, oldheight = self->Height;
	const double radius = args.Float(0) < 0 ? oldradius : args.Float(0);
	const double height = args.Float(1) < 0 ? oldheight : args.Float(1);
	Resize(self, radius, height);
	if (args.Bool(2) && !P_TestMobjLocation(self))
	{
		Resize(self, oldradius, oldheight);
		return ActionReturnBool(ret, numret, false);
	}
	if (self->player != nullptr && self->player->mo == self)
		self->player->mo->FullHeight = height;
	return ActionReturnBool(ret, numret, true);
}

// action A_SetTics(int tics): of the actor's state, or of the weapon layer
// that runs the call.
int AActor_A_SetTics(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	const int tics = args.Int(0);
	FStateParamInfo *info = numparams > 2 ? ActionStateInfo(params) : nullptr;
	if (info == nullptr || info->StateKind == STATE_Actor)
		self->tics = tics;
	else if (info->StateKind == STATE_Psprite && self->player != nullptr)
	{
		if (DPSprite *pspr = self->player->FindPSprite(info->LayerID))
			pspr->Tics = tics;
	}
	return 0;
}

// A_CountdownArg(int argnum, statelabel targstate): once the argument has
// counted down past 0, a missile explodes, a shootable actor dies and
// anything else enters the state (or its death state).
int AActor_A_CountdownArg(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	FState *state = StateLabels.GetState(args.Int(1), static_cast<PClassActor *>(self->GetClass()), false);
	const int argnum = args.Int(0);
	if (argnum < 0 || argnum >= 5)
		return 0;
	const int before = self->args[argnum];
	// Wraps at the lowest value rather than overflowing.
	self->args[argnum] = int(unsigned(before) - 1u);
	if (before != 0)
		return 0;
	if (self->flags & MF_MISSILE)
		P_ExplodeMissile(self, nullptr, nullptr);
	else if (self->flags & MF_SHOOTABLE)
		P_DamageMobj(self, nullptr, nullptr, self->health, NAME_None, HURT_UNSTOPPABLE);
	else
		self->SetState(state != nullptr ? state : self->FindState(NAME_Death));
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_CopyFriendliness);
REGISTER_ACTION_NATIVE(AActor, GetCVar);
REGISTER_ACTION_NATIVE(AActor, GetPlayerInput);
REGISTER_ACTION_NATIVE(AActor, A_SetSize);
REGISTER_ACTION_NATIVE(AActor, A_SetTics);
REGISTER_ACTION_NATIVE(AActor, A_CountdownArg);
