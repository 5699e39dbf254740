#pragma once
// The damage pipeline: the one entry for every kind of hurt, poison and
// the automatic use of health items.

#include "core/name.h"
#include "core/vectors.h"
#include "playsim/p_playdefs.h" // TELEFRAG_DAMAGE: damage of this size or more passes most protections

class AActor;
struct player_t;

// Flags of P_DamageMobj; scripts pass the same values.
enum EDmgFlags
{
	HURT_BYPASS_ARMOUR = 0x1,           // no armour, no absorbing items
	HURT_VIA_PUFF = 0x2,                // the inflictor is a puff: thrust comes from the source
	HURT_NO_KNOCKBACK = 0x4,
	HURT_UNSTOPPABLE = 0x8,             // no dormancy, invulnerability, factors, god mode or armour
	HURT_IGNORE_TYPE_FACTOR = 0x10,
	HURT_OBITUARY_MARK = 0x20,          // handed on to the obituary only
	HURT_THROUGH_INVULNERABILITY = 0x40,
	HURT_THROUGH_BUDDHA = 0x80,
	HURT_IGNORE_MODIFIERS = 0x100,      // no damage modifiers of the victim's items
	HURT_ALONG_ANGLE = 0x200,           // thrust along the angle argument
};

// The type of the last damage that passed the early tests; the obituary
// reads it.
extern FName MeansOfDeath;

// The damage dealt; 0 when none was dealt, when the hit only caused pain or
// when it was cancelled.
int P_DamageMobj(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags = 0,
    DAngle angle = DAngle(0.));
// The native pipeline without the script override; sends the damage event.
int P_DamageMobjNative(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
    double angle);

// Records a dose of poison in the victim for its own tick to spend; an
// invulnerable victim refuses it unless the inflictor foils that.
void P_PoisonMobj(AActor *victim, AActor *inflictor, AActor *source, int damage, int duration, int period,
    FName type);
// Adds poison to a player; false when the player is protected.
bool P_PoisonPlayer(player_t *player, AActor *inflictor, AActor *source, int poison);
// One dose of a poisoned player's poison from source, with the pain state
// every 64 tics when playPainSound is set.
void P_PoisonDamage(player_t *player, AActor *source, int damage, bool playPainSound);

// Spends the player's carried health items to save neededHealth.
void P_AutoUseHealth(player_t *player, int neededHealth);
// Spends the items meant for low health while the player is below 50.
void P_AutoUseCalvurHealth(player_t *player);

// The toucher touches the pickup special when it is within reach and alive.
void P_TouchSpecialThing(AActor *special, AActor *toucher);

#ifdef THYRREL_TEST_HOOKS
// Test builds only. The observers see every call as it starts and change
// nothing; the replacements, while set, answer in place of the pipeline and
// the player's poison, for tests that script what a hit does.
struct FDamageTestHooks
{
	void (*Observer)(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
	    DAngle angle) = nullptr;
	int (*Replacement)(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
	    DAngle angle) = nullptr;
	void (*PoisonMobjObserver)(AActor *victim, AActor *inflictor, AActor *source, int damage, int duration,
	    int period, FName type) = nullptr;
	void (*PoisonPlayerObserver)(player_t *player, AActor *inflictor, AActor *source, int poison) = nullptr;
	bool (*PoisonPlayerReplacement)(player_t *player, AActor *inflictor, AActor *source, int poison) = nullptr;
	void (*PoisonDamageObserver)(player_t *player, AActor *source, int damage, bool playPainSound) = nullptr;
	void (*PoisonDamageReplacement)(player_t *player, AActor *source, int damage, bool playPainSound) = nullptr;
	void (*TouchObserver)(AActor *special, AActor *toucher) = nullptr;
	void (*TouchReplacement)(AActor *special, AActor *toucher) = nullptr;
};
extern FDamageTestHooks DamageTestHooks;
#endif
