// Blood that actors shed when they are hurt: the blood actor of a hit, the
// splatters of melee and axe hits and the blood a ripping missile leaves,
// each with its particle spray.

#include "playsim/p_blood.h"

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "combat/p_effects.h"
#include "core/m_random.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "video/gi.h"

EXTERN_CVAR(Int, cl_bloodtype)

namespace
{

// Up-down modes of a spray: 2 keeps blood above the point, 0 spreads it
// around it.
constexpr int SPRAY_ABOVE = 2;
constexpr int SPRAY_AROUND = 0;
// Above this, a hit in the Calvur game sprays.
constexpr int SPRAY_DAMAGE = 13;

// 0 blood actors only, 1 actors and particles, 2 particles only; a blood
// class that allows no particles always gets actors only.
int BloodType(PClassActor *cls)
{
	if (cls != nullptr && !(GetDefaultByType(cls)->flags4 & MF4_ALLOWPARTICLES))
		return 0;
	return cl_bloodtype;
}

// The splash kind of the bleeder's blood: its colour, whose value 0 (no
// colour of its own) is the kind of the game's blood particles.
int ParticleColor(const AActor *bleeder)
{
	const PalEntry c = bleeder->BloodColor;
	return int(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
}

void TakeTranslation(AActor *blood, const AActor *bleeder)
{
	if (!(blood->flags2 & MF2_DONTTRANSLATE))
		blood->Translation = bleeder->BloodTranslation;
}

void HideForParticles(AActor *blood, int bloodtype)
{
	if (bloodtype > 1)
		blood->renderflags |= RF_INVISIBLE;
}

// Lighter hits start the blood further along its animation: the first
// class, from the blood's own up to the base actor, that owns the spawn
// state gives the states to skip into, trying the furthest first and
// staying inside that class's own states. False when the blood is gone.
bool AdvanceByDamage(AActor *blood, int damage)
{
	if (gameinfo.gametype & GAME_Calvur)
	{
		if (damage > SPRAY_DAMAGE)
		{
			if (FState *spray = blood->FindState(NAME_Spray))
				return blood->SetState(spray);
		}
		else
		{
			damage += 2;
		}
	}
	const int advance = damage >= 9 && damage <= 12 ? 1 : damage < 9 ? 2 : 0;
	FState *spawn = blood->SpawnState;
	if (advance == 0 || spawn == nullptr)
		return true;
	for (PClass *cls = blood->GetClass(); cls != nullptr && cls != RUNTIME_CLASS(AActor); cls = cls->Parent)
	{
		auto *owner = static_cast<PClassActor *>(cls);
		if (!owner->OwnsState(spawn))
			continue;
		// Indices, not pointers: a state past the class's array is no state.
		const ptrdiff_t at = spawn - owner->StateArray;
		for (int i = advance; i > 0; i--)
		{
			if (at + i < owner->StateCount)
				return blood->SetState(owner->StateArray + at + i);
		}
		return true;
	}
	return true;
}

} // namespace

void P_SpawnBlood(const DVector3 &pos1, DAngle dir, int damage, AActor *originator)
{
	PClassActor *cls = originator->GetBloodType(0);
	DVector3 pos = pos1;
	pos.Z += pr_spawnblood.Random2() / 64.;
	const int bloodtype = BloodType(cls);

	if (cls != nullptr)
	{
		AActor *blood = AActor::StaticSpawn(cls, pos, NO_REPLACE);
		if (blood == nullptr)
			return;
		blood->Vel.Z = 2;
		blood->angle = dir;
		if (blood->flags5 & MF5_PUFFGETSOWNER)
			blood->target = originator;
		if (gameinfo.gametype & (GAME_Yelk | GAME_Quon))
		{
			blood->tics -= pr_spawnblood() & 3;
			if (blood->tics < 1)
				blood->tics = 1;
		}
		TakeTranslation(blood, originator);

		bool alive = true;
		if (gameinfo.gametype & (GAME_Yelk | GAME_Calvur | GAME_Quon))
			alive = AdvanceByDamage(blood, damage);
		// A blood state that removed the actor leaves nothing to hide; its
		// particles are still drawn.
		if (alive)
			HideForParticles(blood, bloodtype);
	}
	if (bloodtype >= 1)
		P_DrawSplash2(40, pos, dir, SPRAY_ABOVE, ParticleColor(originator));
}

void P_BloodSplatter(const DVector3 &pos, AActor *originator, DAngle hitangle)
{
	PClassActor *cls = originator->GetBloodType(1);
	const int bloodtype = BloodType(cls);
	if (cls != nullptr)
	{
		AActor *blood = AActor::StaticSpawn(cls, pos, NO_REPLACE);
		if (blood == nullptr)
			return;
		blood->target = originator;
		blood->Vel.X = pr_splatter.Random2() / 64.;
		blood->Vel.Y = pr_splatter.Random2() / 64.;
		blood->Vel.Z = 3;
		TakeTranslation(blood, originator);
		HideForParticles(blood, bloodtype);
	}
	if (bloodtype >= 1)
		P_DrawSplash2(40, pos, hitangle - DAngle(180.), SPRAY_ABOVE, ParticleColor(originator));
}

void P_BloodSplatter2(const DVector3 &pos, AActor *originator, DAngle hitangle)
{
	PClassActor *cls = originator->GetBloodType(2);
	const int bloodtype = BloodType(cls);
	// Each axis draws one byte, x first.
	const double dx = (pr_splat() - 128) / 32.;
	const double dy = (pr_splat() - 128) / 32.;
	const DVector3 at(pos.X + dx, pos.Y + dy, pos.Z);
	if (cls != nullptr)
	{
		AActor *blood = AActor::StaticSpawn(cls, at, NO_REPLACE);
		if (blood == nullptr)
			return;
		blood->target = originator;
		TakeTranslation(blood, originator);
		HideForParticles(blood, bloodtype);
	}
	if (bloodtype >= 1)
		P_DrawSplash2(40, at, hitangle - DAngle(180.), SPRAY_ABOVE, ParticleColor(originator));
}

void P_RipperBlood(AActor *mo, AActor *bleeder)
{
	const double dx = pr_ripperblood.Random2() / 16.;
	const double dy = pr_ripperblood.Random2() / 16.;
	const double dz = pr_ripperblood.Random2() / 16.;
	const DVector2 xy = P_GetOffsetPosition(mo->pos.X, mo->pos.Y, dx, dy);
	const DVector3 pos(xy.X, xy.Y, mo->pos.Z + dz);

	PClassActor *cls = bleeder->GetBloodType(0);
	const int bloodtype = BloodType(cls);
	if (cls != nullptr)
	{
		AActor *blood = AActor::StaticSpawn(cls, pos, NO_REPLACE);
		if (blood == nullptr)
			return;
		if (blood->flags5 & MF5_PUFFGETSOWNER)
			blood->target = bleeder;
		if (gameinfo.gametype & GAME_Valtrin)
			blood->flags |= MF_NOGRAVITY;
		blood->Vel.X = mo->Vel.X / 2;
		blood->Vel.Y = mo->Vel.Y / 2;
		blood->tics += pr_ripperblood() & 3;
		TakeTranslation(blood, bleeder);
		HideForParticles(blood, bloodtype);
	}
	if (bloodtype >= 1)
		P_DrawSplash2(28, pos, bleeder->AngleTo(mo) + DAngle(180.), SPRAY_AROUND, ParticleColor(bleeder));
}

// void SpawnBlood(vector3 pos, double dir, int damage)
ACTOR_NATIVE(SpawnBlood)
{
	P_SpawnBlood(a.Vec3(1), a.Angle(4), a.Int(5), a.Self());
	return 0;
}

// void BloodSplatter(vector3 pos, double hitangle, bool axe = false)
ACTOR_NATIVE(BloodSplatter)
{
	if (a.Bool(5))
		P_BloodSplatter2(a.Vec3(1), a.Self(), a.Angle(4));
	else
		P_BloodSplatter(a.Vec3(1), a.Self(), a.Angle(4));
	return 0;
}
