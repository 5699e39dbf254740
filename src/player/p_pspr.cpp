// Weapon sprite layers: the list of a player, state changes and the per-tic
// countdown, and the layer part of savegames.

#include "player/p_pspr.h"

#include "actors/info.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "core/stats.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/vmfunction.h"

// How fast the tic counts of bCVarFast layers run: 0 normal, 1 one tic a
// state, 2 as 1 but weapon states without an action take none, 3 a state of
// no tics takes none and any other one tic.
CVAR(Int, sv_fastweapons, 0, CVF_SERVERINFO)

IMPLEMENT_CLASS(DPSprite, false, true)

IMPLEMENT_POINTERS_START(DPSprite)
IMPLEMENT_POINTER(Caller)
IMPLEMENT_POINTER(Next)
IMPLEMENT_POINTERS_END

namespace
{

// The fixed sprites: "----" keeps sprite and frame, "####" keeps the sprite.
constexpr int SPR_FIXED = 1;
constexpr int SPR_NOCHANGE = 2;

// The bits of WeaponState that survive a new weapon state.
constexpr uint16_t WeaponStateKept = 0xF090;

// A chain of zero-tic states that never ends would hang the game; data whose
// chains end never comes near this.
constexpr int MaxZeroTicStates = 1000000;

// Matches by name up the parent chain, so any class descending from one named Weapon counts.
bool IsWeaponClass(const PClass *cls)
{
	for (; cls != nullptr; cls = cls->Parent)
	{
		if (cls->TypeIdent == FName("Weapon"))
			return true;
	}
	return false;
}

bool IsWeapon(const AActor *actor)
{
	return actor != nullptr && IsWeaponClass(actor->GetClass());
}

struct FStatePlace
{
	const char *ClassName;
	int Index;
};

// Gives the class owning the state and the state's index in that class's state array, or None and
// 0 when no owner is found. The messages below print both.
FStatePlace PlaceOf(const FState *state)
{
	PClassActor *owner = FState::StaticFindStateOwner(state);
	if (owner == nullptr)
		return {"None", 0};
	return {owner->TypeIdent.GetChars(), int(state - owner->StateArray)};
}

} // namespace

// Keeps the owner's list in ascending ID order. With IDs -1, 1 and 5, a new layer 1 goes between
// -1 and the old 1, which the check below then destroys. Weapon and pawn callers get the usual
// weapon flags.
DPSprite::DPSprite(player_t *owner, AActor *caller, int id) : Caller(caller), Owner(owner), ID(id)
{
	// Before the first layer whose ID is at least this one's.
	DPSprite *prev = nullptr;
	DPSprite *next = owner->psprites;
	while (next != nullptr && next->ID < id)
	{
		prev = next;
		next = next->Next;
	}
	Next = next;
	GC::WriteBarrier(this, next);
	if (prev == nullptr)
		owner->psprites = this;
	else
	{
		prev->Next = this;
		GC::WriteBarrier(prev, this);
	}

	if (next != nullptr && next->ID == id && id != 0)
		next->Destroy();

	if (caller != nullptr && (IsWeapon(caller) || caller->IsKindOf(RUNTIME_CLASS(APlayerPawn))))
		Flags = PSPF_ADDWEAPON | PSPF_ADDBOB | PSPF_POWDOUBLE | PSPF_CVARFAST;
}

void DPSprite::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "next", Next, static_cast<TGCPtr<DPSprite> *>(nullptr));
	::Serialize(arc, "caller", Caller, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "owner", Owner, static_cast<player_t **>(nullptr));
	::Serialize(arc, "flags", Flags, static_cast<int *>(nullptr));
	::Serialize(arc, "state", CurState, static_cast<FState **>(nullptr));
	::Serialize(arc, "tics", Tics, static_cast<int *>(nullptr));
	arc.Sprite("sprite", Sprite, nullptr);
	::Serialize(arc, "frame", Frame, static_cast<int *>(nullptr));
	::Serialize(arc, "id", ID, static_cast<int *>(nullptr));
	::Serialize(arc, "x", x, static_cast<double *>(nullptr));
	::Serialize(arc, "y", y, static_cast<double *>(nullptr));
	::Serialize(arc, "oldx", oldx, static_cast<double *>(nullptr));
	::Serialize(arc, "oldy", oldy, static_cast<double *>(nullptr));
}

// Splices the layer out of its owner's list, either at the head or after its predecessor. With an
// empty list, as DestroyPSprites leaves it, nothing is walked.
void DPSprite::OnDestroy()
{
	if (Owner != nullptr && Owner->psprites.ForceGet() != nullptr)
	{
		if (Owner->psprites.ForceGet() == this)
			Owner->psprites = Next.ForceGet();
		else
		{
			for (DPSprite *prev = Owner->psprites.ForceGet(); prev != nullptr; prev = prev->Next.ForceGet())
			{
				if (prev->Next.ForceGet() == this)
				{
					prev->Next = Next.ForceGet();
					break;
				}
			}
		}
	}
	Super::OnDestroy();
}

