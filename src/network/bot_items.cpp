// Which items a bot goes for: each tic every item is weighed for every
// bot, without a reachability test, and the first wanted one becomes the
// bot's destination.

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "objects/dobjtype.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "network/b_bot.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

constexpr int ItemRoamTime = 140;

bool ClassIs(const PClass *cls, const char *name)
{
	return const_cast<PClass *>(cls)->FindParentClass(FName(name)) != nullptr;
}

bool IsFull(const AInventory *held)
{
	return held == nullptr || held->Amount >= held->MaxAmount;
}

// The ammunition type an item counts as: its ancestor directly below
// "Ammo" (the class itself when it is that ancestor, or "Ammo").
PClassActor *AmmoTypeOf(PClass *cls)
{
	while (cls->Parent != nullptr && cls->Parent->TypeIdent != NAME_Ammo)
		cls = cls->Parent;
	if (cls->Parent == nullptr)
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

} // namespace

void DBot::WhatToGet(AActor *item)
{
	APlayerPawn *pawn = player != nullptr ? player->mo.Get() : nullptr;
	if (pawn == nullptr || (item->renderflags & RF_INVISIBLE) || item == prev)
		return;

	PClass *cls = item->GetClass();
	if (ClassIs(cls, "Weapon"))
	{
		AInventory *held = pawn->FindInventory(static_cast<PClassActor *>(cls));
		if (held != nullptr)
		{
			// A weapon already held is worth only its ammunition, which
			// it gives only when it does not stay behind.
			const bool givesAmmo = (alwaysapplydmflags || deathmatch) && !(dmflags & DF_WEAPON_STAY);
			if (!givesAmmo || !held->IsKindOf(RUNTIME_CLASS(AWeapon)))
				return;
			auto *weapon = static_cast<AWeapon *>(held);
			if (IsFull(weapon->Ammo1) && IsFull(weapon->Ammo2))
				return;
		}
	}
	else if (ClassIs(cls, "Ammo"))
	{
		PClassActor *type = AmmoTypeOf(cls);
		AInventory *held = type != nullptr ? pawn->FindInventory(type) : nullptr;
		if (held != nullptr && held->Amount >= held->MaxAmount)
			return;
	}
	else if ((ClassIs(cls, "Megasphere") || ClassIs(cls, "Soulsphere") || ClassIs(cls, "HealthBonus")) && pawn->health >= deh.MaxSoulsphere)
	{
		return;
	}
	else if (ClassIs(cls, "Health") && pawn->health >= pawn->GetMaxHealth(true))
	{
		return;
	}

	AActor *goal = dest;
	if (goal != nullptr && (goal->flags & MF_SPECIAL))
		return;
	prev = goal;
	dest = item;
	roam = ItemRoamTime;
}
