// The selectable player classes and the colour sets of the pawn classes.

#include <strings.h>

#include <algorithm>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_players.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "textures/r_sprites.h"
#include "video/gi.h"

// Keeps the list of selectable player classes and answers skin and colour set queries for them.
// The list is built from the game's class list by SetupPlayerClasses, or rewritten by the KEYCONF
// commands, and each entry first passes ValidatePlayerClass. Colour sets sit in one global array
// that is searched from its end, so a later entry for a class or an ancestor overrides an earlier
// one, and an entry with no name hides that set number. PlayerClasses.Size() also splits the skin
// indices: those below it stand for the classes themselves.
TArray<FPlayerClass> PlayerClasses;
TArray<FPlayerClassColorSet> ColorSets;
TArray<FPainFlash> PainFlashes;

// Linear search of the class's own skin indices; an empty list allows no skin.
bool FPlayerClass::CheckSkin(int skin) const
{
	for (int own : Skins)
	{
		if (own == skin)
			return true;
	}
	return false;
}

int R_FindSkin(const char *name, int pclass)
{
	// A null name or "base" in any case means the class's own skin, whose index equals the class
	// number.
	if (name == nullptr || strcasecmp(name, "base") == 0)
		return pclass;
	// Only indices from PlayerClasses.Size() upward are searched, so a name never resolves to a
	// class-number index; with 3 classes the search starts at skin 3.
	for (unsigned i = PlayerClasses.Size(); i < Skins.Size(); i++)
	{
		// The first skin of that name decides: if pclass is out of range or its class does not
		// list the skin, the result is pclass and no later skin is tried.
		if (Skins[i].SkinName.CompareNoCase(name) == 0)
		{
			if (unsigned(pclass) < PlayerClasses.Size() && PlayerClasses[unsigned(pclass)].CheckSkin(int(i)))
				return int(i);
			return pclass;
		}
	}
	return pclass;
}

FString GetPrintableDisplayName(PClassActor *cls)
{
	return cls != nullptr ? cls->DisplayName : FString();
}

// Checks run in order (exists, derives from APlayerPawn, has a display name), and the first
// failure prints its reason with the given name.
bool ValidatePlayerClass(PClassActor *ti, const char *name)
{
	if (ti == nullptr)
	{
		Printf("Unknown player class '%s'\n", name);
		return false;
	}
	if (!ti->InheritsFrom(RUNTIME_CLASS(APlayerPawn)))
	{
		Printf("Invalid player class '%s'\n", name);
		return false;
	}
	if (ti->DisplayName.IsEmpty())
	{
		Printf("Missing displayname for player class '%s'\n", name);
		return false;
	}
	return true;
}

namespace
{

// The actor class of that name; null for no class, or a class that is no
// actor class.
PClassActor *PlayerClassesFindActor(PClass *type)
{
	if (type == nullptr || !type->IsKindOf(RUNTIME_CLASS(PClassActor)))
		return nullptr;
	return static_cast<PClassActor *>(type);
}

uint32_t PlayerClassesMenuFlags(PClassActor *type)
{
	// A class without defaults gets no flags.
	const AActor *defaults = GetDefaultByType(type);
	return defaults != nullptr && (defaults->flags6 & MF6_NOMENU) ? PCLASS_NOMENU : 0;
}

} // namespace

void SetupPlayerClasses()
{
	// Starts from an empty list, so entries added earlier by the commands below are dropped.
	PlayerClasses.Clear();
	// Invalid names are reported and skipped, so a list index can differ from the position in the
	// game's class list.
	for (FName name : gameinfo.PlayerClassList)
	{
		PClassActor *type = PlayerClassesFindActor(PClass::FindClass(name));
		if (ValidatePlayerClass(type, name.GetChars()))
			PlayerClasses.Push({type, PlayerClassesMenuFlags(type)});
	}
}

