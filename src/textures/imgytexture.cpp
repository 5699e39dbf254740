// IMGY images: a 24-byte header and 8-bit palette indices in row order,
// plain or PackBits-packed as one stream over all rows.

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "textures/imagetexture.h"
#include "textures/lumpbytes.h"
#include "textures/textures.h"

namespace
{

// "IMGY", width, height (uint16), left and top offset (int16), the
// compression byte at 12, eleven reserved bytes, then the data.
constexpr size_t IMGY_HEADER_SIZE = 24;

// A packed run of 128 pixels takes two bytes: no stream can encode more.
constexpr uint64_t IMGY_MAX_PIXELS_PER_BYTE = 64;

class FIMGYTexture : public FImageTexture
{
public:
	FIMGYTexture(int lumpnum, uint16_t width, uint16_t height, int16_t left, int16_t top)
		: FImageTexture(nullptr, lumpnum)
	{
		Width = width;
		Height = height;
		OffsetX = left;
		OffsetY = top;
		CalcBitSize();
	}

protected:
	void MakeTexture() override;
};

void FIMGYTexture::MakeTexture()
{
	FLumpBytes data(SourceLump);
	if (Width != 65535)
	{
		Width = data.Word(4);
		Height = data.Word(6);
		OffsetX = data.Int16(8);
		OffsetY = data.Int16(10);
		CalcBitSize();
	}

	// Pixels the data does not reach stay transparent.
	const size_t count = size_t(Width) * Height;
	Pixels = std::make_unique<uint8_t[]>(count);
	const uint8_t *in = data.Bytes() + IMGY_HEADER_SIZE;
	const uint8_t *end = data.Bytes() + (data.Size() > IMGY_HEADER_SIZE ? data.Size() : IMGY_HEADER_SIZE);
	size_t written = 0;
	auto put = [&](uint8_t value) {
		Pixels[(written % Width) * Height + written / Width] = value;
		written++;
	};

	if (data.Size() > 12 && data[12] == 0)
	{
		while (written < count && in < end)
			put(*in++);
		return;
	}
	while (written < count && in < end)
	{
		const int8_t code = int8_t(*in++);
		if (code >= 0)
		{
			for (int i = 0; i <= code && written < count && in < end; i++)
				put(*in++);
		}
		else if (code != -128)
		{
			if (in == end)
				break;
			const uint8_t value = *in++;
			for (int i = 0; i < 1 - code && written < count; i++)
				put(value);
		}
	}
}

} // namespace

FTexture *IMGYTexture_TryCreate(FileReader &file, int lumpnum)
{
	uint8_t header[12] = {};
	file.Seek(0, SEEK_SET);
	if (file.Read(header, 12) != 12 || memcmp(header, "IMGY", 4) != 0)
		return nullptr;
	const uint16_t width = uint16_t(header[4] | header[5] << 8);
	const uint16_t height = uint16_t(header[6] | header[7] << 8);
	// An empty image would divide by zero when a column wraps, and a header
	// claiming more pixels than its data can hold would allocate for nothing.
	const long length = file.GetWindowLength();
	const uint64_t databytes = length > long(IMGY_HEADER_SIZE) ? uint64_t(length) - IMGY_HEADER_SIZE : 0;
	if (width == 0 || height == 0 || uint64_t(width) * height > databytes * IMGY_MAX_PIXELS_PER_BYTE)
		return nullptr;
	return new FIMGYTexture(lumpnum, width, height, int16_t(header[8] | header[9] << 8),
		int16_t(header[10] | header[11] << 8));
}
