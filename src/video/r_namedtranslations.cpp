// Named translations from TRNSLATE, the level-scripted tables in savegames
// and the script native that stores a table of 256 colours.

#include <algorithm>

#include "console/c_console.h"
#include "core/colormatcher.h"
#include "core/sc_man.h"
#include "objects/serializer.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

// Maps each TRNSLATE name to its translation number; R_ParseTrnslate empties and refills it.
TMap<FName, int> CustomTranslationMap;

namespace
{

// The largest position a savegame may name: translation numbers keep the
// index in 16 bits.
constexpr int MaxSavedIndex = 65534;

// The standard tables TRNSLATE may build on by number.
constexpr int MaxStandardBase = 6;

// The map is emptied along with the tables it points into, so no name is left naming a deleted
// table; the tables are deleted before the list is cleared so none is lost.
void ClearCustomTranslations()
{
	CustomTranslationMap.Clear();
	for (FRemapTable *table : translationtables[TRANSLATION_Custom])
		delete table;
	translationtables[TRANSLATION_Custom].Clear();
}

// The table a definition starts from; a base that names no table is as
// unknown as a name never defined.
const FRemapTable *ReadBase(FScanner &sc, FName newname)
{
	// An integer base picks standard translation 0 to 6. A name goes through
	// R_FindCustomTranslation, so built-in names such as Ice or Player1 work as well as names from
	// earlier TRNSLATE definitions.
	sc.MustGetAnyToken();
	if (sc.TokenKind == TK_IntConst)
	{
		if (sc.IntValue < 0 || sc.IntValue > MaxStandardBase)
			sc.ScriptError("Translation must be in the range [0,%d]", MaxStandardBase);
		const FRemapTable *base = TranslationToTable(TRANSLATION(TRANSLATION_Standard, sc.IntValue));
		if (base == nullptr)
			sc.ScriptError("Base translation '%s' not found in '%s'", sc.TokenText, newname.GetChars());
		return base;
	}
	sc.TokenMustBe(TK_Identifier);
	const int number = R_FindCustomTranslation(FName(sc.TokenText));
	// -1 marks an unknown name and is never passed on as a translation number.
	const FRemapTable *base = number == -1 ? nullptr : TranslationToTable(number);
	if (base == nullptr)
		sc.ScriptError("Base translation '%s' not found in '%s'", sc.TokenText, newname.GetChars());
	return base;
}

// Each definition reads name [':' base] '=' "string" {',' "string"}. It starts from a copy of the
// base or from identity, applies each string in order, and stores the result as a new custom
// translation.
void ParseTrnslateLump(int lump)
{
	FScanner sc(lump);
	sc.SetCMode(true);
	while (sc.GetToken())
	{
		sc.TokenMustBe(TK_Identifier);
		const FName newname(sc.TokenText);
		const FRemapTable *base = sc.CheckToken(':') ? ReadBase(sc, newname) : nullptr;
		sc.MustGetToken('=');

		FRemapTable table(256);
		if (base != nullptr)
			table = *base;
		else
			table.MakeIdentity();
		do
		{
			sc.MustGetToken(TK_StringConst);
			table.AddToTranslation(sc.TokenText);
		} while (sc.CheckToken(','));

		CustomTranslationMap.Insert(newname, table.StoreTranslation(TRANSLATION_Custom));
	}
}

// Only the first min(256, NumEntries) entries are checked, so a table with no entries counts as
// identity.
bool IsIdentityRemap(const FRemapTable &table)
{
	for (int i = 0; i < 256 && i < table.NumEntries; i++)
	{
		if (table.Remap[i] != i)
			return false;
	}
	return true;
}

// Packs as 0xAARRGGBB: a=255, r=16, g=32, b=48 gives 0xFF102030; UnpackColor reads the same bytes
// back.
uint32_t PackColor(PalEntry color)
{
	return uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}

PalEntry UnpackColor(uint32_t value)
{
	return PalEntry{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The slot of a saved position, made when it is new.
FRemapTable *SavedSlot(int index)
{
	// Grows the list with nulls up to index, so index 5 on an empty list gives six entries with
	// five of them null. A new slot starts as identity.
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	while (list.Size() <= unsigned(index))
		list.Push(nullptr);
	if (list[index] == nullptr)
	{
		list[index] = new FRemapTable(256);
		list[index]->MakeIdentity();
	}
	return list[index];
}

} // namespace

// Clearing first keeps a reload from stacking duplicates. The lastlump cursor walks every TRNSLATE
// lump in load order, so later lumps can build on names from earlier ones.
void R_ParseTrnslate()
{
	ClearCustomTranslations();
	int lastlump = 0, lump;
	while ((lump = Wads.FindLump("TRNSLATE", &lastlump)) != -1)
		ParseTrnslateLump(lump);
}

// None gives 0, Ice and the rain pillar and player names give built-in numbers (Player3 gives
// TRANSLATION(TRANSLATION_Players, 2)), any other name comes from the map, and -1 means unknown.
int R_FindCustomTranslation(FName name)
{
	const int index = name.GetIndex();
	if (index == NAME_None)
		return 0;
	if (index == NAME_Ice)
		return TRANSLATION(TRANSLATION_Standard, 7);
	if (index >= NAME_RainPillar1 && index <= NAME_RainPillar8)
		return TRANSLATION(TRANSLATION_RainPillar, index - NAME_RainPillar1);
	if (index >= NAME_Player1 && index <= NAME_Player8)
		return TRANSLATION(TRANSLATION_Players, index - NAME_Player1);
	const int *number = CustomTranslationMap.CheckKey(name);
	return number != nullptr ? *number : -1;
}

// A savegame may come from anywhere: its count never resizes the table, and
// its arrays fill at most the table's own entries.
void FRemapTable::Serialize(FSerializer &arc)
{
	// On reading, the saved count lands in this local and is dropped, so NumEntries is kept.
	int count = NumEntries;
	::Serialize(arc, "numentries", count, static_cast<int *>(nullptr));
	if (arc.BeginArray("remap"))
	{
		// Reading takes at most NumEntries values: a saved array of 300 fills only a 256-entry
		// table.
		const int n = arc.isReading() ? std::min(int(arc.ArraySize()), NumEntries) : NumEntries;
		for (int i = 0; i < n; i++)
			::Serialize(arc, nullptr, Remap[i], static_cast<uint8_t *>(nullptr));
		arc.EndArray();
	}
	if (arc.BeginArray("palette"))
	{
		const int n = arc.isReading() ? std::min(int(arc.ArraySize()), NumEntries) : NumEntries;
		for (int i = 0; i < n; i++)
		{
			// Packed first so that writing stores this colour; on reading the value is overwritten
			// before it is unpacked.
			uint32_t value = PackColor(Palette[i]);
			::Serialize(arc, nullptr, value, static_cast<uint32_t *>(nullptr));
			Palette[i] = UnpackColor(value);
		}
		arc.EndArray();
	}
	// The table changes only on reading, so only then is its native form updated.
	if (arc.isReading())
		UpdateNative();
}

// Only non-null, non-identity slots are written, each with its index, so a sparse list comes back
// to the same positions. On reading, an index outside 0..MaxSavedIndex is reported and skipped.
void FRemapTable::StaticSerializeTranslations(FSerializer &arc)
{
	if (!arc.BeginArray("translations"))
		return;
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	if (arc.isWriting())
	{
		for (unsigned i = 0; i < list.Size(); i++)
		{
			// BeginObject comes last so an object is opened only for a table that is written, and
			// each open object gets its EndObject.
			if (list[i] == nullptr || IsIdentityRemap(*list[i]) || !arc.BeginObject(nullptr))
				continue;
			int index = int(i);
			::Serialize(arc, "index", index, static_cast<int *>(nullptr));
			list[i]->Serialize(arc);
			arc.EndObject();
		}
	}
	else
	{
		const unsigned count = arc.ArraySize();
		for (unsigned i = 0; i < count; i++)
		{
			if (!arc.BeginObject(nullptr))
				continue;
			int index = -1;
			::Serialize(arc, "index", index, static_cast<int *>(nullptr));
			if (index >= 0 && index <= MaxSavedIndex)
				SavedSlot(index)->Serialize(arc);
			else
				Printf("Saved translation %d is out of range and is skipped\n", index);
			arc.EndObject();
		}
	}
	arc.EndArray();
}

namespace
{

// Called on a script record that begins with 256 colours.
int Translation_AddTranslation(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Each of the 256 packed colours is kept as the palette entry and matched to the nearest
	// palette index for the remap. The table is stored as a new custom translation, and its number
	// is returned when the caller takes a result.
	const auto *colors = static_cast<const uint32_t *>(VMReadPointer(params, defaults, numparams, 0));
	if (colors == nullptr)
		NullParam("self");
	FRemapTable table(256);
	for (int i = 0; i < 256; i++)
	{
		const PalEntry color = UnpackColor(colors[i]);
		table.Palette[i] = color;
		table.Remap[i] = uint8_t(ColorMatcher.Pick(color.r, color.g, color.b));
	}
	const int number = table.StoreTranslation(TRANSLATION_Custom);
	// The native reports how many results it set.
	if (numrets > 0)
	{
		rets[0].SetInt(number);
		return 1;
	}
	return 0;
}

VMNativeFunction *Translation_AddTranslation_VMPtr;
const AFuncDesc Translation_AddTranslation_Desc = {
    "_Translation", "AddTranslation", Translation_AddTranslation, &Translation_AddTranslation_VMPtr};

} // namespace

AREG_RECORD(Translation_AddTranslation_Desc);
