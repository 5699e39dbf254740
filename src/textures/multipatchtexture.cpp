// Composite textures: construction from a binary directory record, the
// resolution of part names once every texture is registered, fixes for a
// few textures of the base games, and composition in 8 bits and in true
// colour.

#include "textures/multipatchtexture.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "console/c_console.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "textures/bitmap.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

// Reads a little-endian signed 16-bit field of a directory record with no bounds check of its own;
// bytes 0xFE 0xFF give -2.
int16_t RecordInt16(const uint8_t *at)
{
	return int16_t(at[0] | at[1] << 8);
}

// Game types of gameinfo.
constexpr int YelkGame = 1, ValtrinGame = 2;

// The translation number of the ice remap: kind 3, index 7.
constexpr int ICE_TRANSLATION = 0x30007;

// Case-insensitive test of the name against a list that ends with a null entry.
bool IsSkyName(const FString &name, const char *const *names)
{
	for (; *names != nullptr; names++)
		if (name.CompareNoCase(*names) == 0)
			return true;
	return false;
}

} // namespace

FMultiPatchTexture::FMultiPatchTexture(const uint8_t *texdef, const FString *patchlookup, int maxpatchnum,
	bool compact, int deflumpnum)
{
	CompositeKind = 1;
	UseType = TEXUSE_Wall;
	DefinitionLump = deflumpnum;

	char name[9] = {};
	memcpy(name, texdef, 8);
	Name = name;

	// The part count lies at byte 16 of a compact record and at byte 20 of a standard one, which
	// has four more bytes before it.
	const int count = RecordInt16(texdef + (compact ? RECORD_HEAD : RECORD_HEAD + 4));
	if (count < 0)
	{
		I_FatalError("Bad texture directory");
		return;
	}
	// Every slot is default-built here; NumParts only sets how many of them later loops and the
	// destructor walk.
	NumParts = count;
	Parts = new TexPart[count];
	Inits = new TexInit[count];

	// Width and height are at bytes 12 and 14; bytes 10 and 11 are scales in eighths, so 16 gives
	// 2.0 and 0 stands for 1.0.
	CheckDimensions(RecordInt16(texdef + 12), RecordInt16(texdef + 14));
	ScaleX = texdef[10] != 0 ? texdef[10] / 8.0 : 1.0;
	ScaleY = texdef[11] != 0 ? texdef[11] / 8.0 : 1.0;
	if (RecordInt16(texdef + 8) & 0x8000)
		WorldPanning = true;

	// Part entries follow head and tail: from byte 22 in 10-byte steps for standard records, from
	// byte 18 in 6-byte steps for compact ones, with origin x, origin y and the patch-name index
	// at offsets 0, 2 and 4.
	const uint8_t *entry = texdef + (compact ? RECORD_HEAD + COMPACT_TAIL : RECORD_HEAD + STANDARD_TAIL);
	const size_t entrysize = compact ? COMPACT_PATCH : STANDARD_PATCH;
	for (int i = 0; i < count; i++, entry += entrysize)
	{
		const int patch = RecordInt16(entry + 4);
		if (patch < 0 || patch >= maxpatchnum)
		{
			// The message counts entries from 1, hence patch + 1; NumParts is cut to the parts
			// filled so far.
			I_FatalError("Bad PNAMES and/or texture directory:\n\nPNAMES has %d entries, but\n%s wants to use entry %d.",
				maxpatchnum, Name.GetChars(), patch + 1);
			NumParts = i;
			return;
		}
		Parts[i].OriginX = RecordInt16(entry);
		Parts[i].OriginY = RecordInt16(entry + 2);
		Inits[i].TexName = patchlookup[patch];
		Inits[i].UseType = TEXUSE_WallPatch;
	}
	if (count == 0)
		Printf("Texture %s is left without any patches\n", Name.GetChars());
}

// Only the first NumParts slots own their translations: compaction in ResolvePatches frees dropped
// ones and leaves copies of moved pointers behind the count, which this loop never reaches.
FMultiPatchTexture::~FMultiPatchTexture()
{
	for (int i = 0; i < NumParts; i++)
		delete Parts[i].Translation;
	delete[] Parts;
	delete[] Inits;
}

