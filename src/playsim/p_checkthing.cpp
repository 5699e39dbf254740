// Actor against actor: what one actor near the tested spot does to the
// actor that tries to stand there, and whether it stops it.

#include "playsim/p_checkthing.h"

#include <climits>
#include <cmath>

#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blood.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_thingspecial.h"
#include "sound/s_sound.h"

// The random stream that Hit rolls to decide whether a missile leaves a blood splatter.
FRandom pr_checkthing("CheckThing");

namespace
{

// The interval, in tics, between two bumps of one thing's special.
constexpr int BumpInterval = 35;

// The link, cleared when the actor it names is gone.
AActor *LiveLink(TGCPtr<AActor> &link)
{
	// Reading the pointer yields null once the actor is gone while ForceGet still holds the old
	// pointer; in that case the link is nulled so later reads need no second test.
	AActor *actor = link;
	if (actor == nullptr && link.ForceGet() != nullptr)
		link = nullptr;
	return actor;
}

bool CanBleed(const AActor *thing, const AActor *mover)
{
	// Any one of NOBLOOD, REFLECTIVE, INVULNERABLE or DORMANT on the thing, or BLOODLESSIMPACT on
	// the mover, stops the blood.
	return !(thing->flags & MF_NOBLOOD) && !(thing->flags2 & (MF2_REFLECTIVE | MF2_INVULNERABLE | MF2_DORMANT)) &&
	       !(mover->flags3 & MF3_BLOODLESSIMPACT);
}

// Once per push: the thing takes the mover's speed times its push factor.
void Push(AActor *thing, const AActor *mover, FCheckPosition &tm)
{
	// The thing's lastpush is stamped with the record's PushTime, so repeated contacts under one
	// PushTime push once; e.g. mover Vel.X 10 with pushfactor 0.25 adds 2.5.
	if (!(thing->flags2 & MF2_PUSHABLE) || (mover->flags2 & MF2_CANNOTPUSH) || tm.PushTime == thing->lastpush)
		return;
	thing->lastpush = tm.PushTime;
	thing->Vel.X += mover->Vel.X * thing->pushfactor;
	thing->Vel.Y += mover->Vel.Y * thing->pushfactor;
}

void Poison(AActor *thing, AActor *mover, AActor *source)
{
	// A duration of INT_MIN turns poisoning off even when PoisonDamage is positive.
	if (mover->PoisonDamage > 0 && mover->PoisonDuration != INT_MIN)
		P_PoisonMobj(thing, mover, source, mover->PoisonDamage, mover->PoisonDuration, mover->PoisonPeriod,
		    mover->PoisonDamageType);
}

// Whether two players (or a player and a solid actor) that already overlap
// are moving apart: they may, though they may not move further in.
bool Unblocks(AActor *thing, AActor *mover, const FMultiBlockThingsIterator::CheckResult &cres,
    const FCheckPosition &tm, double blockdist)
{
	// A check at the mover's own spot always lets it stay, however much it overlaps.
	if (tm.pos.X == mover->pos.X && tm.pos.Y == mover->pos.Y)
		return true;
	const DVector2 disp = Displacements.OffsetBetween(mover->Sector->PortalGroup, thing->Sector->PortalGroup);
	const DVector2 oldpos(mover->pos.X + disp.X, mover->pos.Y + disp.Y);
	// The mover's old position is first translated into the thing's portal group. If the two did
	// not already overlap on both axes, there is nothing to escape from.
	if (std::fabs(thing->pos.X - oldpos.X) >= blockdist || std::fabs(thing->pos.Y - oldpos.Y) >= blockdist)
		return false;
	const DVector2 thingpos = thing->pos.XY();
	const double olddist = (thingpos - oldpos).Length();
	const double newdist = (thingpos - cres.Position.XY()).Length();
	// The move must increase the horizontal gap; e.g. old distance 10 and new distance 12 passes,
	// while equal distances do not.
	if (!(olddist < newdist))
		return false;
	const double topz = Top(thing);
	// When the two overlap in height the mover may back away; otherwise it may only do so when
	// both carry DONTOVERLAP.
	if (Top(mover) > thing->pos.Z && topz > mover->pos.Z)
		return true;
	return (mover->flags3 & thing->flags3 & MF3_DONTOVERLAP) != 0;
}

bool WillRip(const AActor *mover, const AActor *thing)
{
	// The same rip rules as RipsThrough minus the rip levels; it lets a ripper skip the pass-over
	// test so that it meets the thing.
	return (mover->flags & MF_MISSILE) && (mover->flags2 & MF2_RIPPER) && !(thing->flags5 & MF5_DONTRIP) &&
	       !((mover->flags6 & MF6_NOBOSSRIP) && (thing->flags2 & MF2_BOSS));
}

// A touchy thing goes off when a solid actor touches it, unless one is the
// other's master or they are of one kind.
bool SetsOffTouchy(AActor *thing, AActor *mover)
{
	// Needs a living touchy thing that is armed or sentient and a solid mover; same-class
	// non-players and same species under DONTHARMSPECIES do not set it off.
	if (!(thing->flags6 & MF6_TOUCHY) || !(mover->flags & MF_SOLID) || thing->health <= 0 ||
	    !((thing->flags6 & MF6_ARMED) || thing->IsSentient()))
		return false;
	if (thing->player == nullptr && thing->GetClass() == mover->GetClass())
		return false;
	if ((thing->flags6 & MF6_DONTHARMSPECIES) && thing->GetSpecies() == mover->GetSpecies())
		return false;
	// The two must overlap in height, with exact contact counting.
	if (!(mover->pos.Z <= Top(thing) && Top(mover) >= thing->pos.Z))
		return false;
	return LiveLink(thing->master) != mover && LiveLink(mover->master) != thing;
}

bool Bumps(const AActor *thing, const AActor *mover)
{
	if (!(thing->flags6 & MF6_BUMPSPECIAL))
		return false;
	// Players always bump the thing; monsters and missiles bump only when the thing's
	// activationtype has the bit tested for each.
	return mover->player != nullptr || ((thing->activationtype & 0x08) && (mover->flags3 & MF3_ISMONSTER)) ||
	       ((thing->activationtype & 0x10) && (mover->flags & MF_MISSILE));
}

// A blasted actor flying into a monster hurts it and is hurt back.
void BlastInto(AActor *thing, AActor *mover)
{
	thing->Vel.X += mover->Vel.X;
	thing->Vel.Y += mover->Vel.Y;
	// The mover's speed is added first, and damage follows only when the summed axis speeds exceed
	// 3.
	if (std::fabs(thing->Vel.X) + std::fabs(thing->Vel.Y) <= 3.)
		return;
	// The damage grows with mass: mover Mass 200 deals 3, and a thing of Mass 100 answers with 2
	// >> 2 = 0, though bleeding still uses 2.
	const int damage = mover->Mass / 100 + 1;
	int newdam = P_DamageMobj(thing, mover, mover, damage, mover->DamageType);
	P_TraceBleed(newdam > 0 ? newdam : damage, thing, mover);
	const int backdamage = thing->Mass / 100 + 1;
	newdam = P_DamageMobj(mover, thing, thing, backdamage >> 2, mover->DamageType);
	P_TraceBleed(newdam > 0 ? newdam : backdamage, mover, thing);
}

// Whether the missile's shooter would rather not hurt the thing: the
// skill's infighting rule, friends, and monsters of one kind.
bool SparedByShooter(AActor *thing, AActor *target)
{
	if (thing->player != nullptr || target->player != nullptr)
		return false;
	// A negative infighting setting without FORCEINFIGHTING spares a monster from a shootable
	// shooter; otherwise a setting of zero or less checks friends, shared hate targets and
	// species, and a positive setting spares nothing.
	const int infight = G_SkillProperty(SKILLP_Infight);
	bool hostilitytest = false;
	if (infight < 0 && !(thing->flags7 & MF7_FORCEINFIGHTING))
	{
		hostilitytest = (target->flags & MF_SHOOTABLE) && (thing->flags3 & MF3_ISMONSTER);
	}
	else if (infight <= 0)
	{
		if (thing->IsFriend(target))
		{
			if (!(target->flags7 & MF7_HARMFRIENDS))
				return true;
		}
		else if (thing->TIDtoHate != 0 && thing->TIDtoHate == target->TIDtoHate)
		{
			return true;
		}
		else if (thing->GetSpecies() == target->GetSpecies() && !(thing->flags6 & MF6_DOHARMSPECIES))
		{
			hostilitytest = true;
		}
	}
	// A candidate is still hit when the thing is hostile to the shooter or its tid is the
	// shooter's TIDtoHate.
	return hostilitytest && !thing->IsHostile(target) && !(thing->tid != 0 && thing->tid == target->TIDtoHate);
}

bool RipsThrough(const AActor *thing, const AActor *mover, const FCheckPosition &tm)
{
	// The rip levels limit only when set to 1 or more; e.g. RipLevelMin 2 turns away a ripper of
	// level 1.
	if (!tm.DoRipping || (thing->flags5 & MF5_DONTRIP))
		return false;
	if (thing->RipLevelMin >= 1 && mover->RipperLevel < thing->RipLevelMin)
		return false;
	if (thing->RipLevelMax >= 1 && mover->RipperLevel > thing->RipLevelMax)
		return false;
	return !((mover->flags6 & MF6_NOBOSSRIP) && (thing->flags2 & MF2_BOSS));
}

// A ripper hurts each victim once per record, however many steps it
// takes through it.
void Rip(AActor *thing, AActor *mover, AActor *target, FCheckPosition &tm)
{
	// The victim is marked before any damage, so that a later step of the same move, on the same
	// record, skips it.
	const bool *ripped = tm.LastRipped.CheckKey(thing);
	if (ripped != nullptr && *ripped)
		return;
	tm.LastRipped[thing] = true;
	if (CanBleed(thing, mover))
		P_RipperBlood(mover, thing);
	S_Sound(mover, CHAN_BODY, FSoundID("misc/ripslop"), 1, ATTN_IDLE);
	Poison(thing, mover, target);
	const int damage = mover->GetMissileDamage(3, 2);
	const int newdam = P_DamageMobj(thing, mover, target, damage, mover->DamageType);
	if (!(mover->flags3 & MF3_BLOODLESSIMPACT))
		P_TraceBleed(newdam > 0 ? newdam : damage, thing, mover);
	Push(thing, mover, tm);
}

void Hit(AActor *thing, AActor *mover, AActor *target)
{
	Poison(thing, mover, target);
	const int damage = mover->GetMissileDamage((mover->flags4 & MF4_CALVURDAMAGE) ? 3 : 7, 1);
	// Nonpositive damage without forced pain calls P_GiveBody with its negation, e.g. -5 passes 5,
	// and nothing is hurt.
	if (damage <= 0 && !(mover->flags6 & MF6_FORCEPAIN) && !(mover->flags7 & MF7_CAUSEPAIN))
	{
		P_GiveBody(thing, -damage);
		return;
	}
	const int newdam = P_DamageMobj(thing, mover, target, damage, mover->DamageType);
	// Forced pain with zero or less damage still calls P_DamageMobj, but no blood follows.
	if (damage <= 0)
		return;
	// The splatter also needs the roll to come in under 192.
	if ((mover->flags5 & MF5_BLOODSPLATTER) && CanBleed(thing, mover) && pr_checkthing() < 192)
		P_BloodSplatter(mover->pos, thing, mover->AngleTo(thing));
	if (!(mover->flags3 & MF3_BLOODLESSIMPACT))
		P_TraceBleed(newdam > 0 ? newdam : damage, thing, mover);
}

// The missile meets the thing: whether it flies on.
bool MissileMeets(AActor *thing, AActor *mover, FCheckPosition &tm)
{
	AActor *target = LiveLink(mover->target);
	// Nonshootable things, ghosts against THRUGHOST missiles, the shooter's species under
	// MTHRUSPECIES and ripped corpses are all passed through.
	if ((thing->flags2 & MF2_NONSHOOTABLE) || ((thing->flags3 & MF3_GHOST) && (mover->flags2 & MF2_THRUGHOST)))
		return true;
	if ((mover->flags6 & MF6_MTHRUSPECIES) && target != nullptr && target->GetSpecies() == thing->GetSpecies())
		return true;
	if ((thing->flags & MF_CORPSE) && !(thing->flags & MF_SHOOTABLE) && (mover->flags2 & MF2_RIPPER))
		return true;

	// A negative projectilepassheight applies only under COMPATF_MISSILECLIP: Height 56 with -16
	// clips at 16, so a missile at the thing's z plus 20 flies over.
	double clipheight = thing->Height;
	if (thing->projectilepassheight > 0)
		clipheight = thing->projectilepassheight;
	else if (thing->projectilepassheight < 0 && (i_compatflags & COMPATF_MISSILECLIP))
		clipheight = -thing->projectilepassheight;
	if (mover->pos.Z > thing->pos.Z + clipheight || thing->pos.Z > Top(mover))
		return true;

	const bool damaging = (mover->flags & MF_MISSILE) && (mover->Damage != 0 || mover->DamageFunction != nullptr);
	// A harmless bouncer flies on past its shooter and past nonsolid things, and is stopped by
	// solid ones.
	if ((mover->bounceflags & BOUNCE_ALLOWBOUNCEONACTORS) && !damaging)
		return thing == target || !(thing->flags & MF_SOLID);

	// The script hook decides first: 0 stops the missile, 1 lets it pass, and any other value
	// falls through to the rules below.
	switch (mover->SpecialMissileHit(thing))
	{
	case 0:
		return false;
	case 1:
		return true;
	default:
		break;
	}

	// A missile never hits its shooter; one the shooter would spare is stopped without damage.
	if (target != nullptr)
	{
		if (thing == target)
			return true;
		if (SparedByShooter(thing, target))
			return false;
	}

	// Unshootable things stop the missile only when solid.
	if (!(thing->flags & MF_SHOOTABLE))
		return !(thing->flags & MF_SOLID);
	if ((thing->flags4 & MF4_SPECTRAL) && !(mover->flags4 & MF4_SPECTRAL))
		return true;

	if (RipsThrough(thing, mover, tm))
	{
		Rip(thing, mover, target, tm);
		spechit.Clear();
		return true;
	}

	Hit(thing, mover, target);
	// A reflective THRUREFLECT thing takes the hit and the missile flies on, now owned by the
	// thing, with a seeker chasing its old shooter.
	if ((thing->flags7 & MF7_THRUREFLECT) && (thing->flags2 & MF2_REFLECTIVE) && (mover->flags & MF_MISSILE))
	{
		if (mover->flags2 & MF2_SEEKERMISSILE)
			mover->tracer = mover->target;
		mover->target = thing;
		return true;
	}
	return false;
}

bool Solid(const AActor *thing, const AActor *mover)
{
	// The thing must be solid and not noclipping, and the mover solid or BLOCKEDBYSOLIDACTORS.
	return (thing->flags & MF_SOLID) && !(thing->flags & MF_NOCLIP) &&
	       ((mover->flags & MF_SOLID) || (mover->flags6 & MF6_BLOCKEDBYSOLIDACTORS));
}

bool SlamInto(AActor *mover)
{
	// BlockingMobj is cleared after the slam, so callers see no blocker and go only by the
	// returned value.
	const bool result = mover->CallSlam(mover->BlockingMobj);
	mover->BlockingMobj = nullptr;
	return result;
}

FVirtualSlot CanCollideWithSlot = {"CanCollideWith"};

bool AsksCanCollideWith(AActor *self, AActor *other, bool passive)
{
	// Without a script override the answer is yes.
	VMFunction *func = FindScriptOverride(self, RUNTIME_CLASS(AActor), CanCollideWithSlot);
	if (func == nullptr)
		return true;
	return CallOverrideWithResult<int>(func, self, static_cast<DObject *>(other), int(passive)) != 0;
}

} // namespace

