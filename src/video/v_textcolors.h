#pragma once
// Text colour ranges: gradients by brightness that fonts turn into one
// translation each, read from the TEXTCOLO lumps, and the colour escapes of
// strings.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "core/palentry.h"

// One segment of a gradient: brightness RangeStart..RangeEnd (0 to 256,
// inclusive) runs from colour Start to colour End (red, green, blue).
struct TextRangeParm
{
	int16_t RangeStart, RangeEnd;
	uint8_t Start[3], End[3];
};

struct TranslationMap
{
	FName Name;
	int Number;
};

template<> struct IsRelocatable<TranslationMap> : std::true_type {};

// [0] the normal segments, [1] the console ones; each range's segments in a
// row, range after range, and a last segment with RangeStart -1.
extern TArray<TextRangeParm> RangeParms[2];
// Sorted by name index.
extern TArray<TranslationMap> TextColorMap;
// The flat colour of each range.
extern TArray<PalEntry> FlatTextColors;
extern int NumTextColors;

// Rebuilds every table from the TEXTCOLO lumps.
void V_InitFontColors();
// The range of a name; 11 (untranslated) for a name no range has.
int V_FindFontColor(FName name);
// 0xDFDFDF for a range outside the table.
PalEntry V_LogColorFromColorRange(int range);
// Reads the escape after the escape byte and moves past it; -1 for bytes
// that select no colour.
int V_ParseFontColor(const uint8_t *&color_value, int normalcolor, int boldcolor);
