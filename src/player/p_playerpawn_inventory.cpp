// What a player's new body carries: the class's start items, the keys of a
// deathmatch, and what a cooperative respawn keeps of the old body.

#include <algorithm>
#include <cstdint>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"

namespace
{

// The actor class of that name, or null: item classes that a game's own
// library may or may not define are looked up by name.
PClassActor *PlayerInventoryClass(const char *name)
{
	return dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(name)));
}

// An item class of that name that the game's scripts defined, so that it
// can be spawned; null otherwise.
PClassActor *PlayerInventoryItemClass(const char *name)
{
	PClassActor *type = PlayerInventoryClass(name);
	if (type == nullptr || !type->InheritsFrom(RUNTIME_CLASS(AInventory)) || GetDefaultByType(type) == nullptr)
		return nullptr;
	return type;
}

bool PlayerInventoryDerives(const AActor *item, PClassActor *base)
{
	return base != nullptr && item->GetClass()->InheritsFrom(base);
}

// A script field of the item of exactly that type; null when the item's
// class declares none, so that a game without it goes on.
void *PlayerInventoryField(DObject *item, const char *name, PType *type)
{
	const FName fieldname(name, true);
	if (fieldname == NAME_None)
		return nullptr;
	auto *var = dyn_cast<PField>(item->GetClass()->TypeSymbols.FindSymbol(fieldname, true));
	if (var == nullptr || var->FieldType != type || (var->FieldFlags & VFLAG_Meta))
		return nullptr;
	return reinterpret_cast<uint8_t *>(item) + var->FieldOffset;
}

// The first item of the chain of exactly that class.
AInventory *PlayerInventoryExact(AActor *owner, PClass *type)
{
	for (AInventory *item = owner->Inv; item != nullptr; item = item->Inv)
	{
		if (item->GetClass() == type)
			return item;
	}
	return nullptr;
}

void PlayerInventoryDestroyAll(AActor *owner)
{
	while (AInventory *item = owner->Inv)
		item->Destroy();
}

} // namespace

void APlayerPawn::GiveDefaultInventory()
{
	if (player == nullptr)
		return;

	// The slot armour and the basic armour exist only in games that define
	// them; without the class or its fields the step is left out.
	if (PClassActor *orsektype = PlayerInventoryItemClass("OrsekArmor"))
	{
		GiveInventoryType(orsektype);
		if (AInventory *orsek = FindInventory(orsektype))
		{
			auto *slots = static_cast<double *>(PlayerInventoryField(orsek, "Slots", NewArray(TypeFloat64, 5)));
			auto *increments =
			    static_cast<double *>(PlayerInventoryField(orsek, "SlotsIncrement", NewArray(TypeFloat64, 4)));
			if (slots != nullptr && increments != nullptr)
			{
				slots[4] = OrsekArmor[0];
				for (int i = 0; i < 4; i++)
					increments[i] = OrsekArmor[i + 1];
			}
		}
	}
	if (PClassActor *basictype = PlayerInventoryItemClass("BasicArmor"))
	{
		if (auto *basic = static_cast<AInventory *>(StaticSpawn(basictype, DVector3(0, 0, 0), NO_REPLACE)))
		{
			basic->BecomeItem();
			AddInventory(basic);
		}
	}

	TArray<AWeapon *> startweapons;
	for (FDropItem *di = GetDropItems(); di != nullptr; di = di->Next)
	{
		PClassActor *ti = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(di->Name)));
		if (ti == nullptr)
			continue;
		if (!ti->InheritsFrom(RUNTIME_CLASS(AInventory)))
		{
			Printf("\x1cI%s is not an inventory item and cannot be given to a player as start item.\n",
			    ti->TypeIdent.GetChars());
			continue;
		}
		AInventory *item = PlayerInventoryExact(this, ti);
		if (item != nullptr)
		{
			// Summed wide: a large start amount must not wrap.
			const auto *def = static_cast<const AInventory *>(GetDefaultByType(ti));
			const int64_t add = di->Amount != 0 ? di->Amount : (def != nullptr ? def->Amount : 0);
			item->Amount = int(std::clamp<int64_t>(int64_t(item->Amount) + add, 0, std::max(item->MaxAmount, 0)));
		}
		else
		{
			item = static_cast<AInventory *>(StaticSpawn(ti, DVector3(0, 0, 0), NO_REPLACE));
			if (item == nullptr)
				continue;
			item->ItemFlags |= IF_IGNORESKILL;
			item->Amount = di->Amount;
			if (item->IsKindOf(RUNTIME_CLASS(AWeapon)))
			{
				auto *weapon = static_cast<AWeapon *>(item);
				weapon->AmmoGive1 = weapon->AmmoGive2 = 0;
			}
			AActor *toucher = this;
			if (!item->CallTryPickup(this, &toucher))
			{
				if (toucher != this)
					I_Error("Cannot give morph items when starting a game");
				item->Destroy();
				item = nullptr;
			}
		}
		if (item != nullptr && item->IsKindOf(RUNTIME_CLASS(AWeapon)) &&
		    static_cast<AWeapon *>(item)->CheckAmmo(FIRE_EITHER, false, false, -1))
		{
			player->ReadyWeapon = static_cast<AWeapon *>(item);
			player->PendingWeapon = static_cast<AWeapon *>(item);
		}
	}
}

