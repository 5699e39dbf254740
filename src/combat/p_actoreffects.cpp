// The particles actors show every tic (rocket and grenade trails, fountains,
// respawn sparkles), sparks and splashes, and the burst of a leaving player.
// They only decorate: every draw is from M_Random, never from a generator of
// the play simulation.

#include "combat/p_effects.h"

#include "core/cmath.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/portal.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

namespace
{

// The pairs of a fountain colour 1 to 7: first, then second.
struct FountainPair
{
	// Member pointers select a field of FEffectColors, so the colour is read from EffectColors at
	// draw time.
	uint32_t FEffectColors::*First;
	uint32_t FEffectColors::*Second;
};
// Indexed by fountaincolor minus 1. P_RunEffect calls Fountain only for values 1 through 7.
const FountainPair FountainColors[7] = {
    {&FEffectColors::cff0000, &FEffectColors::cff7f7f},
    {&FEffectColors::c00c800, &FEffectColors::c7fff7f},
    {&FEffectColors::c0000ff, &FEffectColors::c7f7fff},
    {&FEffectColors::cffff00, &FEffectColors::cffffb4},
    {&FEffectColors::c7800a0, &FEffectColors::cc81eff},
    {&FEffectColors::c000000, &FEffectColors::c323232},
    {&FEffectColors::cd2d2d2, &FEffectColors::cffffff},
};

DVector3 OffsetFrom(const AActor *actor, double dx, double dy, double z)
{
	const DVector2 at = P_GetOffsetPosition(actor->pos.X, actor->pos.Y, dx, dy);
	return DVector3(at.X, at.Y, z);
}

// One particle of a rocket trail, pathdist back along the velocity from the
// point behind the actor, drifting sideways.
void PlaceTrailParticle(particle_t *p, const AActor *actor, const DVector2 &back, double backz, DAngle side,
    bool smoke)
{
	// The fraction of this tic's velocity to step back along: M_Random() at 128 gives 0.5.
	const double pathdist = M_Random() / 256.;
	double z = actor->pos.Z + backz - actor->Vel.Z * pathdist;
	if (smoke)
		z += M_Random() / 64.;
	p->Position = OffsetFrom(actor, back.X - actor->Vel.X * pathdist, back.Y - actor->Vel.Y * pathdist, z);
	// Centred on zero: a draw of 128 gives no sideways push, 0 gives -0.64 and 255 gives 0.635.
	const double speed = (M_Random() - 128) * 0.005;
	p->Velocity.X += side.Cos() * speed;
	p->Velocity.Y += side.Sin() * speed;
}

void RocketTrail(const AActor *actor, DAngle moveangle)
{
	// Two radii behind along the move direction: radius 10 moving along +X gives (-20, 0).
	const DVector2 back(-2 * actor->radius * moveangle.Cos(), -2 * actor->radius * moveangle.Sin());
	// Lower for a rising actor: Height 30 with Vel.Z 0 gives 20, and with Vel.Z 8 it gives -10.
	const double backz = actor->Height * (2. / 3 - actor->Vel.Z / 8);
	const DAngle side = moveangle + DAngle(90.);
	// If no fire particle is available it is skipped, but smoke is still tried.
	if (particle_t *fire = JitterParticle(3 + (M_Random() & 31)))
	{
		PlaceTrailParticle(fire, actor, back, backz, side, false);
		fire->PaletteColor = EffectColors.cffff00;
		fire->Velocity.Z -= 1. / 36;
		fire->Acceleration.Z -= 0.05;
		fire->DrawSize = 2;
	}
	for (int i = 0; i < 6; i++)
	{
		particle_t *smoke = JitterParticle(3 + (M_Random() & 31));
		if (smoke == nullptr)
			break;
		PlaceTrailParticle(smoke, actor, back, backz, side, true);
		smoke->Velocity.Z += 0.0125;
		smoke->Acceleration.Z += 0.025;
		// One draw in eight gives the darker smoke colour.
		smoke->PaletteColor = (M_Random() & 7) == 0 ? EffectColors.c555555 : EffectColors.cababab;
		smoke->DrawSize = 3;
	}
}

void GrenadeTrail(const AActor *actor, DAngle moveangle)
{
	const double backz = actor->Height * (2. / 3 - actor->Vel.Z / 8);
	const DVector3 point = OffsetFrom(actor, -2 * actor->radius * moveangle.Cos(),
	    -2 * actor->radius * moveangle.Sin(), actor->pos.Z + backz);
	// Six particles of splash kind 2, the greys, angled back along the trail. updown 2 places
	// every particle at or above the point.
	P_DrawSplash2(6, point, moveangle + DAngle(180.), 2, 2);
}

void Fountain(const AActor *actor)
{
	particle_t *p = JitterParticle(51);
	if (p == nullptr)
		return;
	const DAngle an(M_Random() * 360. / 256);
	const double out = M_Random() * actor->radius / 256;
	p->Position = OffsetFrom(actor, an.Cos() * out, an.Sin() * out, actor->pos.Z + actor->Height + 1);
	// Particles launched within an eighth of the radius of the centre rise faster, 10/3 instead of
	// 3.
	p->Velocity.Z += out < actor->radius / 8 ? 10. / 3 : 3.;
	p->Acceleration.Z -= 1. / 11;
	const FountainPair &pair = FountainColors[actor->fountaincolor - 1];
	// A small share of draws gives a smaller particle in the pair's second colour.
	if (M_Random() < 30)
	{
		p->DrawSize = 4;
		p->PaletteColor = EffectColors.*pair.Second;
	}
	else
	{
		p->DrawSize = 6;
		p->PaletteColor = EffectColors.*pair.First;
	}
}

void RespawnSparkles(const AActor *actor)
{
	for (int i = 0; i < 3; i++)
	{
		particle_t *p = JitterParticle(16);
		// A failed allocation skips only this sparkle; the other tries still run.
		if (p == nullptr)
			continue;
		const DAngle an(M_Random() * 360. / 256);
		p->Position = OffsetFrom(actor, an.Cos() * actor->radius, an.Sin() * actor->radius, actor->pos.Z);
		p->PaletteColor = (M_Random() & 1) ? EffectColors.cffffb4 : EffectColors.cffffff;
		p->Velocity.Z = 1;
		p->Acceleration.Z = M_Random() / 512.;
		p->DrawSize = 1;
		// About half start at the top of the actor and move downward, mirroring the others.
		if (M_Random() < 128)
		{
			p->Position.Z += actor->Height;
			p->Velocity.Z = -p->Velocity.Z;
			p->Acceleration.Z = -p->Acceleration.Z;
		}
	}
}

// The colours of a splash kind: 0 the game's blood, 1 and 2 greys, any other
// value its own colour and that colour a third as bright.
void SplashColors(int kind, uint32_t &a, uint32_t &b)
{
	switch (kind)
	{
	case 0:
		a = EffectColors.blood1;
		b = EffectColors.blood2;
		break;
	case 1:
		a = EffectColors.c323232;
		b = EffectColors.c808080;
		break;
	case 2:
		a = EffectColors.c323232;
		b = EffectColors.c555555;
		break;
	default:
	{
		const uint32_t color = uint32_t(kind);
		// Each channel is divided by 3 on its own: 0x906030 gives 0x302010.
		const uint32_t third = ((color >> 16 & 255) / 3) << 16 | ((color >> 8 & 255) / 3) << 8 | (color & 255) / 3;
		a = ParticlePaletteColor(color);
		b = ParticlePaletteColor(third);
		break;
	}
	}
}

} // namespace

