// The DEHSUPP lump of the engine's own archive and the tables read from it.

#include "actors/dehacked/dehsupp.h"

#include <cstring>
#include <utility>
#include <strings.h>

#include "actors/dehacked/dehcodeptr.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "core/stringtable.h"
#include "objects/symbols.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vmfunction.h"

// Rows of frame ranges in the order DEHSUPP lists them; frame numbers count through the rows from
// 1, and the table outlives ClearDehSupportTables until FinishDehPatch clears it.
TArray<StateMapper> StateMap;
TArray<FSoundID> SoundMap;
TArray<PClassActor *> InfoNames;
TArray<BitName> ThingBits;
TArray<StyleName> RenderStyles;
TArray<DEHSprName> OrgSprNames;
TArray<int> OrgHeights;
TArray<int> CodePConv;
TArray<PFunction *> ActionList;
TArray<PClassActor *> AmmoNames;
// Replaced each time the lump is read and kept after release, for FinishDehPatch to walk.
TArray<PClassActor *> WeaponNames;
TArray<CodePointerAlias> Aliases;
TArray<MBFParamState> PendingParamStates;
// Item classes whose frames a patch reached through FindDehState, each listed once.
TArray<PClassActor *> TouchedActors;
FStringTable *PristineStrings;
uint32_t *UnchangedSpriteNames;
int NumUnchangedSprites;
// How many ReadDehSupport calls are open; the tables are loaded at the first and cleared when
// ReleaseDehSupport brings the count back to 0.
int DehSupportRefs;
bool changedStates;

namespace
{

PClassActor *FindActorClass(const char *name)
{
	return PClass::FindActor(name);
}

void CopyMnemonic(char (&to)[20], const char *from)
{
	// At most 19 characters are kept and the last byte is always the terminator, so a longer
	// mnemonic is cut short.
	strncpy(to, from, sizeof(to) - 1);
	to[sizeof(to) - 1] = '\0';
}

// Reads "{ items }" item by item; an empty list and a comma before the
// brace are accepted.
template<typename ReadItem>
void ReadList(FScanner &sc, ReadItem readItem)
{
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		readItem();
		if (sc.CheckString("}"))
			break;
		sc.MustGetStringName(",");
	}
}

void ReadActionList(FScanner &sc)
{
	ReadList(sc, [&] {
		sc.MustGetString();
		// NULL keeps a slot so that later entries keep their positions; an unknown name stops
		// parsing, while an incompatible one only prints a message.
		if (sc.Compare("NULL"))
		{
			ActionList.Push(nullptr);
			return;
		}
		PFunction *func = FindDehFunction(sc.TokenText);
		if (func == nullptr)
			sc.ScriptError("Unknown code pointer '%s'", sc.TokenText);
		if (IsIncompatiblePointer(func))
			sc.ScriptMessage("Incompatible code pointer '%s'", sc.TokenText);
		ActionList.Push(func);
	});
}

void ReadNumbers(FScanner &sc, TArray<int> &table)
{
	ReadList(sc, [&] {
		sc.MustGetNumber();
		table.Push(sc.IntValue);
	});
}

void ReadOrgSprNames(FScanner &sc)
{
	ReadList(sc, [&] {
		sc.MustGetString();
		if (strlen(sc.TokenText) != 4)
			sc.ScriptError("Invalid sprite name '%s' (must be 4 characters)", sc.TokenText);
		DEHSprName name;
		// Five bytes: the four checked characters and their terminator.
		memcpy(name.c, sc.TokenText, 5);
		OrgSprNames.Push(name);
	});
}

