// Textures: the drawers ask for one column with its spans per drawn column,
// every patch is decoded once when first drawn, start-up looks up thousands
// of texture names, and image-file textures decode on first draw, often
// many at level start (8-bit conversion and true-colour copy of 512 x 512
// pictures, in pixels per second).
//
// The data is generated at start: a WAD with one 256 x 128 patch whose
// columns hold four posts each and a picture of every image format
// (gradients with noise, so that packed formats have both runs and literals
// to decode), and 5,000 registered names.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "resourcefiles/w_wad.h"
#include "textures/bitmap.h"
#include "textures/textures.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Writes the low count bytes of value, least significant first, over bytes at and after position
// at; it indexes rather than appends, so the vector must already reach at + count. For example,
// value 0x0200 with count 2 gives 0x00 then 0x02.
void PutLE(Bytes &bytes, size_t at, uint32_t value, int count)
{
	for (int i = 0; i < count; i++)
		bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Appends value as two bytes, low byte first.
void TexturesPut16(Bytes &bytes, uint16_t value)
{
	bytes.push_back(uint8_t(value));
	bytes.push_back(uint8_t(value >> 8));
}

// 256 columns of 128 rows, each with four posts of 24 pixels.
Bytes MakePatch()
{
	const int width = 256, height = 128;
	Bytes lump;
	// The header: width, height, then two zero 16-bit offsets.
	TexturesPut16(lump, width);
	TexturesPut16(lump, height);
	TexturesPut16(lump, 0);
	TexturesPut16(lump, 0);
	// Reserves the 8-byte header plus one 4-byte start offset per column; each column's slot is
	// filled in as that column is appended.
	lump.resize(8 + 4 * width);
	for (int x = 0; x < width; x++)
	{
		// The column's data starts where the lump currently ends.
		PutLE(lump, 8 + 4 * size_t(x), uint32_t(lump.size()), 4);
		for (int post = 0; post < 4; post++)
		{
			// Post tops are post * 32 plus x % 8, so for x = 7 the last post covers rows 103 to
			// 126, inside the 128 rows.
			lump.push_back(uint8_t(post * 32 + x % 8));
			lump.push_back(24);
			// A pad byte follows the length and another follows the pixels of every post.
			lump.push_back(0);
			for (int y = 0; y < 24; y++)
				lump.push_back(uint8_t(1 + (x + y) % 250));
			lump.push_back(0);
		}
		// 0xFF ends the column's list of posts.
		lump.push_back(0xFF);
	}
	return lump;
}

// Edge in pixels of every generated image; the decode benchmarks count SIZE * SIZE pixels per
// iteration.
constexpr int SIZE = 512;

// Appends the 32-bit value most significant byte first, as PNG lengths and CRCs are stored.
void AppendBE32(Bytes &bytes, uint32_t value)
{
	for (int i = 3; i >= 0; i--)
		bytes.push_back(uint8_t(value >> (8 * i)));
}

// Red, green, blue, alpha of pixel (x, y).
void Sample(int x, int y, uint8_t rgba[4])
{
	// Noise from 0 to 12 is added to red only; alpha is a checkerboard of 16-pixel squares
	// alternating 255 and 64.
	const uint32_t noise = uint32_t(x * 7919 + y * 104729) % 13;
	rgba[0] = uint8_t(x / 2 + noise);
	rgba[1] = uint8_t(y / 2);
	rgba[2] = uint8_t((x + y) / 4);
	rgba[3] = uint8_t(((x / 16 + y / 16) & 1) ? 255 : 64);
}

// The length counts only the data, while the CRC covers the four-byte type and the data together.
void PngChunk(Bytes &png, const char *id, const Bytes &data)
{
	AppendBE32(png, uint32_t(data.size()));
	Bytes body(id, id + 4);
	body.insert(body.end(), data.begin(), data.end());
	png.insert(png.end(), body.begin(), body.end());
	AppendBE32(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes MakePng(bool paletted)
{
	Bytes rows;
	for (int y = 0; y < SIZE; y++)
	{
		// Each scanline starts with filter type 0, no filtering.
		rows.push_back(0);
		for (int x = 0; x < SIZE; x++)
		{
			uint8_t rgba[4];
			Sample(x, y, rgba);
			// Paletted images store red XOR green as the index into the PLTE table written below.
			if (paletted)
				rows.push_back(uint8_t(rgba[0] ^ rgba[1]));
			else
				rows.insert(rows.end(), rgba, rgba + 4);
		}
	}
	// compressBound gives the worst-case size; compress lowers size to the bytes actually written,
	// and the buffer is then cut to it.
	uLongf size = compressBound(uLong(rows.size()));
	Bytes packed(size);
	compress(packed.data(), &size, rows.data(), uLong(rows.size()));
	packed.resize(size);

	Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
	Bytes ihdr;
	AppendBE32(ihdr, SIZE);
	AppendBE32(ihdr, SIZE);
	// Bit depth 8, colour type 3 (palette) or 6 (RGBA), then zero compression, filter and
	// interlace methods.
	ihdr.insert(ihdr.end(), {8, uint8_t(paletted ? 3 : 6), 0, 0, 0});
	PngChunk(png, "IHDR", ihdr);
	// Colour type 3 needs a PLTE chunk before the image data.
	if (paletted)
	{
		Bytes plte;
		for (int i = 0; i < 256; i++)
			plte.insert(plte.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
		PngChunk(png, "PLTE", plte);
	}
	PngChunk(png, "IDAT", packed);
	PngChunk(png, "IEND", {});
	return png;
}

Bytes MakeJpeg(bool progressive)
{
	jpeg_compress_struct cinfo = {};
	jpeg_error_mgr err = {};
	cinfo.err = jpeg_std_error(&err);
	jpeg_create_compress(&cinfo);
	unsigned char *out = nullptr;
	unsigned long size = 0;
	// libjpeg allocates the output buffer itself and grows it as needed; it is copied out and
	// freed after the compressor is destroyed.
	jpeg_mem_dest(&cinfo, &out, &size);
	cinfo.image_width = SIZE;
	cinfo.image_height = SIZE;
	cinfo.input_components = 3;
	cinfo.in_color_space = JCS_RGB;
	// jpeg_set_defaults reads in_color_space, so the input format must be set before it.
	jpeg_set_defaults(&cinfo);
	jpeg_set_quality(&cinfo, 90, TRUE);
	if (progressive)
		jpeg_simple_progression(&cinfo);
	jpeg_start_compress(&cinfo, TRUE);
	Bytes row(SIZE * 3);
	while (cinfo.next_scanline < cinfo.image_height)
	{
		for (int x = 0; x < SIZE; x++)
		{
			uint8_t rgba[4];
			// Only red, green and blue are written; JPEG carries no alpha.
			Sample(x, int(cinfo.next_scanline), rgba);
			row[size_t(x) * 3] = rgba[0];
			row[size_t(x) * 3 + 1] = rgba[1];
			row[size_t(x) * 3 + 2] = rgba[2];
		}
		JSAMPROW rows = row.data();
		jpeg_write_scanlines(&cinfo, &rows, 1);
	}
	jpeg_finish_compress(&cinfo);
	Bytes jpeg(out, out + size);
	jpeg_destroy_compress(&cinfo);
	free(out);
	return jpeg;
}

// 32-bit, run-length packed: the alpha checkerboard gives runs, the noise
// literals.
Bytes MakeTga()
{
	Bytes tga(18, 0);
	// Image type 10 is run-length encoded true colour.
	tga[2] = 10;
	PutLE(tga, 12, SIZE, 2);
	PutLE(tga, 14, SIZE, 2);
	tga[16] = 32;
	// Eight alpha bits, and bit 5 puts the origin at the top left so rows are stored top down.
	tga[17] = 8 | 32;
	for (int y = 0; y < SIZE; y++)
		for (int x = 0; x < SIZE; x += 8)
		{
			uint8_t rgba[4];
			Sample(x, y, rgba);
			// Eight-pixel groups alternate: even groups are one run packet repeating the group's
			// first pixel eight times, odd groups one raw packet of eight pixels, each stored
			// blue, green, red, alpha. For x = 0 the run repeats pixel 0; for x = 8 pixels 8 to 15
			// follow as they are.
			if ((x / 8) % 2 == 0)
			{
				tga.push_back(0x80 | 7);
				tga.insert(tga.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
				continue;
			}
			tga.push_back(7);
			for (int i = 0; i < 8; i++)
			{
				Sample(x + i, y, rgba);
				tga.insert(tga.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
			}
		}
	return tga;
}

Bytes MakePcx()
{
	Bytes pcx(128, 0);
	pcx[0] = 10;
	pcx[1] = 5;
	// Encoding 1 is run-length; 8 bits per pixel follow.
	pcx[2] = 1;
	pcx[3] = 8;
	// The maximum coordinates are inclusive, hence SIZE - 1.
	PutLE(pcx, 8, SIZE - 1, 2);
	PutLE(pcx, 10, SIZE - 1, 2);
	// One plane of SIZE bytes per line.
	pcx[65] = 1;
	PutLE(pcx, 66, SIZE, 2);
	for (int y = 0; y < SIZE; y++)
		for (int x = 0; x < SIZE;)
		{
			uint8_t rgba[4];
			Sample(x, y, rgba);
			// Masking to 0x7F keeps a literal below 192, where a byte would be read as a run
			// count.
			const uint8_t value = uint8_t(rgba[0] & 0x7F);
			// The first 16 pixels of every 32 are one run of the value at their start, the other
			// 16 are single literals, so x goes 0 (run to 15), 16, 17, ... 31, then 32 (run).
			if (x % 32 < 16)
			{
				pcx.insert(pcx.end(), {uint8_t(192 + 16), value});
				x += 16;
			}
			else
			{
				pcx.push_back(value);
				x++;
			}
		}
	// A 12 byte introduces the 256-entry palette of three bytes per colour at the end of the file.
	pcx.push_back(12);
	for (int i = 0; i < 256; i++)
		pcx.insert(pcx.end(), {uint8_t(i), uint8_t(i / 3), uint8_t(255 - i)});
	return pcx;
}

// Any bytes are valid S3TC blocks.
Bytes MakeDds(const char *fourcc)
{
	Bytes dds(128, 0);
	dds[0] = 'D';
	dds[1] = 'D';
	dds[2] = 'S';
	dds[3] = ' ';
	PutLE(dds, 4, 124, 4);
	PutLE(dds, 8, 0x81007, 4);
	PutLE(dds, 12, SIZE, 4);
	PutLE(dds, 16, SIZE, 4);
	PutLE(dds, 76, 32, 4);
	PutLE(dds, 80, 0x4, 4);
	for (int i = 0; i < 4; i++)
		dds[84 + size_t(i)] = uint8_t(fourcc[i]);
	// DXT1 blocks are 8 bytes, the others 16; each block covers 4 x 4 pixels, giving 128 x 128
	// blocks.
	const size_t blocksize = fourcc[3] == '1' ? 8 : 16;
	const size_t blocks = size_t(SIZE / 4) * (SIZE / 4);
	for (size_t i = 0; i < blocks * blocksize; i++)
		dds.push_back(uint8_t(i * 2654435761u >> 13));
	return dds;
}

Bytes MakeWad(const std::vector<std::pair<std::string, Bytes>> &lumps)
{
	Bytes wad = {'P', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
	// The lump count goes at offset 4; the directory offset at 8 is filled once all lump data is
	// written.
	PutLE(wad, 4, uint32_t(lumps.size()), 4);
	std::vector<uint32_t> offsets;
	for (const auto &lump : lumps)
	{
		offsets.push_back(uint32_t(wad.size()));
		wad.insert(wad.end(), lump.second.begin(), lump.second.end());
	}
	PutLE(wad, 8, uint32_t(wad.size()), 4);
	for (size_t i = 0; i < lumps.size(); i++)
	{
		// Each directory entry is 16 bytes: offset, size and a name of at most 8 characters,
		// zero-padded and cut at 8.
		Bytes entry(16, 0);
		PutLE(entry, 0, offsets[i], 4);
		PutLE(entry, 4, uint32_t(lumps[i].second.size()), 4);
		for (size_t c = 0; c < 8 && c < lumps[i].first.size(); c++)
			entry[8 + c] = uint8_t(lumps[i].first[c]);
		wad.insert(wad.end(), entry.begin(), entry.end());
	}
	return wad;
}

class FNamedTexture : public FTexture
{
public:
	// A registry entry with a name and use type only; it has no pixels.
	explicit FNamedTexture(const char *name, int usetype) : FTexture(name) { UseType = uint8_t(usetype); }
	const uint8_t *GetColumn(unsigned int, const Span **) override { return nullptr; }
	const uint8_t *GetPixels() override { return nullptr; }
	void Unload() override {}
};

// The index into this list is the format argument of BM_EightBit and BM_TrueColor (DenseRange 0 to
// 7), so its order must match the lump names written in FBenchData.
const char *const Names[] = {"PNGPAL", "PNGRGBA", "JPEGBASE", "JPEGPROG", "TGARLE", "PCX8", "DXT1", "DXT5"};

class FBenchData
{
public:
	FBenchData()
	{
		char pattern[] = "/tmp/textures-bench-XXXXXX";
		Folder = mkdtemp(pattern);
		Bytes wad = MakeWad({{"PATCH", MakePatch()}, {Names[0], MakePng(true)}, {Names[1], MakePng(false)},
			{Names[2], MakeJpeg(false)}, {Names[3], MakeJpeg(true)}, {Names[4], MakeTga()}, {Names[5], MakePcx()},
			{Names[6], MakeDds("DXT1")}, {Names[7], MakeDds("DXT5")}});
		std::string path = Folder + "/textures.wad";
		FILE *file = fopen(path.c_str(), "wb");
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		PatchLump = Wads.CheckNumForName("PATCH");

		TexMan.Init();
		// Odd indices register walls and even ones wall patches, so each use type holds 2,500
		// names.
		for (int i = 0; i < 5000; i++)
		{
			char name[16];
			snprintf(name, sizeof(name), "TEX%05d", i);
			TexMan.AddTexture(new FNamedTexture(name, i % 2 ? TEXUSE_Wall : TEXUSE_WallPatch));
			Names5000.push_back(name);
		}
	}

	~FBenchData()
	{
		// The textures are deleted before the WAD files they were read from, then the folder is
		// removed.
		TexMan.DeleteAll();
		Wads.DeleteAll();
		std::filesystem::remove_all(Folder);
	}

	std::string Folder;
	int PatchLump = -1;
	std::vector<std::string> Names5000;
};

FBenchData &Data()
{
	// Built on first use by whichever benchmark runs first, and kept for the process.
	static FBenchData data;
	return data;
}

int Lump(int format)
{
	// Ensures the WAD is loaded before its directory is searched.
	Data();
	return Wads.CheckNumForName(Names[format]);
}

void BM_PatchDecodeAndSpans(benchmark::State &state)
{
	const int lump = Data().PatchLump;
	for (auto _ : state)
	{
		// Creating, reading column 0 and deleting each iteration makes every iteration pay for a
		// full decode.
		FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_Any);
		const FTexture::Span *spans;
		benchmark::DoNotOptimize(tex->GetColumn(0, &spans));
		delete tex;
	}
}
BENCHMARK(BM_PatchDecodeAndSpans)->Unit(benchmark::kMicrosecond);

void BM_GetColumnWithSpans(benchmark::State &state)
{
	// Decoded once before timing, so the loop measures only column lookups.
	FTexture *tex = FTexture::CreateTexture(Data().PatchLump, TEXUSE_Any);
	const FTexture::Span *spans;
	tex->GetColumn(0, &spans);
	unsigned int column = 0;
	for (auto _ : state)
	{
		// The column index advances every iteration, so successive calls ask for different
		// columns.
		benchmark::DoNotOptimize(tex->GetColumn(column++, &spans));
		benchmark::DoNotOptimize(spans);
	}
	delete tex;
}
BENCHMARK(BM_GetColumnWithSpans);

// Half the names are walls; typed lookups for wall patches find the others
// at once, TryAny lookups for flats fall back over the whole chain.
void BM_CheckForTexture(benchmark::State &state)
{
	const std::vector<std::string> &names = Data().Names5000;
	const bool tryany = state.range(0) != 0;
	size_t i = 0;
	for (auto _ : state)
	{
		const char *name = names[i++ % names.size()].c_str();
		// Argument 0 times typed wall-patch lookups; argument 1 times flat lookups with TryAny.
		benchmark::DoNotOptimize(tryany ? TexMan.CheckForTexture(name, TEXUSE_Flat, TEXLOOKUP_TryAny)
										: TexMan.CheckForTexture(name, TEXUSE_WallPatch, 0));
	}
}
BENCHMARK(BM_CheckForTexture)->Arg(0)->Arg(1);

void BM_EightBit(benchmark::State &state)
{
	const int lump = Lump(int(state.range(0)));
	for (auto _ : state)
	{
		// Each iteration creates, converts and deletes the texture, so no conversion result
		// carries over.
		FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_MiscPatch);
		benchmark::DoNotOptimize(tex->GetPixels());
		delete tex;
	}
	state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
	state.SetLabel(Names[state.range(0)]);
}
BENCHMARK(BM_EightBit)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_TrueColor(benchmark::State &state)
{
	const int lump = Lump(int(state.range(0)));
	FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_MiscPatch);
	FBitmap bitmap;
	// The bitmap is allocated once at SIZE x SIZE and rewritten every iteration.
	bitmap.Allocate(SIZE, SIZE);
	for (auto _ : state)
		benchmark::DoNotOptimize(tex->CopyTrueColorPixels(&bitmap, 0, 0));
	delete tex;
	state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
	state.SetLabel(Names[state.range(0)]);
}
BENCHMARK(BM_TrueColor)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace
