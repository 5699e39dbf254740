/*
 * Sets the particle pool size through r_maxparticles for the object's lifetime, then restores the
 * size and tears the pool down on destruction. Restart empties the pool and reseeds M_Random, so
 * two runs of the same effects draw the same numbers. Made walks the active list into one text
 * line per particle. Redrawn restarts, runs the effects and reads the pool the same way, so a test
 * compares two lists line by line.
 */
#include "support/particle_redraw.h"

#include <algorithm>
#include <cstdio>

#include "combat/p_particles.h"
#include "core/m_random.h"

FParticleRedraw::FParticleRedraw(uint32_t seed, int size) : Seed(seed), SavedSize(*r_maxparticles)
{
	r_maxparticles = size;
	// Builds the pool at the size set, whatever the variable's callback did.
	P_InitEffects();
	Restart();
}

FParticleRedraw::~FParticleRedraw()
{
	r_maxparticles = SavedSize;
	P_DeinitParticles();
}

void FParticleRedraw::Restart()
{
	P_ClearParticles();
	M_Random.Init(Seed);
}

std::vector<std::string> FParticleRedraw::Made()
{
	std::vector<std::string> made;
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
	{
		const particle_t &p = Particles[i];
		char line[512];
		// The %.17g format round-trips doubles and %.9g round-trips floats, so any bit difference
		// shows up in the text.
		snprintf(line, sizeof(line),
		    "pos %.17g %.17g %.17g vel %.17g %.17g %.17g acc %.17g %.17g %.17g size %.17g%+.17g tics %d "
		    "bright %d nofreeze %d alpha %.9g-%.9g colour %08x",
		    p.Position.X, p.Position.Y, p.Position.Z, p.Velocity.X, p.Velocity.Y, p.Velocity.Z, p.Acceleration.X,
		    p.Acceleration.Y, p.Acceleration.Z, p.DrawSize, p.DrawSizeStep, p.TicsLeft, p.FullBright,
		    p.IgnoresFreeze, double(p.Opacity), double(p.OpacityStep), p.PaletteColor);
		made.emplace_back(line);
	}
	// The pool lists the newest first; the effects made them oldest first.
	std::reverse(made.begin(), made.end());
	return made;
}

std::vector<std::string> FParticleRedraw::Redrawn(const std::function<void()> &effects)
{
	Restart();
	effects();
	return Made();
}
