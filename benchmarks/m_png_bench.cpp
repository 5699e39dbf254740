// PNG decoding and writing: PNG textures and savegame pictures decode
// through M_ReadIDAT at start-up and in menus; every screenshot and savegame
// picture is written through M_CreatePNG.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "core/files.h"
#include "platform/m_png.h"
#include "core/palentry.h"

namespace
{

using ByteVec = std::vector<uint8_t>;

constexpr int Side = 1024;

struct FPassShape
{
	int XStart, YStart, XStep, YStep;
};

constexpr FPassShape Adam7[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

void PutBig32(ByteVec &out, uint32_t v)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out.push_back(uint8_t(v >> shift));
}

// The zlib stream of an RGBA picture's rows, each with a filter byte that
// cycles through the five filters, so that every unfilter runs.
ByteVec ImageData(bool interlaced)
{
	ByteVec raw;
	uint32_t seed = 7;
	int filter = 0;
	auto addRows = [&](int width, int rows) {
		for (int y = 0; y < rows; ++y)
		{
			raw.push_back(uint8_t(filter));
			filter = (filter + 1) % 5;
			for (int i = 0; i < width * 4; ++i)
			{
				seed = seed * 1103515245u + 12345u;
				// Smooth-ish data, as real textures compress.
				raw.push_back(uint8_t((seed >> 16) & 0x0F));
			}
		}
	};
	if (interlaced)
	{
		for (const FPassShape &p : Adam7)
			addRows((Side - p.XStart + p.XStep - 1) / p.XStep, (Side - p.YStart + p.YStep - 1) / p.YStep);
	}
	else
	{
		addRows(Side, Side);
	}
	uLongf len = compressBound(uLong(raw.size()));
	ByteVec z(len);
	compress2(z.data(), &len, raw.data(), uLong(raw.size()), 6);
	z.resize(len);
	return z;
}

// Decodes the data from an IDAT chunk in memory, as a texture would from
// its lump.
void DecodeRGBA(benchmark::State &state, bool interlaced)
{
	ByteVec z = ImageData(interlaced);
	ByteVec file;
	PutBig32(file, uint32_t(z.size()));
	file.insert(file.end(), {'I', 'D', 'A', 'T'});
	file.insert(file.end(), z.begin(), z.end());
	PutBig32(file, 0);
	file.insert(file.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D'});
	ByteVec out(size_t(Side) * Side * 4);
	for (auto _ : state)
	{
		MemoryReader reader(reinterpret_cast<const char *>(file.data()), long(file.size()));
		reader.Seek(8, SEEK_SET);
		bool ok = M_ReadIDAT(&reader, out.data(), Side, Side, Side * 4, 8, 6, interlaced ? 1 : 0, unsigned(z.size()));
		if (!ok)
			state.SkipWithError("decode failed");
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_ReadIDAT_RGBA(benchmark::State &state)
{
	DecodeRGBA(state, false);
}

void BM_ReadIDAT_RGBA_Adam7(benchmark::State &state)
{
	DecodeRGBA(state, true);
}

void BM_CreatePNG_Paletted1080p(benchmark::State &state)
{
	const int width = 1920, height = 1080;
	// A frame with large flat areas and detail, as a game view has.
	ByteVec frame(size_t(width) * height);
	uint32_t seed = 3;
	for (size_t i = 0; i < frame.size(); ++i)
	{
		seed = seed * 1103515245u + 12345u;
		frame[i] = (i / 64) % 3 == 0 ? uint8_t(seed >> 24) : uint8_t(i / 4096);
	}
	PalEntry palette[256];
	for (int i = 0; i < 256; ++i)
		palette[i] = PalEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
	for (auto _ : state)
	{
		BufferWriter writer;
		if (!M_CreatePNG(&writer, frame.data(), palette, SS_PAL, width, height, width))
			state.SkipWithError("write failed");
		benchmark::DoNotOptimize(writer.GetBuffer()->Data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

} // namespace

BENCHMARK(BM_ReadIDAT_RGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIDAT_RGBA_Adam7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePNG_Paletted1080p)->Unit(benchmark::kMillisecond);
