#pragma once
// The give step that the give actions share: an item made for one receiver
// and offered to it.

class AActor;
class AInventory;
class PClassActor;

// An item of the class spawned at the origin, out of every level total,
// worth amount (a health item's own Amount times amount); null when the
// class is no inventory class or nothing spawned.
AInventory *SpawnGivenItem(PClassActor *cls, int amount);
// Offers the item; a refused one leaves the world at once.
bool OfferItem(AInventory *item, AActor *receiver);
