// Lighting colormaps.

#include "video/v_colormaps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/colormatcher.h"
#include "resourcefiles/w_wad.h"
#include "video/mediaimports.h"
#include "video/v_blend.h"
#include "video/v_palette.h"

// The aggregate fields are LightMaps, LightColor, FadeColor, Desaturation and Next; the block is
// attached later by R_SetDefaultColormap and R_InitColormaps.
FDynamicColormap NormalLight = {nullptr, MakePalEntry(0xffffff), MakePalEntry(0), 0, nullptr};
FDynamicColormap FullNormalLight = {nullptr, MakePalEntry(0xffffff), MakePalEntry(0), 0, nullptr};

TArray<FakeCmap> fakecmaps;
unsigned numfakecmaps;
TArray<uint8_t> realcolormaps;
TArray<uint8_t> realfbcolormaps;
bool NormalLightHasFixedLights;
TArray<FSpecialColormap> SpecialColormaps;
uint8_t DesaturateColormap[31][256];

namespace
{

// Reads rows of a colormap written for plain palette indices into a block
// indexed the way images are drawn (through DrawRemap).
void ReadColormapRows(const uint8_t *rows, int rowcount, uint8_t *block, bool zerofirst)
{
	// remap turns a plain palette index into a draw index (0 stays 0), and inverse turns a draw
	// index back into the plain index that maps to it; draw indices no plain index reaches stay 0,
	// and when two plain indices share a draw index the higher one wins.
	uint8_t remap[256];
	uint8_t inverse[256] = {};
	for (int i = 0; i < 256; i++)
	{
		remap[i] = i == 0 ? 0 : GPalette.DrawRemap[i];
		inverse[GPalette.DrawRemap[i]] = uint8_t(i);
	}
	// rows must hold rowcount * 256 bytes. For draw index j the plain source index is looked up,
	// passed through the lump's row, and the result is turned back into a draw index; if
	// DrawRemap[5] is 7, block[7] becomes remap[row[5]].
	for (int r = 0; r < rowcount; r++)
	{
		const uint8_t *row = rows + r * 256;
		for (int j = 0; j < 256; j++)
			block[r * 256 + j] = remap[row[inverse[j]]];
		if (zerofirst)
			block[r * 256] = 0;
	}
}

// Upper-cases at most 8 characters and zero-fills the rest after a terminator; a name of 8 or more
// characters is cut to 8 with no terminator, so compare these names with an 8-character limit.
void StoreName(char *to, const char *name)
{
	for (int i = 0; i < 8; i++)
	{
		to[i] = char(toupper(uint8_t(name[i])));
		if (name[i] == '\0')
		{
			memset(to + i, 0, 8 - i);
			break;
		}
	}
}

// Before the renderer exists the colormaps are made for the software
// renderer, the only one, which draws through blocks.
bool RendererUsesColormap()
{
	return MediaImports.UsesColormap();
}

// Frees the block and the node of each member after NormalLight; NormalLight itself is static and
// its block belongs to realcolormaps, so neither is freed here.
void DeleteListedLights()
{
	for (FDynamicColormap *colormap = NormalLight.Next; colormap != nullptr;)
	{
		FDynamicColormap *next = colormap->Next;
		delete[] colormap->LightMaps;
		delete colormap;
		colormap = next;
	}
	NormalLight.Next = nullptr;
}

// When either lump exists, R_SetDefaultColormap generates block 0 instead of reading the COLORMAP
// lump.
bool BuildPaletteInUse()
{
	return Wads.CheckNumForFullName("palette.dat") >= 0 || Wads.CheckNumForFullName("blood.pal") >= 0;
}

// Looks for a palette entry whose value is the same in all 32 rows of block 0. Values that appear
// more than 10 times in the darkest row (row 31) are skipped, so a common dark target does not
// count as a fixed light. Stops at the first match; block 0 must already be filled.
void FindFixedLights()
{
	const uint8_t *block = realcolormaps.Data();
	int counts[256] = {};
	for (int i = 0; i < 256; i++)
		counts[block[31 * 256 + i]]++;
	NormalLightHasFixedLights = false;
	for (int i = 255; i >= 0; i--)
	{
		uint8_t value = block[31 * 256 + i];
		if (counts[value] > 10)
			continue;
		bool fixed = true;
		for (int l = 0; l < 32 && fixed; l++)
			fixed = block[l * 256 + i] == value;
		if (fixed)
		{
			NormalLightHasFixedLights = true;
			return;
		}
	}
}

// Row m weighs the grey by m and the colour by 31 - m, then divides by 31; row 0 is the plain
// colour. The luminance weights sum to 257, so a white entry gives a grey of 255.
void BuildDesaturateColormap()
{
	for (int m = 0; m < 31; m++)
	{
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = GPalette.Colors[i];
			const int grey = ((77 * c.r + 143 * c.g + 37 * c.b) >> 8) * m;
			DesaturateColormap[m][i] = uint8_t(ColorMatcher.Pick(
			    (grey + c.r * (31 - m)) / 31, (grey + c.g * (31 - m)) / 31, (grey + c.b * (31 - m)) / 31));
		}
	}
}

} // namespace

