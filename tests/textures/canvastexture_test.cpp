/*
 * Tests FCanvasTexture, a wall texture whose pixels come from a DSimpleCanvas the renderer draws
 * into. The canvas is made by the first pixel or column request and destroyed by Unload.
 * NeedsUpdate, FirstUpdate and DidUpdate pass redraw requests and completions between renderer and
 * texture, and CheckModified reports a finished redraw once.
 */
#include "textures/canvastexture.h"

#include <gtest/gtest.h>

#include "objects/dobjgc.h"
#include "video/v_video.h"

namespace
{

TEST(CanvasTextureTest, IsAnUnmaskedWallWithoutCanvasUntilUsed)
{
	// A new texture has no canvas until pixels are asked for; width 64 gives WidthBits 6.
	FCanvasTexture tex("CAMERA", 64, 32);
	EXPECT_EQ(tex.Name, "CAMERA");
	EXPECT_EQ(tex.UseType, TEXUSE_Wall);
	EXPECT_TRUE(tex.HasCanvas);
	EXPECT_FALSE(tex.Masked);
	EXPECT_EQ(tex.WidthBits, 6);
	EXPECT_EQ(tex.GetCanvas(), nullptr);
	EXPECT_TRUE(tex.NeedsUpdate);
	EXPECT_TRUE(tex.FirstUpdate);
}

TEST(CanvasTextureTest, SquareTexturesShareTheCanvasMemory)
{
	struct Case
	{
		int width, height;
		bool owns;
	} cases[] = {{128, 128, false}, {128, 64, true}, {3, 3, false}, {3, 5, true}};
	for (const Case &c : cases)
	{
		FCanvasTexture tex("CAM", c.width, c.height);
		const uint8_t *pixels = tex.GetPixels();
		ASSERT_NE(tex.GetCanvas(), nullptr);
		const bool square = tex.GetCanvas()->GetPitch() == c.width && c.width == c.height;
		EXPECT_EQ(tex.OwnsPixelArray(), c.owns || !square) << c.width << "x" << c.height;
		if (!tex.OwnsPixelArray())
		{
			EXPECT_EQ(pixels, tex.GetCanvas()->GetBuffer());
		}
		// Two tones until the first redraw; an odd last byte takes the second.
		const int size = c.width * c.height;
		// For 3 x 3, size 9 and size / 2 = 4, so bytes 0 to 3 are 0 and bytes 4 to 8 are 255.
		for (int i = 0; i < size; i++)
			ASSERT_EQ(pixels[i], i < size / 2 ? 0 : 255) << c.width << "x" << c.height << " at " << i;
	}
}

TEST(CanvasTextureTest, ColumnsWrapAndAreOneOpaqueRun)
{
	FCanvasTexture tex("CAM", 128, 64);
	const FTexture::Span *spans = nullptr;
	// Column 130 wraps to 2 on a width of 128, so it starts 2 * 64 bytes in.
	const uint8_t *column = tex.GetColumn(130, &spans);
	EXPECT_EQ(column, tex.GetPixels() + 2 * 64);
	ASSERT_NE(spans, nullptr);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 64);
	EXPECT_EQ(spans[1].Length, 0);

	FCanvasTexture odd("CAM", 100, 10);
	// Width 100 is not a power of two: 130 wraps to 30, which starts 30 * 10 = 300 bytes in.
	EXPECT_EQ(odd.GetColumn(130, nullptr), odd.GetPixels() + 30 * 10);
}

TEST(CanvasTextureTest, CheckModifiedReportsARedrawOnce)
{
	FCanvasTexture tex("CAM", 16, 16);
	// No redraw has finished yet.
	EXPECT_FALSE(tex.CheckModified());
	tex.NeedsUpdate = false;
	tex.DidUpdate = true;
	EXPECT_TRUE(tex.CheckModified());
	// The first report clears DidUpdate, so a second call finds nothing.
	EXPECT_FALSE(tex.CheckModified());
}

// What the renderer does for a camera in view: draw rows into the canvas,
// turn them into columns through the remap, then flag the redraw.
TEST(CanvasTextureTest, ARedrawInPlaceShowsTheCanvasRowsAsColumns)
{
	FCanvasTexture tex("CAM", 8, 8);
	const uint8_t *pixels = tex.GetPixels();
	DSimpleCanvas *canvas = tex.GetCanvas();
	ASSERT_FALSE(tex.OwnsPixelArray());
	uint8_t remap[256];
	for (int i = 0; i < 256; i++)
		remap[i] = uint8_t(255 - i);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++)
			canvas->GetBuffer()[y * canvas->GetPitch() + x] = uint8_t(y * 8 + x);
	// Transposes the canvas rows into columns and maps each byte through remap in place.
	FTexture::FlipSquareBlockRemap(canvas->GetBuffer(), 8, 8, remap);
	tex.NeedsUpdate = tex.FirstUpdate = false;
	tex.DidUpdate = true;

	// Canvas row 5, column 3 held 43; after the transpose it sits in column 3, row 5, remapped to
	// 212.
	EXPECT_EQ(pixels[3 * 8 + 5], 255 - (5 * 8 + 3)); // column 3, row 5
	EXPECT_TRUE(tex.CheckModified());
	tex.GetColumn(0, nullptr);
	// A column request after a finished redraw asks for the next one.
	EXPECT_TRUE(tex.NeedsUpdate);
}

TEST(CanvasTextureTest, UnloadDestroysTheCanvasAndTheNextUseMakesANewOne)
{
	FCanvasTexture tex("CAM", 16, 8);
	tex.GetPixels();
	DSimpleCanvas *first = tex.GetCanvas();
	ASSERT_NE(first, nullptr);
	// While the texture holds it, the canvas is rooted and locked.
	EXPECT_TRUE(first->ObjFlags & ObjRooted);
	EXPECT_TRUE(first->IsLocked());
	tex.NeedsUpdate = false;
	tex.Unload();
	EXPECT_EQ(tex.GetCanvas(), nullptr);
	// Unload destroys the canvas and unroots it, so it no longer stays alive through the texture.
	EXPECT_TRUE(first->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(first->ObjFlags & ObjRooted);
	tex.GetColumn(0, nullptr);
	EXPECT_NE(tex.GetCanvas(), nullptr);
	EXPECT_TRUE(tex.NeedsUpdate);
}

} // namespace
