// The video-mode menu's native side. The lines are script items reached by
// their action names and value indexes; the modes come from the display's
// mode iteration, three to a line.

#include "menu/videomenu.h"

#include <cstdio>
#include <cstdlib>

#include "core/name.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "objects/dobjtype.h"
#include "platform/i_timer.h"
#include "scripting/vm/vm.h"
#include "statusbar/sbar.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_scale.h"
#include "video/v_video.h"

EXTERN_CVAR(Int, vid_defwidth)
EXTERN_CVAR(Int, vid_defheight)
EXTERN_CVAR(Int, vid_defbits)

namespace
{

// Adding 0, 1 or 2 to ColumnText addresses the text of one of a line's three mode columns.
// CurrentColumn and ShownColumn are value indexes that hold which column carries the marked mode.
constexpr int ColumnText = 0x30000;
constexpr int CurrentColumn = 0x30003;
constexpr int ShownColumn = 0x30004;
constexpr int OptionListText = 0x11001;
constexpr int MaxDepths = 32;
// A refresh looks the depth up among this many entries of the table only.
constexpr int SearchedDepths = 22;
// Five seconds of tics.
constexpr int TestTics = 175;

// BitTranslate holds the depths that have at least one mode. Its first BitCount entries are filled
// in increasing order by M_InitVideoModesMenu.
unsigned char BitTranslate[MaxDepths];
int BitCount;
// No name: no command or configuration file reaches it.
FIntCVar DummyDepthCvar(nullptr, 0, 0);

// OldWidth, OldHeight and OldBits are saved by M_SetSelectedSize before a test starts, and
// M_RestoreMode puts them back.
int OldWidth, OldHeight, OldBits;

DMenuItemBase *Item(DOptionMenuDescriptor *desc, const char *action)
{
	return desc == nullptr ? nullptr : desc->GetItem(FName(action));
}

int ScreenWidth()
{
	return screen != nullptr ? screen->GetWidth() : 0;
}

int ScreenHeight()
{
	return screen != nullptr ? screen->GetHeight() : 0;
}

bool Fullscreen()
{
	return screen != nullptr && screen->IsFullscreen();
}

// Turns the stored position into a depth, and gives 0 for any position outside the table. For
// example, with a table of {8, 16, 32} and a stored position of 2, the result is 32.
int CurrentDepth()
{
	const int index = DummyDepthCvar;
	return index >= 0 && index < BitCount ? BitTranslate[index] : 0;
}

void BuildModesList(int hiwidth, int hiheight)
{
	DOptionMenuDescriptor *desc = GetVideoModeMenu();
	const int ratio = menu_screenratios;
	const bool filtered = ratio >= 0 && ratio <= 6;
	const bool haveVideo = Video != nullptr;
	if (haveVideo)
		Video->StartModeIterator(CurrentDepth(), Fullscreen());

	for (int line = 0; line < 10; line++)
	{
		char action[16];
		snprintf(action, sizeof(action), "res_%d", line);
		DMenuItemBase *item = Item(desc, action);
		if (item == nullptr)
			continue;
		// ShownColumn is reset to -1 first, so a line that holds no mode matching hiwidth x
		// hiheight shows no mark.
		item->SetValue(ShownColumn, -1);
		for (int column = 0; column < 3; column++)
		{
			int width = 0, height = 0;
			bool letterbox = false;
			bool found = false;
			while (haveVideo && Video->NextMode(&width, &height, &letterbox))
			{
				if (!filtered || CheckRatio(width, height) == ratio)
				{
					found = true;
					break;
				}
			}
			if (!found)
			{
				item->SetString(ColumnText + column, "");
				continue;
			}
			char text[32];
			// Gives text such as "640x480". A letterboxed mode gets a suffix after the size, which
			// GetSelectedSize ignores because it reads only the two numbers.
			snprintf(text, sizeof(text), "%dx%d%s", width, height, letterbox ? "\x1c" "E LB" : "");
			if (width == hiwidth && height == hiheight)
			{
				item->SetValue(CurrentColumn, column);
				item->SetValue(ShownColumn, column);
			}
			item->SetString(ColumnText + column, text);
		}
	}
}

// Searches for the depth only among the first SearchedDepths entries, and falls back to position 0
// on no match. For example, with a table of {8, 16, 24, 32} and bits of 24, the position is 2.
void RefreshModes(int width, int height, int bits)
{
	int index = 0;
	for (int i = 0; i < SearchedDepths && i < BitCount; i++)
	{
		if (BitTranslate[i] == bits)
		{
			index = i;
			break;
		}
	}
	DummyDepthCvar = index;

	if (DOptionMenuDescriptor *desc = GetVideoModeMenu())
	{
		DMenuItemBase *enter = Item(desc, "VMEnterText");
		DMenuItemBase *test = Item(desc, "VMTestText");
		// A testingmode of 0 or 1 means no timed test is running, so both texts are hidden.
		// Anything larger is an end tic, and the texts show the mode under test.
		if (testingmode <= 1)
		{
			if (enter != nullptr)
				enter->SetValue(0, 0);
			if (test != nullptr)
				test->SetValue(0, 0);
		}
		else
		{
			if (test != nullptr)
				test->SetValue(0, 1);
			if (enter != nullptr)
			{
				char text[64];
				snprintf(text, sizeof(text), "TESTING %dx%dx%d", width, height, bits);
				enter->SetValue(0, 1);
				enter->SetString(0, text);
			}
		}
	}
	// The list is rebuilt last, so the iteration uses the depth position stored just above through
	// CurrentDepth.
	BuildModesList(width, height);
}

// A text that gives no positive width and height counts as unreadable: an
// empty column would otherwise ask the display for a mode of no pixels.
bool GetSelectedSize(int *width, int *height)
{
	DOptionMenuDescriptor *desc = GetVideoModeMenu();
	// Rejects a missing menu or a selection index outside mItems.
	if (desc == nullptr || desc->mSelectedItem < 0 || unsigned(desc->mSelectedItem) >= desc->mItems.Size())
		return false;
	DMenuItemBase *item = desc->mItems[desc->mSelectedItem];
	if (item == nullptr)
		return false;
	int column;
	char text[32];
	if (!item->GetValue(CurrentColumn, &column) || !item->GetString(ColumnText + column, text, sizeof(text)))
		return false;
	char *end;
	// For "640x480", w is 640 and end stops at 'x'. A string that ends right after the width has
	// no height, so it fails. The height is read from one character past the separator, and both
	// numbers must lie between 1 and 65535.
	const long w = strtol(text, &end, 10);
	if (end == text || *end == 0)
		return false;
	const char *rest = end + 1;
	const long h = strtol(rest, &end, 10);
	if (end == rest || w <= 0 || h <= 0 || w > 65535 || h > 65535)
		return false;
	*width = int(w);
	*height = int(h);
	return true;
}

// The depth is not chosen here: it stays the one at the stored position. setmodeneeded asks for
// the switch to NewWidth x NewHeight. The refresh then shows the testing texts when testing is
// above 1.
void RequestSelected(int width, int height, int testing)
{
	NewWidth = width;
	NewHeight = height;
	NewBits = CurrentDepth();
	testingmode = testing;
	setmodeneeded = true;
	RefreshModes(width, height, NewBits);
}

} // namespace

