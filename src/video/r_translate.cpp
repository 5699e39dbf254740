// The translation record and the operations that fill it.

#include "video/r_translate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "console/c_console.h"
#include "core/colormatcher.h"
#include "video/v_native.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

// Prints the message for every index that is not a palette index; true
// when all are.
bool IndicesInRange(std::initializer_list<int> indices)
{
	// The unsigned cast turns a negative index into a value above 255, so one test rejects both
	// ends; the loop keeps going after a failure so that every bad index is reported.
	bool good = true;
	for (int index : indices)
	{
		if (unsigned(index) > 255)
		{
			Printf("Palette index %i is out of range [0..255]\n", index);
			good = false;
		}
	}
	return good;
}

// Slot 0 becomes fully transparent and every other slot fully opaque, whatever alpha the colour
// had; each Add method passes the destination slot, so a range covering index 0 keeps it
// transparent.
PalEntry Opaque(PalEntry color, int slot)
{
	color.a = slot == 0 ? 0 : 255;
	return color;
}

int Pick(int r, int g, int b)
{
	return ColorMatcher.Pick(r, g, b);
}

} // namespace

FRemapTable::FRemapTable(int count)
{
	Alloc(count);
}

FRemapTable::FRemapTable(const FRemapTable &other)
{
	Alloc(other.NumEntries);
	CopyFrom(other);
}

FRemapTable &FRemapTable::operator=(const FRemapTable &other)
{
	if (&other == this)
		return *this;
	// The block is replaced only when the counts differ; with equal counts the old block and its
	// native palette stay and are overwritten in place.
	if (other.NumEntries != NumEntries)
	{
		Free();
		Alloc(other.NumEntries);
	}
	CopyFrom(other);
	return *this;
}

FRemapTable::~FRemapTable()
{
	Free();
}

void FRemapTable::CopyFrom(const FRemapTable &other)
{
	memcpy(Remap, other.Remap, NumEntries);
	memcpy(Palette, other.Palette, NumEntries * sizeof(PalEntry));
	Disabled = other.Disabled;
}

bool FRemapTable::operator==(const FRemapTable &other) const
{
	return &other == this ||
	       (other.NumEntries == NumEntries && memcmp(other.Palette, Palette, NumEntries * sizeof(PalEntry)) == 0);
}

void FRemapTable::Alloc(int count)
{
	// One block: the indices, then the colours. Four-byte alignment of the
	// colours holds because every table has a multiple of four entries;
	// the block itself is allocated as PalEntry to keep it for any count.
	const int words = (count * 5 + 3) / 4;
	// For 256 entries, words is (1280 + 3) / 4 = 320, so the colours start at byte 256 of a
	// 1280-byte block; the max keeps a zero count from asking for an empty array.
	auto *block = new PalEntry[std::max(words, 1)];
	Remap = reinterpret_cast<uint8_t *>(block);
	Palette = reinterpret_cast<PalEntry *>(Remap + count);
	Native = nullptr;
	NumEntries = count;
	Disabled = 0;
}

void FRemapTable::Free()
{
	KillNative();
	delete[] reinterpret_cast<PalEntry *>(Remap);
	Remap = nullptr;
	Palette = nullptr;
	NumEntries = 0;
}

void FRemapTable::MakeIdentity()
{
	for (int i = 0; i < NumEntries; i++)
	{
		Remap[i] = uint8_t(i);
		// The & 255 repeats the palette for tables longer than 256; only index 0 keeps the
		// palette's own alpha.
		Palette[i] = GPalette.Colors[i & 255];
		if (i != 0)
			Palette[i].a = 255;
	}
}

bool FRemapTable::IsIdentity() const
{
	// Only the indices are checked, at most the first 256, so colours differing from the palette
	// do not make a table non-identity.
	for (int i = 0; i < 256 && i < NumEntries; i++)
	{
		if (Remap[i] != i)
			return false;
	}
	return true;
}

void FRemapTable::KillNative()
{
	delete Native;
	Native = nullptr;
}

void FRemapTable::UpdateNative()
{
	if (Native != nullptr)
		Native->Update();
}

FNativePalette *FRemapTable::GetNative()
{
	// Built on the first request and kept until KillNative; with no frame buffer the result stays
	// null and the next call tries again.
	if (Native == nullptr && screen != nullptr)
		Native = screen->CreatePalette(this);
	return Native;
}

bool FRemapTable::AddIndexRange(int start, int end, int pal1, int pal2)
{
	if (!IndicesInRange({start, end, pal1, pal2}))
		return false;
	const uint8_t *drawremap = GPalette.DrawRemap;
	// A single slot maps straight to pal1, and pal2 is only range-checked; both slot and target go
	// through DrawRemap, giving the indices the drawers use.
	if (start == end)
	{
		const int j = drawremap[start], k = drawremap[pal1];
		Remap[j] = uint8_t(k);
		Palette[j] = Opaque(GPalette.Colors[k], j);
		return true;
	}
	if (start > end)
	{
		std::swap(start, end);
		std::swap(pal1, pal2);
	}
	// Example: 112:127=96:111 gives step 15 / 15 = 1 and maps 112..127 to 96..111; written
	// 127:112=96:111, the swap makes pal1 111 and step -1, so the ramp runs backwards.
	const double step = double(pal2 - pal1) / (end - start);
	double p = pal1;
	for (int i = start; i <= end; i++, p += step)
	{
		const int j = drawremap[i], k = drawremap[int(std::round(p))];
		Remap[j] = uint8_t(k);
		Palette[j] = Opaque(GPalette.Colors[k], j);
	}
	return true;
}

