/*
 * Points the software drawers' destination, pitch and row table at the canvas buffer, and saves
 * the previous values for the destructor to put back. The palette is set before any table is
 * built, because the blend tables are derived from it. The destructor leaves the colour matcher
 * with a null palette.
 */
#include "support/drawer_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/colormatcher.h"
#include "core/files.h"
#include "platform/m_png.h"
#include "swrenderer/drawers/r_draw.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// Every index a distinct colour; the blend tables and RGB32k come from it.
void DrawerCanvas::UseFormulaPalette()
{
	// 256 entries of three bytes each.
	uint8_t rgb[768];
	for (int i = 0; i < 256; i++)
	{
		const PalEntry color = DrawerCanvas::FormulaColor(i);
		rgb[i * 3] = color.r;
		rgb[i * 3 + 1] = color.g;
		rgb[i * 3 + 2] = color.b;
	}
	GPalette.SetPalette(rgb);
	ColorMatcher.SetPalette(GPalette.Colors);
	// Built from the palette set just above, so this call must come after SetPalette.
	V_BuildTransTables(GPalette.Colors);
}

DrawerCanvas::DrawerCanvas(int width, int height, int pitch)
    : CanvasWidth(width), CanvasHeight(height), CanvasPitch(pitch), Buffer(size_t(pitch) * height, 0)
{
	using namespace swrenderer;
	using namespace swrenderer::drawerargs;
	UseFormulaPalette();
	SavedDestOrg = dc_destorg;
	SavedPitch = dc_pitch;
	// All MAXHEIGHT entries are saved and then rewritten as y × pitch, including rows past the
	// canvas height.
	SavedRows.assign(ylookup, ylookup + MAXHEIGHT);
	dc_destorg = Buffer.data();
	dc_pitch = pitch;
	for (int y = 0; y < MAXHEIGHT; y++)
		ylookup[y] = y * pitch;
}

DrawerCanvas::~DrawerCanvas()
{
	using namespace swrenderer;
	using namespace swrenderer::drawerargs;
	dc_destorg = SavedDestOrg;
	dc_pitch = SavedPitch;
	std::copy(SavedRows.begin(), SavedRows.end(), ylookup);
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
}

void DrawerCanvas::Fill(uint8_t index)
{
	std::fill(Buffer.begin(), Buffer.end(), index);
}

PalEntry DrawerCanvas::FormulaColor(int index)
{
	// Index 0xFF gives levels 7, 7 and 3, which is 255 in every channel. Index 0x20 gives red
	// level 1, which is 255 / 7 = 36.
	const int red = (index >> 5) & 7, green = (index >> 2) & 7, blue = index & 3;
	return PalEntry{uint8_t(blue * 255 / 3), uint8_t(green * 255 / 7), uint8_t(red * 255 / 7), 255};
}

uint8_t DrawerCanvas::FormulaIndex(int red, int green, int blue)
{
	// Rounds each channel to its nearest level. For example, red 145 gives (1015 + 127) / 255 = 4,
	// the level that FormulaColor maps back to 145.
	const int r = (red * 7 + 127) / 255, g = (green * 7 + 127) / 255, b = (blue * 3 + 127) / 255;
	return uint8_t(r << 5 | g << 2 | b);
}

void DrawerCanvas::SavePng(const std::string &name) const
{
	const char *dir = getenv("THYRREL_SCREENSHOT_DIR");
	// An unset or empty variable falls back to the relative folder.
	std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : "screenshots";
	std::error_code error;
	// A failure here is reported through error rather than thrown; it is left to the open check
	// below.
	std::filesystem::create_directories(folder, error);
	std::string file = name;
	if (const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info())
		file = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
	// Slashes become underscores so that a test or parameter name stays a single file name.
	for (char &c : file)
		if (c == '/' || c == '\\')
			c = '_';
	const std::string path = (folder / (file + ".png")).string();

	PalEntry palette[256];
	for (int i = 0; i < 256; i++)
		palette[i] = FormulaColor(i);
	FileWriter *writer = FileWriter::Open(path.c_str());
	// On failure, ASSERT_NE returns from this function, so nothing is written.
	ASSERT_NE(writer, nullptr) << path;
	// The && runs the finish step only after the image was created; the writer is deleted either
	// way.
	const bool written = M_CreatePNG(writer, Buffer.data(), palette, SS_PAL, CanvasWidth, CanvasHeight, CanvasPitch) &&
	                     M_FinishPNG(writer);
	delete writer;
	EXPECT_TRUE(written) << path;
}
