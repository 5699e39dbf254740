// Font definitions (FONTDEFS), the five standard fonts with their fallbacks
// per game, fonts asked for by name, and the teardown of all fonts.

#include <algorithm>
#include <cstring>

#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_fontformats.h"
#include "video/v_fonttemplate.h"

namespace
{

// Used as a bit mask by InitBigFont and V_InitFonts, so any game type sharing a bit with it
// matches, whereas GAME_Calvur below must equal the whole game type.
constexpr int GAME_YelkQuon = 0x11;
constexpr int GAME_Calvur = 8;

// What a definition's properties make: a template font or a list font.
enum EDefKind
{
	KIND_None,
	KIND_Template,
	KIND_List,
};

// Kept across definitions and lumps.
struct FFontDefCarry
{
	// Set by TEMPLATE and never reset, so a later definition that gives only BASE, FIRST, COUNT or
	// SPACEWIDTH is built from the last template read, even one from an earlier lump; it is
	// checked again when the font is made.
	FString Template;
	// Also kept: a CURSOR applies to this font and every later one until another CURSOR replaces
	// it.
	char Cursor = '_';
};

// The first property that calls this fixes the definition's kind, and any later property of the
// other kind is a script error; CURSOR and DONTTRANSLATE never call it, so they fit either kind.
void SetKind(FScanner &sc, EDefKind &kind, EDefKind want, const FString &fontname)
{
	if (kind != KIND_None && kind != want)
		sc.ScriptError("Invalid combination of properties in font '%s'", fontname.GetChars());
	kind = want;
}

// Called with the font's name as the current token; reads the block up to its closing brace and
// makes one font from it.
void ParseFontDef(FScanner &sc, int lump, FFontDefCarry &carry)
{
	FString fontname = sc.TokenText;
	sc.MustGetStringName("{");

	// Indexed by the first byte of a character property's word; unused codes stay null.
	FTexture *lumplist[256] = {};
	bool notranslate[256] = {};
	// The defaults cover codes 33 to 255 (33 + 223 - 1), and a spacewidth of -1 is passed on
	// unchanged when none is given.
	int base = 33, first = 33, count = 223, spacewidth = -1;
	bool donttranslate = false;
	EDefKind kind = KIND_None;

	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("TEMPLATE"))
		{
			SetKind(sc, kind, KIND_Template, fontname);
			sc.MustGetString();
			// The template is formatted with one number and nothing else.
			if (!V_IsFontNameTemplate(sc.TokenText))
				sc.ScriptError("Invalid template '%s' in font '%s'", sc.TokenText, fontname.GetChars());
			carry.Template = sc.TokenText;
		}
		else if (sc.Compare("BASE") || sc.Compare("FIRST") || sc.Compare("COUNT") || sc.Compare("SPACEWIDTH"))
		{
			// The word is compared again to choose the variable; for example "COUNT 95" stores 95
			// in count.
			int *target = sc.Compare("BASE") ? &base : sc.Compare("FIRST") ? &first : sc.Compare("COUNT") ? &count : &spacewidth;
			SetKind(sc, kind, KIND_Template, fontname);
			sc.MustGetNumber();
			*target = sc.IntValue;
		}
		else if (sc.Compare("CURSOR"))
		{
			sc.MustGetString();
			carry.Cursor = sc.TokenText[0];
		}
		else if (sc.Compare("DONTTRANSLATE"))
			donttranslate = true;
		else if (sc.Compare("NOTRANSLATION"))
		{
			SetKind(sc, kind, KIND_List, fontname);
			// Reads numbers until one starts a new line, which is put back as the next property;
			// numbers outside 0..255 are dropped.
			while (sc.CheckNumber())
			{
				if (sc.CrossedLine)
				{
					sc.UnGet();
					break;
				}
				if (sc.IntValue >= 0 && sc.IntValue <= 255)
					notranslate[sc.IntValue] = true;
			}
		}
		else
		{
			SetKind(sc, kind, KIND_List, fontname);
			// Any other word names a character by its first byte, e.g. "A" sets code 65, and the
			// next string names its picture.
			const uint8_t code = uint8_t(sc.TokenText[0]);
			sc.MustGetString();
			FTextureID id = TexMan.CheckForTexture(sc.TokenText, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
			// Index 0 counts as not found; a missing picture is reported only when the
			// definition's lump is outside the first file, otherwise it is skipped without a
			// message.
			if (id.GetIndex() > 0)
				lumplist[code] = TexMan[id];
			else if (Wads.GetLumpFile(lump) != 0)
				sc.ScriptMessage("%s: Unable to find texture in font definition for %s", sc.TokenText,
				    fontname.GetChars());
		}
	}

	FFont *font;
	if (kind == KIND_Template)
	{
		// The last code must fit in 16 bits: first 33 with count 223 ends at 255, while first
		// 65500 with count 100 would end at 65599 and is rejected.
		if (count < 0 || first < 0 || first + count - 1 > 0xFFFF)
			sc.ScriptError("Invalid combination of properties in font '%s'", fontname.GetChars());
		if (!V_IsFontNameTemplate(carry.Template.GetChars()))
			sc.ScriptError("Invalid template '%s' in font '%s'", carry.Template.GetChars(), fontname.GetChars());
		font = new FFont(fontname.GetChars(), carry.Template.GetChars(), first, count, base, lump, spacewidth,
		    donttranslate);
	}
	else if (kind == KIND_List)
	{
		// The list font spans the lowest to the highest code given: pictures only for 65 and 90
		// give lo 65 and a count of 26, starting at lumplist + 65, with the gaps left null; no
		// picture at all gives the span 33..255.
		int lo = 256, hi = -1;
		for (int code = 0; code < 256; code++)
		{
			if (lumplist[code] != nullptr)
			{
				lo = std::min(lo, code);
				hi = std::max(hi, code);
			}
		}
		if (hi < 0)
		{
			lo = 33;
			hi = 255;
		}
		font = new FSpecialFont(fontname.GetChars(), lo, hi - lo + 1, lumplist + lo, notranslate, lump,
		    donttranslate);
	}
	else
		sc.ScriptError("Invalid combination of properties in font '%s'", fontname.GetChars());
	font->SetCursor(carry.Cursor);
}

