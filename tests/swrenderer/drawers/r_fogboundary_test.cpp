// The fog boundary against a canvas whose fog tables tell the light level
// and the number of times a pixel was darkened: every pixel between a
// column's clips is darkened once, through its own column's level, and
// level 0 is left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawer_reference.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_fogboundary.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_segs.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

constexpr int FogWidth = 64, FogHeight = 40;

// Columns x1 up to x2 (exclusive) are drawn. light is the value at x1 and lightStep is added per
// column. shade uses 16 fraction bits.
struct FogCase
{
	const char *what;
	int x1, x2;
	float light, lightStep;
	int shade;
	// Clips of column x: top row and bottom row (exclusive).
	int (*top)(int x);
	int (*bottom)(int x);
};

// Light is capped at 24, and the level is (shade - round(light*65536)) >> 16, clamped to 0..31.
// For example, with shade 20<<16 and step 0.5, column 38 has light 19 and level 1, while column 39
// (light 19.5) and column 40 (light 20) have level 0.
int FogLevel(const FogCase &c, int x)
{
	const double light = std::min(double(c.light) + double(c.lightStep) * (x - c.x1), 24.);
	return int(std::clamp<int64_t>((int64_t(c.shade) - int64_t(std::nearbyint(light * 65536))) >> 16, 0, 31));
}

class FogBoundaryTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Table L adds L + 1: a pixel of 0 darkened once shows its level
		// plus one, twice something else.
		for (int level = 0; level < 32; level++)
			for (int p = 0; p < 256; p++)
				Tables[size_t(level) * 256 + p] = uint8_t(p + level + 1);
		// The fog colormap's light tables are the test tables. The globals the drawer reads are
		// saved here and restored in TearDown.
		Fog.LightMaps = Tables.data();
		SavedColormap = basecolormap;
		SavedLight = rw_light;
		SavedStep = rw_lightstep;
		SavedShade = wallshade;
		SavedThreaded = r_multithreaded;
		basecolormap = &Fog;
		r_multithreaded = false;
	}

	void TearDown() override
	{
		basecolormap = SavedColormap;
		rw_light = SavedLight;
		rw_lightstep = SavedStep;
		wallshade = SavedShade;
		r_multithreaded = SavedThreaded;
	}

	DrawerRef::StateGuard Guard;
	// The pitch of 67 leaves three bytes past each row's last column; the checks look only at
	// columns 0 to 63.
	DrawerCanvas Canvas{FogWidth, FogHeight, FogWidth + 3};
	std::vector<uint8_t> Tables = std::vector<uint8_t>(32 * 256);
	FDynamicColormap Fog;
	FDynamicColormap *SavedColormap = nullptr;
	float SavedLight = 0, SavedStep = 0;
	int32_t SavedShade = 0;
	bool SavedThreaded = false;
};

TEST_F(FogBoundaryTest, EveryPixelBetweenTheClipsIsDarkenedOnceAtItsColumnsLevel)
{
	const FogCase cases[] = {
	    {"one column", 10, 11, 0, 0, 12 << 16, [](int) { return 3; }, [](int) { return 30; }},
	    {"level 0 everywhere", 0, FogWidth, 0, 0.25f, 0, [](int) { return 0; }, [](int) { return FogHeight; }},
	    {"a level change mid-range", 4, 60, 0, 0.125f, 5 << 16, [](int x) { return x < 30 ? 2 : 8; },
	     [](int x) { return x < 30 ? 20 : 35; }},
	    {"an empty column closes the open runs", 0, 40, 0, 0, 9 << 16, [](int x) { return x == 17 ? 12 : 5; },
	     [](int x) { return x == 17 ? 12 : 25; }},
	    {"ragged clips and a change every 8 columns", 0, FogWidth, 0, 1 / 8.f, 9 << 16,
	     [](int x) { return (x * 7) % 13; }, [](int x) { return 20 + (x * 5) % 17; }},
	    {"lights brighter than the shade reach level 0 on the right", 0, FogWidth, 0, 0.5f, 20 << 16,
	     [](int x) { return x % 4; }, [](int x) { return FogHeight - x % 3; }},
	};
	for (const FogCase &c : cases)
	{
		// A zeroed canvas lets one darkening through table L read L + 1. A second darkening would
		// read a different value, so double draws show up.
		Canvas.Fill(0);
		int16_t top[FogWidth], bottom[FogWidth];
		for (int x = 0; x < FogWidth; x++)
		{
			top[x] = int16_t(c.top(x));
			bottom[x] = int16_t(c.bottom(x));
		}
		rw_light = c.light;
		rw_lightstep = c.lightStep;
		wallshade = c.shade;
		R_DrawFogBoundary(c.x1, c.x2, top, bottom);
		// Any commands the fog boundary queued are flushed before the pixels are read.
		DrawerCommandQueue::WaitForWorkers();

		int wrong = 0, darkened = 0;
		for (int x = 0; x < FogWidth; x++)
			for (int y = 0; y < FogHeight; y++)
			{
				const bool inside = x >= c.x1 && x < c.x2 && y >= top[x] && y < bottom[x];
				const int level = inside ? FogLevel(c, x) : 0;
				// Level 0 expects the pixel untouched: drawing through table 0 would give 1, not
				// 0.
				const uint8_t want = level != 0 ? uint8_t(level + 1) : 0;
				darkened += want != 0;
				// Only the first five mismatches are reported, but wrong counts all of them.
				if (Canvas.At(x, y) != want && wrong++ < 5)
					ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " is " << int(Canvas.At(x, y))
					              << ", expected " << int(want);
			}
		EXPECT_EQ(wrong, 0) << c.what;
		// After drawing, dc_colormap points at the table of column x1's level. For "one column"
		// that is 12 * 256 bytes into the tables.
		EXPECT_EQ(dc_colormap, Tables.data() + 256 * FogLevel(c, c.x1)) << c.what;
		// Only "level 0 everywhere" has shade 0. There, shade minus any non-negative light is 0 or
		// below, so every level clamps to 0 and nothing may be darkened.
		if (c.shade == 0)
			EXPECT_EQ(darkened, 0) << c.what;
		else
			EXPECT_GT(darkened, 0) << c.what;
	}
}

} // namespace