void FDynamicColormap::BuildLights()
{
	if (LightMaps == nullptr)
		return;

	// Scales 0..255 to 0..256 so full light keeps a channel unchanged: 255 gives 256, 128 gives
	// 128.
	const int lr = LightColor.r * 256 / 255;
	const int lg = LightColor.g * 256 / 255;
	const int lb = LightColor.b * 256 / 255;
	// Computed in 64 bits and capped at full grey: values from map data or
	// scripts may be far beyond 255, and more than 256 would turn the
	// weight of the colour negative.
	const long long ds = (long long)Desaturation * 256 / 255;
	// d is 0 to 256; 128 mixes each colour half way to its grey, and 256 is fully grey.
	const int d = int(std::min<long long>(std::llabs(ds), 256));

	PalEntry work[256];
	PalEntry shade[256];
	if (d == 0)
	{
		std::copy(GPalette.Colors, GPalette.Colors + 256, work);
	}
	else
	{
		const int w = 256 - d;
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = GPalette.Colors[i];
			const int grey = ((77 * c.r + 143 * c.g + 37 * c.b) >> 8) * d;
			work[i] = PalEntry{uint8_t((grey + c.b * w) >> 8), uint8_t((grey + c.g * w) >> 8),
			    uint8_t((grey + c.r * w) >> 8), c.a};
		}
	}

	// Compares all 32 bits, so white light with a nonzero alpha byte takes the tinted path.
	const bool white = PalEntryValue(LightColor) == 0x00ffffff;
	// Level l fades by l * 8 / 256 toward FadeColor: level 0 is untouched (a = 0 copies), level 31
	// is 248/256 faded; no level reaches the plain fade colour.
	for (int l = 0; l < 32; l++)
	{
		DoBlending(work, shade, 256, FadeColor.r, FadeColor.g, FadeColor.b, l * 8);
		uint8_t *row = LightMaps + l * 256;
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = shade[i];
			row[i] = white ? uint8_t(ColorMatcher.Pick(c.r, c.g, c.b))
			               : uint8_t(ColorMatcher.Pick((c.r * lr) >> 8, (c.g * lg) >> 8, (c.b * lb) >> 8));
		}
	}
}

// Desaturation is clamped to 0..255 before the comparison, so asking for 300 twice rebuilds only
// once.
void FDynamicColormap::ChangeColor(PalEntry lightcolor, int desaturate)
{
	desaturate = std::clamp(desaturate, 0, 255);
	if (PalEntryValue(lightcolor) == PalEntryValue(LightColor) && desaturate == Desaturation)
		return;
	LightColor = lightcolor;
	Desaturation = desaturate;
	BuildLights();
}

void FDynamicColormap::ChangeFade(PalEntry fadecolor)
{
	if (PalEntryValue(fadecolor) == PalEntryValue(FadeColor))
		return;
	FadeColor = fadecolor;
	BuildLights();
}

// Desaturation is left as it is.
void FDynamicColormap::ChangeColorFade(PalEntry lightcolor, PalEntry fadecolor)
{
	if (PalEntryValue(lightcolor) == PalEntryValue(LightColor) && PalEntryValue(fadecolor) == PalEntryValue(FadeColor))
		return;
	LightColor = lightcolor;
	FadeColor = fadecolor;
	BuildLights();
}

// Only members without a block are built; members that already have one keep their contents.
void FDynamicColormap::RebuildAllLights()
{
	if (!RendererUsesColormap())
		return;
	for (FDynamicColormap *colormap = &NormalLight; colormap != nullptr; colormap = colormap->Next)
	{
		if (colormap->LightMaps == nullptr)
		{
			colormap->LightMaps = new uint8_t[COLORMAP_BLOCK_SIZE];
			colormap->BuildLights();
		}
	}
}

