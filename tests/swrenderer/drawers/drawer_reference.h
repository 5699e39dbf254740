#pragma once
// A per-pixel evaluator of the drawer formulas, sharing no code with the
// drawers: the thread's rows, the four blends, the texel indices and the
// pixel rules, each for one pixel at a time. Drawer tests draw a picture
// through a command and the same picture through this, and compare them.
// Also the small textures and colormaps the tests draw with.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_video.h"

namespace DrawerRef
{

// The tests split the rows among n drawing threads in bands of this many
// rows, dealt out in turn: every command meets band edges at many rows.
constexpr int BandRows = 3;

// Whether row y is painted by core c of n in the pass [ps, pe).
inline bool Owns(int y, int c, int n, int ps, int pe)
{
	return ps <= y && y < pe && (y / BandRows) % n == c;
}

// The palette index of a blended value: the top five bits of each 10-bit
// field, red at 20, blue at 10, green at 0.
inline uint8_t Fold(uint32_t v)
{
	v |= 0x01F07C1F;
	return RGB32k.All[v & (v >> 15)];
}

inline uint8_t Add(uint32_t fg, uint32_t bg)
{
	return Fold(fg + bg);
}

inline uint8_t AddClamp(uint32_t fg, uint32_t bg)
{
	uint32_t a = fg + bg;
	uint32_t b = a & 0x40100400;
	return Fold((a & 0x3FFFFFFF) | (b - (b >> 5)));
}

inline uint8_t SubClamp(uint32_t fg, uint32_t bg)
{
	uint32_t a = (fg | 0x40100400) - bg;
	uint32_t b = a & 0x40100400;
	return Fold(a & (b - (b >> 5)));
}

inline uint8_t RevSubClamp(uint32_t fg, uint32_t bg)
{
	uint32_t a = (bg | 0x40100400) - fg;
	uint32_t b = a & 0x40100400;
	return Fold(a & (b - (b >> 5)));
}

inline uint8_t Shaded(uint8_t s, uint8_t screen, int color)
{
	return Fold(Col2RGB8[64 - s][screen] + Col2RGB8[s][color & 0xFF]);
}

// The texel index of a span position over a column-major texture; shifts of
// 32 give 0.
inline uint32_t SpanTexel(uint32_t xfrac, uint32_t yfrac, int xbits, int ybits)
{
	const uint64_t x = uint64_t(xfrac) >> (32 - ybits - xbits);
	const uint64_t mask = ((uint64_t(1) << xbits) - 1) << ybits;
	return uint32_t((x & mask) + (uint64_t(yfrac) >> (32 - ybits)));
}

// A thread record for a chosen core, core count and pass.
inline std::unique_ptr<DrawerThread> Thread(int core, int cores, int ps = 0, int pe = MAXHEIGHT)
{
	auto thread = std::make_unique<DrawerThread>();
	thread->core = core;
	thread->num_cores = cores;
	thread->pass_start_y = ps;
	thread->pass_end_y = pe;
	return thread;
}

// Runs a command as core c of n within the pass [ps, pe): once for each
// band of the core's, with that band as the thread's rows.
// A thread record may be given, whose buffers the command then uses.
inline void RunCore(DrawerCommand &command, int c, int n, int ps = 0, int pe = MAXHEIGHT, DrawerThread *given = nullptr)
{
	std::unique_ptr<DrawerThread> own = given == nullptr ? Thread(c, n) : nullptr;
	DrawerThread *thread = given != nullptr ? given : own.get();
	for (int band = c; band * BandRows < MAXHEIGHT; band += n)
	{
		thread->pass_start_y = std::max(ps, band * BandRows);
		thread->pass_end_y = std::min(pe, (band + 1) * BandRows);
		if (thread->pass_start_y < thread->pass_end_y)
			command.Execute(thread);
	}
}

// Runs a command as every core of n in turn.
inline void RunAllCores(DrawerCommand &command, int n)
{
	for (int c = 0; c < n; c++)
		RunCore(command, c, n);
}

inline uint32_t Crc(const std::vector<uint8_t> &pixels)
{
	return uint32_t(crc32(0, pixels.data(), uInt(pixels.size())));
}

// Compares the canvas with the evaluator's picture; on a difference names
// the first pixel and the CRC of the evaluator's picture.
inline testing::AssertionResult SamePicture(DrawerCanvas &canvas, const std::vector<uint8_t> &expected)
{
	const uint8_t *pixels = canvas.Pixels();
	for (size_t i = 0; i < expected.size(); i++)
	{
		if (pixels[i] != expected[i])
		{
			return testing::AssertionFailure()
			       << "pixel (" << i % canvas.Pitch() << ", " << i / canvas.Pitch() << ") is " << int(pixels[i])
			       << ", the evaluator's is " << int(expected[i]) << "; evaluator picture CRC-32 " << std::hex
			       << Crc(expected);
		}
	}
	return testing::AssertionSuccess();
}

// A background in which every row and column differs, so that a pixel
// painted in the wrong place shows.
inline void Gradient(DrawerCanvas &canvas)
{
	for (int y = 0; y < canvas.Height(); y++)
		for (int x = 0; x < canvas.Pitch(); x++)
			canvas.Pixels()[size_t(y) * canvas.Pitch() + x] = uint8_t(x * 7 + y * 13 + 5);
}

inline std::vector<uint8_t> Copy(DrawerCanvas &canvas)
{
	return std::vector<uint8_t>(canvas.Pixels(), canvas.Pixels() + size_t(canvas.Pitch()) * canvas.Height());
}

// The textures: a 128-texel column with texel i = i + 1, a 64 x 64 flat
// with texel (c, r) = (c * 4 + r) & 0xFF, a 100 x 60 flat, a column of
// zeros, and one with holes (every third texel 0).
struct Textures
{
	std::array<uint8_t, 128> Column;
	std::array<uint8_t, 64 * 64> Flat64;
	std::array<uint8_t, 100 * 60> Flat100x60;
	std::array<uint8_t, 128> Zeros{};
	std::array<uint8_t, 128> Holes;