// Reports the state by class and index, then clears the state and destroys the layer, so SetState
// returns at once after it.
void DPSprite::RejectState(FState *state, const char *message)
{
	FStatePlace place = PlaceOf(state);
	Printf(message, place.ClassName, place.Index);
	CurState = nullptr;
	Destroy();
}

// Adds a random 0 to TicRange to the base tics, drawing from pr_statetics on each call. Tics 4
// with TicRange 2 gives 4, 5 or 6.
int DPSprite::StateTics(FState *state) const
{
	int tics = state->Tics;
	if (state->TicRange != 0)
		tics += int(uint32_t(FState::pr_statetics.GenRand32()) % (uint32_t(state->TicRange) + 1));
	return tics;
}

// Follows every zero-tic state from newstate on in one call, running each action, and returns at
// the first state whose tics are not zero. A count of -1 counts as not zero, and Tick never counts
// it down. A chain that runs out of states, or an action that clears CurState, destroys the layer.
void DPSprite::SetState(FState *newstate, bool pending)
{
	if (ID == LAYER_WEAPON && Owner != nullptr)
		Owner->WeaponState &= WeaponStateKept;

	processPending = pending;

	int entered = 0;
	while (newstate != nullptr)
	{
		if (++entered > MaxZeroTicStates)
		{
			FStatePlace place = PlaceOf(newstate);
			I_Error("Weapon layer %d is stuck in an endless zero-tic state loop at %s.%d", ID, place.ClassName,
			    place.Index);
		}
		if (!(newstate->UseFlags & (SUF_OVERLAY | SUF_WEAPON)))
		{
			RejectState(newstate, "\034GState %s.%d not flagged for use in overlays or weapons\n");
			return;
		}
		if (!(newstate->UseFlags & SUF_WEAPON) && IsWeapon(Caller))
		{
			RejectState(newstate, "\034GState %s.%d not flagged for use in weapons\n");
			return;
		}

		CurState = newstate;
		if (newstate->sprite != SPR_FIXED)
		{
			if (!(newstate->FlagBits & FState::bSameFrame))
				Frame = newstate->Frame;
			if (newstate->sprite != SPR_NOCHANGE)
				Sprite = newstate->sprite;
		}

		Tics = StateTics(newstate);
		// Setting 2 applies only on the weapon layer, so other layers fall to the last branch and
		// get 1 tic. Under 3 the tics are drawn again, which takes one more random number.
		if ((Flags & PSPF_CVARFAST) && sv_fastweapons != 0)
		{
			if (sv_fastweapons == 2 && ID == LAYER_WEAPON)
				Tics = newstate->Action != nullptr ? 1 : 0;
			else if (sv_fastweapons == 3)
				Tics = StateTics(newstate) != 0 ? 1 : 0;
			else
				Tics = 1;
		}

		if (ID != LAYER_FLASH)
		{
			// A nonzero Misc1 or Misc2 sets both the offset and its old copy, leaving no
			// difference between them. Zero keeps the offset, and the flash layer is never moved
			// here.
			if (newstate->Misc1 != 0)
				x = oldx = newstate->Misc1;
			if (newstate->Misc2 != 0)
				y = oldy = newstate->Misc2;
		}

		if (Owner != nullptr && Owner->mo != nullptr)
		{
			// The action is taken off the shared state itself, so every later entry into that
			// state runs no action.
			if (newstate->Action != nullptr && newstate->Action->Unsafe)
			{
				FStatePlace place = PlaceOf(newstate);
				Printf("\034GUnsafe state call in state %s.%d to %s which accesses user variables. The action "
				       "function has been removed from this state\n",
				    place.ClassName, place.Index, newstate->Action->PrintableName.GetChars());
				newstate->Action = nullptr;
			}
			FStateParamInfo info = {newstate, STATE_Psprite, ID};
			FState *jump = nullptr;
			if (newstate->CallAction(Owner->mo, Caller, &info, &jump))
			{
				// An action may destroy the layer, and then nothing of it may be touched. A jump
				// target is entered with no tics of this state spent.
				if (ObjFlags & ObjDestroyed)
					return;
				if (jump != nullptr)
				{
					Tics = 0;
					newstate = jump;
					continue;
				}
				if (CurState == nullptr)
					break;
			}
		}

		// A state with tics ends the call, while one of zero tics passes straight to its successor
		// in the loop.
		newstate = CurState->NextState;
		if (Tics != 0)
			return;
	}
	Destroy();
}

// Counts down only while processPending is set, by NewTick or SetState, and a count of -1 stays.
// With the double-firing power the count falls by two unless it reaches 0 first: 3 goes to 1, and
// 1 goes to 0. At 0 the next state is entered.
void DPSprite::Tick()
{
	if (!processPending)
		return;
	if (Tics == -1)
		return;
	Tics--;
	if ((Flags & PSPF_POWDOUBLE) && Tics != 0 && Owner != nullptr && Owner->mo != nullptr &&
	    Owner->mo->FindInventory(FName("PowerDoubleFiringSpeed"), true) != nullptr)
	{
		Tics--;
	}
	if (Tics == 0)
		SetState(CurState != nullptr ? CurState->NextState : nullptr);
}

