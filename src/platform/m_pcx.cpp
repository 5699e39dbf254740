// PCX screenshots: a 128-byte header, run-length encoded lines and, for a
// paletted picture, the palette at the end. Every number is written byte by
// byte, little-endian, as the format lays it out.

#include <cstring>
#include <vector>

#include "core/files.h"
#include "platform/m_screenshot.h"
#include "core/palentry.h"

namespace
{

void PutLittle16(uint8_t *p, int v)
{
	p[0] = uint8_t(v);
	p[1] = uint8_t(v >> 8);
}

void BuildHeader(uint8_t header[128], int width, int height, int planes, int bytesPerLine)
{
	memset(header, 0, 128);
	header[0] = 10;  // manufacturer
	header[1] = 5;   // version
	header[2] = 1;   // run-length encoding
	header[3] = 8;   // bits per pixel and plane
	PutLittle16(header + 8, width - 1);
	PutLittle16(header + 10, height - 1);
	PutLittle16(header + 12, 75);
	PutLittle16(header + 14, 75);
	// 16..63 the unused 16-colour palette, 64 reserved: zero.
	header[65] = uint8_t(planes);
	PutLittle16(header + 66, bytesPerLine);
	PutLittle16(header + 68, 1); // colour or black and white palette
}

// Run-length encodes one line: runs of equal bytes, and single bytes that
// would read as a count, go out as a count byte 0xC0 + n and the value, in
// pieces of at most 63.
void EncodeLine(const uint8_t *line, size_t len, std::vector<uint8_t> &out)
{
	size_t i = 0;
	while (i < len)
	{
		uint8_t value = line[i];
		size_t run = 1;
		while (i + run < len && line[i + run] == value)
			++run;
		i += run;
		for (; run >= 63; run -= 63)
		{
			out.push_back(0xC0 + 63);
			out.push_back(value);
		}
		if (run > 1 || (run == 1 && value >= 0xC0))
			out.push_back(uint8_t(0xC0 + run));
		if (run > 0)
			out.push_back(value);
	}
}

} // namespace

bool WritePCXfile(FileWriter *file, const uint8_t *buffer, const PalEntry *palette, ESSType color_type, int width,
    int height, int pitch)
{
	if (color_type != SS_PAL && color_type != SS_RGB && color_type != SS_BGRA)
		return false;
	const int planes = color_type == SS_PAL ? 1 : 3;
	const int bytesPerLine = width + (width & 1);

	uint8_t header[128];
	BuildHeader(header, width, height, planes, bytesPerLine);
	if (file->Write(header, 128) != 128)
		return false;

	std::vector<uint8_t> line(size_t(bytesPerLine) * size_t(planes));
	std::vector<uint8_t> encoded;
	for (int y = 0; y < height; ++y, buffer += pitch)
	{
		encoded.clear();
		if (color_type == SS_PAL)
		{
			EncodeLine(buffer, size_t(width), encoded);
			// Lines are an even number of bytes long.
			if (width & 1)
				encoded.push_back(0);
		}
		else
		{
			// One plane each of red, green and blue, each padded to the
			// even line length.
			const int step = color_type == SS_RGB ? 3 : 4;
			const int red = color_type == SS_RGB ? 0 : 2;
			const int blue = color_type == SS_RGB ? 2 : 0;
			const int offsets[3] = {red, 1, blue};
			std::fill(line.begin(), line.end(), 0);
			for (int plane = 0; plane < 3; ++plane)
				for (int x = 0; x < width; ++x)
					line[size_t(plane) * size_t(bytesPerLine) + size_t(x)] = buffer[x * step + offsets[plane]];
			EncodeLine(line.data(), line.size(), encoded);
		}
		if (file->Write(encoded.data(), encoded.size()) != encoded.size())
			return false;
	}

	if (color_type == SS_PAL)
	{
		uint8_t pal[769];
		pal[0] = 12;
		for (int i = 0; i < 256; ++i)
		{
			pal[1 + i * 3] = palette[i].r;
			pal[2 + i * 3] = palette[i].g;
			pal[3 + i * 3] = palette[i].b;
		}
		if (file->Write(pal, sizeof(pal)) != sizeof(pal))
			return false;
	}
	return true;
}
