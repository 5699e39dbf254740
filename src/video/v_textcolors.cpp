// Reading TEXTCOLO and numbering its colour ranges.

#include "video/v_textcolors.h"

#include <algorithm>

#include "console/c_cvars.h"
#include "console/v_getcolor.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"
#include "video/v_colormaps.h"

// The '*' and '!' escapes read these two settings.
EXTERN_CVAR(Int, msg3color)
EXTERN_CVAR(Int, msg4color)

TArray<TextRangeParm> RangeParms[2];
// Holds every name with its range number, sorted by name index so V_FindFontColor can
// binary-search it.
TArray<TranslationMap> TextColorMap;
TArray<PalEntry> FlatTextColors;
// The count of distinct numbered ranges, assigned in Parser::Number.
int NumTextColors;

namespace
{

constexpr int DefaultFlatColor = 0xDFDFDF;
// A game-info flag bit. When it is set, TEXTCOLO lumps from file 1 are ignored.
constexpr int NoTextcolorFlag = 0x100;

// One parsed colour: where its segments start in each of the two sets, how many there are, and its
// flat colour.
struct ColorDefinition
{
	unsigned First[2];
	unsigned Count[2];
	PalEntry Flat;
};

struct NameBinding
{
	FName Name;
	unsigned Definition;
};

// Collects definitions from all lumps. Numbering waits until Number, so a name redefined later
// points at its last definition.
struct Parser
{
	TArray<TextRangeParm> Segments[2];
	TArray<ColorDefinition> Definitions;
	TArray<NameBinding> Names;

	void ReadLump(int lump);
	void ReadDefinition(FScanner &sc);
	void ReadSegment(FScanner &sc, int set, int &prevend);
	void Bind(const TArray<FName> &names, const ColorDefinition &definition);
	void Number();
};

void SetRGB(uint8_t *to, int color)
{
	to[0] = uint8_t(color >> 16);
	to[1] = uint8_t(color >> 8);
	to[2] = uint8_t(color);
}

void Parser::ReadLump(int lump)
{
	FScanner sc(lump);
	while (sc.GetString())
		ReadDefinition(sc);
}

void Parser::ReadSegment(FScanner &sc, int set, int &prevend)
{
	TextRangeParm parm{};
	// A segment line gives a start colour, an end colour and, optionally, start and end positions.
	SetRGB(parm.Start, V_GetColor(nullptr, sc));
	sc.MustGetString();
	SetRGB(parm.End, V_GetColor(nullptr, sc));
	int start, end;
	if (sc.CheckNumber())
	{
		start = sc.IntValue;
		// Positions must start at 0, stay within 0..256, begin after the previous end and end
		// after their start, for example "0 128" then "129 256".
		if (prevend < 0 && start != 0)
			sc.ScriptError("The first color range must start at position 0");
		if (start < 0 || start > 256)
			sc.ScriptError("The color range must be within positions [0,256]");
		if (start <= prevend)
			sc.ScriptError("The color range must not start before the previous one ends");
		sc.MustGetNumber();
		end = sc.IntValue;
		if (end < 0 || end > 256)
			sc.ScriptError("The color range must be within positions [0,256]");
		if (end <= start)
			sc.ScriptError("The color range end position must be larger than the start position");
	}
	else
	{
		// Without positions, the segment runs from just past the previous end to 256; for the
		// first segment, prevend -1 gives 0.
		start = prevend + 1;
		end = 256;
		if (start > 255)
			sc.ScriptError("The color has too many ranges");
	}
	parm.RangeStart = int16_t(start);
	parm.RangeEnd = int16_t(end);
	prevend = end;
	Segments[set].Push(parm);
}

void Parser::ReadDefinition(FScanner &sc)
{
	TArray<FName> names;
	// The token already read by the caller is the first name; more names may follow before "{".
	names.Push(FName(sc.TokenText));
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("{"))
			break;
		if (names[0] == NAME_Untranslated)
			sc.ScriptError("The \"untranslated\" color may not have any other names");
		names.Push(FName(sc.TokenText));
	}

	ColorDefinition definition{};
	definition.Flat = MakePalEntry(DefaultFlatColor);
	// Segment positions are noted before reading, so the counts below are differences in size.
	definition.First[0] = Segments[0].Size();
	definition.First[1] = Segments[1].Size();
	int set = 0;
	int prevend = -1;
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("Console:"))
		{
			// "Console:" switches to set 1 and restarts the position checks; only one such switch
			// per colour is allowed.
			if (set == 1)
				sc.ScriptError("Each color may only have one set of console ranges");
			set = 1;
			prevend = -1;
		}
		else if (sc.Compare("Flat:"))
		{
			sc.MustGetString();
			definition.Flat = MakePalEntry(uint32_t(V_GetColor(nullptr, sc)));
		}
		else
		{
			ReadSegment(sc, set, prevend);
		}
	}
	definition.Count[0] = Segments[0].Size() - definition.First[0];
	definition.Count[1] = Segments[1].Size() - definition.First[1];

	const bool untranslated = names[0] == NAME_Untranslated;
	if (definition.Count[0] == 0 && !untranslated)
		sc.ScriptError("There must be at least one normal range for a color");
	if (definition.Count[0] != 0 && untranslated)
		sc.ScriptError("The \"untranslated\" color must be left undefined");
	// A colour with normal segments but no console ones gets a black-to-white console gradient
	// over 0..256.
	if (definition.Count[0] != 0 && definition.Count[1] == 0)
	{
		Segments[1].Push(TextRangeParm{0, 256, {0, 0, 0}, {255, 255, 255}});
		definition.Count[1] = 1;
	}
	Bind(names, definition);
}

