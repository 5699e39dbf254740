// The actor's operations whose work belongs to the spawning, inventory,
// saving, tick and splash code. Each does the least that its
// callers rely on until that code replaces it here.

#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

void AActor::BeginPlay()
{
}

void AActor::Activate(AActor *)
{
}

void AActor::Deactivate(AActor *)
{
}

bool AActor::UpdateWaterLevel(bool)
{
	return false;
}

int AActor::DoSpecialDamage(AActor *, int damage, FName)
{
	return damage;
}

int AActor::TakeSpecialDamage(AActor *, AActor *, int damage, FName)
{
	return damage;
}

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

bool AActor::TakeInventory(PClassActor *, int, bool, bool)
{
	return false;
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
