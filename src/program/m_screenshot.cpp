// Screenshots: the file's name, its format, and writing the frame into it.

#include "platform/m_screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/version.h"
#include "gameflow/g_screenshot.h"
#include "objects/dargs.h"
#include "platform/m_specialpaths.h"
#include "video/gi.h"
#include "core/palentry.h"
#include "video/v_video.h"

CVAR(Bool, screenshot_quiet, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, screenshot_type, "png", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, screenshot_dir, "", CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// A writer whose closing is checked: a full disk often shows only when the
// last buffered bytes go out.
class FScreenshotWriter : public FileWriter
{
public:
	static std::unique_ptr<FScreenshotWriter> Open(const char *filename)
	{
		std::unique_ptr<FScreenshotWriter> writer(new FScreenshotWriter);
		if (!writer->OpenDirect(filename))
			return nullptr;
		return writer;
	}

	// Whether every byte reached the file and it closed cleanly.
	bool Close()
	{
		FILE *file = Handle;
		Handle = nullptr;
		bool ok = fflush(file) == 0 && !ferror(file);
		return fclose(file) == 0 && ok;
	}

	// Only a file this writer made may be removed, never a device or
	// whatever else the name led to.
	bool IsRegularFile() const
	{
		struct stat info;
		return fstat(fileno(Handle), &info) == 0 && S_ISREG(info.st_mode);
	}
};

// The folder for dated names, with a trailing '/', expanded and created.
FString ScreenshotFolder()
{
	FString folder;
	const char *shotdir = Args->CheckValue("-shotdir");
	if (shotdir != nullptr)
		folder = shotdir;
	else if (**screenshot_dir != '\0')
		folder = *screenshot_dir;
	else
		folder = M_GetScreenshotsPath();

	if (folder.IsNotEmpty() && folder[folder.Len() - 1] != '/' && folder[folder.Len() - 1] != '\\')
		folder += '/';
	folder = NicePath(folder.GetChars());
	CreatePath(folder.GetChars());
	return folder;
}

// A name in the folder that no file has yet; false when all are taken.
bool FindAutoName(const FString &folder, const char *extension, FString &name)
{
	const char *game = gameinfo.ConfigName.GetChars();
	for (int i = 0; i <= 9999; ++i)
	{
		// The clock is read for every candidate: shots taken a second
		// apart get plain names again.
		time_t now = time(nullptr);
		struct tm local;
		if (localtime_r(&now, &local) == nullptr)
		{
			name.Format("%sScreenshot_%s_%04d.%s", folder.GetChars(), game, i, extension);
		}
		else if (i == 0)
		{
			name.Format("%sScreenshot_%s_%04d%02d%02d_%02d%02d%02d.%s", folder.GetChars(), game,
			    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
			    extension);
		}
		else
		{
			name.Format("%sScreenshot_%s_%04d%02d%02d_%02d%02d%02d_%02d.%s", folder.GetChars(), game,
			    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, i,
			    extension);
		}
		if (!DirEntryExists(name.GetChars()))
			return true;
	}
	return false;
}

// The name as the message shows it: without its folder unless full paths
// are wanted.
const char *ShortName(const FString &name)
{
	if (longsavemessages)
		return name.GetChars();
	long cut = name.LastIndexOfAny(":/\\");
	return name.GetChars() + cut + 1;
}

} // namespace

bool WritePNGfile(FileWriter *file, const uint8_t *buffer, const PalEntry *palette, ESSType color_type, int width,
    int height, int pitch)
{
	FString software;
	software.Format("Thyrrel %s", GetVersionString());
	return M_CreatePNG(file, buffer, palette, color_type, width, height, pitch) &&
	       M_AppendPNGText(file, "Software", software.GetChars()) && M_FinishPNG(file);
}

void M_ScreenShot(const char *filename)
{
	const bool writepcx = FString(*screenshot_type).CompareNoCase("pcx") == 0;
	const char *extension = writepcx ? "pcx" : "png";

	FString autoname;
	if (filename != nullptr && *filename != '\0')
	{
		autoname = filename;
		DefaultExtension(autoname, writepcx ? ".pcx" : ".png");
	}
	else if (!FindAutoName(ScreenshotFolder(), extension, autoname))
	{
		Printf("M_ScreenShot: Delete some screenshots\n");
		return;
	}

	const uint8_t *buffer = nullptr;
	int pitch = 0;
	ESSType color_type = SS_PAL;
	if (screen != nullptr)
		screen->GetScreenshotBuffer(buffer, pitch, color_type);
	// Releasing what was never locked does nothing; the canvas is unlocked
	// whichever way this ends.
	struct Release
	{
		~Release()
		{
			if (screen != nullptr)
				screen->ReleaseScreenshotBuffer();
		}
	} release;

	if (buffer == nullptr)
	{
		if (!screenshot_quiet)
			Printf("Could not create screenshot.\n");
		return;
	}

	PalEntry palette[256] = {};
	if (color_type == SS_PAL)
		screen->GetFlashedPalette(palette);

	auto file = FScreenshotWriter::Open(autoname.GetChars());
	if (file == nullptr)
	{
		Printf("Could not open %s\n", autoname.GetChars());
		return;
	}

	const int width = screen->GetWidth();
	const int height = screen->GetHeight();
	bool written = writepcx ? WritePCXfile(file.get(), buffer, palette, color_type, width, height, pitch)
	                        : WritePNGfile(file.get(), buffer, palette, color_type, width, height, pitch);
	const bool regular = file->IsRegularFile();
	written = file->Close() && written;
	if (!written)
	{
		// A picture cut short is worth nothing; the failure is said instead.
		if (regular)
			unlink(autoname.GetChars());
		Printf("Could not create screenshot.\n");
		return;
	}
	if (!screenshot_quiet)
		Printf("Captured %s\n", ShortName(autoname));
}

UNSAFE_CCMD(screenshot)
{
	G_ScreenShot(argv.argc() < 2 ? nullptr : argv[1]);
}