void Parser::Bind(const TArray<FName> &names, const ColorDefinition &definition)
{
	// A name defined again is rebound to the new definition. The old definition stays in
	// Definitions but gets a number only if some name still points to it.
	const unsigned index = Definitions.Push(definition);
	for (FName name : names)
	{
		auto bound = std::find_if(Names.begin(), Names.end(), [&](const NameBinding &b) { return b.Name == name; });
		if (bound != Names.end())
			bound->Definition = index;
		else
			Names.Push(NameBinding{name, index});
	}
}

void Parser::Number()
{
	TArray<int> numbers;
	numbers.Resize(Definitions.Size());
	std::fill(numbers.begin(), numbers.end(), -1);
	// A definition is numbered at the first binding that refers to it, in Names order. Its
	// segments are appended then, so RangeParms holds the ranges in number order, and names
	// sharing a definition share its number.
	for (const NameBinding &binding : Names)
	{
		int &number = numbers[binding.Definition];
		if (number < 0)
		{
			const ColorDefinition &def = Definitions[binding.Definition];
			number = NumTextColors++;
			for (int set = 0; set < 2; set++)
			{
				for (unsigned i = 0; i < def.Count[set]; i++)
					RangeParms[set].Push(Segments[set][def.First[set] + i]);
			}
			FlatTextColors.Push(def.Flat);
		}
		TextColorMap.Push(TranslationMap{binding.Name, number});
	}
	// RangeStart -1 marks the end of each set.
	const TextRangeParm terminator{-1, 0, {0, 0, 0}, {0, 0, 0}};
	RangeParms[0].Push(terminator);
	RangeParms[1].Push(terminator);
	std::sort(TextColorMap.begin(), TextColorMap.end(),
	    [](const TranslationMap &a, const TranslationMap &b) { return a.Name.GetIndex() < b.Name.GetIndex(); });
}

} // namespace

void V_InitFontColors()
{
	RangeParms[0].Clear();
	RangeParms[1].Clear();
	TextColorMap.Clear();
	FlatTextColors.Clear();
	NumTextColors = 0;

	Parser parser;
	const bool skipbase = (gameinfo.flags & NoTextcolorFlag) != 0;
	int lastlump = 0;
	int lump;
	// lastlump makes FindLump step through every TEXTCOLO lump in turn, so later lumps override
	// earlier names.
	while ((lump = Wads.FindLump("TEXTCOLO", &lastlump)) != -1)
	{
		if (skipbase && Wads.GetLumpFile(lump) == 1)
			continue;
		parser.ReadLump(lump);
	}
	parser.Number();
}

int V_FindFontColor(FName name)
{
	// Binary search by name index over the table sorted in Number.
	int lo = 0, hi = int(TextColorMap.Size()) - 1;
	while (lo <= hi)
	{
		const int mid = (lo + hi) / 2;
		const int index = TextColorMap[mid].Name.GetIndex();
		if (index == name.GetIndex())
			return TextColorMap[mid].Number;
		if (index < name.GetIndex())
			lo = mid + 1;
		else
			hi = mid - 1;
	}
	return 11;
}

PalEntry V_LogColorFromColorRange(int range)
{
	// The unsigned cast also rejects negative ranges.
	if (unsigned(range) >= FlatTextColors.Size())
		return MakePalEntry(DefaultFlatColor);
	return FlatTextColors[range];
}

int V_ParseFontColor(const uint8_t *&color_value, int normalcolor, int boldcolor)
{
	const uint8_t *ch = color_value;
	const int c = *ch;
	int range;
	// Letters are case-insensitive: 'A' or 'a' is range 0 and 'Z' is range 25.
	if (c >= 'A' && c <= 'Z')
		range = c - 'A';
	else if (c >= 'a' && c <= 'z')
		range = c - 'a';
	else if (c == '-')
		range = normalcolor;
	else if (c == '+')
		range = boldcolor;
	else if (c == '*')
		range = msg3color;
	else if (c == '!')
		range = msg4color;
	else if (c == '[')
	{
		// For "[name]", the name runs up to ']' or the end of the string. A missing ']' stops at
		// the terminator without passing it.
		const uint8_t *name = ++ch;
		while (*ch != ']' && *ch != '\0')
			ch++;
		range = V_FindFontColor(FName(reinterpret_cast<const char *>(name), size_t(ch - name), true));
		if (*ch == ']')
			ch++;
		color_value = ch;
		return range;
	}
	else
	{
		// An unknown byte is skipped and -1 returned. A terminator is left in place for the caller
		// to see.
		if (c != '\0')
			ch++;
		color_value = ch;
		return -1;
	}
	// Single-character escapes consume exactly one byte.
	color_value = ch + 1;
	return range;
}
