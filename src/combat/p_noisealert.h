#pragma once
// Noise alerts: a sound floods out from its sector through open lines and
// portals and wakes the monsters it reaches; a quiet weapon's hit alerts
// only the victim and those who see it. P_NoiseAlert and P_DaggerAlert are
// declared with the rest of the monster code in p_enemy.h.

class AActor;

// The capacity of the flood list, which grows but is never freed:
// benchmarks read it to see that a timed loop never grew it.
unsigned P_NoiseListCapacity();
// The sectors the last noise marked (a sector reached first across a
// sound-blocking line and then freely counts twice).
unsigned P_NoiseMarkedCount();

#ifdef THYRREL_TEST_HOOKS
// Test builds only: the observers see every alert before it is carried out
// and change nothing.
struct FNoiseTestHooks
{
	void (*NoiseObserver)(AActor *target, AActor *emitter, bool splash, double maxdist) = nullptr;
	void (*DaggerObserver)(AActor *target, AActor *emitter) = nullptr;
};
extern FNoiseTestHooks NoiseTestHooks;
#endif
