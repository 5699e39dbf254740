// KVX models, the VOXELDEF definitions and the colour remapping of models.

#include "swrenderer/scene/r_voxel.h"

#include <cstring>
#include <vector>

#include "actors/sprites.h"
#include "console/c_console.h"
#include "core/sc_man.h"
#include "core/sc_man_tokens.h"
#include "resourcefiles/w_wad.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "video/v_palette.h"

TArray<FVoxel *> Voxels;
TArray<FVoxelDef *> VoxelDefs;

namespace
{

// The file's layout, little-endian: up to five levels, each a byte count,
// three sizes, three pivots (1/256 voxel), SizeX + 1 column offsets (int32),
// SizeX * (SizeY + 1) column-row offsets (int16) and the slabs; then a
// palette of 768 bytes that must end the lump exactly.
constexpr int64_t KvxPaletteBytes = 768;
// The three sizes and three pivots after a level's byte count, which the
// byte count includes.
constexpr int64_t KvxLevelHeader = 24;

int32_t KvxRead32(const uint8_t *p)
{
	return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int16_t KvxRead16(const uint8_t *p)
{
	return int16_t(uint16_t(p[0] | p[1] << 8));
}

// Where one level lies in the lump, once its sizes and offsets are known to
// fit it.
struct FKvxLevelLayout
{
	int64_t Sizes = 0;      // the three sizes, after the byte count
	int64_t SizeX = 0;
	int64_t SizeY = 0;
	int64_t OffsetSize = 0; // the two offset arrays
	int64_t SlabBytes = 0;  // 0: an empty level
	// The whole slabs at the start of the slab bytes; a rest too short for a
	// slab is not copied.
	int64_t SlabsUsed = 0;

	const uint8_t *ColumnOffsets(const uint8_t *raw) const { return raw + Sizes + KvxLevelHeader; }
	const uint8_t *RowOffsets(const uint8_t *raw) const { return ColumnOffsets(raw) + (SizeX + 1) * 4; }
	const uint8_t *Slabs(const uint8_t *raw) const { return raw + Sizes + KvxLevelHeader + OffsetSize; }

	// Column x's offset as the model keeps it: counted from the slabs.
	int32_t ColumnOffset(const uint8_t *raw, int64_t x) const
	{
		return int32_t(int64_t(KvxRead32(ColumnOffsets(raw) + x * 4)) - OffsetSize);
	}
};

struct FKvxLayout
{
	FKvxLevelLayout Levels[FVoxel::MAXMIPS];
	int NumLevels = 0;
};

// The sizes and offsets of the level whose byte count is at pos, with room
// bytes of levels left from there; false when the level does not fit them.
// Each size is bounded by the byte count before it is multiplied, so no
// size of the file can overflow the arithmetic.
bool KvxCheckLevelSizes(const uint8_t *raw, int64_t pos, int64_t room, FKvxLevelLayout &level)
{
	const int64_t count = KvxRead32(raw + pos);
	if (count > room || count < KvxLevelHeader)
		return false;
	level.Sizes = pos + 4;
	level.SizeX = KvxRead32(raw + level.Sizes);
	level.SizeY = KvxRead32(raw + level.Sizes + 4);
	const int64_t sizez = KvxRead32(raw + level.Sizes + 8);
	if (level.SizeX < 1 || level.SizeY < 1 || sizez < 1)
		return false;
	const int64_t body = count - KvxLevelHeader;
	if (level.SizeX > body / 4 || level.SizeY > body / 2)
		return false;
	level.OffsetSize = (level.SizeX + 1) * 4 + level.SizeX * (level.SizeY + 1) * 2;
	if (level.OffsetSize > body)
		return false;
	level.SlabBytes = body - level.OffsetSize;
	return true;
}

// The offsets of a level with slabs: the columns start at the slabs and end
// at their end, and every slab list, its end included, lies within them.
bool KvxCheckLevelOffsets(const uint8_t *raw, const FKvxLevelLayout &level)
{
	if (level.ColumnOffset(raw, 0) != 0 || level.ColumnOffset(raw, level.SizeX) != level.SlabBytes)
		return false;
	const uint8_t *rows = level.RowOffsets(raw);
	for (int64_t x = 0; x < level.SizeX; x++)
	{
		const int64_t column = level.ColumnOffset(raw, x);
		for (int64_t y = 0; y <= level.SizeY; y++)
		{
			const int64_t at = column + KvxRead16(rows + (x * (level.SizeY + 1) + y) * 2);
			if (at < 0 || at > level.SlabBytes)
				return false;
		}
	}
	return true;
}

// The slabs of a level: none may run past the slab bytes.
bool KvxCheckLevelSlabs(const uint8_t *raw, FKvxLevelLayout &level)
{
	const uint8_t *slab = level.Slabs(raw);
	int64_t left = level.SlabBytes;
	while (left >= 3)
	{
		const int64_t bytes = 3 + slab[1];
		if (bytes > left)
			return false;
		slab += bytes;
		left -= bytes;
	}
	level.SlabsUsed = level.SlabBytes - left;
	return true;
}

// Where every level of the lump lies; false when the lump is not a valid
// model. Nothing is allocated before the whole lump is known to be good.
bool KvxCheck(const uint8_t *raw, int64_t size, FKvxLayout &layout)
{
	int64_t room = size - KvxPaletteBytes - 4;
	int64_t pos = 0;
	int levels = 0;
	for (; levels < FVoxel::MAXMIPS && room >= KvxLevelHeader; levels++)
	{
		FKvxLevelLayout &level = layout.Levels[levels];
		if (!KvxCheckLevelSizes(raw, pos, room, level))
			return false;
		if (level.SlabBytes > 0 && (!KvxCheckLevelOffsets(raw, level) || !KvxCheckLevelSlabs(raw, level)))
			return false;
		const int64_t step = level.Sizes + KvxLevelHeader + level.OffsetSize + level.SlabBytes - pos;
		pos += step;
		room -= step;
	}
	if (levels == 0 || pos != size - KvxPaletteBytes)
		return false;
	// Empty levels at the end are dropped.
	while (levels > 0 && layout.Levels[levels - 1].SlabBytes == 0)
		levels--;
	layout.NumLevels = levels;
	return true;
}

// Copies one checked level into the model's level.
void KvxCopyLevel(const uint8_t *raw, const FKvxLevelLayout &from, FVoxelMipLevel &level)
{
	level.SizeX = int(from.SizeX);
	level.SizeY = int(from.SizeY);
	level.SizeZ = KvxRead32(raw + from.Sizes + 8);
	const uint8_t *pivot = raw + from.Sizes + 12;
	level.Pivot = DVector3(KvxRead32(pivot) / 256., KvxRead32(pivot + 4) / 256., KvxRead32(pivot + 8) / 256.);
	if (from.SlabBytes == 0)
		return;
	const int64_t rows = from.SizeX * (from.SizeY + 1);
	level.Block = std::make_unique<int32_t[]>(size_t((from.OffsetSize + from.SlabBytes + 3) / 4));
	level.OffsetX = level.Block.get();
	level.OffsetXY = reinterpret_cast<int16_t *>(level.OffsetX + from.SizeX + 1);
	level.SlabData = reinterpret_cast<uint8_t *>(level.OffsetXY + rows);
	level.SlabBytes = int32_t(from.SlabBytes);
	for (int64_t x = 0; x <= from.SizeX; x++)
		level.OffsetX[x] = from.ColumnOffset(raw, x);
	const uint8_t *rowOffsets = from.RowOffsets(raw);
	for (int64_t i = 0; i < rows; i++)
		level.OffsetXY[i] = KvxRead16(rowOffsets + i * 2);
	memcpy(level.SlabData, from.Slabs(raw), size_t(from.SlabsUsed));
}

// The last palette remapped and its table; stale until the first remap.
uint8_t VoxelRemapPalette[768];
uint8_t VoxelRemapTable[256];
bool VoxelRemapStale = true;

} // namespace

// Every size and offset is checked against the lump before anything is
// allocated or copied, so a malformed model is rejected instead of being
// read or drawn out of bounds.
FVoxel *R_LoadKVX(int lumpnum)
{
	const int64_t size = Wads.LumpLength(lumpnum);
	if (size < KvxPaletteBytes + 4)
		return nullptr;
	const FMemLump lump = Wads.ReadLump(lumpnum);
	const auto *raw = static_cast<const uint8_t *>(lump.GetMem());
	if (raw == nullptr)
		return nullptr;
	FKvxLayout layout;
	if (!KvxCheck(raw, size, layout))
		return nullptr;

	auto voxel = std::make_unique<FVoxel>();
	voxel->NumMips = layout.NumLevels;
	for (int i = 0; i < layout.NumLevels; i++)
		KvxCopyLevel(raw, layout.Levels[i], voxel->Mips[i]);
	// Lower levels turn about half the pivot of the level above, whatever
	// the file says.
	for (int i = 1; i < voxel->NumMips; i++)
		voxel->Mips[i].Pivot = voxel->Mips[i - 1].Pivot / 2;
	voxel->LumpNum = lumpnum;
	voxel->Palette = std::make_unique<uint8_t[]>(KvxPaletteBytes);
	memcpy(voxel->Palette.get(), raw + size - KvxPaletteBytes, KvxPaletteBytes);
	return voxel.release();
}

FVoxelDef *R_LoadVoxelDef(int lumpnum, int spin)
{
	FVoxel *vox = R_LoadKVX(lumpnum);
	if (vox == nullptr)
	{
		Printf("%s is not a valid voxel file\n", Wads.GetLumpFullName(lumpnum));
		return nullptr;
	}
	auto *def = new FVoxelDef; // owned by VoxelDefs
	def->Voxel = vox;
	def->PlacedSpin = spin;
	def->DroppedSpin = spin;
	def->Scale = 1;
	def->AngleOffset = 90;
	Voxels.Push(vox);
	VoxelDefs.Push(def);
	return def;
}

void FVoxel::Remap()
{
	if (Palette == nullptr)
		return;
	if (NumMips > 0)
	{
		if (VoxelRemapStale || memcmp(VoxelRemapPalette, Palette.get(), sizeof(VoxelRemapPalette)) != 0)
		{
			memcpy(VoxelRemapPalette, Palette.get(), sizeof(VoxelRemapPalette));
			VoxelRemapStale = false;
			const auto *pal = reinterpret_cast<const uint32_t *>(GPalette.Colors);
			for (int i = 0; i < 256; i++)
			{
				const auto widen = [](int c) { return (c << 2) | (c >> 4); };
				VoxelRemapTable[i] = uint8_t(BestColor(pal, widen(Palette[i * 3]), widen(Palette[i * 3 + 1]),
					widen(Palette[i * 3 + 2]), 1, 256));
			}
		}
		for (int i = 0; i < NumMips; i++)
		{
			FVoxelMipLevel &level = Mips[i];
			uint8_t *p = level.SlabData;
			uint8_t *const end = p + level.SlabBytes;
			while (p != nullptr && end - p >= 3)
			{
				const int len = p[1];
				for (int j = 0; j < len; j++)
					p[3 + j] = VoxelRemapTable[p[3 + j]];
				p += 3 + len;
			}
		}
	}
	RemovePalette();
}

void FVoxel::RemovePalette()
{
	Palette.reset();
}

void R_DeinitVoxels()
{
	for (FVoxelDef *def : VoxelDefs)
		delete def;
	for (FVoxel *vox : Voxels)
		delete vox;
	VoxelDefs.Clear();
	Voxels.Clear();
}

namespace
{

// A frame of a pending VOXELDEF entry: a frame index, or every frame.
constexpr int VoxelDefAllFrames = -1;

struct FVoxelDefOptions
{
	double Scale = 1;
	int PlacedSpin = 0;
	int DroppedSpin = 0;
	double AngleOffset = 90;
	bool OverridePalette = false;
};

// The scanner's integer with the sign read before it; "-2147483648" arrives
// as the cut value INT_MIN and stays there, as the scanner keeps it.
int VoxelDefApplySign(bool negative, int value)
{
	return negative ? int(0u - unsigned(value)) : value;
}

// "=" optional "-" integer.
int VoxelDefSignedInt(FScanner &sc)
{
	sc.MustGetToken('=');
	const bool negative = sc.CheckToken('-');
	sc.MustGetToken(TK_IntConst);
	return VoxelDefApplySign(negative, sc.IntValue);
}

// The option block; false when the lump ended inside it.
bool VoxelDefReadOptions(FScanner &sc, FVoxelDefOptions &opts)
{
	if (!sc.CheckToken('{'))
		return true;
	while (!sc.CheckToken('}'))
	{
		if (!sc.GetToken())
		{
			FScriptPosition(sc).Message(SEVERITY_WARNING, "Unterminated voxel option block\n");
			return false;
		}
		sc.TokenMustBe(TK_Identifier);
		const FString option(sc.TokenText, size_t(sc.TokenLength));
		if (option.CompareNoCase("scale") == 0)
		{
			sc.MustGetToken('=');
			sc.MustGetToken(TK_FloatConst);
			opts.Scale = sc.FloatValue;
		}
		else if (option.CompareNoCase("spin") == 0)
			opts.PlacedSpin = opts.DroppedSpin = VoxelDefSignedInt(sc);
		else if (option.CompareNoCase("placedspin") == 0)
			opts.PlacedSpin = VoxelDefSignedInt(sc);
		else if (option.CompareNoCase("droppedspin") == 0)
			opts.DroppedSpin = VoxelDefSignedInt(sc);
		else if (option.CompareNoCase("angleoffset") == 0)
		{
			sc.MustGetToken('=');
			const bool negative = sc.CheckToken('-');
			if (sc.CheckToken(TK_IntConst))
				opts.AngleOffset = VoxelDefApplySign(negative, sc.IntValue) + 90.;
			else
			{
				sc.MustGetToken(TK_FloatConst);
				opts.AngleOffset = (negative ? -sc.FloatValue : sc.FloatValue) + 90.;
			}
		}
		else if (option.CompareNoCase("overridepalette") == 0)
			opts.OverridePalette = true;
		else
		{
			FScriptPosition(sc).Message(SEVERITY_WARNING, "Unknown voxel option '%s'\n", option.GetChars());
			if (sc.CheckToken('='))
				sc.MustGetAnyToken();
		}
	}
	return true;
}

// The model of the voxel lump the entry names: the one loaded already for
// that lump, or a new one; null with a message when there is none.
FVoxel *VoxelDefFindModel(FScanner &sc, const char *name)
{
	const int lump = Wads.CheckNumForFullName(name, true, NAMESPACE_VOXELS);
	if (lump < 0)
	{
		FScriptPosition(sc).Message(SEVERITY_WARNING, "Voxel \"%s\" not found.\n", name);
		return nullptr;
	}
	for (FVoxel *vox : Voxels)
		if (vox->LumpNum == lump)
			return vox;
	FVoxel *vox = R_LoadKVX(lump);
	if (vox == nullptr)
	{
		FScriptPosition(sc).Message(SEVERITY_WARNING, "\"%s\" is not a valid voxel file.\n", name);
		return nullptr;
	}
	Voxels.Push(vox);
	return vox;
}

struct FVoxelDefPending
{
	int Sprite;
	int Frame;
};

// A 4-character sprite name, or 5 with the frame letter; unknown sprites
// are skipped silently.
void VoxelDefAddSprite(FScanner &sc, std::vector<FVoxelDefPending> &pending)
{
	const size_t len = strlen(sc.TokenText);
	if (len != 4 && len != 5)
	{
		FScriptPosition(sc).Message(SEVERITY_WARNING, "Sprite name \"%s\" is wrong size.\n", sc.TokenText);
		return;
	}
	int frame = VoxelDefAllFrames;
	if (len == 5)
	{
		const char letter = char(toupper(static_cast<unsigned char>(sc.TokenText[4])));
		if (letter < 'A' || letter > ']')
		{
			FScriptPosition(sc).Message(SEVERITY_WARNING, "Sprite frame %c is invalid.\n", letter);
			return;
		}
		frame = letter - 'A';
	}
	char name[5] = {};
	memcpy(name, sc.TokenText, 4);
	const int sprite = GetSpriteIndex(name, false);
	if (sprite >= 0)
		pending.push_back({sprite, frame});
}

void VoxelDefParseLump(int lump)
{
	FScanner sc(lump);
	std::vector<FVoxelDefPending> pending;
	while (sc.GetString())
	{
		if (strcmp(sc.TokenText, "=") != 0)
		{
			VoxelDefAddSprite(sc, pending);
			continue;
		}
		if (pending.empty())
			FScriptPosition(sc).Message(SEVERITY_WARNING, "No sprites specified for voxel.\n");
		sc.SetCMode(true);
		sc.MustGetToken(TK_StringConst);
		const FString voxelname(sc.TokenText, size_t(sc.TokenLength));
		FVoxel *vox = VoxelDefFindModel(sc, voxelname.GetChars());
		FVoxelDefOptions opts;
		const bool complete = VoxelDefReadOptions(sc, opts);
		sc.SetCMode(false);
		if (vox != nullptr && !pending.empty())
		{
			if (opts.OverridePalette)
				vox->RemovePalette();
			auto *def = new FVoxelDef; // owned by VoxelDefs
			def->Voxel = vox;
			def->Scale = opts.Scale;
			def->PlacedSpin = opts.PlacedSpin;
			def->DroppedSpin = opts.DroppedSpin;
			def->AngleOffset = opts.AngleOffset;
			VoxelDefs.Push(def);
			for (const FVoxelDefPending &entry : pending)
			{
				if (entry.Frame == VoxelDefAllFrames)
					for (int frame = MAX_SPRITE_FRAMES - 1; frame >= 0; frame--)
						VOX_AddVoxel(entry.Sprite, frame, def);
				else
					VOX_AddVoxel(entry.Sprite, entry.Frame, def);
			}
		}
		pending.clear();
		if (!complete)
			return;
	}
	if (!pending.empty())
		FScriptPosition(sc).Message(SEVERITY_WARNING, "Unexpected end of file\n");
}

} // namespace

void R_InitVoxels()
{
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("VOXELDEF", &lastlump)) != -1)
		VoxelDefParseLump(lump);
}
