/*
 * Tests video start-up. V_Init sizes a dummy screen from the command line or from defaults, and
 * builds colour lookup tables from the loaded PLAYPAL. Other tests cover the defaults and flags of
 * the video console variables, V_Init2 replacing the screen with one made by a test video
 * provider, and SetResolution's fallbacks. TestVideo serves modes from a fixed list and makes
 * TestFrameBuffers. The fixture loads a WAD with a palette and saves the global arguments, then
 * restores the screen, Video, the arguments, the WADs and the colour matcher afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "objects/dargs.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/command_line.h"
#include "support/mode_size_state.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Modes from a fixed list; frame buffers are test frame buffers.
class TestVideo : public IVideo
{
public:
	explicit TestVideo(std::vector<std::pair<int, int>> modes) : Modes(std::move(modes)) {}
	int GetDisplayType() override { return 0; }
	void SetWindowedScale(float) override {}
	// Every call is counted in Created, refused ones included. With Refuse set it returns null, so
	// the caller sees a failed mode change; otherwise the previous buffer is destroyed before a
	// new one of the asked size is returned.
	DFrameBuffer *CreateFrameBuffer(int width, int height, bool, DFrameBuffer *old) override
	{
		Created++;
		if (Refuse)
			return nullptr;
		if (old != nullptr)
			old->Destroy();
		return new TestFrameBuffer(width, height);
	}
	// Restarts the list and records the asked depth, which NextMode checks before yielding
	// anything.
	void StartModeIterator(int bits, bool) override
	{
		Next = 0;
		Bits = bits;
	}
	// Like the real display: modes of depth 8 only.
	bool NextMode(int *width, int *height, bool *letterbox) override
	{
		if (Bits != 8 || Next >= Modes.size())
			return false;
		*width = Modes[Next].first;
		*height = Modes[Next].second;
		*letterbox = false;
		Next++;
		return true;
	}

	std::vector<std::pair<int, int>> Modes;
	size_t Next = 0;
	int Bits = 0;
	int Created = 0;
	bool Refuse = false;
};

class VideoInitTest : public ::testing::Test
{
	// Setting the mode changes the clean factors and display size every
	// drawing test reads.
	FModeSizeScope SavedModeSize;

protected:
	void SetUp() override
	{
		// V_Init2 starts SDL's video; no display is needed for a provider
		// the test brings.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		// A screen sets the border refresh to its page count; no earlier
		// test's screen has set it yet.
		BorderNeedRefresh = 0;
		// Args is global and SetArgs replaces it, so the pointer is kept for TearDown to put back.
		SavedArgs = Args;
		PaletteBytes pal = DistinctPalette();
		// Entry 255 is white so that the table test can show white in the tables is matched to
		// another entry, not to 255.
		SetColor(pal, 255, {255, 255, 255});
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "pal.wad", WadBuilder().Lump("PLAYPAL", Bytes(pal.begin(), pal.end())).Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}
	void TearDown() override
	{
		if (screen != nullptr)
		{
			screen->Destroy();
			screen = nullptr;
		}
		Video = nullptr;
		Args = SavedArgs;
		Wads.DeleteAll();
		// Detaches the global colour matcher from the palette loaded here, so later tests do not
		// see it.
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	void SetArgs(std::vector<std::string> args)
	{
		// The program name goes first, as argument 0.
		args.insert(args.begin(), "prog");
		Args = NewArgs(args);
	}

	void InitQuietly(bool restart)
	{
		// V_Init's printed output is captured so that it stays out of the test log.
		PrintCapture capture;
		V_Init(restart);
	}

	DArgs *SavedArgs;
	TempDir Dir;
};

} // namespace

TEST_F(VideoInitTest, FirstStartSizesTheDummyScreen)
{
	struct Case
	{
		std::vector<std::string> args;
		int width, height;
	};
	// A lone width or height gives the other side at 4:3 (800 wide gives 600 high, and the
	// reverse). With no arguments the size comes from the vid_defwidth and vid_defheight defaults
	// checked below. -bits does not change the size.
	const Case cases[] = {
		{{"-width", "800"}, 800, 600},
		{{"-height", "600"}, 800, 600},
		{{}, 1024, 768},
		{{"-width", "1000", "-height", "300", "-bits", "32"}, 1000, 300},
	};
	for (const Case &c : cases)
	{
		SetArgs(c.args);
		InitQuietly(false);
		ASSERT_NE(screen, nullptr);
		EXPECT_NE(dynamic_cast<DDummyFrameBuffer *>(screen), nullptr);
		EXPECT_EQ(screen->GetWidth(), c.width);
		EXPECT_EQ(screen->GetHeight(), c.height);
		// The screen is destroyed and cleared each round so that the next V_Init(false) starts
		// without one.
		screen->Destroy();
		screen = nullptr;
	}
}

TEST_F(VideoInitTest, TablesFollowThePalette)
{
	SetArgs({});
	auto *buffer = new TestFrameBuffer(8, 8);
	screen = buffer;
	// With restart set and a screen already in place, V_Init keeps that screen and sends it the
	// palette exactly once.
	InitQuietly(true);
	EXPECT_EQ(screen, buffer);
	EXPECT_EQ(buffer->PaletteUpdates, 1);
	for (int i : {0, 100, 255})
		EXPECT_EQ(PalEntryValue(buffer->Palette[i]), PalEntryValue(GPalette.Colors[i])) << i;

	// RGB32k is indexed by 5 bits per channel. Its white cell holds the colour matcher's pick,
	// which is not the white at 255.
	EXPECT_EQ(RGB32k.RGB[31][31][31], ColorMatcher.Pick(255, 255, 255));
	EXPECT_NE(RGB32k.RGB[31][31][31], 255);
	for (int r : {0, 7, 31})
		for (int g : {0, 19, 31})
			for (int b : {0, 3, 31})
			{
				// All is the flat view of RGB, with red in the top five bits. Each 5-bit value is
				// widened to 8 bits by repeating its top bits: 19 gives 19 << 3 | 19 >> 2 = 152 |
				// 4 = 156.
				EXPECT_EQ(RGB32k.All[(r << 10) | (g << 5) | b], RGB32k.RGB[r][g][b]);
				EXPECT_EQ(RGB32k.RGB[r][g][b], ColorMatcher.Pick(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2));
			}
	// RGB256k uses 6 bits per channel, widened as x << 2 | x >> 4. So 63 gives 255, 5 gives 20 and
	// 40 gives 162.
	EXPECT_EQ(RGB256k.All[(63 << 12) | (5 << 6) | 40], ColorMatcher.Pick(255, 5 << 2 | 5 >> 4, 40 << 2 | 40 >> 4));

	for (int c : {0, 77, 200})
	{
		const PalEntry p = GPalette.Colors[c];
		// Col2RGB8[a][c] packs colour c scaled by a/16, with red at bit 20, blue at bit 10 and
		// green at bit 0. Row 0 is all zero, and row 64 multiplies by 4. In row 17 a red of 200
		// gives 3400 >> 4 = 212.
		EXPECT_EQ(Col2RGB8[0][c], 0u);
		EXPECT_EQ(Col2RGB8[64][c], uint32_t(p.r * 4) << 20 | uint32_t(p.b * 4) << 10 | uint32_t(p.g * 4));
		EXPECT_EQ(Col2RGB8[17][c], uint32_t(p.r * 17 >> 4) << 20 | uint32_t(p.b * 17 >> 4) << 10 | uint32_t(p.g * 17 >> 4));
		// The inverse table scales 255 minus each channel in the same way and then applies the
		// mask. The less precise table is Col2RGB8 with that mask applied: rows 0 and 64 come out
		// equal, row 17 does not.
		EXPECT_EQ(Col2RGB8_Inverse[64][c],
		    (uint32_t((255 - p.r) * 4) << 20 | uint32_t((255 - p.b) * 4) << 10 | uint32_t((255 - p.g) * 4)) & 0x3FEFFBFF);
		EXPECT_EQ(Col2RGB8_LessPrecision[17][c], Col2RGB8[17][c] & 0x3FEFFBFF);
	}
	EXPECT_EQ(Col2RGB8_LessPrecision[0], Col2RGB8[0]);
	EXPECT_EQ(Col2RGB8_LessPrecision[64], Col2RGB8[64]);
	EXPECT_NE(Col2RGB8_LessPrecision[17], Col2RGB8[17]);

	// Mixing two colours at half strength looks up their average.
	for (int fg : {4, 200})
	{
		const int bg = 250;
		const PalEntry f = GPalette.Colors[fg], b = GPalette.Colors[bg];
		// Summing the two half-strength rows, ORing in the constant and ANDing with itself shifted
		// right by 15 yields a 15-bit RGB32k index. That index must pick the cell of the two
		// colours' average, where a channel sum >> 4 is (sum / 2) >> 3.
		uint32_t v = (Col2RGB8[32][fg] + Col2RGB8[32][bg]) | 0x01F07C1F;
		EXPECT_EQ(RGB32k.All[v & (v >> 15)], RGB32k.RGB[(f.r + b.r) >> 4][(f.g + b.g) >> 4][(f.b + b.b) >> 4]) << fg;
	}
}

TEST_F(VideoInitTest, VariablesHaveTheirDefaultsAndFlags)
{
	struct Case
	{
		const char *name;
		const char *def;
		uint32_t flags;
	};
	// Only the archive, global and no-start-call bits are compared below, so other flags may also
	// be set.
	const uint32_t archived = CVF_ARCHIVE, global = CVF_ARCHIVE | CVF_GLOBAL;
	const Case cases[] = {
		{"vid_defwidth", "1024", global},
		{"vid_defheight", "768", global},
		{"vid_defbits", "8", global},
		{"vid_vsync", "false", global},
		{"vid_refreshrate", "0", global},
		{"vid_fps", "false", 0},
		{"ticker", "false", 0},
		{"vid_showpalette", "0", 0},
		{"dimamount", "-1", archived},
		{"dimcolor", "ff d7 00", archived},
		{"vid_nowidescreen", "false", global},
		{"vid_aspect", "0", global},
		{"uiscale", "2", archived | CVF_NOSTARTCALL},
		{"hud_scale", "true", archived},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_STREQ(var->GetHumanStringDefault(), c.def) << c.name;
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL), c.flags) << c.name;
	}
}

namespace
{

// Counts RemapVoxels calls so the test can check that V_Init2 asks the renderer to remap voxels
// once.
class CountingRenderer : public FSoftwareRenderer
{
public:
	void RemapVoxels() override { Remaps++; }
	int Remaps = 0;
};

} // namespace

TEST_F(VideoInitTest, Init2MakesTheRealScreen)
{
	CountingRenderer renderer;
	Renderer = &renderer;
	// Read first so that the single increase caused by the new screen can be checked.
	const int borders = BorderNeedRefresh;
	SetArgs({"-width", "800"});
	InitQuietly(false);
	// The gamma set on the dummy screen carries over to the real screen, which receives two
	// SetGamma calls.
	static_cast<DDummyFrameBuffer *>(screen)->SetGamma(1.5f);
	TestVideo video({{640, 480}, {800, 600}});
	Video = &video;
	// Cleared so the test can see V_Init2 set it again.
	setsizeneeded = false;
	PrintCapture capture;
	V_Init2();
	// The driver name is the one set in SetUp; the width comes from -width and the height from the
	// 800x600 mode.
	EXPECT_EQ(capture.Text(), "Using video driver dummy\nResolution: 800 x 600\n");
	auto *buffer = dynamic_cast<TestFrameBuffer *>(screen);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->Gamma, 1.5f);
	EXPECT_EQ(buffer->GammaCalls, 2);
	EXPECT_TRUE(setsizeneeded);
	EXPECT_EQ(DisplayWidth, 800);
	EXPECT_EQ(DisplayBits, 8);
	EXPECT_EQ(CleanXfac, 2);
	EXPECT_EQ(renderer.Remaps, 1);
	EXPECT_EQ(BorderNeedRefresh, borders + 1);
	Renderer = nullptr;
}

TEST_F(VideoInitTest, Init2OverARealScreenKeepsTheGammaVariable)
{
	auto *old = new TestFrameBuffer(640, 480);
	old->SetGamma(3.f);
	screen = old;
	TestVideo video({{640, 480}});
	Video = &video;
	PrintCapture capture;
	V_Init2();
	auto *buffer = dynamic_cast<TestFrameBuffer *>(screen);
	ASSERT_NE(buffer, nullptr);
	EXPECT_NE(buffer, old);
	// The old screen is not a dummy one, so its gamma of 3 is not carried over; the new buffer
	// takes the value of the Gamma variable.
	EXPECT_EQ(buffer->Gamma, float(Gamma));
}

TEST_F(VideoInitTest, Init2WithoutAUsableModeIsFatal)
{
	SetArgs({"-width", "640"});
	InitQuietly(false);
	TestVideo video({{640, 480}});
	// With Refuse set, no buffer can be made for the only mode, so V_Init2 exits with code 255 and
	// prints this message.
	video.Refuse = true;
	Video = &video;
	EXPECT_EXIT(V_Init2(), testing::ExitedWithCode(255), "Could not set resolution to 640 x 480 x 8");
}

TEST_F(VideoInitTest, SetResolutionFallsBackToTheCurrentMode)
{
	TestVideo video({{640, 480}, {800, 600}});
	Video = &video;
	ASSERT_TRUE(video.SetResolution(640, 480, 8));
	DFrameBuffer *first = screen;
	EXPECT_EQ(screen->GetWidth(), 640);

	// Not listed: the nearest listed mode.
	ASSERT_TRUE(video.SetResolution(1024, 768, 8));
	EXPECT_EQ(screen->GetWidth(), 800);
	EXPECT_NE(screen, first);

	// No mode of that depth: the current mode is set again.
	first = screen;
	// NextMode yields nothing for depth 32, so DisplayBits stays 8, yet the screen still gets a
	// fresh buffer.
	ASSERT_TRUE(video.SetResolution(1024, 768, 32));
	EXPECT_EQ(screen->GetWidth(), 800);
	EXPECT_EQ(DisplayBits, 8);
	EXPECT_NE(screen, first);

	// Neither listed: nothing changes.
	video.Modes = {{640, 480}};
	DFrameBuffer *current = screen;
	// Both the asked 1024x768 and the current 800x600 are missing from the list, so there is
	// nothing to fall back to.
	EXPECT_FALSE(video.SetResolution(1024, 768, 32));
	EXPECT_EQ(screen, current);

	// The provider makes no frame buffer.
	video.Refuse = true;
	// CreateFrameBuffer returns null here; SetResolution reports failure, and screen still points
	// at the buffer it had.
	EXPECT_FALSE(video.SetResolution(800, 600, 8));
	EXPECT_EQ(screen, current);

	PrintCapture capture;
	// With this provider, DumpAdapters prints only this one line.
	video.DumpAdapters();
	EXPECT_EQ(capture.Text(), "Multi-monitor support unavailable.\n");
}
