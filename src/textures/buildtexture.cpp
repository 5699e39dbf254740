// Build ART tile files: every tile becomes a texture whose pixels stay in
// the file's buffer, with the animations and sprite views its attributes
// describe.

#include <cstring>
#include <memory>

#include "core/files.h"
#include "platform/st_start.h"
#include "resourcefiles/w_wad.h"
#include "textures/r_sprites.h"
#include "textures/textures.h"

namespace
{

// Reads a little-endian 32-bit value. The bytes are combined as unsigned so that a set top bit
// does not shift into a signed sign bit, and only the result is turned into a signed value.
int32_t ArtLong(const uint8_t *p)
{
	return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

uint16_t ArtShort(const uint8_t *p)
{
	return uint16_t(p[0] | p[1] << 8);
}

// last - first + 1 without overflow; 0 for a file that holds no tiles.
int64_t TileCount(const uint8_t *tiles)
{
	// An ART file starts with the value 1 at offset 0, the first tile number at 8 and the last at
	// 12. For example, first 0 and last 255 give 256 tiles.
	if (ArtLong(tiles) != 1)
		return 0;
	// Widening to 64 bits keeps last - first + 1 exact even for the extremes, where first is
	// INT32_MIN and last is INT32_MAX (2^32 tiles).
	const int64_t first = ArtLong(tiles + 8), last = ArtLong(tiles + 12);
	return last >= first ? last - first + 1 : 0;
}

// The header, the tables and every tile's pixels must lie inside the file;
// the tile reader trusts a kept buffer.
bool ArtFileFits(const uint8_t *tiles, size_t length)
{
	if (length < 16)
		return false;
	const int64_t count = TileCount(tiles);
	// Each tile takes 8 bytes of tables: a 2-byte width, a 2-byte height and 4 attribute bytes.
	// Comparing against (length - 16) / 8 rejects a count the file cannot hold before anything is
	// multiplied.
	if (count == 0 || uint64_t(count) > (length - 16) / 8)
		return false;
	// Each product is at most 65535 squared, and the count is bounded by the length, so the sum
	// cannot wrap. Example: tiles of 64x64 and 32x16 need 16 + 16 + 4096 + 512 = 4640 bytes.
	uint64_t pixels = 16 + 8 * uint64_t(count);
	for (int64_t k = 0; k < count; k++)
		pixels += uint64_t(ArtShort(tiles + 16 + 2 * k)) * ArtShort(tiles + 16 + 2 * count + 2 * k);
	return pixels <= length;
}

class FBuildTexture : public FTexture
{
public:
	FBuildTexture(int tilenum, const uint8_t *pixels, int width, int height, int left, int top)
		: FTexture(nullptr, -1), Pixels(pixels)
	{
		Width = uint16_t(width);
		Height = uint16_t(height);
		OffsetX = int16_t(left);
		OffsetY = int16_t(top);
		CalcBitSize();
		// The tile number is zero-padded to four digits: tile 5 becomes BTIL0005 and tile 12345
		// becomes BTIL12345.
		Name.Format("BTIL%04d", tilenum);
		UseType = TEXUSE_BuildTile;
	}

	~FBuildTexture() override
	{
		if (Spans != nullptr)
			FreeSpans(Spans);
	}

	const uint8_t *GetPixels() override { return Pixels; }

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		column = WrapColumn(column);
		if (spans_out != nullptr)
		{
			if (Spans == nullptr)
				Spans = CreateSpans(Pixels);
			*spans_out = Spans[column];
		}
		// Tile pixels are stored column by column, so column c starts c * Height bytes in. The
		// spans are built once, on the first request that wants them.
		return Pixels + size_t(column) * Height;
	}

	// The pixels belong to the tile file, which lives as long as the tiles.
	void Unload() override {}

private:
	const uint8_t *Pixels;
	Span **Spans = nullptr; // owned
};

// Five views mirror the three on the left; eight views are all drawn.
void AddSpriteViews(FTexture *tex, FTextureID t, int layout)
{
	// For tile id t, layout 1 gives the eight directions t, t+1, t+2, t+3, t+4, t+3, t+2, t+1.
	// Layout 2 gives t, t+7, t+6, t+5, t+4, t+3, t+2, t+1.
	static const int FiveViews[8] = {0, 1, 2, 3, 4, 3, 2, 1};
	static const int EightViews[8] = {0, 7, 6, 5, 4, 3, 2, 1};
	const int *views = layout == 1 ? FiveViews : EightViews;

	spriteframe_t frame = {};
	frame.voxelDef = nullptr;
	frame.flipBits = layout == 1 ? 0x00FC : 0;
	for (int dir = 0; dir < 8; dir++)
		frame.rotations[dir * 2] = frame.rotations[dir * 2 + 1] = FTextureID(t.GetIndex() + views[dir]);
	tex->Rotations = SpriteFrames.Push(frame);
}

uint8_t *ReadWhole(FileReader &file, long &length)
{
	file.Seek(0, SEEK_END);
	length = file.Tell();
	file.Seek(0, SEEK_SET);
	if (length < 0)
		return nullptr;
	// The caller owns the new[] buffer. On a short read it is freed here and null is returned.
	auto *buffer = new uint8_t[size_t(length) + 1];
	if (file.Read(buffer, length) != length)
	{
		delete[] buffer;
		return nullptr;
	}
	return buffer;
}

} // namespace

int FTextureManager::CountTiles(const uint8_t *tiles)
{
	return int(TileCount(tiles));
}

