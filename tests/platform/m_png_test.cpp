// PNG files: the writer checked by an independent PNG library and pngcheck,
// the verifier on good and hostile files, text lookups, and the decoder
// against the same library's decoding of reference images.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/m_png.h"
#include "support/temp_dir.h"
#include "core/palentry.h"
#include "video/v_palette.h"

namespace
{

using MPngByteVec = std::vector<uint8_t>;

// Collects what the engine writes.
MPngByteVec PngWritten(BufferWriter &writer)
{
	// BufferWriter keeps everything written in one array. Copying it out lets tests compare whole
	// files or single chunks with ==.
	TArray<uint8_t> *bytes = writer.GetBuffer();
	return MPngByteVec(bytes->Data(), bytes->Data() + bytes->Size());
}

// A writer that takes only so many bytes, as a full disk would.
class ShortWriter : public FileWriter
{
public:
	// Room is how many bytes may still be written. The short count returned past it is what the
	// engine has to notice in order to fail.
	explicit ShortWriter(size_t room) : Room(room) {}
	size_t Write(const void *, size_t len) override
	{
		// A write larger than what is left takes only the rest, and every later write takes
		// nothing: with room 10, a write of 33 returns 10 and the next returns 0.
		size_t taken = len < Room ? len : Room;
		Room -= taken;
		return taken;
	}

private:
	size_t Room;
};

uint32_t Big32(const uint8_t *p)
{
	// PNG stores lengths, sizes and CRCs big-endian, most significant byte first.
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBig32(MPngByteVec &out, uint32_t v)
{
	out.push_back(uint8_t(v >> 24));
	out.push_back(uint8_t(v >> 16));
	out.push_back(uint8_t(v >> 8));
	out.push_back(uint8_t(v));
}

// One chunk as the file holds it; the CRC is right unless a length is given
// that differs from the data.
void AddChunk(MPngByteVec &out, const char *type, const MPngByteVec &data, int64_t length = -1)
{
	// When a length is passed, the length field is written from it. The declared size can then
	// differ from the data while the CRC still covers only the real bytes.
	PutBig32(out, length < 0 ? uint32_t(data.size()) : uint32_t(length));
	MPngByteVec typed(type, type + 4);
	typed.insert(typed.end(), data.begin(), data.end());
	out.insert(out.end(), typed.begin(), typed.end());
	// The CRC spans the four type bytes and the data but not the length field, as PNG requires.
	PutBig32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// The standard eight-byte PNG signature.
const MPngByteVec Signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

MPngByteVec IHDR(uint32_t width, uint32_t height, uint8_t depth, uint8_t colortype, uint8_t interlace = 0)
{
	MPngByteVec data;
	PutBig32(data, width);
	PutBig32(data, height);
	// Compression and filter methods are always 0; only the interlace byte varies.
	data.insert(data.end(), {depth, colortype, 0, 0, interlace});
	return data;
}

MPngByteVec Deflate(const MPngByteVec &raw)
{
	// compress writes a full zlib stream, with header and checksum, which is what PNG image data
	// holds. compressBound leaves room for input that does not shrink.
	uLongf len = compressBound(uLong(raw.size()));
	MPngByteVec out(len);
	EXPECT_EQ(compress(out.data(), &len, raw.data(), uLong(raw.size())), Z_OK);
	out.resize(len);
	return out;
}

struct ChunkInfo
{
	std::string type;
	// Offset of the chunk's data, past its length and type; these are the offsets PNGHandle is
	// checked against.
	uint32_t offset;
	uint32_t size;
};

// Every chunk after the signature, IEND included.
std::vector<ChunkInfo> ListChunks(const MPngByteVec &file)
{
	std::vector<ChunkInfo> chunks;
	// Starts past the signature and stops once fewer than 12 bytes remain, the length, type and
	// CRC of an empty chunk. A length running past the end ends the walk after its entry is
	// recorded.
	for (size_t p = 8; p + 12 <= file.size();)
	{
		uint32_t len = Big32(&file[p]);
		chunks.push_back({std::string(file.begin() + p + 4, file.begin() + p + 8), uint32_t(p + 8), len});
		p += 12 + len;
	}
	return chunks;
}

MPngByteVec RandomBytes(size_t count, unsigned seed, int modulo = 256)
{
	// A fixed seed makes every run reproducible. modulo bounds the samples: 1 << depth keeps a
	// 2-bit sample in 0-3.
	std::mt19937 rng(seed);
	MPngByteVec bytes(count);
	for (auto &b : bytes)
		b = uint8_t(rng() % unsigned(modulo));
	return bytes;
}

// ---- the reference library ----

struct MemoryInput
{
	const MPngByteVec *Data;
	size_t Pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t len)
{
	auto *in = static_cast<MemoryInput *>(png_get_io_ptr(png));
	// png_error does not return. It jumps back to the setjmp in LibpngDecode, so a truncated file
	// yields a RefImage with ok false.
	if (in->Pos + len > in->Data->size())
		png_error(png, "read past the end");
	memcpy(out, in->Data->data() + in->Pos, len);
	in->Pos += len;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t len)
{
	auto *out = static_cast<MPngByteVec *>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + len);
}

void NoFlush(png_structp)
{
}

// An image as the reference library decodes it: one byte per sample, small
// grey depths scaled to 0-255, palette indices as they are.
struct RefImage
{
	bool ok = false;
	int width = 0, height = 0, channels = 0;
	MPngByteVec pixels;
	std::vector<png_color> palette;
	std::vector<std::pair<std::string, std::string>> texts;
};

RefImage LibpngDecode(const MPngByteVec &file)
{
	RefImage image;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	MemoryInput in{&file, 0};
	std::vector<png_bytep> rows;
	// Any libpng error lands here; the structs are freed and an empty RefImage with ok false is
	// returned.
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_read_struct(&png, &info, nullptr);
		return RefImage();
	}
	png_set_read_fn(png, &in, ReadFromMemory);
	png_read_info(png, info);
	int colortype = png_get_color_type(png, info);
	// Grey of 1, 2 or 4 bits is scaled to 8 bits, so a 2-bit 3 becomes 255. Palette indices are
	// only unpacked, not scaled.
	if (colortype == PNG_COLOR_TYPE_GRAY)
		png_set_expand_gray_1_2_4_to_8(png);
	png_set_packing(png);
	// Lets png_read_image undo Adam7, so rows arrive in their final order.
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	image.width = int(png_get_image_width(png, info));
	image.height = int(png_get_image_height(png, info));
	image.channels = png_get_channels(png, info);
	size_t rowbytes = png_get_rowbytes(png, info);
	// After the transforms rowbytes is width times channels, so the buffer is tightly packed, like
	// EngineDecode's default pitch.
	image.pixels.resize(rowbytes * size_t(image.height));
	for (int y = 0; y < image.height; ++y)
		rows.push_back(image.pixels.data() + size_t(y) * rowbytes);
	png_read_image(png, rows.data());
	png_read_end(png, info);
	png_colorp pal;
	int count;
	if (png_get_PLTE(png, info, &pal, &count))
		image.palette.assign(pal, pal + count);
	png_textp text;
	int ntext = png_get_text(png, info, &text, nullptr);
	for (int i = 0; i < ntext; ++i)
		image.texts.emplace_back(text[i].key, text[i].text);
	png_destroy_read_struct(&png, &info, nullptr);
	image.ok = true;
	return image;
}

struct RefShape
{
	int colortype;
	int depth;
	int interlace;
	int filter; // PNG_FILTER_NONE and the rest
	int width;
	int height;
};

// Writes a reference image of random samples in small IDAT chunks; samples
// holds one byte per sample, packed for small depths by the library.
MPngByteVec LibpngEncode(const RefShape &shape, const MPngByteVec &samples, int channels)
{
	MPngByteVec out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		ADD_FAILURE() << "the reference library could not write";
		return MPngByteVec();
	}
	png_set_write_fn(png, &out, WriteToMemory, NoFlush);
	png_set_IHDR(png, info, png_uint_32(shape.width), png_uint_32(shape.height), shape.depth, shape.colortype,
	    shape.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	    PNG_FILTER_TYPE_DEFAULT);
	// A palette image gets 1 << depth entries, for example 16 at depth 4. Other types get a
	// one-entry vector that is never handed to the library.
	std::vector<png_color> palette(size_t(1) << (shape.colortype == PNG_COLOR_TYPE_PALETTE ? shape.depth : 0));
	if (shape.colortype == PNG_COLOR_TYPE_PALETTE)
	{
		for (size_t i = 0; i < palette.size(); ++i)
			palette[i] = {uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)};
		png_set_PLTE(png, info, palette.data(), int(palette.size()));
	}
	// One filter for all rows, so each filter type is exercised on its own.
	png_set_filter(png, 0, shape.filter);
	// Small buffers split the image data over many IDAT chunks.
	png_set_compression_buffer_size(png, 64);
	png_write_info(png, info);
	if (shape.depth < 8)
		png_set_packing(png);
	// Returns 7 for Adam7 and 1 otherwise. Each pass is fed every row, and the library picks out
	// that pass's pixels.
	int passes = png_set_interlace_handling(png);
	// samples holds one byte per sample, so a row is width times channels bytes even at small
	// depths.
	const size_t rowbytes = size_t(shape.width) * size_t(channels);
	for (int pass = 0; pass < passes; ++pass)
		for (int y = 0; y < shape.height; ++y)
			png_write_row(png, const_cast<png_bytep>(samples.data() + size_t(y) * rowbytes));
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}

