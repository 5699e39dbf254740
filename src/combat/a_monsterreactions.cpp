// The actions monster states call directly: pain, death, gib and active
// sounds, a radius explosion, a monster's rail attack and the health of
// class bosses in cooperative games.

#include "combat/a_monsterreactions.h"
#include "console/g_state.h"
#include "core/cmath.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{

// Actions that monster states run on the calling actor: pain, death, gib and active sounds, a
// radius blast sized by the missile damage, a rail fired at the target, and a one-time health
// boost for class bosses in cooperative games. A player's pain sound is chosen by PlayerPainSound
// from its health and the damage type that hurt it last. Each ACTOR_NATIVE entry at the end passes
// a.Self() to the matching function and returns 0.
FRandom pr_railface("RailFace");

constexpr float ATTN_NONE = 0.f;
// How far P_AimLineAttack searches for something to aim at; the rail itself runs 8192.
constexpr double MonsterRailAimRange = 2048;

// A player's pain by health, with the damage type's own sound first when
// the table has one.
FSoundID PlayerPainSound(player_t *player)
{
	// Health 40 picks "*pain50", health 80 picks "*pain100", and health 24 or less picks
	// "*pain25".
	const char *base = player->health < 25 ? "*pain25" : player->health < 50 ? "*pain50"
	                                                   : player->health < 75 ? "*pain75"
	                                                                         : "*pain100";
	// Lookup order for health 40 and damage type Ice: "*pain50-Ice", then "*pain-Ice", then plain
	// "*pain50"; a sound index of 0 means no such sound was found.
	if (player->LastDamageType != NAME_None)
	{
		FString typed;
		typed.Format("%s-%s", base, player->LastDamageType.GetChars());
		FSoundID sound = S_FindSound(typed.GetChars());
		if (sound.GetIndex() != 0)
			return sound;
		typed.Format("*pain-%s", player->LastDamageType.GetChars());
		sound = S_FindSound(typed.GetChars());
		if (sound.GetIndex() != 0)
			return sound;
	}
	return FSoundID(base);
}

} // namespace

void A_Pain(AActor *self)
{
	// A morphed player cries with its body's own voice.
	if (self->player == nullptr || self->player->morphTics != 0)
	{
		if (self->PainSound.GetIndex() != 0)
			S_Sound(self, CHAN_VOICE, self->PainSound, 1, ATTN_NORM);
		return;
	}
	S_Sound(self, CHAN_VOICE, PlayerPainSound(self->player), 1, ATTN_NORM);
}

void A_Scream(AActor *self)
{
	if (self->DeathSound.GetIndex() != 0)
		S_Sound(self, CHAN_VOICE, self->DeathSound, 1, (self->flags2 & MF2_BOSS) ? ATTN_NONE : ATTN_NORM);
}

void A_XScream(AActor *self)
{
	S_Sound(self, CHAN_VOICE, FSoundID(self->player != nullptr ? "*gibbed" : "misc/gibbed"), 1, ATTN_NORM);
}

void A_ActiveSound(AActor *self)
{
	if (self->ActiveSound.GetIndex() != 0)
		S_Sound(self, CHAN_VOICE, self->ActiveSound, 1, ATTN_NORM);
}

void A_Detonate(AActor *self)
{
	const int damage = self->GetMissileDamage(0, 1);
	// The same value serves as the blast's damage and its reach, and RADF_HURTSOURCE lets the
	// blast hit the actor credited as its source.
	P_RadiusAttack(self, self->target, damage, damage, self->DamageType, RADF_HURTSOURCE);
	P_CheckSplash(self, damage);
}

void A_MonsterRail(AActor *self)
{
	AActor *target = self->target;
	if (target == nullptr)
		return;
	// Aiming overwrites the pitch; the saved one is put back after the rail is fired.
	const DAngle savedpitch = self->pitch;
	if (self->flags & MF_STEALTH)
		self->visdir = 1;
	self->flags &= ~MF_AMBUSH;
	self->angle = self->AngleTo(target);

	FTranslatedLineTarget t;
	self->pitch = P_AimLineAttack(self, self->angle, MonsterRailAimRange, &t, DAngle(60.), 0, target);
	const DVector3 tpos = target->PosRelative(self);
	if (t.linetarget == nullptr)
	{
		// Nothing in the aim: from middle to middle.
		const double xydist = DVector2(tpos.X - self->pos.X, tpos.Y - self->pos.Y).Length();
		const double zdiff = (tpos.Z + target->Height / 2) - (self->pos.Z + self->Height / 2) - self->Floorclip;
		self->pitch = DAngle::FromRadians(-c_atan2(zdiff, xydist));
	}
	// The shot trails a moving target.
	self->angle = DAngle::FromRadians(
	    c_atan2(tpos.Y - target->Vel.Y * 3 - self->pos.Y, tpos.X - target->Vel.X * 3 - self->pos.X));
	// Against a shadowed target the angle gets a random spread, unless the shooter sees invisible
	// actors.
	if ((target->flags & MF_SHADOW) && !(self->flags6 & MF6_SEEINVISIBLE))
		self->angle += DAngle(pr_railface.Random2() * 45. / 256);

	FRailParams p;
	p.source = self;
	p.damage = self->GetMissileDamage(0, 1);
	p.distance = 8192;
	p.sparsity = 1;
	p.trailWander = 1;
	p.spiralOffset = 270;
	P_RailAttack(&p);
	self->pitch = savedpitch;
}

void A_ClassBossHealth(AActor *self)
{
	// special1 marks the boost as done: health 100 becomes 500 on the first call and stays 500 on
	// later ones.
	if (multiplayer && !*deathmatch && self->special1 == 0)
	{
		self->health *= 5;
		self->special1 = 1;
	}
}

// void A_Pain() and the others, without arguments.
ACTOR_NATIVE(A_Pain)
{
	A_Pain(a.Self());
	return 0;
}

ACTOR_NATIVE(A_Scream)
{
	A_Scream(a.Self());
	return 0;
}

ACTOR_NATIVE(A_XScream)
{
	A_XScream(a.Self());
	return 0;
}

ACTOR_NATIVE(A_ActiveSound)
{
	A_ActiveSound(a.Self());
	return 0;
}

ACTOR_NATIVE(A_Detonate)
{
	A_Detonate(a.Self());
	return 0;
}

ACTOR_NATIVE(A_MonsterRail)
{
	A_MonsterRail(a.Self());
	return 0;
}

ACTOR_NATIVE(A_ClassBossHealth)
{
	A_ClassBossHealth(a.Self());
	return 0;
}
