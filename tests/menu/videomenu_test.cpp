// The video-mode menu of the engine archive, filled from a display that
// lists chosen modes: three modes to a line, the aspect-ratio filter, the
// bit depths, and the test of a mode that the event loop ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "menu/menu.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "menu/videomenu.h"
#include "platform/d_eventqueue.h"
#include "platform/i_timer.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_video.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"
#include "support/menu_harness.h"

EXTERN_CVAR(Int, vid_defwidth)
EXTERN_CVAR(Int, vid_defheight)
EXTERN_CVAR(Int, vid_defbits)

namespace
{

// The chosen modes at each of the chosen depths, in the order given.
class ModeListVideo : public IVideo
{
public:
	struct Mode
	{
		int Width, Height;
		bool Letterbox;
	};
	int GetDisplayType() override { return 2; }
	void SetWindowedScale(float) override {}
	DFrameBuffer *CreateFrameBuffer(int, int, bool, DFrameBuffer *) override { return nullptr; }
	void StartModeIterator(int bits, bool) override
	{
		IterBits = bits;
		Next = 0;
	}
	bool NextMode(int *width, int *height, bool *letterbox) override
	{
		if (std::find(Depths.begin(), Depths.end(), IterBits) == Depths.end() || Next >= Modes.size())
			return false;
		*width = Modes[Next].Width;
		*height = Modes[Next].Height;
		*letterbox = Modes[Next].Letterbox;
		Next++;
		return true;
	}
	std::vector<Mode> Modes;
	std::vector<int> Depths{8, 32};
	int IterBits = 0;
	size_t Next = 0;
};

const std::vector<ModeListVideo::Mode> NineModes = {{320, 200, false}, {320, 240, false}, {640, 400, false},
    {640, 480, false}, {800, 600, false}, {1024, 768, false}, {1280, 720, false}, {1280, 1024, false},
    {1920, 1080, true}};

int CurrentTime = 0;

class VideoModeMenuTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted;
		ASSERT_EQ(Menus.ReadMenus(EngineArchiveLump("MENUDEF"), ""), "") << Menus.Printed;
		SavedVideo = Video;
		Video = &Modes;
		Modes.Modes = NineModes;
		SavedBits = DisplayBits;
		DisplayBits = 8;
		SavedGetTime = I_GetTime;
		I_GetTime = [](bool) { return CurrentTime; };
		CurrentTime = 1000;
		// The two settings' change rules are under test.
		FBaseCVar::EnableCallbacks();
		testingmode = 0;
		setmodeneeded = false;
		vid_tft = true;
		menu_screenratios = -1;
		ASSERT_NE(GetVideoModeMenu(), nullptr);
		// The first filling comes before the depth table exists: it finds
		// no modes until the video layer refreshes the list.
		M_InitVideoModesMenu();
		M_RefreshModesList();
	}
	void TearDown() override
	{
		M_ClearMenus();
		testingmode = 0;
		setmodeneeded = false;
		NewWidth = NewHeight = NewBits = 0;
		menu_screenratios = -1;
		vid_tft = true;
		Video = SavedVideo;
		DisplayBits = SavedBits;
		I_GetTime = SavedGetTime;
		vid_defwidth.ResetToDefault();
		vid_defheight.ResetToDefault();
		vid_defbits.ResetToDefault();
	}

	static DMenuItemBase *Item(const char *action)
	{
		DMenuItemBase *item = GetVideoModeMenu()->GetItem(FName(action));
		EXPECT_NE(item, nullptr) << action;
		return item;
	}
	static std::string Value(DMenuItemBase *item, int index)
	{
		int value = 0;
		return item->GetValue(index, &value) ? std::to_string(value) : "-";
	}
	static std::string Text(DMenuItemBase *item, int index)
	{
		char text[80];
		return item->GetString(index, text, sizeof(text)) ? text : "<none>";
	}
	// "col0|col1|col2 current shown" of line n.
	static std::string Line(int n)
	{
		DMenuItemBase *item = Item(("res_" + std::to_string(n)).c_str());
		if (item == nullptr)
			return "";
		return Text(item, 0x30000) + "|" + Text(item, 0x30001) + "|" + Text(item, 0x30002) + " " +
		       Value(item, 0x30003) + " " + Value(item, 0x30004);
	}
	static std::vector<std::string> Lines()
	{
		std::vector<std::string> lines;
		for (int i = 0; i < 10; i++)
			lines.push_back(Line(i));
		return lines;
	}
	// Selects line n of the menu and column c in it.
	static void Select(int n, int column)
	{
		DOptionMenuDescriptor *desc = GetVideoModeMenu();
		DMenuItemBase *item = Item(("res_" + std::to_string(n)).c_str());
		ASSERT_NE(item, nullptr);
		desc->mSelectedItem = int(desc->mItems.Find(item));
		item->SetValue(0x30003, column);
	}
	static void CallNative(const char *name, VMReturn *ret = nullptr)
	{
		PClass *cls = PClass::FindClass("TestVideoNatives");
		ASSERT_NE(cls, nullptr);
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), false));
		ASSERT_NE(func, nullptr) << name;
		GlobalVMStack.Call(func->VariantList[0].Impl, nullptr, 0, ret, ret != nullptr ? 1 : 0);
	}
	static bool TestSelected()
	{
		int result = -1;
		VMReturn ret(&result);
		CallNative("TestSelected", &ret);
		return result != 0;
	}
	// The two test lines as "enter-shown:text test-shown".
	static std::string TestLines()
	{
		DMenuItemBase *enter = Item("VMEnterText");
		DMenuItemBase *test = Item("VMTestText");
		if (enter == nullptr || test == nullptr)
			return "";
		return Value(enter, 0) + ":" + Text(enter, 0) + " " + Value(test, 0);
	}

	FHudHarness Hud{640, 480};
	FMenuHarness Menus;
	ModeListVideo Modes;
	IVideo *SavedVideo = nullptr;
	int SavedBits = 0;
	int (*SavedGetTime)(bool) = nullptr;
};

