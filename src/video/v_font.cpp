// The font base: glyph lookup with its capital and accent fallbacks, string
// measuring, the per-range translations and the list of all fonts.

#include "video/v_font.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "core/colormatcher.h"
#include "textures/textures.h"
#include "video/v_fontchars.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

// Keeps every listed font in a singly linked list headed by FirstFont: constructors push onto it
// through LinkIntoList, the destructor unlinks, and FindFont and StaticPreloadFonts walk it. Each
// font holds one slot per code from FirstCode to LastCode. GetCharCode falls back from a missing
// code to its capital and then to its base letter, and GetChar, GetCharWidth, FixXMoves and
// StringWidth all rely on that lookup. LoadTranslations gathers the palette indices the glyphs use
// and ranks them by brightness into ColorRemap. It then points each glyph at that map and builds
// one remap table per text colour range from the range list.
FFont *SmallFont;
FFont *ConFont;
FFont *SmallFont2, *BigFont, *IntermissionFont;
FFont *FFont::FirstFont;

namespace
{

// The letter an accented or special character is drawn as, 0 for none.
int BaseLetter(int code)
{
	// These six codes lie outside the 192 to 222 block handled below, so each is mapped on its
	// own.
	switch (code)
	{
	case 138: return 'S';
	case 142: return 'Z';
	case 154: return 's';
	case 158: return 'z';
	case 159: return 'Y';
	case 255: return 'y';
	default: break;
	}
	// Codes with neither bit 6 nor bit 7 set, all ASCII below 64 among them, have no base letter.
	if ((code & 0xC0) == 0)
		return 0;
	// Only the capitals are listed; bit 5 carries the case through.
	const int lower = code & 0x20;
	// For 233, lower is 32 and upper is 201, which falls in the E block, so the result is 'E' + 32
	// = 'e'.
	const int upper = code & ~0x20;
	int letter = 0;
	if (upper >= 192 && upper <= 197)
		letter = 'A';
	else if (upper == 199)
		return 'C';
	else if (upper >= 200 && upper <= 203)
		letter = 'E';
	else if (upper >= 204 && upper <= 207)
		letter = 'I';
	else if (upper == 208)
		letter = 'D';
	else if (upper == 209)
		letter = 'N';
	else if ((upper >= 210 && upper <= 214) || upper == 216)
		letter = 'O';
	else if (upper >= 217 && upper <= 220)
		letter = 'U';
	else if (upper == 221)
		letter = 'Y';
	else if (upper == 222)
		letter = 'P';
	else
		return 0;
	return letter + lower;
}

bool IsLowerCase(int code)
{
	// 224 to 254 pair with the capitals 192 to 222 that BaseLetter lists; 247 is excluded, and 255
	// has its own entry there.
	return (code >= 'a' && code <= 'z') || (code >= 224 && code <= 254 && code != 247);
}

// A segment is its colour's last when the next one starts anew.
bool IsLastRange(const TextRangeParm *parm)
{
	// Reads the entry after parm, so the list needs one more entry after every segment examined.
	return parm->RangeEnd >= parm[1].RangeStart;
}

} // namespace

FFont::FFont(FName name) : FontName(name)
{
	LinkIntoList();
}

void FFont::LinkIntoList()
{
	// New fonts go to the head, so FindFont returns the most recently listed one when two share a
	// name.
	NextFont = FirstFont;
	FirstFont = this;
	Listed = true;
}

void FFont::ResizeSlots(int first, int last)
{
	FirstCode = first;
	LastCode = last;
	// Every slot starts with no texture and XMOVE_UNSET; first 32 and last 126 give 95 slots, and
	// an inverted range gives none.
	Glyphs.assign(size_t(std::max(last - first + 1, 0)), GlyphSlot());
}

void FFont::FreeOwnedGlyphs()
{
	// DontTranslate fonts keep the pictures themselves in the slots, so nothing is deleted or
	// cleared; otherwise only unnamed textures, the font's own wrappers, are freed.
	if (!DontTranslate)
	{
		for (GlyphSlot &slot : Glyphs)
		{
			if (slot.Texture != nullptr && slot.Texture->Name.IsEmpty())
				delete slot.Texture;
			slot.Texture = nullptr;
		}
	}
}

