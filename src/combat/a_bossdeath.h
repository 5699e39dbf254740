#pragma once
// The level's reactions to the death of its bosses.

class AActor;

// Whether the boss's death counts: some player in the game lives, and no
// other actor of exactly the boss's class lives or stands frozen.
bool CheckBossDeath(AActor *actor);
