// The script natives of the console, called as the script machine calls
// them.

#include <gtest/gtest.h>

#include <cstring>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

// Scans the registration records from ARegHead to ARegTail, skipping null entries, and returns the
// first one that matches both names, or null.
const AFuncDesc *FindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 &&
		    strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

TEST(ConsoleNatives, HideConsoleRaisesTheConsoleAtOnce)
{
	const AFuncDesc *native = FindNative("_Console", "HideConsole");
	ASSERT_NE(native, nullptr);
	ASSERT_NE(native->VMPointer, nullptr);
	TArray<VMValue> defaults;

	gamestate = InLevel;
	ConsoleState = CON_LOWERED;
	ConBottom = 240;
	// The native is called straight through its record with no parameters and no return slot.
	EXPECT_EQ(native->Function(nullptr, defaults, 0, nullptr, 0), 0);
	EXPECT_EQ(ConsoleState, CON_RAISED);
	EXPECT_EQ(ConBottom, 0);

	// Not in the full console, which has nothing behind it.
	gamestate = FullConsole;
	ConsoleState = CON_LOWERED;
	ConBottom = 480;
	native->Function(nullptr, defaults, 0, nullptr, 0);
	EXPECT_EQ(ConsoleState, CON_LOWERED);
	EXPECT_EQ(ConBottom, 480);
}

// A function object for the record, as registration makes one.
VMNativeFunction *NativeObject(const char *funcname)
{
	const AFuncDesc *record = FindNative("_Console", funcname);
	EXPECT_NE(record, nullptr) << funcname;
	// Wraps the record's function in a new VMNativeFunction so that GlobalVMStack.Call can run it.
	// When the record is missing, it records a failure and returns null.
	return record != nullptr ? new VMNativeFunction(record->Function, FName(funcname)) : nullptr;
}

TEST(ConsoleNatives, PrintfFormatsAndEndsTheLine)
{
	VMNativeFunction *printf = NativeObject("Printf");
	ASSERT_NE(printf, nullptr);
	// The format string comes first, followed by its arguments; the output must end with a
	// newline.
	VMValue cells[] = {"%s has %d", "player", 3};
	testing::internal::CaptureStdout();
	EXPECT_EQ(GlobalVMStack.Call(printf, cells, 3, nullptr, 0), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "player has 3\n");

	VMValue bad[] = {"%d"};
	testing::internal::CaptureStdout();
	// "%d" with no matching argument must abort the call. Capture is still ended afterwards so
	// that stdout is restored.
	EXPECT_THROW(GlobalVMStack.Call(printf, bad, 1, nullptr, 0), CVMAbortException);
	testing::internal::GetCapturedStdout();
}

class MidPrintNativeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The console is 640 wide, and the status bar is 320 by 200, drawn on the test
		// framebuffer.
		C_InitConsole(640, 200, false);
		screen = &framebuffer;
		statusbar = new DBaseStatusBar(0, 320, 200);
		StatusBar = statusbar;
		midprint = NativeObject("MidPrint");
		midprint->DefaultArgs.Push(VMValue());
		midprint->DefaultArgs.Push(VMValue());
		// The third default, 0, supplies the bold flag when a call passes only two arguments, as
		// the plain call below does.
		midprint->DefaultArgs.Push(VMValue(0));
	}
	void TearDown() override
	{
		statusbar->Destroy();
		StatusBar = nullptr;
		screen = nullptr;
		C_DeinitConsole();
		GStrings.FreeData();
		midprint->DefaultArgs.Clear();
		midprint->DefaultArgs.ShrinkToFit();
	}

	// Joins the console buffer's lines, each followed by "|", so a search can match text at the
	// end of a line.
	std::string Stored()
	{
		std::string text;
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
			text += std::string(conbuffer->GetTextLine(i).GetChars()) + "|";
		return text;
	}

	TestFrameBuffer framebuffer;
	DBaseStatusBar *statusbar = nullptr;
	FFont font;
	VMNativeFunction *midprint = nullptr;
};

TEST_F(MidPrintNativeTest, LocalisesAndChoosesTheBoldBars)
{
	GStrings.SetString("CENTRE", "localised centre");
	// The "$" text is looked up in GStrings. A plain print stores a line ending in \034B, and a
	// bold one a line ending in \034D.
	VMValue plain[] = {VMValue(static_cast<void *>(&font)), "$CENTRE"};
	EXPECT_EQ(GlobalVMStack.Call(midprint, plain, 2, nullptr, 0), 0);
	EXPECT_NE(Stored().find("localised centre"), std::string::npos) << Stored();
	EXPECT_NE(Stored().find("\034B|"), std::string::npos) << Stored();

	VMValue bold[] = {VMValue(static_cast<void *>(&font)), "bold text", 1};
	GlobalVMStack.Call(midprint, bold, 3, nullptr, 0);
	EXPECT_NE(Stored().find("\034D|"), std::string::npos) << Stored();
	EXPECT_NE(Stored().find("bold text"), std::string::npos) << Stored();
}

TEST_F(MidPrintNativeTest, ANullFontAborts)
{
	// A null font aborts with a message that names the parameter "fnt", and nothing is stored in
	// the console.
	VMValue cells[] = {VMValue(static_cast<void *>(nullptr)), "text"};
	try
	{
		GlobalVMStack.Call(midprint, cells, 2, nullptr, 0);
		FAIL() << "no abort";
	}
	catch (CVMAbortException &err)
	{
		EXPECT_NE(std::string(err.what()).find("In function parameter \"fnt\""), std::string::npos) << err.what();
	}
	EXPECT_EQ(Stored().find("text"), std::string::npos);
}

} // namespace
