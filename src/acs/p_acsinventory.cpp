// Inventory for scripts: giving, taking, using and counting items of a
// class named by text, on one actor or on every player in the game.

#include <strings.h>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "actors/info.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// Each player's actor in the game, in player order.
template<class Visit>
void ForEachPlayerActor(Visit visit)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].mo != nullptr)
			visit(static_cast<AActor *>(players[i].mo));
	}
}

PClassActor *ActorClassNamed(const char *type)
{
	return type != nullptr ? ACS_ActorClass(type, false) : nullptr;
}

bool IsInventoryClass(PClassActor *cls)
{
	return cls->InheritsFrom(RUNTIME_CLASS(AInventory));
}

// What a use does to one actor: the player's total freeze would refuse it,
// so it is lifted for the use.
bool UseOn(AActor *actor, PClassActor *cls)
{
	AInventory *item = actor->FindInventory(cls);
	if (item == nullptr)
		return false;
	player_t *player = actor->player;
	if (player == nullptr)
		return actor->UseInventory(item);
	const int frozen = player->cheats & CHEAT_TOTALLYFROZEN;
	player->cheats &= ~CHEAT_TOTALLYFROZEN;
	const bool used = actor->UseInventory(item);
	player->cheats |= frozen;
	return used;
}

} // namespace

void DLevelScript::DoGiveInventory(AActor *actor, const char *type, int amount)
{
	if (type == nullptr)
		return;
	if (strcasecmp(type, "Armor") == 0)
		type = "BasicArmorPickup";
	PClassActor *cls = ActorClassNamed(type);
	if (cls == nullptr)
	{
		Printf("ACS: I don't know what %s is.\n", type);
		return;
	}
	if (!IsInventoryClass(cls))
	{
		Printf("ACS: %s is not an inventory item.\n", type);
		return;
	}
	if (actor != nullptr)
		actor->GiveInventory(cls, amount);
	else
		ForEachPlayerActor([&](AActor *each) { each->GiveInventory(cls, amount); });
}

void DLevelScript::DoTakeInventory(AActor *actor, const char *type, int amount)
{
	if (type == nullptr || amount <= 0)
		return;
	// Only this exact spelling stands for the armour: "armor" is a class
	// name of its own.
	if (strcmp(type, "Armor") == 0)
		type = "BasicArmor";
	PClassActor *cls = ActorClassNamed(type);
	if (cls == nullptr)
		return;
	if (actor != nullptr)
		actor->TakeInventory(cls, amount, false, false);
	else
		ForEachPlayerActor([&](AActor *each) { each->TakeInventory(cls, amount, false, false); });
}

int DLevelScript::DoUseInventory(AActor *actor, const char *type)
{
	PClassActor *cls = ActorClassNamed(type);
	if (cls == nullptr)
		return 0;
	if (actor != nullptr)
		return UseOn(actor, cls);
	int used = 0;
	ForEachPlayerActor([&](AActor *each) { used += UseOn(each, cls); });
	return used;
}

int DLevelScript::DoCheckInventory(AActor *actor, const char *type, bool max)
{
	if (actor == nullptr || type == nullptr)
		return 0;
	if (strcasecmp(type, "Armor") == 0)
		type = "BasicArmor";
	else if (strcasecmp(type, "Health") == 0)
	{
		if (!max)
			return actor->health;
		if (actor->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
			return static_cast<APlayerPawn *>(actor)->GetMaxHealth();
		return actor->SpawnHealth();
	}
	PClassActor *cls = ActorClassNamed(type);
	if (cls == nullptr)
	{
		DPrintf(1, "ACS: '%s': Unknown actor class.\n", type);
		return 0;
	}
	if (!IsInventoryClass(cls))
	{
		Printf("ACS: '%s' is not an inventory item.\n", type);
		return 0;
	}
	AInventory *item = actor->FindInventory(cls);
	if (max)
		return item != nullptr ? item->MaxAmount : static_cast<AInventory *>(GetDefaultByType(cls))->MaxAmount;
	return item != nullptr ? item->Amount : 0;
}