	Textures()
	{
		for (int i = 0; i < 128; i++)
		{
			Column[i] = uint8_t(i + 1);
			Holes[i] = i % 3 == 0 ? 0 : uint8_t(i * 5 + 1);
		}
		for (int c = 0; c < 64; c++)
			for (int r = 0; r < 64; r++)
				Flat64[c * 64 + r] = uint8_t((c * 4 + r) & 0xFF);
		for (int i = 0; i < 100 * 60; i++)
			Flat100x60[i] = uint8_t(i * 11 + 3);
	}
};

// The colormaps: identity, "+1" and "reverse", so that a wrong map or a
// missing lookup shows; and a map of shade levels 0 to 64 for the shaded
// blend.
struct Colormaps
{
	std::array<uint8_t, 256> Identity, PlusOne, Reverse, Shades;

	Colormaps()
	{
		for (int i = 0; i < 256; i++)
		{
			Identity[i] = uint8_t(i);
			PlusOne[i] = uint8_t(i + 1);
			Reverse[i] = uint8_t(255 - i);
			Shades[i] = uint8_t(i % 65);
		}
	}
};

// Puts back every drawer global a command captures when the case ends.
class StateGuard
{
public:
	StateGuard() { Save(); }
	~StateGuard() { Restore(); }
	StateGuard(const StateGuard &) = delete;
	StateGuard &operator=(const StateGuard &) = delete;

private:
	struct Values
	{
		int dc_x, dc_yl, dc_yh, dc_count, dc_pitch, dc_iscale, dc_texturefrac, dc_color, dc_wall_fracbits;
		uint8_t *dc_dest, *dc_destorg, *dc_colormap, *dc_translation;
		const uint8_t *dc_source;
		uint32_t dc_srccolor;
		const uint32_t *dc_srcblend, *dc_destblend;
		const uint8_t *dc_wall_source[4];
		const uint8_t *dc_wall_source2[4];
		int dc_wall_sourceheight[4];
		uint8_t *dc_wall_colormap[4];
		uint32_t dc_wall_iscale[4], dc_wall_texturefrac[4];
		int ds_y, ds_x1, ds_x2, ds_xbits, ds_ybits, ds_color;
		const uint8_t *ds_source, *ds_colormap;
		uint32_t ds_xfrac, ds_yfrac, ds_xstep, ds_ystep;
		int fuzzpos, fuzzviewheight, centerx, centery;
		FDynamicColormap *basecolormap;
	};

#define DRAWER_REF_FIELDS(X)                                                                                          \
	X(dc_x) X(dc_yl) X(dc_yh) X(dc_count) X(dc_pitch) X(dc_iscale) X(dc_texturefrac) X(dc_color)                   \
	X(dc_wall_fracbits) X(dc_dest) X(dc_destorg) X(dc_colormap) X(dc_translation) X(dc_source) X(dc_srccolor)      \
	X(dc_srcblend) X(dc_destblend) X(ds_y) X(ds_x1) X(ds_x2) X(ds_xbits) X(ds_ybits) X(ds_color) X(ds_source)      \
	X(ds_colormap) X(ds_xfrac) X(ds_yfrac) X(ds_xstep) X(ds_ystep)