void FMultiPatchTexture::CheckDimensions(int width, int height)
{
	if (width <= 0 || height <= 0)
	{
		Printf("Texture %s has invalid dimensions (%d, %d)\n", Name.GetChars(), width, height);
		UseType = TEXUSE_Null;
		width = height = 1;
	}
	Width = uint16_t(width);
	Height = uint16_t(height);
	CalcBitSize();
}

const uint8_t *FMultiPatchTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	// A redirecting composite is exactly its one part, so its pixels and columns come from that
	// part.
	if (Redirect)
		return Parts[0].Texture->GetColumn(column, spans_out);
	return FImageTexture::GetColumn(column, spans_out);
}

const uint8_t *FMultiPatchTexture::GetPixels()
{
	if (Redirect)
		return Parts[0].Texture->GetPixels();
	return FImageTexture::GetPixels();
}

FTexture *FMultiPatchTexture::GetRedirect(bool wantwarped)
{
	return Redirect ? Parts[0].Texture->GetRedirect(wantwarped) : this;
}

FTexture *FMultiPatchTexture::GetRawTexture()
{
	// A lone wall part with the composite's scale stands in for it; the part's origin is not
	// checked here.
	if (NumParts == 1 && UseType == TEXUSE_Wall && CompositeKind == 1 && Parts[0].Texture != nullptr &&
		ScaleX == Parts[0].Texture->ScaleX && ScaleY == Parts[0].Texture->ScaleY)
		return Parts[0].Texture;
	return this;
}

bool FMultiPatchTexture::UseBasePalette()
{
	if (Complex)
		return false;
	for (int i = 0; i < NumParts; i++)
		if (Parts[i].Texture != nullptr && !Parts[i].Texture->UseBasePalette())
			return false;
	return true;
}

FTextureFormat FMultiPatchTexture::GetFormat()
{
	if (Complex)
		return TEXFMT_RGB;
	if (NumParts == 1 && Parts[0].Texture != nullptr)
		return Parts[0].Texture->GetFormat();
	return UseBasePalette() ? TEXFMT_Paletted : TEXFMT_RGB;
}

void FMultiPatchTexture::SetFrontSkyLayer()
{
	for (int i = 0; i < NumParts; i++)
		if (Parts[i].Texture != nullptr)
			Parts[i].Texture->SetFrontSkyLayer();
	KeepColorZero = true;
}

void FMultiPatchTexture::ReportPart(const TexInit &init, const char *format, const char *first, const char *second)
{
	FString text;
	text.Format(format, first, second);
	// A part from a text definition reports at its script position; otherwise the message goes to
	// the console behind a colour escape.
	if (init.HasLine)
		init.Position.Message(0, "%s", text.GetChars());
	else
		Printf("%cK%s", TEXTCOLOR_ESCAPE, text.GetChars());
}

// The oldest texture of the name that is no composite, for a composite
// that names itself as its part: a patch it was meant to wrap.
FTexture *FMultiPatchTexture::FindOlderPart(const char *name)
{
	TArray<FTextureID> list;
	TexMan.ListTextures(name, list, true);
	for (int i = int(list.Size()) - 1; i >= 0; i--)
	{
		FTexture *tex = TexMan[list[i]];
		if (tex != nullptr && tex != this && tex->CompositeKind == 0)
			return tex;
	}
	return nullptr;
}

