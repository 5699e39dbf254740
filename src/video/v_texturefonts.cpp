// Fonts made of textures: a run of numbered textures named by a template,
// an explicit texture per code, or one picture as the letter 'A'.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/i_error.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_fontchars.h"
#include "video/v_fontformats.h"
#include "video/v_fonttemplate.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

namespace
{

// Game types whose small-font graphics have the 'y' quirk.
constexpr int TextureFontGames = 0x11;

// The height a glyph needs: its scaled height below its scaled top.
int GlyphHeight(FTexture *pic)
{
	return pic->GetScaledHeight() + std::abs(pic->GetScaledTopOffset());
}

} // namespace

bool V_IsFontNameTemplate(const char *nametemplate)
{
	int conversions = 0;
	for (const char *p = nametemplate; *p != 0; p++)
	{
		if (*p != '%')
			continue;
		p++;
		if (*p == '%')
			continue;
		p += strspn(p, "-+ #0");
		p += strspn(p, "0123456789");
		if (*p == '.')
		{
			p++;
			p += strspn(p, "0123456789");
		}
		if (*p == 0 || strchr("diuxX", *p) == nullptr)
			return false;
		conversions++;
	}
	return conversions == 1;
}

FFont::FFont(const char *fontname, const char *nametemplate, int first, int count, int base, int fdlump,
    int spacewidth, bool notranslate)
{
	StartTextureFont(fontname, first, count, fdlump, notranslate);

	// A template from game data that does not hold exactly one integer
	// conversion would read arguments never passed; it names no texture.
	const bool usable = V_IsFontNameTemplate(nametemplate);
	auto lookup = [&](int number) -> FTexture * {
		if (!usable)
			return nullptr;
		FString name;
		name.Format(nametemplate, number);
		FTextureID id = TexMan.CheckForTexture(name.GetChars(), TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
		return id.GetIndex() > 0 ? TexMan[id] : nullptr;
	};

	// Some small-font graphics hold '|' under the number of 'y'.
	bool yquirk = false;
	if ((gameinfo.gametype & TextureFontGames) && strncmp(nametemplate, "STCFN", 5) == 0 && lookup(121) != nullptr)
	{
		yquirk = TexMan.CheckForTexture("STCFN120", TEXUSE_MiscPatch, TEXLOOKUP_TryAny).GetIndex() <= 0 ||
		         TexMan.CheckForTexture("STCFN122", TEXUSE_MiscPatch, TEXLOOKUP_TryAny).GetIndex() <= 0;
	}

	for (int i = 0; i < count; i++)
	{
		const int number = base + i;
		// The moved graphic counts for the height of neither slot.
		FTexture *pic = yquirk && number == 121 ? nullptr : lookup(number);
		if (pic != nullptr)
			Height = std::max(Height, GlyphHeight(pic));
		if (yquirk && number == 124)
			pic = lookup(121);
		if (pic != nullptr)
			SetTextureGlyph(i, pic);
	}
	// Without a slot for 124 the moved graphic is simply dropped.
	FinishTextureGlyphs(spacewidth);
	if (!DontTranslate)
		LoadTranslations();
}

void FFont::StartTextureFont(const char *fontname, int first, int count, int lump, bool notranslate)
{
	FontName = FName(fontname);
	Lump = lump;
	DontTranslate = notranslate;
	ResizeSlots(first, first + count - 1);
	ColorRemap.reset(new uint8_t[256]());
	LinkIntoList();
}

void FFont::SetTextureGlyph(int index, FTexture *pic)
{
	Glyphs[index].Texture = DontTranslate ? pic : new FFontChar1(pic);
	Glyphs[index].XMove = pic->GetScaledWidth();
}

void FFont::FinishTextureGlyphs(int spacewidth)
{
	if (spacewidth != -1)
		SpaceWidth = spacewidth;
	else if (InRange('N') && Slot('N')->Texture != nullptr)
		SpaceWidth = (Slot('N')->XMove + 1) / 2;
	else
		SpaceWidth = 4;
	FixXMoves();
}

FSpecialFont::FSpecialFont(const char *name, int first, int count, FTexture **lumplist, const bool *notranslate,
    int lump, bool donttranslate)
{
	memcpy(KeepColor, notranslate, sizeof(KeepColor));
	StartTextureFont(name, first, count, lump, donttranslate);

	for (int i = 0; i < count; i++)
	{
		FTexture *pic = lumplist[i];
		if (pic == nullptr)
			continue;
		Height = std::max(Height, GlyphHeight(pic));
		SetTextureGlyph(i, pic);
	}
	FinishTextureGlyphs(-1);
	if (DontTranslate)
		NumColors = 0;
	else
		LoadTranslations();
}

void FSpecialFont::LoadTranslations()
{
	uint8_t usedcolors[256];
	uint8_t identity[256];
	double *luminosity;

	CollectUsedColors(usedcolors);
	for (int i = 0; i < 256; i++)
	{
		if (KeepColor[i])
			usedcolors[i] = 0;
	}
	int n = SimpleTranslation(usedcolors, ColorRemap.get(), identity, &luminosity);
	const int translated = n;
	for (int c = 0; c < 256; c++)
	{
		if (KeepColor[c])
		{
			ColorRemap[c] = uint8_t(n);
			identity[n] = uint8_t(c);
			n++;
		}
	}
	SetGlyphRemaps(ColorRemap.get());

	// The tables hold every colour; only the translated ones get luminosities.
	std::vector<double> lum(size_t(n), 1.0);
	std::copy(luminosity, luminosity + translated, lum.begin());
	delete[] luminosity;
	BuildTranslations(lum.data(), identity, RangeParms[0].Size() > 0 ? &RangeParms[0][0] : nullptr, n, nullptr);
	for (FRemapTable &table : Translations)
	{
		for (int j = translated; j < n; j++)
		{
			table.Remap[j] = identity[j];
			table.Palette[j] = GPalette.Colors[identity[j]];
			table.Palette[j].a = 255;
		}
	}
	NumColors = n;
}

FSinglePicFont::FSinglePicFont(const char *picname)
{
	FTextureID picnum = TexMan.CheckForTexture(picname, TEXUSE_Any, TEXLOOKUP_TryAny);
	if (picnum.GetIndex() < 1)
	{
		I_FatalError("%s is not a font or texture", picname);
		return;
	}
	FTexture *pic = TexMan[picnum];
	FontName = FName(picname);
	Height = pic->GetScaledHeight();
	SpaceWidth = pic->GetScaledWidth();
	ResizeSlots('A', 'A');
	Kerning = 0;
	Lump = -1;
	NumColors = 0;
	Picture = picnum;
	LinkIntoList();
}

FTexture *FSinglePicFont::GetChar(int code, int *const width) const
{
	if (width != nullptr)
		*width = SpaceWidth;
	return code == 'A' || code == 'a' ? TexMan[Picture] : nullptr;
}

int FSinglePicFont::GetCharWidth(int) const
{
	return SpaceWidth;
}
