#pragma once
// While one of these lives, every damage notes how many particles the pool
// holds as it starts, behind the damage observer already in place, so that
// a test sees which sprays came before a hit and which after.

#include <vector>

class FParticlesAtDamage
{
public:
	FParticlesAtDamage();
	~FParticlesAtDamage();
	FParticlesAtDamage(const FParticlesAtDamage &) = delete;
	FParticlesAtDamage &operator=(const FParticlesAtDamage &) = delete;

	// The counts noted so far, one per damage, oldest first.
	const std::vector<int> &Counts() const;
	void Clear();
};

// The live particles in the pool.
int LiveParticleCount();
