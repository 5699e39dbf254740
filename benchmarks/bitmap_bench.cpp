// Composing true-colour textures: 256 x 256 sources copied into a bitmap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "textures/bitmap.h"

namespace
{

constexpr int Size = 256;

void BM_CopyRGBA(benchmark::State &state)
{
	// One source pixel is four bytes, so 256 x 256 pixels take 262,144 bytes; the i * 13 pattern
	// varies every channel.
	std::vector<uint8_t> source(Size * Size * 4);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = uint8_t(i * 13);
	FBitmap bitmap;
	bitmap.Allocate(Size, Size);
	// The last two fields sum to 65536 (40000 + 25536).
	FCopyInfo info{int(state.range(0)), 0, {0, 0, 0, 0}, 40000, 65536 - 40000};
	for (auto _ : state)
	{
		// Each source pixel steps 4 bytes and each row steps Size * 4 = 1024 bytes, covering the
		// whole bitmap from its corner.
		bitmap.CopyPixelDataRGB(0, 0, source.data(), Size, Size, 4, Size * 4, 0, CF_RGBA, &info);
		benchmark::DoNotOptimize(bitmap.GetPixels());
	}
	// Items are pixels: 65,536 per copy.
	state.SetItemsProcessed(state.iterations() * Size * Size);
}
BENCHMARK(BM_CopyRGBA)->ArgName("op")->Arg(BLEND_Copy)->Arg(BLEND_Blend);

void BM_CopyPaletted(benchmark::State &state)
{
	std::vector<uint8_t> source(Size * Size);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = uint8_t(i * 31);
	PalEntry palette[256];
	for (int i = 0; i < 256; i++)
		palette[i] = PalEntry{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), uint8_t(i == 0 ? 0 : 255)};
	FBitmap bitmap;
	bitmap.Allocate(Size, Size);
	// Desaturation halfway, or none.
	FCopyInfo info{BLEND_Copy, int(state.range(0)), {0, 0, 0, 0}, 65536, 0};
	for (auto _ : state)
	{
		// One byte per pixel, so the row step equals Size.
		bitmap.CopyPixelData(0, 0, source.data(), Size, Size, 1, Size, 0, palette, &info);
		benchmark::DoNotOptimize(bitmap.GetPixels());
	}
	state.SetItemsProcessed(state.iterations() * Size * Size);
}
BENCHMARK(BM_CopyPaletted)->ArgName("transform")->Arg(0)->Arg(16);

} // namespace
