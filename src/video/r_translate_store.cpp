// The lists of translations by kind, stored and blood tables, and the
// tables made at start-up.

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

// Indexed by kind; entry 0 is never filled, and every list holds tables this file allocates and
// R_DeinitTranslationTables deletes.
TArray<FRemapTable *> translationtables[NUM_TRANSLATION_TABLES];
TArray<PalEntry> BloodTranslationColors;

const uint8_t IcePalette[16][3] = {
	{10, 8, 18}, {15, 15, 26}, {20, 16, 36}, {30, 26, 46},
	{40, 36, 57}, {50, 46, 67}, {59, 57, 78}, {69, 67, 88},
	{79, 77, 99}, {89, 87, 109}, {99, 97, 120}, {109, 107, 130},
	{118, 118, 141}, {128, 128, 151}, {138, 138, 162}, {148, 148, 172},
};

namespace
{

void PushIdentity(int kind)
{
	auto *table = new FRemapTable;
	table->MakeIdentity();
	translationtables[kind].Push(table);
}

// Points one slot at another palette index and copies that index's colour, made opaque.
void Swap(FRemapTable *table, int from, int to)
{
	table->Remap[from] = uint8_t(to);
	table->Palette[from] = GPalette.Colors[to];
	table->Palette[from].a = 255;
}

// Maps first..last onto consecutive indices from target; 112, 127, 96 sends 112 to 96 and 127 to
// 111.
void SwapRange(FRemapTable *table, int first, int last, int target)
{
	for (int i = first; i <= last; i++)
		Swap(table, i, target + (i - first));
}

// Each entry of 32..63 and the six rows of sixteen of the seven tables.
void MakeSevenTableSwaps(FRemapTable *const *tables)
{
	static const int rangetargets[4][7] = {
		// sources 80..95, 128..143, 192..207, 208..223 by table 0..6;
		// -1 keeps identity.
		{-1, -1, -1, -1, 128, 16, 64},
		{64, 176, 16, 48, 80, 96, 144},
		{-1, -1, -1, -1, 160, 32, 0},
		{-1, -1, -1, -1, 176, 48, 16},
	};
	static const int rangestarts[4] = {80, 128, 192, 208};
	for (int t = 0; t < 7; t++)
	{
		FRemapTable *table = tables[t];
		for (int i = 32; i <= 63; i++)
			Swap(table, i, (t == 2 || t == 3) ? 208 + (i & 15) : i - 32);
		for (int r = 0; r < 4; r++)
		{
			if (rangetargets[r][t] >= 0)
				SwapRange(table, rangestarts[r], rangestarts[r] + 15, rangetargets[r][t]);
		}
	}
	// These run after the loop, so they override it: 192 in table 6 goes to 1 rather than the 0
	// its range gave.
	Swap(tables[6], 192, 1);
	SwapRange(tables[0], 241, 246, 224);
	SwapRange(tables[0], 247, 251, 241);
	for (int t = 0; t < 7; t++)
	{
		for (int i = 32; i <= 251; i++)
		{
			// Rebuilds the colours of 32..251 from the final indices.
			tables[t]->Palette[i] = GPalette.Colors[tables[t]->Remap[i]];
			tables[t]->Palette[i].a = 255;
		}
	}
}

void MakeGameSwaps()
{
	FRemapTable *const *standard = &translationtables[TRANSLATION_Standard][0];
	// Values 1, 16 and 2 change only the first three standard tables, value 8 the first seven; any
	// other value leaves them identity.
	switch (gameinfo.gametype)
	{
	case 1:
	case 16:
		SwapRange(standard[0], 112, 127, 96);
		SwapRange(standard[1], 112, 127, 64);
		SwapRange(standard[2], 112, 127, 32);
		break;
	case 2:
		SwapRange(standard[0], 225, 240, 114);
		SwapRange(standard[1], 225, 240, 145);
		SwapRange(standard[2], 225, 240, 190);
		break;
	case 8:
		MakeSevenTableSwaps(standard);
		break;
	default:
		break;
	}
}

void MakeIceTable(FRemapTable *ice)
{
	uint8_t matched[16];
	for (int s = 0; s < 16; s++)
		matched[s] = uint8_t(ColorMatcher.Pick(IcePalette[s][0], IcePalette[s][1], IcePalette[s][2]));
	for (int i = 0; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		// The weights sum to 257, so white gives 255 * 257 = 65535, and >> 12 yields 15; black
		// gives 0, so s always selects one of the sixteen ramp steps.
		const int s = (77 * c.r + 143 * c.g + 37 * c.b) >> 12;
		ice->Remap[i] = matched[s];
		ice->Palette[i] = PalEntry{IcePalette[s][2], IcePalette[s][1], IcePalette[s][0], 255};
	}
}

} // namespace

