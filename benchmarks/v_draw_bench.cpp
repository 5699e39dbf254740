// The 2D layer: patches, pages, dims, flat fills, polygons and lines that
// menus, the console, the status bar and the automap draw every frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_framebuffer.h"
#include "console/c_cvars.h"
#include "core/colormatcher.h"
#include "network/d_net.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, dimamount)

namespace
{

// Pixels column by column; 0 is a hole when the texture is masked.
class BenchTexture : public FTexture
{
public:
	BenchTexture(int width, int height, bool holes) : FTexture("BENCH"), Pixels(size_t(width) * height)
	{
		UseType = TEXUSE_MiscPatch;
		Width = uint16_t(width);
		Height = uint16_t(height);
		CalcBitSize();
		for (int x = 0; x < width; x++)
			for (int y = 0; y < height; y++)
				Pixels[size_t(x) * height + y] = holes && (x + y) % 7 == 0 ? 0 : uint8_t(1 + (x * 5 + y) % 254);
	}
	~BenchTexture() override
	{
		if (Spans != nullptr)
			FreeSpans(Spans);
	}
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		column = WrapColumn(column);
		if (spans_out != nullptr)
		{
			if (Spans == nullptr)
				Spans = CreateSpans(Pixels.data());
			*spans_out = Spans[column];
		}
		return Pixels.data() + size_t(column) * Height;
	}
	const uint8_t *GetPixels() override { return Pixels.data(); }
	void Unload() override {}

	std::vector<uint8_t> Pixels;

private:
	Span **Spans = nullptr;
};

// A screen of the size, with palette, matching and blending tables ready.
class Screen
{
public:
	Screen(int width, int height)
	{
		uint8_t rgb[768];
		for (int i = 0; i < 256; i++)
		{
			rgb[i * 3] = uint8_t(i);
			rgb[i * 3 + 1] = uint8_t(255 - i);
			rgb[i * 3 + 2] = uint8_t(i * 7);
		}
		GPalette.SetPalette(rgb);
		ColorMatcher.SetPalette(GPalette.Colors);
		V_BuildTransTables(GPalette.Colors);
		ticdup = 0;
		screen = new BenchFrameBuffer(width, height);
		screen->Lock();
	}
	~Screen()
	{
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
	}
};

void SetPixelRates(benchmark::State &state, int64_t pixels)
{
	state.SetItemsProcessed(state.iterations());
	state.counters["pixels/s"] = benchmark::Counter(double(pixels) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void SetRate(benchmark::State &state, const char *counter, double perIteration = 1)
{
	state.counters[counter] = benchmark::Counter(perIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Runs draw once per iteration; the canvas's record of calls is emptied
// each time, so it does not grow.
template<class Draw>
void Repeat(benchmark::State &state, Draw draw)
{
	for (auto _ : state)
	{
		draw();
		screen->ClearDrawCalls();
	}
}

void BM_DrawPatchOneToOne(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture patch(64, 64, true);
	Repeat(state, [&] { screen->DrawTexture(&patch, 100, 100); });
	SetPixelRates(state, 64 * 64);
}
BENCHMARK(BM_DrawPatchOneToOne);

void BM_DrawPatch320x200(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture patch(64, 64, true);
	Repeat(state, [&] { screen->DrawTexture(&patch, 100, 50, {{DTA_320x200, true}}); });
	// 1920 x 1080 shows 320 x 200 at 4.5 horizontally and 5.4 vertically,
	// kept to the aspect of the virtual screen: 4.5 both ways.
	SetPixelRates(state, int64_t(64 * 4.5) * int64_t(64 * 4.5));
}
BENCHMARK(BM_DrawPatch320x200);

void BM_DrawPatchTranslucent(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture patch(64, 64, true);
	Repeat(state, [&] { screen->DrawTexture(&patch, 100, 100, {{DTA_Alpha, 0.5}}); });
	SetPixelRates(state, 64 * 64);
}
BENCHMARK(BM_DrawPatchTranslucent);

// The tag parsing, placement and column walk of a 1:1 patch, with a clip
// band that no column reaches, so no drawer writes a pixel: this figure
// stays the 2D layer's own when faster drawers come.
void BM_DrawPatchLayerOnly(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture patch(64, 64, true);
	Repeat(state, [&] { screen->DrawTexture(&patch, 100, 100, {{DTA_ClipTop, 1000}, {DTA_ClipBottom, 1001}}); });
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawPatchLayerOnly);

// A title or help page: 320 x 200 stretched over the whole screen.
void BM_DrawFullScreenPage(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture page(320, 200, false);
	Repeat(state, [&] { screen->DrawTexture(&page, 0, 0, {{DTA_Fullscreen, true}, {DTA_Masked, 0}}); });
	SetRate(state, "frames/s");
}
BENCHMARK(BM_DrawFullScreenPage)->Unit(benchmark::kMillisecond);

void BM_DimRectangle(benchmark::State &state)
{
	Screen s(1920, 1080);
	Repeat(state, [] { screen->Dim(MakePalEntry(0xFFD700), 0.5f, 0, 0, 1920, 1080); });
	SetRate(state, "frames/s");
}
BENCHMARK(BM_DimRectangle)->Unit(benchmark::kMillisecond);

// Menus and the console: the whole screen dimmed by the variables' colour.
void BM_DimFullScreen(benchmark::State &state)
{
	Screen s(1920, 1080);
	dimamount = 0.5f;
	Repeat(state, [] { screen->Dim(PalEntry{}); });
	SetRate(state, "frames/s");
}
BENCHMARK(BM_DimFullScreen)->Unit(benchmark::kMillisecond);

void BM_FlatFillScreen(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture flat(64, 64, false);
	flat.UseType = TEXUSE_Flat;
	Repeat(state, [&] { screen->FlatFill(0, 0, 1920, 1080, &flat); });
	SetRate(state, "frames/s");
}
BENCHMARK(BM_FlatFillScreen)->Unit(benchmark::kMillisecond);

// An automap sector: a rotated octagon filling most of the screen.
void BM_FillSimplePoly(benchmark::State &state)
{
	Screen s(1920, 1080);
	BenchTexture flat(64, 64, false);
	TVector2<float> points[] = {{760, 40}, {1160, 40}, {1500, 380}, {1500, 700}, {1160, 1040}, {760, 1040},
	    {420, 700}, {420, 380}};
	Repeat(state, [&] {
		screen->FillSimplePoly(&flat, points, 8, 0, 0, 1, 1, DAngle(30), nullptr, PalEntry{}, 0, 0);
	});
	SetRate(state, "polys/s");
}
BENCHMARK(BM_FillSimplePoly)->Unit(benchmark::kMillisecond);

// The automap's walls: 1,000 anti-aliased lines of every slope.
void BM_DrawLines(benchmark::State &state)
{
	Screen s(1920, 1080);
	struct Line
	{
		int x0, y0, x1, y1;
	};
	std::vector<Line> lines(1000);
	uint32_t seed = 12345;
	auto next = [&seed](int range) {
		seed = seed * 1103515245u + 12345u;
		return int((seed >> 8) % uint32_t(range));
	};
	for (Line &l : lines)
		l = {next(1920), next(1080), next(1920), next(1080)};
	Repeat(state, [&] {
		for (const Line &l : lines)
			screen->DrawLine(l.x0, l.y0, l.x1, l.y1, 200, 0);
	});
	SetRate(state, "lines/s", 1000);
}
BENCHMARK(BM_DrawLines)->Unit(benchmark::kMillisecond);

} // namespace
