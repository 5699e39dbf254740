// Carried health items that a player spends without asking: when a hit
// would kill, and while health is low.

#include <cstdint>

#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "core/tarray.h"
#include "gameflow/g_skill.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"

CVAR(Bool, sv_disableautohealth, false, CVF_ARCHIVE | CVF_SERVERINFO)

namespace
{

// The "autousemode" values of health items.
enum
{
	AutoUseNormal = 1,
	AutoUseLarge = 2,
	AutoUseWhenLow = 3,
};

// The player's health items of one mode, in inventory order. An item that
// heals nothing cannot help and is never chosen.
TArray<AInventory *> HealthItemsOfMode(player_t *player, int mode)
{
	TArray<AInventory *> items;
	PClass *healthPickup = PClass::FindClass(NAME_HealthPickup);
	AActor *pawn = player->mo;
	if (healthPickup == nullptr || pawn == nullptr)
		return items;
	for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
	{
		if (!item->IsKindOf(healthPickup) || item->Amount <= 0 || item->health <= 0)
			continue;
		if (*static_cast<int *>(item->ScriptVar(NAME_autousemode, TypeSInt32)) == mode)
			items.Push(item);
	}
	return items;
}

// What the items can give, in 64 bits: counts and heal amounts come from
// game data and may be large.
int64_t HealthOfItems(const TArray<AInventory *> &items)
{
	int64_t total = 0;
	for (AInventory *item : items)
		total += int64_t(item->Amount) * item->health;
	return total;
}

// The index of the item that heals most, the first one on ties.
unsigned LargestHeal(const TArray<AInventory *> &items)
{
	unsigned best = 0;
	for (unsigned i = 1; i < items.Size(); i++)
		if (items[i]->health > items[best]->health)
			best = i;
	return best;
}

// Spends the items, largest heal first, until neededHealth is saved; the
// health given.
int UseHealthItems(TArray<AInventory *> &items, int &neededHealth)
{
	int64_t given = 0;
	while (items.Size() > 0 && neededHealth > 0)
	{
		const unsigned index = LargestHeal(items);
		AInventory *item = items[index];
		const int heal = item->health;
		int count = int((int64_t(neededHealth) + heal - 1) / heal);
		while (count-- > 0)
		{
			given += heal;
			neededHealth -= heal;
			if (--item->Amount == 0)
			{
				item->DepleteOrDestroy();
				items.Delete(index);
				break;
			}
		}
	}
	return int(uint32_t(uint64_t(given)));
}

} // namespace

void P_AutoUseHealth(player_t *player, int neededHealth)
{
	TArray<AInventory *> normal = HealthItemsOfMode(player, AutoUseNormal);
	TArray<AInventory *> large = HealthItemsOfMode(player, AutoUseLarge);
	const int64_t normalHealth = HealthOfItems(normal), largeHealth = HealthOfItems(large);
	const bool skill = G_SkillProperty(SKILLP_AutoUseHealth) != 0;
	int given = 0;
	if (skill && normalHealth >= neededHealth)
		given = UseHealthItems(normal, neededHealth);
	else if (largeHealth >= neededHealth)
		given = UseHealthItems(large, neededHealth);
	else if (skill && normalHealth + largeHealth >= neededHealth)
	{
		given = UseHealthItems(normal, neededHealth);
		if (neededHealth > 0)
			given = int(uint32_t(given) + uint32_t(UseHealthItems(large, neededHealth)));
	}
	player->health = int(uint32_t(player->health) + uint32_t(given));
	if (player->mo != nullptr)
		player->mo->health = player->health;
}

void P_AutoUseCalvurHealth(player_t *player)
{
	TArray<AInventory *> items = HealthItemsOfMode(player, AutoUseWhenLow);
	if (*sv_disableautohealth || player->mo == nullptr)
		return;
	while (items.Size() > 0)
	{
		const unsigned index = LargestHeal(items);
		AInventory *item = items[index];
		while (player->health < 50)
		{
			// An item that reports use without healing would be used forever.
			const int before = player->health;
			if (!player->mo->UseInventory(item) || player->health <= before)
				break;
			if ((item->ObjFlags & ObjDestroyed) || item->Amount <= 0)
				break;
		}
		if (player->health >= 50)
			return;
		items.Delete(index);
	}
}
