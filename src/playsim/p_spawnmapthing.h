#pragma once
// Turning map things into actors, players, starts and spots; spawning a
// player's body; bringing dead monsters back.

class AActor;
struct FMapThing;
struct FPlayerStart;

// Bits of P_SpawnPlayer's flags.
enum
{
	SPF_TEMPPLAYER = 1,    // a body for travelling between levels: no weapons, scripts or inventory transfer
	SPF_WEAPONFULLYUP = 2, // the weapon starts raised
};

// The actor spawned for the thing; null for starts, spots, sound-sequence
// overrides and things the game's filters leave out. position selects
// which player starts spawn players (it is matched against their arg 0).
AActor *P_SpawnMapThing(FMapThing *mthing, int position);

// The body of player playernum at the start; null when the player is not in
// the game or the body cannot be made.
AActor *P_SpawnPlayer(FPlayerStart *mthing, int playernum, int flags = 0);

// A dead monster comes back at its spawn point, unless the spot is taken.
void P_NightmareRespawn(AActor *mobj);
