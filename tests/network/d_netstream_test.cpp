/*
 * Tests for the per-tic special buffers, the growable byte buffer and the process-wide local
 * stream that the Net_Write* functions fill. TicSpecial keeps one byte buffer per slot: NewMakeTic
 * picks the slot for a tic and records the previous slot's length. Writes go to the open slot and
 * are dropped until a first tic is opened. The NetLocalStreamTest fixture saves and restores the
 * maketic and ticdup globals, so a test that moves them leaves later tests unaffected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "network/d_net.h"
#include "network/d_netstream.h"
#include "network/d_protocol.h"
#include "support/developer_level.h"
#include "support/print_capture.h"

namespace
{

// Copies the open tic's bytes. An empty open buffer yields an empty vector without using the
// returned pointer.
std::vector<uint8_t> StreamOpenBytes(const TicSpecial &specials)
{
	size_t len;
	const uint8_t *bytes = specials.OpenBytes(&len);
	return len == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + len);
}

void StreamWriteByte(TicSpecial &specials, uint8_t byte)
{
	specials.Write(&byte, 1);
}

// Until NewMakeTic opens a tic, OpenTic reports -1 and writes are discarded rather than stored for
// later.
TEST(TicSpecialTest, WritesBeforeTheFirstTicAreDropped)
{
	TicSpecial specials;
	EXPECT_FALSE(specials.IsOpen());
	EXPECT_EQ(specials.OpenTic(), -1);
	StreamWriteByte(specials, 7);
	EXPECT_TRUE(StreamOpenBytes(specials).empty());

	specials.NewMakeTic(0);
	EXPECT_TRUE(specials.IsOpen());
	EXPECT_TRUE(StreamOpenBytes(specials).empty());
	StreamWriteByte(specials, 8);
	EXPECT_EQ(StreamOpenBytes(specials), std::vector<uint8_t>{8});
}

TEST(TicSpecialTest, OpeningATicKeepsTheLengthOfThePreviousOne)
{
	TicSpecial specials;
	specials.NewMakeTic(40); // slot 4
	StreamWriteByte(specials, 1);
	StreamWriteByte(specials, 2);
	// The same tic again changes nothing.
	specials.NewMakeTic(40);
	EXPECT_EQ(StreamOpenBytes(specials), (std::vector<uint8_t>{1, 2}));
	// The length of a slot is recorded only when the next tic is opened, so the slot still being
	// filled reports 0.
	EXPECT_EQ(specials.UsedLength(4), 0u);

	// Opening tic 41 closes slot 4 with its two bytes and starts the next slot, 5, empty.
	specials.NewMakeTic(41);
	EXPECT_EQ(specials.OpenTic(), 41);
	EXPECT_TRUE(StreamOpenBytes(specials).empty());
	EXPECT_EQ(specials.UsedLength(4), 2u);
	EXPECT_EQ(specials.SlotData(4)[0], 1);
	EXPECT_EQ(specials.SlotData(4)[1], 2);
	StreamWriteByte(specials, 3);
	EXPECT_EQ(specials.SlotData(5)[0], 3);
}

TEST(TicSpecialTest, GrowsEveryBufferOnTheWriteThatReachesTheSize)
{
	// A developer level of 3 is needed for the expansion message to be printed and captured below.
	DeveloperLevel developer(3);
	TicSpecial specials;
	specials.NewMakeTic(0);
	StreamWriteByte(specials, 0xA0);
	specials.NewMakeTic(1);
	FPrintCapture capture;
	// Tic 1's slot starts at 256 bytes. After i = 254 it holds 255 bytes, and the write at i = 255
	// fills it to exactly 256, so that write already grows it to 512.
	for (int i = 0; i < 300; i++)
	{
		StreamWriteByte(specials, uint8_t(i));
		EXPECT_EQ(specials.SpecialSize(), i < 255 ? 256u : 512u) << i;
	}
	// The message appears once even though the later writes continue past 256.
	EXPECT_EQ(capture.Text(), "Expanding special size to 512\n");

	const std::vector<uint8_t> written = StreamOpenBytes(specials);
	ASSERT_EQ(written.size(), 300u);
	for (int i = 0; i < 300; i++)
		EXPECT_EQ(written[i], uint8_t(i));
	EXPECT_EQ(specials.SlotData(0)[0], 0xA0); // the other slots kept their bytes

	// Every slot has the new size: filling each one near it stays inside
	// its buffer (the sanitizer build checks).
	for (int tic = 2; tic < 2 + BACKUPTICS; tic++)
	{
		// BACKUPTICS consecutive tics, each filled with 500 bytes, all stay under 512, so the size
		// never grows again.
		specials.NewMakeTic(tic);
		for (int i = 0; i < 500; i++)
			StreamWriteByte(specials, 0x55);
	}
	EXPECT_EQ(specials.SpecialSize(), 512u);
}

TEST(TicSpecialTest, GrowthMakesRoomForALargeWrite)
{
	DeveloperLevel developer(0);
	TicSpecial specials;
	specials.NewMakeTic(3);
	for (int i = 0; i < 200; i++)
		StreamWriteByte(specials, 1);
	// 399 characters plus the terminating NUL, written by a single call, take the used length from
	// 200 to 600.
	const std::string text(399, 'x');
	specials.Write(reinterpret_cast<const uint8_t *>(text.c_str()), text.size() + 1);
	// Doubling 256 gives only 512, which is short of 600, so growth has to make room for the whole
	// write at once.
	EXPECT_EQ(specials.SpecialSize(), 630u);
	const std::vector<uint8_t> written = StreamOpenBytes(specials);
	ASSERT_EQ(written.size(), 600u);
	EXPECT_EQ(written[199], 1);
	EXPECT_EQ(written[200], 'x');
	EXPECT_EQ(written[599], 0);
}

TEST(DynamicBufferTest, KeepsItsAllocationAndReportsEmptyAsNull)
{
	FDynamicBuffer buffer;
	int len = -1;
	// An empty buffer reports a null pointer and sets the length to 0, overwriting the -1.
	EXPECT_EQ(buffer.GetData(&len), nullptr);
	EXPECT_EQ(len, 0);

	const uint8_t bytes[300] = {9, 8, 7};
	buffer.SetData(bytes, 3);
	uint8_t *first = buffer.GetData(&len);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(len, 3);
	EXPECT_EQ(first[2], 7);

	// Up to the rounded size of 256 the allocation stays.
	buffer.SetData(bytes, 256);
	// A 256-byte write still fits the first allocation, which was rounded up to 256, so the
	// pointer does not change.
	EXPECT_EQ(buffer.GetData(&len), first);
	EXPECT_EQ(len, 256);

	// Setting zero bytes makes the buffer report null, but it keeps the allocation: the next
	// 1-byte write returns the same pointer.
	buffer.SetData(nullptr, 0);
	EXPECT_EQ(buffer.GetData(&len), nullptr);
	EXPECT_EQ(len, 0);
	buffer.SetData(bytes, 1);
	EXPECT_EQ(buffer.GetData(&len), first);

	// Growing rounds up to a multiple of 256: all 512 bytes are usable.
	buffer.SetData(bytes, 257);
	// 257 rounds up to 512. The first byte shows the new data was copied in, and the write to
	// index 511 must stay inside the allocation.
	uint8_t *grown = buffer.GetData(&len);
	EXPECT_EQ(len, 257);
	EXPECT_EQ(grown[0], 9);
	grown[511] = 1;
}

// The process-wide stream that the Net_Write* functions fill.
class NetLocalStreamTest : public ::testing::Test
{
protected:
	// maketic and ticdup are globals that some tests change, so they are saved before each test.
	void SetUp() override
	{
		SavedMaketic = maketic;
		SavedTicdup = ticdup;
	}
	void TearDown() override
	{
		maketic = SavedMaketic;
		ticdup = SavedTicdup;
		// The restored maketic has to be in place before Net_NewMakeTic reopens its tic, and the
		// stream is reset afterwards so the next test starts empty.
		Net_NewMakeTic();
		Net_ResetLocalStream();
	}
	std::vector<uint8_t> Bytes()
	{
		// Net_LocalStream returns the stream by reference. It is copied so that a comparison does
		// not depend on later writes.
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}
	int SavedMaketic = 0, SavedTicdup = 1;
};

TEST_F(NetLocalStreamTest, WritersAppendBigEndianToTheOpenTic)
{
	Net_ResetLocalStream();
	// Every value is written big-endian. A word of -2 becomes FF FE, and a long of -2147483647
	// becomes 80 00 00 01. The float -2.0 becomes its IEEE bits C0 00 00 00, a string is followed
	// by its NUL, and a zero-length block adds nothing.
	Net_WriteByte(0x12);
	Net_WriteWord(-2);
	Net_WriteLong(-2147483647);
	Net_WriteFloat(-2.0f);
	Net_WriteString("ok");
	const uint8_t block[] = {0xDE, 0xAD};
	Net_WriteBytes(block, 2);
	Net_WriteBytes(block, 0);
	EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x12, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x00, 'o',
	                       'k', 0, 0xDE, 0xAD}));
}

TEST_F(NetLocalStreamTest, NewMakeTicOpensTheNetworkTicOfMaketic)
{
	ticdup = 2;
	maketic = 10;
	// With ticdup 2, maketic 10 maps to network tic 10 / 2 = 5. That tic is opened before the
	// stream is reset.
	Net_NewMakeTic();
	Net_ResetLocalStream();
	Net_WriteByte(1);
	// maketic 11 is still network tic 5: the same stream stays open.
	maketic = 11;
	Net_NewMakeTic();
	Net_WriteByte(2);
	EXPECT_EQ(Bytes(), (std::vector<uint8_t>{1, 2}));
	// 12 / 2 = 6 is a new network tic, so the stream shows a fresh, empty buffer.
	maketic = 12;
	Net_NewMakeTic();
	EXPECT_TRUE(Bytes().empty());
	Net_WriteByte(3);
	EXPECT_EQ(Bytes(), std::vector<uint8_t>{3});
}

TEST_F(NetLocalStreamTest, ClearingTheBuffersEmptiesEveryStore)
{
	const uint8_t bytes[] = {DEM_CENTERVIEW, 1};
	// Two unrelated NetSpecs entries are filled so the test can check that Net_ClearBuffers
	// empties more than one entry.
	NetSpecs[3][5].SetData(bytes, 2);
	NetSpecs[7][35].SetData(bytes, 1);
	Net_ClearBuffers();
	EXPECT_EQ(NetSpecs[3][5].GetData(), nullptr);
	EXPECT_EQ(NetSpecs[7][35].GetData(), nullptr);
}

} // namespace
