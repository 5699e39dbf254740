// PCX screenshots: the header, the run-length code and the palette, byte for
// byte.

#include <gtest/gtest.h>

#include <vector>

#include "core/files.h"
#include "platform/m_screenshot.h"
#include "core/palentry.h"

namespace
{

using ByteVec = std::vector<uint8_t>;

ByteVec Written(BufferWriter &writer)
{
	TArray<uint8_t> *bytes = writer.GetBuffer();
	return ByteVec(bytes->Data(), bytes->Data() + bytes->Size());
}

struct PCXFile
{
	bool ok;
	ByteVec bytes;
};

// Writes into a memory buffer and returns both the success flag and every byte written.
PCXFile Write(const ByteVec &pixels, ESSType type, int width, int height, int pitch, const PalEntry *palette = nullptr)
{
	BufferWriter writer;
	bool ok = WritePCXfile(&writer, pixels.data(), palette, type, width, height, pitch);
	return {ok, Written(writer)};
}

// Builds the expected 128-byte PCX header: manufacturer 10, version 5, run-length encoding, 8 bits
// per plane, the maximum x and y as width-1 and height-1 little-endian, 75 dpi, the plane count,
// bytes per line rounded up to even, and palette info 1.
ByteVec Header(int width, int height, int planes)
{
	ByteVec h(128, 0);
	h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8;
	h[8] = uint8_t(width - 1), h[9] = uint8_t((width - 1) >> 8);
	h[10] = uint8_t(height - 1), h[11] = uint8_t((height - 1) >> 8);
	h[12] = 75, h[14] = 75;
	h[65] = uint8_t(planes);
	int bpl = width + (width & 1);
	h[66] = uint8_t(bpl), h[67] = uint8_t(bpl >> 8);
	h[68] = 1;
	return h;
}

// Zero-initialised at namespace scope; used where the palette's colours do not matter.
PalEntry Grey[256];

} // namespace

TEST(PCXWrite, RunLengthCodeOfOneLine)
{
	struct Case
	{
		const char *what;
		ByteVec line;
		// A run byte is 0xC0 plus a count of 1 to 63, followed by the value. A lone value below
		// 0xC0 is written raw, while 192 and above need a 0xC1 prefix. So 64 of 7 gives 0xFF 0x07
		// followed by one raw 7, and 64 of 200 gives 0xFF 0xC8 0xC1 0xC8.
		ByteVec code;
	} cases[] = {
	    {"seven of 200", ByteVec(7, 200), {0xC7, 0xC8}},
	    {"a single 5", {5}, {0x05}},
	    {"a single 200", {200}, {0xC1, 0xC8}},
	    {"a single 192", {192}, {0xC1, 0xC0}},
	    {"a single 191", {191}, {0xBF}},
	    {"64 of 7", ByteVec(64, 7), {0xFF, 0x07, 0x07}},
	    {"64 of 200", ByteVec(64, 200), {0xFF, 0xC8, 0xC1, 0xC8}},
	    {"63 of 9", ByteVec(63, 9), {0xFF, 0x09}},
	    {"126 of 9", ByteVec(126, 9), {0xFF, 0x09, 0xFF, 0x09}},
	    {"mixed", {1, 1, 2, 3, 3, 3, 250}, {0xC2, 1, 2, 0xC3, 3, 0xC1, 250}},
	};
	for (const Case &c : cases)
	{
		// An even width, so that no pad byte follows.
		ByteVec line = c.line;
		bool odd = line.size() & 1;
		PCXFile file = Write(line, SS_PAL, int(line.size()), 1, int(line.size()), Grey);
		ASSERT_TRUE(file.ok) << c.what;
		ByteVec expected = c.code;
		if (odd)
			expected.push_back(0);
		// The body lies between the 128-byte header and the 769-byte tail: one marker byte (12)
		// followed by 256 colours of three bytes.
		ByteVec body(file.bytes.begin() + 128, file.bytes.end() - 769);
		EXPECT_EQ(body, expected) << c.what;
	}
}

