// Thing specials that make actors: spawning by spawn number at spot
// actors, and firing projectiles from them, aimed (with lead on moving
// targets) or along an angle.

#include <algorithm>
#include <cmath>

#include "actors/info.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/p_things.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"

namespace
{

FRandom pr_leadtarget("LeadTarget");

// An angle that stands for "as the spot faces".
constexpr double kThingSpawnSpotAngle = 1000000.;

// The spots of a thing special: the actors with tid in chain order, or the
// given actor alone for tid 0.
template<class Visit>
void ForEachThingSpot(int tid, AActor *source, Visit visit)
{
	if (tid == 0)
	{
		if (source != nullptr)
			visit(source);
		return;
	}
	for (AActor *spot = AActor::TIDHash[tid & 127], *next; spot != nullptr; spot = next)
	{
		next = spot->tidnext;
		if (spot->tid == tid)
			visit(spot);
	}
}

// The class after its replacement, unless monsters may not appear.
PClassActor *SpawnableAfterReplacement(PClassActor *kind)
{
	if (kind == nullptr)
		return nullptr;
	kind = kind->GetReplacement();
	if (kind == nullptr)
		return nullptr;
	if ((GetDefaultByType(kind)->flags3 & MF3_ISMONSTER) &&
	    ((dmflags & DF_NO_MONSTERS) || (level.flags2 & LEVEL2_NOMONSTERS)))
		return nullptr;
	return kind;
}

// The velocity that meets a target moving at tv: aim turned about tv x aim
// by the angle the lead needs, at the projectile's speed. False when there
// is nothing to lead by, or the projectile starts at the aim point.
bool LeadVelocity(const DVector3 &aim, const AActor *targ, double speed, DVector3 &vel)
{
	DVector3 tv = targ->Vel;
	if (!(targ->flags & MF_NOGRAVITY) && targ->waterlevel < 3)
	{
		tv.Z = 0;
		if (targ->Vel.X == 0 && targ->Vel.Y == 0)
			return false;
	}
	const double dist = aim.Length();
	// A projectile at the aim point has no direction to turn.
	if (!(dist > 0))
		return false;
	const double targspeed = tv.Length();
	const double dot = aim.X * tv.X + aim.Y * tv.Y + aim.Z * tv.Z;
	const double a = std::acos(std::clamp(-dot / targspeed / dist, -1., 1.));
	const int r1 = pr_leadtarget();
	const int r2 = pr_leadtarget();
	const double multiplier = (r1 - r2) * 0.1 / 255 + 1.1;
	const double s = -std::clamp(targspeed * multiplier * std::sin(a) / speed, -1., 1.);
	const double c = std::cos(std::asin(s));
	const double t = 1 - c;
	DVector3 k(tv.Y * aim.Z - tv.Z * aim.Y, tv.Z * aim.X - tv.X * aim.Z, tv.X * aim.Y - tv.Y * aim.X);
	const double klen = k.Length();
	if (klen > 0)
		k /= klen;
	const DVector3 r(
	    (c + t * k.X * k.X) * aim.X + (t * k.X * k.Y - s * k.Z) * aim.Y + (t * k.X * k.Z + s * k.Y) * aim.Z,
	    (t * k.X * k.Y + s * k.Z) * aim.X + (c + t * k.Y * k.Y) * aim.Y + (t * k.Y * k.Z - s * k.X) * aim.Z,
	    (t * k.X * k.Z - s * k.Y) * aim.X + (t * k.Y * k.Z + s * k.X) * aim.Y + (c + t * k.Z * k.Z) * aim.Z);
	vel = r * (speed / dist);
	return true;
}

// Sends the projectile at targ, or along angle without one.
void AimThingProjectile(AActor *mobj, AActor *targ, DAngle angle, double speed, double vspeed, bool leadTarget)
{
	if (targ == nullptr)
	{
		mobj->angle = angle;
		mobj->VelFromAngle(speed);
		mobj->Vel.Z = vspeed;
		return;
	}
	DVector3 aim = targ->PosRelative(mobj) - mobj->pos;
	aim.Z += targ->Height / 2;
	DVector3 lead;
	if (leadTarget && speed > 0 && targ->Vel != DVector3(0., 0., 0.) && LeadVelocity(aim, targ, speed, lead))
	{
		mobj->Vel = lead;
		mobj->angle = DAngle::FromRadians(std::atan2(lead.Y, lead.X));
	}
	else
	{
		mobj->angle = mobj->AngleTo(targ);
		const double length = aim.Length();
		mobj->Vel = length > 0 ? aim * (speed / length) : DVector3(0., 0., 0.);
	}
	if (mobj->flags2 & MF2_SEEKERMISSILE)
		mobj->tracer = targ;
}

} // namespace

