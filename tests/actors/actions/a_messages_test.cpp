// Text from state code: console lines for the local view or everyone, and
// centre messages for the player who views the actor.

#include <cstdio>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "core/numconv.h"
#include "statusbar/sbar.h"
#include "support/attack_fixture.h"
#include "support/read_stream.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, con_midtime)

namespace
{

// Centre messages are attached to the status bar under this id, and both Shown and TearDown detach
// them by it.
const uint32_t CNTR = MakeMessageId('C', 'N', 'T', 'R');

// Fixture that gives state code somewhere to print to: a console, a temporary log file, a test
// framebuffer, a status bar and a replacement small font. Player 0's camera is a viewer pawn, and
// TearDown undoes all of this.
class MessageTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		C_InitConsole(640, 200, false);
		// A_Log output is written here, and Logged reads it back.
		Logfile = tmpfile();
		screen = &framebuffer;
		statusbar = new DBaseStatusBar(0, 320, 200);
		StatusBar = statusbar;
		// Kept so TearDown can put the global font back; messages in these tests are expected to
		// use &font.
		SavedSmallFont = SmallFont;
		SmallFont = &font;
		consoleplayer = 0;
		// The viewer is player 0's camera, so in these tests "the local view" means this actor.
		Viewer = MakePlayer(0, Pawn, "viewer");
		players[0].camera = Viewer;
	}
	void TearDown() override
	{
		// Any centre message a test left on the bar is detached and destroyed before the bar
		// itself is destroyed.
		if (DHUDMessage *msg = statusbar->DetachMessage(CNTR))
			msg->Destroy();
		SmallFont = SavedSmallFont;
		statusbar->Destroy();
		StatusBar = nullptr;
		screen = nullptr;
		fclose(Logfile);
		Logfile = nullptr;
		C_DeinitConsole();
		players[0].camera = nullptr;
		AttackTest::TearDown();
	}
	std::string Logged()
	{
		// Flushed first so buffered console output reaches the file before it is read.
		fflush(Logfile);
		return ReadAll(Logfile);
	}
	void Say(const char *name, AActor *self, std::vector<VMValue> args)
	{
		Caller.CallMethod("AActor", name, self, args, {VMValue(0), VMValue(0), VMValue(0)});
	}
	// The centre message shown, taken off the bar; null when none.
	DHUDMessage *Shown() { return statusbar->DetachMessage(CNTR); }

	TestFrameBuffer framebuffer;
	DBaseStatusBar *statusbar = nullptr;
	FFont font;
	FFont *SavedSmallFont = nullptr;
	AActor *Viewer = nullptr;
};

TEST_F(MessageTest, LogLinesForTheLocalViewOrEveryone)
{
	GStrings.SetString("LOGGED", "from the table\\tescaped");
	Say("A_Log", Self, {VMValue("plain")});
	Say("A_Log", Self, {VMValue("$LOGGED")});
	Say("A_Log", Self, {VMValue("only here"), VMValue(1)}); // not the local view
	Say("A_Log", Viewer, {VMValue("local"), VMValue(1)});
	Say("A_LogInt", Self, {VMValue(-42)});
	Say("A_LogInt", Self, {VMValue(7), VMValue(1)});
	Say("A_LogFloat", Self, {VMValue(0.1)});
	Say("A_LogFloat", Viewer, {VMValue(2.5), VMValue(1)});
	// "only here" and 7 are missing because flag 1 limits output to the local view and Self is not
	// the camera. "$LOGGED" is looked up in GStrings, and its \t escape becomes a real tab.
	EXPECT_EQ(Logged(), "plain\nfrom the table\tescaped\nlocal\n-42\n0.1\n2.5\n");
}

TEST_F(MessageTest, PrintOnlyForTheViewOfTheActorOrItsTarget)
{
	Say("A_Print", Viewer, {VMValue("to the viewer")});
	DHUDMessage *msg = Shown();
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "to the viewer");
	EXPECT_EQ(msg->Font, &font);
	// The default hold is con_midtime seconds at 35 tics each, truncated.
	EXPECT_EQ(msg->HoldTics, TruncToInt32(double(float(con_midtime)) * 35));
	msg->Destroy();

	// Another actor: only when its target is the view.
	Say("A_Print", Self, {VMValue("nobody")});
	EXPECT_EQ(Shown(), nullptr);
	Self->target = Viewer;
	Say("A_Print", Self, {VMValue("by the target\\n"), VMValue(7.5), NameCell(FName("NoSuchFont"))});
	msg = Shown();
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "by the target\n");
	// 7.5 s at 35 tics per second is 262.5, which truncates to 262.
	EXPECT_EQ(msg->HoldTics, 262);      // 7.5 s, for this message only
	EXPECT_EQ(msg->Font, &font);         // an unknown font: the small one
	EXPECT_NE(float(con_midtime), 7.5f); // restored
	msg->Destroy();

	// A destroyed target is cleared and nothing prints.
	AActor *gone = MakeActor(Thing, "gone");
	Self->target = gone;
	gone->Destroy();
	Say("A_Print", Self, {VMValue("never")});
	EXPECT_EQ(Shown(), nullptr);
	// ForceGet reads the field without the destroyed-object check, which shows the action really
	// cleared it.
	EXPECT_EQ(Self->target.ForceGet(), nullptr);
}

TEST_F(MessageTest, PrintBoldIsForEveryone)
{
	GStrings.SetString("BOLDTEXT", "loud");
	Say("A_PrintBold", Self, {VMValue("$BOLDTEXT"), VMValue(2.)});
	DHUDMessage *msg = Shown();
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "loud");
	// 2 seconds at 35 tics per second is 70 tics.
	EXPECT_EQ(msg->HoldTics, 70);
	EXPECT_EQ(msg->TextColor, PrintColors[6]);
	msg->Destroy();
}

class MugShotBar : public DBaseStatusBar
{
public:
	bool SetMugShotState(const char *state_name, bool wait_till_done, bool reset) override
	{
		// Each request is recorded as one string, so the test compares exact names and flags.
		States.push_back(std::string(state_name) + (wait_till_done ? " wait" : "") + (reset ? " reset" : ""));
		return true;
	}
	std::vector<std::string> States;
};

TEST_F(MessageTest, MugShotStateOnlyForTheLocalView)
{
	auto *bar = new MugShotBar;
	StatusBar = bar;
	// Self is not the camera, so "grin" must not reach the bar.
	Caller.CallMethod("AActor", "A_SetMugshotState", Self, {VMValue("grin")}, {});
	Caller.CallMethod("AActor", "A_SetMugshotState", Viewer, {VMValue("ouch")}, {});
	// The fixture's own bar is put back before this one is destroyed, so TearDown still cleans up
	// the right object.
	StatusBar = statusbar;
	EXPECT_EQ(bar->States, std::vector<std::string>{"ouch"});
	bar->Destroy();
}

} // namespace