void P_RunEffects()
{
	// The unsigned cast rejects a negative index and one at or past MAXPLAYERS in a single test.
	if (unsigned(consoleplayer) >= unsigned(MAXPLAYERS))
		return;
	AActor *camera = players[consoleplayer].camera;
	if (camera == nullptr)
		return;
	const uint64_t sectors = level.sectors.Size();
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (AActor *actor = static_cast<AActor *>(it.Next()))
	{
		// The two fields by name: what follows them in memory is no effect.
		if (actor->effects == 0 && actor->fountaincolor == 0)
			continue;
		if (rejectmatrix != nullptr && camera->Sector != nullptr && actor->Sector != nullptr)
		{
			// The bit index is camera sector times the sector count plus the actor's sector. With
			// 100 sectors, camera 3 and actor 7, this is bit 307, which is byte 38, bit 3; when
			// that bit is set the actor is skipped.
			const uint64_t bit = uint64_t(unsigned(camera->Sector->sectornum)) * sectors +
			                     unsigned(actor->Sector->sectornum);
			if (rejectmatrix[bit >> 3] & (1 << (bit & 7)))
				continue;
		}
		P_RunEffect(actor, actor->effects);
	}
}

void P_RunEffect(AActor *actor, int effects)
{
	const DAngle moveangle = DAngle::FromRadians(c_atan2(actor->Vel.Y, actor->Vel.X));
	// Bit 1 of cl_rockettrails gates both trail kinds.
	if ((effects & FX_ROCKETTRAIL) && (cl_rockettrails & 1))
		RocketTrail(actor, moveangle);
	if ((effects & FX_GRENADETRAIL) && (cl_rockettrails & 1))
		GrenadeTrail(actor, moveangle);
	// Only on odd maptime values, so a fountain emits every other tic.
	if (actor->fountaincolor >= 1 && actor->fountaincolor <= 7 && (level.maptime & 1))
		Fountain(actor);
	if (effects & FX_RESPAWNINVUL)
		RespawnSparkles(actor);
}

