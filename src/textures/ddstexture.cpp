// DDS images: the first surface, uncompressed with channels described by
// bit masks, or S3TC-compressed (DXT1 to DXT5).

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "textures/bitmap.h"
#include "textures/imagetexture.h"
#include "textures/lumpbytes.h"
#include "video/v_video.h"

namespace
{

constexpr size_t DDS_HEADER_SIZE = 128;

// Header flag bits, tested against Flags and PFFlags.
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
				   DDSD_PIXELFORMAT = 0x1000, DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;

// Even the densest data, a DXT1 block of 16 pixels in 8 bytes, covers far
// less than this per byte: a header claiming more is not believed.
constexpr uint64_t DDS_MAX_PIXELS_PER_BYTE = 64;

// The first character goes in the low byte, which matches a little-endian read of those four
// bytes. FourCC("DXT1") therefore equals Long() applied to the bytes "DXT1".
constexpr uint32_t FourCC(const char *code)
{
	return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
		uint32_t(uint8_t(code[3])) << 24;
}

struct DDSHeader
{
	// Fields read from the main header at offsets 0 to 20.
	uint32_t Magic, Size, Flags, Height, Width, PitchOrLinearSize;
	// Pixel-format fields, which begin at byte 76.
	uint32_t PFSize, PFFlags, PFFourCC, PFBitCount, RMask, GMask, BMask, AMask;

	// From the first 128 bytes of the file.
	explicit DDSHeader(const uint8_t *b)
		: Magic(Long(b)), Size(Long(b + 4)), Flags(Long(b + 8)), Height(Long(b + 12)), Width(Long(b + 16)),
		  PitchOrLinearSize(Long(b + 20)), PFSize(Long(b + 76)), PFFlags(Long(b + 80)), PFFourCC(Long(b + 84)),
		  PFBitCount(Long(b + 88)), RMask(Long(b + 92)), GMask(Long(b + 96)), BMask(Long(b + 100)),
		  AMask(Long(b + 104))
	{
	}

	static uint32_t Long(const uint8_t *p)
	{
		return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
	}
};

bool IsDXT(uint32_t code)
{
	return code == FourCC("DXT1") || code == FourCC("DXT2") || code == FourCC("DXT3") || code == FourCC("DXT4") ||
		code == FourCC("DXT5");
}

// A channel: the mask, the shift that puts its top bit at bit 31, and the
// run of one bits from there down.
struct FChannel
{
	uint32_t Mask = 0;
	int Shift = 0;
	int Bits = 0;

	explicit FChannel(uint32_t mask) : Mask(mask)
	{
		if (mask == 0)
			return;
		// Example: the 5-bit mask 0x0000F800 gives Shift 16, because 0xF800 << 16 = 0xF8000000,
		// and Bits 5. Only the run of ones starting at the top bit is counted.
		Shift = __builtin_clz(mask);
		for (uint32_t m = mask << Shift; m & 0x80000000u; m <<= 1)
			Bits++;
	}

	// Bit replication widens a narrow channel to 8 bits; a channel of 8 bits
	// or more (up to the whole 32) already fills them.
	uint8_t Value(uint32_t d) const
	{
		uint32_t c = (d & Mask) << Shift;
		// Example with that mask: d = 0x8000 gives c = 0x80000000, then c | c >> 5 = 0x84000000,
		// which yields 132. A full 0xF800 yields 255.
		if (Bits > 0 && Bits < 8)
			c |= c >> Bits;
		return uint8_t(c >> 24);
	}
};

class FDDSTexture : public FImageTexture
{
public:
	FDDSTexture(int lumpnum, const DDSHeader &hdr) : FImageTexture(nullptr, lumpnum)
	{
		UseType = TEXUSE_MiscPatch;
		Width = uint16_t(hdr.Width);
		Height = uint16_t(hdr.Height);
		CalcBitSize();
		Masked = false;
		if (hdr.PFFlags & DDPF_FOURCC)
		{
			// Format holds the FourCC code for compressed data, and a byte count of 1 to 4
			// otherwise. The two ranges cannot meet.
			Format = hdr.PFFourCC;
			LinearSize = hdr.PitchOrLinearSize;
		}
		else
		{
			Format = hdr.PFBitCount / 8;
			RedMask = hdr.RMask;
			GreenMask = hdr.GMask;
			BlueMask = hdr.BMask;
			AlphaMask = (hdr.PFFlags & DDPF_ALPHAPIXELS) ? hdr.AMask : 0;
			// Without an explicit pitch, each row is padded to 4 bytes. Example: width 3 at 3
			// bytes per pixel gives 9 bytes, rounded up to 12.
			Pitch = (hdr.Flags & DDSD_PITCH) ? hdr.PitchOrLinearSize : (Width * Format + 3) & ~3u;
			LinearSize = Pitch * Height;
		}
	}