void ReadStateMap(FScanner &sc)
{
	// A later load checks the classes but keeps the table, so that frame
	// numbers mean the same in every patch.
	const bool add = StateMap.Size() == 0;
	ReadList(sc, [&] {
		sc.MustGetString();
		FString classname = sc.TokenText;
		PClass *cls = PClass::FindClass(classname.GetChars());
		if (cls == nullptr)
			sc.ScriptError("Can't find type %s", classname.GetChars());
		PClassActor *actor = dyn_cast<PClassActor>(static_cast<DObject *>(cls));
		if (actor == nullptr)
			sc.ScriptError("%s is not an actor", classname.GetChars());
		sc.MustGetStringName(",");
		sc.MustGetString();
		FName label(sc.TokenText);
		sc.MustGetStringName(",");
		sc.MustGetNumber();
		int count = sc.IntValue;
		// The kept rows were resolved at the first load; patches since may
		// have moved the label into another class's states.
		if (!add)
			return;
		FState *state = actor->FindState(1, &label, false);
		if (state == nullptr)
			sc.ScriptError("Invalid state '%s' in '%s'", label.GetChars(), classname.GetChars());
		// The rows index into the class's own array, so a label of an
		// ancestor's state cannot start one.
		if (!actor->OwnsState(state) || count < 0 || state - actor->StateArray + count > actor->StateCount)
			sc.ScriptError("Invalid state range in '%s'", classname.GetChars());
		const auto *defaults = reinterpret_cast<const AActor *>(actor->DefaultInstance);
		// OwnerIsItem records whether the class's defaults carry MF_SPECIAL, which FindDehState
		// uses to list touched pickups.
		StateMap.Push({state, count, actor, defaults != nullptr && (defaults->flags & MF_SPECIAL) != 0});
	});
}

void ReadSoundMap(FScanner &sc)
{
	ReadList(sc, [&] {
		sc.MustGetString();
		SoundMap.Push(FSoundID(S_FindSound(sc.TokenText)));
	});
}

void ReadInfoNames(FScanner &sc)
{
	ReadList(sc, [&] {
		sc.MustGetString();
		PClassActor *cls = FindActorClass(sc.TokenText);
		if (cls == nullptr)
			sc.ScriptError("Unknown actor type '%s'", sc.TokenText);
		InfoNames.Push(cls);
	});
}

void ReadThingBits(FScanner &sc)
{
	ReadList(sc, [&] {
		BitName bit;
		sc.MustGetNumber();
		// A bit is 0 to 31 within flag word 0, 1 or 2.
		if (sc.IntValue < 0 || sc.IntValue > 31)
			sc.ScriptError("Invalid bit value %d", sc.IntValue);
		bit.BitIndex = uint8_t(sc.IntValue);
		sc.MustGetStringName(",");
		sc.MustGetNumber();
		if (sc.IntValue < 0 || sc.IntValue > 2)
			sc.ScriptError("Invalid flag word %d", sc.IntValue);
		bit.Word = uint8_t(sc.IntValue);
		sc.MustGetStringName(",");
		sc.MustGetString();
		CopyMnemonic(bit.Mnemonic, sc.TokenText);
		ThingBits.Push(bit);
	});
}

void ReadRenderStyles(FScanner &sc)
{
	ReadList(sc, [&] {
		StyleName style;
		sc.MustGetNumber();
		style.StyleNumber = uint8_t(sc.IntValue);
		sc.MustGetStringName(",");
		sc.MustGetString();
		CopyMnemonic(style.Mnemonic, sc.TokenText);
		RenderStyles.Push(style);
	});
}

void ReadAmmoNames(FScanner &sc)
{
	PClass *ammo = PClass::FindClass("Ammo");
	ReadList(sc, [&] {
		sc.MustGetString();
		// NULL leaves a slot empty so the other ammo types keep their indices.
		if (sc.Compare("NULL"))
		{
			AmmoNames.Push(nullptr);
			return;
		}
		PClassActor *cls = FindActorClass(sc.TokenText);
		if (cls == nullptr || ammo == nullptr || !cls->InheritsFrom(ammo))
			sc.ScriptError("Unknown ammo type '%s'", sc.TokenText);
		AmmoNames.Push(cls);
	});
}

