// The chat line: opening it, typing, pasting and macros, the "say" net
// command with its substitutions, and the drawing of the line and of the
// scoreboard.

#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "gamecmds_testing.h"
#include "gameflow/hu_scores.h"
#include "menu/menu.h"
#include "platform/d_event.h"
#include "platform/i_system.h"
#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"
#include "video/v_video.h"

// Declares the chat and text-scale variables so the tests can set them and TearDown can put them
// back to the values the other tests expect.
EXTERN_CVAR(Bool, chat_self)
EXTERN_CVAR(Bool, chat_substitution)
EXTERN_CVAR(Int, con_scaletext)

namespace
{

using CtChatBytes8 = std::vector<uint8_t>;

// Every character 8 pixels wide; the cursor is '#'.
class CtChatFFixedFont : public FFont
{
public:
	// With every glyph 8 wide, drawn x positions are plain multiples of 8: the prompt "Say: " is 5
	// glyphs, so the text after it starts at 40. The '#' cursor shows up at the end of the drawn
	// text.
	CtChatFFixedFont() { Cursor = '#'; }
	int GetCharWidth(int) const override { return 8; }
};

// Builds a GUI event for CT_Responder rather than the console's responder. The data fields are
// narrowed to int16_t and the subtype to uint8_t, so larger values wrap.
event_t ChatGuiEvent(int subtype, int data1, int data2 = 0, int data3 = 0)
{
	event_t ev = {};
	ev.type = EV_GUI_Event;
	ev.subtype = uint8_t(subtype);
	ev.data1 = int16_t(data1);
	ev.data2 = int16_t(data2);
	ev.data3 = int16_t(data3);
	return ev;
}

// Returns whether the chat line took the key. Modifiers such as GKM_CTRL travel in data3.
bool Key(int key, int modifiers = 0)
{
	event_t ev = ChatGuiEvent(EV_GUI_KeyDown, key, 0, modifiers);
	return CT_Responder(&ev);
}

// An Alt character carries 1 in data2 and GKM_ALT in data3. AltDigitSendsItsMacro relies on this
// to send macros.
bool Char(int c, bool alt = false)
{
	event_t ev = ChatGuiEvent(EV_GUI_Char, c, alt ? 1 : 0, alt ? GKM_ALT : 0);
	return CT_Responder(&ev);
}

void Type(const std::string &text)
{
	// Each character must be taken by the chat line, even once the line is full.
	for (char c : text)
		EXPECT_TRUE(Char(c));
}

// The "say" command written: code 12, flags, text.
CtChatBytes8 Said(int flags, const std::string &text)
{
	// The flags bit 1 marks a team message (messagemode2, say_team) and bit 2 an action ("/me").
	// Sent relies on this layout: two bytes before the text and one after it.
	return NetCommand(12).Byte(flags).String(text);
}

class ChatTest : public GameCommandTest
{
protected:
	// CT_Init clears any chat left open. The clipboard is emptied so one test's paste cannot reach
	// another.
	void SetUp() override
	{
		GameCommandTest::SetUp();
		gamestate = FullConsole;
		CT_Init();
		I_PutInClipboard("");
	}
	void TearDown() override
	{
		// Own state is restored before GameCommandTest::TearDown runs. The screen is destroyed
		// only if a derived fixture made one.
		CT_Init();
		SetBool(chat_self, true);
		SetBool(chat_substitution, false);
		menuactive = 0;
		if (screen != nullptr)
		{
			screen->Destroy();
			screen = nullptr;
		}
		SmallFont = nullptr;
		Button_ShowScores.Reset();
		SB_ForceActive = false;
		multiplayer = false;
		SetInt(con_scaletext, 1);
		uiscale.ResetToDefault();
		viewactive = false;
		viewheight = 0;
		gST_Y = 0;
		GameCommandTest::TearDown();
	}

	// What the open chat line sends on Enter.
	CtChatBytes8 Enter()
	{
		// Resetting the stream first makes NetBytes return only what this Return sent. The line
		// must be closed afterwards.
		Net_ResetLocalStream();
		EXPECT_TRUE(Key(GK_RETURN));
		EXPECT_EQ(chatmodeon, 0);
		return NetBytes();
	}

