// The alternative HUD's items: the keys and the ammunition and weapon
// columns at the bottom right, and the inventory bar at the bottom centre.

#include <algorithm>
#include <cstdio>

#include "actors/info.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "player/a_keys.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/althud.h"
#include "statusbar/althud_sections.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

AInventory *HudDefaults(PClassActor *cls)
{
	return static_cast<AInventory *>(GetDefaultByType(cls));
}

FTexture *HudPicture(FTextureID id)
{
	// An invalid ID gives null, which HudDrawBoxed ignores.
	return id.isValid() ? TexMan(id) : nullptr;
}

//==========================================================================
// Keys
//==========================================================================

void HudBuildKeyLists()
{
	// Without a Key class there are no lists, so HudDrawKeys tries again on every frame.
	PClass *keyBase = PClass::FindClass(NAME_Key);
	if (keyBase == nullptr)
		return;
	for (PClass *cls : PClass::AllClasses)
	{
		if (!cls->InheritsFrom(keyBase) || cls->DefaultInstance == nullptr)
			continue;
		auto *actor = static_cast<PClassActor *>(cls);
		// Keys with an icon and a number above 0 become the numbered list, and every other key
		// subclass with a default object goes to the spare list.
		if (HudDefaults(actor)->Icon.isValid() && P_GetKeyNumber(cls) > 0)
			HudKeyClasses.Push(actor);
		else
			HudSpareKeyClasses.Push(actor);
	}
	// The stable sort keeps the class order among keys that share a number.
	std::stable_sort(HudKeyClasses.begin(), HudKeyClasses.end(),
	    [](PClassActor *a, PClassActor *b) { return P_GetKeyNumber(a) < P_GetKeyNumber(b); });
	// Not empty, so that the lists are not built again every frame.
	if (HudKeyClasses.Size() == 0)
		HudKeyClasses.Push(static_cast<PClassActor *>(keyBase));
}

// StartX is the right edge each row starts from, X moves left by one icon per key, and LastRowY
// records the top row that received an icon.
struct FHudKeyRow
{
	int StartX;
	int X;
	int Y;
	int InRow = 0;
	int LastRowY;
	bool Any = false;
};

void HudDrawKeyIcon(AInventory *key, FHudKeyRow &row)
{
	FTextureID icon = key->AltHUDIcon;
	// An icon index of -1 hides the key, while 0 falls back to the inventory icon and then the
	// plain Icon.
	if (icon.GetIndex() == -1)
		return;
	if (icon.GetIndex() == 0)
	{
		icon = GetInventoryIcon(key, INVICON_SkipIcon | INVICON_SkipAltIcon | INVICON_SkipReady);
		if (!icon.isValid())
			icon = key->Icon;
	}
	if (!icon.isValid())
		return;
	// Icons go right to left, 9 units apart; after ten icons, a new row starts 11 units higher at
	// StartX.
	row.X -= 9;
	HudDrawBoxed(TexMan(icon), row.X, row.Y, 8, 10, 0.75);
	row.LastRowY = row.Y;
	row.Any = true;
	if (++row.InRow >= 10)
	{
		row.X = row.StartX;
		row.Y -= 11;
		row.InRow = 0;
	}
}

//==========================================================================
// Ammunition and weapons
//==========================================================================

void HudAddAmmo(const AWeapon *weapon)
{
	// Ammunition types that are null or shown in the inventory bar are left out, and each type
	// enters the list once, in the order first met.
	for (PClassActor *type : {weapon->AmmoType1, weapon->AmmoType2})
	{
		if (type == nullptr || (HudDefaults(type)->ItemFlags & IF_INVBAR) != 0)
			continue;
		if (HudAmmoList.Find(type) == HudAmmoList.Size())
			HudAmmoList.Push(type);
	}
}

void HudCollectAmmo(player_t *player)
{
	HudAmmoList.Clear();
	APlayerPawn *pawn = player->mo;
	// Setting 0 lists only the ready weapon's ammunition; setting 1 adds owned slot weapons and
	// setting 2 or more adds every slot weapon, from its defaults.
	if (hud_showammo == 0)
	{
		if (player->ReadyWeapon != nullptr)
			HudAddAmmo(player->ReadyWeapon);
		return;
	}
	for (const FWeaponSlot &slot : player->weapons.Slots)
	{
		for (const FWeaponSlotEntry &entry : slot.Entries)
		{
			PClassActor *cls = entry.WeaponClass;
			if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
				continue;
			if (hud_showammo > 1 || pawn->FindInventory(cls) != nullptr)
				HudAddAmmo(static_cast<AWeapon *>(GetDefaultByType(cls)));
		}
	}
	// Every weapon in the inventory is added afterwards as well, which catches weapons that belong
	// to no slot.
	for (AInventory *item = pawn->Inv.Get(); item != nullptr; item = item->Inv.Get())
	{
		if (item->IsKindOf(RUNTIME_CLASS(AWeapon)))
			HudAddAmmo(static_cast<AWeapon *>(item));
	}
}