void ReadWeaponNames(FScanner &sc)
{
	// Cleared first, so a later load replaces the list instead of appending to it.
	WeaponNames.Clear();
	ReadList(sc, [&] {
		sc.MustGetString();
		PClassActor *cls = FindActorClass(sc.TokenText);
		if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
			sc.ScriptError("Unknown weapon type '%s'", sc.TokenText);
		WeaponNames.Push(cls);
	});
}

void ReadAliases(FScanner &sc)
{
	ReadList(sc, [&] {
		CodePointerAlias alias;
		sc.MustGetString();
		CopyMnemonic(alias.AliasName, sc.TokenText);
		sc.MustGetStringName(",");
		sc.MustGetString();
		alias.Function = FName(sc.TokenText);
		sc.MustGetStringName(",");
		sc.MustGetNumber();
		alias.ArgCount = sc.IntValue;
		Aliases.Push(alias);
	});
}

struct FSupportSection
{
	const char *Name;
	void (*Read)(FScanner &sc);
};

// The section names the lump may give, each followed by its list and a semicolon.
const FSupportSection SupportSections[] = {
	{"ActionList", ReadActionList},
	{"OrgHeights", [](FScanner &sc) { ReadNumbers(sc, OrgHeights); }},
	{"CodePConv", [](FScanner &sc) { ReadNumbers(sc, CodePConv); }},
	{"OrgSprNames", ReadOrgSprNames},
	{"StateMap", ReadStateMap},
	{"SoundMap", ReadSoundMap},
	{"InfoNames", ReadInfoNames},
	{"ThingBits", ReadThingBits},
	{"RenderStyles", ReadRenderStyles},
	{"AmmoNames", ReadAmmoNames},
	{"WeaponNames", ReadWeaponNames},
	{"Aliases", ReadAliases},
};

void ParseDehSupport(int lump)
{
	FScanner sc(lump);
	sc.SetCMode(true);
	while (sc.GetString())
	{
		const FSupportSection *section = nullptr;
		// Every candidate is compared; a name that matches none is a script error.
		for (const FSupportSection &candidate : SupportSections)
		{
			if (sc.Compare(candidate.Name))
				section = &candidate;
		}
		if (section == nullptr)
			sc.ScriptError("Unknown section '%s'", sc.TokenText);
		section->Read(sc);
		sc.MustGetStringName(";");
	}
}

void SnapshotSpriteNames()
{
	NumUnchangedSprites = int(sprites.Size());
	// One four-byte name per sprite, taken before any patch renames sprites; NumUnchangedSprites
	// holds the count.
	UnchangedSpriteNames = new uint32_t[sprites.Size() + 1];
	for (unsigned i = 0; i < sprites.Size(); i++)
		memcpy(&UnchangedSpriteNames[i], sprites[i].name, 4);
}

} // namespace

void ClearDehSupportTables()
{
	// StateMap, WeaponNames, TouchedActors and changedStates are left alone here; FinishDehPatch
	// uses them and then clears them.
	Aliases.Clear();
	ActionList.Clear();
	OrgHeights.Clear();
	CodePConv.Clear();
	OrgSprNames.Clear();
	SoundMap.Clear();
	InfoNames.Clear();
	ThingBits.Clear();
	RenderStyles.Clear();
	AmmoNames.Clear();
	PendingParamStates.Clear();
	delete[] UnchangedSpriteNames;
	UnchangedSpriteNames = nullptr;
	NumUnchangedSprites = 0;
	delete PristineStrings;
	PristineStrings = nullptr;
	DehSupportRefs = 0;
}

