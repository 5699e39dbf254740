/*
 * Tests the console's button table and how each FButtonStatus tracks keys. A button records up to
 * MAX_KEYS held key codes and stays IsDown while any of them is held. It also keeps WentDown and
 * WentUp edges, which only ResetTriggers or ResetButtonTriggers clear. Tests press and release
 * keys directly, or run console commands and read back the bytes those commands queue on the local
 * net stream. Buttons are globals, so the fixture resets every button in ActionMaps and restores
 * lookspring and the net stream after each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/superfasthash.h"
#include "network/d_net.h"
#include "support/console_state.h"

EXTERN_CVAR(Bool, lookspring)

namespace
{

// Copies every slot, empty zero slots included, so a comparison checks which slot each key landed
// in and not just which keys are held.
std::vector<uint16_t> Held(const FButtonStatus &button)
{
	return std::vector<uint16_t>(button.HeldKeys, button.HeldKeys + FButtonStatus::MAX_KEYS);
}

// Returns everything queued on the local stream since the last Net_ResetLocalStream, as a vector
// that EXPECT_EQ can compare.
std::vector<uint8_t> NetBytes()
{
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

class ButtonTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		gamestate = FullConsole;
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		// A key left held in one test would otherwise show the button as down in the next.
		for (const FActionMap &map : ActionMaps)
			map.Button->Reset();
		// One test turns lookspring off; the others expect it on when -mlook runs.
		lookspring = true;
		Net_ResetLocalStream();
		gamestate = Startup;
	}
};

// Each entry's key must equal MakeKey of its name, and keys must rise strictly, which also rules
// out two entries sharing a name. The set check proves that no two entries share one button.
TEST_F(ButtonTest, TableIsSortedByTheKeysOfItsNames)
{
	std::set<FButtonStatus *> buttons;
	for (int i = 0; i < NUM_ACTIONS; i++)
	{
		const FActionMap &map = ActionMaps[i];
		EXPECT_EQ(map.Key, MakeKey(map.Name)) << map.Name;
		if (i > 0)
		{
			EXPECT_LT(ActionMaps[i - 1].Key, map.Key) << map.Name;
		}
		EXPECT_EQ(FindButton(MakeKey(map.Name)), map.Button) << map.Name;
		buttons.insert(map.Button);
	}
	EXPECT_EQ(buttons.size(), size_t(NUM_ACTIONS));
	// Lookups succeed whatever the case of the name: ATTACK and am_zoomout both find their
	// buttons.
	EXPECT_EQ(FindButton(MakeKey("ATTACK")), &Button_Attack);
	EXPECT_EQ(FindButton(MakeKey("am_zoomout")), &Button_AM_ZoomOut);
	// A zero key and an unknown name both give null rather than a neighbouring entry.
	EXPECT_EQ(FindButton(0), nullptr);
	EXPECT_EQ(FindButton(MakeKey("nosuchaction")), nullptr);
}

TEST_F(ButtonTest, TwoKeysHoldOneButton)
{
	FButtonStatus &b = Button_Forward;
	// Only the press that takes the button from up to down returns true. A second key just fills
	// the next free slot.
	EXPECT_TRUE(b.PressKey(17));
	EXPECT_FALSE(b.PressKey(72));
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 17, 72, 0, 0, 0, 0 }));

	b.ResetTriggers();
	// Releasing one of two keys keeps the button down and returns false, yet WentUp is still set.
	EXPECT_FALSE(b.ReleaseKey(17));
	EXPECT_TRUE(b.IsDown);
	EXPECT_TRUE(b.WentUp);

	b.ResetTriggers();
	// The last release returns true and clears IsDown. WentDown stays false because ResetTriggers
	// cleared it after the presses.
	EXPECT_TRUE(b.ReleaseKey(72));
	EXPECT_FALSE(b.IsDown);
	EXPECT_TRUE(b.WentUp);
	EXPECT_FALSE(b.WentDown);
	EXPECT_EQ(Held(b), std::vector<uint16_t>(6, 0));
}

TEST_F(ButtonTest, SameKeyTwiceAndUnknownReleaseChangeNothing)
{
	FButtonStatus &b = Button_Use;
	EXPECT_TRUE(b.PressKey(5));
	b.ResetTriggers();
	// A key that is already held is not stored twice and does not raise WentDown again.
	EXPECT_FALSE(b.PressKey(5));
	EXPECT_FALSE(b.WentDown);
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 5, 0, 0, 0, 0, 0 }));

	// Releasing a key that is not held leaves IsDown and WentUp untouched.
	EXPECT_FALSE(b.ReleaseKey(6));
	EXPECT_FALSE(b.WentUp);
	EXPECT_TRUE(b.IsDown);
}

TEST_F(ButtonTest, SeventhKeyIsRefused)
{
	FButtonStatus &b = Button_Jump;
	for (int key = 1; key <= 6; key++)
		b.PressKey(key);
	// The refusal is printed on standard output, captured here so the exact message can be
	// checked.
	testing::internal::CaptureStdout();
	EXPECT_FALSE(b.PressKey(7));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "More than 6 keys pressed for a single action!\n");
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 1, 2, 3, 4, 5, 6 }));

	// A freed slot is taken again, the lowest first.
	b.ReleaseKey(3);
	// Key 3 sat in the third slot, so key 7 fills that gap between 2 and 4 instead of being
	// refused.
	b.PressKey(7);
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 1, 2, 7, 4, 5, 6 }));
}

TEST_F(ButtonTest, ConsolePressUsesTheMarker)
{
	FButtonStatus &b = Button_Attack;
	b.PressKey(9);
	// Key code 0 stands for the console. It is stored as the 0xFFFF marker and replaces key 9
	// rather than sitting beside it.
	b.PressKey(0);
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 0xFFFF, 0, 0, 0, 0, 0 }));
	// A key joins the console's hold.
	b.PressKey(9);
	// Once the console holds the button, a key goes into the next slot after the marker.
	EXPECT_EQ(Held(b), (std::vector<uint16_t>{ 0xFFFF, 9, 0, 0, 0, 0 }));
	// A console release clears every slot at once, the marker and key 9 alike, and reports the
	// button going up.
	EXPECT_TRUE(b.ReleaseKey(0));
	EXPECT_EQ(Held(b), std::vector<uint16_t>(6, 0));
	EXPECT_FALSE(b.IsDown);
	// A second console release finds nothing held and returns false; WentUp from the first release
	// stays set.
	EXPECT_FALSE(b.ReleaseKey(0));
	EXPECT_TRUE(b.WentUp);
}

// Key codes are reduced to 15 bits; the top bit alone means the console.
TEST_F(ButtonTest, KeyCodesKeepFifteenBits)
{
	FButtonStatus &b = Button_Speed;
	// 0x8000 | 12 is stored as 12, so a release of plain 12 matches it.
	b.PressKey(0x8000 | 12);
	EXPECT_EQ(b.HeldKeys[0], 12);
	EXPECT_TRUE(b.ReleaseKey(12));
	// 0x8000 alone reduces to 0, the console's code, so it is stored as the marker.
	b.PressKey(0x8000);
	EXPECT_EQ(b.HeldKeys[0], 0xFFFF);
}

TEST_F(ButtonTest, ResetKeepsTheLookButtonsHeld)
{
	Button_Forward.PressKey(17);
	Button_Mlook.PressKey(200);
	Button_Klook.PressKey(0);
	// ResetButtonStates clears Forward completely. Mlook and Klook stay down with their keys kept,
	// and only their WentDown edges are cleared.
	ResetButtonStates();

	EXPECT_FALSE(Button_Forward.IsDown);
	EXPECT_EQ(Held(Button_Forward), std::vector<uint16_t>(6, 0));
	EXPECT_FALSE(Button_Forward.WentDown);
	EXPECT_TRUE(Button_Mlook.IsDown);
	EXPECT_EQ(Button_Mlook.HeldKeys[0], 200);
	EXPECT_FALSE(Button_Mlook.WentDown);
	EXPECT_TRUE(Button_Klook.IsDown);
	EXPECT_FALSE(Button_Klook.WentDown);

	// After a press and a release both edges are set; ResetButtonTriggers clears both.
	Button_Forward.PressKey(17);
	Button_Forward.ReleaseKey(17);
	ResetButtonTriggers();
	EXPECT_FALSE(Button_Forward.WentDown);
	EXPECT_FALSE(Button_Forward.WentUp);
}

TEST_F(ButtonTest, MouseLookReleaseCentresTheView)
{
	// Queued even when the button was not held.
	C_DoCommand("-mlook", 5);
	// This single release queues one byte by itself.
	EXPECT_EQ(NetBytes(), std::vector<uint8_t>{ 36 });

	C_DoCommand("+mlook", 5);
	C_DoCommand("-mlook", 5);
	EXPECT_EQ(NetBytes(), (std::vector<uint8_t>{ 36, 36 }));

	// Other buttons and a released lookspring queue nothing.
	C_DoCommand("-klook");
	// With lookspring off, -mlook queues nothing, just as -klook above queued nothing.
	lookspring = false;
	C_DoCommand("-mlook");
	EXPECT_EQ(NetBytes(), (std::vector<uint8_t>{ 36, 36 }));
}

} // namespace
