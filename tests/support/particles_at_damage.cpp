/*
 * Chains a counter into the damage test hook. The constructor saves the observer already in place
 * and installs NoteParticlesAtDamage, which calls the saved observer first and then appends the
 * live particle count. The destructor puts the saved observer back. The saved observer and the
 * counts are file-level, shared by every instance.
 */
#include "support/particles_at_damage.h"

#include "combat/p_interaction.h"
#include "combat/p_particles.h"

namespace
{

using DamageObserver = decltype(FDamageTestHooks::Observer);

DamageObserver ObserverBeforeParticleNote = nullptr;
std::vector<int> ParticlesNotedAtDamage;

void NoteParticlesAtDamage(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
    DAngle angle)
{
	if (ObserverBeforeParticleNote != nullptr)
		ObserverBeforeParticleNote(target, inflictor, source, damage, mod, flags, angle);
	ParticlesNotedAtDamage.push_back(LiveParticleCount());
}

} // namespace

int LiveParticleCount()
{
	int count = 0;
	// Counts by walking the active list from its head to NO_PARTICLE; an empty pool gives 0.
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
		count++;
	return count;
}

FParticlesAtDamage::FParticlesAtDamage()
{
	ObserverBeforeParticleNote = DamageTestHooks.Observer;
	DamageTestHooks.Observer = NoteParticlesAtDamage;
	ParticlesNotedAtDamage.clear();
}

FParticlesAtDamage::~FParticlesAtDamage()
{
	DamageTestHooks.Observer = ObserverBeforeParticleNote;
	ObserverBeforeParticleNote = nullptr;
	ParticlesNotedAtDamage.clear();
}

const std::vector<int> &FParticlesAtDamage::Counts() const
{
	return ParticlesNotedAtDamage;
}

void FParticlesAtDamage::Clear()
{
	ParticlesNotedAtDamage.clear();
}