bool ReadDehSupport()
{
	int lump = Wads.CheckNumForName("DEHSUPP", NAMESPACE_GLOBAL);
	if (lump < 0)
		return false;
	// Only a DEHSUPP in the first resource file is used; one from any later file disables the
	// patch.
	if (Wads.GetLumpFile(lump) > 0)
	{
		Printf("Warning: DEHSUPP no longer supported. DEHACKED patch disabled.\n");
		return false;
	}
	// The count rises before this test, so a load made while another is open reuses the tables
	// already read and only adds a reference.
	if (DehSupportRefs++ > 0)
		return true;

	// Each snapshot is made once per load cycle: ClearDehSupportTables frees both and sets them to
	// null.
	if (PristineStrings == nullptr)
	{
		PristineStrings = new FStringTable;
		PristineStrings->LoadStrings(true);
	}
	if (UnchangedSpriteNames == nullptr)
		SnapshotSpriteNames();
	try
	{
		ParseDehSupport(lump);
	}
	catch (CRecoverableError &err)
	{
		// A parse error returns false with the count already raised; ReadPatch still calls
		// ReleaseDehSupport, which brings the count back down.
		Printf("%s\n", err.GetMessage());
		return false;
	}
	return true;
}

void ReleaseDehSupport()
{
	// Only the last release applies the pending states and clears the tables.
	if (--DehSupportRefs > 0)
		return;
	// The wrappers see the final misc values of the patch and its include.
	TArray<MBFParamState> pending = std::move(PendingParamStates);
	// The list is moved out first, so the states are applied from a local array while the shared
	// one starts empty.
	PendingParamStates.Clear();
	try
	{
		for (const MBFParamState &param : pending)
			SetDehParams(param.TargetState, param.AliasIndex);
	}
	catch (...)
	{
		// The tables are cleared on both paths; an exception from a wrapper is passed on after
		// that.
		ClearDehSupportTables();
		throw;
	}
	ClearDehSupportTables();
}

int FindStyle(const char *name)
{
	for (const StyleName &style : RenderStyles)
	{
		if (strcasecmp(style.Mnemonic, name) == 0)
			return style.StyleNumber;
	}
	DPrintf(1, "Unknown render style %s\n", name);
	// -1 tells the caller that the name matched no style.
	return -1;
}

FState *FindDehState(int frame)
{
	// Frame 0 and negative frames have no state.
	if (frame <= 0)
		return nullptr;
	int first = 1;
	for (const StateMapper &row : StateMap)
	{
		// Example: rows with counts 3 and 5 cover frames 1-3 and 4-8; for frame 4, 4 - 1 < 3
		// fails, first becomes 4, and the frame maps to the second row's first state.
		if (frame - first < row.Count)
		{
			// Reaching a pickup's frame lists its class once, so FinishDehPatch gives it a
			// replacement class.
			if (row.OwnerIsItem && TouchedActors.Find(row.OwnerClass) == TouchedActors.Size())
				TouchedActors.Push(row.OwnerClass);
			return row.FirstState != nullptr ? row.FirstState + (frame - first) : nullptr;
		}
		first += row.Count;
	}
	return nullptr;
}

PFunction *FindPointerFunction(const char *fullname)
{
	auto *func = dyn_cast<PFunction>(RUNTIME_CLASS(AWeapon)->TypeSymbols.FindSymbol(FName(fullname), true));
	// A symbol that is not a function, or a function with no variants, counts as not found.
	return func != nullptr && func->VariantList.Size() != 0 ? func : nullptr;
}

PFunction *FindDehFunction(const char *name)
{
	// Pointer names in patches leave out the A_ prefix: Chase looks up A_Chase.
	FString fullname = "A_";
	fullname += name;
	return FindPointerFunction(fullname.GetChars());
}

bool IsIncompatiblePointer(PFunction *func)
{
	const PFunction::Variant &variant = func->VariantList[0];
	// A virtual function is incompatible outright.
	if (variant.VariantFlags & VFLAG_Virtual)
		return true;
	unsigned first = unsigned(func->GetImplicitArgs());
	// Otherwise the function is incompatible when the first argument after the implicit ones
	// exists and is not optional; a function with only implicit or optional arguments passes.
	return variant.ArgFlagList.Size() > first && !(variant.ArgFlagList[first] & VFLAG_Optional);
}
