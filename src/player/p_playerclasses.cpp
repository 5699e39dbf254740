// The selectable player classes.

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "gameflow/gi.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"

TArray<FPlayerClass> PlayerClasses;
TArray<FPlayerClassColorSet> ColorSets;
TArray<FPainFlash> PainFlashes;

void SetupPlayerClasses()
{
	PlayerClasses.Clear();
	for (FName name : gameinfo.PlayerClassList)
	{
		PClass *type = PClass::FindClass(name);
		if (type != nullptr && type->InheritsFrom(RUNTIME_CLASS(APlayerPawn)))
			PlayerClasses.Push({static_cast<PClassActor *>(type)});
	}
}

int player_t::GetSpawnClass()
{
	if (unsigned(CurrentPlayerClass) >= PlayerClasses.Size())
		return 0;
	auto *defaults = reinterpret_cast<const APlayerPawn *>(PlayerClasses[CurrentPlayerClass].Type->DefaultInstance);
	return defaults != nullptr ? defaults->SpawnMask : 0;
}

// No weapon class carries a network number yet.
void P_SetupWeapons_ntohton()
{
}

FPlayerColorSet *GetColorSet(PClassActor *cls, int setnum)
{
	if (cls == nullptr)
		return nullptr;
	for (unsigned i = ColorSets.Size(); i-- > 0;)
	{
		FPlayerClassColorSet &entry = ColorSets[i];
		if (entry.Number == setnum && cls->InheritsFrom(entry.Class))
			return entry.Set.Name == NAME_None ? nullptr : &entry.Set;
	}
	return nullptr;
}
