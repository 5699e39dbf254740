#pragma once
// What the test programs' settable stand-ins of P_DamageMobj and
// P_PoisonPlayer answer and record.

class AActor;
struct player_t;

struct FCombatStandIn
{
	int DamageDealt = 0;          // what the settable P_DamageMobj of tests answers
	player_t *Poisoned = nullptr; // the last player the settable P_PoisonPlayer poisoned
	// Run after each P_DamageMobj, for tests where a death reaches further.
	void (*AfterDamage)(AActor *target) = nullptr;
};
extern FCombatStandIn CombatStandIn;
