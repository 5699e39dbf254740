// Hitscans: an instant ray from the shooter that puffs, damages, bleeds and
// poisons the first thing it meets, marks walls and splashes water.

#include <climits>

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "combat/p_interaction.h"
#include "combat/p_trace.h"
#include "console/c_console.h"
#include "gameflow/d_dmflags.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blood.h"
#include "playsim/p_hitscan.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

// Defined here for the splatter roll in HitActor; the header declares it extern for the other shot
// code.
FRandom pr_lineattack("LineAttack");

namespace
{

// Lines that stop hitscans besides those that stop everything.
constexpr uint32_t ML_BLOCKHITSCAN = 0x8000000;

// What the ray passes through.
struct HitscanFilter
{
	// The shooter whose species MF6_MTHRUSPECIES lets the ray pass; set in every filter made here,
	// so CheckForActor reads it without a null check.
	AActor *caller = nullptr;
	FName puffSpecies = NAME_None;
	bool passGhosts = false;
	bool passCallerSpecies = false;
	bool passPuffSpecies = false;
	bool passActors = false;
};

// Trace calls this for each hit; only actor hits can be skipped, so every wall, floor or ceiling
// hit ends the ray here.
ETraceStatus CheckForActor(FTraceResults &res, void *userdata)
{
	if (res.HitType != TRACE_HitActor)
		return TRACE_Stop;
	const auto *filter = static_cast<const HitscanFilter *>(userdata);
	AActor *hit = res.Actor;
	// A spectral actor is skipped whatever the filter says; the other tests let the ray through
	// only when their filter switch is on.
	if (filter->passActors || (hit->flags4 & MF4_SPECTRAL) ||
	    (filter->passCallerSpecies && hit->GetSpecies() == filter->caller->GetSpecies()) ||
	    (filter->passPuffSpecies && hit->GetSpecies() == filter->puffSpecies) ||
	    (filter->passGhosts && (hit->flags3 & MF3_GHOST)))
		return TRACE_Skip;
	return TRACE_Stop;
}

// The species of the puff class's actors, found by spawning one.
FName SpawnedPuffSpecies(PClassActor *pufftype, AActor *shooter)
{
	// The species comes from a live actor, so one puff is spawned at the shooter and destroyed at
	// once; a failed spawn gives NAME_None.
	AActor *probe = AActor::StaticSpawn(pufftype, shooter->pos, ALLOW_REPLACE);
	if (probe == nullptr)
		return NAME_None;
	const FName species = probe->GetSpecies();
	probe->Destroy();
	return species;
}

// Ghost passing may come from the shooter's ready weapon or from the puff, while the puff-species
// and pass-all switches are honoured only when the puff has ALLOWTHRUFLAGS; without it those stay
// off.
HitscanFilter MakeFilter(AActor *t1, PClassActor *pufftype, const AActor *puffDefaults)
{
	HitscanFilter filter;
	filter.caller = t1;
	AWeapon *weapon = P_ShooterWeapon(t1);
	filter.passGhosts = (weapon != nullptr && (weapon->flags2 & MF2_THRUGHOST)) ||
	                    HasFlag(puffDefaults, &AActor::flags2, MF2_THRUGHOST);
	filter.passCallerSpecies = HasFlag(puffDefaults, &AActor::flags6, MF6_MTHRUSPECIES);
	if (HasFlag(puffDefaults, &AActor::flags7, MF7_ALLOWTHRUFLAGS))
	{
		filter.passPuffSpecies = (puffDefaults->flags6 & MF6_THRUSPECIES) != 0;
		filter.passActors = (puffDefaults->flags2 & MF2_THRUACTORS) != 0;
		filter.puffSpecies = SpawnedPuffSpecies(pufftype, t1);
	}
	return filter;
}

// HitActor uses this both to decide that a puff appears on the target and to hold back blood and
// splatter.
bool Unbleeding(const AActor *actor)
{
	return (actor->flags & MF_NOBLOOD) || (actor->flags2 & (MF2_INVULNERABLE | MF2_DORMANT));
}

// The damage source of a hitscan: the shooter, or its target when the
// damage is credited to it (a target on its way out is dropped).
AActor *DamageSource(AActor *t1, int flags)
{
	// Clearing a destroyed target writes to t1 itself, so P_DamageMobj then gets a null source
	// rather than a destroyed one.
	if (!(flags & HIT_TARGET_IS_SOURCE))
		return t1;
	if (t1->target != nullptr && (t1->target->ObjFlags & ObjDestroyed))
		t1->target = nullptr;
	return t1->target;
}

int HitscanDamageFlags(AActor *t1, FName damageType)
{
	int dmgflags = 2 | 0x200;
	// Only a player's melee or plain hitscan damage gets the extra flag and the weapon's armour
	// piercing; a damage type taken from the puff's defaults gets neither.
	if (t1->player != nullptr && (damageType == NAME_Melee || damageType == NAME_Hitscan))
	{
		dmgflags |= 0x20;
		AWeapon *weapon = P_ShooterWeapon(t1);
		if (weapon != nullptr && (weapon->flags5 & MF5_PIERCEARMOR))
			dmgflags |= HURT_BYPASS_ARMOUR;
	}
	return dmgflags;
}

bool IsVisualLinePortal(const line_t *line)
{
	// An index at or past the end of linePortals counts as no portal, and only a visible portal
	// keeps decals off the wall.
	return line->portalindex < linePortals.Size() && (linePortals[line->portalindex].mFlags & PortalFlagVisible);
}

// The bullet decal of a wall hit.
void SpawnBulletDecal(AActor *t1, AActor *puff, const AActor *puffDefaults, const FTraceResults &trace)
{
	AWeapon *weapon = P_ShooterWeapon(t1);
	const bool shooterHasDecal = t1->DecalGenerator != nullptr || (weapon != nullptr && weapon->DecalGenerator);
	AActor *from = t1;
	// A shooter or weapon with its own generator yields to the puff only when the puff class
	// forces decals; a shooter without one falls back to a puff that has one.
	if (shooterHasDecal)
	{
		if (HasFlag(puffDefaults, &AActor::flags7, MF7_FORCEDECAL) && puff != nullptr && puff->DecalGenerator)
			from = puff;
	}
	else if (puff != nullptr && puff->DecalGenerator != nullptr)
	{
		from = puff;
	}
	if (const FDecalBase *generator = P_DecalFrom(from))
		DImpactDecal::StaticCreate(generator->GetDecal(), trace.HitPos, trace.Line->sidedef[trace.Side], trace.ffloor);
}

// A splash where the ray crossed a water surface, a 3D one first.
void SplashCrossedWater(AActor *puff, const FTraceResults &trace)
{
	// A 3D water crossing wins over a plain one, so a ray crossing both splashes once, at the 3D
	// surface.
	if (trace.Crossed3DWater != nullptr)
		P_HitWater(puff, SectorAt(trace.Crossed3DWaterPos), trace.Crossed3DWaterPos, false, true, false);
	else if (trace.CrossedWater != nullptr)
		P_HitWater(puff, SectorAt(trace.CrossedWaterPos), trace.CrossedWaterPos, false, true, false);
}

// What one shot carries between P_LineAttack, HitActor and HitWorld; puff is the actor to return,
// and tempPuff marks a puff spawned only as a source, which P_LineAttack destroys before returning
// null.
struct HitscanShot
{
	AActor *t1;
	PClassActor *pufftype;
	AActor *puffDefaults;
	int damage;
	FName damageType;
	int flags;
	int puffFlags;            // the base puff flags
	DAngle pitch;
	FTraceResults trace;
	AActor *puff = nullptr;
	bool tempPuff = false;
};

void HitActor(HitscanShot &shot, FTranslatedLineTarget *victim, int *actualdamage)
{
	AActor *t1 = shot.t1;
	AActor *hit = shot.trace.Actor;
	const DAngle rayAngle = shot.trace.SrcAngleFromTarget;
	// Under COMPATF_HITSCAN the puff and blood appear 10 units back toward the shooter along the
	// ray; otherwise at the exact hit point.
	const DVector3 bleedpos = (i_compatflags & COMPATF_HITSCAN)
	                              ? P_BackAlongRay(shot.trace.HitPos, shot.trace.HitVector, 10)
	                              : shot.trace.HitPos;
	const bool bleeds = !(hit->flags & MF_NOBLOOD);

	// A puff is spawned on the target when the puff class asks for one or when the target cannot
	// bleed; otherwise shot.puff stays null until damage needs a source.
	if ((shot.puffDefaults != nullptr && (shot.puffDefaults->flags3 & MF3_PUFFONACTORS)) || Unbleeding(hit))
	{
		// The bleed flag goes into the shared puffFlags, so a temporary puff spawned later in this
		// shot carries it too.
		if (bleeds)
			shot.puffFlags |= PF_HITTHINGBLEED;
		shot.puff = P_SpawnPuff(t1, shot.pufftype, bleedpos, rayAngle, rayAngle - DAngle(90.), 2,
		    shot.puffFlags | PF_HITTHING, hit);
	}

	const AActor *pd = shot.puffDefaults;
	// Poison needs positive damage and a duration other than INT_MIN; the puff is the inflictor
	// when one exists, else the shooter.
	if (pd != nullptr && pd->PoisonDamage > 0 && pd->PoisonDuration != INT_MIN)
	{
		P_PoisonMobj(hit, shot.puff != nullptr ? shot.puff : t1, t1, pd->PoisonDamage, pd->PoisonDuration,
		    pd->PoisonPeriod, pd->PoisonDamageType);
	}

	int newdam = 0;
	// Zero damage still reaches P_DamageMobj when the puff forces or causes pain, so the hit can
	// still make the target react.
	if (shot.damage != 0 || HasFlag(pd, &AActor::flags6, MF6_FORCEPAIN) || HasFlag(pd, &AActor::flags7, MF7_CAUSEPAIN))
	{
		if (shot.puff == nullptr)
		{
			// The temporary puff gives P_DamageMobj an inflictor of the puff's class; tempPuff
			// makes P_LineAttack destroy it afterwards.
			shot.puff = P_SpawnPuff(t1, shot.pufftype, bleedpos, DAngle(0.), DAngle(0.), 2,
			    shot.puffFlags | PF_HITTHING | PF_TEMPORARY);
			shot.tempPuff = true;
		}
		AActor *source = DamageSource(t1, shot.flags);
		newdam = P_DamageMobj(hit, shot.puff != nullptr ? shot.puff : t1, source, shot.damage, shot.damageType,
		    HitscanDamageFlags(t1, shot.damageType), rayAngle);
		if (actualdamage != nullptr)
			*actualdamage = newdam;
	}

	if (!HasFlag(pd, &AActor::flags3, MF3_BLOODLESSIMPACT))
	{
		AWeapon *weapon = P_ShooterWeapon(t1);
		const bool axeBlood = weapon != nullptr && (weapon->WeaponFlags & WIF_AXEBLOOD);
		const bool bloodSplatter = (t1->flags5 & MF5_BLOODSPLATTER) || axeBlood;
		// Blood follows the damage really dealt when that is positive, else the nominal damage: a
		// 10-damage shot reduced to 0 still bleeds as 10.
		const int bleedDamage = newdam > 0 ? newdam : shot.damage;
		// Plain blood and splatter exclude each other: a BLOODSPLATTER shooter or an AXEBLOOD
		// weapon gets splatter in place of P_SpawnBlood.
		if (!bloodSplatter && !Unbleeding(hit))
			P_SpawnBlood(bleedpos, rayAngle, bleedDamage, hit);
		if (shot.damage != 0)
		{
			if (bloodSplatter && !Unbleeding(hit))
			{
				if (axeBlood)
					P_BloodSplatter2(bleedpos, hit, rayAngle);
				// Each splattering hit draws one value from pr_lineattack, whether or not the
				// splatter is spawned.
				if (pr_lineattack() < 192)
					P_BloodSplatter(bleedpos, hit, rayAngle);
			}
			// Trace bleeding here is gated only by nonzero damage and the BLOODLESSIMPACT check,
			// not by Unbleeding.
			P_TraceBleed(bleedDamage, shot.trace.HitPos, hit, rayAngle, shot.pitch);
		}
	}

	if (victim != nullptr)
	{
		victim->linetarget = hit;
		victim->attackAngle = rayAngle;
		// Past an unlinked portal sourceAngle repeats the ray angle instead of the angle from t1
		// to the target.
		victim->sourceAngle = shot.trace.unlinked ? rayAngle : t1->AngleTo(hit);
		victim->unlinkedPortal = shot.trace.unlinked;
	}
}

// A wall, floor or ceiling hit; false when the shot ends here with its puff.
bool HitWorld(HitscanShot &shot, bool skyExplode)
{
	const FTraceResults &trace = shot.trace;
	const bool horizon = trace.HitType == TRACE_HitWall && trace.Line->special == Line_Horizon;
	const bool nointeract = (shot.flags & HIT_NO_INTERACT) != 0;
	// A horizon wall gets no puff unless the shot does not interact or the puff explodes on sky;
	// with HIT_NO_INTERACT the puff is the whole result and decals and splashes are skipped.
	if (!horizon || nointeract || skyExplode)
	{
		const DAngle rayAngle = trace.SrcAngleFromTarget;
		// The puff goes 4 units back along the ray, on the shooter's side of the surface, and its
		// radius is shrunk to 1/65536 right after.
		shot.puff = P_SpawnPuff(shot.t1, shot.pufftype, P_BackAlongRay(trace.HitPos, trace.HitVector, 4), rayAngle,
		    rayAngle - DAngle(90.), 0, shot.puffFlags);
		if (shot.puff != nullptr)
			shot.puff->radius = 1 / 65536.;
		if (nointeract)
			return false;
	}
	if (trace.HitType == TRACE_HitWall)
	{
		if (!horizon && !IsVisualLinePortal(trace.Line) && !(shot.flags & HIT_NO_DECAL) &&
		    !HasFlag(shot.puffDefaults, &AActor::flags7, MF7_NODECAL))
			SpawnBulletDecal(shot.t1, shot.puff, shot.puffDefaults, trace);
	}
	else if (shot.puff != nullptr && trace.CrossedWater == nullptr && trace.Sector->heightsec == nullptr &&
	         trace.HitType == TRACE_HitFloor)
	{
		P_HitWater(shot.puff, trace.Sector, trace.HitPos, false, true, false);
	}
	return true;
}

} // namespace

AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    PClassActor *pufftype, int flags, FTranslatedLineTarget *victim, int *actualdamage)
{
	if (victim != nullptr)
		*victim = FTranslatedLineTarget();
	if (actualdamage != nullptr)
		*actualdamage = 0;

	const DVector3 direction = P_ShotDirection(angle, pitch);
	const double shootz = P_ShootZ(t1);

	// puffFlags starts at 0 and the trace empty; puff and tempPuff keep their defaults.
	HitscanShot shot{t1, pufftype, P_PuffDefaults(pufftype), damage, damageType, flags, 0, pitch, {}};
	if (flags & HIT_MELEE)
		shot.puffFlags |= PF_MELEERANGE;
	if (flags & HIT_NO_RANDOM_PUFF_Z)
		shot.puffFlags |= PF_NORANDOMZ;
	HitscanFilter filter = MakeFilter(t1, pufftype, shot.puffDefaults);
	const bool skyExplode = HasFlag(shot.puffDefaults, &AActor::flags3, MF3_SKYEXPLODE);
	const bool nointeract = (flags & HIT_NO_INTERACT) != 0;

	// A generic damage type (none, melee or hitscan) gives way to the puff's own DamageType; any
	// other type passed in is kept.
	if ((damageType == NAME_None || damageType == NAME_Melee || damageType == NAME_Hitscan) &&
	    shot.puffDefaults != nullptr && shot.puffDefaults->DamageType != NAME_None)
		shot.damageType = shot.puffDefaults->DamageType;

	// Sky hits count as misses, and impact line specials fire only when the shot interacts and the
	// puff lacks NOTRIGGER.
	uint32_t tflags = RAY_SKY_IS_MISS;
	if (!nointeract && !HasFlag(shot.puffDefaults, &AActor::flags6, MF6_NOTRIGGER))
		tflags |= RAY_FIRE_IMPACT_LINES;

	FTraceResults &trace = shot.trace;
	// The ray starts from the shooter's x and y at shoot height; only MF_SHOOTABLE actors are
	// candidates, and CheckForActor decides which of them end it.
	if (!Trace(DVector3(t1->pos.X, t1->pos.Y, shootz), t1->Sector, direction, distance, MF_SHOOTABLE,
	        ML_BLOCKEVERYTHING | ML_BLOCKHITSCAN, t1, trace, tflags, CheckForActor, &filter))
	{
		// A miss plays the puff's ActiveSound from the shooter and returns null unless the puff
		// has ALWAYSPUFF; with HIT_NO_INTERACT the miss puff is spawned silently every time.
		if (!nointeract)
		{
			if (shot.puffDefaults != nullptr)
				S_Sound(t1, CHAN_WEAPON, shot.puffDefaults->ActiveSound, 1, ATTN_NORM);
			if (!HasFlag(shot.puffDefaults, &AActor::flags3, MF3_ALWAYSPUFF))
				return nullptr;
		}
		return P_SpawnPuff(t1, pufftype, trace.HitPos, trace.SrcAngleFromTarget, trace.SrcAngleFromTarget, 2,
		    shot.puffFlags);
	}

	if (trace.HitType == TRACE_HitActor)
	{
		// Without interaction an actor hit only spawns and returns the puff at the bleed position:
		// no damage, poison, blood or victim data.
		if (nointeract)
		{
			const DVector3 bleedpos = (i_compatflags & COMPATF_HITSCAN)
			                              ? P_BackAlongRay(trace.HitPos, trace.HitVector, 10)
			                              : trace.HitPos;
			const int bleed = (trace.Actor->flags & MF_NOBLOOD) ? 0 : PF_HITTHINGBLEED;
			return P_SpawnPuff(t1, pufftype, bleedpos, trace.SrcAngleFromTarget,
			    trace.SrcAngleFromTarget - DAngle(90.), 2, shot.puffFlags | PF_HITTHING | bleed, trace.Actor);
		}
		HitActor(shot, victim, actualdamage);
	}
	else if (!HitWorld(shot, skyExplode))
	{
		// HitWorld returns false only under HIT_NO_INTERACT, so that shot returns its puff with no
		// water splash.
		return shot.puff;
	}

	// A splash needs an actor, so a temporary puff is made at the hit point when the shot has none
	// yet.
	if (trace.Crossed3DWater != nullptr || trace.CrossedWater != nullptr)
	{
		if (shot.puff == nullptr)
		{
			shot.puff = P_SpawnPuff(t1, pufftype, trace.HitPos, DAngle(0.), DAngle(0.), 2,
			    shot.puffFlags | PF_HITTHING | PF_TEMPORARY);
			shot.tempPuff = true;
		}
		if (shot.puff != nullptr)
			SplashCrossedWater(shot.puff, trace);
	}

	// A temporary puff is never handed to the caller, so a null result can still mean the shot hit
	// something.
	if (shot.tempPuff)
	{
		if (shot.puff != nullptr)
			shot.puff->Destroy();
		return nullptr;
	}
	return shot.puff;
}

AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    FName pufftype, int flags, FTranslatedLineTarget *victim, int *actualdamage)
{
	// An unknown puff name prints a message and returns null; victim is reset, while actualdamage
	// keeps whatever the caller put there.
	if (PClassActor *cls = ActorClassNamed(pufftype))
		return P_LineAttack(t1, angle, distance, pitch, damage, damageType, cls, flags, victim, actualdamage);
	if (victim != nullptr)
		*victim = FTranslatedLineTarget();
	Printf("Attempt to spawn unknown actor type '%s'\n", pufftype.GetChars());
	return nullptr;
}

// Returns the first actor the ray stops at, or null for a wall, floor, ceiling or sky; ghosts and
// spectral actors are passed, only linked portals are followed, and nothing is spawned or damaged.
AActor *P_LinePickActor(AActor *t1, DAngle angle, double distance, DAngle pitch, uint32_t actorMask,
    uint32_t wallMask)
{
	HitscanFilter filter;
	filter.caller = t1;
	filter.passGhosts = true;
	FTraceResults trace;
	if (Trace(DVector3(t1->pos.X, t1->pos.Y, P_ShootZ(t1)), t1->Sector, P_ShotDirection(angle, pitch), distance,
	        actorMask, wallMask, t1, trace, RAY_SKY_IS_MISS | RAY_LINKED_PORTALS_ONLY, CheckForActor, &filter) &&
	    trace.HitType == TRACE_HitActor)
		return trace.Actor;
	return nullptr;
}
