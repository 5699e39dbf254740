#pragma once
// Fixtures of the tests of the console display, the notify lines and the
// input line: a recording frame buffer of 640x480, console and small fonts
// of fixed glyph widths, GUI event builders, and the console's state reset
// around every test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_input.h"
#include "console/c_notifybuffer.h"
#include "console/c_tabcomplete.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "platform/d_event.h"
#include "platform/i_timer.h"
#include "support/console_state.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"
#include "video/v_video.h"

// Every glyph is Width wide, except the prompt (28) and the cursor (11),
// whose widths differ so that positions built from them can be told apart.
class FConsoleTestFont : public FFont
{
public:
	FConsoleTestFont(int width, int height, int promptwidth, int cursorwidth)
		: PromptWidth(promptwidth), CursorWidth(cursorwidth)
	{
		SpaceWidth = width;
		Height = height;
	}

	int GetCharWidth(int code) const override
	{
		if (code == 28)
			return PromptWidth;
		if (code == 11)
			return CursorWidth;
		return SpaceWidth;
	}

private:
	int PromptWidth;
	int CursorWidth;
};

inline void SetCVar(const char *name, const char *value)
{
	FBaseCVar *var = FindCVar(name);
	ASSERT_NE(var, nullptr) << name;
	var->SetGenericRep(FBaseCVar::FromString(value, CVT_String), CVT_String);
}

inline void ResetCVar(const char *name)
{
	FBaseCVar *var = FindCVar(name);
	ASSERT_NE(var, nullptr) << name;
	var->ResetToDefault();
}

inline event_t GuiEvent(int subtype, int data1 = 0, int data2 = 0, int data3 = 0)
{
	event_t ev = {};
	ev.type = EV_GUI_Event;
	ev.subtype = uint8_t(subtype);
	ev.data1 = int16_t(data1);
	ev.data2 = int16_t(data2);
	ev.data3 = int16_t(data3);
	return ev;
}

inline event_t KeyDown(int key, int modifiers = 0)
{
	return GuiEvent(EV_GUI_KeyDown, key, 0, modifiers);
}

inline event_t CharEvent(int character, bool alt = false)
{
	return GuiEvent(EV_GUI_Char, character, alt ? 1 : 0, alt ? GKM_ALT : 0);
}

inline event_t Wheel(bool up, int modifiers = 0)
{
	return GuiEvent(up ? EV_GUI_WheelUp : EV_GUI_WheelDown, 0, 0, modifiers);
}

inline bool Send(event_t ev)
{
	return C_Responder(&ev);
}

inline void Type(const char *text)
{
	for (const char *p = text; *p != '\0'; p++)
		Send(CharEvent(uint8_t(*p)));
}

// The frame buffer every console test draws on.
inline TestFrameBuffer *TestScreen()
{
	return static_cast<TestFrameBuffer *>(screen);
}

// The names the console's variables are reset to after each test.
inline const char *const ConsoleTestCVars[] = {
	"con_scale", "con_alpha", "con_notifytime", "con_notifylines", "con_centernotify", "con_scaletext",
	"con_notablist", "con_ctrl_d", "con_buffersize", "show_messages", "uiscale",
};

class ConsoleTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// As after start-up: changes reach their owners.
		FBaseCVar::m_UseCallback = true;
		screen = new TestFrameBuffer(640, 480);
		ConFont = &TestConFont;
		SmallFont = &TestSmallFont;
		DisplayWidth = 640;
		DisplayHeight = 480;
		CleanXfac = CleanYfac = 1;
		gamestate = InLevel;
		gametic = 1000;
		// Drawing runs the network update between its steps; these tests
		// keep it out, as their game tic has no commands built for it.
		SavedTicdup = ticdup;
		ticdup = 0;
		C_InitConsole(640, 480, true);
		I_SetMSTime(1000000);
	}

	void TearDown() override
	{
		for (const char *name : ConsoleTestCVars)
			ResetCVar(name);
		ConsoleState = CON_RAISED;
		ConBottom = 0;
		RowAdjust = 0;
		menuactive = 0;
		chatmodeon = 0;
		demoplayback = false;
		netgame = false;
		gameaction = EGameAction::Nothing;
		DrawingConsoleText = false;
		CmdLine = FCommandBuffer();
		C_ClearHistory();
		C_ResetTabCompletion();
		DequeueConsoleText();
		C_FlushDisplay();
		I_ReleaseMSTime();
		C_DeinitConsole();
		screen->Destroy();
		screen = nullptr;
		ConFont = nullptr;
		SmallFont = nullptr;
		gamestate = Startup;
		ticdup = SavedTicdup;
	}

	int SavedTicdup = 1;

	// The console open at half a 480-line screen.
	void Lower()
	{
		ConsoleState = CON_LOWERED;
		ConBottom = 240;
	}

	// What reached the scrollback store, one entry per line, without the
	// console's default colour in front.
	std::vector<std::string> StoredLines()
	{
		std::vector<std::string> lines;
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
		{
			std::string line = conbuffer->GetTextLine(i).GetChars();
			if (line.compare(0, 2, "\034B") == 0)
				line.erase(0, 2);
			lines.push_back(line);
		}
		return lines;
	}

	// The calls of one kind since the last ClearDrawCalls.
	std::vector<FDrawCall> Calls(EDrawCallKind kind) { return DrawCallsOfKind(kind); }

	// ConFont: 8x8 glyphs, a 9-pixel prompt and a 6-pixel cursor.
	FConsoleTestFont TestConFont{8, 8, 9, 6};
	// SmallFont: 6 pixels wide, 7 high.
	FConsoleTestFont TestSmallFont{6, 7, 6, 6};
};
