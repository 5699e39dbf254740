// The player and deathmatch starts of the current map, filled while its
// things are spawned.

#include "maploader/mapthing.h"

FPlayerStart playerstarts[MAXPLAYERSTARTS];
TArray<FPlayerStart> deathmatchstarts;
TArray<FPlayerStart> AllPlayerStarts;

namespace
{

// Room for the deathmatch starts of most maps before the first is added.
struct FReserveDeathmatchStarts
{
	FReserveDeathmatchStarts() { deathmatchstarts.Grow(16); }
} ReserveDeathmatchStarts;

} // namespace
