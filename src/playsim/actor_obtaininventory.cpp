// Handing a whole inventory chain from one actor to another, as a player's
// new body takes over the old one's.

#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"

void AActor::ObtainInventory(AActor *other)
{
	Inv = other->Inv;
	inventoryid = other->inventoryid;
	other->Inv = nullptr;
	other->inventoryid = 0;

	if (IsKindOf(RUNTIME_CLASS(APlayerPawn)) && other->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
	{
		auto *self = static_cast<APlayerPawn *>(this);
		auto *from = static_cast<APlayerPawn *>(other);
		self->InvFirst = from->InvFirst;
		self->InvSel = from->InvSel;
		from->InvFirst = nullptr;
		from->InvSel = nullptr;
	}

	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
		item->Owner = this;
}
