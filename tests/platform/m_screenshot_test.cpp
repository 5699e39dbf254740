// Screenshots: names, folders, formats, messages and every failure path, on
// a test frame buffer that has pixels and a flashed palette.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/files.h"
#include "core/version.h"
#include "gameflow/g_game.h"
#include "gameflow/g_screenshot.h"
#include "objects/dargs.h"
#include "platform/m_png.h"
#include "platform/m_screenshot.h"
#include "platform/m_specialpaths.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/test_framebuffer.h"
#include "video/gi.h"
#include "video/v_video.h"

namespace
{

// A frame buffer with pixels: it counts how deep it is locked.
class ShotFrameBuffer : public TestFrameBuffer
{
public:
	// A paletted test canvas whose rows are 3 bytes longer than the pixels. For a 5x3 canvas
	// RowBytes is 8 and the buffer holds 24 bytes, so a writer that steps by width instead of
	// pitch reads the wrong bytes.
	ShotFrameBuffer(int width, int height, ESSType type) : TestFrameBuffer(width, height), Type(type)
	{
		// Any type other than SS_PAL or SS_RGB, including an unknown value such as 3, gets 4 bytes
		// per pixel.
		int bytes = type == SS_PAL ? 1 : type == SS_RGB ? 3 : 4;
		RowBytes = width * bytes + 3;
		Pixels.resize(size_t(RowBytes) * size_t(height));
		for (size_t i = 0; i < Pixels.size(); ++i)
			Pixels[i] = uint8_t(i * 7);
	}
	// Depth counts gets not yet released and Locks counts every get. NoPixels hands out a null
	// buffer to make the shot fail.
	void GetScreenshotBuffer(const uint8_t *&buffer, int &pitch, ESSType &color_type) override
	{
		++Depth;
		++Locks;
		buffer = NoPixels ? nullptr : Pixels.data();
		pitch = RowBytes;
		color_type = Type;
	}
	void ReleaseScreenshotBuffer() override
	{
		// Depth never drops below zero, so Depth 0 after a shot means every get was matched by a
		// release.
		if (Depth > 0)
			--Depth;
	}
	void GetFlashedPalette(PalEntry palette[256]) override
	{
		// The braces give blue, green, red, so entry i is red 255−i, green i/2, blue i. Entry 1 is
		// therefore written to a PNG as 254, 0, 1.
		for (int i = 0; i < 256; ++i)
			palette[i] = PalEntry{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
		++PaletteReads;
	}

	std::vector<uint8_t> Pixels;
	int RowBytes;
	ESSType Type;
	bool NoPixels = false;
	int Depth = 0;
	int Locks = 0;
	int PaletteReads = 0;
};

// Each test gets a fresh Args holding only "prog", the full console state and the config name
// "Valtrin", which appears in dated names. longsavemessages is false, so messages show only the
// file name. TearDown restores the globals and puts the screenshot variables back to their
// defaults.
class ScreenshotTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedScreen = screen;
		SavedArgs = Args;
		SavedState = gamestate;
		gamestate = FullConsole;
		Args = new DArgs;
		Args->AppendArg("prog");
		gameinfo.ConfigName = "Valtrin";
		longsavemessages = false;
		UseBuffer(SS_PAL);
	}
	void TearDown() override
	{
		screen = SavedScreen;
		Args = SavedArgs;
		gamestate = SavedState;
		gameinfo.ConfigName = "";
		screenshot_type = "png";
		screenshot_dir = "";
		screenshot_quiet = false;
		longsavemessages = true;
		delete Buffer;
	}

	// Deletes the previous canvas before installing the new one as the global screen.
	void UseBuffer(ESSType type, int width = 5, int height = 3)
	{
		delete Buffer;
		screen = Buffer = new ShotFrameBuffer(width, height, type);
	}

	std::string Shot(const char *name)
	{
		PrintCapture capture;
		M_ScreenShot(name);
		return capture.Text();
	}

	// The plain dated name of a shot at the time t.
	static std::string DatedName(const std::string &folder, time_t t, const std::string &suffix = "")
	{
		struct tm local;
		localtime_r(&t, &local);
		char stamp[32];
		strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
		return folder + "Screenshot_Valtrin_" + stamp + suffix;
	}

	ShotFrameBuffer *Buffer = nullptr;
	DFrameBuffer *SavedScreen = nullptr;
	DArgs *SavedArgs = nullptr;
	int SavedState = 0;
	TempDir Dir;
};

// Returns null when the file cannot be opened. Otherwise the caller frees the handle with
// M_FreePNG.
PNGHandle *VerifyFile(const std::string &path)
{
	auto *reader = new FileReader;
	if (!reader->Open(path.c_str()))
	{
		delete reader;
		return nullptr;
	}
	return M_VerifyPNG(reader, true);
}

} // namespace

