#pragma once
// Translations: tables that recolour paletted images while they are drawn,
// mapping each palette index to another index and to a colour. The rest of
// the engine names a table by its number, kind << 16 | index.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "core/palentry.h"

class FNativePalette;
class FSerializer;

enum ETranslationKind
{
	TRANSLATION_Players = 1,       // one per player slot, and one more
	TRANSLATION_PlayersExtra = 2,  // second set of player tables
	TRANSLATION_Standard = 3,      // game colour swaps 0 to 6, ice 7
	TRANSLATION_LevelScripted = 4, // the only kind saved with the level
	TRANSLATION_Unused = 5,        // never holds a table
	TRANSLATION_PlayerCorpses = 6, // copies of dead players' tables
	TRANSLATION_Decorate = 7,      // actor definitions
	TRANSLATION_Blood = 8,         // index 0 is a null entry
	TRANSLATION_RainPillar = 9,    // one per player
	TRANSLATION_Custom = 10,       // named and script-made tables
	NUM_TRANSLATION_TABLES = 11,
};

constexpr int TRANSLATION(int kind, int index)
{
	return kind << 16 | index;
}

// Most tables a kind can hold; also the most blood colours.
constexpr unsigned MAX_TRANSLATIONS_PER_KIND = 65535;

struct FRemapTable
{
	explicit FRemapTable(int count = 256);
	FRemapTable(const FRemapTable &other);
	FRemapTable &operator=(const FRemapTable &other);
	~FRemapTable();

	// Same object, or same count and the same colours; Remap is not compared.
	bool operator==(const FRemapTable &other) const;
	bool operator!=(const FRemapTable &other) const { return !(*this == other); }

	void Alloc(int count);
	void Free();

	void MakeIdentity();
	bool IsIdentity() const;

	void KillNative();
	void UpdateNative();
	// The frame buffer's copy, asked for when there is none; may be null.
	FNativePalette *GetNative();

	// Each returns false, changing nothing, when an index is outside 0..255.
	bool AddIndexRange(int start, int end, int pal1, int pal2);
	bool AddColorRange(int start, int end, int r1, int g1, int b1, int r2, int g2, int b2);
	bool AddDesaturation(int start, int end, double r1, double g1, double b1, double r2, double g2, double b2);
	// end is excluded.
	bool AddColourisation(int start, int end, int r, int g, int b);
	// end is excluded; amount in per cent.
	bool AddTint(int start, int end, int r, int g, int b, int amount);
	// One translation string such as "112:127=96:111"; errors are printed.
	bool AddToTranslation(const char *range);

	// The number of an equal table of that kind, else of a stored copy.
	int StoreTranslation(int slot) const;

	// The count and both arrays. Tables keep their own count when read: the
	// drawers index every table with whole bytes.
	void Serialize(FSerializer &arc);
	// The level-scripted tables that are not the identity, by position.
	static void StaticSerializeTranslations(FSerializer &arc);

	// NumEntries bytes, followed in the same block by Palette.
	uint8_t *Remap = nullptr;
	PalEntry *Palette = nullptr;
	FNativePalette *Native = nullptr;
	int NumEntries = 0;
	// While set the drawers draw this table's images untranslated.
	uint8_t Disabled = 0;

private:
	void CopyFrom(const FRemapTable &other);
};

// Entry 0 holds no list.
extern TArray<FRemapTable *> translationtables[NUM_TRANSLATION_TABLES];
// Parallel to the blood kind: the colour of each table; entry 0 is 0.
extern TArray<PalEntry> BloodTranslationColors;

// The table of a number, or null (no such kind or index, or a null entry).
FRemapTable *TranslationToTable(int translation);
// The index within the blood kind of the table for that colour; alpha is
// ignored.
int CreateBloodTranslation(PalEntry color);

// The tables made at start-up, once the palette exists.
void R_InitTranslationTables();
// Deletes every table and empties every list.
void R_DeinitTranslationTables();
// Reads the named translations of the TRNSLATE lumps.
void R_ParseTrnslate();
// The number of a translation name: the built-in names first, then those of
// TRNSLATE; -1 for an unknown name.
int R_FindCustomTranslation(FName name);
// The TRNSLATE names and their numbers.
extern TMap<FName, int> CustomTranslationMap;

// The ramp the ice table maps brightness onto: red, green, blue.
extern const uint8_t IcePalette[16][3];
