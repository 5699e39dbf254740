// Texture definitions in text (the TEXTURES and HIRESTEX lumps): composites
// with per-part transforms, remaps of textures to other image lumps at
// their drawn size, new textures from image lumps, and the hires lumps that
// replace textures of their name.

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/c_console.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "resourcefiles/w_wad.h"
#include "textures/bitmap.h"
#include "textures/multipatchtexture.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"

namespace
{

// Special colormaps by name, in the order they are predefined.
const char *const SpecialMapNames[] = {"inverse", "gold", "red", "green", "blue", nullptr};

// Blend styles, in the order of the true-colour blend operations.
const char *const StyleNames[] = {"copy", "translucent", "add", "subtract", "reversesubtract", "modulate",
	"copyalpha", "copynewalpha", "overlay", nullptr};

// Spreads the value's four bytes, lowest first, over PalEntry's fields in their declared order, so
// a blend code from the list below or a 0xRRGGBB colour lands in the same fields each time.
PalEntry BlendValue(uint32_t value)
{
	return PalEntry{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// A path as a full lump path or a short name, patches before graphics.
int FindImageLump(const char *path)
{
	// A lump under the patches namespace wins over one of the same path under graphics; -1 when
	// neither has it.
	int lump = Wads.CheckNumForFullName(path, true, NAMESPACE_PATCHES);
	return lump >= 0 ? lump : Wads.CheckNumForFullName(path, true, NAMESPACE_GRAPHICS);
}

FString ShortTextureName(const char *name)
{
	// Keeps at most the first 8 characters, so "LONGNAME123" becomes "LONGNAME" and shorter names
	// pass unchanged.
	return FString(name, std::min<size_t>(strlen(name), 8));
}

} // namespace

// Reads an optional "optional" word, the name, width and height, then an optional braced block of
// properties and parts; C mode is switched on for the whole definition and switched off at the
// end.
FMultiPatchTexture::FMultiPatchTexture(FScanner &sc, int usetype)
{
	CompositeKind = 2;
	sc.SetCMode(true);

	bool silent = false;
	sc.MustGetString();
	if (sc.Compare("optional"))
	{
		// Copied into every part read below.
		silent = true;
		sc.MustGetString();
		if (sc.Compare(","))
		{
			// A texture that is named "optional".
			sc.UnGet();
			silent = false;
			Name = "optional";
		}
		else
		{
			Name = sc.TokenText;
		}
	}
	else
	{
		Name = sc.TokenText;
	}
	// Names are kept in upper case, so later lookups by name do not depend on how the script
	// spelled it.
	Name.ToUpper();
	UseType = uint8_t(usetype);

	sc.MustGetStringName(",");
	sc.MustGetNumber();
	const int width = sc.IntValue;
	sc.MustGetStringName(",");
	sc.MustGetNumber();
	const int height = sc.IntValue;

	std::vector<TexPart> parts;
	std::vector<TexInit> inits;
	// Without a block the texture has no parts at all.
	if (sc.CheckString("{"))
	{
		while (!sc.CheckString("}"))
		{
			sc.MustGetString();
			if (sc.Compare("XScale") || sc.Compare("YScale"))
			{
				// Tells which of the two scales the shared code below sets.
				const bool x = sc.Compare("XScale");
				sc.MustGetFloat();
				// A scale divides every size: it must be a number above 0.
				if (!(std::isfinite(sc.FloatValue) && sc.FloatValue > 0))
					sc.ScriptError(x ? "Texture %s is defined with null x-scale\n" : "Texture %s is defined with null y-scale\n",
						Name.GetChars());
				(x ? ScaleX : ScaleY) = sc.FloatValue;
			}
			else if (sc.Compare("WorldPanning"))
			{
				WorldPanning = true;
			}
			else if (sc.Compare("NullTexture"))
			{
				UseType = TEXUSE_Null;
			}
			else if (sc.Compare("NoDecals"))
			{
				NoDecals = true;
			}
			else if (sc.Compare("Patch") || sc.Compare("Sprite") || sc.Compare("Graphic"))
			{
				// The keyword sets the use type under which the part's image name is looked up
				// later.
				const int parttype = sc.Compare("Patch") ? TEXUSE_WallPatch
					: sc.Compare("Sprite")               ? TEXUSE_Sprite
														 : TEXUSE_MiscPatch;
				TexPart part;
				TexInit init;
				ParsePatch(sc, part, init);
				// A part with an empty name is dropped; because that part is never stored, its
				// translation table is freed here.
				if (init.TexName.IsNotEmpty())
				{
					init.UseType = parttype;
					init.Silent = silent;
					init.HasLine = true;
					init.Position = sc;
					parts.push_back(part);
					inits.push_back(init);
				}
				else
				{
					delete part.Translation;
				}
			}
			else if (sc.Compare("Offset"))
			{
				sc.MustGetNumber();
				OffsetX = int16_t(sc.IntValue);
				sc.MustGetStringName(",");
				sc.MustGetNumber();
				OffsetY = int16_t(sc.IntValue);
			}
			else
			{
				sc.ScriptError("Unknown texture property '%s'", sc.TokenText);
			}
		}
	}

	// The texture owns both arrays from here on; with no parts they are empty arrays, not null.
	NumParts = int(parts.size());
	Parts = new TexPart[parts.size()];
	Inits = new TexInit[inits.size()];
	std::copy(parts.begin(), parts.end(), Parts);
	std::copy(inits.begin(), inits.end(), Inits);

	// Sizes are 16-bit: 65536 is as empty as 0.
	CheckDimensions(int16_t(width), int16_t(height));
	// Restores normal mode so the caller's parsing of the next definition is not affected.
	sc.SetCMode(false);
}

// Reads the image name, the origin, then an optional braced block. Words in the block that match
// no property are skipped without an error.
void FMultiPatchTexture::ParsePatch(FScanner &sc, TexPart &part, TexInit &init)
{
	sc.MustGetString();
	init.TexName = sc.TokenText;
	sc.MustGetStringName(",");
	sc.MustGetNumber();
	part.OriginX = int16_t(sc.IntValue);
	sc.MustGetStringName(",");
	sc.MustGetNumber();
	part.OriginY = int16_t(sc.IntValue);

	bool mirror = false, flipy = false;
	if (sc.CheckString("{"))
	{
		while (!sc.CheckString("}"))
		{
			sc.MustGetString();
			if (sc.Compare("flipx"))
			{
				mirror = true;
			}
			else if (sc.Compare("flipy"))
			{
				flipy = true;
			}
			else if (sc.Compare("rotate"))
			{
				sc.MustGetNumber();
				if (sc.IntValue % 90 != 0)
					sc.ScriptError("Rotation must be a multiple of 90 degrees.");
				// Only the quarter turn is kept: 270 gives 3, -90 gives (-1)&3 = 3, and 450 gives
				// 5&3 = 1.
				part.Rotate = uint8_t((sc.IntValue / 90) & 3);
			}
			else if (sc.Compare("Translation"))
			{
				// A translation replaces any earlier translation or blend on this part, so the old
				// table is freed first.
				Complex = true;
				delete part.Translation;
				part.Translation = nullptr;
				part.Blend = BlendValue(0);
				sc.MustGetString();
				const int special = sc.MatchString(SpecialMapNames);
				if (special >= 0)
				{
					part.Blend = BlendValue(BLEND_SPECIALCOLORMAP1 + special);
				}
				else if (sc.Compare("ICE"))
				{
					part.Blend = BlendValue(BLEND_ICEMAP);
				}
				else if (sc.Compare("DESATURATE"))
				{
					sc.MustGetStringName(",");
					sc.MustGetNumber();
					// The amount is clamped to 1..31 and stored one higher, as 2..32.
					part.Blend = BlendValue(std::clamp(sc.IntValue, 1, 31) + 1);
				}
				else
				{
					part.Translation = new FRemapTable;
					part.Translation->MakeIdentity();
					sc.UnGet();
					do
					{
						sc.MustGetString();
						part.Translation->AddToTranslation(sc.TokenText);
					} while (sc.CheckString(","));
				}
			}
			else if (sc.Compare("Colormap"))
			{
				float values[6] = {};
				for (int i = 0; i < 3; i++)
				{
					if (i > 0)
						sc.MustGetStringName(",");
					sc.MustGetFloat();
					values[i] = float(sc.FloatValue);
				}
				// Three more numbers give an explicit end colour for the gradient.
				if (sc.CheckString(","))
				{
					for (int i = 3; i < 6; i++)
					{
						if (i > 3)
							sc.MustGetStringName(",");
						sc.MustGetFloat();
						values[i] = float(sc.FloatValue);
					}
				}
				else
				{
					// One colour is the gradient's end; it starts at black.
					std::copy(values, values + 3, values + 3);
					std::fill(values, values + 3, 0.f);
				}
				// The new colormap's index is offset past the first special colormap so that it is
				// read as a blend code.
				part.Blend = BlendValue(
					uint32_t(AddSpecialColormap(values[0], values[1], values[2], values[3], values[4], values[5]) +
						BLEND_SPECIALCOLORMAP1));
			}
			else if (sc.Compare("Blend"))
			{
				Complex = true;
				delete part.Translation;
				part.Translation = nullptr;
				uint32_t color;
				if (sc.CheckNumber())
				{
					const int r = sc.IntValue;
					sc.MustGetStringName(",");
					sc.MustGetNumber();
					const int g = sc.IntValue;
					sc.MustGetStringName(",");
					sc.MustGetNumber();
					const int b = sc.IntValue;
					// For example 255, 128, 0 packs to 0xFF8000.
					color = uint32_t(r << 16 | g << 8 | b);
				}
				else
				{
					sc.MustGetString();
					color = uint32_t(V_GetColor(nullptr, sc));
				}
				// Masking clears the top byte, so the alpha field set below starts out empty.
				part.Blend = BlendValue(color & 0xFFFFFF);
				// Without an amount the blend is full, at 255. An amount of 0.5 gives int(127.5) =
				// 127, and results are clamped to 1..254 so that only the plain form reaches 255.
				// An amount of 0 or less removes the blend entirely.
				if (!sc.CheckString(","))
				{
					part.Blend.a = 255;
				}
				else
				{
					sc.MustGetFloat();
					if (sc.FloatValue > 0)
						part.Blend.a = uint8_t(std::clamp(int(sc.FloatValue * 255), 1, 254));
					else
						part.Blend = BlendValue(0);
				}
			}
			else if (sc.Compare("alpha"))
			{
				sc.MustGetFloat();
				// Alpha is kept in 16.16 fixed point: 0.5 becomes 32768, and anything past 1.0
				// ends at 65536.
				part.Alpha = std::clamp(int(std::clamp(sc.FloatValue, -1.0, 2.0) * 65536), 0, 65536);
			}
			else if (sc.Compare("style"))
			{
				sc.MustGetString();
				// The index into StyleNames is the blend operation itself, so that list must keep
				// the order of the operations.
				part.Op = uint8_t(sc.MustMatchString(StyleNames));
				if (part.Op != BLEND_Copy)
					Complex = true;
			}
			else if (sc.Compare("useoffsets"))
			{
				init.UseOffsets = true;
			}
		}
	}

	// A vertical flip is a half turn plus a horizontal mirror. For example, rotate 90 with flipy
	// gives (1+2)&3 = 3, the mirror is toggled on, and Rotate becomes 3|4 = 7.
	if (flipy)
	{
		part.Rotate = uint8_t((part.Rotate + 2) & 3);
		mirror = !mirror;
	}
	// Bit 4 marks the mirror; bits 0 and 1 hold the quarter turns.
	if (mirror)
		part.Rotate |= 4;
}

void FTextureManager::LoadTextureDefs(int wadnum, const char *lumpname)
{
	int lastlump = 0, lump;
	// FindLump finds lumps of this name in every file, so only those inside the file being built
	// are parsed.
	while ((lump = Wads.FindLump(lumpname, &lastlump)) != -1)
	{
		if (Wads.GetLumpFile(lump) != wadnum)
			continue;

		static const struct
		{
			const char *Word;
			int UseType;
		} Composites[] = {
			{"texture", TEXUSE_Override},
			{"sprite", TEXUSE_Sprite},
			{"walltexture", TEXUSE_Wall},
			{"flat", TEXUSE_Flat},
			{"graphic", TEXUSE_MiscPatch},
		};

		FScanner sc(lump);
		// Each top-level word starts one definition. A word that is not known stops the script
		// with an error.
		while (sc.GetString())
		{
			if (sc.Compare("remap"))
			{
				ParseRemap(sc);
				continue;
			}
			if (sc.Compare("define"))
			{
				ParseDefine(sc);
				continue;
			}
			bool found = false;
			for (const auto &kind : Composites)
			{
				if (sc.Compare(kind.Word))
				{
					ParseXTexture(sc, kind.UseType);
					found = true;
					break;
				}
			}
			if (!found)
				sc.ScriptError("Texture definition expected, found '%s'", sc.TokenText);
		}
	}
}

void FTextureManager::ParseXTexture(FScanner &sc, int usetype)
{
	AddTexture(new FMultiPatchTexture(sc, usetype));
}

void FTextureManager::ParseRemap(FScanner &sc)
{
	int usetype = TEXUSE_Any;
	sc.MustGetString();
	// An optional kind word limits which textures of the name are remapped; without it, every kind
	// is.
	if (sc.Compare("wall") || sc.Compare("flat") || sc.Compare("sprite"))
	{
		usetype = sc.Compare("wall") ? TEXUSE_Wall : sc.Compare("flat") ? TEXUSE_Flat : TEXUSE_Sprite;
		sc.MustGetString();
	}
	const FString name = ShortTextureName(sc.TokenText);
	sc.MustGetString();
	const FString path = sc.TokenText;

	TArray<FTextureID> list;
	ListTextures(name.GetChars(), list, false);
	// The lump is looked up before the checks, but a missing texture is reported ahead of a
	// missing lump.
	const int lumpnum = FindImageLump(path.GetChars());
	if (list.Size() == 0)
	{
		Printf("Attempting to remap non-existent texture %s to %s\n", name.GetChars(), path.GetChars());
		return;
	}
	if (lumpnum < 0)
	{
		Printf("Attempting to remap texture %s to non-existent lump %s\n", name.GetChars(), path.GetChars());
		return;
	}

	for (FTextureID id : list)
	{
		FTexture *old = Textures[id.GetIndex()].Texture;
		const int type = old->UseType;
		// A wall or flat remap also takes override textures. A sprite remap takes misc patches
		// only when their source lump sits in the sprites namespace, for example a loose sprite
		// picked up as a graphic.
		bool qualifies = usetype == TEXUSE_Any || type == usetype;
		if ((usetype == TEXUSE_Wall || usetype == TEXUSE_Flat) && type == TEXUSE_Override)
			qualifies = true;
		if (usetype == TEXUSE_Sprite && type == TEXUSE_MiscPatch)
		{
			const int source = old->GetSourceLump();
			qualifies = source >= 0 && Wads.GetLumpNamespace(source) == NAMESPACE_SPRITES;
		}
		if (qualifies)
			ReplaceWithLump(id, lumpnum);
	}
}

// The new image keeps the old texture's drawn size and offsets. An old scaled left offset of 32
// and a new ScaleX of 2 give OffsetX 64. When the lump makes no texture, the old one stays.
void FTextureManager::ReplaceWithLump(FTextureID id, int lumpnum)
{
	FTexture *old = Textures[id.GetIndex()].Texture;
	FTexture *replacement = FTexture::CreateTexture(lumpnum, TEXUSE_Any);
	if (replacement == nullptr)
		return;
	replacement->WorldPanning = true;
	replacement->SetScaledSize(old->GetScaledWidth(), old->GetScaledHeight());
	replacement->OffsetX = int16_t(old->GetScaledLeftOffset() * replacement->ScaleX);
	replacement->OffsetY = int16_t(old->GetScaledTopOffset() * replacement->ScaleY);
	ReplaceTexture(id, replacement, true);
}

void FTextureManager::ParseDefine(FScanner &sc)
{
	sc.MustGetString();
	const FString path = sc.TokenText;
	// The name comes from the path's base name, cut to 8 characters; an empty result skips the
	// definition before its numbers are read.
	FString name = ShortTextureName(ExtractFileBase(path.GetChars()).GetChars());
	if (name.IsEmpty())
		return;
	name.ToUpper();

	const int lumpnum = FindImageLump(path.GetChars());
	sc.MustGetString();
	// force32bit is accepted and then ignored.
	if (!sc.Compare("force32bit"))
		sc.UnGet();
	sc.MustGetNumber();
	const int width = sc.IntValue;
	sc.MustGetNumber();
	const int height = sc.IntValue;

	// A missing or unreadable lump returns only after the size has been read, so the script
	// continues at the next definition.
	FTexture *tex = lumpnum >= 0 ? FTexture::CreateTexture(lumpnum, TEXUSE_Override) : nullptr;
	if (tex == nullptr)
		return;
	tex->WorldPanning = true;
	tex->SetScaledSize(width, height);
	tex->Name = name;

	FTextureID old(-1);
	// A texture named "-" is never looked up, so it is always added as new.
	if (name.Compare("-") != 0)
		old = CheckForTexture(name.GetChars(), TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	// Index 0 is the null texture, which is never replaced here.
	if (old.GetIndex() > 0)
	{
		ReplaceTexture(old, tex, true);
		tex->UseType = TEXUSE_Override;
	}
	else
	{
		AddTexture(tex);
	}
}

void FTextureManager::AddHiresTextures(int wadnum)
{
	const int first = Wads.GetFirstLump(wadnum), last = Wads.GetLastLump(wadnum);
	for (int lump = first; lump <= last; lump++)
	{
		if (Wads.GetLumpNamespace(lump) != NAMESPACE_HIRES)
			continue;
		FString name;
		Wads.GetLumpName(name, lump);
		// Only the newest hires lump of each name is used; older ones of that name are skipped.
		if (Wads.CheckNumForName(name.GetChars(), NAMESPACE_HIRES) != lump)
			continue;
		StartupProgress();

		TArray<FTextureID> list;
		ListTextures(name.GetChars(), list, false);
		// A hires lump replaces every texture of its name; only a name that has no texture becomes
		// a new override texture.
		if (list.Size() > 0)
		{
			for (FTextureID id : list)
				ReplaceWithLump(id, lump);
			continue;
		}
		FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_Any);
		if (tex != nullptr)
		{
			tex->UseType = TEXUSE_Override;
			AddTexture(tex);
		}
	}
}