FFont::~FFont()
{
	FreeOwnedGlyphs();
	// A font from the default constructor never joined the list, so there is nothing to unlink.
	if (!Listed)
		return;
	// Walking pointers to links unlinks the head and inner fonts the same way.
	for (FFont **probe = &FirstFont; *probe != nullptr; probe = &(*probe)->NextFont)
	{
		if (*probe == this)
		{
			*probe = NextFont;
			break;
		}
	}
}

FFont *FFont::FindFont(FName name)
{
	if (name == NAME_None)
		return nullptr;
	for (FFont *font = FirstFont; font != nullptr; font = font->NextFont)
	{
		if (font->FontName == name)
			return font;
	}
	return nullptr;
}

int FFont::GetCharCode(int code, bool needpic) const
{
	// A signed char above 127 arrives negative: -23 becomes 233.
	if (code < 0 && code >= -128)
		code += 256;
	// InRange is tested first, so Slot is never indexed outside Glyphs.
	auto present = [&](int c) { return InRange(c) && (!needpic || Slot(c)->Texture != nullptr); };
	if (present(code))
		return code;

	int c;
	if (IsLowerCase(code))
	{
		const int upper = code - 32;
		if (present(upper))
			return upper;
		// Capitals up to 137 are plain ASCII with no further fallback; above that the capital's
		// base letter is tried, so 233 falls back from 201 to 'E'.
		if (upper <= 137)
			return -1;
		c = upper;
	}
	else if (code == 247 || code == 255)
		c = code;
	else if (code < 138)
		return -1;
	else
		c = code;

	// BaseLetter gives 'y' for 255 and 0 for 247, so 247 ends at -1.
	const int letter = BaseLetter(c);
	if (letter == 0)
		return -1;
	return present(letter) ? letter : -1;
}

FTexture *FFont::GetChar(int code, int *const width) const
{
	// No picture is required here, so the advance of a glyphless slot such as a space still
	// counts.
	const int mapped = GetCharCode(code, false);
	if (mapped == -1)
	{
		if (width != nullptr)
			*width = SpaceWidth;
		return nullptr;
	}
	const GlyphSlot *slot = Slot(mapped);
	if (width != nullptr)
		*width = slot->XMove;
	if (slot->Texture != nullptr)
		return slot->Texture;

	// A slot with an advance but no picture gets a second lookup that needs one, e.g. 201 without
	// a picture falls back to 'E'; if that fails, null is returned with the first slot's advance.
	const int withpic = GetCharCode(mapped, true);
	if (withpic == -1)
		return nullptr;
	if (width != nullptr)
		*width = Slot(withpic)->XMove;
	return Slot(withpic)->Texture;
}

int FFont::GetCharWidth(int code) const
{
	const int mapped = GetCharCode(code, false);
	// Unlike GetChar this never looks further for a slot with a picture; an unknown code gives
	// SpaceWidth.
	return mapped == -1 ? SpaceWidth : Slot(mapped)->XMove;
}

void FFont::FixXMoves()
{
	// Codes are visited in ascending order, so a capital or base letter below the current code
	// already has its advance when copied.
	for (int code = FirstCode; code <= LastCode; code++)
	{
		GlyphSlot *slot = Slot(code);
		if (slot->XMove != XMOVE_UNSET)
			continue;
		// The second test keeps code - 32 inside the slot array; in a font starting at 'a' the
		// lower case letters get the space width instead.
		if (IsLowerCase(code) && code - FirstCode >= 32)
		{
			slot->XMove = Slot(code - 32)->XMove;
			continue;
		}
		if (code <= 137)
		{
			slot->XMove = SpaceWidth;
			continue;
		}
		// Every base letter is below 138 and so already filled; a base of 0 or outside the font
		// gives the space width.
		const int letter = BaseLetter(code);
		slot->XMove = letter != 0 && letter >= FirstCode && letter <= LastCode ? Slot(letter)->XMove : SpaceWidth;
	}
}

