// Inventory items.

#include "player/a_pickups.h"

IMPLEMENT_CLASS(AInventory, false, true)
IMPLEMENT_POINTERS_START(AInventory)
IMPLEMENT_POINTER(Owner)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(AStateProvider, false, false)
