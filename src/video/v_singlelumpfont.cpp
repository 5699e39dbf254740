// Fonts read from one lump: FON1 (one size, brightness levels), FON2 (own
// palette, run-length glyphs) and BMF (own 6-bit palette, raw glyphs). Every
// read is bounded by the lump; a lump that ends early or contradicts itself
// ends the program before any glyph is allocated.

#include <algorithm>
#include <cstring>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "resourcefiles/w_wad.h"
#include "video/v_fontchars.h"
#include "video/v_fontformats.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

namespace
{

// Little-endian 16-bit read. Each caller first checks that two bytes remain at that offset.
unsigned ReadU16(const uint8_t *p)
{
	return unsigned(p[0]) | unsigned(p[1]) << 8;
}

int Brightness(const uint8_t *rgb)
{
	// The weights sum to 1000, so white gives 255000. The value is only compared between colours,
	// so its scale does not matter.
	return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2];
}

// The character shown in an error: code 0 would end the message before the
// font's name.
int Shown(int code)
{
	return code != 0 ? code : ' ';
}

const TextRangeParm *RangeList(int which)
{
	// Returns null when the set has no segments, so nothing indexes an empty array.
	return RangeParms[which].Size() > 0 ? &RangeParms[which][0] : nullptr;
}

} // namespace

FSingleLumpFont::FSingleLumpFont(const char *fontname, int lump)
{
	FontName = FName(fontname);
	Lump = lump;

	FMemLump mem = Wads.ReadLump(lump);
	const auto *data = static_cast<const uint8_t *>(mem.GetMem());
	// The usable size is one less than the buffer's size. A null buffer gives size 0, which fails
	// every format test below.
	const size_t size = data != nullptr ? mem.GetSize() - 1 : 0;

	// Each format test requires four bytes before it reads the signature.
	if (size >= 4 && data[0] == 0xE1 && data[1] == 0xE6 && data[2] == 0xD5 && data[3] == 0x1A)
		LoadBMF(data, size);
	else if (size >= 4 && memcmp(data, "FON", 3) == 0 && (data[3] == '1' || data[3] == '2'))
	{
		if (data[3] == '1')
			LoadFON1(data, size);
		else
			LoadFON2(data, size);
	}
	else
	{
		I_FatalError("%s is not a recognizable font", fontname);
		// Returning here keeps LoadTranslations and LinkIntoList from running on a font whose
		// slots were never laid out.
		return;
	}
	// Runs only after a loader has set FontType, NumColors and the palette data, because it reads
	// all three.
	LoadTranslations();
	LinkIntoList();
}

void FSingleLumpFont::LoadFON1(const uint8_t *data, size_t size)
{
	if (size < 8)
	{
		I_FatalError("%s is not a recognizable font", FontName.GetChars());
		return;
	}
	// FON1 stores one width and one height for all 256 codes. The pixel streams after the 8-byte
	// header are decoded later, in CheckFON1Chars.
	const int width = int(ReadU16(data + 4));
	const int height = int(ReadU16(data + 6));
	FontType = FONT1;
	ResizeSlots(0, 255);
	SpaceWidth = width;
	Height = height;
	Kerning = 0;
	// This table stays zeroed until CheckFON1Chars fills it with the used colours.
	ColorRemap.reset(new uint8_t[256]());
	for (GlyphSlot &slot : Glyphs)
		slot.XMove = width;
}

