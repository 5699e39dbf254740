#pragma once
// Fonts and the text line breaker.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

// Text colour ranges, numbered in order of definition; written in text as the
// escape byte 0x1C followed by 'A' plus the number.
enum EColorRange : int
{
	CR_UNTRANSLATED = 11,
};

// The colour escape byte.
constexpr char TEXTCOLOR_ESCAPE = '\034';

class FFont
{
public:
	FFont() = default;
	// A font that V_GetFont finds by its name.
	explicit FFont(FName name);
	virtual ~FFont();
	FFont(const FFont &) = delete;
	FFont &operator=(const FFont &) = delete;

	FName GetName() const { return FontName; }
	// Loads the glyphs of the fonts that every mode needs at once.
	static void StaticPreloadFonts();

	// Advance of a character in pixels.
	virtual int GetCharWidth(int code) const;
	// Width in pixels of the widest line; colour escapes add nothing.
	int StringWidth(const uint8_t *string) const;
	int StringWidth(const char *string) const { return StringWidth(reinterpret_cast<const uint8_t *>(string)); }
	int GetHeight() const { return Height; }
	// The character drawn after text being typed.
	int GetCursor() const { return Cursor; }
	int GetDefaultKerning() const { return Kerning; }

protected:
	int SpaceWidth = 0;   // advance of a character the font has no glyph for
	int Height = 0;
	int Kerning = 0;      // added to every advance
	int Cursor = '_';
	FName FontName = NAME_None;

private:
	friend FFont *V_GetFont(const char *fontname);
	// The named fonts made so far, newest first.
	FFont *NextFont = nullptr;
	static FFont *FirstFont;
};

// Destroys every font and clears the standard font pointers.
void V_ClearFonts();
// Loads the standard fonts of the game data.
void V_InitFonts();

// The font of that name, or null when no such font exists.
FFont *V_GetFont(const char *fontname);

extern FFont *SmallFont;
extern FFont *ConFont;
// Null until the fonts are loaded.
extern FFont *SmallFont2, *BigFont, *IntermissionFont;

// One row of broken text; an array of them ends with a row of width -1.
struct FBrokenLines
{
	int Width;
	FString Text;
};

template<> struct IsRelocatable<FBrokenLines> : std::true_type {};

// Breaks text into rows of at most maxwidth pixels; line feeds force breaks.
// With preservecolor, the colour in effect at a line feed carries over to the
// next row as well. Free the result with V_FreeBrokenLines.
FBrokenLines *V_BreakLines(FFont *font, int maxwidth, const uint8_t *string, bool preservecolor = false,
    unsigned int *count = nullptr);
void V_FreeBrokenLines(FBrokenLines *lines);