// Three modes to a line in the display's order; the screen's mode marks its
// column as current and shown; a letterboxed mode gets its suffix; the
// columns after the last mode are empty.
TEST_F(VideoModeMenuTest, ModesFillTheLinesThreeToALine)
{
	const std::vector<std::string> expected = {
	    "320x200|320x240|640x400 - -1",
	    "640x480|800x600|1024x768 0 0",
	    "1280x720|1280x1024|1920x1080\x1c" "E LB - -1",
	    "|| - -1",
	    "|| - -1",
	    "|| - -1",
	    "|| - -1",
	    "|| - -1",
	    "|| - -1",
	    "|| - -1",
	};
	EXPECT_EQ(Lines(), expected);
	EXPECT_EQ(Modes.IterBits, 8) << "the lines list the modes of the depth in use";

	// No more than thirty modes find a place.
	Modes.Modes.clear();
	for (int i = 0; i < 35; i++)
		Modes.Modes.push_back({400 + i * 8, 300, false});
	M_RefreshModesList();
	EXPECT_EQ(Line(0), "400x300|408x300|416x300 - -1");
	EXPECT_EQ(Line(9), std::to_string(400 + 27 * 8) + "x300|" + std::to_string(400 + 28 * 8) + "x300|" +
	                       std::to_string(400 + 29 * 8) + "x300 - -1");
	EXPECT_EQ(Modes.Next, 30u);
}

// The filter keeps the modes of one ratio; a value outside the list shows
// every mode, and 5:4 is offered only on a flat panel.
TEST_F(VideoModeMenuTest, TheRatioFilter)
{
	struct Case
	{
		bool tft;
		int set;
		int after;
		const char *line0;
		const char *line1;
	};
	const Case cases[] = {
	    {true, 0, 0, "320x240|640x480|800x600 1 1", "1024x768|| 0 -1"},
	    {true, 1, 1, "1280x720|1920x1080\x1c" "E LB| 1 -1", "|| 0 -1"},
	    {true, 2, 2, "320x200|640x400| 1 -1", "|| 0 -1"},
	    {true, 4, 4, "1280x1024|| 1 -1", "|| 0 -1"},
	    {false, 4, 0, "320x240|640x480|800x600 1 1", "1024x768|| 0 -1"},
	    {true, 9, -1, "320x200|320x240|640x400 1 -1", "640x480|800x600|1024x768 0 0"},
	    {true, -5, -1, "320x200|320x240|640x400 1 -1", "640x480|800x600|1024x768 0 0"},
	    {true, 7, -1, "320x200|320x240|640x400 1 -1", "640x480|800x600|1024x768 0 0"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.set);
		vid_tft = c.tft;
		menu_screenratios = c.set;
		EXPECT_EQ(*menu_screenratios, c.after);
		EXPECT_EQ(Line(0), c.line0);
		EXPECT_EQ(Line(1), c.line1);
	}
}