// Only KEYCONF lumps change the list: typed at the console these two do
// nothing.
CCMD(clearplayerclasses)
{
	if (ParsingKeyConf)
		PlayerClasses.Clear();
}

CCMD(addplayerclass)
{
	if (!ParsingKeyConf || argv.argc() < 2)
		return;
	PClassActor *type = PlayerClassesFindActor(PClass::FindClass(argv[1]));
	if (!ValidatePlayerClass(type, argv[1]))
		return;
	// Only "nomenu" is a known flag; an unknown word is reported but the class is still added.
	FPlayerClass newclass{type};
	for (int arg = 2; arg < argv.argc(); arg++)
	{
		if (strcasecmp(argv[arg], "nomenu") == 0)
			newclass.Flags |= PCLASS_NOMENU;
		else
			Printf("Unknown flag '%s' for player class '%s'\n", argv[arg], argv[1]);
	}
	// No duplicate check: the same class can be added twice.
	PlayerClasses.Push(std::move(newclass));
}

CCMD(playerclasses)
{
	for (unsigned i = 0; i < PlayerClasses.Size(); i++)
	{
		PClassActor *type = PlayerClasses[i].Type;
		Printf("%3d: Class = %s, Name = %s\n", int(i), type->TypeIdent.GetChars(),
		    GetPrintableDisplayName(type).GetChars());
	}
}

int player_t::GetSpawnClass()
{
	// An out-of-range current class gives a mask of 0 instead of indexing past the list.
	if (unsigned(CurrentPlayerClass) >= PlayerClasses.Size())
		return 0;
	auto *defaults = reinterpret_cast<const APlayerPawn *>(PlayerClasses[CurrentPlayerClass].Type->DefaultInstance);
	return defaults != nullptr ? defaults->SpawnMask : 0;
}

namespace
{

// The latest colour set entry of that number for the class or an ancestor;
// null when none is.
FPlayerClassColorSet *PlayerClassesFindColorSet(PClassActor *cls, int setnum)
{
	if (cls == nullptr)
		return nullptr;
	// Newest first, so the latest matching entry wins; an entry for a base class matches every
	// class derived from it.
	for (unsigned i = ColorSets.Size(); i-- > 0;)
	{
		FPlayerClassColorSet &entry = ColorSets[i];
		if (entry.Number == setnum && cls->InheritsFrom(entry.Class))
			return &entry;
	}
	return nullptr;
}

} // namespace

FPlayerColorSet *GetColorSet(PClassActor *cls, int setnum)
{
	FPlayerClassColorSet *entry = PlayerClassesFindColorSet(cls, setnum);
	// An entry whose name is None counts as removed and gives null, as a missing entry does.
	return entry == nullptr || entry->Set.Name == NAME_None ? nullptr : &entry->Set;
}

FName GetColorSetName(PClassActor *cls, int setnum)
{
	FPlayerClassColorSet *entry = PlayerClassesFindColorSet(cls, setnum);
	return entry != nullptr ? entry->Set.Name : FName(NAME_None);
}

void EnumColorSets(PClassActor *cls, TArray<int> *out)
{
	out->Clear();
	if (cls == nullptr)
		return;
	TArray<int> removed;
	// The first entry seen for a number decides it: named, it is listed; unnamed, it goes to
	// removed so older entries stay hidden. Entries [1 "Red", then 1 None] list nothing for 1.
	for (unsigned i = ColorSets.Size(); i-- > 0;)
	{
		const FPlayerClassColorSet &entry = ColorSets[i];
		if (!cls->InheritsFrom(entry.Class) || out->Find(entry.Number) < out->Size() ||
		    removed.Find(entry.Number) < removed.Size())
			continue;
		if (entry.Set.Name == NAME_None)
			removed.Push(entry.Number);
		else
			out->Push(entry.Number);
	}
	// Sorted so the result does not depend on declaration order.
	std::sort(out->begin(), out->end());
}
