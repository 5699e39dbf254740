#include "video/v_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "core/x86.h"
#include "core/palentry.h"

namespace
{

// out = (in * (256 - a) + colour * a) >> 8 for blue, green and red; the
// fourth byte kept, except at full strength, which is the plain colour.
uint32_t Blend(uint32_t in, int r, int g, int b, int a)
{
	if (a == 256)
		return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
	const int colour[3] = { b, g, r };
	uint32_t out = in & 0xFF000000;
	for (int i = 0; i < 3; i++)
	{
		int c = (in >> (8 * i)) & 0xFF;
		out |= (uint32_t)((c * (256 - a) + colour[i] * a) >> 8) << (8 * i);
	}
	return out;
}

// Room for 9 entries at either 16-byte alignment, with guards around them.
struct alignas(16) Palette
{
	uint32_t entries[16];

	PalEntry *Pal(int offset) { return reinterpret_cast<PalEntry *>(entries + offset); }
};

constexpr uint32_t GUARD = 0x5A5A5A5A;

// Runs the blend with CPU reporting only some of the vector units, and puts
// the real report back afterwards.
class BlendingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Saved = CPU;
		CheckCPUID(&CPU);
	}
	void TearDown() override { CPU = Saved; }

	CPUInfo Saved;
};

struct Unit
{
	const char *name;
	uint32_t clear; // leaf 1 EDX bits taken away
};
const Unit units[] = {
	{ "SSE2", 0 },
	{ "MMX", 1u << 26 },
	{ "scalar", (1u << 26) | (1u << 23) },
};

TEST_F(BlendingTest, AnyCountMatchesTheFormula)
{
	ASSERT_TRUE(CPU.HasSSE2()); // every x86-64 processor has it
	const uint32_t edx = CPU.FeatureEDX;
	std::mt19937 rng(77);

	for (const Unit &unit : units)
	{
		CPU.FeatureEDX = edx & ~unit.clear;
		for (int count = 0; count <= 9; count++)
		{
			for (int srcoffset : { 0, 1 })
			{
				for (int destoffset : { 0, 3 })
				{
					for (int a = 0; a <= 256; a++)
					{
						int r = rng() & 0xFF, g = rng() & 0xFF, b = rng() & 0xFF;
						Palette src, dest;
						for (uint32_t &e : src.entries)
							e = (uint32_t)rng();
						for (uint32_t &e : dest.entries)
							e = GUARD;
						DoBlending(src.Pal(srcoffset), dest.Pal(destoffset), count, r, g, b, a);
						for (int i = 0; i < 16; i++)
						{
							int k = i - destoffset;
							uint32_t expected = k >= 0 && k < count ? Blend(src.entries[srcoffset + k], r, g, b, a) : GUARD;
							ASSERT_EQ(dest.entries[i], expected) << unit.name << " count " << count << " alpha " << a
								<< " offsets " << srcoffset << "," << destoffset << " entry " << i;
						}
					}
				}
			}
		}
	}
}

TEST_F(BlendingTest, InPlaceAndTheTrivialAlphas)
{
	const uint32_t edx = CPU.FeatureEDX;
	for (const Unit &unit : units)
	{
		CPU.FeatureEDX = edx & ~unit.clear;

		Palette pal;
		for (int i = 0; i < 16; i++)
			pal.entries[i] = 0x11223344u * (i + 1);
		Palette before = pal;

		// Alpha 0 leaves the entries as they are, also in place.
		DoBlending(pal.Pal(1), pal.Pal(1), 7, 1, 2, 3, 0);
		EXPECT_EQ(memcmp(pal.entries, before.entries, sizeof(pal.entries)), 0) << unit.name;

		// Alpha 256 gives the plain colour with a fourth byte of 0.
		DoBlending(pal.Pal(1), pal.Pal(1), 7, 0x10, 0x20, 0x30, 256);
		for (int i = 0; i < 16; i++)
		{
			uint32_t expected = i >= 1 && i < 8 ? 0x102030u : before.entries[i];
			EXPECT_EQ(pal.entries[i], expected) << unit.name << " entry " << i;
		}

		// Half way to black, in place, over a count that is no multiple of 4.
		for (uint32_t &e : pal.entries)
			e = 0xFFFFFFFF;
		DoBlending(pal.Pal(0), pal.Pal(0), 6, 0, 0, 0, 128);
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(pal.entries[i], i < 6 ? 0xFF7F7F7Fu : 0xFFFFFFFFu) << unit.name << " entry " << i;

		// Black half way to white truncates to 127.
		for (uint32_t &e : pal.entries)
			e = 0;
		DoBlending(pal.Pal(0), pal.Pal(0), 16, 255, 255, 255, 128);
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(pal.entries[i], 0x7F7F7Fu) << unit.name << " entry " << i;
	}
}

} // namespace