// The table holds the depths with a mode, in increasing order; a refresh
// finds the depth in use among the first 22 entries only.
TEST_F(VideoModeMenuTest, TheDepthTable)
{
	const unsigned char *depths = nullptr;
	ASSERT_EQ(M_VideoModeDepths(&depths), 2);
	EXPECT_EQ(depths[0], 8);
	EXPECT_EQ(depths[1], 32);
	DisplayBits = 32;
	M_InitVideoModes();
	EXPECT_EQ(M_VideoModeDepthIndex(), 1);
	EXPECT_EQ(Modes.IterBits, 32);
	DisplayBits = 24;
	M_InitVideoModes();
	EXPECT_EQ(M_VideoModeDepthIndex(), 0);

	Modes.Depths.clear();
	for (int bits = 32; bits >= 1; bits--)
		Modes.Depths.push_back(bits);
	M_InitVideoModesMenu();
	ASSERT_EQ(M_VideoModeDepths(&depths), 32);
	for (int i = 0; i < 32; i++)
		EXPECT_EQ(depths[i], i + 1);
	struct Case
	{
		int bits;
		int index;
	};
	for (const Case c : {Case{1, 0}, Case{22, 21}, Case{23, 0}, Case{32, 0}})
	{
		DisplayBits = c.bits;
		M_InitVideoModes();
		EXPECT_EQ(M_VideoModeDepthIndex(), c.index) << c.bits;
	}

	// The index has no name: no console command or configuration file can
	// reach it.
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
		EXPECT_NE(var->GetName(), nullptr);
}

// Testing 800x600 asks for it for 175 tics and shows the test lines; when
// the event loop sees the time pass, the old mode comes back with the test
// lines hidden.
TEST_F(VideoModeMenuTest, TestingAModeAndComingBack)
{
	M_InitVideoModes();
	EXPECT_EQ(TestLines(), "0:<none> 0");
	Select(1, 1);
	EXPECT_TRUE(TestSelected());
	EXPECT_EQ(NewWidth, 800);
	EXPECT_EQ(NewHeight, 600);
	EXPECT_EQ(NewBits, 8);
	EXPECT_TRUE(setmodeneeded);
	EXPECT_EQ(testingmode, 1175);
	EXPECT_EQ(TestLines(), "1:TESTING 800x600x8 1");
	EXPECT_EQ(Line(1), "640x480|800x600|1024x768 1 1");

	M_StartControlPanel(false);
	M_SetMenu(FName("VideoModeMenu"));
	ASSERT_NE(CurrentMenu, nullptr);
	Hud.ClearScreen();
	M_Drawer();
	EXPECT_FALSE(Hud.DrawnBox().Empty);
	Hud.SavePicture("video-mode-menu-testing");
	M_ClearMenus();

	setmodeneeded = false;
	CurrentTime = 1174;
	D_ProcessEvents();
	EXPECT_EQ(testingmode, 1175);
	EXPECT_FALSE(setmodeneeded);
	CurrentTime = 1175;
	D_ProcessEvents();
	EXPECT_EQ(testingmode, 0);
	EXPECT_TRUE(setmodeneeded);
	EXPECT_EQ(NewWidth, 640);
	EXPECT_EQ(NewHeight, 480);
	EXPECT_EQ(NewBits, 8);
	// Both test lines hidden (opening the menu refreshed the text for the
	// screen's size, which stays 640x480 here).
	const std::string lines = TestLines();
	EXPECT_EQ(lines.substr(0, 10), "0:TESTING ");
	EXPECT_EQ(lines.substr(lines.size() - 2), " 0");
	EXPECT_EQ(Line(1), "640x480|800x600|1024x768 0 0");
}

