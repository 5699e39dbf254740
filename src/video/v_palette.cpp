// The game palette, the substitute for index 0, foreign palettes, the
// screen flash, RGB/HSV and gamma.

#include "video/v_palette.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/colormatcher.h"
#include "resourcefiles/w_wad.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

FPalette GPalette;

// BlendR..BlendA hold the flash last sent to the screen; the Base values are set only by
// testblend.
int BlendR, BlendG, BlendB, BlendA;
int BaseBlendR, BaseBlendG, BaseBlendB;
float BaseBlendA;

namespace
{

constexpr uint32_t ColorBits(PalEntry entry)
{
	// e.g. r 1, g 2, b 3 gives 0x010203.
	return uint32_t(entry.b) | uint32_t(entry.g) << 8 | uint32_t(entry.r) << 16;
}

const uint32_t *PaletteWords(const PalEntry *colors)
{
	// Relies on each PalEntry being one 32-bit word, so whole entries, alpha included, compare as
	// numbers.
	return reinterpret_cast<const uint32_t *>(colors);
}

// Build-engine palettes store their entries in the opposite order.
void ReadBuildPalette(const uint8_t *lump, uint8_t *rgb, bool sixbit)
{
	for (int i = 0; i < 256; i++)
	{
		for (int k = 0; k < 3; k++)
		{
			uint8_t c = lump[(255 - i) * 3 + k];
			// Six-bit values widen to eight bits: 63 gives 252 | 3 = 255 and 32 gives 130.
			rgb[i * 3 + k] = sixbit ? uint8_t((c << 2) | (c >> 4)) : c;
		}
	}
}

// The Build-engine palette of that full path when it is whole.
bool TryBuildPalette(const char *path, uint8_t *rgb, bool sixbit)
{
	int lump = Wads.CheckNumForFullName(path);
	if (lump < 0 || Wads.LumpLength(lump) < 768)
		return false;
	FString data = Wads.ReadLump(lump).GetString();
	ReadBuildPalette(reinterpret_cast<const uint8_t *>(data.GetChars()), rgb, sixbit);
	return true;
}

// One record of the remap workspace.
struct RemapRecord
{
	uint32_t Color; // red, green, blue
	uint8_t Kind;   // 0 this palette, 1 foreign unmatched, 2 foreign matched
	uint8_t Index;
};

} // namespace

void FPalette::SetPalette(const uint8_t *rgb)
{
	for (int i = 0; i < 256; i++, rgb += 3)
	{
		// The triple arrives as red, green, blue but PalEntry's braces take blue first, as in
		// V_ForceBlend; alpha is 0 for every entry.
		Colors[i] = PalEntry{rgb[2], rgb[1], rgb[0], 0};
		// Every index starts by drawing as itself.
		DrawRemap[i] = uint8_t(i);
	}
	// Index 255 is left out of both, as out of every match.
	NearestWhite = uint8_t(BestColor(PaletteWords(Colors), 255, 255, 255, 0, 255));
	NearestBlack = uint8_t(BestColor(PaletteWords(Colors), 0, 0, 0, 0, 255));
}

void FPalette::MakeGoodRemap()
{
	// When another index has exactly colour 0's entry, index 0 is drawn as that twin and nothing
	// else changes.
	const uint32_t color0 = PaletteWords(Colors)[0];
	for (int i = 1; i < 256; i++)
	{
		if (PaletteWords(Colors)[i] == color0)
		{
			DrawRemap[0] = uint8_t(i);
			return;
		}
	}
	if (DrawRemap[0] != 0)
		return;

	// Free one of two equal colours for colour 0: pixels of the freed index
	// still draw in its colour through its twin.
	uint32_t keys[256];
	for (int i = 0; i < 256; i++)
		keys[i] = uint32_t(i) << 24 | ColorBits(Colors[i]);
	std::stable_sort(keys, keys + 256, [](uint32_t a, uint32_t b) { return (a & 0xffffff) < (b & 0xffffff); });
	for (int i = 255; i > 0; i--)
	{
		if (((keys[i] ^ keys[i - 1]) & 0xffffff) == 0)
		{
			// e.g. indexes 40 and 200 share a colour: index 0 draws as 40, 40 draws as 200, and
			// slot 40 takes colour 0, so old 40 pixels keep their look and colour 0 gets a slot of
			// its own; with no pair, DrawRemap[0] stays 0.
			int lo = std::min(keys[i] >> 24, keys[i - 1] >> 24);
			int hi = std::max(keys[i] >> 24, keys[i - 1] >> 24);
			DrawRemap[0] = uint8_t(lo);
			DrawRemap[lo] = uint8_t(hi);
			Colors[lo] = Colors[0];
			return;
		}
	}
}

