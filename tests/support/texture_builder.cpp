/*
 * Builds test textures and the bytes of image lumps. FTestTexture serves its pixel vector column
 * by column and makes its spans the first time they are asked for. Each lump function lays down a
 * fixed-size zeroed header, fills the fields of its header struct at their byte offsets, and
 * appends the given data unchanged. PngBuilder collects chunks as they are added, and only Build
 * puts the signature and an IHDR made from the current fields in front of them.
 */
#include "support/texture_builder.h"

#include "fontwriter.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

FTestTexture::FTestTexture(const char *name, int usetype, int width, int height, std::vector<uint8_t> pixels)
	: FTexture(name), Pixels(std::move(pixels))
{
	// Width and height are narrowed to 16 bits, and CalcBitSize runs only after both are set.
	UseType = uint8_t(usetype);
	Width = uint16_t(width);
	Height = uint16_t(height);
	CalcBitSize();
}

FTestTexture::~FTestTexture()
{
	if (Spans != nullptr)
		FreeSpans(Spans);
}

const uint8_t *FTestTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	if (Pixels.empty())
		return nullptr;
	column = WrapColumn(column);
	if (spans_out != nullptr)
	{
		// Spans are made once, on the first call that asks for them, and freed by the destructor.
		if (Spans == nullptr)
			Spans = CreateSpans(Pixels.data());
		*spans_out = Spans[column];
	}
	// Pixels are stored column-major, so column c starts at c * Height; with Height 4, column 2
	// starts at byte 8.
	return Pixels.data() + column * Height;
}

Bytes EncodeTallSinglePostPatch(int width, uint8_t value)
{
	Bytes lump(8 + 4 * size_t(width), 0);
	PutLittle16(lump, 0, uint16_t(width));
	PutLittle16(lump, 2, 256);
	PutLittle16(lump, 4, 5);
	PutLittle16(lump, 6, 7);
	for (int x = 0; x < width; x++)
	{
		// Each column's offset is the lump size before that column's bytes are appended, so the
		// columns follow the header and offset table in order: with width 2 the table ends at 16,
		// column 0 starts there, and column 1 starts at 16 + 261 = 277.
		PutLittle32(lump, 8 + 4 * size_t(x), uint32_t(lump.size()));
		lump.insert(lump.end(), {0, 0, 0});
		lump.insert(lump.end(), 256, value);
		lump.push_back(0);
		lump.push_back(0xFF);
	}
	return lump;
}

Bytes ImgyLump(int width, int height, int left, int top, uint8_t compression, const Bytes &data)
{
	Bytes lump(24, 0);
	lump[0] = 'I';
	lump[1] = 'M';
	lump[2] = 'G';
	lump[3] = 'Y';
	PutLittle16(lump, 4, uint16_t(width));
	PutLittle16(lump, 6, uint16_t(height));
	PutLittle16(lump, 8, uint16_t(left));
	PutLittle16(lump, 10, uint16_t(top));
	lump[12] = compression;
	lump.insert(lump.end(), data.begin(), data.end());
	return lump;
}

// The same runs as the font lumps' glyphs.
Bytes PackBits(const Bytes &pixels)
{
	return fontwriter::EncodeRuns(pixels);
}

Bytes TgaLump(const TgaHeader &header, const Bytes &rest)
{
	Bytes lump(18, 0);
	lump[0] = header.IdLength;
	lump[1] = header.HasMap;
	lump[2] = header.Type;
	PutLittle16(lump, 3, header.MapFirst);
	PutLittle16(lump, 5, header.MapLength);
	lump[7] = header.MapBits;
	PutLittle16(lump, 12, header.Width);
	PutLittle16(lump, 14, header.Height);
	lump[16] = header.Bits;
	lump[17] = header.Descriptor;
	lump.insert(lump.end(), rest.begin(), rest.end());
	return lump;
}

