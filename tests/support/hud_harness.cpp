/*
 * Gives HUD tests a small frame buffer and a fixed font. FHudTestFont draws every non-space
 * character as the same solid block of GlyphIndex pixels. FHudHarness replaces the global screen,
 * small font, status bar, clean scale factors and draw-call recording, and restores each of them
 * in its destructor. Its helpers lock the screen to count pixels, find the drawn area or save a
 * PNG. FRefreshProbe supplies a screen and a status bar only when none exists, and removes only
 * what it created.
 */
#include "support/hud_harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/colormatcher.h"
#include "platform/m_png.h"
#include "swrenderer/drawers/r_draw.h"
#include "support/drawer_canvas.h"
#include "support/texture_builder.h"
#include "core/files.h"
#include "video/v_scale.h"

// Listed by name, so that saved messages find it again.
FHudTestFont::FHudTestFont() : FFont(FName("HudTestFont"))
{
	Height = 8;
	SpaceWidth = GlyphWidth;
	// The glyph is GlyphWidth by 8 pixels, every pixel GlyphIndex, so any drawn character fills
	// its whole cell.
	Glyph = new FTestTexture("HUDGLYPH", 0, GlyphWidth, 8, std::vector<uint8_t>(GlyphWidth * 8, GlyphIndex));
}

FHudTestFont::~FHudTestFont()
{
	delete Glyph;
}

FTexture *FHudTestFont::GetChar(int code, int *const width) const
{
	if (width != nullptr)
		*width = GlyphWidth;
	// Space has no glyph but still advances by GlyphWidth, because width is set first.
	return code == ' ' ? nullptr : Glyph;
}

int FHudTestFont::GetCharWidth(int) const
{
	return GlyphWidth;
}

FHudHarness::FHudHarness(int width, int height, int pages)
	: SavedScreen(screen), SavedSmallFont(SmallFont), SavedBar(StatusBar), SavedCleanX(CleanXfac),
	  SavedCleanY(CleanYfac), SavedRecord(DCanvas::RecordDrawCalls)
{
	Screen = new TestFrameBuffer(width, height);
	Screen->PageCount = pages;
	screen = Screen;
	// A root stored in the middle of a collection cycle must be marked
	// now, or the sweep takes the new screen away.
	GC::WriteBarrier(Screen);
	SmallFont = &Font;
	StatusBar = nullptr;
	// Example: 640x400 gives min(2, 2) = 2. Anything smaller than 320x200 is held at 1.
	CleanXfac = std::max(1, std::min(width / 320, height / 200));
	CleanYfac = CleanXfac;
	DCanvas::RecordDrawCalls = true;
	ClearScreen();
	// Drawing needs the pixels, as during a frame.
	Screen->Lock();
}

FHudHarness::~FHudHarness()
{
	// The harness's own bar is destroyed before the saved one goes back. The screen is restored
	// and barriered the same way as in the constructor before the test screen is unlocked and
	// destroyed.
	if (StatusBar != nullptr)
		StatusBar->Destroy();
	StatusBar = SavedBar;
	SmallFont = SavedSmallFont;
	screen = SavedScreen;
	GC::WriteBarrier(SavedScreen);
	Screen->Unlock();
	Screen->Destroy();
	CleanXfac = SavedCleanX;
	CleanYfac = SavedCleanY;
	DCanvas::RecordDrawCalls = SavedRecord;
	SB_state = 0;
	// The palette is reset only if UseDistinctPalette ran.
	if (PaletteSet)
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
}

void FHudHarness::UseDistinctPalette()
{
	DrawerCanvas::UseFormulaPalette();
	swrenderer::R_InitShadeMaps();
	PaletteSet = true;
}

DBaseStatusBar *FHudHarness::MakeBar(int barHeight)
{
	if (StatusBar != nullptr)
		StatusBar->Destroy();
	StatusBar = new DBaseStatusBar(barHeight, 320, 200);
	return StatusBar;
}

void FHudHarness::ClearScreen()
{
	Screen->Lock();
	uint8_t *pixels = Screen->GetBuffer();
	for (int y = 0; y < Screen->GetHeight(); y++)
		memset(pixels + y * Screen->GetPitch(), Background, Screen->GetWidth());
	Screen->Unlock();
	Screen->ClearDrawCalls();
}

