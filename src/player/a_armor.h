#pragma once
// Armour items.

#include "player/a_pickups.h"

// The armour a player wears: its Amount is the armour points.
class ABasicArmor : public AInventory
{
	DECLARE_CLASS(ABasicArmor, AInventory)
};