Bytes PcxLump(const PcxHeader &header, const Bytes &data)
{
	Bytes lump(128, 0);
	lump[0] = header.Manufacturer;
	lump[1] = header.Version;
	lump[2] = header.Encoding;
	lump[3] = header.Bits;
	PutLittle16(lump, 4, uint16_t(header.XMin));
	PutLittle16(lump, 6, uint16_t(header.YMin));
	PutLittle16(lump, 8, uint16_t(header.XMax));
	PutLittle16(lump, 10, uint16_t(header.YMax));
	for (int i = 0; i < 48; i++)
		lump[16 + size_t(i)] = header.Palette16[i];
	lump[65] = header.Planes;
	PutLittle16(lump, 66, header.BytesPerLine);
	lump.insert(lump.end(), data.begin(), data.end());
	return lump;
}

Bytes PcxEncode(const Bytes &raw)
{
	Bytes out;
	for (size_t i = 0; i < raw.size();)
	{
		size_t run = 1;
		while (i + run < raw.size() && run < 63 && raw[i + run] == raw[i])
			run++;
		// A lone byte of 192 or more would read as a count, so it goes out as a run of one:
		// {5,5,5,200,7} becomes {195,5,193,200,7}.
		if (run > 1 || raw[i] >= 192)
		{
			out.push_back(uint8_t(192 + run));
			out.push_back(raw[i]);
		}
		else
			out.push_back(raw[i]);
		i += run;
	}
	return out;
}

Bytes DdsLump(const DdsHeader &header, const Bytes &data)
{
	Bytes lump(128, 0);
	lump[0] = 'D';
	lump[1] = 'D';
	lump[2] = 'S';
	lump[3] = ' ';
	PutLittle32(lump, 4, header.Size);
	PutLittle32(lump, 8, header.Flags);
	PutLittle32(lump, 12, header.Height);
	PutLittle32(lump, 16, header.Width);
	PutLittle32(lump, 20, header.PitchOrLinearSize);
	PutLittle32(lump, 76, header.FormatSize);
	PutLittle32(lump, 80, header.FormatFlags);
	// A FourCC shorter than four characters leaves the rest zero; characters past the fourth are
	// dropped.
	for (size_t i = 0; i < header.FourCC.size() && i < 4; i++)
		lump[84 + i] = uint8_t(header.FourCC[i]);
	PutLittle32(lump, 88, header.Bits);
	for (size_t i = 0; i < 4; i++)
		PutLittle32(lump, 92 + 4 * i, header.Masks[i]);
	lump.insert(lump.end(), data.begin(), data.end());
	return lump;
}

