// What items tell the player: the pickup message, and the two console
// commands that list an inventory.

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/c_functions.h"
#include "player/d_player.h"
#include "player/m_cheat.h"

namespace
{

// The last pickup message printed and its tic: several items taken in one
// tic with the same text print it once.
FString LastPickupMessage;
int LastPickupTime = -1;

} // namespace

void AInventory::PrintPickupMessage(bool localview, const char *text)
{
	if (!localview || text == nullptr || *text == 0)
		return;
	if (LastPickupTime == gametic && LastPickupMessage.Compare(text) == 0)
		return;
	LastPickupTime = gametic;
	LastPickupMessage = text;
	if (*text == '$')
		text = GStrings(text + 1);
	if (*text != 0)
		Printf(0, "%s\n", text);
	WorldImports.StatusBar.FlashCrosshair();
}

CCMD(printinv)
{
	// Without a pawn, the list says that there is no target.
	C_PrintInv(players[consoleplayer].mo);
}

CCMD(targetinv)
{
	if (CheckCheatmode(true) || players[consoleplayer].mo == nullptr)
		return;
	FTranslatedLineTarget t;
	C_AimLine(&t, true);
	if (t.linetarget != nullptr)
		C_PrintInv(t.linetarget);
	else
		Printf("No target found. Targetinv cannot find actors that have "
		       "the NOBLOCKMAP flag or have height/radius of 0.\n");
}