void FSingleLumpFont::LoadFON2(const uint8_t *data, size_t size)
{
	// last + 1 < first rejects a last code below first - 1. For example, first 65 and last 64
	// passes, giving count 0 and a font without glyphs.
	if (size < 12 || data[7] + 1 < data[6])
	{
		I_FatalError("%s is not a recognizable font", FontName.GetChars());
		return;
	}
	FontType = FONT2;
	Height = int(ReadU16(data + 4));
	const int first = data[6], last = data[7];
	const int count = last - first + 1;
	const bool sharedwidth = data[8] != 0;
	StretchLuminosity = data[9] == 0;
	// Index 0 is transparent, so the header's value plus one. It is at most 256 entries, or 768
	// bytes of palette.
	NumColors = data[10] + 1;
	size_t pos = 12;
	// Bit 0 of the flags byte marks a signed 16-bit kerning value after the 12-byte header.
	if (data[11] & 1)
	{
		if (size < 14)
		{
			I_FatalError("%s is not a recognizable font", FontName.GetChars());
			return;
		}
		Kerning = int16_t(ReadU16(data + 12));
		pos = 14;
	}
	// With a shared width, the single 16-bit value at pos is read for every code; otherwise each
	// code has its own value.
	const size_t widthbytes = sharedwidth ? 2 : 2 * size_t(count);
	// pos is 12 or 14 here and never exceeds size, so the subtraction cannot wrap. This one test
	// covers the widths and the palette together.
	if (size - pos < widthbytes + 3 * size_t(NumColors))
	{
		I_FatalError("%s is not a recognizable font", FontName.GetChars());
		return;
	}
	std::vector<int> widths(static_cast<size_t>(count));
	for (int i = 0; i < count; i++)
		widths[i] = int(ReadU16(data + pos + (sharedwidth ? 0 : 2 * i)));
	pos += widthbytes;
	memcpy(PaletteData, data + pos, 3 * size_t(NumColors));
	pos += 3 * size_t(NumColors);

	// Every stream is followed before the first glyph is made.
	std::vector<int64_t> offsets(static_cast<size_t>(count), -1);
	for (int i = 0; i < count; i++)
	{
		// The product is 64-bit so that large widths and heights cannot overflow. A zero-size
		// glyph reads no stream bytes and keeps offset -1, so it gets no texture.
		const uint64_t pixels = uint64_t(widths[i]) * uint64_t(Height);
		if (pixels == 0)
			continue;
		// With no output buffer the decoder is used only to find where the stream ends; a negative
		// result is treated as an overrun.
		const int64_t end = V_DecodeFontRLE(data, size, pos, pixels, nullptr);
		if (end < 0)
		{
			const int code = first + i;
			I_FatalError("Overflow decompressing char %d (%c) of %s", code, Shown(code), FontName.GetChars());
			return;
		}
		offsets[i] = int64_t(pos);
		pos = size_t(end);
	}

	// Slots are created only after every stream has passed, so a bad lump allocates no glyph. Slot
	// i holds code first + i.
	ResizeSlots(first, last);
	int sum = 0;
	for (int i = 0; i < count; i++)
	{
		Glyphs[i].XMove = widths[i];
		sum += widths[i];
		if (offsets[i] >= 0)
			Glyphs[i].Texture = new FFontChar2(Lump, int(offsets[i]), widths[i], Height);
	}
	// The space width is the advance of code 32 if present. Otherwise it is half of 'N' rounded up
	// (width 7 gives 4). Otherwise it is two thirds of the mean width.
	if (InRange(32))
		SpaceWidth = Slot(32)->XMove;
	else if (InRange('N'))
		SpaceWidth = (Slot('N')->XMove + 1) / 2;
	else
		SpaceWidth = count > 0 ? (2 * sum) / (3 * count) : 0;
}