// Keeping a mode for good: the next event pass makes the screen's mode the
// default.
TEST_F(VideoModeMenuTest, KeepingAModeMakesItTheDefault)
{
	Select(0, 2);
	CallNative("KeepSelected");
	EXPECT_EQ(NewWidth, 640);
	EXPECT_EQ(NewHeight, 400);
	EXPECT_EQ(testingmode, 1);
	EXPECT_TRUE(setmodeneeded);
	EXPECT_EQ(TestLines(), "0:<none> 0");

	DisplayBits = 32;
	D_ProcessEvents();
	EXPECT_EQ(testingmode, 0);
	// The screen here stays 640x480: the display switch is the video
	// layer's.
	EXPECT_EQ(*vid_defwidth, 640);
	EXPECT_EQ(*vid_defheight, 480);
	EXPECT_EQ(*vid_defbits, 32);
}

// A selection that gives no size asks for the screen's own size and starts
// no test; an empty column is one.
TEST_F(VideoModeMenuTest, ASelectionWithoutASizeKeepsTheScreen)
{
	struct Case
	{
		int line;
		int column;
		int selected; // -2: the line's own position
	};
	for (const Case &c : {Case{3, 0, -2}, Case{2, 2, -2}, Case{0, 0, -1}, Case{0, 0, 999}})
	{
		SCOPED_TRACE(testing::Message() << c.line << " " << c.column << " " << c.selected);
		if (c.line == 2)
		{
			// A text with no number after the width.
			Item("res_2")->SetString(0x30002, "1920x");
		}
		Select(c.line, c.column);
		if (c.selected != -2)
			GetVideoModeMenu()->mSelectedItem = c.selected;
		NewWidth = NewHeight = 1;
		EXPECT_FALSE(TestSelected());
		EXPECT_EQ(NewWidth, 640);
		EXPECT_EQ(NewHeight, 480);
		EXPECT_EQ(testingmode, 0);
		EXPECT_FALSE(setmodeneeded);
		NewWidth = NewHeight = 1;
		CallNative("KeepSelected");
		EXPECT_EQ(NewWidth, 640);
		EXPECT_EQ(NewHeight, 480);
		EXPECT_EQ(testingmode, 0);
		EXPECT_FALSE(setmodeneeded);
	}
}

// "vid_tft" names the ratio line's list and asks for the screen size anew.
TEST_F(VideoModeMenuTest, TheFlatPanelSettingRelabelsTheRatioLine)
{
	DMenuItemBase *ratios = Item("menu_screenratios");
	ASSERT_NE(ratios, nullptr);
	EXPECT_EQ(Text(ratios, 0x11001), "RatiosTFT");
	Hud.MakeBar();
	setsizeneeded = false;
	SB_state = 0;
	vid_tft = false;
	EXPECT_EQ(Text(ratios, 0x11001), "Ratios");
	EXPECT_TRUE(setsizeneeded);
	// The status bar heard of it: it asks for its background on every page.
	EXPECT_EQ(SB_state, Hud.Screen->GetPageCount());
	vid_tft = true;
	EXPECT_EQ(Text(ratios, 0x11001), "RatiosTFT");
}

// Left and right on the ratio line step the filter through the shown list
// (the flat-panel one, with 5:4) and wrap; the lines follow.
TEST_F(VideoModeMenuTest, TheRatioLineStepsThroughItsList)
{
	M_StartControlPanel(false);
	M_SetMenu(FName("VideoModeMenu"));
	ASSERT_NE(CurrentMenu, nullptr);
	DMenuItemBase *ratios = Item("menu_screenratios");
	ASSERT_NE(ratios, nullptr);
	DOptionMenuDescriptor *desc = GetVideoModeMenu();
	desc->mSelectedItem = int(desc->mItems.Find(ratios));
	// "RatiosTFT": 0, 4, 1, 2, 3, 6, -1; the filter starts at -1.
	const int right[] = {0, 4, 1, 2, 3, 6, -1, 0};
	for (int expected : right)
	{
		CurrentMenu->CallMenuEvent(MK_Right, false);
		EXPECT_EQ(*menu_screenratios, expected);
	}
	EXPECT_EQ(Line(0), "320x240|640x480|800x600 1 1");
	CurrentMenu->CallMenuEvent(MK_Left, false);
	CurrentMenu->CallMenuEvent(MK_Left, false);
	EXPECT_EQ(*menu_screenratios, 6);
	CurrentMenu->CallMenuEvent(MK_Left, false);
	EXPECT_EQ(*menu_screenratios, 3);
}

} // namespace
