#pragma once
// The particle pool: small coloured dots that are not actors, kept in one
// fixed array linked by 16-bit indices and handed to the renderer through
// per-subsector chains.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "core/vectors.h"

struct subsector_t;

// Particle flags of P_SpawnParticle; other bits are the callers' own.
enum EParticleFlags
{
	SPF_FULLBRIGHT = 0x1,
	SPF_NOTIMEFREEZE = 0x20,
};

// One particle. The field order is the record's documented layout; with a
// host-sized subsector pointer the record is 120 bytes.
struct particle_t
{
	DVector3 Position;
	DVector3 Velocity;     // added to the position each tic
	DVector3 Acceleration; // added to the velocity each tic
	double DrawSize = 0;
	double DrawSizeStep = 0;
	subsector_t *CachedSubsector = nullptr; // null until looked up
	int16_t TicsLeft = 0;
	uint8_t FullBright = 0;
	uint8_t IgnoresFreeze = 0;
	float OpacityStep = 0; // subtracted from Opacity each tic
	float Opacity = 0;     // 1 is opaque
	// Red, green, blue in the low 24 bits, the nearest palette index in the
	// top 8.
	uint32_t PaletteColor = 0;
	uint16_t NextInPool = 0;      // next of the active or the free list
	uint16_t NextInSubsector = 0; // next of the subsector's chain
};

// Ends every particle chain; also why the pool holds at most 65535 records.
constexpr uint16_t NO_PARTICLE = 0xffff;

extern TArray<particle_t> Particles;
extern uint16_t NumParticles;
extern uint16_t ActiveParticles;   // newest first
extern uint16_t InactiveParticles; // the free list
// The first particle of each render subsector's chain.
extern TArray<uint16_t> ParticlesInSubsec;
// Colour to particle colour value, so that each colour is matched once.
extern TMap<uint32_t, uint32_t> ParticleColorCache;

// The pool's size when "-numparticles" is not given.
EXTERN_CVAR(Int, r_maxparticles)
// Off: no subsector chain is filled, so no particle is drawn.
EXTERN_CVAR(Bool, r_particles)

// Builds the pool, empty, freeing a previous one.
void P_InitParticles();
void P_DeinitParticles();
// Empties the pool, as at the start of a level.
void P_ClearParticles();
// One tic of every particle: move, fade, grow, and free the expired ones.
void P_ThinkParticles();
// Sorts the active particles into per-subsector chains for the renderer.
void P_FindParticleSubsectors();
// Moves a free record, as its last release left it, to the front of the
// active list; null when the pool is empty.
particle_t *NewParticle();
// Takes a particle from the pool; nothing when it is empty. A negative
// fadestep becomes 1 / lifetime.
void P_SpawnParticle(const DVector3 &pos, const DVector3 &vel, const DVector3 &accel, uint32_t color,
    double startalpha, int lifetime, double size, double fadestep, double sizestep, int flags = 0);
// A particle with a random drift, opaque and fading out over its lifetime;
// position, size and colour are the caller's. Null when the pool is empty.
particle_t *JitterParticle(int lifetime, double jitter = 1.0);
uint32_t ParticlePaletteColor(uint32_t color);
// Start-up: the pool and the colours the effects use.
void P_InitEffects();

// The particle colours of the effects, made once by P_InitEffects; named
// after their red, green and blue.
struct FEffectColors
{
	uint32_t c555555, cababab, c323232, cd2d2d2, c808080, cff0000, c00c800, c0000ff, cffff00, c000000, cff7f7f,
	    c7fff7f, c7f7fff, cffffb4, c7800a0, cc81eff, cffffff, c5151ff, c0000e3, c000082, c000050, cff7800, cffaa00,
	    c500000, c9a3131, c7d1818;
	// The game's blood particle colour, and it with each channel / 3.
	uint32_t blood1, blood2;
};
extern FEffectColors EffectColors;