// Swaps the option list of the ratio item between the two ratio sets, and flags a screen-size
// recalculation for the status bar.
CUSTOM_CVAR(Bool, vid_tft, true, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (DMenuItemBase *item = Item(GetVideoModeMenu(), "menu_screenratios"))
		item->SetString(OptionListText, self ? "RatiosTFT" : "Ratios");
	setsizeneeded = true;
	if (StatusBar != nullptr)
		StatusBar->ScreenSizeChanged();
}

CUSTOM_CVAR(Int, menu_screenratios, -1, CVF_ARCHIVE)
{
	// Only values from -1 to 6 are accepted, and 4 also needs vid_tft. Only an accepted value
	// rebuilds the list in this callback.
	if (self < -1 || self > 6)
		self = -1;
	else if (self == 4 && !vid_tft)
		self = 0;
	else
		BuildModesList(ScreenWidth(), ScreenHeight());
}

int testingmode;

DOptionMenuDescriptor *GetVideoModeMenu()
{
	DMenuDescriptor **desc = MenuDescriptors.CheckKey(FName("VideoModeMenu"));
	if (desc == nullptr || *desc == nullptr)
		return nullptr;
	return dyn_cast<DOptionMenuDescriptor>(*desc);
}

// Each depth from 1 to 32 enters the table when its iteration yields at least one mode. A null
// Video leaves the table empty.
void M_InitVideoModesMenu()
{
	BuildModesList(ScreenWidth(), ScreenHeight());
	vid_tft.Callback();
	BitCount = 0;
	for (int depth = 1; depth <= 32 && BitCount < MaxDepths; depth++)
	{
		if (Video == nullptr)
			break;
		Video->StartModeIterator(depth, Fullscreen());
		int width, height;
		bool letterbox;
		if (Video->NextMode(&width, &height, &letterbox))
			BitTranslate[BitCount++] = (unsigned char)depth;
	}
}

