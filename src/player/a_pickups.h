#pragma once
// Inventory items: actors that a player or a monster can carry.

#include "playsim/actor.h"

class AInventory : public AActor
{
	DECLARE_CLASS(AInventory, AActor)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<AActor> Owner;  // whose inventory chain holds the item; null for a pickup in the world
	int Amount = 0;        // how many units the item stands for
	int MaxAmount = 0;     // the most units an owner may carry
};