	void Open(int mode = 1)
	{
		// Mode 1 runs messagemode and any other mode runs messagemode2. A failed ASSERT_EQ only
		// leaves this helper, not the test.
		RunCmd(mode == 1 ? "messagemode" : "messagemode2");
		ASSERT_EQ(chatmodeon, mode);
	}
};

//==========================================================================
//
// Variables and opening
//
//==========================================================================

TEST_F(ChatTest, VariablesAndMacroDefaults)
{
	struct Macro
	{
		const char *name;
		const char *text;
	};
	const Macro macros[] = {
		{ "chatmacro1", "I'm ready to kick butt!" }, { "chatmacro2", "I'm OK." },
		{ "chatmacro3", "I'm not looking too good!" }, { "chatmacro4", "Help!" }, { "chatmacro5", "You suck!" },
		{ "chatmacro6", "Next time, scumbag..." }, { "chatmacro7", "Come here!" },
		{ "chatmacro8", "I'll take care of it." }, { "chatmacro9", "Yes" }, { "chatmacro0", "No" },
	};
	for (const Macro &m : macros)
	{
		FBaseCVar *var = FindCVar(m.name);
		ASSERT_NE(var, nullptr) << m.name;
		EXPECT_EQ(var->GetRealType(), CVT_String);
		EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, m.text);
		// Each macro is archived but neither global nor server info.
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL | CVF_SERVERINFO), uint32_t(CVF_ARCHIVE)) << m.name;
	}
	EXPECT_TRUE(chat_self.GetDefault());
	// chat_self is archived and global, while chat_substitution is only archived.
	EXPECT_EQ(chat_self.GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL));
	EXPECT_FALSE(chat_substitution.GetDefault());
	EXPECT_EQ(chat_substitution.GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE));
}

TEST_F(ChatTest, MessagemodeOpensTheLineAndHidesTheConsole)
{
	gamestate = InLevel;
	// The lowered console must be raised when the chat line opens.
	ConsoleState = CON_LOWERED;
	Open(1);
	EXPECT_EQ(ConsoleState, CON_RAISED);
	Type("old");
	Key(GK_ESCAPE);

	// Opening again starts with an empty text.
	Open(2);
	// "old" was dropped by Escape, and Enter on an empty line writes no command.
	EXPECT_EQ(Enter(), CtChatBytes8());
}

TEST_F(ChatTest, MessagemodeRefusals)
{
	menuactive = 1;
	// While a menu is active, messagemode opens nothing and prints nothing.
	EXPECT_EQ(RunCmd("messagemode"), "");
	EXPECT_EQ(chatmodeon, 0);
	menuactive = 0;

	// Alone, only with chat_self.
	SetBool(chat_self, false);
	// Outside a net game, with chat_self off, the line stays closed. Setting netgame lets it open.
	RunCmd("messagemode2");
	EXPECT_EQ(chatmodeon, 0);
	netgame = true;
	Open(2);
}

//==========================================================================
//
// Input
//
//==========================================================================

TEST_F(ChatTest, OnlyGuiEventsWhileOpen)
{
	// While closed, the chat line takes no events.
	EXPECT_FALSE(Char('a'));
	EXPECT_FALSE(Key(GK_RETURN));
	Open();
	// While open, it also ignores non-GUI key events, key-ups, and key-downs of plain characters
	// or arrows. Text arrives only as EV_GUI_Char.
	event_t keydown = {};
	keydown.type = EV_KeyDown;
	keydown.data1 = 'a';
	EXPECT_FALSE(CT_Responder(&keydown));
	event_t up = ChatGuiEvent(EV_GUI_KeyUp, 'A');
	EXPECT_FALSE(CT_Responder(&up));
	EXPECT_FALSE(Key('A'));
	EXPECT_FALSE(Key(GK_LEFT));
	EXPECT_EQ(Enter(), CtChatBytes8());
}

