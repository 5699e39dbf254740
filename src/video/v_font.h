#pragma once
// Fonts and the text line breaker.

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "video/r_translate.h"

class FTexture;
struct TextRangeParm;

// Text colour ranges, numbered in order of definition; written in text as the
// escape byte 0x1C followed by 'A' plus the number.
enum EColorRange : int
{
	CR_UNDEFINED = -1,
	CR_BOLD = 10,
	CR_UNTRANSLATED = 11,
};

// The colour escape byte.
constexpr char TEXTCOLOR_ESCAPE = '\034';

class FFont
{
public:
	// The advance of a slot that FixXMoves has still to fill.
	static constexpr int XMOVE_UNSET = INT_MIN;

	struct GlyphSlot
	{
		FTexture *Texture = nullptr;
		int XMove = XMOVE_UNSET;
	};

	// A font of no slots outside the font list, for kinds that measure text
	// their own way.
	FFont() = default;
	// A listed font of no slots that V_GetFont finds by its name.
	explicit FFont(FName name);
	// A font of numbered textures: the template formatted with base + i
	// names the glyph of code first + i.
	FFont(const char *fontname, const char *nametemplate, int first, int count, int base, int fdlump,
	    int spacewidth = -1, bool notranslate = false);
	virtual ~FFont();
	FFont(const FFont &) = delete;
	FFont &operator=(const FFont &) = delete;

	// The glyph drawn for the code (null for none); its advance goes to
	// width when one is given.
	virtual FTexture *GetChar(int code, int *const width) const;
	// Advance of a character in pixels.
	virtual int GetCharWidth(int code) const;
	// The code whose slot serves the code, or -1; with needpic only slots
	// that hold a glyph serve.
	int GetCharCode(int code, bool needpic) const;
	// Width in pixels of the widest line; colour escapes add nothing.
	int StringWidth(const uint8_t *string) const;
	int StringWidth(const char *string) const { return StringWidth(reinterpret_cast<const uint8_t *>(string)); }
	// The table of a text colour range; null for a font without them.
	FRemapTable *GetColorTranslation(int range) const;
	static FFont *FindFont(FName name);

	// Computes the colours and one table per text colour range.
	virtual void LoadTranslations();
	// Asks for the native form of the printable glyphs.
	void Preload() const;
	static void StaticPreloadFonts();

	FName GetName() const { return FontName; }
	int GetHeight() const { return Height; }
	// The character drawn after text being typed.
	int GetCursor() const { return Cursor; }
	void SetCursor(char c) { Cursor = c; }
	int GetDefaultKerning() const { return Kerning; }
	int GetSpaceWidth() const { return SpaceWidth; }
	int GetFirstCode() const { return FirstCode; }
	int GetLastCode() const { return LastCode; }
	int GetNumColors() const { return NumColors; }
	bool IsDontTranslate() const { return DontTranslate; }
	int GetLump() const { return Lump; }
	FFont *GetNext() const { return NextFont; }

	static FFont *FirstFont;

protected:
	// Fills Translations, one table of total_colors entries per range of the
	// range list; luminosity runs 0..1 per font colour.
	void BuildTranslations(const double *luminosity, const uint8_t *identity, const TextRangeParm *ranges,
	    int total_colors, const PalEntry *palette);
	// Numbers the used palette indices by brightness: translation maps an
	// index to its number, reverse a number to its index; returns the count
	// of numbers, transparent 0 included. The luminosity array is new[].
	static int SimpleTranslation(const uint8_t *colorsused, uint8_t *translation, uint8_t *reverse,
	    double **luminosity);
	// Marks the palette indices every glyph draws with.
	void CollectUsedColors(uint8_t usedcolors[256]);
	// Points every glyph wrapper at ColorRemap.
	void SetGlyphRemaps(const uint8_t *remap);
	void FixXMoves();
	// Texture fonts: names the font and lists it with count empty slots from
	// first; slot i shows the picture (wrapped unless DontTranslate);
	// when all are set, the space advance (-1: half the N, else 4) and the
	// advances still unset.
	void StartTextureFont(const char *fontname, int first, int count, int lump, bool notranslate);
	void SetTextureGlyph(int index, FTexture *pic);
	void FinishTextureGlyphs(int spacewidth);
	void LinkIntoList();
	// Deletes the glyph textures the font made (the unnamed ones).
	void FreeOwnedGlyphs();
	void ResizeSlots(int first, int last);
	GlyphSlot *Slot(int code) { return &Glyphs[code - FirstCode]; }
	const GlyphSlot *Slot(int code) const { return &Glyphs[code - FirstCode]; }
	bool InRange(int code) const { return code >= FirstCode && code <= LastCode; }

	int FirstCode = 0;
	int LastCode = -1;
	int SpaceWidth = 0;   // advance of a character the font has no glyph for
	int Height = 0;
	int Kerning = 0;      // added to every advance
	int Cursor = '_';
	bool DontTranslate = false;
	std::vector<GlyphSlot> Glyphs;
	int NumColors = 0;
	std::vector<FRemapTable> Translations;
	std::unique_ptr<uint8_t[]> ColorRemap;
	int Lump = -1;
	FName FontName = NAME_None;

private:
	FFont *NextFont = nullptr;
	bool Listed = false;
};

// A font whose glyphs are textures given per code; KeepColor indices draw in
// their own colour in every range.
class FSpecialFont : public FFont
{
public:
	FSpecialFont(const char *name, int first, int count, FTexture **lumplist, const bool *notranslate, int lump,
	    bool donttranslate);
	void LoadTranslations() override;

private:
	bool KeepColor[256] = {};
};

// Destroys every font and clears the standard font pointers.
void V_ClearFonts();
// Reads the FONTDEFS lumps, then makes the standard fonts.
void V_InitFonts();
void V_InitCustomFonts();

// The font of that name, loaded from a font lump or a picture when needed;
// null when there is none.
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
