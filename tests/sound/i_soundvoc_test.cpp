// The Creative Voice File reader that every back end shares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"

namespace
{

using VocBytes = std::vector<uint8_t>;

// One block of a voice image as the builder writes it: Type becomes the block's first byte and
// Body its payload. ClaimedLength lets a case write a length field that disagrees with the body,
// to make blocks that claim more or less than they hold.
struct VocBlock
{
	int Type;
	VocBytes Body;
	int ClaimedLength = -1; // the body's size when negative
};

// Builds a whole voice image in memory. It writes a 26-byte header, then each block as its type
// byte, a 24-bit length with the low byte first, and the body. Pass terminate as false to end the
// image right after the last block, so that cases can cut or patch the final bytes.
VocBytes VocImage(const std::vector<VocBlock> &blocks, bool terminate = true)
{
	// The 20-byte magic, followed by six header bytes, makes the 26 bytes that the header-only
	// case asserts. The first two of those six bytes, 26 then 0, give that header size with the
	// low byte first.
	std::string magic = "Creative Voice File\x1a";
	VocBytes image(magic.begin(), magic.end());
	image.insert(image.end(), {26, 0, 0x14, 1, 0x1f, 0x11});
	for (const VocBlock &block : blocks)
	{
		// A negative ClaimedLength means the real body size. Only the low 24 bits of either value
		// reach the image.
		size_t length = block.ClaimedLength >= 0 ? size_t(block.ClaimedLength) : block.Body.size();
		image.push_back(uint8_t(block.Type));
		image.push_back(uint8_t(length));
		image.push_back(uint8_t(length >> 8));
		image.push_back(uint8_t(length >> 16));
		image.insert(image.end(), block.Body.begin(), block.Body.end());
	}
	// The terminator is a lone zero type byte with no length field after it.
	if (terminate)
		image.push_back(0);
	return image;
}

// A type-1 block: time constant, codec, then the data.
VocBlock VocData(int tc, int codec, VocBytes data)
{
	VocBytes body = {uint8_t(tc), uint8_t(codec)};
	body.insert(body.end(), data.begin(), data.end());
	return {1, body};
}

// The sample count is stored less one, in 16 bits with the low byte first, then the time constant.
// VocSilence(50, 156) gives {49, 0, 156}, and 65536 samples store 0xFFFF.
VocBlock VocSilence(int samples, int tc)
{
	return {3, {uint8_t(samples - 1), uint8_t((samples - 1) >> 8), uint8_t(tc)}};
}

// Gives n bytes counting up from start and wrapping at 256, so any data the reader drops or
// reorders shows in the comparison.
VocBytes VocRamp(size_t n, int start)
{
	VocBytes out(n);
	for (size_t i = 0; i < n; i++)
		out[i] = uint8_t(start + i);
	return out;
}

// The result of reading the image through a recording back end; Loads is
// empty when the image was rejected.
struct VocResult
{
	SoundLoadResult Result;
	std::vector<FRecordingSoundRenderer::Load> Loads;
};

// A fresh recording renderer is made for each image, so Loads holds only what this image produced.
// The list is copied out before the renderer goes away.
VocResult VocRead(VocBytes image)
{
	FRecordingSoundRenderer renderer;
	VocResult out;
	out.Result = renderer.LoadSoundVoc(image.data(), int(image.size()));
	out.Loads = renderer.Loads;
	return out;
}

// A rejected image must leave an invalid handle, keep Usable3D true and record no load at all.
void VocExpectRejected(const VocBytes &image, const char *name)
{
	VocResult r = VocRead(image);
	EXPECT_FALSE(r.Result.Handle.isValid()) << name;
	EXPECT_TRUE(r.Result.Usable3D) << name;
	EXPECT_TRUE(r.Loads.empty()) << name;
}

} // namespace

