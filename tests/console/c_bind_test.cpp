// Key bindings: key names, the bind commands, key events with double
// clicks, saving and reading the tables, and the DEFBINDS defaults.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "platform/d_event.h"
#include "platform/i_system.h"
#include "platform/i_timer.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/console_state.h"

namespace
{

// One call to a recorder command: every word including argv[0], joined by spaces, and the key
// passed to the handler, which can carry KEY_DBLCLICKED.
struct FRun
{
	std::string Command; // the words, joined by spaces
	int Key;
};
std::vector<FRun> Runs;

// argv[0] is included, so a release shows up as "-bindtest arg" next to the press "+bindtest arg".
void Record(FCommandLine &argv, APlayerPawn *, int key)
{
	std::string words;
	for (int i = 0; i < argv.argc(); i++)
		words += (i > 0 ? " " : "") + std::string(argv[i]);
	Runs.push_back({ words, key });
}

// "+bindtest" and "-bindtest" record both halves of a held key, and "bindtest" is a command with
// no release half.
FConsoleCommand PressRecorder("+bindtest", Record);
FConsoleCommand ReleaseRecorder("-bindtest", Record);
FConsoleCommand PlainRecorder("bindtest", Record);

// Any other exception type escapes to the caller.
std::string ErrorOf(auto &&action)
{
	try
	{
		action();
	}
	catch (CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

// The codes that the key names a, b, e, space and mouse1 resolve to; the tests bind by name and
// read the tables back at these codes.
constexpr int KEY_A = 30, KEY_B = 48, KEY_E = 18, KEY_SPACE = 57, KEY_MOUSE1 = 256;

class BindTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	// Bindings and the clock are shared globals, so every test starts from empty tables and a
	// clock that is fixed at Now.
	void SetUp() override
	{
		gamestate = FullConsole;
		Runs.clear();
		C_UnbindAll();
		// Every test starts well past the double-click window of the last.
		static uint32_t start = 1000000;
		start += 100000;
		Now = start;
		I_SetMSTime(Now);
	}
	// Undoes everything the tests may change: the tables, the DEFBINDS archive, the fixed clock,
	// chat mode, the unsafe flag and any button left held by a "+" binding such as +attack.
	void TearDown() override
	{
		C_UnbindAll();
		Wads.DeleteAll();
		I_ReleaseMSTime();
		chatmodeon = 0;
		UnsafeExecutionContext = false;
		gamestate = Startup;
		for (const FActionMap &map : ActionMaps)
			map.Button->Reset();
	}

	// Double-click tests give times as offsets from the test's start, such as At(570) for 570 ms
	// after it.
	void At(uint32_t offset) { I_SetMSTime(Now + offset); }

	// Only type and data1 are set. Bindings is always the main table, and the double-click table
	// can be swapped or passed as nullptr, as the automap's call does. The tests treat the result
	// as whether the key ran a command.
	static bool Key(int type, int code, FKeyBindings *doublebinds = &DoubleBindings)
	{
		event_t ev = {};
		ev.type = uint8_t(type);
		ev.data1 = int16_t(code);
		return C_DoKey(&ev, &Bindings, doublebinds);
	}
	static bool Press(int code, FKeyBindings *doublebinds = &DoubleBindings) { return Key(EV_KeyDown, code, doublebinds); }
	static bool Release(int code, FKeyBindings *doublebinds = &DoubleBindings) { return Key(EV_KeyUp, code, doublebinds); }

	// What one console command printed, colour escapes included.
	static std::string Console(const char *command)
	{
		PrintCapture capture;
		C_DoCommand(command);
		return capture.Text();
	}

	// Each string becomes its own DEFBINDS lump in a single archive, in the order given, and that
	// archive is the only file loaded; later lumps are applied later, so their bindings win.
	void LoadDefbinds(const std::vector<std::string> &lumps)
	{
		WadBuilder wad;
		for (const std::string &text : lumps)
			wad.Lump("DEFBINDS", TextBytes(text));
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "defbinds.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	uint32_t Now;
	TempDir Dir;
};

// An unbound key gives an empty string.
std::string Binding(FKeyBindings &table, int code)
{
	return table.GetBinding(code).GetChars();
}

//==========================================================================
//
// Key names
//
//==========================================================================

TEST(KeyNamesTest, TableHoldsTheNamedCodes)
{
	struct Case
	{
		int Code;
		const char *Name; // null: no name
	};
	// A null name means the code has no entry. Codes 149 and 164 both carry "stop".
	const Case cases[] = {
		{ 0, nullptr }, { 1, "escape" }, { 2, "1" }, { 11, "0" }, { 12, "-" }, { 13, "=" },
		{ 14, "backspace" }, { 16, "q" }, { 25, "p" }, { 26, "[" }, { 27, "]" }, { 29, "ctrl" },
		{ 30, "a" }, { 38, "l" }, { 39, ";" }, { 40, "'" }, { 41, "`" }, { 43, "\\" }, { 44, "z" },
		{ 50, "m" }, { 53, "/" }, { 55, "kp*" }, { 57, "space" }, { 59, "f1" }, { 68, "f10" },
		{ 70, "scroll" }, { 74, "kp-" }, { 78, "kp+" }, { 83, "kp." }, { 84, nullptr }, { 85, nullptr },
		{ 86, "oem102" }, { 87, "f11" }, { 88, "f12" }, { 89, nullptr }, { 99, nullptr }, { 100, "f13" },
		{ 103, "f16" }, { 104, nullptr }, { 112, "kana" }, { 115, "abnt_c1" }, { 125, "yen" },
		{ 126, "abnt_c2" }, { 141, "kp=" }, { 144, "circumflex" }, { 145, "@" }, { 146, ":" },
		{ 147, "_" }, { 149, "stop" }, { 151, "unlabeled" }, { 153, "prevtrack" }, { 156, "kp-enter" },
		{ 157, "rctrl" }, { 164, "stop" }, { 179, "kp," }, { 181, "kp/" }, { 183, "sysrq" },
		{ 184, "ralt" }, { 197, "pause" }, { 199, "home" }, { 200, "uparrow" }, { 211, "del" },
		{ 219, "lwin" }, { 227, "wake" }, { 228, nullptr }, { 237, "mediaselect" }, { 238, nullptr },
		{ 255, nullptr }, { 256, "mouse1" }, { 263, "mouse8" }, { 264, "joy1" }, { 391, "joy128" },
		{ 392, "pov1up" }, { 393, "pov1right" }, { 395, "pov1left" }, { 396, "pov2up" },
		{ 407, "pov4left" }, { 408, "mwheelup" }, { 409, "mwheeldown" }, { 410, "mwheelright" },
		{ 411, "mwheelleft" }, { 412, "axis1plus" }, { 413, "axis1minus" }, { 426, "axis8plus" },
		{ 427, "axis8minus" }, { 428, "lstickright" }, { 435, "rstickup" }, { 436, "dpadup" },
		{ 439, "dpadright" }, { 440, "pad_start" }, { 443, "rthumb" }, { 446, "ltrigger" },
		{ 448, "pad_a" }, { 451, "pad_y" },
	};
	for (const Case &c : cases)
	{
		if (c.Name == nullptr)
			EXPECT_EQ(KeyNames[c.Code], nullptr) << c.Code;
		else
			EXPECT_STREQ(KeyNames[c.Code], c.Name) << c.Code;
	}

	// Every name must be lower case. There are 341 names but only 340 distinct ones, because
	// "stop" appears twice.
	int named = 0;
	std::set<std::string> names;
	for (const char *name : KeyNames)
	{
		if (name == nullptr)
			continue;
		named++;
		names.insert(name);
		for (const char *p = name; *p != '\0'; p++)
			EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << name;
	}
	EXPECT_EQ(named, 341);
	EXPECT_EQ(names.size(), 340u); // "stop" twice
}

TEST(KeyNamesTest, UnnamedCodesDisplayTheirNumber)
{
	// A code without a name is shown as "Key_" and its number, code 0 included.
	EXPECT_STREQ(KeyName(57).GetChars(), "space");
	EXPECT_STREQ(KeyName(84).GetChars(), "Key_84");
	EXPECT_STREQ(KeyName(0).GetChars(), "Key_0");
}

TEST_F(BindTest, NamesResolveIgnoringCase)
{
	struct Case
	{
		const char *Typed;
		int Code;
	};
	// Names are matched without regard to case; "#" takes a decimal code, leading zeros allowed,
	// and it is the only way to reach an unnamed code such as 84. "stop" resolves to 149, the
	// first of its two codes, so 164 needs "#164".
	const Case cases[] = {
		{ "space", 57 }, { "SPACE", 57 }, { "#57", 57 }, { "#057", 57 }, { "#1", 1 }, { "#451", 451 },
		{ "#84", 84 }, { "stop", 149 }, { "Stop", 149 }, { "#164", 164 }, { "kp=", 141 },
		{ "[", 26 }, { "=", 13 }, { "Mouse1", 256 }, { "JOY128", 391 }, { "pad_y", 451 },
	};
	for (const Case &c : cases)
	{
		C_UnbindAll();
		std::string command = std::string("bind \"") + c.Typed + "\" bindtest";
		EXPECT_EQ(Console(command.c_str()), "") << c.Typed;
		EXPECT_EQ(Binding(Bindings, c.Code), "bindtest") << c.Typed;
	}
}

TEST_F(BindTest, NamesThatAreNoKey)
{
	// The aliases of the configuration file are not names the console
	// knows. A "#" number is read as a 32-bit number would be: one that
	// does not fit does not wrap onto a real key.
	const char *const names[] = {
		"#0", "#452", "#999", "#-1", "#abc", "#", "nosuchkey", "", "LeftBracket", "RightBracket",
		"Equals", "KP-Equals", "Key_84", "#4294967353", "#-4294967239", "#99999999999999999999",
	};
	for (const char *name : names)
	{
		// The four commands print the same message, quoting the name exactly as typed. 4294967353
		// is 2^32 + 57, which would land on space if it wrapped.
		std::string quoted = std::string("\"") + name + "\"";
		std::string unknown = "Unknown key " + quoted + "\n";
		EXPECT_EQ(Console(("bind " + quoted + " bindtest").c_str()), unknown) << name;
		EXPECT_EQ(Console(("bind " + quoted).c_str()), unknown) << name;
		EXPECT_EQ(Console(("unbind " + quoted).c_str()), unknown) << name;
		EXPECT_EQ(Console(("defaultbind " + quoted + " bindtest").c_str()), unknown) << name;
	}
	int first, second;
	// Not one of the attempts bound a key.
	EXPECT_EQ(Bindings.GetKeysForCommand("bindtest", &first, &second), 0);
}

//==========================================================================
//
// Bind commands
//
//==========================================================================

TEST_F(BindTest, BindListsShowsAndSets)
{
	C_DoCommand("bind space +jump");
	// Only the first word after the key is bound; "ignored extra" is dropped.
	C_DoCommand("bind a \"say hi\" ignored extra");
	C_DoCommand("bind #84 bindtest");
	C_DoCommand("doublebind mouse1 +use");
	C_DoCommand("mapbind pad_y togglemap");

	EXPECT_EQ(Binding(Bindings, KEY_A), "say hi");
	// The listing goes in code order (a is 30, space is 57, then 84), and an unnamed code is
	// listed as Key_84.
	EXPECT_EQ(Console("bind"), "Current key bindings:\n"
							   "a \"say hi\"\n"
							   "space \"+jump\"\n"
							   "Key_84 \"bindtest\"\n");
	EXPECT_EQ(Console("doublebind"), "Current key doublebindings:\nmouse1 \"+use\"\n");
	EXPECT_EQ(Console("mapbind"), "Current automap key bindings:\npad_y \"togglemap\"\n");

	// A query echoes the key name as it was typed, whatever its form.
	EXPECT_EQ(Console("bind #57"), "\"#57\" = \"+jump\"\n");
	EXPECT_EQ(Console("bind SPACE"), "\"SPACE\" = \"+jump\"\n");
	EXPECT_EQ(Console("bind b"), "\"b\" = \"\"\n");
	EXPECT_EQ(Console("mapbind #451"), "\"#451\" = \"togglemap\"\n");
}

TEST_F(BindTest, UnbindCommands)
{
	C_DoCommand("bind a bindtest");
	C_DoCommand("doublebind a bindtest");
	C_DoCommand("mapbind a bindtest");

	// Without an argument nothing happens.
	EXPECT_EQ(Console("unbind"), "");
	EXPECT_EQ(Console("undoublebind"), "");
	EXPECT_EQ(Console("unmapbind"), "");
	EXPECT_EQ(Binding(Bindings, KEY_A), "bindtest");

	// Each unbind command empties only its own table.
	C_DoCommand("undoublebind A");
	EXPECT_EQ(Binding(DoubleBindings, KEY_A), "");
	EXPECT_EQ(Binding(Bindings, KEY_A), "bindtest");
	C_DoCommand("unmapbind #30");
	EXPECT_EQ(Binding(AutomapBindings, KEY_A), "");
	C_DoCommand("unbind a");
	EXPECT_EQ(Binding(Bindings, KEY_A), "");
}

TEST_F(BindTest, UnbindallIsUnsafe)
{
	C_DoCommand("bind a bindtest");
	C_DoCommand("doublebind b bindtest");
	C_DoCommand("mapbind e bindtest");

	// In an unsafe context unbindall is refused with a message and the tables keep their keys; in
	// a safe one all three tables are emptied.
	UnsafeExecutionContext = true;
	EXPECT_EQ(Console("unbindall"), "\034GCannot execute unsafe command \034Funbindall\n");
	EXPECT_EQ(Binding(Bindings, KEY_A), "bindtest");
	UnsafeExecutionContext = false;

	C_DoCommand("unbindall");
	EXPECT_EQ(Binding(Bindings, KEY_A), "");
	EXPECT_EQ(Binding(DoubleBindings, KEY_B), "");
	EXPECT_EQ(Binding(AutomapBindings, KEY_E), "");
}

TEST_F(BindTest, DefaultbindTakesOnlyAFreeKeyForAnUnboundCommand)
{
	// Fewer than two arguments only print the usage.
	EXPECT_EQ(Console("defaultbind"), "Usage: defaultbind <key> <command>\n");
	EXPECT_EQ(Console("defaultbind a"), "Usage: defaultbind <key> <command>\n");

	C_DoCommand("defaultbind a +forward");
	EXPECT_EQ(Binding(Bindings, KEY_A), "+forward");
	// A key that is taken keeps its command, and a command already bound to some key, compared
	// without regard to case, gets no second key.
	C_DoCommand("defaultbind a +back");    // the key is taken
	C_DoCommand("defaultbind b +FORWARD"); // the command has a key
	EXPECT_EQ(Binding(Bindings, KEY_A), "+forward");
	EXPECT_EQ(Binding(Bindings, KEY_B), "");
	C_DoCommand("defaultbind b +back");
	EXPECT_EQ(Binding(Bindings, KEY_B), "+back");
}

TEST_F(BindTest, RebindChangesTheKeyThatRanIt)
{
	// rebind only works when a key runs it: it replaces the binding of that key in the table the
	// command came from.
	EXPECT_EQ(Console("rebind bindtest"), "Rebind cannot be used from the console\n");

	Bindings.SetBind(KEY_A, "rebind \"bindtest one\"");
	DoubleBindings.SetBind(KEY_A, "rebind \"bindtest two\"");
	EXPECT_TRUE(Press(KEY_A));
	Release(KEY_A);
	EXPECT_EQ(Binding(Bindings, KEY_A), "bindtest one");

	// Pressed twice quickly: the double-click table's command rebinds in
	// that table.
	Bindings.SetBind(KEY_A, "bindtest");
	// The press at 1000 opens the window and the one at 1100 falls inside it, so the double-click
	// command runs and changes only the double-click table.
	At(1000);
	Press(KEY_A);
	Release(KEY_A);
	At(1100);
	EXPECT_TRUE(Press(KEY_A));
	EXPECT_EQ(Binding(DoubleBindings, KEY_A), "bindtest two");
	EXPECT_EQ(Binding(Bindings, KEY_A), "bindtest");
	Release(KEY_A);
}

//==========================================================================
//
// Key events
//
//==========================================================================

TEST_F(BindTest, PlusCommandsAnswerTheReleaseWithMinus)
{
	// The release runs the same text with the leading "+" turned into "-", with the same arguments
	// and the same key.
	Bindings.SetBind(KEY_SPACE, "+bindtest arg");
	EXPECT_TRUE(Press(KEY_SPACE));
	EXPECT_TRUE(Release(KEY_SPACE));
	ASSERT_EQ(Runs.size(), 2u);
	EXPECT_EQ(Runs[0].Command, "+bindtest arg");
	EXPECT_EQ(Runs[0].Key, KEY_SPACE);
	EXPECT_EQ(Runs[1].Command, "-bindtest arg");
	EXPECT_EQ(Runs[1].Key, KEY_SPACE);
	EXPECT_EQ(Binding(Bindings, KEY_SPACE), "+bindtest arg"); // the table keeps its text

	// A button action is held while its key is.
	Bindings.SetBind(KEY_SPACE, "+attack");
	Press(KEY_SPACE);
	EXPECT_TRUE(Button_Attack.IsDown);
	Release(KEY_SPACE);
	EXPECT_FALSE(Button_Attack.IsDown);
}

TEST_F(BindTest, OtherCommandsRunOnlyOnPress)
{
	// A command without "+" runs only on the press, and the release returns false. Commands split
	// by ";" each run with the key passed to them.
	Bindings.SetBind(KEY_A, "bindtest; bindtest second");
	EXPECT_TRUE(Press(KEY_A));
	EXPECT_FALSE(Release(KEY_A));
	ASSERT_EQ(Runs.size(), 2u);
	EXPECT_EQ(Runs[0].Command, "bindtest");
	EXPECT_EQ(Runs[1].Command, "bindtest second");
	EXPECT_EQ(Runs[1].Key, KEY_A);
}

TEST_F(BindTest, OnlyKeyEventsWithKeyCodesRunCommands)
{
	// Code 0 is bound so that an event folded onto code 0 would show up in Runs.
	Bindings.SetBind(0, "bindtest zero");
	Bindings.SetBind(KEY_A, "bindtest");
	for (int type : { int(EV_None), int(EV_Mouse), int(EV_GUI_Event), int(EV_DeviceChange) })
		EXPECT_FALSE(Key(type, KEY_A)) << type;
	// Codes below 0 or at NUM_KEYS and above run nothing.
	for (int code : { NUM_KEYS, NUM_KEYS + 1, -1, int(INT16_MIN) })
		EXPECT_FALSE(Press(code)) << code;
	EXPECT_FALSE(Press(KEY_B)); // unbound
	EXPECT_TRUE(Runs.empty());
}

TEST_F(BindTest, DoubleClickRunsTheDoubleBindingAndItsRelease)
{
	Bindings.SetBind(KEY_A, "+bindtest normal");
	DoubleBindings.SetBind(KEY_A, "+bindtest double");

	// The press at 570 comes 570 ms after the first one and so is inside the window: the double
	// binding runs and its key carries KEY_DBLCLICKED. The release at 900 is sent to that same
	// double binding. The press at 950 is normal again, because the double click's release ended
	// the window.
	At(0);
	Press(KEY_A);
	At(50);
	Release(KEY_A);
	At(570); // within 571 ms of the first press
	Press(KEY_A);
	At(900);
	Release(KEY_A);
	At(950); // the double click's release ended its window
	Press(KEY_A);
	Release(KEY_A);

	const std::vector<std::pair<std::string, int>> expected = {
		{ "+bindtest normal", KEY_A },
		{ "-bindtest normal", KEY_A },
		{ "+bindtest double", KEY_A | KEY_DBLCLICKED },
		{ "-bindtest double", KEY_A | KEY_DBLCLICKED },
		{ "+bindtest normal", KEY_A },
		{ "-bindtest normal", KEY_A },
	};
	ASSERT_EQ(Runs.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
	{
		EXPECT_EQ(Runs[i].Command, expected[i].first) << i;
		EXPECT_EQ(Runs[i].Key, expected[i].second) << i;
	}
}

TEST_F(BindTest, TheSecondPressDoesNotRenewTheWindow)
{
	Bindings.SetBind(KEY_A, "bindtest normal");
	DoubleBindings.SetBind(KEY_A, "bindtest double");

	// The window runs from the first press until 571. If the press at 100 renewed it, the press at
	// 571 would still count as a double click.
	At(0);
	Press(KEY_A); // window until 571
	At(100);
	Press(KEY_A); // double, window kept
	At(570);
	Press(KEY_A); // still double
	At(571);
	Press(KEY_A); // the window is over
	std::vector<std::string> commands;
	for (const FRun &run : Runs)
		commands.push_back(run.Command);
	EXPECT_EQ(commands, (std::vector<std::string>{ "bindtest normal", "bindtest double", "bindtest double",
						   "bindtest normal" }));

	// The pending double-click release is sent once; a plain command has
	// no release.
	EXPECT_FALSE(Release(KEY_A));
	EXPECT_EQ(Runs.size(), 4u);
}

TEST_F(BindTest, WithoutDoubleBindingAQuickSecondPressRunsTheNormalCommand)
{
	Bindings.SetBind(KEY_A, "+bindtest");
	At(0);
	// With no double binding the press at 10 runs the normal command, and the key is never marked
	// as a double click.
	Press(KEY_A);
	Release(KEY_A);
	At(10);
	Press(KEY_A);
	Release(KEY_A);
	// The automap's call passes no double-click table at all.
	At(20);
	// The press at 20 is never released; the press at 30 runs "+bindtest" once more, and its
	// release sends "-bindtest" once.
	Press(KEY_A, nullptr);
	At(30);
	Press(KEY_A, nullptr);
	Release(KEY_A, nullptr);

	const std::vector<std::string> expected = { "+bindtest", "-bindtest", "+bindtest", "-bindtest", "+bindtest",
		"+bindtest", "-bindtest" };
	ASSERT_EQ(Runs.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
	{
		EXPECT_EQ(Runs[i].Command, expected[i]) << i;
		EXPECT_EQ(Runs[i].Key, KEY_A) << i; // never marked as a double click
	}
}

TEST_F(BindTest, OpenChatLineLetsOnlyTheKeyboardRunCommands)
{
	Bindings.SetBind(KEY_MOUSE1, "+bindtest mouse");
	Bindings.SetBind(KEY_A, "+bindtest key");
	Bindings.SetBind(NUM_KEYS - 1, "bindtest pad");
	// While the chat line is open, mouse buttons and the last code are ignored but keyboard key A
	// runs as usual.
	chatmodeon = 1;
	EXPECT_FALSE(Press(KEY_MOUSE1));
	EXPECT_FALSE(Release(KEY_MOUSE1));
	EXPECT_FALSE(Press(NUM_KEYS - 1));
	EXPECT_TRUE(Press(KEY_A));
	EXPECT_TRUE(Release(KEY_A));
	ASSERT_EQ(Runs.size(), 2u);
	EXPECT_EQ(Runs[0].Command, "+bindtest key");
	EXPECT_EQ(Runs[1].Command, "-bindtest key");

	chatmodeon = 0;
	// Moved well past any double-click window before the mouse press is tried again.
	At(2000);
	EXPECT_TRUE(Press(KEY_MOUSE1));
	EXPECT_EQ(Runs.back().Command, "+bindtest mouse");
}

//==========================================================================
//
// Queries
//
//==========================================================================

TEST_F(BindTest, GetKeysForCommandFindsTheFirstTwo)
{
	int first = -1, second = -1;
	// With no key bound, both outputs are set to 0 and the count is 0.
	EXPECT_EQ(Bindings.GetKeysForCommand("+use", &first, &second), 0);
	EXPECT_EQ(first, 0);
	EXPECT_EQ(second, 0);

	Bindings.SetBind(KEY_E, "+use");
	EXPECT_EQ(Bindings.GetKeysForCommand("+USE", &first, &second), 1);
	EXPECT_EQ(first, KEY_E);
	EXPECT_EQ(second, 0);

	// Matches ignore case and are taken in code order: KEY_E (18), then KEY_B (48), then mouse1
	// (256). Only the first two are reported, and the count is 2 even though three keys match.
	Bindings.SetBind(KEY_MOUSE1, "+Use");
	Bindings.SetBind(KEY_B, "+use");
	EXPECT_EQ(Bindings.GetKeysForCommand("+use", &first, &second), 2);
	EXPECT_EQ(first, KEY_E);
	EXPECT_EQ(second, KEY_B);

	// Unbound keys hold the empty command, which is no command.
	EXPECT_EQ(Bindings.GetKeysForCommand("", &first, &second), 0);
	EXPECT_EQ(first, 0);

	// Every key whose command matches, ignoring case, is unbound.
	Bindings.UnbindACommand("+USE");
	EXPECT_EQ(Bindings.GetKeysForCommand("+use", &first, &second), 0);
}

TEST(NameKeysTest, NamesOneOrTwoKeys)
{
	struct Case
	{
		int First, Second;
		const char *Text;
	};
	const Case cases[] = {
		{ 0, 0, "" },
		{ 57, 0, "space" },
		{ 0, 57, "space" },
		{ 57, 30, "space or a" },
		{ 57, 57, "space" },
		{ 84, 237, "Key_84 or mediaselect" },
		{ 237, 237, "mediaselect" },
		// Codes from scripts outside the table are no key.
		{ 452, 0, "" },
		{ -1, 57, "space" },
		{ 57, 100000, "space" },
		{ INT_MIN, INT_MAX, "" },
	};
	for (const Case &c : cases)
	{
		// The buffer is filled with 'x' first, which shows that C_NameKeys always ends the string.
		// Codes outside the table count as no key, and the same code given twice is named once.
		char text[NAMEKEYS_LENGTH];
		memset(text, 'x', sizeof(text));
		C_NameKeys(text, c.First, c.Second);
		EXPECT_STREQ(text, c.Text) << c.First << " " << c.Second;
	}

	// The longest names fit.
	char text[NAMEKEYS_LENGTH];
	// Two of the longest names, joined by " or ", still fit in NAMEKEYS_LENGTH.
	C_NameKeys(text, 237, 235);
	EXPECT_STREQ(text, "mediaselect or mycomputer");
}

//==========================================================================
//
// Saving and reading
//
//==========================================================================

// The section's entries in order, as "key=value".
std::vector<std::string> SectionOf(FConfigFile &config, const char *section)
{
	std::vector<std::string> entries;
	// A missing section gives an empty list.
	if (!config.SetSection(section))
		return entries;
	const char *key, *value;
	while (config.NextInSection(key, value))
		entries.push_back(std::string(key) + "=" + value);
	return entries;
}

TEST_F(BindTest, ArchiveWritesConfigurationNamesAndReadsThemBack)
{
	// "b=stale" is dropped because b is now unbound, while "Other" is kept because it names no
	// key.
	FConfigFile config;
	config.SetSection("Bindings", true);
	config.SetValueForKey("b", "stale");
	config.SetValueForKey("Other", "kept");

	// The save uses the configuration file's names for some codes: 13 is "Equals", 26
	// "LeftBracket", 27 "RightBracket", 141 "KP-Equals", and unnamed 84 is "Key_84".
	Bindings.SetBind(13, "sizeup");
	Bindings.SetBind(26, "invprev");
	Bindings.SetBind(27, "invnext");
	Bindings.SetBind(KEY_A, "+moveleft");
	Bindings.SetBind(84, "bindtest");
	Bindings.SetBind(141, "sizedown");
	config.SetSection("Bindings");
	Bindings.ArchiveBindings(&config);

	std::vector<std::string> entries = SectionOf(config, "Bindings");
	std::set<std::string> written(entries.begin(), entries.end());
	EXPECT_EQ(written, (std::set<std::string>{ "Other=kept", "Equals=sizeup", "LeftBracket=invprev",
						   "RightBracket=invnext", "a=+moveleft", "Key_84=bindtest", "KP-Equals=sizedown" }));

	// Reading the section back puts every command on its key again.
	C_UnbindAll();
	config.SetSection("Bindings");
	const char *key, *value;
	// DoBind accepts those configuration names, so every key gets its command back.
	while (config.NextInSection(key, value))
		Bindings.DoBind(key, value);
	EXPECT_EQ(Binding(Bindings, 13), "sizeup");
	EXPECT_EQ(Binding(Bindings, 26), "invprev");
	EXPECT_EQ(Binding(Bindings, 27), "invnext");
	EXPECT_EQ(Binding(Bindings, KEY_A), "+moveleft");
	EXPECT_EQ(Binding(Bindings, 84), "bindtest");
	EXPECT_EQ(Binding(Bindings, 141), "sizedown");
	int first, second;
	EXPECT_EQ(Bindings.GetKeysForCommand("kept", &first, &second), 0); // "Other" is no key
}

TEST_F(BindTest, DoBindIgnoresNamesThatAreNoKey)
{
	Bindings.DoBind("nosuchkey", "bindtest");
	Bindings.DoBind("#999", "bindtest");
	// "Key_" plus a number is only accepted for an unnamed code; a trailing letter or a missing
	// number is rejected too.
	Bindings.DoBind("Key_57", "bindtest"); // a named key is never saved so
	Bindings.DoBind("Key_84x", "bindtest");
	Bindings.DoBind("Key_", "bindtest");
	int first, second;
	EXPECT_EQ(Bindings.GetKeysForCommand("bindtest", &first, &second), 0);
	// Configuration names also match without regard to case.
	Bindings.DoBind("leftbracket", "bindtest");
	EXPECT_EQ(Binding(Bindings, 26), "bindtest");
}

TEST_F(BindTest, KeySectionPassLeavesTheTableAsItWas)
{
	FConfigFile config;
	config.SetSection("Bindings", true);
	config.SetValueForKey("a", "+forward"); // from an earlier save
	config.SetValueForKey("e", "old");

	Bindings.SetBind(KEY_A, "+forward");
	Bindings.SetBind(KEY_B, "+FORWARD");
	Bindings.SetBind(KEY_E, "+use");

	// A key section writes the keys of its command into its own section.
	config.SetSection("Mod.Bindings", true);
	// The written entries keep each binding's own case, as in "b=+FORWARD", and a key with another
	// command, e, is not written.
	Bindings.ArchiveBindings(&config, "+forward");
	EXPECT_EQ(SectionOf(config, "Mod.Bindings"), (std::vector<std::string>{ "a=+forward", "b=+FORWARD" }));
	// The keys stay bound meanwhile: a save during play changes nothing.
	int first, second;
	EXPECT_EQ(Bindings.GetKeysForCommand("+forward", &first, &second), 2);
	EXPECT_EQ(Binding(Bindings, KEY_A), "+forward");

	// The full pass neither writes them nor removes them.
	config.SetSection("Bindings");
	// The entry "a=+forward" left from the earlier save stays untouched, b is not added, and e's
	// stale value is replaced by "+use".
	Bindings.ArchiveBindings(&config);
	EXPECT_EQ(SectionOf(config, "Bindings"), (std::vector<std::string>{ "a=+forward", "e=+use" }));
	EXPECT_EQ(Binding(Bindings, KEY_B), "+FORWARD");

	// The next full pass writes them again.
	config.SetSection("Bindings");
	Bindings.ArchiveBindings(&config);
	std::vector<std::string> entries = SectionOf(config, "Bindings");
	EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
		(std::set<std::string>{ "a=+forward", "b=+FORWARD", "e=+use" }));
}

TEST_F(BindTest, AKeyBoundAnewAfterAKeySectionPassIsSavedAsUsual)
{
	FConfigFile config;
	Bindings.SetBind(KEY_A, "+forward");
	Bindings.SetBind(KEY_B, "+forward");
	config.SetSection("Mod.Bindings", true);
	// After the first key section claimed a and b, the second one finds no keys left to write.
	Bindings.ArchiveBindings(&config, "+forward");
	// A second key section does not take keys the first one wrote.
	config.SetSection("Other.Bindings", true);
	Bindings.ArchiveBindings(&config, "+forward");
	EXPECT_TRUE(SectionOf(config, "Other.Bindings").empty());

	// Binding or unbinding a key again makes the full pass handle it as usual: a is written with
	// its new command, and the stale b entry is removed.
	C_DoCommand("bind a +back");
	C_DoCommand("unbind b");
	config.SetSection("Bindings", true);
	config.SetValueForKey("b", "stale");
	Bindings.ArchiveBindings(&config);
	EXPECT_EQ(SectionOf(config, "Bindings"), (std::vector<std::string>{ "a=+back" }));
}

//==========================================================================
//
// DEFBINDS
//
//==========================================================================

TEST_F(BindTest, DefbindsLumpsBindInLoadOrder)
{
	// A line may start with bind, doublebind or mapbind, in any case, or with just a key name,
	// which binds in the main table. An unknown key name binds code 0, while "#" numbers that are
	// out of range or do not fit bind nothing. For a key bound twice, the later line wins, and the
	// second lump wins over the first.
	LoadDefbinds({
		"bind space \"+jump\"\n"
		"doublebind space \"+use\"\n"
		"mapbind mouse1 \"togglemap\"\n"
		"e \"+use\"\n"
		"LeftBracket invprev\n"
		"KP-Equals sizeup\n"
		"#84 \"unnamed\"\n"
		"#452 \"never\"\n"
		"#-1 \"never\"\n"
		"#99999999999 \"never\"\n"
		"nosuchkey \"code zero\"\n"
		"a first\n"
		"a second\n",
		"BIND #57 \"+attack\"\n"
		"mapbind #256 \"+am_zoomin\"\n",
	});
	C_BindDefaults();

	EXPECT_EQ(Binding(Bindings, KEY_SPACE), "+attack");
	EXPECT_EQ(Binding(DoubleBindings, KEY_SPACE), "+use");
	EXPECT_EQ(Binding(AutomapBindings, KEY_MOUSE1), "+am_zoomin");
	EXPECT_EQ(Binding(Bindings, KEY_E), "+use");
	EXPECT_EQ(Binding(Bindings, 26), "invprev");
	EXPECT_EQ(Binding(Bindings, 141), "sizeup");
	EXPECT_EQ(Binding(Bindings, 84), "unnamed");
	EXPECT_EQ(Binding(Bindings, 0), "code zero");
	EXPECT_EQ(Binding(Bindings, KEY_A), "second");
	int first, second;
	EXPECT_EQ(Bindings.GetKeysForCommand("never", &first, &second), 0);
	EXPECT_EQ(AutomapBindings.GetKeysForCommand("never", &first, &second), 0);
}

TEST_F(BindTest, DefbindsCodesZeroAndUnreadableBindNoKey)
{
	// "#0" and the unreadable "#abc" both land on code 0, so the later line wins.
	LoadDefbinds({ "#0 zero\n#abc letters\n" });
	C_BindDefaults();
	EXPECT_EQ(Binding(Bindings, 0), "letters");
}

TEST_F(BindTest, SetDefaultBindingsEmptiesTheTablesFirst)
{
	LoadDefbinds({ "bind space \"+jump\"\n" });
	Bindings.SetBind(KEY_A, "mine");
	DoubleBindings.SetBind(KEY_A, "mine");
	AutomapBindings.SetBind(KEY_A, "mine");

	// binddefaults adds the defaults without emptying anything first, so "mine" stays;
	// C_SetDefaultBindings first empties all three tables.
	C_DoCommand("binddefaults");
	EXPECT_EQ(Binding(Bindings, KEY_A), "mine");
	EXPECT_EQ(Binding(Bindings, KEY_SPACE), "+jump");

	C_SetDefaultBindings();
	EXPECT_EQ(Binding(Bindings, KEY_A), "");
	EXPECT_EQ(Binding(DoubleBindings, KEY_A), "");
	EXPECT_EQ(Binding(AutomapBindings, KEY_A), "");
	EXPECT_EQ(Binding(Bindings, KEY_SPACE), "+jump");
}

TEST_F(BindTest, DefbindsStatementWithoutCommandIsAScriptError)
{
	// "bind e" has no command string. The script error names the lump, and the line before it has
	// already been applied.
	LoadDefbinds({ "bind space \"+jump\"\nbind e\n" });
	std::string error = ErrorOf([] { C_BindDefaults(); });
	EXPECT_NE(error.find("Missing string (unexpected end of file)."), std::string::npos) << error;
	EXPECT_NE(error.find("DEFBINDS"), std::string::npos) << error;
	EXPECT_EQ(Binding(Bindings, KEY_SPACE), "+jump");
}

} // namespace
