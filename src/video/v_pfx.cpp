// Palette and conversion routines of every surface format.

#include "video/v_pfx.h"

#include <cstddef>
#include <cstring>

#include "core/i_error.h"
#include "video/mediaimports.h"

// Holds the routines and masks that SetFormat chooses; as a global it starts zeroed, so Convert
// and SetPalette are null until SetFormat has run.
PfxState GPfx;
// Filled by GPfx.SetPalette and read for every pixel by the Look conversions, so it must be
// refilled whenever the palette or the surface format changes.
PfxPalette GPfxPal;

namespace
{

// A channel shifted into place by its shift and direction.
uint32_t Place(int value, int shift, bool left, uint32_t mask)
{
	// Example for 565 red: mask 0xF800 gives shift 8 to the left, so 0xFF becomes 0xFF00 and the
	// mask keeps 0xF800; blue 0x1F gives shift 3 to the right, so 0xFF becomes 0x1F.
	return (left ? uint32_t(value) << shift : uint32_t(value) >> shift) & mask;
}

// Serves any 16-bit layout that is neither 555 nor 565, using the shifts, flags and Bits16 masks
// that SetFormat stored in GPfx.
void Palette16Generic(const PalEntry *pal)
{
	const PfxState &s = GPfx;
	for (int i = 0; i < 256; i++)
	{
		GPfxPal.Pal16[i] = uint16_t(Place(pal[i].r, s.RedShift, s.ShiftFlags & 1, s.Masks.Bits16.Red) |
		                            Place(pal[i].g, s.GreenShift, s.ShiftFlags & 4, s.Masks.Bits16.Green) |
		                            Place(pal[i].b, s.BlueShift, s.ShiftFlags & 2, s.Masks.Bits16.Blue));
	}
}

// Keeps the top five bits of each channel: red 0xFF << 7 is 0x7F80, and the mask leaves 0x7C00.
void Palette16_555(const PalEntry *pal)
{
	for (int i = 0; i < 256; i++)
		GPfxPal.Pal16[i] = uint16_t(((pal[i].r << 7) & 0x7C00) | ((pal[i].g << 2) & 0x03E0) | (pal[i].b >> 3));
}

// Green keeps six bits here: 0xFF << 3 masked by 0x07E0.
void Palette16_565(const PalEntry *pal)
{
	for (int i = 0; i < 256; i++)
		GPfxPal.Pal16[i] = uint16_t(((pal[i].r << 8) & 0xF800) | ((pal[i].g << 3) & 0x07E0) | (pal[i].b >> 3));
}

void Palette32Generic(const PalEntry *pal)
{
	const PfxState &s = GPfx;
	for (int i = 0; i < 256; i++)
	{
		GPfxPal.Pal32[i] = Place(pal[i].r, s.RedShift, s.ShiftFlags & 1, s.Masks.Bits32.Red) |
		                   Place(pal[i].g, s.GreenShift, s.ShiftFlags & 4, s.Masks.Bits32.Green) |
		                   Place(pal[i].b, s.BlueShift, s.ShiftFlags & 2, s.Masks.Bits32.Blue);
	}
}

// Chosen for red 0xFF0000, green 0xFF00 and blue 0xFF; the 256 four-byte entries are copied
// unchanged, 1024 bytes.
void Palette32Copy(const PalEntry *pal)
{
	memcpy(GPfxPal.Pal32, pal, 1024);
}

// Chosen for the layout with red in the low byte and blue in bits 16 to 23.
void Palette32Swap(const PalEntry *pal)
{
	for (int i = 0; i < 256; i++)
		GPfxPal.Pal32[i] = uint32_t(pal[i].b) << 16 | uint32_t(pal[i].g) << 8 | pal[i].r;
}

// Stores one pixel of the target type from an index.
struct Copy8
{
	using Pixel = uint8_t;
	static void Put(Pixel *p, uint8_t index) { *p = index; }
};
struct Look8
{
	using Pixel = uint8_t;
	static void Put(Pixel *p, uint8_t index) { *p = GPfxPal.Pal8[index]; }
};
struct Look16
{
	using Pixel = uint16_t;
	static void Put(Pixel *p, uint8_t index) { *p = GPfxPal.Pal16[index]; }
};
struct Look32
{
	using Pixel = uint32_t;
	static void Put(Pixel *p, uint8_t index) { *p = GPfxPal.Pal32[index]; }
};
// Three bytes a pixel: the low three bytes of the table entry.
struct Look24
{
	struct Pixel
	{
		uint8_t b[3];
	};
	static void Put(Pixel *p, uint8_t index)
	{
		// For the copy layout the entry is red << 16 | green << 8 | blue, so the bytes go out
		// blue, green, red.
		const uint32_t v = GPfxPal.Pal32[index];
		p->b[0] = uint8_t(v);
		p->b[1] = uint8_t(v >> 8);
		p->b[2] = uint8_t(v >> 16);
	}
};

// The rows are written through byte pointers, so every pixel type works
// at any pitch; the compiler vectorises the unscaled inner loops.
template<class Format>
void Convert(const uint8_t *src, int srcpitch, void *destin, int destpitch, int destwidth, int destheight, int xstep,
    int ystep, int xfrac, int yfrac)
{
	using Pixel = typename Format::Pixel;
	if (destwidth == 0 && destheight == 0)
		return;
	auto *dest = static_cast<uint8_t *>(destin);
	// A step of 65536 is 1.0 in 16.16, so this path copies row for row, and xfrac and yfrac are
	// ignored.
	if (xstep == 65536 && ystep == 65536)
	{
		for (int y = 0; y < destheight; y++, src += srcpitch, dest += destpitch)
		{
			auto *row = reinterpret_cast<Pixel *>(dest);
			for (int x = 0; x < destwidth; x++)
				Format::Put(row + x, src[x]);
		}
		return;
	}
	// Each row restarts at xfrac and takes source column x >> 16; with xstep 32768 the columns run
	// 0, 0, 1, 1. The source row advances only when yfrac passes 65536, so ystep 32768 from 0
	// draws each row twice, and a step above 65536 skips rows.
	for (int y = 0; y < destheight; y++, dest += destpitch)
	{
		auto *row = reinterpret_cast<Pixel *>(dest);
		int x = xfrac;
		for (int i = 0; i < destwidth; i++, x += xstep)
			Format::Put(row + i, src[x >> 16]);
		yfrac += ystep;
		if (yfrac >= 65536)
		{
			src += (yfrac >> 16) * srcpitch;
			yfrac &= 0xffff;
		}
	}
}

// Whole blocks of 2 x 2 or 4 x 4 pixels per source byte.
template<int Size>
void CopyBlocks(const uint8_t *src, int srcpitch, uint8_t *dest, int destpitch, int destwidth, int destheight)
{
	for (int y = 0; y < destheight / Size; y++, src += srcpitch)
	{
		for (int r = 0; r < Size; r++, dest += destpitch)
		{
			for (int x = 0; x < destwidth / Size; x++)
				memset(dest + x * Size, src[x], Size);
		}
	}
}

// Serves bits -8, which copies indices; exact 2x and 4x enlargements become memset blocks and
// ignore xfrac and yfrac.
void Convert8Copy(const uint8_t *src, int srcpitch, void *dest, int destpitch, int destwidth, int destheight,
    int xstep, int ystep, int xfrac, int yfrac)
{
	if (destwidth == 0 && destheight == 0)
		return;
	if (xstep == 32768 && ystep == 32768)
		CopyBlocks<2>(src, srcpitch, static_cast<uint8_t *>(dest), destpitch, destwidth, destheight);
	else if (xstep == 16384 && ystep == 16384)
		CopyBlocks<4>(src, srcpitch, static_cast<uint8_t *>(dest), destpitch, destwidth, destheight);
	else
		Convert<Copy8>(src, srcpitch, dest, destpitch, destwidth, destheight, xstep, ystep, xfrac, yfrac);
}

// Right shifts down to 0xFF or below mark a left shift; a small mask is
// doubled up to 0x80 and shifted right. A mask of 0 never gets there; it
// keeps shift 0 and contributes nothing.
void ComputeShift(uint32_t mask, uint8_t &shift, uint8_t &flags, uint8_t bit)
{
	shift = 0;
	// For 0xF800, eight right shifts reach 0xF8, so the shift is 8 and the flag marks it as a left
	// shift; for 0x1F, three doublings reach 0xF8, giving shift 3 to the right.
	if (mask >= 0xff)
	{
		while (mask > 0xff)
		{
			mask >>= 1;
			shift++;
		}
		flags |= bit;
	}
	else if (mask != 0)
	{
		while (mask < 0x80)
		{
			mask <<= 1;
			shift++;
		}
	}
}

} // namespace

