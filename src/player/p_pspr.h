#pragma once
// The sprite layers of a player's view: the weapon, its flash and the
// overlays that scripts add, each running its own states.

// One layer. Until the weapon code runs layers, the least layer holds only
// what the actions read and write; whoever links it into a player's list
// owns it and unlinks it before freeing it.
class DPSprite
{
public:
	int ID = 0;               // the layer number; the weapon is 1
	int Tics = 0;             // left in the current state
	DPSprite *Next = nullptr; // the next layer of the player, by ID
};