void P_DrawSplash(int count, const DVector3 &pos, DAngle angle, int kind)
{
	// Only kind 1 draws anything; every other kind returns at once.
	if (kind != 1)
		return;
	for (; count > 0; count--)
	{
		particle_t *p = JitterParticle(10);
		if (p == nullptr)
			break;
		p->DrawSize = 2;
		p->PaletteColor = (M_Random() & 0x80) ? EffectColors.cff7800 : EffectColors.cffaa00;
		p->Velocity.Z -= M_Random() / 128.;
		p->Acceleration.Z -= 1. / 8;
		p->Acceleration.X += (M_Random() - 128) / 8192.;
		p->Acceleration.Y += (M_Random() - 128) / 8192.;
		p->Position.Z = pos.Z - M_Random() / 64.;
		// The angle accumulates, so each particle turns up to 45 degrees further than the last and
		// the burst fans out.
		angle += DAngle(M_Random() * 45. / 256);
		p->Position.X = pos.X + angle.Cos() * (M_Random() & 15);
		p->Position.Y = pos.Y + angle.Sin() * (M_Random() & 15);
	}
}

void P_DrawSplash2(int count, const DVector3 &pos, DAngle angle, int updown, int kind)
{
	uint32_t first, second;
	// The colours are chosen once for the whole burst.
	SplashColors(kind, first, second);
	for (; count > 0; count--)
	{
		particle_t *p = NewParticle();
		if (p == nullptr)
			break;
		p->DrawSize = 4;
		p->Opacity = 1.f;
		p->OpacityStep = float(1. / 12);
		p->TicsLeft = 12;
		p->PaletteColor = (M_Random() & 0x80) ? first : second;
		p->Velocity.Z = -M_Random() / 512.;
		p->Acceleration.Z = -1. / 22;
		// Kind 0 particles get no horizontal drift and only fall.
		if (kind != 0)
		{
			const DAngle an = angle + DAngle((M_Random() - 128) * 180. / 256);
			p->Velocity.X = an.Cos() * M_Random() / 2048;
			p->Velocity.Y = an.Sin() * M_Random() / 2048;
			p->Acceleration.X = p->Velocity.X / 16;
			p->Acceleration.Y = p->Velocity.Y / 16;
		}
		const DAngle an = angle + DAngle((M_Random() - 128) * 90. / 256);
		p->Position.X = pos.X + an.Cos() * ((M_Random() & 31) - 15);
		p->Position.Y = pos.Y + an.Sin() * ((M_Random() & 31) - 15);
		// 0 spreads up to about 11.7 units above or below the point, 2 places particles up to
		// about 23.4 units above it, and any other value spreads like 0 with the sign flipped.
		switch (updown)
		{
		case 0:
			p->Position.Z = pos.Z + (M_Random() - 128) * 375. / 4096;
			break;
		case 2:
			p->Position.Z = pos.Z + (256 - M_Random()) * 375. / 4096;
			break;
		default:
			p->Position.Z = pos.Z - (M_Random() - 128) * 375. / 4096;
			break;
		}
	}
}

void P_DisconnectEffect(AActor *actor)
{
	if (actor == nullptr)
		return;
	// Up to 64 particles within the actor's box; the loop stops at the first allocation that
	// fails.
	for (int i = 0; i < 64; i++)
	{
		particle_t *p = JitterParticle(70);
		if (p == nullptr)
			break;
		// A draw of 0 gives minus the radius and 128 gives 0, so offsets lie across the actor's
		// full width.
		const double xo = (M_Random() - 128) * actor->radius / 128;
		const double yo = (M_Random() - 128) * actor->radius / 128;
		const double zo = M_Random() * actor->Height / 256;
		p->Position = OffsetFrom(actor, xo, yo, actor->pos.Z + zo);
		p->Acceleration.Z -= 1. / 4096;
		p->DrawSize = 4;
		p->PaletteColor = M_Random() >= 128 ? EffectColors.c7d1818 : EffectColors.c9a3131;
	}
}

// void DrawSplash(int count, double angle, int kind)
ACTOR_NATIVE(DrawSplash)
{
	AActor *self = a.Self();
	// Script arguments 1 to 3 are count, angle and kind; the position is always the calling
	// actor's own.
	P_DrawSplash(a.Int(1), self->pos, a.Angle(2), a.Int(3));
	return 0;
}
