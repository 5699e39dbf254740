#include "playsim/actor.h"

#include "actors/info.h"
#include "console/c_console.h"
#include "core/m_random.h"
#include "player/a_pickups.h"

IMPLEMENT_CLASS(AActor, false, true)
IMPLEMENT_POINTERS_START(AActor)
IMPLEMENT_POINTER(Inv)
IMPLEMENT_POINTERS_END

FSharedStringArena AActor::mStringPropertyData;
AActor *AActor::TIDHash[128];

AInventory *AActor::FindInventory(FName type, bool subclass)
{
	PClassActor *cls = dyn_cast<PClassActor>(PClass::FindClass(type));
	if (cls == nullptr)
		return nullptr;
	for (AInventory *item = Inv; item != nullptr; item = item->Inv)
	{
		if (subclass ? item->IsKindOf(cls) : item->GetClass() == cls)
			return item;
	}
	return nullptr;
}

int AActor::SpawnHealth() const
{
	if (StartHealth != 0)
		return StartHealth;
	const uint8_t *defaults = GetClass()->DefaultInstance;
	return defaults != nullptr ? reinterpret_cast<const AActor *>(defaults)->health : 0;
}

void AActor::OnDestroy()
{
	RemoveFromHash();
	Super::OnDestroy();
}

void AActor::AddToHash()
{
	if (tid == 0)
		return;
	AActor **chain = &TIDHash[tid & 127];
	tidnext = *chain;
	if (tidnext != nullptr)
		tidnext->tidprevlink = &tidnext;
	tidprevlink = chain;
	*chain = this;
}

void AActor::RemoveFromHash()
{
	if (tidprevlink != nullptr)
	{
		*tidprevlink = tidnext;
		if (tidnext != nullptr)
			tidnext->tidprevlink = tidprevlink;
		tidprevlink = nullptr;
		tidnext = nullptr;
	}
}

// Of the full dump, the parts whose fields exist so far: the first flag word
// (without the bit names of the flag table) and the thing ID.
void PrintMiscActorInfo(AActor *query)
{
	if (query == nullptr)
		return;
	Printf("%s @ %p has the following flags:\n   flags: %x", query->GetClass()->TypeIdent.GetChars(),
	    static_cast<void *>(query), query->flags);
	Printf("\nTID: %d\n", query->tid);
}

FRandom pr_spawnmobj("SpawnActor");
