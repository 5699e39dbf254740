// The particle pool. Nothing here allocates after the pool is built: records
// move between the active and the free list by index.

#include "combat/p_particles.h"

#include "combat/p_effects.h"

#include <cstdlib>

#include "core/calltrace.h"
#include "core/colormatcher.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_state.h"
#include "gameflow/gi.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "swrenderer/scene/r_utility.h"

static_assert(sizeof(particle_t) == 120, "the particle record keeps its layout");

TArray<particle_t> Particles;
uint16_t NumParticles;
uint16_t ActiveParticles = NO_PARTICLE;
uint16_t InactiveParticles = NO_PARTICLE;
TArray<uint16_t> ParticlesInSubsec;
TMap<uint32_t, uint32_t> ParticleColorCache;
FEffectColors EffectColors;

CUSTOM_CVAR(Int, r_maxparticles, 4000, CVF_ARCHIVE)
{
	// Each correction sets the variable again, whose callback then rebuilds
	// the pool with the corrected size.
	if (self == 0)
		self = 4000;
	else if (self > 65535)
		self = 65535;
	else if (self < 100)
		self = 100;
	else if (gamestate != Startup)
	{
		P_DeinitParticles();
		P_InitParticles();
	}
}

CVAR(Bool, r_particles, true, 0)

namespace
{

// 100 to 65535 records: the links are 16-bit and 0xFFFF ends a chain.
int ParticlePoolSize()
{
	long size = *r_maxparticles;
	if (Args != nullptr)
	{
		if (const char *value = Args->CheckValue("-numparticles"))
			size = strtol(value, nullptr, 10);
	}
	if (size <= 100)
		return 100;
	if (size >= 65535)
		return 65535;
	return int(size);
}

// Every record zeroed and on the free list, in index order.
void ChainFreeParticles()
{
	for (unsigned i = 0; i < Particles.Size(); i++)
	{
		Particles[i] = particle_t();
		Particles[i].NextInPool = uint16_t(i + 1);
	}
	if (Particles.Size() > 0)
		Particles[Particles.Size() - 1].NextInPool = NO_PARTICLE;
	ActiveParticles = NO_PARTICLE;
	InactiveParticles = Particles.Size() > 0 ? 0 : NO_PARTICLE;
}

subsector_t *ParticleSubsector(const particle_t &particle)
{
	return R_PointInSubsector(FloatToFixed(particle.Position.X), FloatToFixed(particle.Position.Y));
}

// Carries a particle that rose above a passable linked ceiling portal, or
// sank below a floor one, into the space beyond.
void CrossParticlePortal(particle_t &particle)
{
	const sector_t *sector = particle.CachedSubsector->sector;
	int plane;
	if (!sector->PortalBlocksMovement(sector_t::ceiling) &&
	    particle.Position.Z > sector->GetPortalPlaneZ(sector_t::ceiling))
		plane = sector_t::ceiling;
	else if (!sector->PortalBlocksMovement(sector_t::floor) &&
	    particle.Position.Z < sector->GetPortalPlaneZ(sector_t::floor))
		plane = sector_t::floor;
	else
		return;
	const DVector2 shift = sector->GetPortalDisplacement(plane);
	particle.Position.X += shift.X;
	particle.Position.Y += shift.Y;
	particle.CachedSubsector = nullptr;
}

void MoveParticle(particle_t &particle)
{
	const DVector2 moved =
	    P_GetOffsetPosition(particle.Position.X, particle.Position.Y, particle.Velocity.X, particle.Velocity.Y);
	particle.Position.X = moved.X;
	particle.Position.Y = moved.Y;
	particle.Position.Z += particle.Velocity.Z;
	particle.Velocity += particle.Acceleration;
	particle.CachedSubsector = ParticleSubsector(particle);
	if (particle.CachedSubsector != nullptr)
		CrossParticlePortal(particle);
}

// Fades, grows and ages the particle; false when that ends it.
bool AgeParticle(particle_t &particle)
{
	const float oldOpacity = particle.Opacity;
	particle.Opacity = float(double(particle.Opacity) - double(particle.OpacityStep));
	particle.DrawSize += particle.DrawSizeStep;
	if (particle.Opacity <= 0 || particle.Opacity > oldOpacity)
		return false;
	if (--particle.TicsLeft <= 0)
		return false;
	return particle.DrawSize > 0;
}

} // namespace

particle_t *NewParticle()
{
	const uint16_t index = InactiveParticles;
	if (index == NO_PARTICLE)
		return nullptr;
	particle_t *particle = &Particles[index];
	InactiveParticles = particle->NextInPool;
	particle->NextInPool = ActiveParticles;
	ActiveParticles = index;
	return particle;
}

void P_InitParticles()
{
	const int size = ParticlePoolSize();
	P_DeinitParticles();
	Particles.Resize(unsigned(size));
	NumParticles = uint16_t(size);
	ChainFreeParticles();
	addterm(P_DeinitParticles, "P_DeinitParticles");
}

void P_DeinitParticles()
{
	Particles.Clear();
	Particles.ShrinkToFit();
	NumParticles = 0;
	ActiveParticles = NO_PARTICLE;
	InactiveParticles = NO_PARTICLE;
}

void P_ClearParticles()
{
	ChainFreeParticles();
}