void FSingleLumpFont::LoadBMF(const uint8_t *data, size_t size)
{
	// The lambda returns void, so `return unrecognized();` both reports the error and leaves the
	// method.
	auto unrecognized = [&] { I_FatalError("%s is not a recognizable font", FontName.GetChars()); };
	if (size < 17)
		return unrecognized();
	FontType = BMFFONT;
	// Byte 5 is the height, byte 8 the signed kerning and byte 16 the palette count; 3-byte
	// entries start at byte 17.
	Height = data[5];
	Kerning = int8_t(data[8]);
	const int palcount = data[16];
	size_t pos = 17 + 3 * size_t(palcount);
	if (pos >= size)
		return unrecognized();
	// The byte after the palette gives the length of a block that is skipped, plus one byte for
	// the length itself.
	pos += 1 + size_t(data[pos]);
	if (pos + 2 > size)
		return unrecognized();
	const unsigned numchars = ReadU16(data + pos);
	pos += 2;
	// The start of the character records is kept for the second pass.
	const size_t records = pos;

	// First pass: every record lies inside the lump.
	int first = INT_MAX, last = INT_MIN;
	int totalwidth = 0;
	for (unsigned i = 0; i < numchars; i++)
	{
		// Each record is code, width, height, x offset, y offset and advance, followed by width ×
		// height raw pixels. The tests are written as size - pos so they cannot wrap.
		if (size - pos < 6)
			return unrecognized();
		const uint8_t *rec = data + pos;
		const size_t pixels = size_t(rec[1]) * rec[2];
		if (size - pos - 6 < pixels)
			return unrecognized();
		// A record widens the code range only if it has an image or a nonzero advance.
		if ((rec[1] > 0 && rec[2] > 0) || rec[5] > 0)
		{
			first = std::min(first, int(rec[0]));
			last = std::max(last, int(rec[0]));
			totalwidth += rec[1];
		}
		pos += 6 + pixels;
	}
	// first starts at INT_MAX, so first > last means no record counted.
	if (first > last)
	{
		I_FatalError("BMF font defines no characters");
		return;
	}

	ResizeSlots(first, last);
	NumColors = palcount + 1;
	StretchLuminosity = true;

	// Colours sorted by brightness; ColorRemap sends a file index (plus one)
	// to its sorted place.
	uint8_t widened[256][3];
	for (int k = 0; k < palcount; k++)
	{
		for (int c = 0; c < 3; c++)
		{
			const uint8_t v = data[17 + 3 * k + c];
			// Widens 6-bit components to 8 bits by repeating the top bits. For example, 63 becomes
			// 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
			widened[k][c] = uint8_t((v << 2) | (v >> 4));
		}
	}
	std::vector<int> order(static_cast<size_t>(palcount));
	for (int k = 0; k < palcount; k++)
		order[k] = k;
	// stable_sort keeps file order among equally bright colours.
	std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Brightness(widened[a]) < Brightness(widened[b]); });
	ColorRemap.reset(new uint8_t[256]());
	memset(PaletteData, 0, 3);
	for (int j = 0; j < palcount; j++)
	{
		// Pixel value k + 1 stands for file colour k. If file colour 2 is the darkest,
		// ColorRemap[3] = 1 and palette entry 1 holds it, while entry 0 stays black.
		ColorRemap[order[j] + 1] = uint8_t(j + 1);
		memcpy(PaletteData + 3 * (j + 1), widened[order[j]], 3);
	}

	SpaceWidth = -1;
	int nwidth = -1;
	// This pass reads without bounds checks, because the first pass proved that every record fits.
	pos = records;
	for (unsigned i = 0; i < numchars; i++)
	{
		const uint8_t *rec = data + pos;
		const int code = rec[0];
		if (code == ' ')
			SpaceWidth = rec[5];
		if (code == 'N')
			nwidth = rec[5];
		if (InRange(code))
		{
			Slot(code)->XMove = rec[5];
			if (rec[1] > 0 && rec[2] > 0)
			{
				// When a code repeats, the later record replaces the earlier texture and advance.
				delete Slot(code)->Texture;
				// The pixels start after the 6-byte record header; the stored offsets are negated.
				Slot(code)->Texture = new FFontChar2(Lump, int(pos + 6), rec[1], rec[2], -int8_t(rec[3]), -int8_t(rec[4]));
			}
		}
		pos += 6 + size_t(rec[1]) * rec[2];
	}
	if (SpaceWidth < 0)
		SpaceWidth = nwidth >= 0 ? nwidth : (2 * totalwidth) / (3 * (LastCode - FirstCode + 1));
	FixXMoves();
}

void FSingleLumpFont::CheckFON1Chars(double *luminosity)
{
	FMemLump mem = Wads.ReadLump(Lump);
	const auto *data = static_cast<const uint8_t *>(mem.GetMem());
	const size_t size = data != nullptr ? mem.GetSize() - 1 : 0;
	// LoadFON1 put the lump's single glyph width in SpaceWidth, so all 256 glyphs share it.
	const int width = SpaceWidth;
	const uint64_t pixels = uint64_t(width) * uint64_t(Height);

	// All 256 streams are checked before a glyph is made, so that a header
	// claiming huge glyphs in a short lump allocates nothing.
	int64_t offsets[256];
	// The streams follow the 8-byte header back to back, one for each code from 0 to 255.
	size_t pos = 8;
	for (int code = 0; code < 256; code++)
	{
		const int64_t end = V_DecodeFontRLE(data, size, pos, pixels, nullptr);
		if (end < 0)
		{
			I_FatalError("Overflow decompressing char %d (%c) of %s", code, Shown(code), FontName.GetChars());
			return;
		}
		offsets[code] = int64_t(pos);
		pos = size_t(end);
	}

	uint8_t used[256] = {};
	for (int code = 0; code < 256; code++)
	{
		// Every value in the streams counts, literal or repeated.
		const size_t start = size_t(offsets[code]);
		// The last stream ends where decoding of code 255 stopped.
		const size_t end = code < 255 ? size_t(offsets[code + 1]) : pos;
		for (size_t p = start; p < end;)
		{
			// A count byte n ≥ 0 is followed by n + 1 literal bytes. A negative n other than -128
			// is followed by one byte; -128 carries none. For example, 02 a b c marks a, b and c.
			const int n = int8_t(data[p++]);
			if (n >= 0)
			{
				for (int k = 0; k <= n; k++)
					used[data[p++]] = 1;
			}
			else if (n != -128)
				used[data[p++]] = 1;
		}
		Glyphs[code].Texture = new FFontChar2(Lump, int(offsets[code]), width, Height);
	}

	// Used indices 1 to 255 get compact numbers in ascending order. Luminosity runs from 0 at
	// index 1 to 1 at index 255, so index 128 gives 127/254 = 0.5.
	int number = 0;
	ColorRemap[0] = 0;
	for (int k = 1; k < 256; k++)
	{
		if (used[k])
		{
			ColorRemap[k] = uint8_t(++number);
			luminosity[number] = (k - 1) / 254.0;
		}
	}
	// The count covers transparent index 0 plus every used index.
	NumColors = number + 1;
}

