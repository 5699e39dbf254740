#pragma once
// Until damage and monster turning exist, their least versions
// record their calls in StandInLog and answer what CombatStandIn holds.

class AActor;
struct player_t;

struct FCombatStandIn
{
	int DamageDealt = 0;          // P_DamageMobj
	bool MeleeInReach = false;    // AActor::CheckMeleeRange
	player_t *Poisoned = nullptr; // the last player P_PoisonPlayer poisoned
	bool FriendInTheWay = false;  // P_HitFriend
	AActor *Dropped = nullptr;    // what P_DropItem drops
	// Run after each P_DamageMobj, for tests where a death reaches further.
	void (*AfterDamage)(AActor *target) = nullptr;
};
extern FCombatStandIn CombatStandIn;
