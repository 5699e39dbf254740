#pragma once
// The cheats: the numbered effects of net command 10, giving and taking by
// name, morphing, the instant kill, the delayed suicide and the typed
// sequences that request them.

#include "console/c_cvars.h"
#include "objects/dobjgc.h"
#include "objects/dthinker.h"

struct player_t;
struct event_t;
class AActor;
class FString;
class PClassActor;

// The generic cheats of net command 10, by number.
enum ECheatCommand
{
	CHT_GOD = 0,
	CHT_NOCLIP = 1,
	CHT_NOTARGET = 2,
	CHT_CHAINSAW = 3,
	CHT_WEAPONSKEYS = 4,  // weapons, ammo, keys and armor
	CHT_WEAPONS = 5,      // the same without keys
	CHT_POWERINVULNERABLE = 6,
	CHT_POWERSTRENGTH = 7,
	CHT_POWERINVISIBLE = 8,
	CHT_POWERIRONFEET = 9,
	CHT_ALLMAP = 10,
	CHT_POWERLIGHTAMP = 11,
	CHT_POWERSHADOW = 12,
	CHT_POWERMASK = 13,
	CHT_POWERTARGETER = 14,
	CHT_MEDICALSUPPLIES = 15,
	CHT_AMMOSATCHEL = 16,
	CHT_UPGRADES = 17,
	CHT_IDDQD = 18,       // god mode with the god-mode health
	CHT_MASSACRE = 19,
	CHT_CHASECAM = 20,
	CHT_FLY = 21,
	CHT_MORPH = 22,
	CHT_POWER = 23,
	CHT_HEALTH = 24,
	CHT_KEYS = 25,
	CHT_TAKEWEAPONS = 26,
	CHT_SUICIDE = 27,
	CHT_ARTIFACTS = 28,
	CHT_PUZZLEPIECES = 29,
	CHT_MDK = 30,
	CHT_ANUBIS = 31,
	CHT_NOMOMENTUM = 32,
	CHT_TRAINING = 33,
	CHT_SIGILPIECE = 34,
	CHT_RESURRECT = 35,
	CHT_CLEARFROZENPROPS = 36,
	CHT_FREEZE = 37,
	CHT_ARTIFACT_FIRST = 38, // 38 to 47: one artifact each
	CHT_ARTIFACT_LAST = 47,
	CHT_ALLARTIFACTS = 48,
	CHT_BUDDHA = 49,
	CHT_NOCLIP2 = 50,
	CHT_BUDDHA2 = 51,
	CHT_GOD2 = 52,
	CHT_MASSACRE2 = 53,   // only the monsters that are not friendly
};

// Applies one numbered cheat to a player and shows its message; numbers
// above 53 do nothing.
void cht_DoCheat(player_t *player, int cheat);

// Feeds one input event to the typed cheat sequences; true when it was
// taken.
bool ST_Responder(event_t *ev);

// Give and take by name: the pawn's script decides what the name means.
// Nothing without a pawn.
void cht_Give(player_t *player, const char *item, int amount = 1);
void cht_Take(player_t *player, const char *item, int amount = 1);
// Kills the player's pawn on the next thinker tick.
void cht_Suicide(player_t *player);
// Morphs the player into morphclass, or back; the resolved message to show,
// empty when nothing changed.
FString cht_Morph(player_t *player, PClassActor *morphclass, bool quickundo);
// Kills what the player aims at, with the named damage type.
void cht_DoMDK(player_t *player, const char *mod);

// Typed sequences of every game are recognised, not only the running one's.
EXTERN_CVAR(Bool, allcheats)
// Typed sequences are never recognised.
EXTERN_CVAR(Bool, nocheats)

// Kills its pawn on its first tick, then goes away.
class DSuicider : public DThinker
{
	DECLARE_CLASS(DSuicider, DThinker)
	HAS_OBJECT_POINTERS
public:
	DSuicider();
	explicit DSuicider(AActor *pawn);

	void Tick() override;
	void Serialize(FSerializer &arc) override;

	TGCPtr<AActor> Pawn;
};

// True when cheats are refused now: the skill disables them, or a network or
// deathmatch game runs, and "sv_cheats" is off. With printmsg the refusal is
// printed.
bool CheckCheatmode(bool printmsg = true);

EXTERN_CVAR(Bool, sv_cheats)
EXTERN_CVAR(Bool, sv_unlimited_pickup)
