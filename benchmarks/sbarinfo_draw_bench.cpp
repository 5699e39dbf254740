// One frame of an SBARINFO full-screen HUD: forty images and ten
// three-digit strings, drawn through the status bar's two primitives at
// scaled coordinates. The primitives run for every element of every frame
// and must allocate nothing; the second benchmark takes the pixel work
// away to show the bar's own arithmetic.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_framebuffer.h"
#include "core/colormatcher.h"
#include "malloc_count.h"
#include "network/d_net.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_images.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Solid pixels column by column.
class SBarBenchTexture : public FTexture
{
public:
	SBarBenchTexture(int width, int height) : FTexture("SBARBNCH"), Pixels(size_t(width) * height)
	{
		UseType = TEXUSE_MiscPatch;
		Width = uint16_t(width);
		Height = uint16_t(height);
		CalcBitSize();
		for (size_t i = 0; i < Pixels.size(); i++)
			Pixels[i] = uint8_t(1 + i % 250);
		Spans[0] = {0, uint16_t(height)};
		Spans[1] = {0, 0};
	}
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		column = WrapColumn(column);
		if (spans_out != nullptr)
			*spans_out = Spans;
		return Pixels.data() + size_t(column) * Height;
	}
	const uint8_t *GetPixels() override { return Pixels.data(); }
	void Unload() override {}

private:
	std::vector<uint8_t> Pixels;
	Span Spans[2];
};

// Digits of one glyph, 6 x 8.
class SBarBenchFont : public FFont
{
public:
	SBarBenchFont() : Glyph(6, 8)
	{
		Height = 8;
		SpaceWidth = 6;
	}
	FTexture *GetChar(int code, int *const width) const override
	{
		if (width != nullptr)
			*width = 6;
		return code == ' ' ? nullptr : const_cast<SBarBenchTexture *>(&Glyph);
	}
	int GetCharWidth(int) const override { return 6; }

private:
	SBarBenchTexture Glyph;
};

// A display whose drawing writes nothing.
class SBarBenchNullFrameBuffer : public BenchFrameBuffer
{
public:
	using BenchFrameBuffer::BenchFrameBuffer;
	void DrawTextureParms(FTexture *, DrawParms &) override {}
};

constexpr int ImageCount = 40;
constexpr int StringCount = 10;

// A screen, a script with one full-screen block of forty images and the
// bar that draws it, at the clean scale of the screen.
class SBarBenchFrame
{
public:
	SBarBenchFrame(int width, int height, bool drawPixels) : Icon(16, 16)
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
		screen = drawPixels ? new BenchFrameBuffer(width, height) : new SBarBenchNullFrameBuffer(width, height);
		screen->Lock();

		Script.Height = 32;
		Script.ResolutionWidth = 320;
		Script.ResolutionHeight = 200;
		Block = new SBarInfoMainBlock(&Script);
		Block->FullScreenOffsets = true;
		for (int i = 0; i < ImageCount; i++)
		{
			auto *image = new CommandDrawImage(&Script);
			image->X = SBarInfoCoordinate(4 + (i % 10) * 20, false);
			image->Y = SBarInfoCoordinate(-20 - (i / 10) * 20, false);
			image->Texture = &Icon;
			Block->Commands[1].Push(image);
		}
		Bar = new DSBarInfoWrapper(&Script);
		Bar->Bar->ScreenSizeChanged();
		hud_scale = true;
	}
	~SBarBenchFrame()
	{
		Bar->Destroy();
		delete Block;
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
	}

	void Draw()
	{
		Block->Draw(nullptr, Bar->Bar, 0, 0, 1.0);
		for (int i = 0; i < StringCount; i++)
		{
			Bar->Bar->DrawString(&Font, "123", SBarInfoCoordinate(-60, false), SBarInfoCoordinate(4 + i * 10, false),
			    0, 0, 1.0, true, CR_UNTRANSLATED);
		}
	}

	SBarBenchTexture Icon;
	SBarBenchFont Font;
	SBarInfo Script;
	SBarInfoMainBlock *Block;
	DSBarInfoWrapper *Bar;
};

void RunFrames(benchmark::State &state, bool drawPixels)
{
	SBarBenchFrame frame(int(state.range(0)), int(state.range(1)), drawPixels);
	frame.Draw();
	const size_t before = MallocCount;
	for (auto _ : state)
		frame.Draw();
	const double frames = double(state.iterations());
	state.counters["time/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["time/element"] = benchmark::Counter(frames * (ImageCount + StringCount),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["allocs/frame"] = double(MallocCount - before) / frames;
}

void BM_SBarInfo_DrawFrame(benchmark::State &state)
{
	RunFrames(state, true);
}
BENCHMARK(BM_SBarInfo_DrawFrame)->Args({320, 200})->Args({1920, 1080});

void BM_SBarInfo_DrawGraphicOnly(benchmark::State &state)
{
	RunFrames(state, false);
}
BENCHMARK(BM_SBarInfo_DrawGraphicOnly)->Args({320, 200})->Args({1920, 1080});

} // namespace
