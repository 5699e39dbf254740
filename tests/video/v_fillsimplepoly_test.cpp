#include <gtest/gtest.h>

#include <vector>

#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

namespace
{

using FPoint = TVector2<float>;

// The flat's pixel at (x, y): distinct for every position of a 64 x 64 tile
// that the tests look at, never 0.
uint8_t Texel(int x, int y)
{
	return uint8_t(1 + (x * 3 + y * 7) % 250);
}

std::vector<uint8_t> FlatPixels()
{
	std::vector<uint8_t> pixels(64 * 64);
	for (int x = 0; x < 64; x++)
		for (int y = 0; y < 64; y++)
			pixels[size_t(x) * 64 + y] = Texel(x, y);
	return pixels;
}

class FillSimplePolyTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		screen = new TestFrameBuffer(640, 400);
		screen->Lock();
	}
	void TearDown() override
	{
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
	}

	uint8_t At(int x, int y) { return screen->GetBuffer()[ptrdiff_t(y) * screen->GetPitch() + x]; }

	void Fill(std::vector<FPoint> points, double originx = 0, double originy = 0, double scale = 1,
	    double rotation = 0, FDynamicColormap *colormap = nullptr, int lightlevel = 0, int bottomclip = 0)
	{
		screen->FillSimplePoly(&Flat, points.data(), int(points.size()), originx, originy, scale, scale,
		    DAngle(rotation), colormap, PalEntry{}, lightlevel, bottomclip);
	}

	// Pixels that are not 0 in the rectangle, inclusive.
	int Painted(int x0, int y0, int x1, int y1)
	{
		int n = 0;
		for (int y = y0; y <= y1; y++)
			for (int x = x0; x <= x1; x++)
				n += At(x, y) != 0;
		return n;
	}

	FTestTexture Flat{"FLAT", TEXUSE_Flat, 64, 64, FlatPixels()};
	// Clockwise on the screen, as the automap passes its sectors.
	std::vector<FPoint> Square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
};

TEST_F(FillSimplePolyTest, FillsTheRowsAndColumnsOfTheSquareWithTheFlat)
{
	Fill(Square);
	EXPECT_EQ(Painted(0, 0, 100, 100), 20 * 20);
	for (int y = 10; y < 30; y++)
		for (int x = 10; x < 30; x++)
			ASSERT_EQ(At(x, y), Texel(x, y)) << x << "," << y;
}

TEST_F(FillSimplePolyTest, OriginScaleAndRotationPlaceThePattern)
{
	struct Case
	{
		const char *name;
		double originx, originy, scale, rotation;
		int x, y;          // a screen pixel inside the square
		int texx, texy;    // the flat's pixel expected there
	};
	const Case cases[] = {
	    {"origin", 5, 3, 1, 0, 10, 10, 5, 7},
	    {"negative offsets wrap", 40, 40, 1, 0, 12, 11, 64 - 28, 64 - 29},
	    {"double size", 0, 0, 2, 0, 21, 13, 10, 6},
	    {"quarter turn", 0, 0, 1, 90, 12, 10, 64 - 10, 12},
	};
	for (const Case &c : cases)
	{
		screen->Clear(0, 0, 640, 400, 0, 0);
		Fill(Square, c.originx, c.originy, c.scale, c.rotation);
		EXPECT_EQ(At(c.x, c.y), Texel(c.texx, c.texy)) << c.name;
		EXPECT_EQ(Painted(0, 0, 100, 100), 20 * 20) << c.name;
	}
}

TEST_F(FillSimplePolyTest, EdgesAreWalkedFromTheTopmostPoint)
{
	// Topmost point not first in the list; the left edge runs from (20, 10)
	// to (0, 50), the right one to (40, 50).
	Fill({{40, 50}, {0, 50}, {20, 10}});
	EXPECT_EQ(At(9, 30), 0);
	EXPECT_NE(At(10, 30), 0);
	EXPECT_NE(At(29, 30), 0);
	EXPECT_EQ(At(30, 30), 0);
	EXPECT_EQ(Painted(0, 0, 100, 9), 0);
	EXPECT_EQ(Painted(0, 50, 100, 60), 0);
}

TEST_F(FillSimplePolyTest, DrawsNothingForDegenerateOrHiddenPolygons)
{
	Fill({{10, 10}, {30, 10}});
	Fill({{-50, 10}, {-10, 10}, {-10, 30}, {-50, 30}});
	Fill({{10, -50}, {30, -50}, {30, -10}, {10, -10}});
	Fill(Square, 0, 0, 1, 0, nullptr, 0, 10);
	EXPECT_EQ(Painted(0, 0, 639, 399), 0);

	// Without pixels to draw on (unlocked) nothing is written either.
	screen->Unlock();
	Fill(Square);
	screen->Lock();
	EXPECT_EQ(Painted(0, 0, 639, 399), 0);
}

TEST_F(FillSimplePolyTest, SpansAreClippedToTheCanvasAndTheBottomClip)
{
	Fill({{-100, -100}, {900, -100}, {900, 20}, {-100, 20}});
	EXPECT_EQ(Painted(0, 0, 639, 399), 640 * 20);

	screen->Clear(0, 0, 640, 400, 0, 0);
	Fill(Square, 0, 0, 1, 0, nullptr, 0, 15);
	EXPECT_EQ(Painted(0, 0, 639, 399), 20 * 5);

	// A bottom clip below the canvas must not write past its last row.
	screen->Clear(0, 0, 640, 400, 0, 0);
	Fill({{0, 390}, {640, 390}, {640, 5000}, {0, 5000}}, 0, 0, 1, 0, nullptr, 0, 100000);
	EXPECT_EQ(Painted(0, 0, 639, 399), 640 * 10);
}

TEST_F(FillSimplePolyTest, LightLevelChoosesTheColormapRow)
{
	// Row r of the block maps every colour to 100 + r.
	std::vector<uint8_t> block(COLORMAP_BLOCK_SIZE);
	for (int row = 0; row < 32; row++)
		for (int i = 0; i < 256; i++)
			block[size_t(row) * 256 + i] = uint8_t(100 + row);
	FDynamicColormap lights;
	lights.LightMaps = block.data();

	const struct
	{
		int lightlevel, row;
	} cases[] = {{196, 0}, {255, 0}, {100, 24}, {0, 31}, {-1000, 31}};
	for (const auto &c : cases)
	{
		Fill(Square, 0, 0, 1, 0, &lights, c.lightlevel);
		EXPECT_EQ(At(15, 15), 100 + c.row) << c.lightlevel;
	}
}

TEST_F(FillSimplePolyTest, ACanvasBesideAScreenWithoutPixelsIsFatal)
{
	EXPECT_EXIT(
	    {
		    // Left to the dying process.
		    DSimpleCanvas *canvas = new DSimpleCanvas(64, 64);
		    canvas->Lock();
		    screen->Unlock();
		    canvas->FillSimplePoly(&Flat, Square.data(), 4, 0, 0, 1, 1, DAngle(0), nullptr, PalEntry{}, 0, 0);
	    },
	    ::testing::ExitedWithCode(255), "Attempt to write to buffer of hardware canvas");
}

} // namespace
