#pragma once
// Until melee reach and monster turning exist, their least
// versions record their calls in StandInLog and answer what CombatStandIn
// holds. DamageDealt, AfterDamage and Poisoned belong to the test
// programs' settable stand-ins of P_DamageMobj and P_PoisonPlayer.

class AActor;
struct player_t;

struct FCombatStandIn
{
	int DamageDealt = 0;          // what the settable P_DamageMobj of tests answers
	bool MeleeInReach = false;    // AActor::CheckMeleeRange
	player_t *Poisoned = nullptr; // the last player the settable P_PoisonPlayer poisoned
	bool FriendInTheWay = false;  // P_HitFriend
	// Run after each P_DamageMobj, for tests where a death reaches further.
	void (*AfterDamage)(AActor *target) = nullptr;
};
extern FCombatStandIn CombatStandIn;