Bytes BigEndian32(uint32_t value)
{
	return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

namespace
{

void AppendChunk(Bytes &out, const std::string &id, const Bytes &data)
{
	// The length field counts only the data, while the CRC covers the chunk type and the data
	// together.
	Bytes body(id.begin(), id.end());
	body.insert(body.end(), data.begin(), data.end());
	Bytes length = BigEndian32(uint32_t(data.size()));
	out.insert(out.end(), length.begin(), length.end());
	out.insert(out.end(), body.begin(), body.end());
	Bytes crc = BigEndian32(Crc32(body));
	out.insert(out.end(), crc.begin(), crc.end());
}

} // namespace

PngBuilder::PngBuilder(uint32_t width, uint32_t height, uint8_t depth, uint8_t colortype, uint8_t interlace)
	: Width(width), Height(height), Depth(depth), ColorType(colortype), Interlace(interlace)
{
}

PngBuilder &PngBuilder::Header(uint8_t compression, uint8_t filter)
{
	Compression = compression;
	Filter = filter;
	return *this;
}

PngBuilder &PngBuilder::Chunk(const std::string &id, const Bytes &data)
{
	AppendChunk(Chunks, id, data);
	return *this;
}

PngBuilder &PngBuilder::Image(const Bytes &rows)
{
	// Samples per pixel follow the colour type, and rows are rounded up to whole bytes: 3 RGB
	// pixels at depth 8 take 9 bytes, and 5 grey pixels at depth 1 take 1 byte.
	const int channels = ColorType == 2 ? 3 : ColorType == 4 ? 2 : ColorType == 6 ? 4 : 1;
	const size_t rowbytes = (size_t(Width) * channels * Depth + 7) / 8;
	// Reads past the end of rows give 0, so a short buffer is padded with zeros.
	auto byte = [&](size_t at) { return at < rows.size() ? rows[at] : uint8_t(0); };
	Bytes filtered;
	if (Interlace == 1)
	{
		// Adam7, for 8-bit samples: seven sub-images, each row with its
		// filter byte.
		static const int passes[7][4] = {
			{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
		// Each pass entry holds x start, y start, x step and y step; a pass whose x start is at or
		// past the width adds no rows.
		for (const auto &pass : passes)
			for (uint32_t y = uint32_t(pass[1]); y < Height; y += uint32_t(pass[3]))
			{
				if (uint32_t(pass[0]) >= Width)
					break;
				filtered.push_back(0);
				for (uint32_t x = uint32_t(pass[0]); x < Width; x += uint32_t(pass[2]))
					for (int c = 0; c < channels; c++)
						filtered.push_back(byte(y * rowbytes + x * channels + size_t(c)));
			}
	}
	else
		for (size_t y = 0; y < Height; y++)
		{
			filtered.push_back(0);
			for (size_t i = 0; i < rowbytes; i++)
				filtered.push_back(byte(y * rowbytes + i));
		}
	uLongf size = compressBound(uLong(filtered.size()));
	Bytes packed(size);
	// compressBound sizes the buffer for the worst case, compress sets size to the real length,
	// and the resize keeps just that length.
	compress(packed.data(), &size, filtered.data(), uLong(filtered.size()));
	packed.resize(size);
	return Chunk("IDAT", packed);
}

Bytes PngBuilder::Build(bool iend) const
{
	Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
	Bytes ihdr = BigEndian32(Width);
	Bytes height = BigEndian32(Height);
	ihdr.insert(ihdr.end(), height.begin(), height.end());
	// Compression and Filter are read here, so Header may be called before or after Image.
	ihdr.insert(ihdr.end(), {Depth, ColorType, Compression, Filter, Interlace});
	AppendChunk(out, "IHDR", ihdr);
	out.insert(out.end(), Chunks.begin(), Chunks.end());
	if (iend)
		AppendChunk(out, "IEND", {});
	return out;
}

Bytes EncodeJpeg(int width, int height, int components, const Bytes &samples, bool progressive)
{
	jpeg_compress_struct cinfo = {};
	jpeg_error_mgr err = {};
	cinfo.err = jpeg_std_error(&err);
	jpeg_create_compress(&cinfo);
	unsigned char *out = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&cinfo, &out, &size);
	cinfo.image_width = JDIMENSION(width);
	cinfo.image_height = JDIMENSION(height);
	cinfo.input_components = components;
	cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
	// in_color_space is set before jpeg_set_defaults, which picks its defaults from it.
	jpeg_set_defaults(&cinfo);
	jpeg_set_quality(&cinfo, 100, TRUE);
	if (progressive)
		jpeg_simple_progression(&cinfo);
	jpeg_start_compress(&cinfo, TRUE);
	while (cinfo.next_scanline < cinfo.image_height)
	{
		// samples must hold width * height * components bytes; each scanline starts next_scanline
		// rows into that buffer.
		JSAMPROW row = const_cast<uint8_t *>(samples.data()) + size_t(cinfo.next_scanline) * width * components;
		jpeg_write_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_compress(&cinfo);
	// The buffer that jpeg_mem_dest allocated is copied out, then freed once the compressor is
	// destroyed.
	Bytes jpeg(out, out + size);
	jpeg_destroy_compress(&cinfo);
	free(out);
	return jpeg;
}
