#pragma once
// What happens when a player's body lands: the view bounce, falling damage
// and the grunt and land sounds.

class AActor;

// mo, an actor with a player, has just landed on the floor (landedon null)
// or on the actor landedon. Nothing for actors without a player.
void P_PlayerLanded(AActor *mo, AActor *landedon);