bool P_CanCollideWith(AActor *mover, AActor *thing)
{
	// The mover is asked first, passive false; the thing is asked, passive true, only if the mover
	// agreed.
	if (!AsksCanCollideWith(mover, thing, false))
		return false;
	return AsksCanCollideWith(thing, mover, true);
}

// True lets the mover stand at the spot; false blocks it, with the cause left in
// mover->BlockingMobj.
bool PIT_CheckThing(FMultiBlockThingsIterator &, FMultiBlockThingsIterator::CheckResult &cres, const FBoundingBox &,
    FCheckPosition &tm)
{
	AActor *thing = cres.thing;
	AActor *mover = tm.thing;
	if (thing == mover || ((thing->flags2 | mover->flags2) & MF2_THRUACTORS))
		return true;
	if (!(thing->flags & (MF_SOLID | MF_SPECIAL | MF_SHOOTABLE)) && !(thing->flags6 & MF6_TOUCHY))
		return true;
	const double blockdist = thing->radius + mover->radius;
	// Contact is tested as a box: radii 20 and 16 give 36, so a gap of exactly 36 on either axis
	// is no contact.
	if (std::fabs(thing->pos.X - cres.Position.X) >= blockdist || std::fabs(thing->pos.Y - cres.Position.Y) >= blockdist)
		return true;
	if ((mover->flags6 & MF6_THRUSPECIES) && mover->GetSpecies() == thing->GetSpecies())
		return true;

	// The thing is set as the blocker before the tests below, so any false return names it.
	mover->BlockingMobj = thing;
	const double topz = Top(thing);
	const bool nopassover = (i_compatflags & COMPATF_NOPASSOVER) != 0;

	// A walking monster steps onto a solid bridge-like thing: floorz 0, bridge top 24, mover at 0
	// with MaxStepHeight 24 raise floorz to 24 and set stepthing.
	if (!nopassover && !(mover->flags & (MF_SKULLFLY | MF_MISSILE | MF_FLOAT | MF_NOGRAVITY)) &&
	    (thing->flags & MF_SOLID) && (thing->flags4 & MF4_ACTLIKEBRIDGE) && (mover->flags3 & MF3_ISMONSTER) &&
	    tm.floorz <= topz && topz <= mover->pos.Z + mover->MaxStepHeight)
	{
		tm.floorz = topz;
		tm.stepthing = thing;
	}
	bool unblocking = false;
	// Escaping an overlap is judged only for solid things, and only for player movement or a
	// player mover.
	if ((thing->flags & MF_SOLID) && (tm.FromPMove || mover->player != nullptr))
		unblocking = Unblocks(thing, mover, cres, tm, blockdist);

	if (((mover->flags2 & MF2_CANPASS) || (thing->flags4 & MF4_ACTLIKEBRIDGE)) && !nopassover && !WillRip(mover, thing))
	{
		if (thing->flags & MF_SPECIAL)
		{
			// Exact contact still touches the item.
			if (topz < mover->pos.Z || thing->pos.Z > Top(mover))
				return true;
		}
		else
		{
			// Two DONTOVERLAP actors block unless the mover is escaping, even when they miss each
			// other in height.
			if (mover->flags3 & thing->flags3 & MF3_DONTOVERLAP)
				return unblocking;
			// A mover at z 64 over a top of 56 passes above, and exact contact counts as clear.
			if (mover->pos.Z >= topz || thing->pos.Z >= Top(mover))
				return true;
		}
	}

	// Collision overrides are asked only where solidity, touchy or bump rules could act; a veto
	// ignores the thing.
	if (((thing->flags & MF_SOLID) || (thing->flags6 & (MF6_TOUCHY | MF6_BUMPSPECIAL))) &&
	    ((mover->flags & (MF_SOLID | MF_MISSILE)) || (mover->flags2 & MF2_BLASTED) ||
	        (mover->flags6 & MF6_BLOCKEDBYSOLIDACTORS) || (mover->bounceflags & BOUNCE_MBFBOUNCER)) &&
	    !P_CanCollideWith(mover, thing))
		return true;

	// A predicting client only slams or is stopped; the rest happens when
	// the server runs the move.
	if (mover->player != nullptr && (mover->player->cheats & CHEAT_PREDICTING))
	{
		// A skull-flying predicted mover still slams; otherwise only solidity and escape decide.
		if (mover->flags & MF_SKULLFLY)
			return SlamInto(mover);
		return !Solid(thing, mover) || unblocking;
	}

	// ARMED is cleared before the damage, and damage equal to the thing's health with
	// HURT_UNSTOPPABLE sets it off.
	if (SetsOffTouchy(thing, mover))
	{
		thing->flags6 &= ~MF6_ARMED;
		P_DamageMobj(thing, nullptr, nullptr, thing->health, NAME_None, HURT_UNSTOPPABLE);
		return true;
	}

	// A successful activation stamps lastbump at maptime plus 35, e.g. 100 gives 135, so the
	// special fires again no sooner than tic 136.
	if (Bumps(thing, mover) && thing->lastbump < level.maptime)
	{
		if (P_ActivateThingSpecial(thing, mover))
			thing->lastbump = level.maptime + BumpInterval;
	}

	if (mover->flags & MF_SKULLFLY)
		return SlamInto(mover);

	if ((mover->flags2 & MF2_BLASTED) && (thing->flags & MF_SHOOTABLE) && !(thing->flags2 & MF2_BOSS) &&
	    (thing->flags3 & MF3_ISMONSTER) && !(thing->flags3 & MF3_DONTBLAST))
	{
		BlastInto(thing, mover);
		return false;
	}

	if ((mover->flags & MF_MISSILE) || ((mover->bounceflags & BOUNCE_MBFBOUNCER) && !(mover->flags & MF_SOLID)))
		return MissileMeets(thing, mover, tm);

	Push(thing, mover, tm);
	const bool solid = Solid(thing, mover);
	// The mover picks up only items below its top minus the step height: top 56 with step 24
	// reaches items up to z 32.
	if ((thing->flags & MF_SPECIAL) && (mover->flags & MF_PICKUP) && Top(mover) - mover->MaxStepHeight > thing->pos.Z)
		P_TouchSpecialThing(thing, mover);
	// A solid thing blocks unless the mover is escaping an overlap with it.
	return !solid || unblocking;
}