TEST_F(ChatTest, TypingBackspaceEnterAndEscape)
{
	Open();
	Type("hellp");
	// A key-down and a key-repeat of backspace each remove one character. "hellp" becomes "hell"
	// and then "hel", and the next typing completes "hello there".
	EXPECT_TRUE(Key('\b'));
	event_t repeat = ChatGuiEvent(EV_GUI_KeyRepeat, '\b');
	EXPECT_TRUE(CT_Responder(&repeat));
	Type("lo there");
	EXPECT_EQ(Enter(), Said(0, "hello there"));

	Open(2);
	Type("team");
	EXPECT_EQ(Enter(), Said(1, "team"));

	// After Escape the line is closed and nothing was written.
	Net_ResetLocalStream();
	Open();
	Type("never mind");
	EXPECT_TRUE(Key(GK_ESCAPE));
	EXPECT_EQ(chatmodeon, 0);
	EXPECT_TRUE(NetBytes().empty());

	// Backspace on an empty line does nothing.
	Open();
	EXPECT_TRUE(Key('\b'));
	Type("x");
	EXPECT_EQ(Enter(), Said(0, "x"));
}

TEST_F(ChatTest, At126CharactersFurtherTypingIsIgnored)
{
	Open();
	std::string typed;
	// All 130 characters are taken. Only the first 126, a through z repeated, reach the command.
	for (int i = 0; i < 130; i++)
	{
		char c = char('a' + i % 26);
		EXPECT_TRUE(Char(c)) << i;
		typed += c;
	}
	EXPECT_EQ(Enter(), Said(0, typed.substr(0, 126)));
}

TEST_F(ChatTest, CopyAndPaste)
{
	Open();
	Type("copy me");
	// Ctrl+C copies the whole line and is taken.
	EXPECT_TRUE(Key('C', GKM_CTRL));
	EXPECT_EQ(std::string(I_GetFromClipboard(false).GetChars()), "copy me");
	// C without Ctrl is only a key.
	EXPECT_FALSE(Key('C'));

	// Pasting stops at the first line end or backspace and is not taken.
	I_PutInClipboard(" and\nmore");
	// Both Ctrl+V and the middle button paste while reporting the event as not taken. "
	// and\nmore", "!\rgone" and "?\bgone" add " and", "!" and "?".
	EXPECT_FALSE(Key('V', GKM_CTRL));
	I_PutInClipboard("!\rgone");
	event_t middle = ChatGuiEvent(EV_GUI_MButtonDown, 0);
	EXPECT_FALSE(CT_Responder(&middle));
	I_PutInClipboard("?\bgone");
	EXPECT_FALSE(Key('V', GKM_CTRL));
	EXPECT_EQ(Enter(), Said(0, "copy me and!?"));

	// Pasting fills the line up to its 126 characters.
	Open();
	// Of the 200 pasted characters, only 126 fit.
	I_PutInClipboard(std::string(200, 'p').c_str());
	EXPECT_FALSE(Key('V', GKM_CTRL));
	EXPECT_EQ(Enter(), Said(0, std::string(126, 'p')));
}

TEST_F(ChatTest, AltDigitSendsItsMacro)
{
	Open();
	Type("typed");
	// Alt+3 sends chatmacro3 at once and closes the line. "typed" is discarded.
	EXPECT_TRUE(Char('3', true));
	EXPECT_EQ(chatmodeon, 0);
	EXPECT_EQ(NetBytes(), Said(0, "I'm not looking too good!"));

	Net_ResetLocalStream();
	Open(2);
	// A macro from messagemode2 carries the team flag.
	EXPECT_TRUE(Char('0', true));
	EXPECT_EQ(NetBytes(), Said(1, "No"));

	// Alt with anything but a digit types it.
	Open();
	EXPECT_TRUE(Char('x', true));
	EXPECT_EQ(Enter(), Said(0, "x"));
}

//==========================================================================
//
// Sending
//
//==========================================================================

TEST_F(ChatTest, SendMessage)
{
	// A null or empty text writes no command.
	CT_SendMessage(nullptr, 0);
	CT_SendMessage("", 0);
	EXPECT_TRUE(NetBytes().empty());

	struct Case
	{
		const char *text;
		int flags;
		CtChatBytes8 bytes;
	};
	// A leading "/me", in either case, is cut off and adds flag 2 to the given flags, even with no
	// space after it. "/m" is not a match, so its text is sent as typed.
	const Case cases[] = {
		{ "/me waves", 0, Said(2, " waves") },
		{ "/ME waves", 1, Said(3, " waves") },
		{ "/mewaves", 0, Said(2, "waves") },
		{ "/m waves", 0, Said(0, "/m waves") },
		{ "hello", 1, Said(1, "hello") },
	};
	for (const Case &c : cases)
	{
		Net_ResetLocalStream();
		CT_SendMessage(c.text, c.flags);
		EXPECT_EQ(NetBytes(), c.bytes) << c.text;
	}
}