TEST(ScreenshotSettings, VariablesAndTheirDefaults)
{
	struct Case
	{
		const char *name;
		const char *value;
	} cases[] = {
	    {"screenshot_quiet", "false"}, {"screenshot_type", "png"}, {"screenshot_dir", ""},
	    {"png_level", "5"}, {"png_gamma", "0"}, {"longsavemessages", "true"},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *prev;
		FBaseCVar *var = FindCVar(c.name, &prev);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_STREQ(var->GetHumanString(), c.value) << c.name;
		// Every variable must be both archived and global.
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL)) << c.name;
	}
}

TEST_F(ScreenshotTest, ANamedShotIsAPNGWithTheSoftwareTextAndTheFlashedPalette)
{
	std::string name = Dir.File("foo");
	// With longsavemessages false only "foo.png" is printed. With it true at the end, the full
	// path is printed.
	EXPECT_EQ(Shot(name.c_str()), "Captured foo.png\n");
	EXPECT_EQ(Buffer->Locks, 1);
	EXPECT_EQ(Buffer->Depth, 0) << "the canvas is unlocked";
	EXPECT_EQ(Buffer->PaletteReads, 1);

	PNGHandle *png = VerifyFile(name + ".png");
	ASSERT_NE(png, nullptr);
	std::unique_ptr<char[]> software(M_GetPNGText(png, "Software"));
	ASSERT_NE(software, nullptr);
	EXPECT_EQ(std::string(software.get()), std::string("Thyrrel ") + GetVersionString());
	// A PLTE chunk of 768 bytes holds 256 three-byte entries.
	ASSERT_EQ(M_FindPNGChunk(png, PNGChunkId('P', 'L', 'T', 'E')), 768u);
	uint8_t entry[6];
	ASSERT_EQ(png->Reader->Read(entry, 6), 6);
	EXPECT_EQ(std::vector<uint8_t>(entry, entry + 6), (std::vector<uint8_t>{255, 0, 0, 254, 0, 1}));

	// The pixels come back as the canvas held them, row by row.
	unsigned len = M_FindPNGChunk(png, PNGChunkId('I', 'D', 'A', 'T'));
	std::vector<uint8_t> out(15);
	ASSERT_TRUE(M_ReadIDAT(png->Reader, out.data(), 5, 3, 5, 8, 3, 0, len));
	// The 15 decoded bytes are compared with the canvas at its stride of 8, so the 3 padding bytes
	// per row must not have been written.
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 5; ++x)
			EXPECT_EQ(out[size_t(y * 5 + x)], Buffer->Pixels[size_t(y * Buffer->RowBytes + x)]);
	M_FreePNG(png);

	longsavemessages = true;
	EXPECT_EQ(Shot(name.c_str()), "Captured " + name + ".png\n");
}

// The type is matched without regard to case, as "PCX" shows. An extension given in the name is
// kept even when it does not match the format, so c.bmp is a PCX file. An unknown type such as
// "tga" falls back to PNG.
TEST_F(ScreenshotTest, TheTypeChoosesTheFormatAndAGivenExtensionStays)
{
	struct Case
	{
		const char *type;
		const char *name;
		const char *file;
		bool pcx;
	} cases[] = {
	    {"png", "a", "a.png", false}, {"PCX", "b", "b.pcx", true}, {"pcx", "c.bmp", "c.bmp", true},
	    {"png", "d.bmp", "d.bmp", false}, {"tga", "e", "e.png", false},
	};
	for (const Case &c : cases)
	{
		screenshot_type = c.type;
		EXPECT_EQ(Shot(Dir.File(c.name).c_str()), std::string("Captured ") + c.file + "\n");
		std::string bytes = Dir.Read(c.file);
		ASSERT_GE(bytes.size(), 128u);
		if (c.pcx)
		{
			// Byte 0 is the PCX maker byte and byte 65 the plane count. The PNG signature carries
			// "PNG" in bytes 1 to 3.
			EXPECT_EQ(bytes[0], 10) << c.file;
			EXPECT_EQ(bytes[65], 1) << "one plane for a paletted canvas";
		}
		else
		{
			EXPECT_EQ(bytes.substr(1, 3), "PNG") << c.file;
		}
	}
}

TEST_F(ScreenshotTest, TrueColourCanvasesWriteRGB)
{
	for (ESSType type : {SS_RGB, SS_BGRA})
	{
		UseBuffer(type);
		std::string name = Dir.File("rgb" + std::to_string(type));
		EXPECT_EQ(Shot(name.c_str()), "Captured rgb" + std::to_string(type) + ".png\n");
		EXPECT_EQ(Buffer->PaletteReads, 0) << "no palette for true colour";
		PNGHandle *png = VerifyFile(name + ".png");
		ASSERT_NE(png, nullptr);
		EXPECT_EQ(M_FindPNGChunk(png, PNGChunkId('P', 'L', 'T', 'E')), 0u);
		M_FreePNG(png);
	}
}