	FTextureFormat GetFormat() override { return TEXFMT_RGB; }
	bool UseBasePalette() override { return false; }
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf) override;

protected:
	void MakeTexture() override;

private:
	// Red, green, blue and alpha per pixel in row order; what the data does
	// not reach stays transparent black.
	std::vector<uint8_t> DecodeRGBA() const;
	void DecodeUncompressed(const FLumpBytes &data, uint8_t *out) const;
	void DecodeBlocks(const FLumpBytes &data, uint8_t *out) const;

	uint32_t Format = 0;
	uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
	uint32_t Pitch = 0;
	uint32_t LinearSize = 0;
};

std::vector<uint8_t> FDDSTexture::DecodeRGBA() const
{
	FLumpBytes data(SourceLump);
	std::vector<uint8_t> rgba(size_t(Width) * Height * 4, 0);
	// Any other format leaves the buffer all zero.
	if (Format >= 1 && Format <= 4)
		DecodeUncompressed(data, rgba.data());
	else if (IsDXT(Format))
		DecodeBlocks(data, rgba.data());
	return rgba;
}

void FDDSTexture::DecodeUncompressed(const FLumpBytes &data, uint8_t *out) const
{
	const FChannel red(RedMask), green(GreenMask), blue(BlueMask), alpha(AlphaMask);
	for (int y = 0; y < Height; y++)
	{
		// Rows start right after the 128-byte header. Decoding stops at the first pixel that would
		// read past the data, so the remaining pixels stay zero.
		const size_t row = DDS_HEADER_SIZE + size_t(y) * Pitch;
		for (int x = 0; x < Width; x++, out += 4)
		{
			const size_t at = row + size_t(x) * Format;
			if (at + Format > data.Size())
				return;
			uint32_t d = 0;
			// The pixel's bytes are assembled little-endian before the masks are applied.
			for (uint32_t i = 0; i < Format; i++)
				d |= uint32_t(data[at + i]) << (8 * i);
			out[0] = red.Value(d);
			out[1] = green.Value(d);
			out[2] = blue.Value(d);
			out[3] = AlphaMask != 0 ? alpha.Value(d) : 255;
		}
	}
}

// The four colours of a colour block, red, green, blue, alpha each.
void BlockColors(const uint8_t *block, bool fourcolors, uint8_t colors[4][4])
{
	// The two endpoints are 5:6:5 colours. Each channel is widened to 8 bits by repeating its top
	// bits; for example, 5-bit 31 becomes 255.
	const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
	for (int i = 0; i < 2; i++)
	{
		const uint16_t c = i == 0 ? c0 : c1;
		const int r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
		colors[i][0] = uint8_t(r5 << 3 | r5 >> 2);
		colors[i][1] = uint8_t(g6 << 2 | g6 >> 4);
		colors[i][2] = uint8_t(b5 << 3 | b5 >> 2);
		colors[i][3] = 255;
	}
	// DXT2 to DXT5 always use four colours. DXT1 uses four only when c0 > c1; otherwise it gets
	// the midpoint and transparent black.
	fourcolors = fourcolors || c0 > c1;
	for (int ch = 0; ch < 3; ch++)
	{
		const int a = colors[0][ch], b = colors[1][ch];
		// Example: c0 = 0xF800 (red 255) and c1 = 0x001F (red 0) give colour 2 a red of (510 + 0 +
		// 1) / 3 = 170.
		colors[2][ch] = uint8_t(fourcolors ? (2 * a + b + 1) / 3 : (a + b) / 2);
		colors[3][ch] = uint8_t(fourcolors ? (a + 2 * b + 1) / 3 : 0);
	}
	colors[2][3] = 255;
	colors[3][3] = fourcolors ? 255 : 0;
}