TEST_F(ChatTest, SayCommands)
{
	// Without an argument each command prints its usage. Only the first argument is said, so
	// quotes are needed to keep words together.
	EXPECT_EQ(RunCmd("say"), "Usage: say <message>\n");
	EXPECT_EQ(RunCmd("say_team"), "Usage: say_team <message>\n");
	EXPECT_TRUE(NetBytes().empty());
	RunCmd("say a b");
	EXPECT_EQ(NetBytes(), Said(0, "a"));
	Net_ResetLocalStream();
	RunCmd("say_team \"two words\"");
	EXPECT_EQ(NetBytes(), Said(1, "two words"));
}

class ChatSubstitutionTest : public ChatTest
{
protected:
	void SetUp() override
	{
		ChatTest::SetUp();
		SetBool(chat_substitution, true);
		// The spawned player has 87 health, which $health reports.
		Pawn = SpawnPlayer();
		players[0].health = 87;
	}

	std::string Sent(const char *text)
	{
		Net_ResetLocalStream();
		CT_SendMessage(text, 0);
		CtChatBytes8 bytes = NetBytes();
		EXPECT_GE(bytes.size(), 3u);
		// Cuts off the command byte, the flags byte and the trailing byte, leaving the substituted
		// text.
		return std::string(bytes.begin() + 2, bytes.end() - 1);
	}

	APlayerPawn *Pawn = nullptr;
};

