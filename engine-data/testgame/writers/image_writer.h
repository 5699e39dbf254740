#pragma once
// The image writer shared by the test game's generator and the tests:
// patches in the column-post format, the patch name list and the binary
// texture directories.

#include <cstdint>
#include <string>
#include <vector>

#include "writers/wad_writer.h"

// One post of a patch column: the top delta byte as stored and the pixels.
struct PatchPost
{
	uint8_t TopDelta;
	Bytes Pixels;
};

// A patch whose columns hold the posts, each column ended by 0xFF. The
// columns follow the offset table in order.
Bytes EncodePatch(int width, int height, int left, int top, const std::vector<std::vector<PatchPost>> &columns);

// A patch of one colour: every column a single post of the whole height.
Bytes SolidPatch(int width, int height, uint8_t value, int left = 0, int top = 0);
// A patch whose pixel (x, y) is the value given for it; zeros are holes.
Bytes PixelPatch(int width, int height, const std::vector<uint8_t> &columnmajor, int left = 0, int top = 0);

// PNAMES: the count (the number of names unless given) and the names,
// NUL-padded to 8 bytes.
Bytes PnamesLump(const std::vector<std::string> &names);
Bytes PnamesLump(const std::vector<std::string> &names, int32_t count);

// One record of a binary texture directory.
struct TextureRecord
{
	struct Patch
	{
		int16_t X, Y, Index;
	};
	std::string Name;
	int16_t Width = 0, Height = 0;
	std::vector<Patch> Patches;
	uint16_t Flags = 0;
	uint8_t ScaleX = 0, ScaleY = 0;
	// The standard layout's unused int16 at offset 18; not 0 makes the
	// whole directory compact.
	int16_t Field18 = 0;
	// Stored in place of the number of patches when set.
	bool HasCount = false;
	int16_t Count = 0;
};
// TEXTURE1 or TEXTURE2: the count, the record offsets and the records in
// the standard layout (10-byte patch entries) or the compact one (6 bytes).
Bytes TextureDirectory(const std::vector<TextureRecord> &records, bool compact = false);
