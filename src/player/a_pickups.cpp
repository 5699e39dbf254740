// Inventory items.

#include "player/a_pickups.h"

IMPLEMENT_CLASS(AInventory, false, true)
IMPLEMENT_POINTERS_START(AInventory)
IMPLEMENT_POINTER(Owner)
IMPLEMENT_POINTERS_END

// Constructed over the class's defaults, as every actor is.
AInventory::AInventory() : Icon(NoInit), AltHUDIcon(NoInit)
{
}

IMPLEMENT_CLASS(AStateProvider, false, false)
