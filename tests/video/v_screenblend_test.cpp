/*
 * Checks V_AddBlend: each tint takes its alpha's share of what earlier tints leave, so 0.5 and 0.5
 * give 0.75, with red weighted 0.5 / 0.75 and blue 0.25 / 0.75, and alpha 0 or below adds nothing.
 */
#include "video/v_screenblend.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScreenBlend, LaterTintsTakeTheRest)
{
	float blend[4] = {0, 0, 0, 0};
	V_AddBlend(1, 0, 0, 0.5f, blend);
	EXPECT_FLOAT_EQ(blend[0], 1);
	EXPECT_FLOAT_EQ(blend[3], 0.5f);
	V_AddBlend(0, 0, 1, 0.5f, blend);
	EXPECT_FLOAT_EQ(blend[3], 0.75f);
	EXPECT_NEAR(blend[0], 0.667f, 0.001f);
	EXPECT_NEAR(blend[2], 0.333f, 0.001f);
	V_AddBlend(0, 1, 0, 0, blend);
	V_AddBlend(0, 1, 0, -1, blend);
	EXPECT_FLOAT_EQ(blend[1], 0);
	EXPECT_FLOAT_EQ(blend[3], 0.75f);
}

} // namespace