TEST(SoundVoc, RejectsBrokenImages)
{
	// Only the header, with no block and no terminator.
	VocBytes header = VocImage({}, false);
	ASSERT_EQ(header.size(), 26u);
	VocExpectRejected(header, "26 bytes");

	// The data block's type sits at offset 26 and its length starts at 27. Its real length is 12
	// (2 format bytes and 10 samples), so writing 40 there claims 28 bytes that the image does not
	// hold.
	VocBytes overrun = VocImage({VocData(156, 0, VocRamp(10, 0))}, false);
	overrun[27] = 40;
	VocExpectRejected(overrun, "first block overruns");

	// A repeat end (type 7) comes before any repeat start (type 6). The repeat start only appears
	// later in the image.
	VocExpectRejected(VocImage({VocData(156, 0, VocRamp(10, 0)), {7, {}}, VocData(156, 0, VocRamp(10, 0)), {6, {}}}),
		"repeat end before its start");
	// The silence uses time constant 100 while the data before it uses 156.
	VocExpectRejected(VocImage({VocData(156, 0, VocRamp(10, 0)), VocSilence(5, 100)}), "silence at another rate");
	VocExpectRejected(VocImage({VocSilence(5, 156)}), "silence before data");
	VocExpectRejected(VocImage({{2, VocRamp(4, 0)}}), "continuation before data");
	VocExpectRejected(VocImage({VocData(156, 2, VocRamp(10, 0))}), "unknown codec");
	// A type-9 block cannot follow type-1 data.
	VocExpectRejected(VocImage({VocData(156, 0, VocRamp(10, 0)), {9, VocBytes(20)}}), "new data after data");

	// Blocks too short for their own fields.
	VocExpectRejected(VocImage({{1, {156}}}), "type 1 of 1 byte");
	// A silence block needs 3 bytes: the count and the time constant.
	VocExpectRejected(VocImage({VocData(156, 0, VocRamp(10, 0)), {3, {4, 0}}}), "type 3 of 2 bytes");
	VocExpectRejected(VocImage({{8, {0, 0, 0}}, VocData(156, 0, VocRamp(10, 0))}), "type 8 of 3 bytes");
	VocExpectRejected(VocImage({{9, VocBytes(11)}}), "type 9 of 11 bytes");
	// Adds a type byte and one length byte after the last block, which leaves two of the four
	// header bytes missing.
	VocBytes missing = VocImage({VocData(156, 0, VocRamp(10, 0))}, false);
	missing.push_back(2);
	missing.push_back(1);
	VocExpectRejected(missing, "cut block header");
}

TEST(SoundVoc, UnknownBlocksAreReportedAndRejected)
{
	// With developer level 1 the reader prints each unknown type. Both 10 and 12 show up in the
	// output, so the reader goes past the first unknown block before it rejects the image.
	DeveloperLevel developer(1);
	FPrintCapture capture;
	VocExpectRejected(VocImage({VocData(156, 0, VocRamp(10, 0)), {10, {1, 2}}, {12, {}}}), "unknown types");
	EXPECT_EQ(capture.Text(), "Unknown VOC block type 10\nUnknown VOC block type 12\n");
}

TEST(SoundVoc, EightBitDataWithSilence)
{
	// TC 156 is 10,000 Hz.
	VocResult r = VocRead(VocImage({{5, {'h', 'i', 0}}, VocData(156, 0, VocRamp(100, 1)), {4, {1, 0}}, VocSilence(50, 156)}));
	// Length counts bytes. The 100 data bytes plus 50 bytes of 8-bit silence make 150. The text
	// block (5) and the marker block (4) add nothing.
	ASSERT_EQ(r.Loads.size(), 1u);
	const FRecordingSoundRenderer::Load &load = r.Loads[0];
	EXPECT_EQ(load.Kind, "LoadSoundRaw");
	EXPECT_EQ(load.Length, 150);
	EXPECT_EQ(load.Rate, 10000);
	EXPECT_EQ(load.Channels, 1);
	EXPECT_EQ(load.Bits, 8);
	EXPECT_EQ(load.LoopFrom, -1);
	EXPECT_EQ(load.LoopTo, -1);
	EXPECT_FALSE(load.Mono);
	VocBytes expected = VocRamp(100, 1);
	// 8-bit silence is filled with 0x80, the unsigned midpoint.
	expected.resize(150, 0x80);
	EXPECT_EQ(load.Bytes, expected);
	EXPECT_TRUE(r.Result.Handle.isValid());
	EXPECT_TRUE(r.Result.Usable3D);
}

TEST(SoundVoc, SixteenBitDataIsSigned)
{
	// Codec 4 is reported as Bits -16. Length is 100 data bytes, plus 4 continuation bytes, plus
	// 50 silent samples of 2 bytes each, which gives 204. Here the silence is zero bytes.
	VocResult r = VocRead(VocImage({VocData(156, 4, VocRamp(100, 1)), {2, VocRamp(4, 9)}, VocSilence(50, 156)}));
	ASSERT_EQ(r.Loads.size(), 1u);
	EXPECT_EQ(r.Loads[0].Bits, -16);
	EXPECT_EQ(r.Loads[0].Length, 204);
	VocBytes expected = VocRamp(100, 1);
	VocBytes more = VocRamp(4, 9);
	expected.insert(expected.end(), more.begin(), more.end());
	expected.resize(204, 0);
	EXPECT_EQ(r.Loads[0].Bytes, expected);
}

TEST(SoundVoc, ExtendedBlockGivesTheFormatOfTheDataAfterIt)
{
	// (65536 - 52736) * 2 channels = 25600: 10,000 Hz; codec 4.
	const int tc = 52736;
	// Block 8 gives the rate, codec 4 and two channels for the type-1 block after it, whose own
	// time constant of 0 is not used. The repeat start follows 8 bytes and the repeat end follows
	// 16. The last data block has no extended block before it, and it is not in the output.
	VocResult r = VocRead(VocImage({{8, {uint8_t(tc), uint8_t(tc >> 8), 4, 1}}, VocData(0, 4, VocRamp(8, 1)), {6, {0, 0}},
		{2, VocRamp(8, 20)}, {7, {}}, VocData(0, 4, VocRamp(4, 50))}));
	ASSERT_EQ(r.Loads.size(), 1u);
	const FRecordingSoundRenderer::Load &load = r.Loads[0];
	EXPECT_EQ(load.Rate, 10000);
	EXPECT_EQ(load.Channels, 2);
	EXPECT_EQ(load.Bits, -16);
	EXPECT_EQ(load.Length, 16);
	VocBytes expected = VocRamp(8, 1);
	VocBytes more = VocRamp(8, 20);
	expected.insert(expected.end(), more.begin(), more.end());
	EXPECT_EQ(load.Bytes, expected);
	// Loop positions in sample frames of 4 bytes.
	EXPECT_EQ(load.LoopFrom, 2);
	EXPECT_EQ(load.LoopTo, 4);
}

TEST(SoundVoc, NewDataBlockCarriesItsOwnFormat)
{
	// The 12-byte type-9 header: rate 0x5622 (22050) low byte first, 16 bits, 1 channel, codec 4
	// in two bytes, then four zero bytes. The samples follow it.
	VocBytes body = {0x22, 0x56, 0, 0, 16, 1, 4, 0, 0, 0, 0, 0};
	VocBytes data = VocRamp(6, 7);
	body.insert(body.end(), data.begin(), data.end());
	VocResult r = VocRead(VocImage({{9, body}}));
	ASSERT_EQ(r.Loads.size(), 1u);
	EXPECT_EQ(r.Loads[0].Rate, 22050);
	EXPECT_EQ(r.Loads[0].Channels, 1);
	EXPECT_EQ(r.Loads[0].Bits, -16);
	EXPECT_EQ(r.Loads[0].Bytes, data);
}

TEST(SoundVoc, DataOfAnotherCodecIsLeftOut)
{
	// The 16-bit block between two 8-bit blocks is dropped, so the result is 10 + 3 bytes of 8-bit
	// data.
	VocResult r = VocRead(VocImage({VocData(156, 0, VocRamp(10, 1)), VocData(156, 4, VocRamp(6, 40)), VocData(156, 0, VocRamp(3, 90))}));
	ASSERT_EQ(r.Loads.size(), 1u);
	VocBytes expected = VocRamp(10, 1);
	VocBytes more = VocRamp(3, 90);
	expected.insert(expected.end(), more.begin(), more.end());
	EXPECT_EQ(r.Loads[0].Bytes, expected);
}

TEST(SoundVoc, HugeSilenceIsRefused)
{
	// The data is 16-bit, so each silence of 65536 samples adds 128 KiB. The 600 silences ask for
	// 75 MiB in all.
	std::vector<VocBlock> blocks = {VocData(156, 4, VocRamp(2, 1))};
	for (int i = 0; i < 600; i++)
		blocks.push_back(VocSilence(65536, 156));
	VocExpectRejected(VocImage(blocks), "600 silences of 128 KiB");
}

TEST(SoundVoc, SilentBackEndGivesTheEmptyHandle)
{
	// The silent back end gives an invalid handle, as a rejection does, while Usable3D stays true.
	NullSoundRenderer null;
	VocBytes image = VocImage({VocData(156, 0, VocRamp(10, 0))});
	SoundLoadResult r = null.LoadSoundVoc(image.data(), int(image.size()));
	EXPECT_FALSE(r.Handle.isValid());
	EXPECT_TRUE(r.Usable3D);
}