// ---- the engine's side ----

struct Decoded
{
	bool ok = false;
	MPngByteVec pixels;
};

// Verifies the file and decodes its image data at the given pitch; bytes
// beyond each row and rows never written keep the fill value.
Decoded EngineDecode(const MPngByteVec &file, int pitch = 0, uint8_t fill = 0xEE)
{
	Decoded result;
	// The heap reader is handed over with ownership true and is never deleted here. A refused file
	// returns ok false with no pixels.
	PNGHandle *png = M_VerifyPNG(new MemoryReader(reinterpret_cast<const char *>(file.data()), long(file.size())), true);
	if (png == nullptr)
		return result;
	// IHDR data begins at byte 16: eight signature bytes, then its own length and type.
	const uint8_t *ihdr = &file[16];
	int width = int(Big32(ihdr));
	int height = int(Big32(ihdr + 4));
	uint8_t depth = ihdr[8], colortype = ihdr[9], interlace = ihdr[12];
	// Output bytes per pixel by colour type: RGB 3, grey with alpha 2, RGBA 4. Grey and palette
	// take one byte each, with small depths unpacked.
	int bpp = colortype == 2 ? 3 : colortype == 4 ? 2 : colortype == 6 ? 4 : 1;
	if (pitch == 0)
		pitch = width * bpp;
	// Filling first lets tests see which bytes the decoder never wrote.
	result.pixels.assign(size_t(pitch) * size_t(height), fill);
	// Leaves the reader at the first IDAT's data and returns its length, the position and size
	// M_ReadIDAT starts from.
	unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
	result.ok = M_ReadIDAT(png->Reader, result.pixels.data(), width, height, pitch, depth, colortype, interlace, len);
	M_FreePNG(png);
	return result;
}

// ---- writing ----

class PNGWriteTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Gamma, png_gamma and png_level are globals. Saving them here and restoring them in
		// TearDown keeps one test's settings out of the next.
		SavedGamma = Gamma;
		SavedPngGamma = png_gamma;
		SavedLevel = png_level;
		Gamma = 1.f;
		png_gamma = 0.f;
		png_level = 5;
		// The three colour bytes of each entry differ from one another, so a swapped channel in
		// PLTE shows up.
		for (int i = 0; i < 256; ++i)
			Palette[i] = PalEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 0xFF};
	}
	void TearDown() override
	{
		Gamma = SavedGamma;
		png_gamma = SavedPngGamma;
		png_level = SavedLevel;
	}

	PalEntry Palette[256];
	float SavedGamma = 1.f, SavedPngGamma = 0.f;
	int SavedLevel = 5;
};

