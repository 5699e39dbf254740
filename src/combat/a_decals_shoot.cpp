// Placing decals along a ray: scripts shooting a decal at a wall, and a
// player spraying one in front of its pawn.

#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "console/c_cvars.h"
#include "combat/p_effects.h"
#include "combat/p_trace.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_hitscan.h"

EXTERN_CVAR(Bool, cl_spreaddecals)
EXTERN_CVAR(Int, cl_maxdecals)

namespace
{

// How far a pawn reaches with a spray.
constexpr double SprayReach = 172.;

side_t *DecalHitSide(const FTraceResults &trace)
{
	return trace.Line != nullptr && trace.Side < 2 ? trace.Line->sidedef[trace.Side] : nullptr;
}

} // namespace

DBaseDecal *ShootDecal(const FDecalTemplate *tpl, AActor *basis, sector_t *sec, double x, double y, double z,
    DAngle angle, double tracedist, bool permanent)
{
	(void)basis;
	if (tpl == nullptr || (tpl = tpl->GetDecal()) == nullptr)
		return nullptr;
	FTraceResults trace;
	Trace(DVector3(x, y, z), sec, DVector3(angle.Cos(), angle.Sin(), 0.), tracedist, 0, 0, nullptr, trace,
	    RAY_SKY_IS_MISS);
	side_t *wall = DecalHitSide(trace);
	if (trace.HitType != TRACE_HitWall || wall == nullptr || wall->linedef == nullptr)
		return nullptr;
	if (!permanent)
		return DImpactDecal::StaticCreate(tpl, trace.HitPos, wall, nullptr);

	// A permanent decal stays even where its wall part takes none.
	DBaseDecal *decal = new DBaseDecal(trace.HitPos.Z);
	decal->StickToWall(wall, trace.HitPos.X, trace.HitPos.Y, trace.ffloor);
	tpl->ApplyToDecal(decal, wall);
	if (cl_spreaddecals)
		decal->Spread(tpl, wall, trace.HitPos.X, trace.HitPos.Y, trace.HitPos.Z, trace.ffloor);
	return decal;
}

void SprayDecal(AActor *shooter, const char *name)
{
	FTraceResults trace;
	const DVector3 dir = P_ShotDirection(shooter->angle, shooter->pitch);
	if (!Trace(shooter->pos + DVector3(0., 0., shooter->Height / 2), shooter->Sector, dir, SprayReach, 0, ML_BLOCKEVERYTHING,
	        shooter, trace, RAY_SKY_IS_MISS) ||
	    trace.HitType != TRACE_HitWall || cl_maxdecals <= 0)
		return;
	const FDecalBase *base = DecalLibrary.GetDecalByName(name);
	const FDecalTemplate *tpl = base != nullptr ? base->GetDecal() : nullptr;
	if (tpl != nullptr)
		DImpactDecal::StaticCreate(tpl, trace.HitPos, DecalHitSide(trace), nullptr);
}
