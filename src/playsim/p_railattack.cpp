// Rails: an instant ray that goes on through the actors it hits, damaging
// each in order, until a wall, floor or ceiling or its limit; its path goes
// to the trail drawing.

#include <climits>

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "combat/p_trace.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitscan.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_playdefs.h"
#include "textures/r_sky.h"

namespace
{


// One actor the rail passed through, recorded during the trace and damaged only after the trace
// ends; HitAngle is the trace's angle from the target back to the source, and it orients puffs,
// damage and blood.
struct SRailHit
{
	AActor *HitActor;
	DVector3 HitPos;
	DAngle HitAngle;
};

// State shared between P_RailAttack and ProcessRailHit through the trace's userdata pointer: the
// flags are set before Trace, and the hit lists are filled during it and read after it returns.
struct RailData
{
	AActor *Caller = nullptr;
	TArray<SRailHit> RailHits;
	TArray<SPortalHit> PortalHits;
	FName PuffSpecies = NAME_None;
	bool StopAtOne = false;
	bool StopAtInvul = false;
	bool ThruGhosts = false;
	bool ThruSpecies = false;
	bool MThruSpecies = false;
	bool ThruActors = false;
	// A limit of 0 means no cap on hits; count grows only while a limit is set.
	int limit = 0;
	int count = 0;
};

// Trace callback. A portal crossing is stored for the trail and the ray goes on; anything other
// than an actor ends the trace. Example with limit 2 and three actors in a row: the first is
// recorded (count 1) and the ray continues, the second is recorded (count 2) and the ray stops, so
// the third is never touched.
ETraceStatus ProcessRailHit(FTraceResults &res, void *userdata)
{
	auto *data = static_cast<RailData *>(userdata);
	if (res.HitType == TRACE_CrossingPortal)
	{
		data->PortalHits.Push(SPortalHit{res.HitPos, res.SrcFromTarget, res.HitVector});
		return TRACE_Continue;
	}
	if (res.HitType != TRACE_HitActor)
		return TRACE_Stop;

	AActor *hit = res.Actor;
	// An invulnerable actor stops a rail that cannot hurt it.
	if (data->StopAtInvul && (hit->flags2 & MF2_INVULNERABLE))
		return TRACE_Stop;
	// Skipped actors are neither recorded nor counted toward the limit. MThruSpecies compares with
	// Caller's species and ThruSpecies with the puff's, which stays NAME_None when no puff was
	// spawned.
	if (data->ThruActors || (data->MThruSpecies && hit->GetSpecies() == data->Caller->GetSpecies()) ||
	    (data->ThruSpecies && hit->GetSpecies() == data->PuffSpecies) ||
	    (data->ThruGhosts && (hit->flags3 & MF3_GHOST)))
		return TRACE_Skip;

	const DVector3 pos =
	    (i_compatflags & COMPATF_HITSCAN) ? P_BackAlongRay(res.HitPos, res.HitVector, 10) : res.HitPos;
	data->RailHits.Push(SRailHit{hit, pos, res.SrcAngleFromTarget});

	if (data->limit != 0)
	{
		data->count++;
		if (data->StopAtOne || data->count >= data->limit)
			return TRACE_Stop;
	}
	else if (data->StopAtOne)
	{
		return TRACE_Stop;
	}
	return TRACE_Continue;
}

// HasFlag is false for null puffDefaults, so without defaults only the base bits and the player
// bit are set.
int RailDamageFlags(const AActor *source, const AActor *puffDefaults)
{
	int dmgflags = 2 | 0x200;
	if (HasFlag(puffDefaults, &AActor::flags3, MF3_FOILINVUL))
		dmgflags |= HURT_THROUGH_INVULNERABILITY;
	if (HasFlag(puffDefaults, &AActor::flags7, MF7_FOILBUDDHA))
		dmgflags |= HURT_THROUGH_BUDDHA;
	if (source->player != nullptr)
		dmgflags |= 0x20;
	return dmgflags;
}

// Values that stay fixed for the whole shot, bundled so the helpers that run after the trace share
// them.
struct RailShot
{
	FRailParams *p;
	PClassActor *puffclass;
	AActor *puffDefaults;
	AActor *thepuff;        // the damage inflictor, spawned at the shooter
	FName damagetype;
	int puffflags;          // 0 or the no-random-z flag
	DAngle pitch;
};

// A victim with no blood, a dormant one, or an invulnerable one the puff cannot foil gets a puff
// and no blood. Any other victim bleeds unless the puff has BLOODLESSIMPACT, and gets a puff only
// with ALWAYSPUFF. Poison is applied before the damage.
void HitRecorded(const RailShot &shot, const SRailHit &hit)
{
	AActor *source = shot.p->source;
	AActor *victim = hit.HitActor;
	const AActor *pd = shot.puffDefaults;
	const bool foilInvul = HasFlag(pd, &AActor::flags3, MF3_FOILINVUL);
	bool bleed = false;
	if ((victim->flags & MF_NOBLOOD) || (victim->flags2 & MF2_DORMANT) ||
	    ((victim->flags2 & MF2_INVULNERABLE) && !foilInvul))
	{
		if (shot.puffclass != nullptr)
			P_SpawnPuff(source, shot.puffclass, hit.HitPos, hit.HitAngle, hit.HitAngle - DAngle(90.), 1,
			    shot.puffflags | PF_HITTHING, victim);
	}
	else
	{
		bleed = !HasFlag(pd, &AActor::flags3, MF3_BLOODLESSIMPACT);
		if (HasFlag(pd, &AActor::flags3, MF3_ALWAYSPUFF))
			P_SpawnPuff(source, shot.puffclass, hit.HitPos, hit.HitAngle, hit.HitAngle - DAngle(90.), 1,
			    shot.puffflags | PF_HITTHING | PF_HITTHINGBLEED, victim);
	}

	// The spawned puff is the inflictor when there is one, so its damage properties reach
	// P_DamageMobj; otherwise the shooter is.
	AActor *inflictor = shot.thepuff != nullptr ? shot.thepuff : source;
	// A duration of INT_MIN turns the poison off even when PoisonDamage is positive.
	if (pd != nullptr && pd->PoisonDamage > 0 && pd->PoisonDuration != INT_MIN)
		P_PoisonMobj(victim, inflictor, source, pd->PoisonDamage, pd->PoisonDuration, pd->PoisonPeriod,
		    pd->PoisonDamageType);

	const int newdam = P_DamageMobj(victim, inflictor, source, shot.p->damage, shot.damagetype,
	    RailDamageFlags(source, pd), hit.HitAngle);
	// The damage may have killed and removed the actor.
	if (bleed && !(victim->ObjFlags & ObjDestroyed))
	{
		// Example: with damage 150, a return of 0 from P_DamageMobj still bleeds for 150.
		const int bleeddamage = newdam > 0 ? newdam : shot.p->damage;
		P_SpawnBlood(hit.HitPos, hit.HitAngle, bleeddamage, victim);
		P_TraceBleed(bleeddamage, hit.HitPos, victim, hit.HitAngle, shot.pitch);
	}
}

// The puff and decal where the rail ended on the world.
void HitEnd(const RailShot &shot, const FTraceResults &trace)
{
	// Only the trace's end point is handled here; actor hits were already handled by HitRecorded.
	AActor *source = shot.p->source;
	const bool alwaysPuff = HasFlag(shot.puffDefaults, &AActor::flags3, MF3_ALWAYSPUFF);
	const bool skyExplode = HasFlag(shot.puffDefaults, &AActor::flags3, MF3_SKYEXPLODE);
	const DAngle rayAngle = trace.SrcAngleFromTarget;
	if (trace.HitType == TRACE_HitWall)
	{
		if (alwaysPuff)
		{
			AActor *puff = P_SpawnPuff(source, shot.puffclass, trace.HitPos, rayAngle, rayAngle - DAngle(90.), 1,
			    shot.puffflags);
			// A puff that hits a horizon line vanishes unless the puff has SKYEXPLODE.
			if (puff != nullptr && trace.Line->special == Line_Horizon && !skyExplode)
				puff->Destroy();
		}
		// The puff's own decal is used only with FORCEDECAL and a generator; otherwise the
		// shooter's decal is used, and none is drawn if that is null.
		const bool puffDecal = HasFlag(shot.puffDefaults, &AActor::flags7, MF7_FORCEDECAL) &&
		                       shot.puffDefaults->DecalGenerator != nullptr;
		if (const FDecalBase *generator = puffDecal ? shot.puffDefaults->DecalGenerator : P_DecalFrom(source))
			DImpactDecal::StaticCreate(generator->GetDecal(), trace.HitPos, trace.Line->sidedef[trace.Side], trace.ffloor);
	}
	else if ((trace.HitType == TRACE_HitFloor || trace.HitType == TRACE_HitCeiling) && alwaysPuff)
	{
		AActor *puff = P_SpawnPuff(source, shot.puffclass, trace.HitPos, rayAngle, rayAngle - DAngle(90.), 1,
		    shot.puffflags);
		if (puff != nullptr && !skyExplode)
		{
			// The sky test checks whichever plane the ray hit, in the puff's own sector.
			const int plane = trace.HitType == TRACE_HitFloor ? sector_t::floor : sector_t::ceiling;
			if (puff->Sector != nullptr && puff->Sector->GetTexture(plane) == skyflatnum)
				puff->Destroy();
		}
	}
}

// At most one splash: crossed 3D water first, then crossed water, then a floor hit in a sector
// without transferred heights.
void Splash(AActor *thepuff, const FTraceResults &trace)
{
	if (trace.Crossed3DWater != nullptr)
		P_HitWater(thepuff, SectorAt(trace.Crossed3DWaterPos), trace.Crossed3DWaterPos, false, true, false);
	else if (trace.CrossedWater != nullptr)
		P_HitWater(thepuff, SectorAt(trace.CrossedWaterPos), trace.CrossedWaterPos, false, true, false);
	else if (trace.HitType == TRACE_HitFloor && trace.Sector != nullptr && trace.Sector->heightsec == nullptr)
		P_HitWater(thepuff, trace.Sector, trace.HitPos, false, true, false);
}

} // namespace