void M_InitVideoModes()
{
	RefreshModes(ScreenWidth(), ScreenHeight(), DisplayBits);
}

void M_RefreshModesList()
{
	BuildModesList(ScreenWidth(), ScreenHeight());
}

void M_SetDefaultMode()
{
	// Keeps the current screen size and depth as the default, and a testingmode of 0 ends any
	// timed test.
	vid_defwidth = ScreenWidth();
	vid_defheight = ScreenHeight();
	vid_defbits = DisplayBits;
	testingmode = 0;
	RefreshModes(ScreenWidth(), ScreenHeight(), DisplayBits);
}

void M_RestoreMode()
{
	NewWidth = OldWidth;
	NewHeight = OldHeight;
	NewBits = OldBits;
	setmodeneeded = true;
	testingmode = 0;
	RefreshModes(OldWidth, OldHeight, OldBits);
}

// Passes a testingmode of 1, which keeps the selected mode at once without a timed test. When no
// size can be read, setmodeneeded is left alone, so no switch is requested and only the list is
// redrawn.
void M_SetVideoMode()
{
	int width, height;
	if (GetSelectedSize(&width, &height))
	{
		RequestSelected(width, height, 1);
		return;
	}
	NewWidth = ScreenWidth();
	NewHeight = ScreenHeight();
	BuildModesList(NewWidth, NewHeight);
}

bool M_SetSelectedSize()
{
	int width, height;
	if (!GetSelectedSize(&width, &height))
	{
		NewWidth = ScreenWidth();
		NewHeight = ScreenHeight();
		return false;
	}
	OldWidth = ScreenWidth();
	OldHeight = ScreenHeight();
	OldBits = DisplayBits;
	// The test ends TestTics after now. For example, at tic 1000 testingmode becomes 1175, and
	// Old* hold the mode to return to.
	RequestSelected(width, height, I_GetTime(false) + TestTics);
	return true;
}

int M_VideoModeDepths(const unsigned char **depths)
{
	*depths = BitTranslate;
	return BitCount;
}

int M_VideoModeDepthIndex()
{
	return DummyDepthCvar;
}

namespace
{

// The script arguments are ignored, and the function reports that it returns no values.
int Menu_SetVideoMode(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	M_SetVideoMode();
	return 0;
}

int VideoModeMenu_SetSelectedSize(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	const bool done = M_SetSelectedSize();
	// The result goes to the script only when the caller asked for a return, and the count
	// returned matches.
	if (numrets > 0)
		rets[0].SetInt(done);
	return numrets > 0 ? 1 : 0;
}

VMNativeFunction *Menu_SetVideoMode_VMPtr;
VMNativeFunction *VideoModeMenu_SetSelectedSize_VMPtr;
// Each descriptor pairs a script class and method name with its native function, and AREG_RECORD
// registers it.
const AFuncDesc Menu_SetVideoMode_Desc = {"DMenu", "SetVideoMode", Menu_SetVideoMode, &Menu_SetVideoMode_VMPtr};
const AFuncDesc VideoModeMenu_SetSelectedSize_Desc = {"DVideoModeMenu", "SetSelectedSize",
    VideoModeMenu_SetSelectedSize, &VideoModeMenu_SetSelectedSize_VMPtr};

} // namespace

AREG_RECORD(Menu_SetVideoMode_Desc);
AREG_RECORD(VideoModeMenu_SetSelectedSize_Desc);