// The lookup compares desaturate as passed, unclamped. New members go right after NormalLight;
// without colormap drawing their block stays null until RebuildAllLights.
FDynamicColormap *GetSpecialLights(PalEntry lightcolor, PalEntry fadecolor, int desaturate)
{
	const uint32_t light = PalEntryValue(lightcolor);
	const uint32_t fade = PalEntryValue(fadecolor);
	for (FDynamicColormap *colormap = &NormalLight; colormap != nullptr; colormap = colormap->Next)
	{
		if (PalEntryValue(colormap->LightColor) == light && PalEntryValue(colormap->FadeColor) == fade &&
		    colormap->Desaturation == desaturate)
			return colormap;
	}

	// Members live until the colormaps are rebuilt: every surface of the
	// level may point at one.
	auto *colormap = new FDynamicColormap;
	colormap->LightColor = lightcolor;
	colormap->FadeColor = fadecolor;
	colormap->Desaturation = desaturate;
	colormap->Next = NormalLight.Next;
	NormalLight.Next = colormap;
	if (RendererUsesColormap())
	{
		colormap->LightMaps = new uint8_t[COLORMAP_BLOCK_SIZE];
		colormap->BuildLights();
	}
	return colormap;
}

// fakecmaps must have entry 0 and realcolormaps at least one block. The early return compares the
// stored name case-insensitively over 8 characters.
void R_SetDefaultColormap(const char *name)
{
	if (fakecmaps.Size() > 0 && strncasecmp(fakecmaps[0].name, name, 8) == 0)
		return;

	// The colormap namespace is searched first, then the global one.
	int lump = Wads.CheckNumForFullName(name, true, NAMESPACE_COLORMAPS);
	if (lump < 0)
		lump = Wads.CheckNumForName(name, NAMESPACE_GLOBAL);

	uint8_t *block = realcolormaps.Data();
	NormalLight.LightMaps = block;
	NormalLight.LightColor = MakePalEntry(0xffffff);
	NormalLight.FadeColor = MakePalEntry(0);
	NormalLight.Desaturation = 0;
	int length = lump < 0 ? 0 : Wads.LumpLength(lump);
	// With no lump, or with a build palette, the whole block is generated.
	if (lump < 0 || BuildPaletteInUse())
	{
		Printf("Make colormap\n");
		NormalLight.BuildLights();
	}
	else
	{
		// Rows a short lump lacks come from the generated colormap, so
		// nothing undefined is ever drawn.
		int rows = std::min(length / 256, 32);
		// Example: a 4096-byte lump gives 16 rows; all 32 are generated, then rows 0 to 15 are
		// overwritten from the lump. Rows past 32 are ignored.
		if (rows < 32)
			NormalLight.BuildLights();
		FString data = Wads.ReadLump(lump).GetString();
		ReadColormapRows(reinterpret_cast<const uint8_t *>(data.GetChars()), rows, block, false);
	}
	StoreName(fakecmaps[0].name, name);
	fakecmaps[0].blend = MakePalEntry(0);
}

// Entry 0 is never searched; "COLORMAP" always gives 0.
uint32_t R_ColormapNumForName(const char *name)
{
	if (strncasecmp(name, "COLORMAP", 8) == 0)
		return 0;
	for (unsigned j = fakecmaps.Size(); j-- > 1;)
	{
		if (strncasecmp(fakecmaps[j].name, name, 8) == 0)
			return j;
	}
	// This value is above 0xFFFFFF, so R_BlendForColormap returns it unchanged as a blend.
	if (strncasecmp(name, "WATERMAP", 8) == 0)
		return 0x80004FA5;
	return 0;
}

// Values above 0xFFFFFF are blends already; indices of fakecmaps give the stored blend, and
// anything else 0.
uint32_t R_BlendForColormap(uint32_t map)
{
	if (map > 0xFFFFFF)
		return map;
	if (map < fakecmaps.Size())
		return PalEntryValue(fakecmaps[map].blend);
	return 0;
}

// Factors are clamped to 0..2 and an existing entry with the same factors is returned by index.
// channel maps a grey of 0..about 256 linearly from start * 255 to end * 255, capped at 255: start
// 0, end 1.5 and grey 100 give 150.
int AddSpecialColormap(float r1, float g1, float b1, float r2, float g2, float b2)
{
	const float start[3] = {std::clamp(r1, 0.f, 2.f), std::clamp(g1, 0.f, 2.f), std::clamp(b1, 0.f, 2.f)};
	const float end[3] = {std::clamp(r2, 0.f, 2.f), std::clamp(g2, 0.f, 2.f), std::clamp(b2, 0.f, 2.f)};
	for (unsigned i = 0; i < SpecialColormaps.Size(); i++)
	{
		const FSpecialColormap &cm = SpecialColormaps[i];
		bool same = true;
		for (int k = 0; k < 3; k++)
			same = same && fabsf(start[k] - cm.ColorizeStart[k]) < 1.1920929e-7f &&
			       fabsf(end[k] - cm.ColorizeEnd[k]) < 1.1920929e-7f;
		if (same)
			return int(i);
	}

	FSpecialColormap cm;
	std::copy(start, start + 3, cm.ColorizeStart);
	std::copy(end, end + 3, cm.ColorizeEnd);
	auto channel = [&](int k, float grey) {
		int value = int(start[k] * 255.f + (end[k] - start[k]) * grey);
		return std::min(value, 255);
	};
	for (int i = 0; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		const float grey = float(77 * c.r + 143 * c.g + 37 * c.b) / 256.f;
		cm.Colormap[i] = uint8_t(ColorMatcher.Pick(channel(0, grey), channel(1, grey), channel(2, grey)));
	}
	// GrayRamp holds the channel values for every grey from 0 to 255 directly, in blue, green, red
	// order with alpha 0.
	for (int g = 0; g < 256; g++)
		cm.GrayRamp[g] = PalEntry{uint8_t(channel(2, float(g))), uint8_t(channel(1, float(g))), uint8_t(channel(0, float(g))), 0};
	SpecialColormaps.Push(cm);
	return int(SpecialColormaps.Size() - 1);
}

