// Text: drawing a console line with colour escapes, breaking a long
// paragraph, measuring a line, and building a FON2 font with its colour
// ranges.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_framebuffer.h"
#include "core/colormatcher.h"
#include "network/d_net.h"
#include "resourcefiles/w_wad.h"
#include "textures/textures.h"
#include "video/v_fontformats.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

namespace
{

// A FON2 lump of codes 32..127, each glyph 6 x 8 in a checker of two
// colours, with a palette of 16 greys.
std::vector<uint8_t> Fon2Lump()
{
	std::vector<uint8_t> out{'F', 'O', 'N', '2', 8, 0, 32, 127, 0, 0, 15, 0};
	for (int code = 32; code <= 127; code++)
	{
		out.push_back(6);
		out.push_back(0);
	}
	for (int i = 0; i < 16; i++)
		out.insert(out.end(), {uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16)});
	for (int code = 32; code <= 127; code++)
	{
		// 48 literal pixels in one run.
		out.push_back(47);
		for (int p = 0; p < 48; p++)
			out.push_back(uint8_t((p + code) % 3 == 0 ? 0 : 1 + (p + code) % 15));
	}
	return out;
}

// The palette, twelve text colour ranges and one FON2 lump, set up once.
struct FontWorld
{
	FontWorld()
	{
		uint8_t pal[768];
		for (int i = 0; i < 768; i++)
			pal[i] = uint8_t(i / 3);
		GPalette.SetPalette(pal);
		ColorMatcher.SetPalette(GPalette.Colors);
		for (int list = 0; list < 2; list++)
		{
			RangeParms[list].Clear();
			for (int i = 0; i < 12; i++)
			{
				if (i != 11)
					RangeParms[list].Push({0, 256, {0, 0, 0}, {uint8_t(i * 20), uint8_t(255 - i * 20), 128}});
			}
			RangeParms[list].Push({-1, 0, {0, 0, 0}, {0, 0, 0}});
		}
		NumTextColors = 12;

		const int fd = mkstemp(Path);
		const std::vector<uint8_t> lump = Fon2Lump();
		if (fd < 0 || write(fd, lump.data(), lump.size()) != ssize_t(lump.size()))
			abort();
		close(fd);
		// The directory reads the file whenever the lump is asked for.
		Lump = Wads.AddExternalFile(Path);
		Font = new FSingleLumpFont("BenchFont", Lump);
	}
	~FontWorld() { unlink(Path); }

	char Path[32] = "/tmp/fontbenchXXXXXX";
	int Lump = -1;
	FFont *Font = nullptr;
};

FontWorld &World()
{
	static FontWorld world;
	return world;
}

void BM_DrawConsoleLine(benchmark::State &state)
{
	FFont *font = World().Font;
	// No network game waits on the drawing.
	ticdup = 0;
	screen = new BenchFrameBuffer(1920, 1080);
	screen->Lock();
	std::string line;
	while (line.size() < 80)
		line += "\034Dfrag 12 \034[Red]hits\034- ";
	line.resize(80);
	for (auto _ : state)
	{
		screen->DrawText(font, 3, 8, 500, line.c_str());
		screen->ClearDrawCalls();
	}
	state.SetItemsProcessed(state.iterations());
	screen->Unlock();
	screen->Destroy();
	screen = nullptr;
}
BENCHMARK(BM_DrawConsoleLine);

void BM_BreakLines(benchmark::State &state)
{
	FFont *font = World().Font;
	std::string text;
	while (text.size() < 16384)
		text += "The quick \034Gbrown fox jumps over the lazy dog; ";
	text.resize(16384);
	for (auto _ : state)
	{
		FBrokenLines *lines = V_BreakLines(font, 300, reinterpret_cast<const uint8_t *>(text.c_str()), true);
		benchmark::DoNotOptimize(lines);
		V_FreeBrokenLines(lines);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_BreakLines);

void BM_StringWidth(benchmark::State &state)
{
	FFont *font = World().Font;
	std::string text;
	while (text.size() < 200)
		text += "width \034[Gold]of a line ";
	text.resize(200);
	for (auto _ : state)
		benchmark::DoNotOptimize(font->StringWidth(text.c_str()));
	state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_StringWidth);

void BM_ConstructFon2(benchmark::State &state)
{
	const int lump = World().Lump;
	for (auto _ : state)
	{
		auto *font = new FSingleLumpFont("BenchFon2", lump);
		benchmark::DoNotOptimize(font);
		delete font;
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstructFon2)->Unit(benchmark::kMicrosecond);

} // namespace