void PfxState::SetFormat(int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
	switch (bits)
	{
	// Both 8-bit cases return before the shift step, so they leave the masks and shifts as they
	// were.
	case -8:
		SetPalette = nullptr;
		Convert = Convert8Copy;
		return;
	case 8:
		SetPalette = nullptr;
		Convert = ::Convert<Look8>;
		return;
	case 16:
		// The two common layouts get fixed routines; the masks are stored regardless, for
		// Palette16Generic.
		if (redMask == 0x7C00 && greenMask == 0x03E0 && blueMask == 0x001F)
			SetPalette = Palette16_555;
		else if (redMask == 0xF800 && greenMask == 0x07E0 && blueMask == 0x001F)
			SetPalette = Palette16_565;
		else
			SetPalette = Palette16Generic;
		Masks.Bits16.Red = uint16_t(redMask);
		Masks.Bits16.Green = uint16_t(greenMask);
		Masks.Bits16.Blue = uint16_t(blueMask);
		Convert = ::Convert<Look16>;
		break;
	case 24:
		// Look24 writes the low three bytes of Pal32, so only these two byte orders can be drawn.
		if (redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF)
			SetPalette = Palette32Copy;
		else if (redMask == 0xFF && greenMask == 0xFF00 && blueMask == 0xFF0000)
			SetPalette = Palette32Swap;
		else
			I_FatalError("24-bit displays are only supported if they are RGB or BGR");
		Convert = ::Convert<Look24>;
		break;
	case 32:
		if (redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF)
			SetPalette = Palette32Copy;
		else if (redMask == 0xFF && greenMask == 0xFF00 && blueMask == 0xFF0000)
			SetPalette = Palette32Swap;
		else
			SetPalette = Palette32Generic;
		Masks.Bits32.Red = redMask;
		Masks.Bits32.Green = greenMask;
		Masks.Bits32.Blue = blueMask;
		Convert = ::Convert<Look32>;
		break;
	default:
		I_FatalError("Can't draw to %d-bit displays", bits);
		return;
	}
	// ComputeShift only ORs bits into ShiftFlags, so the flags must be cleared first; the shifts
	// are computed even for the fixed layouts that never read them.
	ShiftFlags = 0;
	ComputeShift(redMask, RedShift, ShiftFlags, 1);
	ComputeShift(greenMask, GreenShift, ShiftFlags, 4);
	ComputeShift(blueMask, BlueShift, ShiftFlags, 2);
}