void FPalette::MakeRemap(const uint32_t *colors, uint8_t *remap, const uint8_t *useful, int numcolors) const
{
	assert(numcolors >= 0 && numcolors <= 256);
	// Room for the 255 entries of this palette plus up to 256 foreign colours.
	RemapRecord records[255 + 256];
	int count = 0;
	// Index 0 is never offered as a match.
	for (int i = 1; i < 256; i++)
		records[count++] = RemapRecord{ColorBits(Colors[i]), 0, uint8_t(i)};

	int unmatched = 0;
	for (int i = 0; i < numcolors; i++)
	{
		if (useful == nullptr || useful[i] != 0)
		{
			records[count++] = RemapRecord{colors[i] & 0xffffff, 1, uint8_t(i)};
			unmatched++;
		}
		else
		{
			// Colours not marked useful map to 0 and are left out of the matching.
			remap[i] = 0;
		}
	}

	// Foreign colours sort before equal colours of this palette.
	std::sort(records, records + count, [](const RemapRecord &a, const RemapRecord &b) {
		return a.Color != b.Color ? a.Color < b.Color : a.Kind > b.Kind;
	});

	for (int i = 0; i < count - 1;)
	{
		// After the sort an exact match sits right after the foreign record; e.g. foreign 5 and
		// palette 12 both grey give remap[5] = 12. A second foreign record of the same colour is
		// not beside the palette record and falls to the nearest-colour search.
		if (records[i].Kind != 0 && records[i + 1].Kind == 0 && records[i].Color == records[i + 1].Color)
		{
			remap[records[i].Index] = records[i + 1].Index;
			records[i].Kind = 2;
			unmatched--;
			i += 2;
		}
		else
		{
			i++;
		}
	}

	// Skips the search when every useful colour matched exactly.
	if (unmatched == 0)
		return;
	for (int i = 0; i < count; i++)
	{
		if (records[i].Kind == 1)
		{
			uint32_t c = records[i].Color;
			remap[records[i].Index] =
			    uint8_t(BestColor(PaletteWords(Colors), (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, 1, 255));
		}
	}
}

void InitPalette()
{
	// Entries a short PLAYPAL does not hold stay black.
	uint8_t rgb[768] = {};
	// palette.dat is read as six-bit, blood.pal as eight-bit; the first whole one wins, else
	// PLAYPAL is read.
	bool build = TryBuildPalette("palette.dat", rgb, true) || TryBuildPalette("blood.pal", rgb, false);
	if (!build)
	{
		int lump = Wads.GetNumForName("PLAYPAL");
		FString data = Wads.ReadLump(lump).GetString();
		size_t have = std::min<size_t>(768, size_t(Wads.LumpLength(lump)));
		memcpy(rgb, data.GetChars(), have);
	}

	GPalette.SetPalette(rgb);
	GPalette.MakeGoodRemap();
	// Set after MakeGoodRemap, so the matcher sees any slot it rewrote.
	ColorMatcher.SetPalette(GPalette.Colors);

	// A PLAYPAL without a twin for colour 0 draws index 0 as the nearest other colour; Build
	// palettes keep index 0 as itself.
	if (!build && GPalette.DrawRemap[0] == 0)
	{
		const PalEntry c = GPalette.Colors[0];
		GPalette.DrawRemap[0] = uint8_t(BestColor(PaletteWords(GPalette.Colors), c.r, c.g, c.b, 1, 255));
	}

	// The colormaps are built only once the palette is final.
	R_InitColormaps();
}

void V_ForceBlend(int blendr, int blendg, int blendb, int blenda)
{
	BlendR = blendr;
	BlendG = blendg;
	BlendB = blendb;
	BlendA = blenda;
	// The values are stored even when there is no screen to show them.
	if (screen != nullptr)
		screen->SetFlash(PalEntry{uint8_t(blendb & 255), uint8_t(blendg & 255), uint8_t(blendr & 255), 0}, blenda);
}

void V_SetBlend(int blendr, int blendg, int blendb, int blenda)
{
	// No change is sent when both the old and new alpha are 0, so a colour change at alpha 0
	// leaves BlendR..BlendB as they were.
	if ((blenda == 0 && BlendA == 0) ||
	    (blendr == BlendR && blendg == BlendG && blendb == BlendB && blenda == BlendA))
		return;
	V_ForceBlend(blendr, blendg, blendb, blenda);
}

void RGBtoHSV(float r, float g, float b, float *h, float *s, float *v)
{
	// Grey has no hue, so hue and saturation are 0.
	if (r == g && g == b)
	{
		*h = 0;
		*s = 0;
		*v = r;
		return;
	}
	float max = std::max(r, std::max(g, b));
	float min = std::min(r, std::min(g, b));
	float delta = max - min;
	*v = max;
	*s = delta / max;
	float hue;
	if (r == max)
		hue = (g - b) / delta;
	else if (g == max)
		hue = 2 + (b - r) / delta;
	else
		hue = 4 + (r - g) / delta;
	// e.g. r 1, g 0.5, b 0: delta 1, hue 0.5 * 60 = 30, s 1, v 1.
	hue *= 60;
	if (hue < 0)
		hue += 360;
	*h = hue;
}

void HSVtoRGB(float *r, float *g, float *b, float h, float s, float v)
{
	if (s == 0)
	{
		*r = *g = *b = v;
		return;
	}
	h /= 60;
	// The sector is h / 60 rounded down, f the fraction; h 30 gives sector 0 and f 0.5, and
	// sectors outside 0..4 take the last formula.
	int i = int(floorf(h));
	float f = h - float(i);
	float p = v * (1 - s);
	float q = v * (1 - s * f);
	float t = v * (1 - s * (1 - f));
	switch (i)
	{
	case 0: *r = v; *g = t; *b = p; break;
	case 1: *r = q; *g = v; *b = p; break;
	case 2: *r = p; *g = v; *b = t; break;
	case 3: *r = p; *g = q; *b = v; break;
	case 4: *r = t; *g = p; *b = v; break;
	default: *r = v; *g = p; *b = q; break;
	}
}

// A value that is not a finite positive number would make the gamma tables
// infinite or undefined, so it is treated like 0.
CUSTOM_CVAR(Float, Gamma, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Such a value becomes 1, and only valid values reach the screen.
	if (!std::isfinite(*self) || *self <= 0)
	{
		self = 1.f;
	}
	else if (screen != nullptr)
	{
		screen->SetGamma(self);
	}
}

CCMD(bumpgamma)
{
	float newgamma = Gamma + 0.1f;
	// Steps by 0.1 and wraps to 1.0 once the step would pass 3.0.
	if (newgamma > 3.0f)
		newgamma = 1.0f;
	Gamma = newgamma;
	Printf("Gamma correction level %g\n", double(*Gamma));
}

namespace
{

// A colour name first, else colour text; 0xRRGGBB.
int ParseTestColor(const char *text)
{
	FString named = V_GetColorStringByName(text);
	return V_GetColorFromString(nullptr, named.IsNotEmpty() ? named.GetChars() : text);
}

} // namespace

CCMD(testblend)
{
	if (argv.argc() < 3)
	{
		Printf("testblend <color> <amount>\n");
		return;
	}
	int color = ParseTestColor(argv[1]);
	float amount = float(atof(argv[2]));
	// The amount is clamped to 0..1: "-0.5" gives 0 and "2" gives 1.
	BaseBlendA = amount >= 0.f ? std::min(amount, 1.f) : 0.f;
	BaseBlendR = (color >> 16) & 0xff;
	BaseBlendG = (color >> 8) & 0xff;
	BaseBlendB = color & 0xff;
}

CCMD(testcolor)
{
	if (argv.argc() < 2)
	{
		Printf("testcolor <color> [desaturation]\n");
		return;
	}
	int color = ParseTestColor(argv[1]);
	// Without a second argument the current desaturation is kept.
	int desaturate = argv.argc() < 3 ? NormalLight.Desaturation : int(strtol(argv[2], nullptr, 10));
	NormalLight.ChangeColor(MakePalEntry(uint32_t(color)), desaturate);
}