bool P_Thing_Spawn(int tid, AActor *source, int type, DAngle angle, bool fog, int newtid)
{
	PClassActor *kind = SpawnableAfterReplacement(P_GetSpawnableType(type));
	if (kind == nullptr)
		return false;
	bool placed = false;
	ForEachThingSpot(tid, source, [&](AActor *spot) {
		AActor *mobj = AActor::StaticSpawn(kind, spot->pos, ALLOW_REPLACE);
		if (mobj == nullptr)
			return;
		// Things it overlaps in height do not keep it from standing here.
		const uint32_t oldFlags2 = mobj->flags2;
		mobj->flags2 |= MF2_CANPASS;
		if (!P_TestMobjLocation(mobj))
		{
			mobj->ClearCounters();
			mobj->Destroy();
			return;
		}
		placed = true;
		mobj->angle = angle.Degrees == kThingSpawnSpotAngle ? spot->angle : angle;
		if (fog)
			P_SpawnTeleportFog(mobj, spot->pos, false, true);
		if (mobj->flags & MF_SPECIAL)
			mobj->flags |= MF_DROPPED;
		mobj->tid = newtid;
		mobj->AddToHash();
		mobj->flags2 = oldFlags2;
	});
	return placed;
}

bool P_Thing_Projectile(int tid, AActor *source, int type, const char *type_name, DAngle angle, double speed,
    double vspeed, int dest, AActor *forcedest, int gravity, int newtid, bool leadTarget)
{
	PClassActor *kind;
	if (type_name == nullptr)
		kind = P_GetSpawnableType(type);
	else
	{
		// Only a name that exists can name a class.
		const FName name(type_name, true);
		kind = name == NAME_None ? nullptr : dyn_cast<PClassActor>(PClass::FindClass(name));
	}
	kind = SpawnableAfterReplacement(kind);
	if (kind == nullptr)
		return false;
	const AActor *defaults = GetDefaultByType(kind);
	const bool hugFloor = (defaults->flags3 & MF3_FLOORHUGGER) != 0;
	const bool hugCeiling = (defaults->flags3 & MF3_CEILINGHUGGER) != 0;

	bool fired = false;
	ForEachThingSpot(tid, source, [&](AActor *spot) {
		auto fireAt = [&](AActor *targ) {
			const double z = hugFloor ? ZPOS_FLOOR : hugCeiling ? ZPOS_CEILING : spot->pos.Z - spot->Floorclip;
			AActor *mobj = AActor::StaticSpawn(kind, DVector3(spot->pos.X, spot->pos.Y, z), ALLOW_REPLACE);
			if (mobj == nullptr)
				return;
			mobj->tid = newtid;
			mobj->AddToHash();
			P_PlaySpawnSound(mobj, spot);
			if (gravity != 0)
			{
				mobj->flags &= ~MF_NOGRAVITY;
				if (!(mobj->flags3 & MF3_ISMONSTER) && gravity == 1)
					mobj->Gravity = 1. / 8;
			}
			else
				mobj->flags |= MF_NOGRAVITY;
			mobj->target = spot;
			AimThingProjectile(mobj, targ, angle, speed, vspeed, leadTarget);
			if (mobj->flags & MF_MISSILE)
				mobj->Speed = mobj->Vel.Length();
			if (mobj->flags3 & (MF3_FLOORHUGGER | MF3_CEILINGHUGGER))
				mobj->Vel.Z = 0;
			if (mobj->flags & MF_SPECIAL)
				mobj->flags |= MF_DROPPED;
			if (mobj->flags & MF_MISSILE)
			{
				if (P_CheckMissileSpawn(mobj, spot->radius))
					fired = true;
			}
			else if (P_TestMobjLocation(mobj))
				fired = true;
			else
			{
				mobj->ClearCounters();
				mobj->Destroy();
			}
		};
		if (dest == 0)
		{
			fireAt(forcedest);
			return;
		}
		for (AActor *targ = AActor::TIDHash[dest & 127], *next; targ != nullptr; targ = next)
		{
			next = targ->tidnext;
			if (targ->tid == dest)
				fireAt(targ);
		}
	});
	return fired;
}
