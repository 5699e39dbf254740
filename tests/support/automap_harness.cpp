/*
 * Builds a test screen for drawing the automap by swapping the engine's globals (screen, colour
 * matcher, gST_Y) for the harness's own, and puts each back in the destructor. Colour variables
 * are matched again on both sides of the swap, so their palette indices always follow the palette
 * in force. Pixel and SavePng read the frame buffer only between Lock and Unlock.
 * FAutomapTicDriver sends the "+" and "-" console commands around AM_Ticker calls and keeps a list
 * of held buttons, so that its destructor can release them. FBuiltLevel keeps a built map loaded
 * for as long as it lives.
 */
#include "support/automap_harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/colormatcher.h"
#include "core/files.h"
#include "platform/m_png.h"
#include "screens/am_map.h"
#include "statusbar/sbar.h"
#include "support/built_map.h"
#include "support/map_builder.h"

FAutomapHarness::FAutomapHarness(int width, int height, int barHeight)
{
	// 768 bytes hold 256 RGB triples; the cube fills index n = r*36 + g*6 + b in steps of 51, so
	// (5,0,0) is index 180 = (255,0,0).
	Palette.assign(768, 0);
	int n = 0;
	for (int r = 0; r < 6; r++)
		for (int g = 0; g < 6; g++)
			for (int b = 0; b < 6; b++, n++)
				SetColor(Palette, n, {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
	// The rest are greys between the cube's, for the grid and crosshair.
	for (; n < 256; n++)
	{
		// Indices 216 to 255 get greys from 8 to 242; for example, 255 gives 39*6 + 8.
		const uint8_t v = uint8_t((n - 216) * 6 + 8);
		SetColor(Palette, n, {v, v, v});
	}
	// Packed holds each entry as 0xRRGGBB, which is the form the matcher takes.
	for (int i = 0; i < 256; i++)
		Packed[i] = (uint32_t(Palette[i * 3]) << 16) | (uint32_t(Palette[i * 3 + 1]) << 8) | Palette[i * 3 + 2];

	SavedMatcher = ColorMatcher;
	ColorMatcher.SetPalette(Packed);
	SavedScreen = screen;
	Screen = new TestFrameBuffer(width, height);
	for (int i = 0; i < 256; i++)
		Screen->GetPalette()[i] = PalEntry{uint8_t(Packed[i]), uint8_t(Packed[i] >> 8), uint8_t(Packed[i] >> 16), 255};
	screen = Screen;
	SavedSTY = gST_Y;
	// With the defaults this is 200 - 32 = 168.
	gST_Y = height - barHeight;
	RematchColorCVars();
}

void FAutomapHarness::RematchColorCVars()
{
	// A colour variable matches its palette index when it is set while a
	// screen exists; set each again, as it is, under this palette.
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if (var->GetRealType() != CVT_Color)
			continue;
		// Read before the set, which can clear the flag; a variable that was at its default is
		// then reset so that it stays there.
		const bool atDefault = (var->GetFlags() & CVF_ATDEFAULT) != 0;
		var->SetGenericRep(var->GetGenericRep(CVT_Int), CVT_Int);
		if (atDefault)
			var->ResetToDefault();
	}
}

FAutomapHarness::~FAutomapHarness()
{
	// The global is restored before the buffer it pointed to is deleted.
	screen = SavedScreen;
	delete Screen;
	gST_Y = SavedSTY;
	ColorMatcher = SavedMatcher;
	RematchColorCVars();
}

int FAutomapHarness::Nearest(uint32_t rgb) const
{
	// The engine's matcher never answers 0 or 255.
	return NearestColor(Palette, int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), 1, 255);
}

uint8_t FAutomapHarness::Pixel(int x, int y) const
{
	Screen->Lock();
	// Rows are pitch bytes apart, and the pitch can exceed the width.
	const uint8_t index = Screen->GetBuffer()[y * Screen->GetPitch() + x];
	Screen->Unlock();
	return index;
}

void FAutomapHarness::SavePng(const std::string &name) const
{
	const char *dir = getenv("THYRREL_SCREENSHOT_DIR");
	std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : "screenshots";
	std::error_code error;
	// This form does not throw; a folder that fails shows up as a null writer and a failed
	// expectation.
	std::filesystem::create_directories(folder, error);
	std::string file = name;
	if (const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info())
		file = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
	// Parameterised test names contain '/', and this keeps each one a single file name.
	for (char &c : file)
		if (c == '/' || c == '\\')
			c = '_';
	const std::string path = (folder / (file + ".png")).string();

	PalEntry palette[256];
	for (int i = 0; i < 256; i++)
		palette[i] = PalEntry{Palette[i * 3 + 2], Palette[i * 3 + 1], Palette[i * 3], 255};
	Screen->Lock();
	const uint8_t *pixels = Screen->GetBuffer();
	// Only width bytes of each row are summed, so the CRC does not depend on the pitch padding.
	uLong crc = crc32(0, nullptr, 0);
	for (int y = 0; y < Screen->GetHeight(); y++)
		crc = crc32(crc, pixels + y * Screen->GetPitch(), uInt(Screen->GetWidth()));
	FileWriter *writer = FileWriter::Open(path.c_str());
	bool written = false;
	if (writer != nullptr)
	{
		written = M_CreatePNG(writer, pixels, palette, SS_PAL, Screen->GetWidth(), Screen->GetHeight(),
		              Screen->GetPitch()) &&
		          M_FinishPNG(writer);
		delete writer;
	}
	// The buffer is held locked until the PNG is written, because pixels points into it.
	Screen->Unlock();
	EXPECT_TRUE(written) << path;
	printf("%s: CRC-32 %08lx\n", path.c_str(), static_cast<unsigned long>(crc));
}

FAutomapTicDriver::~FAutomapTicDriver()
{
	// Release removes the button from Held, so this loop ends.
	while (!Held.empty())
		Release(Held.back());
}

void FAutomapTicDriver::Press(const std::string &button)
{
	C_DoCommand(("+" + button).c_str());
	Held.push_back(button);
}

void FAutomapTicDriver::Release(const std::string &button)
{
	C_DoCommand(("-" + button).c_str());
	// Every entry of that name is dropped, but only one "-" command is sent.
	Held.erase(std::remove(Held.begin(), Held.end(), button), Held.end());
}

void FAutomapTicDriver::Run(int tics, std::initializer_list<const char *> held)
{
	for (const char *button : held)
		Press(button);
	for (int tic = 0; tic < tics; tic++)
		AM_Ticker();
	for (const char *button : held)
		Release(button);
}

FBuiltLevel::FBuiltLevel(const MapDesc &map)
{
	LoadBuiltMap(Dir, map);
}

FBuiltLevel::~FBuiltLevel()
{
	UnloadBuiltMap();
}
