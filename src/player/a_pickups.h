#pragma once
// Inventory items: actors that a player or a monster can carry. The same
// object is a pickup lying in the world (status list 100, linked into the
// level) and, once taken, a held item (status list 37, unlinked, one link of
// its owner's chain through Inv).

#include "playsim/actor.h"
#include "textures/textures.h"
#include "core/palentry.h"

class PClassActor;

// Bits of AInventory::ItemFlags. The flag table sets them by name; those
// without a flag name are script-visible as booleans.
enum EInventoryFlags : uint32_t
{
	IF_PICKUPGOOD = 0x4,              // bPickupGood
	IF_QUIET = 0x8,
	IF_AUTOACTIVATE = 0x10,
	IF_UNDROPPABLE = 0x20,            // stays when the owner's inventory is cleared
	IF_INVBAR = 0x40,                 // shown in the inventory bar
	IF_HUBPOWER = 0x80,               // a power that lasts through a change of map inside a hub
	IF_UNTOSSABLE = 0x100,
	IF_ADDITIVETIME = 0x200,
	IF_ALWAYSPICKUP = 0x400,
	IF_FANCYPICKUPSOUND = 0x800,
	IF_BIGPOWERUP = 0x1000,
	IF_KEEPDEPLETED = 0x2000,
	IF_IGNORESKILL = 0x4000,          // the amount is not scaled by the skill's ammunition factor
	IF_CREATECOPYMOVED = 0x8000,      // bCreateCopyMoved
	IF_INITEFFECTFAILED = 0x10000,    // bInitEffectFailed
	IF_NOATTENPICKUPSOUND = 0x20000,
	IF_PERSISTENTPOWER = 0x40000,     // a power that lasts through every change of map
	IF_RESTRICTABSOLUTELY = 0x80000,
	IF_NEVERRESPAWN = 0x100000,
	IF_NOSCREENFLASH = 0x200000,
	IF_TOSSED = 0x400000,
	IF_ALWAYSRESPAWN = 0x800000,
	IF_TRANSFER = 0x1000000,
	IF_NOTELEPORTFREEZE = 0x2000000,
	IF_NOSCREENBLINK = 0x4000000,
	IF_ISHEALTH = 0x8000000,
	IF_ISARMOR = 0x10000000,
};

// The thinker lists of the two places an item can be.
enum
{
	STAT_INVENTORY = 37,
	STAT_PICKUP = 100,
};

class AInventory : public AActor
{
	DECLARE_CLASS(AInventory, AActor)
	HAS_OBJECT_POINTERS
public:
	AInventory();

	void Serialize(FSerializer &arc) override;
	// Leaves its owner's chain first, so that the owner never holds a
	// destroyed item and the rest of the chain is not the item's own.
	void OnDestroy() override;
	// A held item only counts down its state; see a_pickups.cpp.
	void Tick() override;
	// Every item class can be touched.
	void Finalize(FStateDefinitions &statedef) override;
	void MarkPrecacheSounds() const override;
	bool Grind(bool items) override;

	// No initialisers: the item is constructed over its class's defaults.
	TGCPtr<AActor> Owner;     // whose inventory chain holds the item; null for a pickup in the world
	int Amount;               // how many units the item stands for
	int MaxAmount;            // the most units an owner may carry
	int InterHubAmount;       // how much of the item survives a hub change; 0 strips it
	int RespawnTics;
	FTextureID Icon;          // of the status bar and inventory bar; 0 none
	int DropTime;             // tics until a dropped item can be touched again; 0 not counting
	PClassActor *SpawnPointClass; // respawns at a random spot of this class when set
	FTextureID AltHUDIcon;    // the alternative HUD's icon: 0 the normal icon, -1 none
	uint32_t ItemFlags;
	PClassActor *PickupFlash; // the actor spawned where the item is picked up; class data
	FSoundID PickupSound;

	// Calls into the item's script. A class without the function answers
	// the default given.

	// Offers the item to toucher through its pick-up logic; true when taken.
	// toucher_return gets the actor that really received it.
	bool CallTryPickup(AActor *toucher, AActor **toucher_return = nullptr);
	// Uses the item (pickup: as it is picked up); false without a Use.
	bool CallUse(bool pickup);
	// What an item does when its amount runs out: stays at 0, or goes.
	void DepleteOrDestroy();
	// The tint the item lays over its owner's view; 0 for none.
	PalEntry CallGetBlend();
	// The factor the owner's movement speed is scaled by, this item's and
	// those after it in the chain together; 1 for a null item.
	double GetSpeedFactor();
	// Whether this item or one after it keeps a teleport from freezing its
	// owner; false for a null item.
	bool GetNoTeleportFreeze();

	// Takes a pickup out of the world, so that an owner can carry it.
	void BecomeItem();
	// Puts a held item back into the world as a dropped pickup.
	void BecomePickup();
	// Moves the item to a random spot of SpawnPointClass, if any; true.
	bool DoRespawn();
	// Whether toucher's class may take the item by the class's restricted
	// and forbidden lists.
	bool CanPickup(AActor *toucher);

	// The inventory bar: chain order, only INVBAR items. Walks end at a link
	// to a destroyed item, which they cut. An item without a live owner has
	// no items before it.
	AInventory *NextInv();
	AInventory *PrevInv();
	// The item before this one in its owner's chain, of any kind.
	AInventory *PrevItem();

	// Prints a pickup text once per tic (a "$" text through the string
	// table) and flashes the crosshair; nothing unless localview.
	static void PrintPickupMessage(bool localview, const char *text);

private:
	// The owner, or null when there is none or it is being destroyed (the
	// link is then cleared).
	AActor *LiveOwner();
	AInventory *Defaults() const;
};

// An item whose states run as chains: custom inventory and weapons. It adds
// nothing to the item; the weapon actions are registered under it.
class AStateProvider : public AInventory
{
	DECLARE_CLASS(AStateProvider, AInventory)
public:
	// Runs the item's states from state on at once, for actor, ignoring
	// their durations; whether the chain succeeded.
	bool CallStateChain(AActor *actor, FState *state);
};