TEST_F(PNGWriteTest, PalettedScreenshotHasTheFixedChunksThenFullIDATs)
{
	const int width = 320, height = 200;
	MPngByteVec pixels = RandomBytes(size_t(width) * height, 1);
	BufferWriter writer;
	ASSERT_TRUE(M_CreatePNG(&writer, pixels.data(), Palette, SS_PAL, width, height, width));
	ASSERT_TRUE(M_AppendPNGText(&writer, "Software", "Thyrrel test"));
	ASSERT_TRUE(M_FinishPNG(&writer));
	MPngByteVec file = PngWritten(writer);

	ASSERT_TRUE(std::equal(Signature.begin(), Signature.end(), file.begin()));
	std::vector<ChunkInfo> chunks = ListChunks(file);
	// IHDR, gAMA, PLTE, at least two IDATs, tEXt and IEND make seven.
	ASSERT_GE(chunks.size(), 7u);
	EXPECT_EQ(chunks[0].type, "IHDR");
	// Byte 8 of the IHDR data is the depth and byte 9 the colour type.
	EXPECT_EQ(file[chunks[0].offset + 9], 3) << "paletted";
	EXPECT_EQ(file[chunks[0].offset + 8], 8) << "depth";
	EXPECT_EQ(chunks[1].type, "gAMA");
	// gAMA stores gamma times 100000; with the gammas set in SetUp it holds 45454.
	EXPECT_EQ(Big32(&file[chunks[1].offset]), 45454u);
	EXPECT_EQ(chunks[2].type, "PLTE");
	EXPECT_EQ(chunks[2].size, 768u);
	// 8 signature + 25 IHDR + 16 gAMA + 780 PLTE (768 data plus 12) = 829, so the first IDAT's
	// data starts at 837.
	EXPECT_EQ(chunks[3].offset, 829u + 8) << "the header block is 829 bytes";

	// Random pixels do not shrink: two full chunks and the rest.
	size_t i = 3;
	// Walks every IDAT that has another IDAT after it, each of which must be exactly 32768 bytes.
	// i stops at the last IDAT, which must be shorter, and i >= 4 demands at least one full chunk
	// before it. The rows come to 64200 bytes (320 pixels plus a filter byte, times 200), and
	// random data keeps them from shrinking.
	for (; chunks[i + 1].type == "IDAT"; ++i)
	{
		EXPECT_EQ(chunks[i].type, "IDAT");
		EXPECT_EQ(chunks[i].size, 32768u);
	}
	EXPECT_GE(i, 4u);
	EXPECT_EQ(chunks[i].type, "IDAT");
	EXPECT_LT(chunks[i].size, 32768u);
	EXPECT_EQ(chunks[i + 1].type, "tEXt");
	EXPECT_EQ(chunks[i + 2].type, "IEND");
	EXPECT_EQ(i + 3, chunks.size());

	RefImage ref = LibpngDecode(file);
	ASSERT_TRUE(ref.ok);
	EXPECT_EQ(ref.pixels, pixels);
	ASSERT_EQ(ref.palette.size(), 256u);
	// The entries were made blue i, green 255 - i, red i ^ 0x55.
	EXPECT_EQ(ref.palette[10].red, 10 ^ 0x55);
	EXPECT_EQ(ref.palette[10].green, 245);
	EXPECT_EQ(ref.palette[10].blue, 10);
	ASSERT_EQ(ref.texts.size(), 1u);
	EXPECT_EQ(ref.texts[0], std::make_pair(std::string("Software"), std::string("Thyrrel test")));
}

TEST_F(PNGWriteTest, RGBAndBGRARowsBecomeRGB)
{
	const int width = 7, height = 3;
	MPngByteVec rgb = RandomBytes(size_t(width) * 3 * height, 2);
	// The BGRA picture of the same colours, with a pitch wider than its rows.
	const int pitch = width * 4 + 5;
	// The 0x99 padding and the alpha byte, set to x, must both be absent from the file.
	MPngByteVec bgra(size_t(pitch) * height, 0x99);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			const uint8_t *c = &rgb[size_t(y * width + x) * 3];
			uint8_t *d = &bgra[size_t(y * pitch + x * 4)];
			d[0] = c[2], d[1] = c[1], d[2] = c[0], d[3] = uint8_t(x);
		}

	struct Case
	{
		ESSType type;
		const MPngByteVec *pixels;
		int pitch;
	} cases[] = {{SS_RGB, &rgb, width * 3}, {SS_BGRA, &bgra, pitch}};
	for (const Case &c : cases)
	{
		BufferWriter writer;
		ASSERT_TRUE(M_CreatePNG(&writer, c.pixels->data(), nullptr, c.type, width, height, c.pitch));
		ASSERT_TRUE(M_FinishPNG(&writer));
		MPngByteVec file = PngWritten(writer);
		std::vector<ChunkInfo> chunks = ListChunks(file);
		// With no palette the file is IHDR, gAMA, IDAT and IEND only.
		ASSERT_EQ(chunks.size(), 4u) << c.type;
		EXPECT_EQ(file[chunks[0].offset + 9], 2) << "RGB";
		EXPECT_EQ(chunks[2].type, "IDAT") << "no palette";
		// 8 + 25 + 16 = 49 when there is no PLTE.
		EXPECT_EQ(chunks[2].offset, 49u + 8) << "the header block is 49 bytes";
		RefImage ref = LibpngDecode(file);
		ASSERT_TRUE(ref.ok);
		EXPECT_EQ(ref.channels, 3);
		EXPECT_EQ(ref.pixels, rgb) << c.type;
	}
}