int HudDigitCount(int value)
{
	int digits = 1;
	// A count of 250 gives 3, and any value below 10, including negatives, gives 1.
	for (int64_t v = int64_t(value); v >= 10; v /= 10)
		digits++;
	return digits;
}

void HudDrawWeaponIcon(player_t *player, AWeapon *weapon, int x, int &y)
{
	// Powered-up weapons are skipped, along with weapons whose class derives from their sister
	// type, so a pair is drawn once.
	if (weapon->WeaponFlags & WIF_POWERED_UP)
		return;
	if (weapon->SisterWeaponType != nullptr && weapon->GetClass()->InheritsFrom(weapon->SisterWeaponType))
		return;
	AWeapon *ready = player->ReadyWeapon;
	// The ready weapon and its sister both count as ready and are drawn more opaque.
	const bool isReady = weapon == ready || (ready != nullptr && weapon == ready->SisterWeapon.Get());
	FTextureID icon = weapon->AltHUDIcon;
	if (!icon.isValid())
		icon = weapon->Icon;
	if (!icon.isValid())
		icon = GetInventoryIcon(weapon, INVICON_SkipIcon | INVICON_SkipAltIcon);
	FTexture *picture = HudPicture(icon);
	if (picture == nullptr)
		return;
	// Wide pictures fit a 20×8 box, while tall ones rise 8 more units into a 20×16 box; every
	// drawn icon then moves y up 10 units.
	if (picture->GetScaledHeightDouble() < picture->GetScaledWidthDouble())
	{
		HudDrawBoxed(picture, x - 24, y, 20, 8, isReady ? 0.85 : 0.4);
	}
	else
	{
		y -= 8;
		HudDrawBoxed(picture, x - 24, y, 20, 16, isReady ? 0.85 : 0.4);
	}
	y -= 10;
}

} // namespace

int HudDrawKeys(player_t *player)
{
	const int startY = hudheight - 10;
	// Deathmatch draws no keys but still leaves one row of space.
	if (deathmatch)
		return startY - 11;
	if (HudKeyClasses.Size() == 0)
		HudBuildKeyLists();
	FHudKeyRow row;
	row.StartX = row.X = hudwidth - 4;
	row.Y = row.LastRowY = startY;
	APlayerPawn *pawn = player->mo;
	for (const TArray<PClassActor *> *list : {&HudKeyClasses, &HudSpareKeyClasses})
	{
		// Both lists are walked from the end while icons move left, so a row reads in ascending
		// key order from left to right, with numbered keys before spare ones.
		for (unsigned i = list->Size(); i-- > 0;)
		{
			if (AInventory *key = pawn->FindInventory((*list)[i]))
				HudDrawKeyIcon(key, row);
		}
	}
	// The returned y is 11 units above the highest row that received an icon, or above the first
	// row if none did.
	return row.LastRowY - 11;
}

int HudDrawAmmo(player_t *player, int y)
{
	HudCollectAmmo(player);
	APlayerPawn *pawn = player->mo;
	int mostOwned = 0, mostMax = 0;
	// The largest owned amount and the largest maximum set the digit widths for every row; for
	// example, 50 and 200 give the pattern "00/000" and its width pw.
	for (PClassActor *type : HudAmmoList)
	{
		AInventory *owned = pawn->FindInventory(type);
		const AInventory *item = owned != nullptr ? owned : HudDefaults(type);
		mostOwned = std::max(mostOwned, owned != nullptr ? owned->Amount : 0);
		mostMax = std::max(mostMax, item->MaxAmount);
	}
	const int ownedDigits = HudDigitCount(mostOwned), maxDigits = HudDigitCount(mostMax);
	char pattern[64];
	snprintf(pattern, sizeof(pattern), "%0*d/%0*d", ownedDigits, 0, maxDigits, 0);
	const int pw = ConFont != nullptr ? ConFont->StringWidth(pattern) : 0;
	const int x = hudwidth - 5;
	// Order 0 or less puts the icon left of the numbers, while a higher order puts the numbers
	// left of an icon at the right edge.
	const int numberX = hud_ammo_order <= 0 ? x - pw : x - pw - 24;
	const int iconX = hud_ammo_order <= 0 ? x - pw - 20 : hudwidth - 25;

	AWeapon *ready = player->ReadyWeapon;
	for (unsigned i = HudAmmoList.Size(); i-- > 0;)
	{
		PClassActor *type = HudAmmoList[i];
		AInventory *owned = pawn->FindInventory(type);
		const AInventory *item = owned != nullptr ? owned : HudDefaults(type);
		FTextureID icon = item->AltHUDIcon;
		// An icon index of 0 falls back to the item's Icon, and -1 or any other invalid icon skips
		// the row.
		if (icon.GetIndex() == 0)
			icon = item->Icon;
		if (!icon.isValid())
			continue;
		const bool forReady = ready != nullptr && (ready->AmmoType1 == type || ready->AmmoType2 == type);
		const double alpha = forReady ? 0.75 : 0.375;
		const int amount = owned != nullptr ? owned->Amount : 0;
		const int maximum = item->MaxAmount;
		char text[64];
		snprintf(text, sizeof(text), "%*d/%*d", ownedDigits, amount, maxDigits, maximum);
		// A row wider than the pattern shifts left by the excess, which is clamped to between 0
		// and 1000 units.
		const int beyond = ConFont != nullptr ? std::clamp(ConFont->StringWidth(text) - pw, 0, 1000) : 0;
		int color = 3;
		// A maximum of 0 gets its own colour; otherwise, with a maximum of 200 and red at 25,
		// amounts below 50 are drawn red.
		if (maximum == 0)
			color = 2;
		// The thresholds' products wrap in 32 bits, as they always have.
		else if (amount < int(uint32_t(maximum) * uint32_t(int(hud_ammo_red))) / 100)
			color = 6;
		else if (amount < int(uint32_t(maximum) * uint32_t(int(hud_ammo_yellow))) / 100)
			color = 5;
		HudDrawDigits(ConFont, color, text, numberX - beyond, y + (ConFont != nullptr ? ConFont->GetHeight() : 0),
		    alpha);
		HudDrawBoxed(TexMan(icon), iconX, y, 16, 8, alpha);
		y -= 10;
	}
	return y;
}