int FFont::StringWidth(const uint8_t *string) const
{
	// A font definition may give any space width; the sum is kept wide and
	// the result saturates instead of wrapping.
	int64_t width = 0, widest = 0;
	for (const uint8_t *p = string; *p != 0;)
	{
		uint8_t c = *p++;
		// An escape consumes the next byte, or a bracketed name through its ']'; an escape at the
		// end of the string stops the scan.
		if (c == uint8_t(TEXTCOLOR_ESCAPE))
		{
			if (*p == 0)
				break;
			if (*p == '[')
			{
				while (*p != 0 && *p != ']')
					p++;
				if (*p == 0)
					break;
			}
			p++;
			continue;
		}
		if (c == '\n')
		{
			// Each line feed closes a line and only the widest counts, e.g. lines of 30 and 12
			// give 30.
			widest = std::max(widest, width);
			width = 0;
			continue;
		}
		// Kerning follows every character, including the last one of a line.
		width += int64_t(GetCharWidth(c)) + Kerning;
	}
	return int(std::clamp<int64_t>(std::max(width, widest), INT32_MIN, INT32_MAX));
}

FRemapTable *FFont::GetColorTranslation(int range) const
{
	if (NumColors == 0 || DontTranslate)
		return nullptr;
	// Numbers outside the defined ranges draw untranslated.
	if (range < 0 || range >= NumTextColors)
		range = CR_UNTRANSLATED;
	// A font made before the colour ranges were read has no tables.
	if (size_t(range) >= Translations.size())
		return nullptr;
	return const_cast<FRemapTable *>(&Translations[range]);
}

int FFont::SimpleTranslation(const uint8_t *colorsused, uint8_t *translation, uint8_t *reverse, double **luminosity)
{
	// Unused indices map to 0, the transparent number.
	std::fill(translation, translation + 256, 0);
	reverse[0] = 0;
	int n = 1;
	for (int i = 1; i < 256; i++)
	{
		if (colorsused[i])
			reverse[n++] = uint8_t(i);
	}
	auto brightness = [](uint8_t index) {
		const PalEntry c = GPalette.Colors[index];
		return 299 * c.r + 587 * c.g + 114 * c.b;
	};
	// Ranks each used index by integer brightness from 1 upward; index 0 stays at rank 0.
	std::sort(reverse + 1, reverse + n, [&](uint8_t a, uint8_t b) { return brightness(a) < brightness(b); });

	double *lum = new double[n];
	lum[0] = 0;
	double lo = 1e9, hi = -1e9;
	for (int j = 1; j < n; j++)
	{
		translation[reverse[j]] = uint8_t(j);
		const PalEntry c = GPalette.Colors[reverse[j]];
		lum[j] = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
		lo = std::min(lo, lum[j]);
		hi = std::max(hi, lum[j]);
	}
	// Colours of one brightness would divide 0 by 0: they draw in the
	// brightest colour of every range.
	for (int j = 1; j < n; j++)
		lum[j] = hi > lo ? (lum[j] - lo) / (hi - lo) : 1.0;
	*luminosity = lum;
	// The count includes the transparent 0, so two used colours of luminosity 50 and 150 give 3,
	// with lum 0 and 1; the caller frees lum with delete[].
	return n;
}