FHudHarness::Box FHudHarness::DrawnBox() const
{
	Box box;
	Screen->Lock();
	const uint8_t *pixels = Screen->GetBuffer();
	for (int y = 0; y < Screen->GetHeight(); y++)
	{
		for (int x = 0; x < Screen->GetWidth(); x++)
		{
			if (pixels[y * Screen->GetPitch() + x] == Background)
				continue;
			// The box is half-open. For example, a single pixel at (5, 7) gives {5, 7, 6, 8}; with
			// no ink the box stays Empty.
			if (box.Empty)
				box = {x, y, x + 1, y + 1, false};
			box.Left = std::min(box.Left, x);
			box.Top = std::min(box.Top, y);
			box.Right = std::max(box.Right, x + 1);
			box.Bottom = std::max(box.Bottom, y + 1);
		}
	}
	Screen->Unlock();
	return box;
}

int FHudHarness::CountIndex(uint8_t index, int left, int top, int right, int bottom) const
{
	int count = 0;
	Screen->Lock();
	const uint8_t *pixels = Screen->GetBuffer();
	// The rectangle is clamped to the screen and is half-open, so parts outside count nothing.
	for (int y = std::max(top, 0); y < std::min(bottom, Screen->GetHeight()); y++)
	{
		for (int x = std::max(left, 0); x < std::min(right, Screen->GetWidth()); x++)
			count += pixels[y * Screen->GetPitch() + x] == index;
	}
	Screen->Unlock();
	return count;
}

void FHudHarness::SavePicture(const std::string &name) const
{
	const char *dir = getenv("THYRREL_SCREENSHOT_DIR");
	// An empty or unset variable selects the screenshots folder. Errors from creating it go into
	// error and do not throw.
	std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : "screenshots";
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	std::string file = name;
	// Inside a test the name is prefixed with the suite and test names, so pictures from different
	// tests do not collide.
	if (const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info())
		file = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
	const std::string path = (folder / (file + ".png")).string();

	Screen->Lock();
	const uint8_t *pixels = Screen->GetBuffer();
	// The CRC covers only the visible width of each row. It is printed even when the file cannot
	// be opened, so runs can be compared without the image.
	uLong crc = crc32(0, nullptr, 0);
	for (int y = 0; y < Screen->GetHeight(); y++)
		crc = crc32(crc, pixels + y * Screen->GetPitch(), uInt(Screen->GetWidth()));
	PalEntry palette[256];
	// The PNG always uses the formula colours, whichever palette was set.
	for (int i = 0; i < 256; i++)
		palette[i] = DrawerCanvas::FormulaColor(i);
	if (FileWriter *writer = FileWriter::Open(path.c_str()))
	{
		M_CreatePNG(writer, pixels, palette, SS_PAL, Screen->GetWidth(), Screen->GetHeight(), Screen->GetPitch());
		M_FinishPNG(writer);
		delete writer;
	}
	Screen->Unlock();
	printf("%s: CRC-32 %08lx\n", path.c_str(), static_cast<unsigned long>(crc));
}

FRefreshProbe::FRefreshProbe()
{
	// The probe creates only what is missing and keeps pointers just to what it made; the
	// destructor frees those alone.
	if (screen == nullptr)
	{
		Screen = new TestFrameBuffer(320, 200);
		screen = Screen;
		GC::WriteBarrier(Screen);
	}
	if (StatusBar == nullptr)
	{
		Bar = new DBaseStatusBar;
		StatusBar = Bar;
	}
	SB_state = 0;
}

FRefreshProbe::~FRefreshProbe()
{
	if (Bar != nullptr)
	{
		// The global is cleared only if it still points at the probe's own object. Something set
		// in the meantime is left alone.
		if (StatusBar == Bar)
			StatusBar = nullptr;
		Bar->Destroy();
	}
	if (Screen != nullptr)
	{
		if (screen == Screen)
			screen = nullptr;
		Screen->Destroy();
	}
	SB_state = 0;
}

bool FRefreshProbe::Asked() const
{
	// True only when SB_state is nonzero and equal to the current screen's page count.
	return screen != nullptr && SB_state != 0 && SB_state == screen->GetPageCount();
}