void P_ThinkParticles()
{
	const bool frozen = bglobal.freeze || (level.flags2 & LEVEL2_FROZEN) != 0;
	uint16_t previous = NO_PARTICLE;
	uint16_t index = ActiveParticles;
	while (index != NO_PARTICLE)
	{
		particle_t &particle = Particles[index];
		const uint16_t next = particle.NextInPool;
		if (frozen && !particle.IgnoresFreeze)
		{
			previous = index;
			index = next;
			continue;
		}
		if (AgeParticle(particle))
		{
			MoveParticle(particle);
			previous = index;
			index = next;
			continue;
		}
		if (previous == NO_PARTICLE)
			ActiveParticles = next;
		else
			Particles[previous].NextInPool = next;
		particle = particle_t();
		particle.NextInPool = InactiveParticles;
		InactiveParticles = index;
		index = next;
	}
}

void P_FindParticleSubsectors()
{
	// Noted in the renderer's call trace, which reads the order of a frame.
	CallTrace.Note("P_FindParticleSubsectors");
	const unsigned count = numsubsectors > 0 ? unsigned(numsubsectors) : 0u;
	ParticlesInSubsec.Resize(count);
	for (uint16_t &head : ParticlesInSubsec)
		head = NO_PARTICLE;
	if (!r_particles || count == 0)
		return;
	for (uint16_t index = ActiveParticles; index != NO_PARTICLE; index = Particles[index].NextInPool)
	{
		particle_t &particle = Particles[index];
		if (particle.CachedSubsector == nullptr)
			particle.CachedSubsector = ParticleSubsector(particle);
		const ptrdiff_t sub = particle.CachedSubsector - subsectors;
		if (sub < 0 || sub >= ptrdiff_t(count))
			continue;
		particle.NextInSubsector = ParticlesInSubsec[unsigned(sub)];
		ParticlesInSubsec[unsigned(sub)] = index;
	}
}

void P_SpawnParticle(const DVector3 &pos, const DVector3 &vel, const DVector3 &accel, uint32_t color,
    double startalpha, int lifetime, double size, double fadestep, double sizestep, int flags)
{
	particle_t *particle = NewParticle();
	if (particle == nullptr)
		return;
	particle->Position = pos;
	particle->Velocity = vel;
	particle->Acceleration = accel;
	particle->PaletteColor = ParticlePaletteColor(color);
	particle->Opacity = float(startalpha);
	particle->OpacityStep = float(fadestep < 0 ? 1. / lifetime : fadestep);
	particle->DrawSize = size;
	particle->TicsLeft = int16_t(lifetime);
	particle->DrawSizeStep = sizestep;
	particle->FullBright = (flags & SPF_FULLBRIGHT) != 0;
	particle->IgnoresFreeze = (flags & SPF_NOTIMEFREEZE) != 0;
}

particle_t *JitterParticle(int lifetime, double jitter)
{
	particle_t *particle = NewParticle();
	if (particle == nullptr)
		return nullptr;
	// z, y, x: the draw order of the generator is part of the effect.
	particle->Velocity.Z = jitter * (M_Random() - 128) / 4096;
	particle->Velocity.Y = jitter * (M_Random() - 128) / 4096;
	particle->Velocity.X = jitter * (M_Random() - 128) / 4096;
	particle->Acceleration.Z = jitter * (M_Random() - 128) / 16384;
	particle->Acceleration.Y = jitter * (M_Random() - 128) / 16384;
	particle->Acceleration.X = jitter * (M_Random() - 128) / 16384;
	particle->TicsLeft = int16_t(lifetime);
	particle->Opacity = 1.f;
	particle->OpacityStep = float(1. / lifetime);
	return particle;
}

uint32_t ParticlePaletteColor(uint32_t color)
{
	if (const uint32_t *cached = ParticleColorCache.CheckKey(color))
		return *cached;
	const int index = ColorMatcher.Pick(int((color >> 16) & 255), int((color >> 8) & 255), int(color & 255));
	const uint32_t value = color | uint32_t(index) << 24;
	ParticleColorCache.Insert(color, value);
	return value;
}

void P_InitEffects()
{
	P_InitParticles();
	FEffectColors &c = EffectColors;
	struct NamedColor
	{
		uint32_t *Value;
		uint32_t Color;
	};
	const NamedColor colors[] = {{&c.c555555, 0x555555}, {&c.cababab, 0xababab}, {&c.c323232, 0x323232},
	    {&c.cd2d2d2, 0xd2d2d2}, {&c.c808080, 0x808080}, {&c.cff0000, 0xff0000}, {&c.c00c800, 0x00c800},
	    {&c.c0000ff, 0x0000ff}, {&c.cffff00, 0xffff00}, {&c.c000000, 0x000000}, {&c.cff7f7f, 0xff7f7f},
	    {&c.c7fff7f, 0x7fff7f}, {&c.c7f7fff, 0x7f7fff}, {&c.cffffb4, 0xffffb4}, {&c.c7800a0, 0x7800a0},
	    {&c.cc81eff, 0xc81eff}, {&c.cffffff, 0xffffff}, {&c.c5151ff, 0x5151ff}, {&c.c0000e3, 0x0000e3},
	    {&c.c000082, 0x000082}, {&c.c000050, 0x000050}, {&c.cff7800, 0xff7800}, {&c.cffaa00, 0xffaa00},
	    {&c.c500000, 0x500000}, {&c.c9a3131, 0x9a3131}, {&c.c7d1818, 0x7d1818}};
	for (const NamedColor &named : colors)
		*named.Value = ParticlePaletteColor(named.Color);
	const PalEntry blood = gameinfo.defaultbloodparticlecolor;
	c.blood1 = ParticlePaletteColor(uint32_t(blood.r) << 16 | uint32_t(blood.g) << 8 | blood.b);
	c.blood2 = ParticlePaletteColor(uint32_t(blood.r / 3) << 16 | uint32_t(blood.g / 3) << 8 | uint32_t(blood.b / 3));
}