void APlayerPawn::GiveDeathmatchInventory()
{
	PClassActor *keytype = PlayerInventoryClass("Key");
	if (keytype == nullptr)
		return;
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (!cls->InheritsFrom(keytype) || !cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
			continue;
		const AActor *def = GetDefaultByType(cls);
		if (def == nullptr || def->special1 == 0)
			continue;
		auto *key = static_cast<AInventory *>(StaticSpawn(cls, DVector3(0, 0, 0), NO_REPLACE));
		if (key != nullptr && !key->CallTryPickup(this))
			key->Destroy();
	}
}

void APlayerPawn::FilterCoopRespawnInventory(APlayerPawn *oldpawn)
{
	const int flags = dmflags;
	if (flags & DF_COOP_LOSE_INVENTORY)
	{
		PlayerInventoryDestroyAll(oldpawn);
		return;
	}
	constexpr int anyloss = DF_COOP_LOSE_KEYS | DF_COOP_LOSE_WEAPONS | DF_COOP_LOSE_ARMOR | DF_COOP_LOSE_POWERUPS |
	                        DF_COOP_LOSE_AMMO | DF_COOP_HALVE_AMMO;
	if (flags & anyloss)
	{
		PClassActor *keytype = PlayerInventoryClass("Key");
		PClassActor *weapontype = PlayerInventoryClass("Weapon");
		PClassActor *armortype = PlayerInventoryClass("Armor");
		PClassActor *basictype = PlayerInventoryClass("BasicArmor");
		PClassActor *orsektype = PlayerInventoryClass("OrsekArmor");
		PClassActor *giver = PlayerInventoryClass("PowerupGiver");
		PClassActor *ammotype = PlayerInventoryClass("Ammo");
		AInventory *next;
		for (AInventory *item = oldpawn->Inv; item != nullptr; item = next)
		{
			next = item->Inv;
			AInventory *defitem = PlayerInventoryExact(this, item->GetClass());
			if ((flags & DF_COOP_LOSE_KEYS) && defitem == nullptr && PlayerInventoryDerives(item, keytype))
				item->Destroy();
			else if ((flags & DF_COOP_LOSE_WEAPONS) && defitem == nullptr &&
			         PlayerInventoryDerives(item, weapontype))
				item->Destroy();
			else if ((flags & DF_COOP_LOSE_ARMOR) && PlayerInventoryDerives(item, armortype))
			{
				if (defitem == nullptr)
					item->Destroy();
				else if (item->GetClass() == basictype)
				{
					// The save percent is a double; read as an integer it
					// would stop the game or copy half of it.
					auto *own = static_cast<double *>(PlayerInventoryField(item, "SavePercent", TypeFloat64));
					auto *def = static_cast<double *>(PlayerInventoryField(defitem, "SavePercent", TypeFloat64));
					if (own != nullptr && def != nullptr)
						*own = *def;
					item->Amount = defitem->Amount;
				}
				else if (item->GetClass() == orsektype)
				{
					auto *own = static_cast<double *>(PlayerInventoryField(item, "Slots", NewArray(TypeFloat64, 5)));
					auto *def =
					    static_cast<double *>(PlayerInventoryField(defitem, "Slots", NewArray(TypeFloat64, 5)));
					if (own != nullptr && def != nullptr)
						std::copy(def, def + 4, own);
				}
			}
			else if ((flags & DF_COOP_LOSE_POWERUPS) && defitem == nullptr && PlayerInventoryDerives(item, giver))
				item->Destroy();
			else if ((flags & (DF_COOP_LOSE_AMMO | DF_COOP_HALVE_AMMO)) && PlayerInventoryDerives(item, ammotype))
			{
				// Ammunition stays, at least as an empty item: weapons refer
				// to it.
				if (defitem == nullptr)
				{
					if (flags & DF_COOP_LOSE_AMMO)
						item->Amount = 0;
					else if (item->Amount > 1)
						item->Amount /= 2;
				}
				else if (flags & DF_COOP_LOSE_AMMO)
					item->Amount = defitem->Amount;
				else if (item->Amount > 1)
					item->Amount = std::max(item->Amount / 2, defitem->Amount);
			}
		}
	}
	PlayerInventoryDestroyAll(this);
	ObtainInventory(oldpawn);
	if (player != nullptr)
	{
		player->ReadyWeapon = nullptr;
		PickNewWeapon(nullptr);
	}
}