TEST_F(ChatSubstitutionTest, DollarWords)
{
	// The pistol has 50 clips and 8 shells, and the armor is 42. With both ammo types, $ammocount
	// gives "50/8" and $ammo "TestClip/TestShell".
	ATestPistol *pistol = Give<ATestPistol>(Pawn, 1, 1);
	pistol->Ammo1 = Give<ATestClip>(Pawn, 50, 200);
	pistol->Ammo2 = Give<ATestShell>(Pawn, 8, 50);
	Give<ABasicArmor>(Pawn, 42, 200);
	players[0].ReadyWeapon = pistol;

	struct Case
	{
		const char *text;
		const char *sent;
	};
	// Keywords match in any case. "$$" gives "$", so "$$$health" becomes "$" followed by 87, and a
	// lone or numeric dollar stays.
	const Case cases[] = {
		{ "hp $health", "hp 87" },
		{ "$HEALTH!", "87!" },
		{ "$weapon with $ammocount of $ammo, armor $armor", "TestPistol with 50/8 of TestClip/TestShell, armor 42" },
		{ "$$", "$" },
		{ "cost $$5", "cost $5" },
		{ "$5 and $", "$5 and $" },
		{ "$$$health", "$87" },
		// Words that are no keywords stay, whatever their length.
		{ "$heath", "$heath" },
		{ "$healthy", "$healthy" },
		{ "$abcdef $xyzab", "$abcdef $xyzab" },
		{ "no dollar", "no dollar" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Sent(c.text), c.sent) << c.text;

	// Off, the text goes unchanged.
	SetBool(chat_substitution, false);
	EXPECT_EQ(Sent("hp $health $$"), "hp $health $$");
}

TEST_F(ChatSubstitutionTest, MissingWeaponAmmoAndArmor)
{
	const char *text = "$weapon|$ammo|$ammocount|$armor";
	// With no ready weapon, the four words give their fallbacks: "no weapon", "no ammo", 0 and 0.
	EXPECT_EQ(Sent(text), "no weapon|no ammo|0|0");

	ATestPistol *pistol = Give<ATestPistol>(Pawn, 1, 1);
	players[0].ReadyWeapon = pistol;
	EXPECT_EQ(Sent(text), "TestPistol|no ammo|0|0");

	pistol->Ammo2 = Give<ATestShell>(Pawn, 8, 50);
	// With only a second ammo type, $ammo still reads "no ammo", but $ammocount shows "0/8".
	EXPECT_EQ(Sent(text), "TestPistol|no ammo|0/8|0");

	ATestClip *clip = Give<ATestClip>(Pawn, 50, 200);
	pistol->Ammo1 = clip;
	pistol->Ammo2 = nullptr;
	EXPECT_EQ(Sent(text), "TestPistol|TestClip|50|0");

	// Items being destroyed count as absent.
	clip->Destroy();
	EXPECT_EQ(Sent(text), "TestPistol|no ammo|0|0");
	pistol->Destroy();
	EXPECT_EQ(Sent(text), "no weapon|no ammo|0|0");
}

//==========================================================================
//
// Drawing
//
//==========================================================================

class ChatDrawTest : public ChatTest
{
protected:
	void SetUp() override
	{
		ChatTest::SetUp();
		// The 640x400 screen with clean factors 2 and a status bar top of 368 gives the base lines
		// checked below. BorderTopRefresh is expected to take PageCount, 3.
		screen = new TestFrameBuffer(640, 400);
		static_cast<TestFrameBuffer *>(screen)->PageCount = 3;
		SmallFont = &Font;
		CleanXfac = 2;
		CleanYfac = 2;
		gST_Y = 368;
		BorderTopRefresh = 0;
	}
	void TearDown() override
	{
		CleanXfac = CleanYfac = 1;
		BorderTopRefresh = 0;
		ChatTest::TearDown();
	}

	// The two text calls of the chat line.
	const TArray<FDrawCall> &Draw()
	{
		// Clearing first leaves only this frame's calls. The returned array belongs to the screen
		// and changes on the next Draw.
		screen->ClearDrawCalls();
		CT_Drawer();
		return screen->DrawCalls;
	}

	CtChatFFixedFont Font;
};

TEST_F(ChatDrawTest, ClosedDrawsNothing)
{
	EXPECT_EQ(Draw().Size(), 0u);
	// A closed line leaves BorderTopRefresh untouched.
	EXPECT_EQ(BorderTopRefresh, 0);
}

TEST_F(ChatDrawTest, PromptAndTextWithCleanScaling)
{
	// The interface scale 0 asks for the clean scaling.
	SetInt(uiscale, 0);
	Open();
	Type("hi");
	const TArray<FDrawCall> &calls = Draw();
	ASSERT_EQ(calls.Size(), 2u);

	// Clean scaling: the offset -10 scaled by CleanYfac, x by CleanXfac.
	EXPECT_EQ(calls[0].Kind, DRAWCALL_Text);
	EXPECT_EQ(calls[0].Font, &Font);
	EXPECT_EQ(calls[0].Color, 3);
	EXPECT_EQ(calls[0].X, 0);
	// The -10 offset is scaled by CleanYfac 2, giving 400 - 20. Prompt and text use colours 3 and
	// 2.
	EXPECT_EQ(calls[0].Y, 400 - 20);
	EXPECT_STREQ(calls[0].Text.GetChars(), "Say: ");
	EXPECT_EQ(calls[0].TagValue(DTA_CleanNoMove), 1);

	EXPECT_EQ(calls[1].Color, 2);
	// Five prompt glyphs of 8 pixels, times CleanXfac 2, give 80.
	EXPECT_EQ(calls[1].X, 5 * 8 * 2);
	EXPECT_EQ(calls[1].Y, 400 - 20);
	EXPECT_STREQ(calls[1].Text.GetChars(), "hi#");
	EXPECT_EQ(calls[1].TagValue(DTA_CleanNoMove), 1);
	EXPECT_EQ(BorderTopRefresh, 3);

	// The cursor is only there while drawing.
	EXPECT_EQ(Enter(), Said(0, "hi"));
}

TEST_F(ChatDrawTest, BaseLineInALevel)
{
	SetInt(con_scaletext, 1);
	SetInt(uiscale, 1);
	Open();
	struct Case
	{
		bool active;
		int height;
		double y;
	};
	// Above the status bar unless the 3D view fills the screen and is shown.
	const Case cases[] = {
		{ true, 400, 400 - 10 },
		{ true, 368, 368 - 10 },
		{ false, 400, 368 - 30 },
	};
	// Only an active view of the full 400 lines puts the line at 390. An active view of 368 lines
	// gives 358, and an inactive view 338.
	gamestate = InLevel;
	for (const Case &c : cases)
	{
		viewactive = c.active;
		viewheight = c.height;
		const TArray<FDrawCall> &calls = Draw();
		ASSERT_EQ(calls.Size(), 2u);
		EXPECT_EQ(calls[0].Y, c.y) << c.active << " " << c.height;
		EXPECT_EQ(calls[0].TagValue(DTA_CleanNoMove, -1), 0);
		// Unscaled, the text starts after 5 glyphs of 8 pixels.
		EXPECT_EQ(calls[1].X, 40);
	}
}

TEST_F(ChatDrawTest, LargerScalesDrawInAVirtualScreen)
{
	// Scale 2 draws in a 320x200 virtual screen, half of 640x400. The line sits at 368 / 2 - 30 =
	// 154 and carries no clean-scaling tag.
	SetInt(con_scaletext, 2);
	Open();
	gamestate = InLevel;
	viewactive = false;
	const TArray<FDrawCall> &calls = Draw();
	ASSERT_EQ(calls.Size(), 2u);
	for (const FDrawCall &call : calls)
	{
		EXPECT_EQ(call.Y, 368 / 2 - 30);
		EXPECT_EQ(call.TagValue(DTA_VirtualWidth), 320);
		EXPECT_EQ(call.TagValue(DTA_VirtualHeight), 200);
		EXPECT_EQ(call.TagValue(DTA_KeepRatio), 1);
		EXPECT_FALSE(call.HasTag(DTA_CleanNoMove));
	}
	EXPECT_EQ(calls[1].X, 40);
}

TEST_F(ChatDrawTest, LongTextShowsItsEnd)
{
	SetInt(con_scaletext, 1);
	SetInt(uiscale, 1);
	Open();
	std::string typed;
	for (int i = 0; i < 100; i++)
		typed += char('a' + i % 26);
	Type(typed);

	// Prompt 40 and two cursor widths 16: the characters from the end are
	// counted while the width stays below 640, so 73 are shown.
	const TArray<FDrawCall> &calls = Draw();
	ASSERT_EQ(calls.Size(), 2u);
	// The first 27 characters are cut. The drawn text is the last 73 followed by the cursor.
	EXPECT_EQ(std::string(calls[1].Text.GetChars()), typed.substr(100 - 73) + "#");
}

// The board is drawn for the console player: its row, the viewed one, is
// the only dimmed rectangle of a frame.
int ChatBoardsDrawn(const TArray<FDrawCall> &calls)
{
	int boards = 0;
	for (const FDrawCall &call : calls)
		boards += call.Kind == DRAWCALL_Dim;
	return boards;
}

TEST_F(ChatDrawTest, ScoreboardWhenItIsDue)
{
	SpawnPlayer();
	multiplayer = true;
	gamestate = InLevel;
	// Multiplayer in a level alone shows no board.
	EXPECT_EQ(ChatBoardsDrawn(Draw()), 0);

	Button_ShowScores.IsDown = true;
	// Holding the scores button shows the board, with exactly one text call reading "Hero".
	EXPECT_EQ(ChatBoardsDrawn(Draw()), 1);
	// The viewed row is the console player's.
	int rows = 0;
	for (const FDrawCall &call : screen->DrawCalls)
		rows += call.Kind == DRAWCALL_Text && call.Text.Compare("Hero") == 0;
	EXPECT_EQ(rows, 1);
	// The intermission hides the board even with the button held.
	gamestate = Intermission;
	EXPECT_EQ(ChatBoardsDrawn(Draw()), 0);
	gamestate = InLevel;
	Button_ShowScores.IsDown = false;

	// A camera with zero health brings the board up without the button.
	players[0].camera->health = 0;
	EXPECT_EQ(ChatBoardsDrawn(Draw()), 1);
	players[0].camera->health = 100;

	// With SB_ForceActive set and the line open, the two chat text calls come before the board.
	SB_ForceActive = true;
	Open();
	const TArray<FDrawCall> &calls = Draw();
	// The chat line first, then the board.
	ASSERT_GT(calls.Size(), 2u);
	EXPECT_EQ(calls[0].Kind, DRAWCALL_Text);
	EXPECT_EQ(calls[1].Kind, DRAWCALL_Text);
	EXPECT_EQ(ChatBoardsDrawn(calls), 1);

	// Without a camera there is no scoreboard.
	players[0].camera = nullptr;
	EXPECT_EQ(ChatBoardsDrawn(Draw()), 0);
}

} // namespace
