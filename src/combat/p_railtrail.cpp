// The trail of a rail: a spiral and a core of particles along the path the
// rail took through portals, or a line of spawned actors. Particles are
// decoration and draw from M_Random; spawned actors are part of the play
// simulation and draw only from "RailTrail", with no console variable or
// local view deciding where they go.

#include "combat/p_effects.h"

#include <algorithm>
#include <cmath>

#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_viewpoint.h"

CVAR(Bool, r_rail_smartspiral, false, CVF_ARCHIVE)
CVAR(Int, r_rail_spiralsparsity, 1, CVF_ARCHIVE)
CVAR(Int, r_rail_trailsparsity, 1, CVF_ARCHIVE)

static FRandom pr_railtrail("RailTrail");

namespace
{

struct RailSegment
{
	DVector3 start, dir, extend;
	DVector2 soundpos;
	double length, sounddist;
};

// Reused from rail to rail; a trail has one segment per portal passed.
TArray<RailSegment> RailSegments;

double RailDot(const DVector3 &a, const DVector3 &b)
{
	return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// v turned by deg degrees about the unit axis, right-handed.
DVector3 RotateAboutAxis(const DVector3 &v, const DVector3 &axis, DAngle deg)
{
	const double c = deg.Cos(), s = deg.Sin();
	const DVector3 cross(axis.Y * v.Z - axis.Z * v.Y, axis.Z * v.X - axis.X * v.Z, axis.X * v.Y - axis.Y * v.X);
	return v * c + cross * s + axis * (RailDot(axis, v) * (1 - c));
}

// Three units off the direction, perpendicular to it, toward the axis the
// direction is least aligned with.
DVector3 SpiralExtend(const DVector3 &dir)
{
	const double ax = std::min(fabs(dir.X), 1.), ay = fabs(dir.Y), az = fabs(dir.Z);
	DVector3 axis(1, 0, 0);
	if (az < std::min(ax, ay))
		axis = DVector3(0, 0, 1);
	else if (ax > ay)
		axis = DVector3(0, 1, 0);
	return (axis - dir * RailDot(axis, dir)) * 3.;
}

// Where along the trail the rail sound is heard when the listener is not at
// its start.
void PlaceSoundPoint(RailSegment &seg, const AActor *listener)
{
	if (listener == nullptr)
	{
		seg.soundpos = DVector2(seg.start.X, seg.start.Y);
		seg.sounddist = 0;
		return;
	}
	const double dx = listener->pos.X - seg.start.X, dy = listener->pos.Y - seg.start.Y;
	// A segment of no length has its sound point at its start.
	double f = seg.length > 0 ? (dx * seg.dir.X + dy * seg.dir.Y) / (seg.length * seg.length) : 0.;
	f = f > 1 ? 1. : (f > 0 ? f : 0.);
	seg.soundpos = DVector2(seg.start.X + f * seg.dir.X, seg.start.Y + f * seg.dir.Y);
	const double sx = seg.soundpos.X - listener->pos.X, sy = seg.soundpos.Y - listener->pos.Y;
	seg.sounddist = sx * sx + sy * sy;
}

// The ready weapon's attack sound for a player (none without a weapon),
// the monster's own otherwise.
FSoundID RailAttackSound(AActor *source)
{
	if (source == nullptr)
		return FSoundID();
	if (source->player != nullptr)
	{
		AWeapon *weapon = source->player->ReadyWeapon;
		return weapon != nullptr ? weapon->AttackSound : FSoundID();
	}
	return source->AttackSound;
}

void PlayRailSound(AActor *source, AActor *listener)
{
	if (listener == nullptr || RailSegments.Size() == 0)
		return;
	FSoundID sound = RailAttackSound(source);
	if (sound == 0)
		sound = FSoundID("weapons/railgf");
	const DVector3 &start = RailSegments[0].start;
	if (fabs(listener->pos.X - start.X) < 20 && fabs(listener->pos.Y - start.Y) < 20)
	{
		S_Sound(listener, CHAN_WEAPON, sound, 1, ATTN_NORM);
		return;
	}
	unsigned nearest = 0;
	for (unsigned i = 1; i < RailSegments.Size(); i++)
	{
		if (RailSegments[i].sounddist < RailSegments[nearest].sounddist)
			nearest = i;
	}
	const DVector2 &at = RailSegments[nearest].soundpos;
	S_Sound(DVector3(at.X, at.Y, ViewPos.Z), CHAN_WEAPON, sound, 1, ATTN_NORM);
}

// A walk along the segments in steps of a given length.
struct RailWalk
{
	unsigned segment = 0;
	double left;
	DVector3 pos;

	RailWalk() : left(RailSegments[0].length), pos(RailSegments[0].start) {}

	// False once the walk has run past the last segment.
	bool Advance(double step)
	{
		left -= step;
		if (left > 0)
		{
			pos += RailSegments[segment].dir * step;
			return true;
		}
		if (++segment >= RailSegments.Size())
			return false;
		pos = RailSegments[segment].start - RailSegments[segment].dir * left;
		left += RailSegments[segment].length;
		return true;
	}
};

// The wander of a core particle or spawned actor: each axis moves one unit
// either way when its bit is set, within the largest offset.
void Wander(DVector3 &diff, uint32_t r, double maxdiff)
{
	if (r & 1)
		diff.X = std::clamp(diff.X + ((r & 8) ? 1 : -1), -maxdiff, maxdiff);
	if (r & 2)
		diff.Y = std::clamp(diff.Y + ((r & 16) ? 1 : -1), -maxdiff, maxdiff);
	if (r & 4)
		diff.Z = std::clamp(diff.Z + ((r & 32) ? 1 : -1), -maxdiff, maxdiff);
}

uint32_t RandomBlue()
{
	const int w = M_Random();
	if (w <= 154)
		return EffectColors.c0000e3;
	if (w <= 187)
		return EffectColors.c5151ff;
	if (w <= 221)
		return EffectColors.c000082;
	return EffectColors.c000050;
}

uint32_t RandomGrey()
{
	const int w = M_Random();
	if (w <= 84)
		return EffectColors.cd2d2d2;
	if (w <= 169)
		return EffectColors.cababab;
	return EffectColors.c555555;
}

// A count of trail points, at least 0 whatever the sparsity.
int TrailCount(double count)
{
	return count > 0 ? FloorToInt32Saturated(count) : 0;
}

// False when the pool ran out, which ends the whole trail.
bool DrawSpiral(int &color1, int steps, bool fullbright, int duration, double sparsity, double drift,
    int spiraloffset)
{
	const int g = r_rail_spiralsparsity;
	const double stepsize = 3 * g * sparsity;
	const double wanted = g * steps / sparsity;
	const int count = wanted > 0 ? int(std::min(wanted, 2147483647.)) : 0;
	const uint32_t color = color1 == 0 ? 0 : ParticlePaletteColor(uint32_t(color1));
	if (color1 == 0)
		color1 = -1;
	const int life = duration == 0 ? 35 : duration;
	int deg = spiraloffset;
	RailWalk walk;
	for (int i = 0; i < count; i++)
	{
		particle_t *p = NewParticle();
		if (p == nullptr)
			return false;
		const RailSegment &seg = RailSegments[walk.segment];
		p->Opacity = 1.f;
		p->DrawSize = 3;
		p->TicsLeft = int16_t(life);
		p->OpacityStep = float(1. / life);
		p->FullBright = fullbright;
		const DVector3 offset = RotateAboutAxis(seg.extend, seg.dir, DAngle(double(deg)));
		p->Velocity = offset * drift / 16.;
		p->Position = walk.pos + offset;
		deg += 14 * g;
		p->PaletteColor = color1 == -1 ? RandomBlue() : color;
		if (!walk.Advance(stepsize))
			break;
	}
	return true;
}

void DrawCore(int color1, int color2, int steps, bool fullbright, double maxdiff, int duration, double sparsity,
    double drift)
{
	const int l = r_rail_trailsparsity;
	const double stepsize = 3 * l * sparsity;
	const int count = TrailCount(l * steps / sparsity);
	const uint32_t color = color2 == 0 ? 0 : ParticlePaletteColor(uint32_t(color2));
	DVector3 diff(0, 0, 0);
	RailWalk walk;
	for (int i = 0; i < count; i++)
	{
		particle_t *p = JitterParticle(duration == 0 ? 33 : duration, double(float(drift)));
		if (p == nullptr)
			return;
		if (maxdiff > 0)
			Wander(diff, M_Random.GenRand32(), maxdiff);
		p->DrawSize = 2;
		p->Position = walk.pos + diff;
		p->FullBright = fullbright;
		if (color1 != -1)
			p->Acceleration.Z -= 1. / 4096;
		p->PaletteColor = color2 == 0 ? RandomGrey() : color;
		if (!walk.Advance(stepsize))
			break;
	}
}

void SpawnTrailActors(AActor *source, int steps, double maxdiff, PClassActor *spawnclass, DAngle angle,
    double sparsity, DAngle pitch)
{
	if (sparsity < 1)
		sparsity = 32;
	const double wanted = 3 * steps / sparsity;
	const int count = wanted > 0 ? int(std::min(wanted, 2147483647.)) : 0;
	DVector3 diff(0, 0, 0);
	RailWalk walk;
	for (int i = 0; i < count; i++)
	{
		if (maxdiff > 0)
			Wander(diff, pr_railtrail.GenRand32(), maxdiff);
		if (AActor *thing = AActor::StaticSpawn(spawnclass, walk.pos + diff, ALLOW_REPLACE))
		{
			if (source != nullptr)
				thing->target = source;
			thing->pitch = pitch;
			thing->angle = angle;
		}
		if (!walk.Advance(sparsity))
			break;
	}
}

} // namespace

void P_DrawRailTrail(AActor *source, TArray<SPortalHit> &portalhits, int color1, int color2, double maxdiff,
    int flags, PClassActor *spawnclass, DAngle angle, int duration, double sparsity, double drift,
    int SpiralOffset, DAngle pitch)
{
	if (portalhits.Size() < 2)
		return;
	AActor *listener = unsigned(consoleplayer) < unsigned(MAXPLAYERS) ? players[consoleplayer].camera.Get() : nullptr;
	RailSegments.Clear();
	double length = 0;
	for (unsigned i = 0; i + 1 < portalhits.Size(); i++)
	{
		RailSegment seg;
		seg.start = portalhits[i].ContPos;
		seg.dir = portalhits[i].OutDir;
		seg.length = (portalhits[i + 1].HitPos - seg.start).Length();
		seg.extend = SpiralExtend(seg.dir);
		PlaceSoundPoint(seg, listener);
		length += seg.length;
		RailSegments.Push(seg);
	}
	const int steps = FloorToInt32(length / 3);
	if (steps <= 0)
		return;
	if (!(flags & 1))
		PlayRailSound(source, listener);
	const bool fullbright = (flags & 8) != 0;
	if (spawnclass != nullptr)
	{
		SpawnTrailActors(source, steps, maxdiff, spawnclass, angle, sparsity, pitch);
		return;
	}
	if (color1 != -1 && (!r_rail_smartspiral || color2 == -1) && r_rail_spiralsparsity > 0)
	{
		if (!DrawSpiral(color1, steps, fullbright, duration, sparsity, drift, SpiralOffset))
			return;
	}
	if (color2 != -1 && r_rail_trailsparsity > 0)
		DrawCore(color1, color2, steps, fullbright, maxdiff, duration, sparsity, drift);
}