// Whether the part leads back to this composite through the parts of the
// composites resolved so far. Composites resolve one after the other, so
// the last member of a ring to resolve sees all the others' parts and is
// the one that refuses the part that would close it; pixels composed from
// such a ring would ask themselves for their own pixels without end.
bool FMultiPatchTexture::LeadsBackHere(FTexture *part) const
{
	// Resolving marks every part it takes to be kept, and nothing else
	// does: a composite that no other one has taken is the end of no path,
	// which spares the search for nearly every texture.
	if (!KeepAround)
		return false;
	// Depth-first over the parts of composites; the seen set stops at a texture met before, so a
	// ring that does not pass through this composite, or a part shared by two paths, still ends
	// the search.
	std::vector<FTexture *> pending{part};
	std::unordered_set<FTexture *> seen;
	while (!pending.empty())
	{
		FTexture *tex = pending.back();
		pending.pop_back();
		if (tex == this)
			return true;
		if (!seen.insert(tex).second)
			continue;
		const auto *composite = dynamic_cast<const FMultiPatchTexture *>(tex);
		if (composite == nullptr)
			continue;
		for (int i = 0; i < composite->NumParts; i++)
			if (composite->Parts[i].Texture != nullptr)
				pending.push_back(composite->Parts[i].Texture);
	}
	return false;
}

void FMultiPatchTexture::ResolvePatches()
{
	// Inits is null after the first run, so a later call only repeats the hacks and the redirect
	// test.
	if (Inits != nullptr)
	{
		for (int i = 0; i < NumParts; i++)
		{
			TexInit &init = Inits[i];
			FTextureID id = TexMan.CheckForTexture(init.TexName.GetChars(), init.UseType, TEXLOOKUP_TryAny);
			// A composite naming itself takes FindOlderPart's texture instead, and loses the part
			// when there is none.
			if (id == Id)
			{
				FTexture *older = FindOlderPart(init.TexName.GetChars());
				if (older == nullptr)
				{
					ReportPart(init, "Texture '%s' references itself as patch\n", init.TexName.GetChars());
					continue;
				}
				DPrintf(2, "Resolved self-referencing texture by picking an older entry for %s\n",
					init.TexName.GetChars());
				id = older->Id;
			}
			// Only an index above 0 counts as found; such a part is refused when it would close a
			// ring.
			if (id.GetIndex() > 0 && LeadsBackHere(TexMan[id]))
			{
				ReportPart(init, "Texture '%s' references itself as patch\n", init.TexName.GetChars());
				continue;
			}
			if (id.GetIndex() > 0)
			{
				FTexture *tex = TexMan[id];
				Parts[i].Texture = tex;
				if (tex->Complex)
					Complex = true;
				// This mark is what lets LeadsBackHere skip composites that no other one has taken
				// as a part.
				tex->KeepAround = true;
				// Origins then count from the part's own offsets: origin 10 with offset 3 pastes
				// at 7.
				if (init.UseOffsets)
				{
					Parts[i].OriginX = int16_t(Parts[i].OriginX - tex->OffsetX);
					Parts[i].OriginY = int16_t(Parts[i].OriginY - tex->OffsetY);
				}
			}
			else if (!init.Silent)
			{
				ReportPart(init, "Unknown patch '%s' in texture '%s'\n", init.TexName.GetChars(), Name.GetChars());
			}
		}

		// Unresolved parts are removed and their translations freed; kept ones slide down in
		// order, so later parts still paste over earlier ones.
		int kept = 0;
		for (int i = 0; i < NumParts; i++)
		{
			if (Parts[i].Texture == nullptr)
			{
				delete Parts[i].Translation;
				continue;
			}
			Parts[kept++] = Parts[i];
		}
		NumParts = kept;
		delete[] Inits;
		Inits = nullptr;
	}

	CheckForHacks();

	Redirect = NumParts == 1 && Parts[0].OriginX == 0 && Parts[0].OriginY == 0 &&
		Parts[0].Texture->Width == Width && Parts[0].Texture->Height == Height && Parts[0].Rotate == 0 && !Complex;
}

