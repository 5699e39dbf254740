// Crushing: what a closing sector does to the actors it squeezes. Corpses
// turn into gibs or a crush state; other actors tell whether they take
// crush damage.

#include "actors/info.h"
#include "actors/sprites.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "gameflow/d_dmflags.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"
#include "video/gi.h"

namespace
{


bool HasFrames(const FState *state)
{
	return state != nullptr && unsigned(state->sprite) < sprites.Size() && sprites[state->sprite].numFrames != 0;
}

// A crushed corpse without gibs lies flat and lets everything pass.
void Flatten(AActor *corpse)
{
	corpse->flags &= ~MF_SOLID;
	corpse->flags3 |= MF3_DONTGIB;
	corpse->Height = 0;
	corpse->radius = 0;
}

// The gib class to spawn, replaced; null when it cannot be shown.
PClassActor *GibClass()
{
	PClass *found = PClass::FindClass("RealGibs");
	if (found == nullptr || !found->InheritsFrom(RUNTIME_CLASS(AActor)))
		return nullptr;
	PClassActor *gibs = static_cast<PClassActor *>(found)->GetReplacement();
	if (gibs == nullptr || !HasFrames(reinterpret_cast<const AActor *>(gibs->DefaultInstance)->SpawnState))
		return nullptr;
	return gibs;
}

// Crushing a corpse; the result for the crusher is always false.
void GrindCorpse(AActor *corpse)
{
	FState *state = corpse->FindState(NAME_Crush);
	if (state == nullptr && gameinfo.dontcrunchcorpses)
	{
		Flatten(corpse);
		return;
	}
	bool generic = false;
	if (state == nullptr && !(corpse->flags & MF_NOBLOOD) && (i_compatflags & COMPATF_CORPSEGIBS) &&
	    corpse->player == nullptr)
	{
		generic = true;
		state = corpse->FindState(NAME_GenericCrush);
		if (!HasFrames(state))
			state = nullptr;
	}
	if (state != nullptr && !(corpse->flags & MF_ICECORPSE))
	{
		if (corpse->flags4 & MF4_BOSSDEATH)
			A_BossDeath(corpse);
		Flatten(corpse);
		corpse->SetState(state);
		if (generic)
		{
			S_Sound(corpse, CHAN_BODY, FSoundID("misc/fallingsplat"), 1, ATTN_IDLE);
			corpse->Translation = corpse->BloodTranslation;
		}
		return;
	}
	if (!(corpse->flags & MF_NOBLOOD))
	{
		if (corpse->flags4 & MF4_BOSSDEATH)
			A_BossDeath(corpse);
		PClassActor *gibclass = GibClass();
		if (gibclass == nullptr)
		{
			Flatten(corpse);
			return;
		}
		AActor *gib = AActor::StaticSpawn(gibclass, corpse->pos, ALLOW_REPLACE);
		if (gib != nullptr)
		{
			gib->RenderStyle = corpse->RenderStyle;
			gib->Alpha = corpse->Alpha;
			gib->Height = 0;
			gib->radius = 0;
			gib->Translation = corpse->BloodTranslation;
		}
		S_Sound(corpse, CHAN_BODY, FSoundID("misc/fallingsplat"), 1, ATTN_IDLE);
	}
	if (corpse->flags & MF_ICECORPSE)
	{
		corpse->tics = 1;
		corpse->Vel = DVector3(0., 0., 0.);
	}
	else if (corpse->player != nullptr)
	{
		// A player's body stays, out of sight and out of the way, since the
		// player still refers to it.
		corpse->flags |= MF_NOCLIP;
		corpse->flags3 |= MF3_DONTGIB;
		corpse->renderflags |= RF_INVISIBLE;
	}
	else
	{
		corpse->Destroy();
	}
}

} // namespace

bool AActor::Grind(bool)
{
	if ((flags & MF_CORPSE) && !(flags3 & MF3_DONTGIB) && health <= 0)
	{
		GrindCorpse(this);
		return false;
	}
	if ((flags6 & MF6_TOUCHY) && ((flags6 & MF6_ARMED) || IsSentient()))
	{
		flags6 &= ~MF6_ARMED;
		P_DamageMobj(this, nullptr, nullptr, health, NAME_Crush, HURT_UNSTOPPABLE);
		return true;
	}
	return (flags & MF_SOLID) && !(flags & MF_NOCLIP) && (flags & MF_SHOOTABLE);
}