namespace
{

// Below this many pixels a frame converts faster on one thread than the
// drawing threads take to wake.
constexpr int64_t PfxBandedPixels = 256000;

// Passed by pointer to every band; it lives on the stack of PfxConvertFrame, so all bands must be
// done before that call returns.
struct PfxFrame
{
	const uint8_t *Src;
	int SrcPitch;
	uint8_t *Dest;
	int DestPitch;
	int Width;
	int Height;
};

void ConvertBand(void *data, int index, int count)
{
	const PfxFrame &frame = *static_cast<const PfxFrame *>(data);
	// Band index of count covers rows from Height * index / count up to Height * (index + 1) /
	// count, with 64-bit products. Neighbouring bands share their bounds, so each row is converted
	// once: Height 600 in 4 bands gives 0-150, 150-300, 300-450, 450-600.
	const int first = int(int64_t(frame.Height) * index / count);
	const int end = int(int64_t(frame.Height) * (index + 1) / count);
	// When there are more bands than rows, some bands are empty: Height 3 in 4 bands leaves band 0
	// with rows 0 to 0.
	if (end <= first)
		return;
	GPfx.Convert(frame.Src + ptrdiff_t(first) * frame.SrcPitch, frame.SrcPitch,
	    frame.Dest + ptrdiff_t(first) * frame.DestPitch, frame.DestPitch, frame.Width, end - first, 65536, 65536, 0, 0);
}

} // namespace

void PfxConvertFrame(const uint8_t *src, int srcpitch, void *dest, int destpitch, int width, int height)
{
	// Example: 640 x 400 is exactly 256000 pixels and is banded, while 640 x 399 converts in one
	// call.
	if (MediaImports.PfxRunBands == nullptr || int64_t(width) * height < PfxBandedPixels)
	{
		GPfx.Convert(src, srcpitch, dest, destpitch, width, height, 65536, 65536, 0, 0);
		return;
	}
	PfxFrame frame{src, srcpitch, static_cast<uint8_t *>(dest), destpitch, width, height};
	MediaImports.PfxRunBands(ConvertBand, &frame);
}
