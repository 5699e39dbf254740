/*
 * Tests for the protocol byte layer: big-endian readers and writers, NUL-terminated strings, and
 * commands packed as differences from a basis. Also chunk framing with an id, a length and an even
 * pad, and bounded readers that refuse input cut short. Packing and unpacking are checked case by
 * case and by a seeded round trip that covers every flag combination. The last tests write a
 * ticcmd_t through FSerializer and read it back to check key names, key order and values left
 * alone when a key is absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "support/compressed_text.h"

namespace
{

using ProtocolBytes = std::vector<uint8_t>;

ProtocolBytes ProtocolHex(std::initializer_list<int> values)
{
	// Each value is truncated to a byte, so callers list byte values directly.
	ProtocolBytes out;
	for (int v : values)
		out.push_back(uint8_t(v));
	return out;
}

// Runs a writer into a roomy buffer and returns what it wrote, checking
// that the cursor moved by exactly that much.
template<class Write>
ProtocolBytes ProtocolWritten(Write write, int *returned = nullptr)
{
	// The 0xCC fill marks untouched bytes. The writer has to stay within these 64 bytes, and the
	// result runs only from the start up to where the cursor stopped.
	uint8_t buffer[64];
	memset(buffer, 0xCC, sizeof(buffer));
	uint8_t *p = buffer;
	const int count = write(&p);
	if (returned != nullptr)
		*returned = count;
	return ProtocolBytes(buffer, p);
}

TEST(ProtocolBytesTest, ReadersDecodeBigEndianAndAdvanceByTheirWidth)
{
	struct Case
	{
		ProtocolBytes bytes;
		int width;
		int (*read)(uint8_t **);
		int expected;
	};
	// ReadByte is unsigned (FE gives 254), while ReadWord and ReadLong sign-extend (FF FE gives
	// -2). Each one advances the cursor by its width.
	const Case cases[] = {
	    {ProtocolHex({0xFE}), 1, ReadByte, 254},
	    {ProtocolHex({0xFF, 0xFE}), 2, ReadWord, -2},
	    {ProtocolHex({0x12, 0x34}), 2, ReadWord, 0x1234},
	    {ProtocolHex({0x80, 0x00, 0x00, 0x01}), 4, ReadLong, -2147483647},
	    {ProtocolHex({0x01, 0x02, 0x03, 0x04}), 4, ReadLong, 0x01020304},
	};
	for (const Case &c : cases)
	{
		ProtocolBytes bytes = c.bytes;
		uint8_t *p = bytes.data();
		EXPECT_EQ(c.read(&p), c.expected);
		EXPECT_EQ(p - bytes.data(), c.width);
	}

	ProtocolBytes single = ProtocolHex({0xC0, 0x00, 0x00, 0x00});
	uint8_t *p = single.data();
	// C0 00 00 00 is the IEEE big-endian form of -2.0f, so an exact comparison is valid.
	EXPECT_EQ(ReadFloat(&p), -2.0f);
	EXPECT_EQ(p - single.data(), 4);
}

TEST(ProtocolBytesTest, WritersEncodeBigEndianAndAdvanceByTheirWidth)
{
	struct Case
	{
		const char *what;
		ProtocolBytes written;
		ProtocolBytes expected;
	};
	// Wraps a writer that returns nothing into one that returns 0, so that ProtocolWritten can be
	// reused while its count is ignored.
	auto w = [](auto f) {
		return ProtocolWritten([&](uint8_t **p) {
			f(p);
			return 0;
		});
	};
	// int(0x89ABCDEF) is negative, yet all four bytes come out as they are. An empty string still
	// writes its NUL.
	const Case cases[] = {
	    {"byte", w([](uint8_t **p) { WriteByte(0x1FF & 0xFF, p); }), ProtocolHex({0xFF})},
	    {"word", w([](uint8_t **p) { WriteWord(-2, p); }), ProtocolHex({0xFF, 0xFE})},
	    {"long", w([](uint8_t **p) { WriteLong(int(0x89ABCDEF), p); }), ProtocolHex({0x89, 0xAB, 0xCD, 0xEF})},
	    {"float", w([](uint8_t **p) { WriteFloat(1.0f, p); }), ProtocolHex({0x3F, 0x80, 0x00, 0x00})},
	    {"string", w([](uint8_t **p) { WriteString("hi", p); }), ProtocolHex({'h', 'i', 0})},
	    {"empty string", w([](uint8_t **p) { WriteString("", p); }), ProtocolHex({0})},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(ProtocolBytesTest, StringReadersPointIntoTheStreamOrCopy)
{
	ProtocolBytes bytes = ProtocolHex({'a', 'b', 0, 'c', 0, 0x7F});
	uint8_t *p = bytes.data();
	// ReadStringConst returns a pointer into the stream itself and moves past the NUL, from offset
	// 0 to offset 3.
	const char *inside = ReadStringConst(&p);
	EXPECT_EQ(inside, reinterpret_cast<const char *>(bytes.data()));
	EXPECT_STREQ(inside, "ab");
	EXPECT_EQ(p, bytes.data() + 3);

	// ReadString returns a separate new[] copy. Changing the stream afterwards leaves the copy
	// alone, and the caller has to delete[] it.
	char *copy = ReadString(&p);
	EXPECT_STREQ(copy, "c");
	EXPECT_NE(copy, reinterpret_cast<const char *>(bytes.data() + 3));
	EXPECT_EQ(p, bytes.data() + 5);
	bytes[3] = 'z';
	EXPECT_STREQ(copy, "c");
	delete[] copy;
}

usercmd_t ProtocolCmd(uint32_t buttons, int pitch, int yaw, int roll, int forward, int side, int up)
{
	// Every movement value is cut to int16_t, as the fields of usercmd_t are.
	return usercmd_t{buttons, int16_t(pitch), int16_t(yaw), int16_t(roll), int16_t(forward), int16_t(side),
	    int16_t(up)};
}

bool ProtocolSameCmd(const usercmd_t &a, const usercmd_t &b)
{
	return a.buttons == b.buttons && a.pitch == b.pitch && a.yaw == b.yaw && a.roll == b.roll &&
	       a.forwardmove == b.forwardmove && a.sidemove == b.sidemove && a.upmove == b.upmove;
}

// The first byte holds flags for the fields that follow: 1 buttons, 2 pitch, 4 yaw, 8 forward,
// 0x10 side, 0x20 up and 0x40 roll. The fields follow in that order, with roll last. In the third
// case 0D = 1 | 4 | 8, then buttons 01, yaw FF FE and forward 6400 = 19 00. A null basis counts as
// all zeros.
TEST(ProtocolPackTest, PacksOnlyTheFieldsThatDiffer)
{
	const usercmd_t zero{};
	const usercmd_t same = ProtocolCmd(0x1234, 1, 2, 3, 4, 5, 6);
	struct Case
	{
		const char *what;
		usercmd_t cmd;
		const usercmd_t *basis;
		ProtocolBytes expected;
	};
	// Buttons take 7 bits per byte, with 0x80 meaning that another byte follows, and a whole
	// fourth byte for bits 21 to 28. For 1 << 29 the first three bytes are 80 80 80 and the fourth
	// is (1 << 29) >> 21 = 0x100, cut to 00. Bits 29 to 31 therefore force four bytes but are not
	// carried.
	const Case cases[] = {
	    {"equal to its basis", same, &same, ProtocolHex({0x00})},
	    {"all zero against no basis", zero, nullptr, ProtocolHex({0x00})},
	    {"buttons, yaw, forward", ProtocolCmd(1, 0, -2, 0, 6400, 0, 0), nullptr,
	        ProtocolHex({0x0D, 0x01, 0xFF, 0xFE, 0x19, 0x00})},
	    {"buttons 0x80 continue into byte 1", ProtocolCmd(0x80, 0, 0, 0, 0, 0, 0), &zero,
	        ProtocolHex({0x01, 0x80, 0x01})},
	    {"bit 29 alone writes all four button bytes", ProtocolCmd(1u << 29, 0, 0, 0, 0, 0, 0), &zero,
	        ProtocolHex({0x01, 0x80, 0x80, 0x80, 0x00})},
	    {"bits 21 to 28 whole in byte 3", ProtocolCmd(0x1FE00000u | 5, 0, 0, 0, 0, 0, 0), &zero,
	        ProtocolHex({0x01, 0x85, 0x80, 0x80, 0xFF})},
	    {"bits 14 to 20 stop at byte 2", ProtocolCmd(0x7Fu << 14, 0, 0, 0, 0, 0, 0), &zero,
	        ProtocolHex({0x01, 0x80, 0x80, 0x7F})},
	    {"roll is last with the top flag bit", ProtocolCmd(0, 0, 0, 7, 0, 0, 1), &zero,
	        ProtocolHex({0x60, 0x00, 0x01, 0x00, 0x07})},
	    {"pitch, side", ProtocolCmd(0, -1, 0, 0, 0, 0x100, 0), &zero, ProtocolHex({0x12, 0xFF, 0xFF, 0x01, 0x00})},
	};
	for (const Case &c : cases)
	{
		int returned = -1;
		const ProtocolBytes packed =
		    ProtocolWritten([&](uint8_t **p) { return PackUserCmd(&c.cmd, c.basis, p); }, &returned);
		EXPECT_EQ(packed, c.expected) << c.what;
		EXPECT_EQ(returned, int(packed.size())) << c.what;
		// The top flag bit is never set, whatever the fields.
		EXPECT_EQ(packed[0] & 0x80, 0) << c.what;
	}
}

TEST(ProtocolPackTest, UnpackKeepsTheBasisHighButtonBits)
{
	const usercmd_t basis = ProtocolCmd(0xE0000000u, 0, 0, 0, 0, 0, 0);
	const usercmd_t cmd = ProtocolCmd(0x20000001u, 0, 0, 0, 0, 0, 0);
	const ProtocolBytes packed = ProtocolWritten([&](uint8_t **p) { return PackUserCmd(&cmd, &basis, p); });
	// The low bit differs, so buttons are sent, and bit 29 stretches them to four bytes: 81 80 80
	// 00.
	EXPECT_EQ(packed, ProtocolHex({0x01, 0x81, 0x80, 0x80, 0x00}));
	ProtocolBytes bytes = packed;
	uint8_t *p = bytes.data();
	// out is filled with 9s first, to show that unpacking replaces every field, taking the ones
	// that are not sent from the basis.
	usercmd_t out = ProtocolCmd(0xFFFFFFFF, 9, 9, 9, 9, 9, 9);
	EXPECT_EQ(UnpackUserCmd(&out, &basis, &p), int(bytes.size()));
	// The low 29 bits come from the stream and the top three from the basis: 0x00000001 |
	// 0xE0000000.
	EXPECT_EQ(out.buttons, 0xE0000001u);
	EXPECT_TRUE(ProtocolSameCmd(out, ProtocolCmd(0xE0000001u, 0, 0, 0, 0, 0, 0)));
}

TEST(ProtocolPackTest, UnpackOverItselfLeavesTheOtherFields)
{
	usercmd_t cmd = ProtocolCmd(0x00ABCDEF, 1, 2, 3, 4, 5, 6);
	ProtocolBytes bytes = ProtocolHex({0x04, 0x12, 0x34});
	uint8_t *p = bytes.data();
	// Flag 04 sends yaw only. With the command as its own basis, every other field keeps its
	// value.
	EXPECT_EQ(UnpackUserCmd(&cmd, &cmd, &p), 3);
	EXPECT_TRUE(ProtocolSameCmd(cmd, ProtocolCmd(0x00ABCDEF, 1, 0x1234, 3, 4, 5, 6)));

	usercmd_t fresh = ProtocolCmd(7, 7, 7, 7, 7, 7, 7);
	p = bytes.data();
	// With no basis, the fields that are not sent become zero rather than staying at 7.
	EXPECT_EQ(UnpackUserCmd(&fresh, nullptr, &p), 3);
	EXPECT_TRUE(ProtocolSameCmd(fresh, ProtocolCmd(0, 0, 0x1234, 0, 0, 0, 0)));
}

// A seeded property test: whatever the command and its basis, unpacking the
// packed form over the basis gives the command back, bits 29-31 excepted.
TEST(ProtocolPackTest, RandomRoundTripsRestoreTheCommand)
{
	std::mt19937 rng(20261213);
	// Returns zero one time in four, so fields often match their basis and every flag is both set
	// and clear across the runs.
	auto field = [&]() {
		// Often equal fields, so that every flag combination shows up.
		return (rng() & 3) == 0 ? int16_t(0) : int16_t(rng());
	};
	// Buttons are zero, a single bit including bits 29 to 31, or a random word, each in part of
	// the cases.
	auto buttons = [&]() {
		switch (rng() % 4)
		{
		case 0: return uint32_t(0);
		case 1: return uint32_t(1) << (rng() % 32);
		default: return uint32_t(rng());
		}
	};
	for (int i = 0; i < 4000; i++)
	{
		const usercmd_t basis{buttons(), field(), field(), field(), field(), field(), field()};
		usercmd_t cmd = basis;
		// Change a random subset of the fields.
		const unsigned which = rng();
		// Bits 0 to 6 of which choose the fields to change. Bit 7 packs against no basis, which is
		// then compared as all zeros.
		if (which & 1) cmd.buttons = buttons();
		if (which & 2) cmd.pitch = field();
		if (which & 4) cmd.yaw = field();
		if (which & 8) cmd.roll = field();
		if (which & 16) cmd.forwardmove = field();
		if (which & 32) cmd.sidemove = field();
		if (which & 64) cmd.upmove = field();
		const bool nullbasis = (which & 128) != 0;
		const usercmd_t zero{};
		const usercmd_t &used = nullbasis ? zero : basis;

		uint8_t buffer[32];
		uint8_t *p = buffer;
		const int written = PackUserCmd(&cmd, nullbasis ? nullptr : &basis, &p);
		ASSERT_EQ(written, p - buffer);
		// The most a packed command can take is 1 flag byte, 4 button bytes and 6 fields of 2
		// bytes: 17 bytes.
		ASSERT_LE(written, 17);
		usercmd_t out;
		p = buffer;
		ASSERT_EQ(UnpackUserCmd(&out, nullbasis ? nullptr : &basis, &p), written) << i;
		usercmd_t expected = cmd;
		// Bits 29 to 31 are not sent, so they come back from the basis used.
		expected.buttons = (cmd.buttons & 0x1FFFFFFF) | (used.buttons & 0xE0000000);
		ASSERT_TRUE(ProtocolSameCmd(out, expected)) << i;
	}
}

TEST(ProtocolPackTest, UserCommandMessageMarksChangedOrSame)
{
	usercmd_t cmd = ProtocolCmd(0, 0, 0, 0, 0, 0, 0);
	const usercmd_t basis = ProtocolCmd(0, 0, 0, 0, 0, 0, 0);
	const usercmd_t moved = ProtocolCmd(0, 0, 0, 0, 0, 3, 0);
	struct Case
	{
		const char *what;
		usercmd_t cmd;
		const usercmd_t *basis;
		ProtocolBytes expected;
	};
	// The leading byte is 2 alone for a command equal to its basis, or 1 followed by the packed
	// form. A set bit 31 still counts as a difference, although it packs as 80 80 80 00.
	const Case cases[] = {
	    {"same as basis", cmd, &basis, ProtocolHex({2})},
	    {"zero, no basis", cmd, nullptr, ProtocolHex({2})},
	    {"side against basis", moved, &basis, ProtocolHex({1, 0x10, 0x00, 0x03})},
	    {"side, no basis", moved, nullptr, ProtocolHex({1, 0x10, 0x00, 0x03})},
	    {"equal non-zero against itself", moved, &moved, ProtocolHex({2})},
	    {"high button bit alone still differs", ProtocolCmd(1u << 31, 0, 0, 0, 0, 0, 0), &basis,
	        ProtocolHex({1, 0x01, 0x80, 0x80, 0x80, 0x00})},
	};
	for (const Case &c : cases)
	{
		usercmd_t input = c.cmd;
		int returned = -1;
		const ProtocolBytes out =
		    ProtocolWritten([&](uint8_t **p) { return WriteUserCmdMessage(&input, c.basis, p); }, &returned);
		EXPECT_EQ(out, c.expected) << c.what;
		EXPECT_EQ(returned, int(out.size())) << c.what;
	}
}

TEST(ProtocolChunkTest, ChunksFrameTheirBodyWithLengthAndPad)
{
	struct Case
	{
		ProtocolBytes body;
		ProtocolBytes expected;
	};
	const Case cases[] = {
	    {ProtocolHex({}), ProtocolHex({'A', 'B', 'C', 'D', 0, 0, 0, 0})},
	    {ProtocolHex({9}), ProtocolHex({'A', 'B', 'C', 'D', 0, 0, 0, 1, 9, 0})},
	    {ProtocolHex({9, 8}), ProtocolHex({'A', 'B', 'C', 'D', 0, 0, 0, 2, 9, 8})},
	    {ProtocolHex({9, 8, 7}), ProtocolHex({'A', 'B', 'C', 'D', 0, 0, 0, 3, 9, 8, 7, 0})},
	};
	// The id is packed from four characters into one big-endian long, so it reads back as A B C D.
	const int id = ('A' << 24) | ('B' << 16) | ('C' << 8) | 'D';
	for (const Case &c : cases)
	{
		uint8_t buffer[32];
		memset(buffer, 0xCC, sizeof(buffer));
		uint8_t *p = buffer;
		// StartChunk writes the 4-byte id and leaves 4 bytes for the length, which FinishChunk
		// fills in.
		StartChunk(id, &p);
		EXPECT_EQ(p, buffer + 8);
		for (uint8_t b : c.body)
			WriteByte(b, &p);
		// The length counts only the body. An odd body gets one zero pad byte: 1 byte becomes
		// length 1 plus a pad, and 2 bytes get no pad.
		FinishChunk(&p);
		EXPECT_EQ(ProtocolBytes(buffer, p), c.expected);
		EXPECT_EQ(buffer[p - buffer], 0xCC); // nothing beyond the pad

		// The pending position is cleared: a second finish changes nothing.
		uint8_t *after = p;
		FinishChunk(&p);
		EXPECT_EQ(p, after);
		EXPECT_EQ(ProtocolBytes(buffer, p), c.expected);

		// Reading the id, then skipping, lands right behind the chunk.
		uint8_t *r = buffer;
		EXPECT_EQ(ReadLong(&r), id);
		// SkipChunk reads the length and moves past the body and its pad.
		SkipChunk(&r);
		EXPECT_EQ(r, p);
	}
}

TEST(ProtocolChunkTest, FinishWithoutStartChangesNothing)
{
	// With no chunk started, FinishChunk neither moves the cursor nor writes a length.
	uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	uint8_t *p = buffer + 3;
	FinishChunk(&p);
	EXPECT_EQ(p, buffer + 3);
	EXPECT_EQ(ProtocolBytes(buffer, buffer + 8), ProtocolHex({1, 2, 3, 4, 5, 6, 7, 8}));
}

std::string ProtocolWriteTiccmd(ticcmd_t &cmd)
{
	// The archive is written without pretty printing, and its compressed output is unpacked back
	// into JSON text.
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(false));
	Serialize(arc, "cmd", cmd, nullptr);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	// The caller owns the Payload of GetCompressedOutput, so it is freed here before the archive
	// is closed.
	delete[] buffer.Payload;
	arc.Close();
	return text;
}

TEST(ProtocolSaveTest, TicCommandsSaveUnderTheirKeysAndComeBack)
{
	// The buttons include bits 29 to 31 and each field has its own value, so a swapped or dropped
	// field would show up.
	ticcmd_t cmd{ProtocolCmd(0xE0000081u, -1, 2, -3, 4, -5, 6), -7};
	const std::string text = ProtocolWriteTiccmd(cmd);
	const size_t at = text.find("\"cmd\"");
	ASSERT_NE(at, std::string::npos) << text;
	std::vector<size_t> positions;
	for (const char *key : {"\"consistency\"", "\"ucmd\"", "\"buttons\"", "\"pitch\"", "\"yaw\"", "\"roll\"",
	         "\"forwardmove\"", "\"sidemove\"", "\"upmove\""})
	{
		positions.push_back(text.find(key));
		EXPECT_NE(positions.back(), std::string::npos) << key << " in " << text;
	}
	// The keys have to appear in the order listed, with the consistency value before the command
	// and the command fields in their set order.
	for (size_t i = 1; i < positions.size(); i++)
		EXPECT_LT(positions[i - 1], positions[i]) << text;

	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	// The objects are read before Serialize looks up the "cmd" key.
	arc.ReadObjects(false);
	ticcmd_t back{};
	Serialize(arc, "cmd", back, nullptr);
	arc.Close();
	EXPECT_TRUE(ProtocolSameCmd(back.ucmd, cmd.ucmd));
	EXPECT_EQ(back.consistancy, -7);
}

TEST(ProtocolSaveTest, MissingKeysLeaveTheValues)
{
	const std::string text = R"({"cmd":{"ucmd":{"yaw":5}}})";
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	arc.ReadObjects(false);
	// Only yaw is in the text, so every other field and the consistency value keep what they held
	// before.
	ticcmd_t back{ProtocolCmd(3, 1, 2, 3, 4, 5, 6), 9};
	Serialize(arc, "cmd", back, nullptr);
	arc.Close();
	EXPECT_TRUE(ProtocolSameCmd(back.ucmd, ProtocolCmd(3, 1, 5, 3, 4, 5, 6)));
	EXPECT_EQ(back.consistancy, 9);
}

} // namespace

namespace
{

// Bytes from outside: a packed command or a chunk cut short is refused
// before anything is read past the end, and nothing changes.
TEST(ProtocolBoundedTest, UnpackRefusesACommandCutShort)
{
	struct Case
	{
		ProtocolBytes bytes;
		int expected;
	};
	// Each case either needs more bytes than it has or fits exactly. 01 81 80 80 lacks the fourth
	// button byte, 05 with 81 80 80 FF still needs two bytes of yaw, and an empty input lacks even
	// the flag byte.
	const Case cases[] = {
		{ProtocolHex({0x04, 0x12, 0x34}), 3},
		{ProtocolHex({0x04, 0x12}), -1},
		{ProtocolHex({0x01, 0x81, 0x80, 0x80}), -1},
		// Four button bytes and a yaw: the fourth byte counts.
		{ProtocolHex({0x05, 0x81, 0x80, 0x80, 0xFF, 0x12, 0x34}), 7},
		{ProtocolHex({0x05, 0x81, 0x80, 0x80, 0xFF, 0x12}), -1},
		{ProtocolHex({}), -1},
	};
	for (const Case &c : cases)
	{
		ProtocolBytes bytes = c.bytes;
		uint8_t *p = bytes.data();
		usercmd_t cmd = ProtocolCmd(7, 7, 7, 7, 7, 7, 7);
		// Given an end pointer, UnpackUserCmd returns -1 for short input. The cursor and the
		// command are then left as they were.
		EXPECT_EQ(UnpackUserCmd(&cmd, nullptr, &p, bytes.data() + bytes.size()), c.expected) << bytes.size();
		if (c.expected < 0)
		{
			EXPECT_EQ(p, bytes.data());
			EXPECT_TRUE(ProtocolSameCmd(cmd, ProtocolCmd(7, 7, 7, 7, 7, 7, 7)));
		}
		else
		{
			EXPECT_EQ(p, bytes.data() + c.expected);
		}
	}
}

TEST(ProtocolBoundedTest, SkipChunkStaysInsideTheData)
{
	struct Case
	{
		ProtocolBytes bytes;
		bool fits;
		size_t end;
	};
	// The cursor starts at the length, with no id before it. Length 3 needs a pad byte, so 7 bytes
	// are too few and 8 fit. Length 2 needs none, so 6 fit. 7F FF FF FF and FF FF FF F0 are
	// refused, and 3 bytes cannot hold a length.
	const Case cases[] = {
		{ProtocolHex({0, 0, 0, 3, 1, 2, 3, 0}), true, 8},
		{ProtocolHex({0, 0, 0, 3, 1, 2, 3}), false, 0},
		{ProtocolHex({0, 0, 0, 2, 1, 2}), true, 6},
		{ProtocolHex({0x7F, 0xFF, 0xFF, 0xFF, 1}), false, 0},
		{ProtocolHex({0xFF, 0xFF, 0xFF, 0xF0, 1, 2}), false, 0},
		{ProtocolHex({0, 0, 0}), false, 0},
	};
	for (const Case &c : cases)
	{
		ProtocolBytes bytes = c.bytes;
		uint8_t *p = bytes.data();
		EXPECT_EQ(SkipChunk(&p, bytes.data() + bytes.size()), c.fits) << bytes.size();
		// On refusal the cursor stays at the start, so the expected end is 0.
		EXPECT_EQ(p, bytes.data() + c.end) << bytes.size();
	}
}

} // namespace
