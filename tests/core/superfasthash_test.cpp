#include "core/superfasthash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Keys stored in the button table, so they must never change.
TEST(SuperFastHash, KnownKeys)
{
	const struct { const char *text; uint32_t key; } cases[] = {
		{ "attack", 0x5622BF42 },
		{ "am_panleft", 0x0D52D67B },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(MakeKey(c.text), c.key);
		EXPECT_EQ(MakeKey(c.text, strlen(c.text)), c.key);
		EXPECT_EQ(SuperFastHashI(c.text, strlen(c.text)), c.key);
		// Both are lower case already.
		EXPECT_EQ(SuperFastHash(c.text, strlen(c.text)), c.key);
	}
}

TEST(SuperFastHash, NothingHashesToZero)
{
	EXPECT_EQ(MakeKey(nullptr), 0u);
	EXPECT_EQ(MakeKey(""), 0u);
	EXPECT_EQ(MakeKey("attack", 0), 0u);
	EXPECT_EQ(MakeKey(nullptr, 5), 0u);
	EXPECT_EQ(SuperFastHash(nullptr, 5), 0u);
	EXPECT_EQ(SuperFastHash("attack", 0), 0u);
	EXPECT_EQ(SuperFastHashI(nullptr, 5), 0u);
	EXPECT_EQ(SuperFastHashI("attack", 0), 0u);
}

TEST(SuperFastHash, CaseFoldingOnlyInTheInsensitiveForms)
{
	EXPECT_EQ(MakeKey("ATTACK"), MakeKey("attack"));
	EXPECT_EQ(MakeKey("Am_PanLeft"), MakeKey("am_panleft"));
	EXPECT_NE(SuperFastHash("ATTACK", 6), SuperFastHash("attack", 6));
	EXPECT_EQ(SuperFastHashI("ATTACK", 6), SuperFastHash("attack", 6));
}

// Every trailing-byte case (length mod 4 of 0..3) must see every byte, and the
// length limits what is read.
TEST(SuperFastHash, EveryByteCounts)
{
	const char text[] = "abcdefgh";
	for (size_t len = 1; len <= 8; len++)
	{
		SCOPED_TRACE(len);
		char changed[9];
		memcpy(changed, text, sizeof(text));
		uint32_t base = SuperFastHash(text, len);
		for (size_t i = 0; i < len; i++)
		{
			changed[i] = 'z';
			EXPECT_NE(SuperFastHash(changed, len), base) << "byte " << i;
			changed[i] = text[i];
		}
		changed[len] = 'z';
		EXPECT_EQ(SuperFastHash(changed, len), base);
		EXPECT_EQ(MakeKey(text, len), SuperFastHashI(text, len));
	}
}

// Vectors worked out by hand from the published algorithm (hash starting at
// 0): a lone trailing byte is added as a signed 8-bit value, pairs as unsigned
// 16-bit little-endian values.
TEST(SuperFastHash, HighBytes)
{
	const struct { const char *bytes; size_t len; uint32_t hash; } cases[] = {
		{ "\xe9", 1, 0x67E364A1 },
		{ "\xe9\xe9", 2, 0x43E9A907 },
		{ "ab\xe9", 3, 0x125794E5 },
		{ "abcdefg", 7, 0x3DAD41AF },
		{ "\xff\xfe\xfd\xfc\xfb", 5, 0x3DDA276A },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.len);
		EXPECT_EQ(SuperFastHash(c.bytes, c.len), c.hash);
		// tolower leaves bytes above 127 alone in the C locale.
		EXPECT_EQ(SuperFastHashI(c.bytes, c.len), c.hash);
	}
}
}
