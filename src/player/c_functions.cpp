/*
 * Prints console reports about actors and aims from the console player. C_PrintInfo writes the
 * class and health, with a name prefix for players. C_AimLine looks along the console player's
 * facing up to 2048 units. C_PrintInv walks an actor's inventory chain, printing each item's
 * class, id and amount over maximum, and then how many items it listed.
 */
#include "player/c_functions.h"

#include "console/c_console.h"
#include "gameflow/g_players.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"

// The distance of the console's aim, in map units.
static constexpr double CONSOLE_AIM_RANGE = 2048;

void C_PrintInfo(AActor *target, bool verbose)
{
	if (target->player != nullptr)
		Printf("Player=%s, ", target->player->userinfo.GetName());
	Printf("Class=%s, Health=%d, Spawnhealth=%d\n", target->GetClass()->TypeIdent.GetChars(), target->health,
	    target->SpawnHealth());
	if (verbose)
		PrintMiscActorInfo(target);
}

void C_AimLine(FTranslatedLineTarget *t, bool nonshootable)
{
	AActor *mo = players[consoleplayer].mo;
	// The vertical angle passed is 0; with nonshootable set, smart aiming is turned off as well.
	P_AimLineAttack(mo, mo->angle, CONSOLE_AIM_RANGE, t, DAngle(0.), nonshootable ? AIM_NONSHOOTABLE | AIM_NO_SMART : 0);
}

void C_PrintInv(AActor *target)
{
	if (target == nullptr)
	{
		Printf("No target found!\n");
		return;
	}

	if (target->player != nullptr)
		Printf("Inventory for Player '%s':\n", target->player->userinfo.GetName());
	else
		Printf("Inventory for Target '%s':\n", target->GetClass()->TypeIdent.GetChars());

	// Reading the link of an item being destroyed gives null: the list ends
	// before it.
	int count = 0;
	for (AInventory *item = target->Inv; item != nullptr; item = item->Inv)
	{
		Printf("    %s #%u (%d/%d)\n", item->GetClass()->TypeIdent.GetChars(), item->inventoryid, item->Amount,
		    item->MaxAmount);
		count++;
	}
	Printf("  List count: %d\n", count);
}