TEST_F(PNGWriteTest, GammaChunkTakesTheDisplayGammaForZero)
{
	struct Case
	{
		float display, png;
		uint32_t stored;
	} cases[] = {{1.f, 0.f, 45454}, {1.f, 2.2f, 99999}, {2.f, 0.f, 90909}, {1.5f, 1.f, 45454}};
	for (const Case &c : cases)
	{
		Gamma = c.display;
		png_gamma = c.png;
		uint8_t pixel = 0;
		BufferWriter writer;
		// Only the header block and image data are checked, so no trailer is written.
		ASSERT_TRUE(M_CreatePNG(&writer, &pixel, Palette, SS_PAL, 1, 1, 1));
		MPngByteVec file = PngWritten(writer);
		std::vector<ChunkInfo> chunks = ListChunks(file);
		ASSERT_EQ(chunks[1].type, "gAMA");
		EXPECT_EQ(Big32(&file[chunks[1].offset]), c.stored) << c.display << " " << c.png;
	}
}

TEST_F(PNGWriteTest, LevelIsClampedAndUsed)
{
	// As after start-up, when changes run the variable's callback.
	bool callbacks = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = true;
	png_level = -1;
	EXPECT_EQ(*png_level, 0);
	png_level = 12;
	EXPECT_EQ(*png_level, 9);
	FBaseCVar::m_UseCallback = callbacks;

	// Level 0 stores: the data grows past the raw pixels.
	MPngByteVec pixels(size_t(64) * 64, 0);
	png_level = 0;
	BufferWriter stored;
	ASSERT_TRUE(M_CreatePNG(&stored, pixels.data(), Palette, SS_PAL, 64, 64, 64));
	png_level = 9;
	BufferWriter packed;
	ASSERT_TRUE(M_CreatePNG(&packed, pixels.data(), Palette, SS_PAL, 64, 64, 64));
	EXPECT_GT(PngWritten(stored).size(), 829 + pixels.size());
	EXPECT_LT(PngWritten(packed).size(), 829 + 200u);
}

TEST_F(PNGWriteTest, ShortWritesFail)
{
	MPngByteVec pixels = RandomBytes(size_t(100) * 100, 3);
	// Failing in the header block, in the image data and in the trailer.
	for (size_t room : {size_t(10), size_t(900), size_t(9000)})
	{
		ShortWriter writer(room);
		EXPECT_FALSE(M_CreatePNG(&writer, pixels.data(), Palette, SS_PAL, 100, 100, 100)) << room;
	}
	// With no room at all, even the one-chunk writers must return false.
	ShortWriter full(0);
	EXPECT_FALSE(M_FinishPNG(&full));
	EXPECT_FALSE(M_AppendPNGText(&full, "Key", "text"));
	EXPECT_FALSE(M_CreateDummyPNG(&full));
}

TEST_F(PNGWriteTest, RowsLongerThanTheRowBufferAreRefused)
{
	struct Case
	{
		ESSType type;
		int width;
		bool fits;
	} cases[] = {
	    {SS_PAL, 17279, true}, {SS_PAL, 17280, false}, {SS_RGB, 5759, true}, {SS_RGB, 5760, false},
	    {SS_BGRA, 5760, false},
	};
	for (const Case &c : cases)
	{
		// The buffer is sized for four bytes per pixel, so every type reads within it. The cases
		// put the limit between 17279 and 17280 palette pixels and between 5759 and 5760 RGB
		// pixels (17277 and 17280 bytes); BGRA is refused at 5760 like RGB.
		MPngByteVec pixels(size_t(c.width) * 4, 1);
		BufferWriter writer;
		EXPECT_EQ(M_SaveBitmap(pixels.data(), c.type, c.width, 1, c.width * 4, &writer), c.fits) << c.width;
		if (!c.fits)
		{
			// The refusal comes before any byte reaches the writer.
			EXPECT_EQ(PngWritten(writer).size(), 0u) << "nothing is written for a refused row";
		}
	}
}

TEST_F(PNGWriteTest, AnImageOfNoRowsStillEndsItsStream)
{
	BufferWriter writer;
	// With zero rows the pixels are never read, so null is accepted. M_SaveBitmap writes only IDAT
	// chunks, no header.
	ASSERT_TRUE(M_SaveBitmap(nullptr, SS_PAL, 4, 0, 4, &writer));
	MPngByteVec file = PngWritten(writer);
	ASSERT_GE(file.size(), 12u);
	EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 8), "IDAT");
	EXPECT_EQ(file.size(), 12 + Big32(file.data())) << "one chunk";
	MPngByteVec out(4);
	uLongf outlen = out.size();
	// uncompress returns Z_OK only for a complete stream, so this shows the stream was ended even
	// though it holds no bytes.
	EXPECT_EQ(uncompress(out.data(), &outlen, file.data() + 8, Big32(file.data())), Z_OK);
	EXPECT_EQ(outlen, 0u);
}