bool FRemapTable::AddColorRange(int start, int end, int r1, int g1, int b1, int r2, int g2, int b2)
{
	if (!IndicesInRange({start, end}))
		return false;
	const uint8_t *drawremap = GPalette.DrawRemap;
	if (start == end)
	{
		const int j = drawremap[start];
		Palette[j] = Opaque(PalEntry{uint8_t(b1), uint8_t(g1), uint8_t(r1), 0}, j);
		Remap[j] = uint8_t(Pick(r1, g1, b1));
		return true;
	}
	if (start > end)
	{
		std::swap(start, end);
		std::swap(r1, r2);
		std::swap(g1, g2);
		std::swap(b1, b2);
	}
	// Example: 0:4=[0,0,0]:[255,0,0] gives rs 63.75; r runs 0, 63.75, 127.5, 191.25, 255,
	// truncates to 0, 63, 127, 191, 255, and each is matched to the nearest palette index.
	const double scale = 1.0 / (end - start);
	const double rs = (r2 - r1) * scale, gs = (g2 - g1) * scale, bs = (b2 - b1) * scale;
	double r = r1, g = g1, b = b1;
	for (int i = start; i <= end; i++, r += rs, g += gs, b += bs)
	{
		const int j = drawremap[i];
		const int ri = int(r), gi = int(g), bi = int(b);
		Palette[j] = Opaque(PalEntry{uint8_t(bi), uint8_t(gi), uint8_t(ri), 0}, j);
		Remap[j] = uint8_t(Pick(ri, gi, bi));
	}
	return true;
}

bool FRemapTable::AddDesaturation(int start, int end, double r1, double g1, double b1, double r2, double g2, double b2)
{
	if (!IndicesInRange({start, end}))
		return false;
	// Factors are held to 0..2, so a channel can reach twice full brightness before the min below
	// clips it at 255.
	double from[3] = {std::clamp(r1, 0.0, 2.0), std::clamp(g1, 0.0, 2.0), std::clamp(b1, 0.0, 2.0)};
	double to[3] = {std::clamp(r2, 0.0, 2.0), std::clamp(g2, 0.0, 2.0), std::clamp(b2, 0.0, 2.0)};
	if (end < start)
	{
		std::swap(start, end);
		std::swap(from, to);
	}
	double base[3], span[3];
	for (int k = 0; k < 3; k++)
	{
		// A channel is from * 255 at grey 0 and about to * 255 at full grey; [0,0,0]:[1,1,1] on
		// white gives grey 255 * 257 / 256, about 255.99, and channel 255.
		base[k] = from[k] * 255;
		span[k] = to[k] - from[k];
	}
	for (int i = start; i <= end; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		const float gray = float(77 * c.r + 143 * c.g + 37 * c.b) * (1.f / 256.f);
		int channel[3];
		for (int k = 0; k < 3; k++)
			channel[k] = std::min(int(gray * span[k] + base[k]), 255);
		const int j = GPalette.DrawRemap[i];
		Remap[j] = uint8_t(Pick(channel[0], channel[1], channel[2]));
		Palette[j] = Opaque(PalEntry{uint8_t(channel[2]), uint8_t(channel[1]), uint8_t(channel[0]), 0}, j);
	}
	return true;
}

bool FRemapTable::AddColourisation(int start, int end, int r, int g, int b)
{
	if (!IndicesInRange({start, end}))
		return false;
	for (int i = start; i < end; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		const double grey = std::min((0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255, 1.0);
		// grey is the brightness scaled to 0..1; a colour of 128,128,128 gives about 0.502, so a
		// red of 200 becomes 100.
		const int ri = int(r * grey), gi = int(g * grey), bi = int(b * grey);
		const int j = GPalette.DrawRemap[i];
		Palette[j] = Opaque(PalEntry{uint8_t(bi), uint8_t(gi), uint8_t(ri), 0}, j);
		Remap[j] = uint8_t(Pick(ri, gi, bi));
	}
	return true;
}

// Scripts pass any amount and colour; a mix outside 0..255 would not fit a
// channel (and past the int range its conversion is undefined), so it is held
// at the channel's ends.
static int TintChannel(float keep, int colour, float t, int tint)
{
	const float v = keep * float(colour) + t * float(tint);
	return v <= 0.f ? 0 : v >= 255.f ? 255 : int(v);
}

bool FRemapTable::AddTint(int start, int end, int r, int g, int b, int amount)
{
	if (!IndicesInRange({start, end}))
		return false;
	// amount is the tint's share in per cent: 25 gives t 0.25 and keep 0.75, so a channel of 200
	// with tint 0 becomes 150; amounts outside 0..100 are clipped per channel by TintChannel.
	const float t = float(amount) * 0.01f;
	const float keep = 1.f - t;
	for (int i = start; i < end; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		const int ri = TintChannel(keep, c.r, t, r);
		const int gi = TintChannel(keep, c.g, t, g);
		const int bi = TintChannel(keep, c.b, t, b);
		const int j = GPalette.DrawRemap[i];
		Palette[j] = Opaque(PalEntry{uint8_t(bi), uint8_t(gi), uint8_t(ri), 0}, j);
		Remap[j] = uint8_t(Pick(ri, gi, bi));
	}
	return true;
}
