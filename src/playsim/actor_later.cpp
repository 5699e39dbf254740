// The actor's operations whose work belongs to the spawning, inventory,
// saving, tick and splash code. Each does the least that its
// callers rely on until that code replaces it here.

#include <climits>

#include "actors/info.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

bool AActor::Slam(AActor *)
{
	return true;
}

void AActor::AddInventory(AInventory *item)
{
	item->Owner = this;
	item->Inv = Inv;
	Inv = item;
}

void AActor::RemoveInventory(AInventory *item)
{
	for (TGCPtr<AInventory> *link = &Inv; *link != nullptr; link = &(*link)->Inv)
	{
		if (*link == item)
		{
			*link = item->Inv.Get();
			item->Inv = nullptr;
			item->Owner = nullptr;
			return;
		}
	}
}

bool AActor::TakeInventory(PClassActor *itemclass, int amount, bool fromdecorate, bool notakeinfinite)
{
	StandInLog.Record("AActor::TakeInventory", this, static_cast<PClass *>(itemclass), amount, fromdecorate,
	    notakeinfinite);
	AInventory *item = itemclass != nullptr ? FindInventory(itemclass->TypeIdent) : nullptr;
	if (item == nullptr || item->Amount <= 0)
		return false;
	// Until ammunition knows when it is infinite, none is, and a depleted
	// item stays in the chain at 0.
	if (amount < 0)
		amount = amount == INT_MIN ? INT_MAX : -amount;
	item->Amount = (amount == 0 || amount >= item->Amount) ? 0 : item->Amount - amount;
	return true;
}

AInventory *AActor::DropInventory(AInventory *item, int amt)
{
	StandInLog.Record("AActor::DropInventory", this, item, amt);
	return nullptr;
}

bool AActor::UseInventory(AInventory *)
{
	return false;
}

void AActor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
}

void AActor::PostSerialize()
{
}

void AActor::Tick()
{
}

bool AActor::Grind(bool)
{
	return false;
}

void AActor::SplashCheck()
{
}

// The interpolation and the view-limit clamp belong to the renderer and the
// player code; until then the turns are recorded and set as given.
void AActor::SetAngle(DAngle ang, int fflags)
{
	StandInLog.Record("AActor::SetAngle", this, ang, fflags);
	angle = ang;
}

void AActor::SetPitch(DAngle p, int fflags)
{
	StandInLog.Record("AActor::SetPitch", this, p, fflags);
	pitch = p;
}

void AActor::SetRoll(DAngle r, int fflags)
{
	StandInLog.Record("AActor::SetRoll", this, r, fflags);
	roll = r;
}

// The least return to the spawn spot: the floor there plus the spawn
// height, without the ceiling and floating rules of a respawning item.
void AActor::RestoreSpecialPosition()
{
	StandInLog.Record("AActor::RestoreSpecialPosition", this);
	SetOrigin(SpawnPoint.X, SpawnPoint.Y, pos.Z, false);
	pos.Z = floorz + SpawnPoint.Z;
}