void FMultiPatchTexture::CheckForHacks()
{
	if (NumParts <= 0)
		return;

	static const char *const skies[] = {"SKY1", "SKY2", "SKY3", nullptr};
	if (gameinfo.gametype == ValtrinGame)
	{
		// Valtrin skies of 128 rows grow to 200; HeightBits 8 gives 256 rows, the power of two
		// that holds them.
		if (Height == 128 && Name.Len() == 4 && IsSkyName(Name, skies))
		{
			Height = 200;
			HeightBits = 8;
			return;
		}
	}

	// Yelk games without MAPxx levels: SKY1 lifted by 8, and BIGDOOR7 with both parts lifted by 4,
	// go back to row 0.
	if (gameinfo.gametype == YelkGame && !(gameinfo.flags & GI_MAPxx) && Height == 128)
	{
		if (NumParts == 1 && Name.CompareNoCase("SKY1") == 0 && Parts[0].OriginY == -8)
		{
			Parts[0].OriginY = 0;
			return;
		}
		if (NumParts == 2 && Name.Len() >= 8 && strncasecmp(Name.GetChars(), "BIGDOOR7", 8) == 0 &&
			Parts[0].OriginY == -4 && Parts[1].OriginY == -4)
		{
			Parts[0].OriginY = Parts[1].OriginY = 0;
			return;
		}
	}

	// A 256-row texture whose parts all start at row 0 asks each part to take height 256; a
	// column-post patch then reads its columns raw when its posts have the 256-pixel layout.
	if (Height == 256)
	{
		for (int i = 0; i < NumParts; i++)
			if (Parts[i].OriginY != 0)
				return;
		for (int i = 0; i < NumParts; i++)
			Parts[i].Texture->HackHack(256);
	}
}

const uint8_t *FMultiPatchTexture::GetBlendMap(PalEntry blend, uint8_t *work)
{
	// Packs the blend as ARGB; alpha 0 marks special map codes rather than a colour.
	const uint32_t value = uint32_t(blend.a) << 24 | blend.r << 16 | blend.g << 8 | blend.b;
	if (blend.a == 0)
	{
		if (value == BLEND_ICEMAP)
		{
			FRemapTable *ice = TranslationToTable(ICE_TRANSLATION);
			return ice != nullptr ? ice->Remap : nullptr;
		}
		if (value >= BLEND_DESATURATE1 && value <= BLEND_DESATURATE1 + 30)
			return DesaturateColormap[value - BLEND_DESATURATE1];
		if (value >= BLEND_SPECIALCOLORMAP1 && value < BLEND_SPECIALCOLORMAP1 + SpecialColormaps.Size())
			return SpecialColormaps[value - BLEND_SPECIALCOLORMAP1].Colormap;
		return nullptr;
	}

	work[0] = 0;
	const int a = blend.a;
	for (int i = 1; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		// Full alpha tints by multiplying: palette red 200 under blend red 128 gives 200 * 128 /
		// 255 = 100; other alphas mix, so blend red 255 at alpha 128 over red 0 gives 128.
		if (a == 255)
			work[i] = uint8_t(ColorMatcher.Pick(c.r * blend.r / 255, c.g * blend.g / 255, c.b * blend.b / 255));
		else
			work[i] = uint8_t(ColorMatcher.Pick((blend.r * a + c.r * (255 - a)) / 255,
				(blend.g * a + c.g * (255 - a)) / 255, (blend.b * a + c.b * (255 - a)) / 255));
	}
	return work;
}

void FMultiPatchTexture::MakeTexture()
{
	// The last column is padded to a power of two: Height 100 (HeightBits 7) and Width 4 give 128
	// + 300 = 428 bytes, zero-filled by make_unique.
	const size_t size = (size_t(1) << HeightBits) + size_t(Height) * (Width - 1);
	Pixels = std::make_unique<uint8_t[]>(size);

	bool truecolor = false;
	// Any part with a blend operation sends the whole composite through the true-colour path.
	for (int i = 0; i < NumParts; i++)
		if (Parts[i].Op != 0)
			truecolor = true;

	if (truecolor)
	{
		// Blend operations only exist in true colour: compose there and
		// match the result back to the palette.
		const size_t pixels = size_t(Width) * Height;
		auto buffer = std::make_unique<uint8_t[]>(pixels * 4);
		FillBuffer(buffer.get(), Width * 4, Height, TEXFMT_RGB);
		for (int y = 0; y < Height; y++)
		{
			// The buffer is BGRA, hence bytes 2, 1 and 0 as red, green and blue; pixels of alpha 0
			// keep index 0, and the output is column-major.
			const uint8_t *in = buffer.get() + size_t(y) * Width * 4;
			for (int x = 0; x < Width; x++, in += 4)
				if (in[3] != 0)
					Pixels[size_t(x) * Height + y] = RGB256k.RGB[in[2] >> 2][in[1] >> 2][in[0] >> 2];
		}
		return;
	}

	uint8_t work[256];
	for (int i = 0; i < NumParts; i++)
	{
		TexPart &part = Parts[i];
		// Canvas parts are skipped and the rest paste in order, later over earlier; a set blend
		// replaces the translation, and a null map from GetBlendMap pastes unmapped.
		if (part.Texture->HasCanvas)
			continue;
		const uint8_t *map = part.Translation != nullptr ? part.Translation->Remap : nullptr;
		const PalEntry b = part.Blend;
		if (b.a != 0 || b.r != 0 || b.g != 0 || b.b != 0)
			map = GetBlendMap(part.Blend, work);
		part.Texture->CopyToBlock(Pixels.get(), Width, Height, part.OriginX, part.OriginY, part.Rotate, map);
	}
}

int FMultiPatchTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	if (Redirect)
		return Parts[0].Texture->CopyTrueColorPixels(bmp, x, y, rotate, inf);

	// No rotation and a plain copy or overwrite with no blend paste straight into the target;
	// anything else composes into a bitmap of the composite's size first and copies that with the
	// rotation and info.
	if (rotate == 0 && (inf == nullptr || ((inf->Op == BLEND_Copy || inf->Op == BLEND_Overwrite) && inf->Blend == 0)))
		return CopyPartsTrueColor(bmp, x, y, inf);

	FBitmap whole;
	whole.Allocate(Width, Height);
	const int result = CopyPartsTrueColor(&whole, 0, 0, nullptr);
	bmp->CopyPixelDataRGB(x, y, whole.GetPixels(), Width, Height, 4, Width * 4, rotate, CF_BGRA, inf);
	return result < 0 ? -1 : result;
}

int FMultiPatchTexture::CopyPartsTrueColor(FBitmap *bmp, int x, int y, FCopyInfo *inf)
{
	// Clipping to the composite's rectangle keeps overhanging parts inside it; the old clip is put
	// back at the end.
	const FClipRect saved = bmp->Clip;
	bmp->Clip.Intersect(x, y, Width, Height);
	if (inf != nullptr && inf->Op == BLEND_Overwrite)
		bmp->Zero();

	for (int i = 0; i < NumParts; i++)
	{
		TexPart &part = Parts[i];
		if (part.Texture->HasCanvas)
			continue;

		FCopyInfo info = {part.Op, 0, {0, 0, 0, 0}, part.Alpha, 0x10000 - part.Alpha};
		const PalEntry b = part.Blend;
		// Full alpha modulates: red 255 gives 65536, red 128 gives 32896.
		if (b.a == 255)
		{
			info.Blend = BLEND_MODULATE;
			info.BlendArgs[0] = b.r * 65536 / 255;
			info.BlendArgs[1] = b.g * 65536 / 255;
			info.BlendArgs[2] = b.b * 65536 / 255;
		}
		else if (b.a != 0)
		{
			// Partial alpha overlays: alpha 128 gives a = 32896, so the colour weighs 32896 and
			// what lies below keeps 32640.
			const int a = (b.a << 16) / 255;
			info.Blend = BLEND_OVERLAY;
			info.BlendArgs[0] = b.r * a;
			info.BlendArgs[1] = b.g * a;
			info.BlendArgs[2] = b.b * a;
			info.BlendArgs[3] = 0x10000 - a;
		}
		else
		{
			// Alpha 0 passes the colour bits as a code, the same number GetBlendMap compares with
			// its special codes.
			info.Blend = b.r << 16 | b.g << 8 | b.b;
		}

		if (part.Translation != nullptr)
			part.Texture->CopyTrueColorTranslated(bmp, x + part.OriginX, y + part.OriginY, part.Rotate,
				part.Translation, &info);
		else
			part.Texture->CopyTrueColorPixels(bmp, x + part.OriginX, y + part.OriginY, part.Rotate, &info);
	}

	bmp->Clip = saved;
	return -1;
}