// Null when no lump has the name, so the callers below can fall through to their next choice.
FFont *LumpFont(const char *fontname, const char *lumpname)
{
	const int lump = Wads.CheckNumForName(lumpname);
	return lump >= 0 ? new FSingleLumpFont(fontname, lump) : nullptr;
}

// Order: a SmallFont already made from FONTDEFS, then the SMALLFNT lump, then the STCFN pictures
// when there is no FONTA_S lump, else the FONTA pictures with base 1 and '[' as cursor.
FFont *InitSmallFont()
{
	if (FFont *font = FFont::FindFont("SmallFont"))
		return font;
	if (FFont *font = LumpFont("SmallFont", "SMALLFNT"))
		return font;
	if (Wads.CheckNumForName("FONTA_S") < 0)
		return new FFont("SmallFont", "STCFN%.3d", 33, 223, 33, -1);
	FFont *font = new FFont("SmallFont", "FONTA%02u", 33, 223, 1, -1);
	font->SetCursor('[');
	return font;
}

FFont *InitSmallFont2()
{
	if (FFont *font = FFont::FindFont("SmallFont2"))
		return font;
	if (Wads.CheckNumForName("STBFN033", NAMESPACE_GRAPHICS) >= 0)
		return new FFont("SmallFont2", "STBFN%.3d", 33, 223, 33, -1);
	// Without STBFN033 the second small font is the same object as SmallFont, so both globals may
	// point to one font.
	return SmallFont;
}

FFont *InitBigFont()
{
	if (FFont *font = FFont::FindFont("BigFont"))
		return font;
	if (FFont *font = LumpFont("BigFont", "BIGFONT"))
		return font;
	if (gameinfo.gametype & GAME_YelkQuon)
		return new FSingleLumpFont("BigFont", Wads.GetNumForName("DBIGFONT"));
	if (gameinfo.gametype == GAME_Calvur)
		return new FSingleLumpFont("BigFont", Wads.GetNumForName("SBIGFONT"));
	if (FFont *font = LumpFont("BigFont", "HBIGFONT"))
		return font;
	return new FFont("BigFont", "FONTB%02u", 33, 223, 1, -1);
}

} // namespace

// Walks every FONTDEFS lump in load order through the lastlump cursor; each top-level string
// starts one definition, and the carry is shared by all of them.
void V_InitCustomFonts()
{
	FFontDefCarry carry;
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("FONTDEFS", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
			ParseFontDef(sc, lump, carry);
	}
}

void V_InitFonts()
{
	// Custom fonts come first so that each FindFont below finds FONTDEFS definitions before any
	// built-in fallback is tried.
	V_InitCustomFonts();
	SmallFont = InitSmallFont();
	SmallFont2 = InitSmallFont2();
	BigFont = InitBigFont();
	ConFont = FFont::FindFont("ConsoleFont");
	if (ConFont == nullptr)
		ConFont = new FSingleLumpFont("ConsoleFont", Wads.GetNumForName("CONFONT"));
	IntermissionFont = FFont::FindFont("IntermissionFont");
	if (IntermissionFont == nullptr && (gameinfo.gametype & GAME_YelkQuon))
		IntermissionFont = FFont::FindFont("IntermissionFont_Yelk");
	if (IntermissionFont == nullptr)
		IntermissionFont = BigFont;
}

FFont *V_GetFont(const char *name)
{
	if (name == nullptr || *name == 0)
		return nullptr;
	// A name that was never made can belong to no font.
	if (FFont *font = FFont::FindFont(FName(name, true)))
		return font;

	const int lump = Wads.CheckNumForFullName(name, true);
	if (lump != -1)
	{
		// Zeroed so a lump shorter than 4 bytes matches neither header below.
		uint8_t head[4] = {};
		if (Wads.LumpLength(lump) >= 4)
		{
			FMemLump mem = Wads.ReadLump(lump);
			memcpy(head, mem.GetMem(), 4);
		}
		if (memcmp(head, "FON", 3) == 0 || (head[0] == 0xE1 && head[1] == 0xE6 && head[2] == 0xD5 && head[3] == 0x1A))
			return new FSingleLumpFont(name, lump);
	}
	// Only when no font and no font lump matched is any texture of that name made into a
	// one-picture font.
	FTextureID picnum = TexMan.CheckForTexture(name, TEXUSE_Any, TEXLOOKUP_TryAny);
	if (picnum.GetIndex() > 0)
		return new FSinglePicFont(name);
	return nullptr;
}

void V_ClearFonts()
{
	// Each delete must take the font off the list headed by FirstFont, or this loop would never
	// end.
	while (FFont::FirstFont != nullptr)
		delete FFont::FirstFont;
	// The globals are cleared because they point at fonts just deleted; some of them may share one
	// font.
	SmallFont = SmallFont2 = BigFont = ConFont = IntermissionFont = nullptr;
}
