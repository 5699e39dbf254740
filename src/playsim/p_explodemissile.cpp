// A missile's end: the death state fitting what it hit, the decal on the
// wall, the death sound and the look of the explosion.

#include "playsim/p_explodemissile.h"

#include "actors/dehacked/dehinfo.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "console/c_cvars.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

EXTERN_CVAR(Bool, cl_missiledecals)
EXTERN_CVAR(Bool, addrocketexplosion)

namespace
{

constexpr float ATTN_NONE = 0.f;
// 3D floors a decal can stick to.
constexpr uint32_t FF_DECALSURFACE = F3D_EXISTS | F3D_SOLID | F3D_DRAWSIDES;
// How far the missile may sit behind the line and still count as in front.
constexpr double OnLineEpsilon = 1. / 65536.;

// The side of the line the point is on: 0 front (or on the line), 1 back.
int SideOf(const DVector2 &pos, const line_t *line)
{
	const double cross = (pos.Y - line->v1->y) * line->dx + (line->v1->x - pos.X) * line->dy;
	return cross > OnLineEpsilon ? 1 : 0;
}

// The point of the segment nearest to pos.
DVector2 NearestOnLine(const DVector2 &pos, const line_t *line)
{
	const double len2 = line->dx * line->dx + line->dy * line->dy;
	double frac = ((pos.X - line->v1->x) * line->dx + (pos.Y - line->v1->y) * line->dy) / len2;
	frac = frac < 0 ? 0. : frac > 1 ? 1. : frac;
	return DVector2(line->v1->x + line->dx * frac, line->v1->y + line->dy * frac);
}

// The first solid, drawn 3D floor of the sector spanning z at the point.
F3DFloor *DecalFloor(sector_t *sector, const DVector2 &at, double z)
{
	if (sector == nullptr || sector->e == nullptr)
		return nullptr;
	for (F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if ((rover->flags & FF_DECALSURFACE) != FF_DECALSURFACE)
			continue;
		if (z <= rover->top.plane->ZatPoint(at.X, at.Y) && z >= rover->bottom.plane->ZatPoint(at.X, at.Y))
			return rover;
	}
	return nullptr;
}

// The scorch mark on the wall the missile hit.
void LeaveDecal(AActor *missile, line_t *line)
{
	const DVector3 pos = missile->PosRelative(line->frontsector);
	int side = SideOf(pos.XY(), line);
	if (line->sidedef[side] == nullptr)
		side ^= 1;
	if (line->sidedef[side] == nullptr)
		return;
	if (missile->DecalGenerator == nullptr || (line->dx == 0 && line->dy == 0))
		return;
	const DVector2 at = NearestOnLine(pos.XY(), line);
	F3DFloor *ffloor = nullptr;
	if (side_t *other = line->sidedef[side ^ 1])
		ffloor = DecalFloor(other->sector, at, pos.Z);
	DImpactDecal::StaticCreate(missile->DecalGenerator->GetDecal(), DVector3(at, pos.Z), line->sidedef[side], ffloor);
}

// The state for hitting target: a bloodless one it can crash against, an
// extreme death against something that bleeds, else plain death.
FState *ImpactState(AActor *missile, AActor *target)
{
	if (target == nullptr)
		return missile->FindState(NAME_Death);
	if (!(target->flags & (MF_SHOOTABLE | MF_CORPSE)) && !(target->flags6 & MF6_KILLED))
		return missile->FindState(NAME_Death);
	FState *state = nullptr;
	if (target->flags & MF_NOBLOOD)
		state = missile->FindState(NAME_Crash);
	if (state == nullptr)
		state = missile->FindState(NAME_Death, NAME_Extreme);
	return state;
}

void SetExplosionStyle(AActor *missile)
{
	if (deh.ExplosionStyle != 255 && deh.ExplosionStyle < STYLE_Count)
	{
		missile->RenderStyle = LegacyRenderStyles[deh.ExplosionStyle];
		missile->Alpha = deh.ExplosionAlpha;
	}
	else if (addrocketexplosion)
	{
		missile->RenderStyle = LegacyRenderStyles[STYLE_Add];
		missile->Alpha = 1.;
	}
	else
	{
		missile->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
		missile->Alpha = 0.6666;
	}
}

} // namespace

void P_ExplodeMissile(AActor *missile, line_t *line, AActor *target, bool onsky)
{
	if (missile->flags3 & MF3_EXPLOCOUNT)
	{
		if (++missile->threshold < missile->DefThreshold)
			return;
	}
	missile->Vel = DVector3(0., 0., 0.);
	missile->effects = 0;
	missile->flags &= ~MF_SHOOTABLE;

	if (target != nullptr)
	{
		if (missile->flags7 & MF7_HITTARGET)
			missile->target = target;
		if (missile->flags7 & MF7_HITMASTER)
			missile->master = target;
		if (missile->flags7 & MF7_HITTRACER)
			missile->tracer = target;
	}
	FState *nextstate = ImpactState(missile, target);

	if (onsky || (line != nullptr && line->special == Line_Horizon))
	{
		if (!(missile->flags3 & MF3_SKYEXPLODE))
		{
			missile->Destroy();
			return;
		}
		nextstate = missile->FindState(NAME_Death, NAME_Sky);
	}

	if (line != nullptr && cl_missiledecals)
		LeaveDecal(missile, line);

	if (missile->DeathSound.GetIndex() != 0)
	{
		S_Sound(missile, CHAN_VOICE, missile->DeathSound, 1,
		    (missile->flags3 & MF3_FULLVOLDEATH) ? ATTN_NONE : ATTN_NORM);
	}

	if (!missile->SetState(nextstate))
		return;

	if (missile->flags5 & MF5_DEHEXPLOSION)
		SetExplosionStyle(missile);

	if ((missile->flags4 & MF4_RANDOMIZE) && missile->tics > 0)
	{
		missile->tics -= pr_explodemissile() & 3;
		if (missile->tics < 1)
			missile->tics = 1;
	}
	missile->flags &= ~MF_MISSILE;
}