void FSingleLumpFont::FixupPalette(uint8_t *identity, double *luminosity, const uint8_t *palette, bool rescale,
    PalEntry *out_palette)
{
	// Entry 0 is transparent: black, with luminosity 0 and identity 0.
	double lo = 1e9, hi = -1e9;
	identity[0] = 0;
	out_palette[0] = MakePalEntry(0);
	luminosity[0] = 0;
	for (int j = 1; j < NumColors; j++)
	{
		const uint8_t *rgb = palette + 3 * j;
		// identity maps each font colour to the closest colour the matcher picks.
		identity[j] = uint8_t(ColorMatcher.Pick(rgb[0], rgb[1], rgb[2]));
		luminosity[j] = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
		out_palette[j] = MakePalEntry(0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
		lo = std::min(lo, luminosity[j]);
		hi = std::max(hi, luminosity[j]);
	}
	for (int j = 1; j < NumColors; j++)
	{
		// Without rescaling, the darkest colour becomes 0 on a 0..255/255 scale. With rescaling,
		// colours spread over 0..1. For lo 50 and hi 150, a colour at 100 gives 0.5 rescaled, or
		// 50/255 ≈ 0.196 otherwise.
		if (!rescale)
			luminosity[j] = (luminosity[j] - lo) / 255.0;
		else
			// One colour alone would divide 0 by 0: it is the brightest.
			luminosity[j] = hi > lo ? (luminosity[j] - lo) / (hi - lo) : 1.0;
	}
}

void FSingleLumpFont::LoadTranslations()
{
	double luminosity[256] = {};
	uint8_t identity[256];
	PalEntry palette[256];

	switch (FontType)
	{
	case FONT1:
		// FON1 takes luminosity from the palette indices and uses console segment set 1, with no
		// identity map or palette.
		CheckFON1Chars(luminosity);
		SetGlyphRemaps(ColorRemap.get());
		BuildTranslations(luminosity, nullptr, RangeList(1), NumColors, nullptr);
		break;

	case FONT2:
	case BMFFONT:
		// FON2 and BMF take luminosity from their own palette and use normal segment set 0.
		FixupPalette(identity, luminosity, PaletteData, StretchLuminosity, palette);
		SetGlyphRemaps(ColorRemap.get());
		BuildTranslations(luminosity, identity, RangeList(0), NumColors, palette);
		break;

	default:
		I_Error("Unknown font type in FSingleLumpFont::LoadTranslation.");
	}
}

void FSingleLumpFont::CreateFontFromPic(FTextureID picnum)
{
	// A null picture leaves height and space width at 0.
	FTexture *pic = TexMan[picnum];
	// The glyphs read from the lump give way to the picture.
	FreeOwnedGlyphs();
	FontType = 3;
	Height = pic != nullptr ? pic->Height : 0;
	SpaceWidth = pic != nullptr ? pic->Width : 0;
	// The only slot is 'A', holding the picture itself, with the picture's width as its advance.
	ResizeSlots('A', 'A');
	Glyphs[0].Texture = pic;
	Glyphs[0].XMove = SpaceWidth;
	NumColors = 0;
	Translations.clear();
	// The picture stays the registry's.
	DontTranslate = true;
}