int FTextureManager::CountBuildTiles()
{
	TArray<uint8_t *> kept;
	// A buffer that is null or fails the size check is freed at once. Only kept buffers are handed
	// to BuildTileFiles, and they must outlive the textures that point into them.
	auto keep = [&](uint8_t *buffer, size_t length) {
		if (buffer != nullptr && ArtFileFits(buffer, length))
			kept.Push(buffer);
		else
			delete[] buffer;
	};

	// The three X become the file number, 000 to 999.
	char name[] = "tilesXXX.art";
	// Example: i = 42 gives tiles042.art.
	auto setnumber = [&](int i) {
		name[5] = char('0' + i / 100);
		name[6] = char('0' + i / 10 % 10);
		name[7] = char('0' + i % 10);
	};

	int i = 0;
	int palette = Wads.CheckNumForFullName("blood.pal");
	if (palette >= 0)
	{
		FString path = Wads.GetWadFullName(Wads.GetLumpFile(palette));
		long slash = path.LastIndexOf('/');
		// The path is cut back to its directory, keeping the trailing slash, or a slash is
		// appended when the path has none.
		path = slash >= 0 ? FString(path.GetChars(), size_t(slash + 1)) : path + "/";
		// Files are read from disk until the first missing number. A file that cannot be read or
		// fails the check is dropped, but its number is still used up.
		for (; i < 1000; i++)
		{
			setnumber(i);
			FileReader file;
			if (!file.Open((path + name).GetChars()))
				break;
			long length = 0;
			uint8_t *buffer = ReadWhole(file, length);
			keep(buffer, size_t(length));
		}
	}

	// The lump search continues from the number where the disk search stopped. If tiles000 to
	// tiles017 were on disk, lumps are looked up from tiles018.
	for (; i < 1000; i++)
	{
		setnumber(i);
		int lump = Wads.CheckNumForFullName(name);
		if (lump < 0)
			break;
		FMemLump data = Wads.ReadLump(lump);
		const size_t length = data.GetSize() - 1;
		auto *buffer = new uint8_t[length + 1];
		if (length > 0)
			memcpy(buffer, data.GetMem(), length);
		keep(buffer, length);
	}

	int total = 0;
	for (uint8_t *buffer : kept)
	{
		BuildTileFiles.Push(buffer);
		total += CountTiles(buffer);
	}
	return total;
}

void FTextureManager::InitBuildTiles()
{
	// Only frames added by this call are patched below. Earlier sprite frames are left alone.
	const unsigned firstframe = SpriteFrames.Size();
	for (uint8_t *tiles : BuildTileFiles)
		AddTiles(tiles);

	// A view past the last registered texture shows the tile itself.
	const int count = NumTextures();
	for (unsigned i = firstframe; i < SpriteFrames.Size(); i++)
		for (FTextureID &view : SpriteFrames[i].rotations)
			if (view.GetIndex() >= count)
				view = SpriteFrames[i].rotations[0];
}

void FTextureManager::AddTiles(uint8_t *tiles)
{
	const int count = CountTiles(tiles);
	const int first = ArtLong(tiles + 8);
	const uint8_t *widths = tiles + 16;
	const uint8_t *heights = widths + 2 * size_t(count);
	const uint8_t *attributes = heights + 2 * size_t(count);
	// The pixels of all tiles follow the header and the three tables, packed in tile order.
	uint8_t *pixels = tiles + 16 + 8 * size_t(count);
	struct AnimatedTile
	{
		FTextureID Id;
		uint32_t Attributes;
	};
	TArray<AnimatedTile> animated;

	for (int k = 0; k < count; k++)
	{
		const int width = ArtShort(widths + 2 * k), height = ArtShort(heights + 2 * k);
		// An empty tile gets no texture. Skipping it leaves the pixel pointer in place, which is
		// correct because it has no pixel bytes.
		if (width == 0 || height == 0)
			continue;
		const uint32_t attr = uint32_t(ArtLong(attributes + 4 * k));
		// Bits 8 to 15 and 16 to 23 are signed offsets from the centre. Example: width 64 and an x
		// byte of 0xFE give left = -2 + 32 = 30.
		const int left = int8_t(attr >> 8) + width / 2;
		const int top = int8_t(attr >> 16) + height / 2;

		auto *tex = new FBuildTexture(first + k, pixels, width, height, left, top);
		FTextureID id = AddTexture(tex);
		const size_t size = size_t(width) * height;
		// Build palettes are stored reversed.
		for (size_t p = 0; p < size; p++)
			pixels[p] = uint8_t(255 - pixels[p]);
		pixels += size;

		if (StartScreen != nullptr)
			StartScreen->Progress();

		// Bits 0 to 5 give the frame count and bits 6 to 7 the animation type. Type 0 is never
		// animated.
		const int frames = attr & 0x3F, type = (attr >> 6) & 3;
		if (frames != 0 && type != 0)
			animated.Push({id, attr});

		const int layout = (attr >> 28) & 7;
		if (layout == 1 || layout == 2)
			AddSpriteViews(tex, id, layout);
	}

	// A range can only be checked once the tiles after its first exist.
	static const uint8_t Kinds[4] = {0, FAnimDef::ANIM_OscillateUp, FAnimDef::ANIM_Forward, FAnimDef::ANIM_Backward};
	for (const AnimatedTile &tile : animated)
	{
		// Bits 24 to 27 scale the speed by powers of two. A value of 0 gives 1000 / 120 = 8, and 3
		// gives 8000 / 120 = 66.
		const uint32_t speed = (1000u << ((tile.Attributes >> 24) & 15)) / 120;
		FAnimDef *anim = AddSimpleAnim(tile.Id, tile.Attributes & 0x3F, speed);
		if (anim != nullptr)
			anim->Kind = Kinds[(tile.Attributes >> 6) & 3];
	}
}