// -shotdir wins over screenshot_dir, and its missing nested folders are created. The plain names
// of this second and the next two exist already. A shot taken within those three seconds therefore
// gets the _01 name of its second, and the plain name the regex captures was one of those written.
TEST_F(ScreenshotTest, DatedNamesInTheShotFolder)
{
	std::string folder = Dir.File("deep/shots");
	Args->AppendArg("-shotdir");
	Args->AppendArg(folder.c_str());
	screenshot_dir = Dir.File("unused").c_str();

	// The names of this second and the next two are taken: the shot gets
	// the first numbered name of whichever second it is taken in.
	std::filesystem::create_directories(folder);
	time_t now = time(nullptr);
	for (time_t t = now; t < now + 3; ++t)
		Dir.Write(DatedName("deep/shots/", t, ".png"), "taken");
	std::string printed = Shot(nullptr);

	std::smatch match;
	ASSERT_TRUE(std::regex_match(printed, match, std::regex("Captured (Screenshot_Valtrin_\\d{8}_\\d{6})_01\\.png\n")))
	    << printed;
	EXPECT_TRUE(Dir.Exists("deep/shots/" + match[1].str() + ".png"));
	EXPECT_FALSE(Dir.Exists("unused")) << "-shotdir comes first";
}

TEST_F(ScreenshotTest, TheFolderVariableIsExpandedAndCreated)
{
	const char *home = getenv("HOME");
	ASSERT_NE(home, nullptr);
	screenshot_dir = "~/my shots/today";
	std::string printed = Shot(nullptr);
	// "~" is replaced by HOME and the space is kept. The folders are created, and the printed name
	// is the only file in them.
	ASSERT_TRUE(std::regex_match(printed, std::regex("Captured Screenshot_Valtrin_\\d{8}_\\d{6}\\.png\n"))) << printed;
	std::vector<std::string> files = FolderEntries(std::string(home) + "/my shots/today");
	ASSERT_EQ(files.size(), 1u);
	EXPECT_EQ("Captured " + files[0] + "\n", printed);
	std::filesystem::remove_all(std::string(home) + "/my shots");
}

TEST_F(ScreenshotTest, WithoutAFolderShotsGoToTheUserFolder)
{
	std::string folder = M_GetScreenshotsPath().GetChars();
	longsavemessages = true;
	// An empty name is treated like no name. With longsavemessages true the message carries the
	// full path.
	std::string printed = Shot("");
	ASSERT_EQ(printed.rfind("Captured " + folder + "Screenshot_Valtrin_", 0), 0u) << printed;
	// This strips "Captured " (9 characters) and the trailing newline.
	std::string path = printed.substr(9, printed.size() - 10);
	EXPECT_TRUE(std::filesystem::exists(path));
	std::filesystem::remove(path);
}

// Each prepared second gets its plain name and _01 to _9999, which %02d writes with at least two
// digits. That makes 10000 names per second and 20000 files in all.
TEST_F(ScreenshotTest, WhenEveryNameIsTakenNothingIsWritten)
{
	std::string folder = Dir.File("full") + "/";
	Args->AppendArg("-shotdir");
	Args->AppendArg(folder.c_str());
	// Every name of two seconds a little ahead is taken, and the shot is
	// taken in the first of them. A loaded machine may be slower writing the
	// names than the lead: then the case is prepared again with a longer
	// one, never passed unchecked.
	std::string printed;
	bool inside = false;
	for (int attempt = 0; attempt < 4 && !inside; attempt++)
	{
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		Buffer->Locks = 0;
		// The lead is 3, 6, 12 and then 24 seconds.
		const time_t start = time(nullptr) + (time_t(3) << attempt);
		for (time_t t = start; t < start + 2; ++t)
		{
			for (int i = 0; i <= 9999; ++i)
			{
				char suffix[16];
				snprintf(suffix, sizeof(suffix), i == 0 ? ".png" : "_%02d.png", i);
				int fd = open(DatedName(folder, t, suffix).c_str(), O_CREAT | O_WRONLY, 0644);
				ASSERT_GE(fd, 0);
				close(fd);
			}
		}
		// Writing took longer than the lead, so the shot could land in an unprepared second. The
		// case is rebuilt with the next, longer lead.
		if (time(nullptr) >= start)
			continue;
		while (time(nullptr) < start)
			usleep(20 * 1000);
		printed = Shot(nullptr);
		inside = time(nullptr) < start + 2;
	}
	ASSERT_TRUE(inside) << "the clock passed the prepared seconds every time";
	EXPECT_EQ(printed, "M_ScreenShot: Delete some screenshots\n");
	// The name is chosen before the canvas is asked for pixels, so with no free name the canvas is
	// never locked.
	EXPECT_EQ(Buffer->Locks, 0) << "the canvas is not asked";
	EXPECT_EQ(FolderEntries(folder).size(), 20000u);
}