TEST(PNGChunks, FinishWritesTheFixedTrailer)
{
	BufferWriter writer;
	ASSERT_TRUE(M_FinishPNG(&writer));
	// An empty IEND chunk always has these same twelve bytes.
	EXPECT_EQ(PngWritten(writer), (MPngByteVec{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PNGChunks, TextKeywordsAreCutTo79Characters)
{
	struct Case
	{
		size_t keylen;
		size_t stored;
	} cases[] = {{8, 8}, {79, 79}, {80, 79}, {200, 79}};
	for (const Case &c : cases)
	{
		std::string keyword(c.keylen, 'k');
		BufferWriter writer;
		ASSERT_TRUE(M_AppendPNGText(&writer, keyword.c_str(), "value"));
		MPngByteVec chunk = PngWritten(writer);
		MPngByteVec expected;
		MPngByteVec data(c.stored, 'k');
		data.push_back(0);
		data.insert(data.end(), {'v', 'a', 'l', 'u', 'e'});
		// AddChunk computes the CRC as well, so the comparison also checks the CRC over the cut
		// keyword.
		AddChunk(expected, "tEXt", data);
		EXPECT_EQ(chunk, expected) << c.keylen;
	}
}

TEST(PNGChunks, DummyIsOneGreyPixelOf55Bytes)
{
	BufferWriter writer;
	ASSERT_TRUE(M_CreateDummyPNG(&writer));
	MPngByteVec file = PngWritten(writer);
	// The dummy stops before IEND. Appending M_FinishPNG's trailer makes a complete file that both
	// decoders must accept.
	EXPECT_EQ(file.size(), 55u);
	BufferWriter end;
	M_FinishPNG(&end);
	MPngByteVec trailer = PngWritten(end);
	file.insert(file.end(), trailer.begin(), trailer.end());
	RefImage ref = LibpngDecode(file);
	ASSERT_TRUE(ref.ok);
	EXPECT_EQ(ref.width, 1);
	EXPECT_EQ(ref.height, 1);
	EXPECT_EQ(ref.channels, 1);
	EXPECT_EQ(ref.pixels, MPngByteVec{0});
	Decoded ours = EngineDecode(file);
	EXPECT_TRUE(ours.ok);
	EXPECT_EQ(ours.pixels, MPngByteVec{0});
}

TEST_F(PNGWriteTest, WrittenFilesPassPngcheck)
{
	TempDir dir;
	MPngByteVec pixels = RandomBytes(size_t(640) * 100, 4, 16);
	std::string path = dir.File("shot.png");
	{
		// The writer is closed at the end of this block, so pngcheck reads the finished file.
		std::unique_ptr<FileWriter> file(FileWriter::Open(path.c_str()));
		ASSERT_NE(file, nullptr);
		ASSERT_TRUE(M_CreatePNG(file.get(), pixels.data(), Palette, SS_PAL, 640, 100, 640));
		ASSERT_TRUE(M_AppendPNGText(file.get(), "Software", "Thyrrel test"));
		ASSERT_TRUE(M_FinishPNG(file.get()));
	}
	std::string command = "pngcheck -q '" + path + "' >/dev/null 2>&1";
	int status = system(command.c_str());
	// system returns a wait status; WIFEXITED must hold before the exit code is read.
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "pngcheck found a fault";

	// And a file with a damaged CRC is caught by the same check.
	FILE *f = fopen(path.c_str(), "r+b");
	ASSERT_NE(f, nullptr);
	// Byte 30 lies in the IHDR CRC (8 signature, 4 length, 4 type and 13 data bytes put the CRC at
	// 29-32), so only the checksum is damaged.
	fseek(f, 30, SEEK_SET);
	int byte = fgetc(f);
	fseek(f, 30, SEEK_SET);
	fputc(byte ^ 0xFF, f);
	fclose(f);
	status = system(command.c_str());
	EXPECT_NE(WEXITSTATUS(status), 0);
}

// ---- verifying ----

// A small valid file: IHDR, a text chunk, IDAT split in two, IEND.
MPngByteVec SmallFile(MPngByteVec *pixels = nullptr)
{
	// Two rows of three 8-bit grey pixels, each row led by filter byte 0.
	MPngByteVec raw = {0, 10, 20, 30, 0, 40, 50, 60};
	if (pixels != nullptr)
		*pixels = {10, 20, 30, 40, 50, 60};
	MPngByteVec z = Deflate(raw);
	MPngByteVec file = Signature;
	AddChunk(file, "IHDR", IHDR(3, 2, 8, 0));
	MPngByteVec text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'e', 'l', 'l', 'o'};
	AddChunk(file, "tEXt", text);
	// The split falls five bytes into the zlib stream, inside its data, so the decoder has to join
	// the two chunks.
	AddChunk(file, "IDAT", MPngByteVec(z.begin(), z.begin() + 5));
	AddChunk(file, "IDAT", MPngByteVec(z.begin() + 5, z.end()));
	AddChunk(file, "IEND", {});
	return file;
}

PNGHandle *Verify(const MPngByteVec &file)
{
	// Same call as EngineDecode: the handle is given the heap reader with ownership true.
	return M_VerifyPNG(new MemoryReader(reinterpret_cast<const char *>(file.data()), long(file.size())), true);
}

TEST(PNGVerify, DirectoryListsEveryChunkBeforeIEND)
{
	MPngByteVec pixels;
	MPngByteVec file = SmallFile(&pixels);
	PNGHandle *png = Verify(file);
	ASSERT_NE(png, nullptr);
	std::vector<ChunkInfo> expected = ListChunks(file);
	// The directory leaves out IEND, so it holds one entry fewer than ListChunks.
	ASSERT_EQ(png->Chunks.Size(), expected.size() - 1);
	for (unsigned i = 0; i < png->Chunks.Size(); ++i)
	{
		EXPECT_EQ(png->Chunks[i].Id, PNGChunkId(expected[i].type[0], expected[i].type[1], expected[i].type[2],
		                                 expected[i].type[3]));
		EXPECT_EQ(png->Chunks[i].Offset, expected[i].offset);
		EXPECT_EQ(png->Chunks[i].Size, expected[i].size);
	}
	ASSERT_EQ(png->TextChunks.Size(), 1u);
	// A text entry points at the keyword, its zero byte and the text, 13 bytes here.
	EXPECT_EQ(std::string(png->TextChunks[0], 13), std::string("Comment\0hello", 13));

	// Found from the start, then continued; the reader stands at the data.
	EXPECT_EQ(M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T')), 5u);
	EXPECT_EQ(png->Reader->Tell(), long(expected[2].offset));
	EXPECT_EQ(M_NextPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T')), expected[3].size);
	EXPECT_EQ(png->Reader->Tell(), long(expected[3].offset));
	EXPECT_EQ(M_NextPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T')), 0u);
	EXPECT_EQ(M_FindPNGChunk(png, PNGChunkId('g', 'A', 'M', 'A')), 0u);
	// Finding IHDR after the IDAT search shows that Find starts again from the first chunk.
	EXPECT_EQ(M_FindPNGChunk(png, PNGChunkId('I', 'H', 'D', 'R')), 13u);
	M_FreePNG(png);

	// The image data split over two chunks decodes as one stream.
	Decoded ours = EngineDecode(file);
	EXPECT_TRUE(ours.ok);
	EXPECT_EQ(ours.pixels, pixels);
}

TEST(PNGVerify, TheFileFormReadsFromAStreamItDoesNotOwn)
{
	TempDir dir;
	MPngByteVec file = SmallFile();
	dir.Write("small.png", std::string(file.begin(), file.end()));
	FILE *f = fopen(dir.File("small.png").c_str(), "rb");
	ASSERT_NE(f, nullptr);
	// This overload takes a FILE pointer and builds its own reader around it.
	PNGHandle *png = M_VerifyPNG(f);
	ASSERT_NE(png, nullptr);
	EXPECT_EQ(png->Chunks.Size(), 4u);
	M_FreePNG(png);
	// Still open: the handle took only its own reader.
	EXPECT_EQ(fseek(f, 0, SEEK_SET), 0);
	EXPECT_EQ(fgetc(f), 0x89);
	fclose(f);
}

TEST(PNGVerify, DamagedAndHostileFilesAreRefused)
{
	// good comes from SmallFile, whose second IDAT's data starts at byte 83 (8 + 25 + 25 + 17 +
	// 8). Cutting at 88 leaves the file five bytes into that data.
	MPngByteVec good = SmallFile();
	MPngByteVec idat = Deflate({0, 1, 2, 3});

	// Writes the signature and IHDR, then lets middle append the remaining chunks.
	auto make = [&](auto &&middle, MPngByteVec ihdr) {
		MPngByteVec file = Signature;
		AddChunk(file, "IHDR", ihdr);
		middle(file);
		return file;
	};
	auto withIDAT = [&](MPngByteVec &f) { AddChunk(f, "IDAT", idat); };
	const MPngByteVec ihdr = IHDR(3, 1, 8, 0);

	struct Case
	{
		const char *what;
		MPngByteVec file;
	} cases[] = {
	    {"wrong signature", [&] { MPngByteVec f = good; f[1] = 'Q'; return f; }()},
	    {"first chunk not IHDR", [&] {
		     MPngByteVec f = Signature;
		     AddChunk(f, "gAMA", {0, 0, 0, 1});
		     AddChunk(f, "IHDR", ihdr);
		     withIDAT(f);
		     AddChunk(f, "IEND", {});
		     return f;
	     }()},
	    {"short file", MPngByteVec(good.begin(), good.begin() + 12)},
	    {"no IEND", MPngByteVec(good.begin(), good.end() - 12)},
	    {"IEND with a length", make([&](MPngByteVec &f) { withIDAT(f); AddChunk(f, "IEND", {1, 2, 3, 4}); }, ihdr)},
	    {"no IDAT", make([&](MPngByteVec &f) { AddChunk(f, "IEND", {}); }, ihdr)},
	    {"tEXt cut short", make([&](MPngByteVec &f) {
		     withIDAT(f);
		     AddChunk(f, "tEXt", {'K', 0, 'v'}, 100);
		     AddChunk(f, "IEND", {});
	     }, ihdr)},
	    {"tEXt of length 0xFFFFFFFF", make([&](MPngByteVec &f) {
		     withIDAT(f);
		     AddChunk(f, "tEXt", {'K', 0, 'v'}, 0xFFFFFFFF);
		     AddChunk(f, "IEND", {});
	     }, ihdr)},
	    {"tEXt of length 2^31", make([&](MPngByteVec &f) {
		     withIDAT(f);
		     AddChunk(f, "tEXt", {'K', 0, 'v'}, 0x80000000);
		     AddChunk(f, "IEND", {});
	     }, ihdr)},
	    {"chunk longer than the file", make([&](MPngByteVec &f) {
		     withIDAT(f);
		     AddChunk(f, "zzZz", {1, 2, 3}, 5000);
		     AddChunk(f, "IEND", {});
	     }, ihdr)},
	    {"file cut inside IDAT", MPngByteVec(good.begin(), good.begin() + 88)},
	};
	// Each case must be refused. The cases cover the signature, the first chunk, a missing IEND or
	// IDAT, an IEND with data, declared lengths beyond the data (including values huge as unsigned
	// or negative as signed 32-bit), and a cut inside image data.
	for (const Case &c : cases)
		EXPECT_EQ(Verify(c.file), nullptr) << c.what;

	// Without ownership the reader stays the caller's, refused or not.
	MemoryReader reader(reinterpret_cast<const char *>(cases[0].file.data()), long(cases[0].file.size()));
	EXPECT_EQ(M_VerifyPNG(&reader, false), nullptr);
	MemoryReader goodreader(reinterpret_cast<const char *>(good.data()), long(good.size()));
	PNGHandle *png = M_VerifyPNG(&goodreader, false);
	ASSERT_NE(png, nullptr);
	M_FreePNG(png);
	// Seek still works after M_FreePNG, so freeing the handle left the caller's reader alone.
	EXPECT_EQ(goodreader.Seek(0, SEEK_SET), 0);
}

// ---- text ----

TEST(PNGText, KeywordsMatchWholeAndTheBufferFormAlwaysTerminates)
{
	MPngByteVec file = Signature;
	AddChunk(file, "IHDR", IHDR(1, 1, 8, 0));
	// A tEXt body is the keyword, a zero byte, then the text.
	auto text = [](const std::string &key, const std::string &value) {
		MPngByteVec data(key.begin(), key.end());
		data.push_back(0);
		data.insert(data.end(), value.begin(), value.end());
		return data;
	};
	AddChunk(file, "tEXt", text("Software", "first"));
	AddChunk(file, "tEXt", text("Comment", "0123456789"));
	AddChunk(file, "tEXt", text("Software", "second"));
	AddChunk(file, "IDAT", Deflate({0, 0}));
	AddChunk(file, "IEND", {});
	PNGHandle *png = Verify(file);
	ASSERT_NE(png, nullptr);

	// The copy is held in unique_ptr<char[]>, so it is freed with delete[]. Of the two Software
	// chunks, the first one's text is returned.
	std::unique_ptr<char[]> copy(M_GetPNGText(png, "Software"));
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy.get(), "first");
	EXPECT_EQ(M_GetPNGText(png, "Soft"), nullptr) << "a prefix is no match";
	EXPECT_EQ(M_GetPNGText(png, "Title"), nullptr);

	struct Case
	{
		size_t size;
		const char *expected;
	} cases[] = {{64, "0123456789"}, {11, "0123456789"}, {10, "012345678"}, {4, "012"}, {1, ""}};
	for (const Case &c : cases)
	{
		// Four guard bytes of 'X' past size reveal any write beyond it.
		std::vector<char> buffer(c.size + 4, 'X');
		EXPECT_TRUE(M_GetPNGText(png, "Comment", buffer.data(), c.size)) << c.size;
		EXPECT_STREQ(buffer.data(), c.expected) << c.size;
		EXPECT_EQ(buffer[c.size], 'X') << "nothing beyond the buffer";
	}
	char untouched = 'X';
	// A size of 0 still reports the key as found but writes nothing.
	EXPECT_TRUE(M_GetPNGText(png, "Comment", &untouched, 0));
	EXPECT_EQ(untouched, 'X');
	char buffer[8] = "old";
	// An absent key returns false.
	EXPECT_FALSE(M_GetPNGText(png, "Title", buffer, sizeof(buffer)));
	M_FreePNG(png);
}

// ---- decoding ----

struct Layout
{
	int colortype;
	int depth;
	int channels;
};

// Eleven layouts: grey and palette at every depth up to 8, and the colour types with more than one
// channel at 8 only.
const Layout ValidLayouts[] = {
    {PNG_COLOR_TYPE_GRAY, 1, 1}, {PNG_COLOR_TYPE_GRAY, 2, 1}, {PNG_COLOR_TYPE_GRAY, 4, 1},
    {PNG_COLOR_TYPE_GRAY, 8, 1}, {PNG_COLOR_TYPE_PALETTE, 1, 1}, {PNG_COLOR_TYPE_PALETTE, 2, 1},
    {PNG_COLOR_TYPE_PALETTE, 4, 1}, {PNG_COLOR_TYPE_PALETTE, 8, 1}, {PNG_COLOR_TYPE_RGB, 8, 3},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
};

const int Filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

TEST(PNGDecode, EveryLayoutFilterAndInterlaceDecodesAsTheReferenceLibraryDoes)
{
	// Odd sizes leave Adam7 passes partly filled; 1x1 and 3x2 leave some
	// passes without a pixel.
	const std::pair<int, int> sizes[] = {{13, 11}, {1, 1}, {3, 2}, {33, 9}};
	// checked also seeds each image's samples, so every combination gets its own reproducible
	// data.
	int checked = 0;
	for (const Layout &layout : ValidLayouts)
		for (int filter : Filters)
			for (int interlace : {0, 1})
				for (auto [width, height] : sizes)
				{
					RefShape shape{layout.colortype, layout.depth, interlace, filter, width, height};
					// 1 << depth keeps the samples in range, up to 256 at depth 8.
					MPngByteVec samples = RandomBytes(size_t(width) * height * layout.channels,
					    unsigned(checked), 1 << layout.depth);
					MPngByteVec file = LibpngEncode(shape, samples, layout.channels);
					RefImage ref = LibpngDecode(file);
					ASSERT_TRUE(ref.ok);
					Decoded ours = EngineDecode(file);
					std::string what = "type " + std::to_string(layout.colortype) + " depth " +
					                   std::to_string(layout.depth) + " filter " + std::to_string(filter) +
					                   " interlace " + std::to_string(interlace) + " " + std::to_string(width) +
					                   "x" + std::to_string(height);
					ASSERT_TRUE(ours.ok) << what;
					ASSERT_EQ(ours.pixels, ref.pixels) << what;
					++checked;
				}
	// 11 layouts × 5 filters × 2 interlace modes × 4 sizes = 440.
	EXPECT_EQ(checked, 11 * 5 * 2 * 4);
}

TEST(PNGDecode, SmallGreyDepthsScaleAndPaletteIndicesDoNot)
{
	struct Case
	{
		int colortype, depth;
		MPngByteVec samples, expected;
	} cases[] = {
	    {0, 1, {0, 1, 1, 0}, {0, 255, 255, 0}},
	    {0, 2, {0, 1, 2, 3}, {0x00, 0x55, 0xAA, 0xFF}},
	    {0, 4, {0, 1, 9, 15}, {0, 17, 153, 255}},
	    {3, 2, {0, 1, 2, 3}, {0, 1, 2, 3}},
	    {3, 4, {15, 0, 7, 3}, {15, 0, 7, 3}},
	};
	// Grey scales by 255 / (2^depth - 1): ×255 at depth 1, ×0x55 at depth 2, ×17 at depth 4, so 9
	// becomes 153. Palette indices stay as stored.
	for (const Case &c : cases)
	{
		RefShape shape{c.colortype, c.depth, 0, PNG_FILTER_NONE, 4, 1};
		Decoded ours = EngineDecode(LibpngEncode(shape, c.samples, 1));
		ASSERT_TRUE(ours.ok);
		EXPECT_EQ(ours.pixels, c.expected) << c.colortype << "/" << c.depth;
	}
}

// A file with a hand-made zlib stream of the given rows.
MPngByteVec FileWithRows(int width, int height, const MPngByteVec &rows, uint8_t depth = 8, bool finish = true)
{
	MPngByteVec file = Signature;
	// Colour type 0, grey, so at depth 8 each pixel is one byte.
	AddChunk(file, "IHDR", IHDR(uint32_t(width), uint32_t(height), depth, 0));
	MPngByteVec z;
	if (finish)
	{
		z = Deflate(rows);
	}
	else
	{
		// A stream flushed but never finished: it stops without its end.
		z_stream s{};
		deflateInit(&s, 5);
		z.resize(rows.size() + 64);
		s.next_in = const_cast<uint8_t *>(rows.data());
		s.avail_in = uInt(rows.size());
		s.next_out = z.data();
		s.avail_out = uInt(z.size());
		// Z_SYNC_FLUSH emits all the input byte-aligned but writes no final block or checksum, so
		// the stream never ends.
		deflate(&s, Z_SYNC_FLUSH);
		z.resize(z.size() - s.avail_out);
		deflateEnd(&s);
	}
	AddChunk(file, "IDAT", z);
	AddChunk(file, "IEND", {});
	return file;
}

TEST(PNGDecode, AStreamEndingEarlyLeavesTheRemainingRowsUntouched)
{
	// Two rows of a four-row image, the stream properly ended.
	MPngByteVec file = FileWithRows(3, 4, {0, 1, 2, 3, 0, 4, 5, 6});
	// The stream ends after two rows. The last two rows keep the 0xEE fill, and decoding still
	// reports success.
	Decoded ours = EngineDecode(file);
	EXPECT_TRUE(ours.ok);
	EXPECT_EQ(ours.pixels, (MPngByteVec{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(PNGDecode, AnotherChunkBeforeTheStreamEndsFails)
{
	MPngByteVec rows = {0, 1, 2, 3, 0, 4, 5, 6};
	MPngByteVec z = Deflate(rows);
	MPngByteVec file = Signature;
	AddChunk(file, "IHDR", IHDR(3, 2, 8, 0));
	AddChunk(file, "IDAT", MPngByteVec(z.begin(), z.begin() + 6));
	AddChunk(file, "tEXt", {'K', 0, 'v'});
	AddChunk(file, "IDAT", MPngByteVec(z.begin() + 6, z.end()));
	AddChunk(file, "IEND", {});
	// The tEXt between the IDATs cuts the stream after six bytes, before its end, so decoding
	// fails.
	EXPECT_FALSE(EngineDecode(file).ok);

	// A stream that stops unfinished in its only chunk fails the same way.
	EXPECT_FALSE(EngineDecode(FileWithRows(3, 4, rows, 8, false)).ok);
}

TEST(PNGDecode, AFileCutInsideItsImageDataFails)
{
	MPngByteVec rows = RandomBytes(4 * 65, 9);
	// Each row is 65 bytes, 64 pixels plus filter byte 0. The rest is random, so the stream stays
	// near full size.
	for (size_t y = 0; y < 4; ++y)
		rows[y * 65] = 0;
	MPngByteVec file = FileWithRows(64, 4, rows);
	PNGHandle *png = Verify(file);
	ASSERT_NE(png, nullptr);
	unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
	long at = png->Reader->Tell();
	M_FreePNG(png);

	// Keeps only the first half of the IDAT data while len still claims all of it, so the reader
	// runs out mid-stream.
	MPngByteVec cut(file.begin(), file.begin() + at + len / 2);
	MemoryReader reader(reinterpret_cast<const char *>(cut.data()), long(cut.size()));
	reader.Seek(at, SEEK_SET);
	MPngByteVec out(64 * 4);
	EXPECT_FALSE(M_ReadIDAT(&reader, out.data(), 64, 4, 64, 8, 0, 0, len));
}

TEST(PNGDecode, AnUnknownFilterCopiesTheRow)
{
	// Filter 7 is unknown, so row one is copied as 1, 2, 3. Row two uses filter 2, Up, which adds
	// the row above: 1+1, 1+2, 1+3 give 2, 3, 4.
	MPngByteVec file = FileWithRows(3, 2, {7, 1, 2, 3, 2, 1, 1, 1});
	Decoded ours = EngineDecode(file);
	EXPECT_TRUE(ours.ok);
	EXPECT_EQ(ours.pixels, (MPngByteVec{1, 2, 3, 2, 3, 4}));
}

TEST(PNGDecode, UnsupportedDepthsAndImpossibleSizesFail)
{
	MPngByteVec file = FileWithRows(2, 1, {0, 1, 2});
	PNGHandle *png = Verify(file);
	ASSERT_NE(png, nullptr);
	unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
	long at = png->Reader->Tell();
	// Filling with 0xEE lets the final check show that no case wrote a byte.
	MPngByteVec out(64, 0xEE);

	struct Case
	{
		int width, height, pitch;
		uint8_t depth, colortype;
		const char *what;
	} cases[] = {
	    {2, 1, 16, 16, 0, "depth 16"},
	    {2, 1, 16, 3, 0, "depth 3"},
	    {2147483647, 1, 16, 8, 0, "a width of 2^31 - 1"},
	    {2147483647, 1, 2147483647, 8, 6, "a row past any buffer"},
	    {5, 1, 16, 8, 6, "a row wider than the pitch"},
	    {0, 1, 16, 8, 0, "no width"},
	    {2, -1, 16, 8, 0, "a negative height"},
	};
	// Depths 16 and 3 are not decoded. The size cases do not fit: a row of 2^31 - 1 RGBA pixels is
	// over 8 GB, five RGBA pixels are 20 bytes against a pitch of 16, and a zero width or negative
	// height describes no image.
	for (const Case &c : cases)
	{
		// Each attempt starts again from the IDAT data.
		png->Reader->Seek(at, SEEK_SET);
		EXPECT_FALSE(M_ReadIDAT(png->Reader, out.data(), c.width, c.height, c.pitch, c.depth, c.colortype, 0, len))
		    << c.what;
	}
	EXPECT_EQ(out, MPngByteVec(64, 0xEE));
	M_FreePNG(png);
}

TEST(PNGDecode, HostileIHDRWidthVerifiesButDoesNotDecode)
{
	MPngByteVec file = Signature;
	// M_VerifyPNG accepts this IHDR width, so M_ReadIDAT is left to refuse it.
	AddChunk(file, "IHDR", IHDR(2147483647, 1, 8, 0));
	AddChunk(file, "IDAT", Deflate({0, 1, 2, 3}));
	AddChunk(file, "IEND", {});
	PNGHandle *png = Verify(file);
	ASSERT_NE(png, nullptr);
	unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
	MPngByteVec out(16);
	EXPECT_FALSE(M_ReadIDAT(png->Reader, out.data(), 2147483647, 1, 16, 8, 0, 0, len));
	M_FreePNG(png);
}

} // namespace
