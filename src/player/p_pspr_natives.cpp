// What scripts reach of the weapon sprite layers: the overlay actions of
// actors, the layer lookups of a player and a layer's state change.

#include <climits>

#include "actors/actions/actionargs.h"
#include "actors/actionparams.h"
#include "actors/info.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// The highest ID A_ClearOverlays with safety clears; the targeters lie above.
constexpr int LastUnsafeLayer = 2147483644;

// The calling layer's information, when an actor with a player runs the
// call from a layer.
FStateParamInfo *LayerCall(AActor *self, VMValue *params, int numparams)
{
	// Only a call with more than two parameters has its state information read; fewer means there
	// is no calling layer. STATE_Psprite marks a state run by a weapon sprite layer rather than by
	// the actor itself.
	if (self == nullptr || self->player == nullptr || numparams <= 2)
		return nullptr;
	FStateParamInfo *info = ActionStateInfo(params);
	return info != nullptr && info->StateKind == STATE_Psprite ? info : nullptr;
}

// When both keep flags are set, no axis changes, so the call returns before any lookup. A dead
// player's layers keep their offsets, and a missing layer is never created here.
void OffsetLayer(AActor *self, int layer, double x, double y, int flags)
{
	if ((flags & OVOF_KEEPX) && (flags & OVOF_KEEPY))
		return;
	if (self == nullptr || self->player == nullptr || self->player->playerstate == EPlayerState::Dead)
		return;
	DPSprite *pspr = self->player->FindPSprite(layer);
	if (pspr == nullptr)
		return;
	if (!(flags & OVOF_KEEPX))
	{
		// With OVOF_ADD the value is relative: x 5 on a layer at 10 gives 15, and without it gives
		// 5. Unless OVOF_INTERPOLATE is set, oldx follows, so the renderer draws the new spot at
		// once instead of sliding to it across the tic.
		pspr->x = (flags & OVOF_ADD) ? pspr->x + x : x;
		if (!(flags & OVOF_INTERPOLATE))
			pspr->oldx = pspr->x;
	}
	if (!(flags & OVOF_KEEPY))
	{
		pspr->y = (flags & OVOF_ADD) ? pspr->y + y : y;
		if (!(flags & OVOF_INTERPOLATE))
			pspr->oldy = pspr->y;
	}
}

// For PlayerInfo methods, the first parameter is the PlayerInfo itself.
player_t *PsprPlayer(VMValue *params)
{
	return static_cast<player_t *>(params[0].a);
}

} // namespace

// action A_Overlay(int layer, statelabel start, bool nooverride)
int AActor_A_Overlay(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The self actor's player gets the layer, and the invoker becomes its caller, whose states run
	// and whose actions it invokes.
	AActor *self = ActionSelf(params);
	AActor *invoker = ActionInvoker(params);
	FActionArgs args = ACTION_ARGS;
	const int layer = args.Int(0);
	const bool nooverride = args.Bool(2);
	player_t *player = self->player;
	// With nooverride, an existing layer of that ID makes the call return false without reading
	// the state. Layer 0 skips this check because ID 0 is never found.
	if (player == nullptr || (nooverride && layer != 0 && player->FindPSprite(layer) != nullptr))
		return ActionReturnBool(rets, numrets, false);
	FState *state = ActionReadState(params, defaults, numparams, ActionArg(1));
	// The constructor links the layer by ID and replaces any layer already holding the same
	// non-zero ID.
	auto *pspr = new DPSprite(player, invoker, layer);
	pspr->SetState(state);
	return ActionReturnBool(rets, numrets, true);
}