int FRemapTable::StoreTranslation(int slot) const
{
	TArray<FRemapTable *> &list = translationtables[slot];
	for (unsigned i = 0; i < list.Size(); i++)
	{
		// Equality compares colours only, and null entries are skipped; a match returns the
		// existing table's number without a copy.
		if (list[i] != nullptr && *this == *list[i])
			return TRANSLATION(slot, int(i));
	}
	if (list.Size() >= MAX_TRANSLATIONS_PER_KIND)
		I_Error("Too many DECORATE translations");
	// Example: the fourth table of kind 7 gets 7 << 16 | 3 = 458755.
	return TRANSLATION(slot, int(list.Push(new FRemapTable(*this))));
}

FRemapTable *TranslationToTable(int translation)
{
	// Example: 0x30007 gives kind 3, index 7, the ice table.
	const unsigned kind = (unsigned(translation) >> 16) & 255;
	const unsigned index = unsigned(translation) & 0xffff;
	if (kind == 0 || kind >= NUM_TRANSLATION_TABLES || index >= translationtables[kind].Size())
		return nullptr;
	return translationtables[kind][index];
}

int CreateBloodTranslation(PalEntry color)
{
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_Blood];
	// The first call pushes a null table and a zero colour, so index i of the colour list matches
	// index i of the table list and real colours start at 1.
	if (BloodTranslationColors.Size() == 0)
	{
		list.Push(nullptr);
		BloodTranslationColors.Push(PalEntry{0, 0, 0, 0});
	}
	for (unsigned i = 1; i < BloodTranslationColors.Size(); i++)
	{
		const PalEntry c = BloodTranslationColors[i];
		if (c.r == color.r && c.g == color.g && c.b == color.b)
			return int(i);
	}
	if (BloodTranslationColors.Size() >= MAX_TRANSLATIONS_PER_KIND)
		I_Error("Too many blood colors");

	auto *table = new FRemapTable;
	for (int i = 0; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		// Each palette colour's brightest channel scales the blood colour: (128, 64, 0) with red
		// (255, 0, 0) gives 128, 0, 0.
		const int bright = std::max(c.r, std::max(c.g, c.b));
		const int r = bright * color.r / 255, g = bright * color.g / 255, b = bright * color.b / 255;
		table->Palette[i] = PalEntry{uint8_t(b), uint8_t(g), uint8_t(r), 0};
		table->Remap[i] = uint8_t(ColorMatcher.Pick(r, g, b));
	}
	list.Push(table);
	return int(BloodTranslationColors.Push(color));
}

void R_InitTranslationTables()
{
	// MakeIdentity reads GPalette, so the palette must be loaded before this runs.
	for (int i = 0; i < 8; i++)
	{
		PushIdentity(TRANSLATION_Players);
		PushIdentity(TRANSLATION_PlayersExtra);
		PushIdentity(TRANSLATION_RainPillar);
	}
	// One more player table than there are players.
	PushIdentity(TRANSLATION_Players);
	for (int i = 0; i < 8; i++)
		PushIdentity(TRANSLATION_Standard);
	for (int i = 0; i < 32; i++)
		PushIdentity(TRANSLATION_PlayerCorpses);

	// The game swaps touch standard tables 0..6 at most, so the ice table fills table 7 untouched.
	MakeGameSwaps();
	MakeIceTable(translationtables[TRANSLATION_Standard][7]);
}

void R_DeinitTranslationTables()
{
	for (int kind = 1; kind < NUM_TRANSLATION_TABLES; kind++)
	{
		// Deleting the blood kind's null entry does nothing; clearing the colours makes the next
		// CreateBloodTranslation rebuild entry 0.
		for (FRemapTable *table : translationtables[kind])
			delete table;
		translationtables[kind].Clear();
	}
	BloodTranslationColors.Clear();
}
