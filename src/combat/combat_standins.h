#pragma once
// Until item drops and boss deaths exist, their least
// versions record their calls in StandInLog and answer what CombatStandIn
// holds. DamageDealt, AfterDamage and Poisoned belong to the test
// programs' settable stand-ins of P_DamageMobj and P_PoisonPlayer.

class AActor;
struct player_t;

struct FCombatStandIn
{
	int DamageDealt = 0;          // what the settable P_DamageMobj of tests answers
	player_t *Poisoned = nullptr; // the last player the settable P_PoisonPlayer poisoned
	AActor *Dropped = nullptr;    // what P_DropItem drops
	// Run after each P_DamageMobj, for tests where a death reaches further.
	void (*AfterDamage)(AActor *target) = nullptr;
};
extern FCombatStandIn CombatStandIn;