void R_InitColormaps()
{
	// Members made for the previous palette are gone; levels ask again.
	R_DeinitColormaps();

	// Entry 0 is the default colormap; R_SetDefaultColormap fills in its name and block.
	fakecmaps.Push(FakeCmap{{}, MakePalEntry(0), 0});
	for (int lump = 0; lump < Wads.GetNumLumps(); lump++)
	{
		if (Wads.GetLumpNamespace(lump) != NAMESPACE_COLORMAPS)
			continue;
		char name[9];
		Wads.GetLumpName(name, lump);
		name[8] = '\0';
		// Only the lump the name lookup returns is kept, so a name appears once.
		if (Wads.CheckNumForName(name, NAMESPACE_COLORMAPS) != lump)
			continue;
		FakeCmap entry{{}, MakePalEntry(0), lump};
		StoreName(entry.name, name);
		fakecmaps.Push(entry);
	}

	// Block 0 must exist before the loop below copies it into short lumps.
	realcolormaps.Resize(fakecmaps.Size() * COLORMAP_BLOCK_SIZE);
	R_SetDefaultColormap("COLORMAP");

	for (unsigned j = 1; j < fakecmaps.Size(); j++)
	{
		uint8_t *block = realcolormaps.Data() + j * COLORMAP_BLOCK_SIZE;
		// A short lump copies block 0 and keeps a blend of 0.
		if (Wads.LumpLength(fakecmaps[j].lump) < 8448)
		{
			// Nothing of a short lump is used; the default rows stand in.
			memcpy(block, realcolormaps.Data(), COLORMAP_BLOCK_SIZE);
			continue;
		}
		FString data = Wads.ReadLump(fakecmaps[j].lump).GetString();
		ReadColormapRows(reinterpret_cast<const uint8_t *>(data.GetChars()), 32, block, true);
		// The blend is the average of row 0 (the brightest): each sum over 256 entries divided by
		// 256.
		unsigned r = 0, g = 0, b = 0;
		for (int i = 0; i < 256; i++)
		{
			const PalEntry c = GPalette.Colors[block[i]];
			r += c.r;
			g += c.g;
			b += c.b;
		}
		fakecmaps[j].blend = PalEntry{uint8_t(b >> 8), uint8_t(g >> 8), uint8_t(r >> 8), 255};
	}
	// The copy is taken after all blocks are read.
	realfbcolormaps = realcolormaps;
	FullNormalLight.LightMaps = realfbcolormaps.Data();
	FullNormalLight.LightColor = MakePalEntry(0xffffff);
	FullNormalLight.FadeColor = MakePalEntry(0);
	NormalLight.LightMaps = realcolormaps.Data();
	NormalLight.LightColor = MakePalEntry(0xffffff);
	NormalLight.FadeColor = MakePalEntry(0);
	// Block 0 is final by now, which FindFixedLights reads.
	FindFixedLights();
	numfakecmaps = fakecmaps.Size();

	// SpecialColormaps was emptied by R_DeinitColormaps and these five differ, so they get indices
	// 0 to 4.
	AddSpecialColormap(1, 1, 1, 0, 0, 0);
	AddSpecialColormap(0, 0, 0, 1.5f, 0.75f, 0);
	AddSpecialColormap(0, 0, 0, 1.5f, 0, 0);
	AddSpecialColormap(0, 0, 0, 1.25f, 1.5f, 1.0f);
	AddSpecialColormap(0, 0, 0, 0, 0, 1.5f);
	BuildDesaturateColormap();
}

// The static colormaps drop their pointers before the arrays are replaced, and the listed members
// are freed last.
void R_DeinitColormaps()
{
	SpecialColormaps.Clear();
	fakecmaps.Clear();
	realcolormaps = TArray<uint8_t>();
	realfbcolormaps = TArray<uint8_t>();
	NormalLight.LightMaps = nullptr;
	FullNormalLight.LightMaps = nullptr;
	DeleteListedLights();
}