void HudDrawWeapons(player_t *player, int y)
{
	const int x = hudwidth - 5;
	APlayerPawn *pawn = player->mo;
	// Weapons that belong to no slot come first, at the bottom of the column, followed by the
	// slots from last to first, each entry from last to first, all stacking upward.
	for (AInventory *item = pawn->Inv.Get(); item != nullptr; item = item->Inv.Get())
	{
		if (item->IsKindOf(RUNTIME_CLASS(AWeapon)) &&
		    !player->weapons.LocateWeapon(static_cast<PClassActor *>(item->GetClass())))
			HudDrawWeaponIcon(player, static_cast<AWeapon *>(item), x, y);
	}
	for (int k = NUM_WEAPON_SLOTS - 1; k >= 0; k--)
	{
		const TArray<FWeaponSlotEntry> &entries = player->weapons.Slots[k].Entries;
		for (unsigned j = entries.Size(); j-- > 0;)
		{
			AInventory *owned = entries[j].WeaponClass != nullptr ? pawn->FindInventory(entries[j].WeaponClass) : nullptr;
			if (owned != nullptr && owned->IsKindOf(RUNTIME_CLASS(AWeapon)))
				HudDrawWeaponIcon(player, static_cast<AWeapon *>(owned), x, y);
		}
	}
}

void HudDrawInventory(player_t *player)
{
	if (StatusBar == nullptr || screen == nullptr)
		return;
	APlayerPawn *pawn = player->mo;
	const int y = hudheight - 28;
	// Each cell is 32 units wide, and 288 units are kept clear, so a width of 640 holds 11 items.
	const int n = (hudwidth - 288) / 32;
	AInventory *first = StatusBar->ValidateInvFirst(n);
	// The first item shown is stored on the pawn so the status bar's scrolling state follows this
	// bar.
	pawn->InvFirst = first;
	if (first == nullptr)
		return;
	const auto gem = [](int index, int x, int gy) {
		if (FTexture *arrow = HudInvArrows[index])
			screen->DrawTexture(arrow, x, gy,
			    {{DTA_KeepRatio, true}, {DTA_VirtualWidth, hudwidth}, {DTA_VirtualHeight, hudheight},
			        {DTA_Alpha, 0.4}});
	};
	// The gems switch frames every four tics.
	const int frame = (level.time & 4) ? 1 : 0;
	// The left gem is drawn when there are items before the first one shown.
	if (first->PrevInv() != nullptr)
		gem(frame, 134, y);
	int x = 144;
	int shown = 0;
	AInventory *rover = first;
	for (; rover != nullptr && shown < n; rover = rover->NextInv())
	{
		// Items with no amount, or with an alternative icon index of -1, are skipped without using
		// a cell.
		if (rover->Amount <= 0 || rover->AltHUDIcon.GetIndex() == -1)
			continue;
		const FTextureID icon = rover->AltHUDIcon.isValid() ? rover->AltHUDIcon : rover->Icon;
		FTexture *picture = HudPicture(icon);
		if (picture == nullptr)
			continue;
		const double alpha = rover == pawn->InvSel ? 1.0 : 0.4;
		HudDrawBoxed(picture, x, y, 19, 25, alpha);
		if (rover->Amount > 1)
		{
			char text[16];
			snprintf(text, sizeof(text), "%d", rover->Amount);
			// Amounts above 999 are right-aligned in the cell, while smaller amounts start 22
			// units in.
			const int tx =
			    rover->Amount > 999 && HudIndexFont != nullptr ? x + 32 - HudIndexFont->StringWidth(text) : x + 22;
			HudDrawText(HudIndexFont, 5, tx, hudheight - 8, text, alpha);
		}
		x += 32;
		shown++;
	}
	// The right gem is drawn when the walk stopped with items still left, and at the left gem's
	// spot when no cells fit.
	if (rover != nullptr)
		gem(2 + frame, n < 1 ? 134 : x - 10, y);
}
