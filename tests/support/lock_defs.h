#pragma once
// Lock definitions for the tests of locked lines and keys: a LOCKDEFS lump
// in a WAD of its own, read as start-up reads it, and the centre message a
// refused check shows.

#include <string>

#include "console/c_console.h"
#include "player/a_keys.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbar.h"
#include "support/archive_builder.h"
#include "support/console_state.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

// Makes the lump directory the one WAD holding text as its LOCKDEFS (or
// one LOCKDEFS lump per text) and reads the locks; their read errors pass
// on. The directory stays open.
inline void LoadLockDefs(const TempDir &dir, const std::vector<std::string> &texts)
{
	WadBuilder wad;
	for (const std::string &text : texts)
		wad.Lump("LOCKDEFS", TextBytes(text));
	const Bytes bytes = wad.Build();
	dir.Write("locks.wad", std::string(bytes.begin(), bytes.end()));
	TArray<FString> names;
	names.Push(FString(dir.File("locks.wad").c_str()));
	Wads.InitMultipleFiles(names);
	P_InitKeyMessages();
}

// The centre messages of one case: a console, a screen and a status bar
// to show them on, taken down at the end.
class FMidPrintScope
{
public:
	FMidPrintScope()
	{
		C_InitConsole(640, 200, false);
		screen = &Frame;
		Bar = new DBaseStatusBar(0, 320, 200);
		StatusBar = Bar;
	}
	~FMidPrintScope()
	{
		StatusBar = nullptr;
		Bar->Destroy();
		screen = nullptr;
		C_DeinitConsole();
	}
	FMidPrintScope(const FMidPrintScope &) = delete;
	FMidPrintScope &operator=(const FMidPrintScope &) = delete;

	// The centre message shown since the last call; "" for none.
	std::string Take()
	{
		DHUDMessage *msg = Bar->DetachMessage(MakeMessageId('C', 'N', 'T', 'R'));
		if (msg == nullptr)
			return "";
		std::string text = msg->SourceText;
		msg->Destroy();
		return text;
	}

private:
	FConsoleStateScope SavedConsole;
	TestFrameBuffer Frame;
	DBaseStatusBar *Bar = nullptr;
};
