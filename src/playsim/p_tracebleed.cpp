// Blood decals: a bleeding actor sprays blood onto the walls close behind
// it, more and wider the harder it was hit.

#include "combat/a_decals.h"
#include "combat/p_trace.h"
#include "core/cmath.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitscan.h"

FRandom pr_tracebleed("TraceBleed");
CVAR(Bool, cl_bloodsplats, true, CVF_ARCHIVE)

namespace
{

// Blood reaches walls this close.
constexpr double BLEED_REACH = 172;
// One step of a byte's spread in degrees: 1/8, 1/4 and 1/2 of a 1/256 turn
// per unit of the byte's distance from 128.
constexpr double SPREAD_LIGHT = 0.0439453125;
constexpr double SPREAD_MEDIUM = 0.087890625;
constexpr double SPREAD_HEAVY = 0.17578125;
// A byte's pitch step: a 1/65536 turn.
constexpr double PITCH_STEP = 0.0054931640625;

bool LeavesNoDecals(const AActor *actor)
{
	if (!cl_bloodsplats)
		return true;
	if ((actor->flags & MF_NOBLOOD) || (actor->flags5 & MF5_NOBLOODDECALS) ||
	    (actor->flags2 & (MF2_INVULNERABLE | MF2_DORMANT)))
		return true;
	return actor->player != nullptr && (actor->player->cheats & CHEAT_GODMODE);
}

// The decal colour: the blood colour at half strength, alpha 1 to mark it
// as given; none without a blood colour.
PalEntry DecalColor(PalEntry blood)
{
	if (blood.r == 0 && blood.g == 0 && blood.b == 0 && blood.a == 0)
		return PalEntry{};
	return PalEntry{uint8_t(blood.b >> 1), uint8_t(blood.g >> 1), uint8_t(blood.r >> 1), 1};
}

DVector3 CenterOf(const AActor *actor)
{
	return DVector3(actor->pos.X, actor->pos.Y, actor->pos.Z + actor->Height / 2);
}

} // namespace

void P_TraceBleed(int damage, const DVector3 &pos, AActor *actor, DAngle angle, DAngle pitch)
{
	if (LeavesNoDecals(actor))
		return;

	int count;
	double spread;
	const char *name = "BloodSplat";
	if (damage <= 10 && pr_tracebleed() < 160)
		return;
	if (damage < 15)
	{
		count = 1;
		spread = SPREAD_LIGHT;
	}
	else if (damage < 25)
	{
		count = 2;
		spread = SPREAD_MEDIUM;
	}
	else
	{
		spread = SPREAD_HEAVY;
		if (pr_tracebleed() < 24)
		{
			count = 1;
			name = "BloodSmear";
		}
		else
		{
			count = 3;
		}
	}

	const PalEntry color = DecalColor(actor->BloodColor);
	for (; count > 0; count--)
	{
		const DAngle bleedang = angle + DAngle((pr_tracebleed() - 128) * spread);
		const DAngle bleedpitch = pitch + DAngle((pr_tracebleed() - 128) * spread);
		FTraceResults bleedtrace;
		if (Trace(pos, actor->Sector, P_ShotDirection(bleedang, bleedpitch), BLEED_REACH, 0, ML_BLOCKEVERYTHING,
		        actor, bleedtrace, RAY_SKY_IS_MISS) &&
		    bleedtrace.HitType == TRACE_HitWall)
		{
			DImpactDecal::StaticCreate(name, bleedtrace.HitPos, bleedtrace.Line->sidedef[bleedtrace.Side],
			    bleedtrace.ffloor, color);
		}
	}
}

void P_TraceBleed(int damage, AActor *target, DAngle angle, DAngle pitch)
{
	P_TraceBleed(damage, CenterOf(target), target, angle, pitch);
}

void P_TraceBleed(int damage, AActor *target, AActor *missile)
{
	if (missile == nullptr)
	{
		P_TraceBleed(damage, target);
		return;
	}
	if (target == nullptr || (missile->flags3 & MF3_BLOODLESSIMPACT))
		return;
	DAngle pitch(0.);
	if (missile->Vel.Z != 0)
	{
		const double dist = target->Distance2D(missile);
		// Straight above or below: the quotient's limit.
		const double aim = dist != 0 ? c_atan(missile->Vel.Z / dist) : (missile->Vel.Z > 0 ? PI / 2 : -PI / 2);
		pitch = -DAngle::FromRadians(aim);
	}
	P_TraceBleed(damage, CenterOf(target), target, missile->AngleTo(target), pitch);
}

void P_TraceBleed(int damage, FTranslatedLineTarget *t, AActor *puff)
{
	if (t == nullptr || t->linetarget == nullptr || (puff != nullptr && (puff->flags3 & MF3_BLOODLESSIMPACT)))
		return;
	const DAngle pitch((pr_tracebleed() - 128) * PITCH_STEP);
	P_TraceBleed(damage, CenterOf(t->linetarget), t->linetarget, t->sourceAngle, pitch);
}

void P_TraceBleed(int damage, AActor *target)
{
	if (target == nullptr)
		return;
	const DAngle angle(pr_tracebleed() * 1.40625);
	const DAngle pitch((pr_tracebleed() - 128) * PITCH_STEP);
	P_TraceBleed(damage, CenterOf(target), target, angle, pitch);
}
