// The actor's state machine: entering states, their durations, the no-delay
// first action, idle and dormant states, and the last steps of a map spawn.

#include "actors/info.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/d_net.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/r_sprites.h"

namespace
{

// The fixed sprites: "----" keeps sprite and frame, "####" keeps the sprite.
constexpr int SPR_FIXED = 1;
constexpr int SPR_NOCHANGE = 2;

// A chain of zero-tic states that never ends would hang the game; data whose
// chains end never comes near this.
constexpr int MaxZeroTicStates = 1000000;

// Names the state by its owner class and its index within that owner's StateArray, or "?" and -1
// when no owner is found; the call to I_Error does not come back.
[[noreturn]] void StuckInZeroTics(AActor *actor, FState *state)
{
	PClassActor *owner = FState::StaticFindStateOwner(state);
	I_Error("Actor of type %s is stuck in an endless zero-tic state loop at %s.%d",
	    actor->GetClass()->TypeIdent.GetChars(), owner != nullptr ? owner->TypeIdent.GetChars() : "?",
	    owner != nullptr ? int(state - owner->StateArray) : -1);
}

// Runs the state's action for the actor; false when the action destroyed
// it. jump receives the state the action named, or null.
bool RunAction(AActor *actor, FState *state, FState *&jump)
{
	// The jump is cleared first so that the caller sees null whenever no action named a state.
	// When CallAction reports false, the actor counts as alive without the destroyed flag being
	// checked.
	FStateParamInfo info = {state, STATE_Actor, 1};
	jump = nullptr;
	if (!state->CallAction(actor, actor, &info, &jump))
		return true;
	return !(actor->ObjFlags & ObjDestroyed);
}

// Either the skill's fast-monsters property or the DF_FAST_MONSTERS bit of dmflags is enough.
bool FastMonstersSkill()
{
	return G_SkillProperty(SKILLP_FastMonsters) != 0 || (dmflags & DF_FAST_MONSTERS) != 0;
}

} // namespace

// MF5_ALWAYSFAST wins over MF5_NEVERFAST. Without either flag, the skill and dmflags decide.
bool AActor::isFast()
{
	if (flags5 & MF5_ALWAYSFAST)
		return true;
	return !(flags5 & MF5_NEVERFAST) && FastMonstersSkill();
}

bool AActor::isSlow()
{
	return G_SkillProperty(SKILLP_SlowMonsters) != 0;
}

// A random 0..TicRange is added to the base, so Tics 4 with TicRange 2 gives 4, 5 or 6. Fast
// halves, rounding up: 5 - (5 >> 1) = 3. Fast is tested first, so a state flagged both fast and
// slow is never doubled when the actor is fast.
int AActor::GetTics(FState *state)
{
	int tics = state->Tics;
	if (state->TicRange != 0)
		tics += int(uint32_t(FState::pr_statetics.GenRand32()) % (uint32_t(state->TicRange) + 1));
	if (isFast() && (state->FlagBits & FState::bFast))
		return tics - (tics >> 1);
	if (isSlow() && (state->FlagBits & FState::bSlow))
		return tics * 2;
	return tics;
}

// Enters newstate, runs its action, and keeps following the action's jump or NextState while the
// tics are 0. It stops at the first state with non-zero tics, and the renderer hears about the
// change only once, after that. False means the actor was destroyed.
bool AActor::SetState(FState *newstate, bool skipactions)
{
	// A predicted move must not change states; the log shows where one did.
	if (debugfile != nullptr && player != nullptr && (player->cheats & CHEAT_PREDICTING))
		fprintf(debugfile, "for pl %td: SetState while predicting!\n", player - players);
	// The previous state's sprite, so the skin logic below can tell whether the chain changed
	// sprites.
	int prevsprite = curstate != nullptr ? curstate->sprite : -1;
	int zeroticstates = 0;
	for (;;)
	{
		if (newstate == nullptr)
		{
			curstate = nullptr;
			Destroy();
			return false;
		}
		if (!(newstate->UseFlags & SUF_ACTOR))
		{
			PClassActor *owner = FState::StaticFindStateOwner(newstate);
			Printf("\x1cGState %s.%d in %s not flagged for use as an actor sprite\n",
			    owner != nullptr ? owner->TypeIdent.GetChars() : "?",
			    owner != nullptr ? int(newstate - owner->StateArray) : -1, GetClass()->TypeIdent.GetChars());
			// curstate is cleared before Destroy, so the destroyed actor points at no state.
			curstate = nullptr;
			Destroy();
			return false;
		}
		// Counts every state entered in this call, jumps included.
		if (++zeroticstates > MaxZeroTicStates)
			StuckInZeroTics(this, newstate);

		curstate = newstate;
		// Tics are set before the action runs, so an action that changes them decides whether the
		// loop stops below.
		tics = GetTics(newstate);
		if (newstate->FlagBits & FState::bFullbright)
			renderflags |= RF_FULLBRIGHT;
		else
			renderflags &= ~RF_FULLBRIGHT;

		const int newsprite = newstate->sprite;
		if (newsprite != SPR_FIXED)
		{
			if (!(newstate->FlagBits & FState::bSameFrame))
				frame = newstate->Frame;
			if (newsprite != SPR_NOCHANGE)
			{
				// A state that uses the spawn state's sprite shows the player's skin sprite
				// instead, unless MF4_NOSKIN is set.
				if ((flags4 & MF4_NOSKIN) || SpawnState == nullptr || newsprite != SpawnState->sprite)
					sprite = newsprite;
				else if (player != nullptr && Skins.Size() > 0)
				{
					unsigned skin = unsigned(player->userinfo.GetSkin());
					// An out-of-range skin index falls back to skin 0.
					sprite = Skins[skin < Skins.Size() ? skin : 0].sprite;
				}
				else if (newsprite != prevsprite)
					sprite = newsprite;
			}
		}

		if (!skipactions)
		{
			FState *jump;
			if (!RunAction(this, newstate, jump))
				return false;
			if (jump != nullptr)
			{
				// A jump discards this state's duration, so the target is entered at once within
				// the same call.
				tics = 0;
				prevsprite = newstate->sprite;
				newstate = jump;
				continue;
			}
		}
		// Negative tics also stop the chain here.
		if (tics != 0)
			break;
		prevsprite = newstate->sprite;
		newstate = newstate->NextState;
	}
	if (Renderer != nullptr)
		Renderer->StateChanged(this);
	return true;
}

