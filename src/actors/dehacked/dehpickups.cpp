// Which pickup class a sprite stands for, and the DetermineType native of
// the replacement pickups.

#include "actors/dehacked/dehpickups.h"

#include <cstring>
#include <utility>

#include "actors/actionparams.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// The rows are already in byte order of their sprite names, because ResetPickupSpriteTable copies
// them as they stand and FindPickupSprite searches by halves.
const PickupSpriteRow InitialPickupSprites[NumPickupSprites] = {
	{"AMMO", "ClipBox"},
	{"ARM1", "GreenArmor"},
	{"ARM2", "BlueArmor"},
	{"BFUG", "BFG9000"},
	{"BKEY", "BlueCard"},
	{"BON1", "HealthBonus"},
	{"BON2", "ArmorBonus"},
	{"BPAK", "Backpack"},
	{"BROK", "RocketBox"},
	{"BSKU", "BlueSkull"},
	{"CELL", "Cell"},
	{"CELP", "CellPack"},
	{"CLIP", "Clip"},
	{"CSAW", "Chainsaw"},
	{"LAUN", "RocketLauncher"},
	{"MEDI", "Medikit"},
	{"MEGA", "Megasphere"},
	{"MGUN", "Chaingun"},
	{"PINS", "BlurSphere"},
	{"PINV", "InvulnerabilitySphere"},
	{"PLAS", "PlasmaRifle"},
	{"PMAP", "Allmap"},
	{"PSTR", "Berserk"},
	{"PVIS", "Infrared"},
	{"RKEY", "RedCard"},
	{"ROCK", "RocketAmmo"},
	{"RSKU", "RedSkull"},
	{"SBOX", "ShellBox"},
	{"SGN2", "SuperShotgun"},
	{"SHEL", "Shell"},
	{"SHOT", "Shotgun"},
	{"SOUL", "Soulsphere"},
	{"STIM", "Stimpack"},
	{"SUIT", "RadSuit"},
	{"YKEY", "YellowCard"},
	{"YSKU", "YellowSkull"},
};

// Exactly four bytes are compared, so a row's fifth byte plays no part; the sign of the result
// gives the table's order.
int CompareSprite(const char *a, const char *b)
{
	return memcmp(a, b, 4);
}

} // namespace

PickupSpriteRow PickupSpriteTable[NumPickupSprites];

void ResetPickupSpriteTable()
{
	memcpy(PickupSpriteTable, InitialPickupSprites, sizeof(PickupSpriteTable));
}

namespace
{

struct FPickupTableInit
{
	// As a static object it fills the table before any patch can rename or look up a sprite.
	FPickupTableInit() { ResetPickupSpriteTable(); }
} PickupTableInit;

} // namespace

void RenamePickupSprite(const char *oldname, const char *newname)
{
	int row = 0;
	// A linear scan, so only the first row with the old name changes; an old name found in no row
	// leaves the table as it was.
	while (row < NumPickupSprites && CompareSprite(PickupSpriteTable[row].Sprite, oldname) != 0)
		row++;
	if (row == NumPickupSprites)
		return;
	// Only four bytes are copied, so the row's fifth byte, its terminator, stays.
	memcpy(PickupSpriteTable[row].Sprite, newname, 4);
	// One row changed: move it until its neighbours are in order again.
	while (row > 0 && CompareSprite(PickupSpriteTable[row - 1].Sprite, PickupSpriteTable[row].Sprite) > 0)
	{
		std::swap(PickupSpriteTable[row - 1], PickupSpriteTable[row]);
		row--;
	}
	// For example, renaming AMMO in row 0 to ZZZZ: the loop above does nothing, and this one
	// carries the row down to row 35.
	while (row < NumPickupSprites - 1 && CompareSprite(PickupSpriteTable[row].Sprite, PickupSpriteTable[row + 1].Sprite) > 0)
	{
		std::swap(PickupSpriteTable[row], PickupSpriteTable[row + 1]);
		row++;
	}
}

const PickupSpriteRow *FindPickupSprite(const char *name)
{
	int low = 0, high = NumPickupSprites - 1;
	while (low <= high)
	{
		// With 36 rows the first probe is row 17 (MGUN); each miss halves the range until low
		// passes high, which gives null.
		int mid = (low + high) / 2;
		int cmp = CompareSprite(PickupSpriteTable[mid].Sprite, name);
		if (cmp == 0)
			return &PickupSpriteTable[mid];
		if (cmp < 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return nullptr;
}

namespace
{

// DetermineType of DehackedPickup: the item class the caller's current
// sprite stands for, or null.
int ADehackedPickup_DetermineType(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	PClassActor *type = nullptr;
	// A negative or too large sprite index yields no type instead of reading outside the sprite
	// list.
	if (self != nullptr && self->sprite >= 0 && unsigned(self->sprite) < sprites.Size())
	{
		// A class name that names no class, or names a class that is not an actor, also leaves the
		// type null.
		if (const PickupSpriteRow *row = FindPickupSprite(sprites[unsigned(self->sprite)].name))
			type = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(row->ClassName)));
	}
	// Returns the count of results written: 1 when the caller takes a result, otherwise 0.
	if (numrets > 0)
	{
		rets[0].SetObject(type);
		return 1;
	}
	return 0;
}

VMNativeFunction *ADehackedPickup_DetermineType_VMPtr;
const AFuncDesc ADehackedPickup_DetermineType_Desc = {"ADehackedPickup", "DetermineType",
    ADehackedPickup_DetermineType, &ADehackedPickup_DetermineType_VMPtr};

} // namespace

AREG_RECORD(ADehackedPickup_DetermineType_Desc);
