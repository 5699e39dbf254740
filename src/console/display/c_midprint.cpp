// Centre messages: shown on the status bar and recorded in the scrollback
// store and the log between two bars.

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "statusbar/sbar.h"
#include "video/v_font.h"
#include "video/v_video.h"

// Seconds a centre message stays on screen.
CVAR(Float, con_midtime, 3.f, CVF_ARCHIVE)

namespace
{

constexpr uint32_t MIDPRINT_ID = MakeMessageId('C', 'N', 'T', 'R');

// The bars are drawn with the console font's bar glyphs: 0x1D the left end,
// 0x1E the middle, 0x1F the right end.
#define BAR_GLYPHS "\035\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\037"

const char TopBar[] = "\034G\n" BAR_GLYPHS "\034B\n";
const char TopBarBold[] = "\034G\n" BAR_GLYPHS "\034D\n";
const char BottomBar[] = "\034G\n" BAR_GLYPHS "\034-\n";

#undef BAR_GLYPHS

void MidPrint(FFont *font, const char *message, bool bold)
{
	if (StatusBar == nullptr || screen == nullptr)
		return;

	if (message == nullptr)
	{
		if (DHUDMessage *old = StatusBar->DetachMessage(MIDPRINT_ID))
			old->Destroy();
		return;
	}

	AddToConsole(-1, bold ? TopBarBold : TopBar);
	AddToConsole(-1, message);
	AddToConsole(-1, BottomBar);

	auto color = EColorRange(PrintColors[bold ? 6 : 5]);
	StatusBar->AttachMessage(new DHUDMessage(font, message, 1.5f, 0.375f, 0, 0, color, con_midtime), MIDPRINT_ID);
}

} // namespace

void C_MidPrint(FFont *font, const char *message)
{
	MidPrint(font, message, false);
}

void C_MidPrintBold(FFont *font, const char *message)
{
	MidPrint(font, message, true);
}
