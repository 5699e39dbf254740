#include "core/colormatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

uint32_t RGB(int r, int g, int b)
{
	return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A grey ramp: entry i is (i, i, i).
std::vector<uint32_t> GreyRamp()
{
	std::vector<uint32_t> pal(256);
	for (int i = 0; i < 256; i++)
		pal[i] = RGB(i, i, i);
	return pal;
}

} // namespace

TEST(ColorMatcher, TheGlobalMatcherAnswersOneWithoutAPalette)
{
	EXPECT_EQ(ColorMatcher.Pick(0, 0, 0), 1);
	EXPECT_EQ(ColorMatcher.Pick(255, 255, 255), 1);
	FColorMatcher none;
	EXPECT_EQ(none.Pick(12, 34, 56), 1);
}

TEST(ColorMatcher, NeverPicksTheFirstOrTheLastEntry)
{
	std::vector<uint32_t> pal = GreyRamp();
	FColorMatcher matcher(pal.data());
	struct Case
	{
		int value, expected;
	};
	const Case cases[] = {
		{0, 1},     // entry 0 matches exactly, yet is never chosen
		{255, 254}, // so is entry 255
		{1, 1},
		{128, 128},
		{254, 254},
	};
	for (const Case &c : cases)
		EXPECT_EQ(matcher.Pick(c.value, c.value, c.value), c.expected) << c.value;
}

TEST(ColorMatcher, PicksTheNearestColour)
{
	std::vector<uint32_t> pal(256, RGB(0, 0, 0));
	pal[0] = RGB(255, 0, 0);
	pal[10] = RGB(250, 0, 0);
	pal[20] = RGB(0, 200, 0);
	pal[30] = RGB(0, 200, 0);
	pal[255] = RGB(0, 0, 255);
	FColorMatcher matcher;
	matcher.SetPalette(pal.data());
	EXPECT_EQ(matcher.Pick(255, 0, 0), 10);
	EXPECT_EQ(matcher.Pick(0, 190, 0), 20); // ties go to the lower index
	EXPECT_EQ(matcher.Pick(0, 0, 255), 1);  // the nearest of 1..254 is black at 1
}

TEST(ColorMatcher, CopiesShareThePalette)
{
	std::vector<uint32_t> pal = GreyRamp();
	FColorMatcher original(pal.data());
	FColorMatcher copy(original);
	FColorMatcher assigned;
	assigned = original;
	EXPECT_EQ(copy.Pick(77, 77, 77), 77);
	EXPECT_EQ(assigned.Pick(77, 77, 77), 77);

	pal[77] = RGB(0, 0, 0); // the matcher points at the palette, it keeps no copy
	EXPECT_EQ(copy.Pick(77, 77, 77), 76);
}