TEST_F(ScreenshotTest, NoPixelsNoShot)
{
	Buffer->NoPixels = true;
	EXPECT_EQ(Shot(Dir.File("none").c_str()), "Could not create screenshot.\n");
	// A null buffer is still released.
	EXPECT_EQ(Buffer->Depth, 0);
	screenshot_quiet = true;
	// screenshot_quiet suppresses the failure message as well.
	EXPECT_EQ(Shot(Dir.File("none").c_str()), "");
	EXPECT_FALSE(Dir.Exists("none.png"));

	// Nor without any frame buffer.
	screen = nullptr;
	screenshot_quiet = false;
	EXPECT_EQ(Shot(Dir.File("none").c_str()), "Could not create screenshot.\n");
	screen = Buffer;
}

TEST_F(ScreenshotTest, AFileThatCannotBeOpenedIsNamed)
{
	std::string name = Dir.File("missing/folder/x.png");
	EXPECT_EQ(Shot(name.c_str()), "Could not open " + name + "\n");
	// The canvas is locked and released even though the file cannot be opened.
	EXPECT_EQ(Buffer->Locks, 1);
	EXPECT_EQ(Buffer->Depth, 0);
}

TEST_F(ScreenshotTest, QuietShotsPrintNothing)
{
	screenshot_quiet = true;
	EXPECT_EQ(Shot(Dir.File("quiet").c_str()), "");
	EXPECT_TRUE(Dir.Exists("quiet.png"));
}

TEST_F(ScreenshotTest, AFailedWriteIsReportedAndLeavesNoPartialFile)
{
	// A layout the writers do not know.
	UseBuffer(ESSType(3));
	screenshot_type = "pcx";
	EXPECT_EQ(Shot(Dir.File("odd").c_str()), "Could not create screenshot.\n");
	EXPECT_FALSE(Dir.Exists("odd.pcx"));
	EXPECT_EQ(Buffer->Depth, 0);

	// A file that may not grow past its first bytes: the failure shows in
	// the writes or only when the file is closed.
	UseBuffer(SS_PAL, 320, 200);
	for (const char *type : {"png", "pcx"})
	{
		screenshot_type = type;
		std::string printed;
		{
			rlimit saved;
			getrlimit(RLIMIT_FSIZE, &saved);
			// SIGXFSZ is ignored so that writing past the limit fails with an error instead of
			// ending the process. The limit and the handler are restored right after the shot.
			auto old = signal(SIGXFSZ, SIG_IGN);
			rlimit small = saved;
			small.rlim_cur = 100;
			setrlimit(RLIMIT_FSIZE, &small);
			printed = Shot(Dir.File("big").c_str());
			setrlimit(RLIMIT_FSIZE, &saved);
			signal(SIGXFSZ, old);
		}
		EXPECT_EQ(printed, "Could not create screenshot.\n") << type;
		// The folder ends up empty, so the partly written file is removed in both formats.
		EXPECT_EQ(FolderEntries(Dir.Path()), std::vector<std::string>{}) << type;
	}

	// A full device: reported, and the device itself is left alone.
	screenshot_type = "png";
	// Writes to /dev/full fail for lack of space. The checks below show that the link is neither
	// replaced nor removed and the device is untouched.
	std::filesystem::create_symlink("/dev/full", Dir.File("full.png"));
	EXPECT_EQ(Shot(Dir.File("full.png").c_str()), "Could not create screenshot.\n");
	EXPECT_TRUE(std::filesystem::is_symlink(Dir.File("full.png")));
	EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
	EXPECT_EQ(Buffer->Depth, 0);
}

TEST_F(ScreenshotTest, TheCommandRequestsAShotForTheNextTic)
{
	gameaction = EGameAction::Nothing;
	// The command only records the request in gameaction and shotfile. Without an argument,
	// shotfile is empty.
	C_DoCommand("screenshot foo");
	EXPECT_EQ(gameaction, EGameAction::Screenshot);
	EXPECT_STREQ(shotfile.GetChars(), "foo");
	C_DoCommand("screenshot");
	EXPECT_STREQ(shotfile.GetChars(), "");
	gameaction = EGameAction::Nothing;

	PrintCapture capture;
	{
		// In an unsafe scope the command is refused, and gameaction stays unchanged.
		FUnsafeScope unsafe(true);
		C_DoCommand("screenshot bar");
	}
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(capture.Text(), "\034GCannot execute unsafe command \034Fscreenshot\n");
	EXPECT_EQ(Buffer->Locks, 0) << "no shot is taken by the command itself";
}
