#pragma once
// The particle pool as the tests of the effects' callers read it: a pool of
// a set size with the effect colours made, the unnamed random stream seeded,
// and the particles a caller made compared, field by field, with what the
// effects it should have asked for make from the same seed. Decoration draws
// only from the unnamed stream, so the same draws give the same particles.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FParticleRedraw
{
public:
	// A pool of size records (the size set through r_maxparticles, which
	// is put back afterwards), empty, and the stream at seed.
	explicit FParticleRedraw(uint32_t seed = 1, int size = 4000);
	~FParticleRedraw();
	FParticleRedraw(const FParticleRedraw &) = delete;
	FParticleRedraw &operator=(const FParticleRedraw &) = delete;

	// Empties the pool and seeds the stream again, for the next case.
	void Restart();
	// The live particles, oldest first, one line of every field each.
	static std::vector<std::string> Made();
	// What the effects make from a restart, oldest first. Call it after
	// reading Made(): it redraws into the pool, which it leaves as the
	// effects left it (as the caller left it, when the two agree).
	std::vector<std::string> Redrawn(const std::function<void()> &effects);

private:
	uint32_t Seed;
	int SavedSize;
};