// A_ClearOverlays(int start, int stop, bool safety): how many were cleared.
int AActor_A_ClearOverlays(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	int start = args.Int(0);
	int stop = args.Int(1);
	const bool safety = args.Bool(2);
	if (self->player == nullptr)
		return ActionReturnInt(rets, numrets, 0);
	// 0, 0 means every ID. With safety the range stops at LastUnsafeLayer, so the three targeter
	// layers survive.
	if (start == 0 && stop == 0)
	{
		start = INT_MIN;
		stop = safety ? LastUnsafeLayer : INT_MAX;
	}
	int count = 0;
	DPSprite *pspr = self->player->psprites;
	while (pspr != nullptr)
	{
		const int id = pspr->ID;
		// Next is taken before SetState, because clearing may end this layer.
		DPSprite *next = pspr->Next.ForceGet();
		// The list is ordered by ID, so once an ID passes stop, no later layer can qualify. For
		// example, with start 2, stop 10 and layers -1, 1, 5, 1000: -1 and 1 lie below start, 5 is
		// cleared, and 1000 ends the walk, so the count is 1.
		if (id > stop || (safety && id > LastUnsafeLayer))
			break;
		// ID 0 is never cleared. Safety also spares the pawn, weapon and flash layers even inside
		// the range.
		const bool skipped = id == 0 || id < start ||
		                     (safety && (id == LAYER_PAWN || id == LAYER_WEAPON || id == LAYER_FLASH));
		if (!skipped)
		{
			pspr->SetState(nullptr);
			count++;
		}
		pspr = next;
	}
	return ActionReturnInt(rets, numrets, count);
}

// action A_OverlayOffset(int layer, double wx, double wy, int flags): layer 0
// is the calling layer; outside a layer it names none.
int AActor_A_OverlayOffset(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	int layer = args.Int(0);
	if (layer == 0)
	{
		FStateParamInfo *info = LayerCall(self, params, numparams);
		if (info == nullptr)
			return 0;
		// LayerID names the layer whose state is running this call.
		layer = info->LayerID;
	}
	OffsetLayer(self, layer, args.Float(1), args.Float(2), args.Int(3));
	return 0;
}

// A_WeaponOffset(double wx, double wy, int flags)
int AActor_A_WeaponOffset(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	// No state information is read here, so the weapon layer is always the target, whichever layer
	// calls.
	OffsetLayer(self, LAYER_WEAPON, args.Float(0), args.Float(1), args.Int(2));
	return 0;
}

// action A_OverlayFlags(int layer, int flags, bool set)
int AActor_A_OverlayFlags(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	// Unlike A_OverlayOffset, this needs a layer call even when a non-zero layer is given.
	FStateParamInfo *info = LayerCall(self, params, numparams);
	if (info == nullptr)
		return 0;
	const int layer = args.Int(0) != 0 ? args.Int(0) : info->LayerID;
	DPSprite *pspr = self->player->FindPSprite(layer);
	if (pspr == nullptr)
		return 0;
	// Only the given bits change. For example, flags 0x42 (PSPF_FLIP | PSPF_ADDBOB) with set true
	// ORs both in; with set false it clears just those two and keeps the rest.
	if (args.Bool(2))
		pspr->Flags |= args.Int(1);
	else
		pspr->Flags &= ~args.Int(1);
	return 0;
}

namespace
{

// The layer that OverlayX and OverlayY read, or null.
DPSprite *OverlayOf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	AActor *self = ActionSelf(params);
	FStateParamInfo *info = LayerCall(self, params, numparams);
	if (info == nullptr)
		return nullptr;
	FActionArgs args = ACTION_ARGS;
	// The same rule as A_OverlayFlags applies: layer 0 means the calling layer, and a call outside
	// a layer yields null.
	const int layer = args.Int(0) != 0 ? args.Int(0) : info->LayerID;
	return self->player->FindPSprite(layer);
}

} // namespace

// action OverlayX(int layer), OverlayY(int layer), OverlayID()
int AActor_OverlayX(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	DPSprite *pspr = OverlayOf(params, defaults, numparams);
	// A missing layer, or a call from outside a layer, reads as 0.
	return ActionReturnFloat(rets, numrets, pspr != nullptr ? pspr->x : 0.);
}

int AActor_OverlayY(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	DPSprite *pspr = OverlayOf(params, defaults, numparams);
	return ActionReturnFloat(rets, numrets, pspr != nullptr ? pspr->y : 0.);
}