void AlphaTable(int a0, int a1, uint8_t table[8])
{
	table[0] = uint8_t(a0);
	table[1] = uint8_t(a1);
	// With a0 > a1, six steps are interpolated between the ends. Otherwise there are four steps
	// plus fixed 0 and 255. Example: a0 = 255 and a1 = 0 give table[2] = (1530 + 3) / 7 = 218.
	if (a0 > a1)
	{
		for (int i = 1; i <= 6; i++)
			table[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
	}
	else
	{
		for (int i = 1; i <= 4; i++)
			table[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
		table[6] = 0;
		table[7] = 255;
	}
}

void FDDSTexture::DecodeBlocks(const FLumpBytes &data, uint8_t *out) const
{
	const bool dxt1 = Format == FourCC("DXT1");
	const bool explicitalpha = Format == FourCC("DXT2") || Format == FourCC("DXT3");
	// In 16-byte blocks, alpha comes first and the colour block is the last 8 bytes. DXT1 has only
	// the colour block.
	const size_t blocksize = dxt1 ? 8 : 16;
	size_t at = DDS_HEADER_SIZE;
	for (int by = 0; by < Height; by += 4)
		for (int bx = 0; bx < Width; bx += 4, at += blocksize)
		{
			if (at + blocksize > data.Size())
				return;
			const uint8_t *block = data.Bytes() + at;
			uint8_t colors[4][4];
			BlockColors(block + blocksize - 8, !dxt1, colors);
			uint8_t alphas[8];
			uint64_t alphabits = 0;
			if (!dxt1 && !explicitalpha)
			{
				AlphaTable(block[0], block[1], alphas);
				for (int i = 0; i < 6; i++)
					alphabits |= uint64_t(block[2 + i]) << (8 * i);
			}
			for (int py = 0; py < 4 && by + py < Height; py++)
			{
				// Each row of the block has one index byte, with 2 bits per pixel and the leftmost
				// pixel in the low bits.
				const int rowbits = block[blocksize - 4 + py];
				for (int px = 0; px < 4 && bx + px < Width; px++)
				{
					uint8_t *pixel = out + (size_t(by + py) * Width + bx + px) * 4;
					memcpy(pixel, colors[(rowbits >> (2 * px)) & 3], 4);
					const int n = py * 4 + px;
					if (explicitalpha)
						pixel[3] = uint8_t(((block[n / 2] >> (4 * (n & 1))) & 15) * 17);
					else if (!dxt1)
						pixel[3] = alphas[(alphabits >> (3 * n)) & 7];
				}
			}
		}
}

void FDDSTexture::MakeTexture()
{
	std::vector<uint8_t> rgba = DecodeRGBA();
	Pixels = std::make_unique<uint8_t[]>(size_t(Width) * Height);
	for (size_t i = 0; i < size_t(Width) * Height; i++)
	{
		const uint8_t *p = rgba.data() + i * 4;
		uint8_t index = 0;
		// Alpha below 128 becomes index 0 and marks the texture as masked. Other pixels are
		// matched with 6 bits per channel.
		if (p[3] < 128)
			Masked = true;
		else
			index = RGB256k.RGB[p[0] >> 2][p[1] >> 2][p[2] >> 2];
		// Row-major pixel i, at x = i % Width and y = i / Width, moves to column-major position x
		// * Height + y.
		Pixels[(i % Width) * Height + i / Width] = index;
	}
}

int FDDSTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	std::vector<uint8_t> rgba = DecodeRGBA();
	// Each pixel is 4 bytes to the right, and each row Width * 4 bytes down.
	bmp->CopyPixelDataRGB(x, y, rgba.data(), Width, Height, 4, Width * 4, rotate, CF_RGBA, inf);
	return -1;
}

bool Acceptable(const DDSHeader &hdr, size_t size)
{
	const uint32_t required = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
	// Besides the magic, the header must have a 32-byte pixel format and must give caps, both
	// sizes and the pixel format.
	if (hdr.Magic != FourCC("DDS ") || (hdr.Size != 124 && hdr.Size != FourCC("DDS ")) || hdr.PFSize != 32 ||
		(hdr.Flags & required) != required)
		return false;
	// Sizes a texture can hold, and no more pixels than the data could cover.
	if (hdr.Width < 1 || hdr.Width > 65535 || hdr.Height < 1 || hdr.Height > 65535 ||
		uint64_t(hdr.Width) * hdr.Height > DDS_MAX_PIXELS_PER_BYTE * (size - DDS_HEADER_SIZE))
		return false;
	if (hdr.PFFlags & DDPF_FOURCC)
		return IsDXT(hdr.PFFourCC) && (hdr.Flags & DDSD_LINEARSIZE) != 0;
	const uint32_t bytes = hdr.PFBitCount / 8;
	return (hdr.PFFlags & DDPF_RGB) != 0 && bytes >= 1 && bytes <= 4 &&
		(!(hdr.Flags & DDSD_PITCH) || hdr.PitchOrLinearSize > 0);
}

} // namespace

FTexture *DDSTexture_TryCreate(FileReader &file, int lumpnum)
{
	uint8_t bytes[DDS_HEADER_SIZE];
	file.Seek(0, SEEK_SET);
	// A file shorter than the header is rejected before anything is parsed.
	if (file.Read(bytes, DDS_HEADER_SIZE) != long(DDS_HEADER_SIZE))
		return nullptr;
	const DDSHeader hdr(bytes);
	if (!Acceptable(hdr, size_t(file.GetWindowLength())))
		return nullptr;
	return new FDDSTexture(lumpnum, hdr);
}