bool AActor::SetIdle(bool skipactions)
{
	FState *idle = FindState(NAME_Idle);
	// Falls back to the spawn state when the class has no Idle state.
	return SetState(idle != nullptr ? idle : SpawnState, skipactions);
}

bool AActor::CheckNoDelay()
{
	// The flag is cleared before the action runs, so the no-delay action runs at most once. A
	// dormant actor keeps the flag until it wakes.
	if ((flags7 & MF7_HANDLENODELAY) && !(flags2 & MF2_DORMANT))
	{
		flags7 &= ~MF7_HANDLENODELAY;
		if (curstate != nullptr && (curstate->FlagBits & FState::bNoDelay))
		{
			FState *jump;
			if (!RunAction(this, curstate, jump))
				return false;
			if (jump != nullptr)
				return SetState(jump);
		}
	}
	return true;
}

bool AActor::InStateSequence(FState *newstate, FState *basestate)
{
	if (basestate == nullptr)
		return false;
	// Only states laid out one after another, each NextState being the next array element, form
	// the sequence. With base s, s->NextState == s+1 and (s+1)->NextState == s+5, s+1 is in the
	// sequence but s+2 is not.
	for (FState *state = basestate;; state++)
	{
		if (state == newstate)
			return true;
		if (state->NextState != state + 1)
			return false;
	}
}

void AActor::ConversationAnimation(int animnum)
{
	FState *state = nullptr;
	switch (animnum)
	{
	case 0:
		state = FindState(NAME_Greetings);
		break;
	case 1:
		state = FindState(NAME_Yes);
		break;
	case 2:
		state = FindState(NAME_No);
		break;
	default:
		break;
	}
	// An animnum other than 0..2, or a class without that state, leaves the actor as it is.
	if (state != nullptr)
		SetState(state);
}

void AActor::LevelSpawned()
{
	if (tics > 0 && !(flags4 & MF4_SYNCHRONIZED))
		tics = 1 + (pr_spawnmapthing() & 255) % tics;
	auto *defaults = reinterpret_cast<AActor *>(GetClass()->DefaultInstance);
	// MF_DROPPED survives only when the class defaults carry it too.
	if (defaults == nullptr || !(defaults->flags & MF_DROPPED))
		flags &= ~MF_DROPPED;
	HandleSpawnFlags();
}

void AActor::HandleSpawnFlags()
{
	if (SpawnFlags & 0x8)
		flags |= MF_AMBUSH;
	if (SpawnFlags & 0x10)
		CallDeactivate(nullptr);
	if (SpawnFlags & 0x4000)
		flags4 |= MF4_STANDSTILL;
	if (SpawnFlags & 0x2000)
	{
		if (flags & MF_COUNTKILL)
		{
			// The actor no longer counts as a kill, so the level total drops by one with it.
			flags &= ~MF_COUNTKILL;
			level.total_monsters--;
		}
		flags |= MF_FRIENDLY;
	}
	if (SpawnFlags & 0x800)
	{
		flags |= MF_SHADOW;
		Alpha = 0.25;
		RenderStyle = LegacyRenderStyles[STYLE_Translucent];
	}
	else if (SpawnFlags & 0x1000)
	{
		RenderStyle = LegacyRenderStyles[STYLE_None];
	}
	// The flag test keeps total_secrets from counting the same actor twice.
	if ((SpawnFlags & 0x80000) && !(flags5 & MF5_COUNTSECRET))
	{
		flags5 |= MF5_COUNTSECRET;
		level.total_secrets++;
	}
}

void AActor::BeginPlay()
{
	if (flags2 & MF2_DORMANT)
	{
		// The flag is cleared first because Deactivate skips actors that are already dormant. That
		// way Deactivate sets the flag again and enters the Inactive state.
		flags2 &= ~MF2_DORMANT;
		CallDeactivate(nullptr);
	}
}

void AActor::Activate(AActor *)
{
	if ((flags3 & MF3_ISMONSTER) && (health > 0 || (flags & MF_ICECORPSE)) && (flags2 & MF2_DORMANT))
	{
		flags2 &= ~MF2_DORMANT;
		// Without an Active state, tics 1 lets the current state go on next tic.
		if (FState *active = FindState(NAME_Active))
			SetState(active);
		else
			tics = 1;
	}
}

void AActor::Deactivate(AActor *)
{
	if ((flags3 & MF3_ISMONSTER) && (health > 0 || (flags & MF_ICECORPSE)) && !(flags2 & MF2_DORMANT))
	{
		flags2 |= MF2_DORMANT;
		// Without an Inactive state, tics -1 holds the actor in its current state.
		if (FState *inactive = FindState(NAME_Inactive))
			SetState(inactive);
		else
			tics = -1;
	}
}