int AActor_OverlayID(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	FStateParamInfo *info = LayerCall(ActionSelf(params), params, numparams);
	// Outside a layer this returns 0, an ID no layer ever has.
	return ActionReturnInt(rets, numrets, info != nullptr ? info->LayerID : 0);
}

// PlayerInfo.FindPSprite(int id), GetPSprite(int id): a layer or null.
int _PlayerInfo_FindPSprite(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	DPSprite *pspr = PsprPlayer(params)->FindPSprite(VMReadInt(params, defaults, numparams, 1));
	// A result is written only when the caller asked for one, and the count of results written is
	// returned.
	if (numrets > 0)
		rets[0].SetObject(pspr);
	return numrets > 0 ? 1 : 0;
}

int _PlayerInfo_GetPSprite(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Any int is cast to PSPLayers, so IDs with no named enumerator pass through as they are.
	DPSprite *pspr = PsprPlayer(params)->GetPSprite(PSPLayers(VMReadInt(params, defaults, numparams, 1)));
	if (numrets > 0)
		rets[0].SetObject(pspr);
	return numrets > 0 ? 1 : 0;
}

// PlayerInfo.SetPSprite(int id, State state, bool pending)
int _PlayerInfo_SetPSprite(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *state = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 2));
	// A non-zero third argument means pending.
	P_SetPsprite(PsprPlayer(params), PSPLayers(VMReadInt(params, defaults, numparams, 1)), state,
	    VMReadInt(params, defaults, numparams, 3) != 0);
	return 0;
}

// PSprite.SetState(State newstate, bool pending)
int DPSprite_SetState(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// A null self is rejected by the read.
	auto *self = VMReadObjectNotNull<DPSprite>(params, defaults, numparams, 0, "self");
	auto *state = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 1));
	self->SetState(state, VMReadInt(params, defaults, numparams, 2) != 0);
	return 0;
}

// Each registration binds one native function to its script class and name.
REGISTER_ACTION_NATIVE(AActor, A_Overlay);
REGISTER_ACTION_NATIVE(AActor, A_ClearOverlays);
REGISTER_ACTION_NATIVE(AActor, A_OverlayOffset);
REGISTER_ACTION_NATIVE(AActor, A_WeaponOffset);
REGISTER_ACTION_NATIVE(AActor, A_OverlayFlags);
REGISTER_ACTION_NATIVE(AActor, OverlayX);
REGISTER_ACTION_NATIVE(AActor, OverlayY);
REGISTER_ACTION_NATIVE(AActor, OverlayID);
REGISTER_ACTION_NATIVE(_PlayerInfo, FindPSprite);
REGISTER_ACTION_NATIVE(_PlayerInfo, GetPSprite);
REGISTER_ACTION_NATIVE(_PlayerInfo, SetPSprite);
REGISTER_ACTION_NATIVE(DPSprite, SetState);

// The layer's fields as the script class PSprite shows them.
DEFINE_FIELD_RECORD(DPSprite, DPSprite, x, x, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, y, y, 0);
// oldx and oldy are the offsets kept from the last tic. A script that changes x or y without them
// gets an interpolated move.
DEFINE_FIELD_RECORD(DPSprite, DPSprite, oldx, oldx, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, oldy, oldy, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, firstTic, firstTic, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Tics, Tics, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Caller, Caller, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Next, Next, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Owner, Owner, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, CurState, CurState, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Sprite, Sprite, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, Frame, Frame, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, ID, ID, 0);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, processPending, processPending, 0);
// These fields each expose a single PSPF_ bit of Flags as a bool.
DEFINE_FIELD_RECORD(DPSprite, DPSprite, bAddWeapon, Flags, PSPF_ADDWEAPON);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, bAddBob, Flags, PSPF_ADDBOB);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, bPowDouble, Flags, PSPF_POWDOUBLE);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, bCVarFast, Flags, PSPF_CVARFAST);
DEFINE_FIELD_RECORD(DPSprite, DPSprite, bFlip, Flags, PSPF_FLIP);