TEST(PCXWrite, PalettedPictureThreeByTwo)
{
	PalEntry palette[256] = {};
	palette[1] = PalEntry{30, 20, 10, 0};     // b, g, r
	palette[255] = PalEntry{3, 2, 1, 0xFF};
	// Rows of three pixels in a buffer with a pitch of four.
	ByteVec pixels = {1, 1, 200, 99, 7, 8, 9, 99};
	PCXFile file = Write(pixels, SS_PAL, 3, 2, 4, palette);
	ASSERT_TRUE(file.ok);

	ByteVec expected = Header(3, 2, 1);
	// Each odd line is followed by a zero byte.
	expected.insert(expected.end(), {0xC2, 1, 0xC1, 200, 0, 7, 8, 9, 0});
	expected.push_back(12);
	for (int i = 0; i < 256; ++i)
		expected.insert(expected.end(), {palette[i].r, palette[i].g, palette[i].b});
	EXPECT_EQ(file.bytes, expected);
	// Header 128, body 9 and marker 1 put colour 1 at this offset, and the palette writes red
	// first, so the byte is 10.
	EXPECT_EQ(file.bytes[128 + 9 + 1 + 3], 10) << "red of colour 1";
}

TEST(PCXWrite, RGBAndBGRAPicturesThreeByTwo)
{
	// Colours as red, green, blue.
	const uint8_t colours[6][3] = {{1, 2, 3}, {1, 2, 3}, {200, 5, 6}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}};
	ByteVec rgb, bgra;
	for (auto &c : colours)
	{
		rgb.insert(rgb.end(), {c[0], c[1], c[2]});
		bgra.insert(bgra.end(), {c[2], c[1], c[0], 0xEE});
	}

	ByteVec expected = Header(3, 2, 3);
	// Each line: the red plane, the green plane and the blue plane, each
	// padded to four bytes, encoded as one run.
	expected.insert(expected.end(), {0xC2, 1, 0xC1, 200, 0, 0xC2, 2, 5, 0, 0xC2, 3, 6, 0});
	expected.insert(expected.end(), {0xC3, 7, 0, 0xC3, 8, 0, 0xC3, 9, 0});

	// Three planes per line, each padded with a zero to four bytes; no palette follows. The
	// pitches 9 and 12 are three pixels of three and four bytes.
	PCXFile fromRGB = Write(rgb, SS_RGB, 3, 2, 9);
	ASSERT_TRUE(fromRGB.ok);
	EXPECT_EQ(fromRGB.bytes, expected);
	PCXFile fromBGRA = Write(bgra, SS_BGRA, 3, 2, 12);
	ASSERT_TRUE(fromBGRA.ok);
	EXPECT_EQ(fromBGRA.bytes, expected) << "the fourth byte is dropped";
}

TEST(PCXWrite, AnUnknownLayoutWritesNothing)
{
	ByteVec pixels(16, 1);
	// An unknown layout fails before anything is written.
	PCXFile file = Write(pixels, ESSType(3), 4, 4, 4, Grey);
	EXPECT_FALSE(file.ok);
	EXPECT_TRUE(file.bytes.empty());
}

TEST(PCXWrite, ShortWritesFail)
{
	// Accepts at most Room bytes in total and reports a short count after that.
	class FullDisk : public FileWriter
	{
	public:
		explicit FullDisk(size_t room) : Room(room) {}
		size_t Write(const void *, size_t len) override
		{
			size_t taken = len < Room ? len : Room;
			Room -= taken;
			return taken;
		}
		size_t Room;
	};
	ByteVec pixels(64 * 4, 3);
	// Each 64-pixel row of 3 encodes as 0xFF 3 followed by a raw 3, three bytes per row, so the
	// whole file is 128 + 12 + 769 bytes. Room 0 fails in the header, 130 in the body, and 236 in
	// the palette.
	for (size_t room : {size_t(0), size_t(130), size_t(128 + 4 * 2 + 100)})
	{
		FullDisk disk(room);
		EXPECT_FALSE(WritePCXfile(&disk, pixels.data(), Grey, SS_PAL, 64, 4, 64)) << room;
	}
}