	void Save()
	{
		using namespace swrenderer;
		using namespace swrenderer::drawerargs;
#define DRAWER_REF_SAVE(name) Saved.name = name;
		DRAWER_REF_FIELDS(DRAWER_REF_SAVE)
#undef DRAWER_REF_SAVE
		for (int i = 0; i < 4; i++)
		{
			Saved.dc_wall_source[i] = dc_wall_source[i];
			Saved.dc_wall_source2[i] = dc_wall_source2[i];
			Saved.dc_wall_sourceheight[i] = dc_wall_sourceheight[i];
			Saved.dc_wall_colormap[i] = dc_wall_colormap[i];
			Saved.dc_wall_iscale[i] = dc_wall_iscale[i];
			Saved.dc_wall_texturefrac[i] = dc_wall_texturefrac[i];
		}
		Saved.fuzzpos = fuzzpos;
		Saved.fuzzviewheight = fuzzviewheight;
		Saved.centerx = ::centerx;
		Saved.centery = ::centery;
		Saved.basecolormap = ::basecolormap;
	}

	void Restore()
	{
		using namespace swrenderer;
		using namespace swrenderer::drawerargs;
#define DRAWER_REF_RESTORE(name) name = Saved.name;
		DRAWER_REF_FIELDS(DRAWER_REF_RESTORE)
#undef DRAWER_REF_RESTORE
		for (int i = 0; i < 4; i++)
		{
			dc_wall_source[i] = Saved.dc_wall_source[i];
			dc_wall_source2[i] = Saved.dc_wall_source2[i];
			dc_wall_sourceheight[i] = Saved.dc_wall_sourceheight[i];
			dc_wall_colormap[i] = Saved.dc_wall_colormap[i];
			dc_wall_iscale[i] = Saved.dc_wall_iscale[i];
			dc_wall_texturefrac[i] = Saved.dc_wall_texturefrac[i];
		}
		fuzzpos = Saved.fuzzpos;
		fuzzviewheight = Saved.fuzzviewheight;
		::centerx = Saved.centerx;
		::centery = Saved.centery;
		::basecolormap = Saved.basecolormap;
	}
#undef DRAWER_REF_FIELDS

	Values Saved;
};

// Sets every global a command may capture to a value no test draws with, as
// the front ends do for the next command right after building one. A
// command that read a global at Execute instead of copying it draws
// differently or fails under the sanitizers. dc_destorg keeps its value:
// the canvas owns it and the row table of Execute is relative to it.
inline void Scramble()
{
	using namespace swrenderer;
	using namespace swrenderer::drawerargs;
	static uint8_t junk[256];
	static uint32_t junkblend[256];
	std::memset(junk, 0xA5, sizeof(junk));
	dc_x = dc_yl = dc_yh = 7777;
	dc_count = 99999;
	dc_pitch = 3;
	dc_iscale = dc_texturefrac = 0x7FFF0000;
	dc_color = 0x55;
	dc_wall_fracbits = 1;
	dc_dest = nullptr;
	dc_colormap = dc_translation = junk;
	dc_source = junk;
	dc_srccolor = 0x12345678;
	dc_srcblend = dc_destblend = junkblend;
	for (int i = 0; i < 4; i++)
	{
		dc_wall_source[i] = dc_wall_source2[i] = junk;
		dc_wall_sourceheight[i] = 1;
		dc_wall_colormap[i] = junk;
		dc_wall_iscale[i] = dc_wall_texturefrac[i] = 0xDEADBEEF;
	}
	ds_y = ds_x1 = ds_x2 = 7777;
	ds_xbits = ds_ybits = 1;
	ds_color = 0x66;
	ds_source = ds_colormap = junk;
	ds_xfrac = ds_yfrac = ds_xstep = ds_ystep = 0xCAFEF00D;
	fuzzpos = 17;
	fuzzviewheight = 1;
	::centerx = ::centery = -5000;
	::basecolormap = nullptr;
}

// Builds a command from the current globals, then scrambles them.
template<class T, class... Args> std::unique_ptr<T> Build(Args &&...args)
{
	auto command = std::make_unique<T>(std::forward<Args>(args)...);
	Scramble();
	return command;
}

} // namespace DrawerRef