void FFont::BuildTranslations(const double *luminosity, const uint8_t *identity, const TextRangeParm *ranges,
    int total_colors, const PalEntry *palette)
{
	// Capacity for every range means no push_back reallocates, which the copy of Translations[0]
	// for CR_UNTRANSLATED depends on.
	Translations.clear();
	Translations.reserve(size_t(std::max(NumTextColors, 0)));
	for (int i = 0; i < NumTextColors; i++)
	{
		if (i == CR_UNTRANSLATED)
		{
			if (identity != nullptr)
			{
				FRemapTable table(total_colors);
				for (int j = 0; j < total_colors; j++)
				{
					table.Remap[j] = identity[j];
					if (palette != nullptr)
						table.Palette[j] = palette[j];
					else
					{
						// Entry j takes the palette colour of the index ranked j, opaque except
						// the transparent 0.
						table.Palette[j] = GPalette.Colors[identity[j]];
						table.Palette[j].a = j == 0 ? 0 : 255;
					}
				}
				Translations.push_back(table);
			}
			else
				Translations.push_back(Translations[0]);
			continue;
		}

		FRemapTable table(total_colors);
		// Entry 0 is transparent in every colour range.
		table.Remap[0] = 0;
		table.Palette[0] = MakePalEntry(0);
		// A list that ran out before this range (only when the range tables
		// are inconsistent) leaves the range transparent.
		const bool haveranges = ranges != nullptr && ranges->RangeStart >= 0;
		for (int j = 1; j < total_colors; j++)
		{
			if (!haveranges)
			{
				table.Remap[j] = 0;
				table.Palette[j] = MakePalEntry(0);
				continue;
			}
			// Luminosity 0..1 becomes v 0..256.
			const int v = int(luminosity[j] * 256.0);
			const TextRangeParm *parm = ranges;
			// Stops at the segment that contains v, or at this colour's last segment when none
			// does.
			while (!(parm->RangeStart <= v && v <= parm->RangeEnd) && !IsLastRange(parm))
				parm++;
			const int t = ((v - parm->RangeStart) * 256) / (parm->RangeEnd - parm->RangeStart);
			int rgb[3];
			for (int k = 0; k < 3; k++)
			{
				// For a segment 0..256 from black to red and v = 128, t is 128 and red is (255 *
				// 128) >> 8 = 127.
				const int value = (parm->Start[k] * 256 + (parm->End[k] - parm->Start[k]) * t) >> 8;
				rgb[k] = std::clamp(value, 0, 255);
			}
			// Remap takes the nearest palette index while Palette keeps the exact colour, opaque.
			table.Remap[j] = uint8_t(ColorMatcher.Pick(rgb[0], rgb[1], rgb[2]));
			table.Palette[j] = MakePalEntry(0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]));
		}
		Translations.push_back(table);
		if (haveranges)
		{
			// Moves to the next colour's first segment; the CR_UNTRANSLATED table consumes no
			// segments.
			while (!IsLastRange(ranges))
				ranges++;
			ranges++;
		}
	}
}

void FFont::CollectUsedColors(uint8_t usedcolors[256])
{
	std::fill(usedcolors, usedcolors + 256, 0);
	for (GlyphSlot &slot : Glyphs)
	{
		if (slot.Texture == nullptr)
			continue;
		auto *glyph = static_cast<FFontGlyph *>(slot.Texture);
		// Clearing the map unloads the pixels, so the scan sees the source's own indices and not a
		// map from an earlier LoadTranslations.
		glyph->SetSourceRemap(nullptr);
		for (unsigned x = 0; x < glyph->Width; x++)
		{
			const FTexture::Span *spans = nullptr;
			const uint8_t *column = glyph->GetColumn(x, &spans);
			// A source without pixels has no columns to scan.
			if (spans == nullptr)
				break;
			// Span lists end with a zero length entry.
			for (; spans->Length != 0; spans++)
			{
				for (int y = spans->Top; y < spans->Top + spans->Length; y++)
					usedcolors[column[y]] = 1;
			}
		}
	}
}

void FFont::SetGlyphRemaps(const uint8_t *remap)
{
	for (GlyphSlot &slot : Glyphs)
	{
		if (slot.Texture != nullptr)
			static_cast<FFontGlyph *>(slot.Texture)->SetSourceRemap(remap);
	}
}

void FFont::LoadTranslations()
{
	uint8_t usedcolors[256];
	uint8_t identity[256];
	double *luminosity;

	// Colours are collected with the maps cleared, ranked into ColorRemap, then the glyphs switch
	// to the ranks; identity maps each rank back to its palette index for the untranslated table.
	CollectUsedColors(usedcolors);
	if (ColorRemap == nullptr)
		ColorRemap.reset(new uint8_t[256]);
	NumColors = SimpleTranslation(usedcolors, ColorRemap.get(), identity, &luminosity);
	SetGlyphRemaps(ColorRemap.get());
	// Only the first range list is used; an empty one gives null and transparent ranges.
	BuildTranslations(luminosity, identity, RangeParms[0].Size() > 0 ? &RangeParms[0][0] : nullptr, NumColors,
	    nullptr);
	delete[] luminosity;
}

void FFont::Preload() const
{
	// A font of one code is skipped.
	if (FirstCode == LastCode)
		return;
	// Covers 33 up to one below both LastCode and 126, with the same fallbacks as drawing.
	for (int code = std::max(FirstCode, 33); code < std::min(LastCode, 126); code++)
	{
		FTexture *glyph = GetChar(code, nullptr);
		if (glyph != nullptr)
			glyph->GetNative(false);
	}
}

void FFont::StaticPreloadFonts()
{
	for (FFont *font = FirstFont; font != nullptr; font = font->NextFont)
		font->Preload();
}