void P_RailAttack(FRailParams *p)
{
	AActor *source = p->source;
	// With no puff given, the shot uses BulletPuff's class and defaults.
	PClassActor *puffclass = p->puff != nullptr ? p->puff : ActorClassNamed(NAME_BulletPuff);
	AActor *puffDefaults = P_PuffDefaults(puffclass);

	const DAngle pitch = source->pitch + p->pitchOffset;
	const DAngle angle = source->angle + p->angleOffset;
	const DVector3 direction = P_ShotDirection(angle, pitch);

	// A hitscan's height less the float speed.
	double shootz = source->pos.Z + source->Height / 2 - source->FloatSpeed + p->offsetZ - source->Floorclip;
	if (!(p->flags & RAIL_CENTER_Z))
	{
		// A player's shot height adds AttackZOffset scaled by crouchfactor; any other shooter gets
		// a flat 8.
		if (source->player != nullptr && source->player->mo != nullptr)
			shootz += static_cast<APlayerPawn *>(source->player->mo)->AttackZOffset * source->player->crouchfactor;
		else
			shootz += 8;
	}
	// offsetXY moves the start sideways at angle minus 90 degrees. Example: angle 0 gives cos 0
	// and sin -1, so the start moves by offsetXY along negative Y.
	const DAngle sideways = angle - DAngle(90.);
	const DVector2 xy =
	    P_GetOffsetPosition(source->pos.X, source->pos.Y, p->offsetXY * sideways.Cos(), p->offsetXY * sideways.Sin());
	const DVector3 start(xy.X, xy.Y, shootz);

	RailData rail_data;
	rail_data.Caller = source;
	rail_data.limit = p->limit;
	rail_data.StopAtOne = (p->flags & RAIL_NO_PIERCE) != 0;
	// Null defaults make HasFlag false, so the rail then stops at invulnerable actors.
	rail_data.StopAtInvul = !HasFlag(puffDefaults, &AActor::flags3, MF3_FOILINVUL);
	rail_data.MThruSpecies = HasFlag(puffDefaults, &AActor::flags6, MF6_MTHRUSPECIES);
	// The thru flags count only with ALLOWTHRUFLAGS; MThruSpecies above is not gated by it.
	if (HasFlag(puffDefaults, &AActor::flags7, MF7_ALLOWTHRUFLAGS))
	{
		rail_data.ThruGhosts = (puffDefaults->flags2 & MF2_THRUGHOST) != 0;
		rail_data.ThruSpecies = (puffDefaults->flags6 & MF6_THRUSPECIES) != 0;
		rail_data.ThruActors = (puffDefaults->flags2 & MF2_THRUACTORS) != 0;
	}

	// The puff is spawned at the shooter so it can act as inflictor and splash source; it is
	// destroyed once the splash is done.
	AActor *thepuff = puffclass != nullptr ? AActor::StaticSpawn(puffclass, source->pos, ALLOW_REPLACE) : nullptr;
	if (thepuff != nullptr)
		rail_data.PuffSpecies = thepuff->GetSpecies();

	// Portals are always reported so PortalHits can feed the trail; lines are triggered unless the
	// puff has NOTRIGGER.
	uint32_t tflags = RAY_NOTIFY_PORTALS;
	if (!HasFlag(puffDefaults, &AActor::flags6, MF6_NOTRIGGER))
		tflags |= RAY_FIRE_CROSSED_LINES | RAY_FIRE_IMPACT_LINES;
	FTraceResults trace;
	// Trace only records hits, so no victim is damaged while the ray is still moving; damage is
	// dealt afterwards in hit order.
	Trace(start, source->Sector, direction, p->distance, MF_SHOOTABLE, ML_BLOCKEVERYTHING, source, trace, tflags,
	    ProcessRailHit, &rail_data);

	FName damagetype = NAME_Railgun;
	if (puffDefaults != nullptr && puffDefaults->DamageType != NAME_None)
		damagetype = puffDefaults->DamageType;

	const RailShot shot{p, puffclass, puffDefaults, thepuff, damagetype,
	    (p->flags & RAIL_NO_RANDOM_PUFF_Z) ? int(PF_NORANDOMZ) : 0, pitch};
	for (const SRailHit &hit : rail_data.RailHits)
	{
		// An earlier victim's death may have taken this one away.
		if (hit.HitActor->ObjFlags & ObjDestroyed)
			continue;
		HitRecorded(shot, hit);
	}

	// trace still holds where the ray finally stopped, after any actors it skipped or passed
	// through.
	HitEnd(shot, trace);

	if (thepuff != nullptr)
	{
		Splash(thepuff, trace);
		thepuff->Destroy();
	}

	// The trail follows the portal crossings that ProcessRailHit collected, so it bends through
	// linked portals.
	P_DrawRailTrail(source, rail_data.PortalHits, p->color1, p->color2, p->maxDiff, p->flags, p->spawnClass, angle,
	    p->duration, p->sparsity, p->trailWander, p->spiralOffset, pitch);
}
