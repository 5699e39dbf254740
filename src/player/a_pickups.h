#pragma once
// Inventory items: actors that a player or a monster can carry.

#include "playsim/actor.h"
#include "textures/textures.h"
#include "video/palentry.h"

class PClassActor;

// Bits of AInventory::ItemFlags that the engine itself sets.
enum EInventoryFlags : uint32_t
{
	IF_UNDROPPABLE = 0x20,     // stays when the owner's inventory is cleared
	IF_INVBAR = 0x40,          // shown in the inventory bar
	IF_HUBPOWER = 0x80,        // a power that lasts through a change of map inside a hub
	IF_PERSISTENTPOWER = 1u << 18, // a power that lasts through every change of map
	IF_IGNORESKILL = 1u << 14, // the amount is not scaled by the skill's ammunition factor
};

class AInventory;
// Told of every item being destroyed, for whoever keeps plain pointers to
// items past a tic; set by the input code.
inline void (*InventoryDestroyedHook)(AInventory *item) = nullptr;

class AInventory : public AActor
{
	DECLARE_CLASS(AInventory, AActor)
	HAS_OBJECT_POINTERS
public:
	AInventory();

	TGCPtr<AActor> Owner;  // whose inventory chain holds the item; null for a pickup in the world
	// No initialisers: the item is constructed over its class's defaults.
	int Amount;            // how many units the item stands for
	int MaxAmount;         // the most units an owner may carry
	uint32_t ItemFlags;
	PClassActor *PickupFlash; // the actor spawned where the item is picked up; class data
	int InterHubAmount;    // how much of the item survives a hub change; 0 strips it
	int RespawnTics;
	FTextureID Icon;       // of the status bar and inventory bar; 0 none
	FTextureID AltHUDIcon;
	FSoundID PickupSound;
	FSoundID UseSound;

	// The tint the item lays over its owner's view; alpha 0 for none. Until
	// items run their scripts, the tint their class gives them.
	PalEntry BlendColor;

	// Offers the item to toucher through its pick-up logic; true when taken.
	bool CallTryPickup(AActor *toucher, AActor **toucher_return = nullptr);

	// Uses the item (pickup: as it is picked up); true when it was used.
	bool CallUse(bool pickup);
	// What an item does when its amount runs out: it stays at 0, or is
	// destroyed.
	void DepleteOrDestroy();
	// The next item after this one that belongs in the inventory bar.
	AInventory *NextInv();
	// The item before this one in its owner's chain that belongs in the
	// inventory bar; null without an owner.
	AInventory *PrevInv();
	// Takes a pickup out of the world, so that an owner can carry it.
	void BecomeItem();
	// The factor the owner's movement speed is scaled by, this item's and
	// those after it in the chain together.
	double GetSpeedFactor();
	// Leaves its owner's chain first, so that the owner never holds a
	// destroyed item and the rest of the chain is not the item's own.
	void OnDestroy() override;

	// The item's screen tint, as its script's GetBlend answers it.
	PalEntry CallGetBlend() { return BlendColor; }
};

// An item whose states run as chains: custom inventory and weapons.
class AStateProvider : public AInventory
{
	DECLARE_CLASS(AStateProvider, AInventory)
public:
	// Runs the item's states from state on at once, for actor, ignoring
	// their durations; whether the chain succeeded.
	bool CallStateChain(AActor *actor, FState *state);
};