// Starts a frame for every layer of every player in game: each layer may count down again, and its
// current offset is saved as the old one.
void DPSprite::NewTick()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		for (DPSprite *pspr = players[i].psprites; pspr != nullptr; pspr = pspr->Next)
		{
			pspr->processPending = true;
			pspr->oldx = pspr->x;
			pspr->oldy = pspr->y;
		}
	}
}

void P_SetPsprite(player_t *player, PSPLayers id, FState *state, bool pending)
{
	if (player == nullptr)
		return;
	DPSprite *pspr = player->GetPSprite(id);
	// No caller for the layer: nothing to run its states for.
	if (pspr != nullptr)
		pspr->SetState(state, pending);
}

DPSprite *player_t::FindPSprite(int layer)
{
	if (layer == 0)
		return nullptr;
	for (DPSprite *pspr = psprites; pspr != nullptr; pspr = pspr->Next)
	{
		if (pspr->ID == layer)
			return pspr;
	}
	return nullptr;
}

// Picks the caller by layer: the pawn, the PowerTargeter item for the three targeter layers, or
// else the ready weapon. A changed caller resets the flags, leaving targeters without
// PSPF_ADDWEAPON and PSPF_ADDBOB, and restarts the pawn layer with no state at y 32.
DPSprite *player_t::GetPSprite(PSPLayers layer)
{
	AActor *newcaller = nullptr;
	bool targeter = false;
	switch (layer)
	{
	case LAYER_PAWN:
		newcaller = mo;
		break;
	case LAYER_TARGETER1:
	case LAYER_TARGETER2:
	case LAYER_TARGETER3:
		targeter = true;
		newcaller = mo != nullptr ? mo->FindInventory(FName("PowerTargeter"), true) : nullptr;
		break;
	default:
		newcaller = ReadyWeapon;
		break;
	}

	DPSprite *pspr = FindPSprite(layer);
	if (pspr == nullptr)
	{
		// A layer runs its caller's states: without one there is nothing
		// to make.
		if (newcaller == nullptr)
			return nullptr;
		pspr = new DPSprite(this, newcaller, layer);
		// A new layer always counts as a new caller.
		pspr->Caller = nullptr;
	}

	AActor *oldcaller = pspr->Caller;
	pspr->Caller = newcaller;
	if (newcaller != oldcaller)
	{
		pspr->Flags = targeter ? (PSPF_POWDOUBLE | PSPF_CVARFAST)
		                       : (PSPF_ADDWEAPON | PSPF_ADDBOB | PSPF_POWDOUBLE | PSPF_CVARFAST);
		if (layer == LAYER_PAWN)
		{
			pspr->CurState = nullptr;
			pspr->y = 32.0;
		}
		pspr->firstTic = true;
	}
	return pspr;
}

void player_t::TickPSprites()
{
	// A layer is destroyed when its caller is gone, is an item the pawn no longer owns, or is a
	// weapon other than the ready one. Every other layer counts down, and the weapon ticks only
	// after all layers.
	for (DPSprite *pspr = psprites; pspr != nullptr; pspr = pspr->Next.ForceGet())
	{
		AActor *caller = pspr->Caller;
		bool gone = caller == nullptr;
		if (!gone && caller->IsKindOf(RUNTIME_CLASS(AInventory)))
			gone = static_cast<AInventory *>(caller)->Owner != mo;
		if (!gone && IsWeapon(caller))
			gone = caller != ReadyWeapon;
		if (gone)
			pspr->Destroy();
		else
			pspr->Tick();
	}
	P_TickWeapon(this);
}

void player_t::DestroyPSprites()
{
	// The head is cleared before destroying, so each OnDestroy sees an empty list and skips its
	// unlinking walk. Layers already destroyed are only cut loose.
	DPSprite *pspr = psprites.ForceGet();
	psprites = nullptr;
	while (pspr != nullptr)
	{
		DPSprite *next = pspr->Next.ForceGet();
		pspr->Next = nullptr;
		if (!(pspr->ObjFlags & ObjDestroyed))
			pspr->Destroy();
		pspr = next;
	}
}

namespace
{

// Backs the psprites stat: for each player in game, one line of layer IDs in list order, such as
// player 0 with layers -1 and 1.
class Stat_psprites : public FStat
{
public:
	Stat_psprites() : FStat("psprites") {}

	FString GetStats() override
	{
		FString out;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			out.AppendFormat("[psprites] player: %d | layers: ", i);
			for (DPSprite *pspr = players[i].psprites; pspr != nullptr; pspr = pspr->Next)
				out.AppendFormat("%d, ", pspr->ID);
			out += "\n";
		}
		return out;
	}
} StatPsprites;

} // namespace
