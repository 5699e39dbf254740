// Game controllers through SDL's virtual joysticks: the devices start-up
// opens, their axis records and settings, the game axes they drive and the
// key events their axes and hats post.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "objects/dargs.h"
#include "platform/d_eventqueue.h"
#include "platform/i_joystick.h"
#include "platform/m_config.h"
#include "support/temp_dir.h"

EXTERN_CVAR(Bool, use_joystick)

namespace
{

// Empties the engine's event ring by moving eventtail up to eventhead, and returns the events in
// the order they were posted. The mask wraps the index, so when MAXEVENTS is a power of two a tail
// at MAXEVENTS - 1 moves to 0.
std::vector<event_t> IJoystickDrain()
{
	std::vector<event_t> out;
	for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1))
		out.push_back(events[eventtail]);
	return out;
}

// Keeps only each event's type and data1, the key code, so a frame's output can be compared
// against a short list of pairs.
std::vector<std::pair<int, int>> Keys(const std::vector<event_t> &events)
{
	std::vector<std::pair<int, int>> out;
	for (const event_t &ev : events)
		out.emplace_back(int(ev.type), int(ev.data1));
	return out;
}

// A virtual device the test moves; the engine opens its own handle to it.
struct VirtualPad
{
	// Device index returned by SDL_JoystickAttachVirtual; it stays -1 until the pad is attached.
	int Index = -1;
	// The test's own handle, which the SDL calls need to set the virtual axes and hats.
	SDL_Joystick *Handle = nullptr;
};

class JoystickTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
		// Points the -config argument at joy.ini in the temporary directory, so any config object
		// made in a test reads and saves there; TearDown restores the saved arguments.
		SavedArgs = Args;
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = Dir.File("joy.ini");
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
		use_joystick = true;
		IJoystickDrain();
	}

	void TearDown() override
	{
		// The engine's devices are shut down first, then the test's handles and the virtual
		// devices go, and finally the subsystem init from SetUp is balanced.
		I_ShutdownJoysticks();
		for (VirtualPad &pad : Pads)
		{
			SDL_JoystickClose(pad.Handle);
			SDL_JoystickDetachVirtual(pad.Index);
		}
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
		// Only LoadConfig creates GameConfig; when it did not run, this deletes a null pointer,
		// which does nothing.
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
		use_joystick = false;
		IJoystickDrain();
	}

	// Attaches a pad before start-up, which opens every device present.
	VirtualPad &Attach(int axes, int hats, int buttons = 4)
	{
		VirtualPad pad;
		// SDL takes axes, buttons and hats in that order, unlike this helper's parameters, and
		// returns -1 on failure.
		pad.Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
		EXPECT_GE(pad.Index, 0) << SDL_GetError();
		pad.Handle = SDL_JoystickOpen(pad.Index);
		EXPECT_NE(pad.Handle, nullptr) << SDL_GetError();
		Pads.push_back(pad);
		// The reference points into Pads, so it stays valid only until a later Attach grows the
		// vector.
		return Pads.back();
	}

	static IJoystickConfig *Device(const VirtualPad &pad)
	{
		TArray<IJoystickConfig *> sticks;
		I_GetJoysticks(sticks);
		// Engine records are matched by "JS:" plus the device index; the result is nullptr when
		// the engine lists no such device, as before start-up.
		std::string id = "JS:" + std::to_string(pad.Index);
		for (unsigned i = 0; i < sticks.Size(); ++i)
			if (id == sticks[i]->GetIdentifier().GetChars())
				return sticks[i];
		return nullptr;
	}

	static void SetAxis(const VirtualPad &pad, int axis, int16_t value)
	{
		// A failed ASSERT here only leaves this helper, and the test goes on.
		ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad.Handle, axis, value), 0) << SDL_GetError();
	}

	static void SetHat(const VirtualPad &pad, int hat, uint8_t value)
	{
		ASSERT_EQ(SDL_JoystickSetVirtualHat(pad.Handle, hat, value), 0) << SDL_GetError();
	}

	// What a frame would do: SDL takes in the new state, then the engine reads it.
	static std::vector<std::pair<int, int>> Frame()
	{
		// SDL applies virtual state only on an update, so without this call I_ProcessJoysticks
		// would read the previous values.
		SDL_JoystickUpdate();
		I_ProcessJoysticks();
		return Keys(IJoystickDrain());
	}

	static std::vector<float> Axes()
	{
		float axes[NUM_JOYAXIS];
		I_GetAxes(axes);
		return std::vector<float>(axes, axes + NUM_JOYAXIS);
	}

	void LoadConfig(const std::string &text)
	{
		// The file must exist before the config object is built, because the object reads it
		// through the -config argument.
		Dir.Write("joy.ini", text);
		GameConfig = new FGameConfigFile;
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
	std::vector<VirtualPad> Pads;
};

} // namespace

TEST_F(JoystickTest, StartUpOpensEveryDeviceWithDefaultRecords)
{
	VirtualPad &pad = Attach(6, 1);
	I_StartupJoysticks();
	EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), "1");

	IJoystickConfig *joy = Device(pad);
	ASSERT_NE(joy, nullptr);
	// Six axes plus an x record and a y record for the one hat: 6 + 2 = 8.
	ASSERT_EQ(joy->GetNumAxes(), 8);
	const char *names[] = {"Axis 1", "Axis 2", "Axis 3", "Axis 4", "Axis 5", "Axis 6", "Hat 1 (x)", "Hat 1 (y)"};
	const EJoyAxis maps[] = {JOYAXIS_Side, JOYAXIS_Forward, JOYAXIS_Pitch, JOYAXIS_Yaw,
	                         JOYAXIS_Up, JOYAXIS_None, JOYAXIS_None, JOYAXIS_None};
	for (int i = 0; i < 8; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_STREQ(joy->GetAxisName(i), names[i]);
		EXPECT_EQ(joy->GetAxisMap(i), maps[i]);
		// 0.000001 is the default dead zone and also the lowest value, as DeadZones shows.
		EXPECT_EQ(joy->GetAxisDeadZone(i), 0.000001f);
		EXPECT_EQ(joy->GetAxisScale(i), 1.f);
		EXPECT_TRUE(joy->IsAxisDeadZoneDefault(i) && joy->IsAxisMapDefault(i) && joy->IsAxisScaleDefault(i));
	}
	EXPECT_EQ(joy->GetSensitivity(), 1.f);
	EXPECT_EQ(joy->GetIdentifier(), FString("JS:") + std::to_string(pad.Index).c_str());
	EXPECT_FALSE(joy->GetName().IsEmpty());
	EXPECT_EQ(I_UpdateDeviceList(), nullptr);
}

TEST_F(JoystickTest, WithoutTheJoystickSubsystemThereAreNoDevices)
{
	Attach(2, 0);
	// Never started: every call sees an empty list.
	TArray<IJoystickConfig *> sticks;
	// The stale entry shows that the list is cleared rather than appended to.
	sticks.Push(nullptr);
	I_GetJoysticks(sticks);
	EXPECT_EQ(sticks.Size(), 0u);
	SetAxis(Pads.back(), 0, 32767);
	EXPECT_TRUE(Frame().empty());
	EXPECT_EQ(Axes(), std::vector<float>(NUM_JOYAXIS, 0.f));
}

TEST_F(JoystickTest, GameAxesSubtractTheMappedValues)
{
	VirtualPad &pad = Attach(6, 1);
	I_StartupJoysticks();
	// Loading the settings resets the values: fetch the device first.
	IJoystickConfig *joy = Device(pad);
	SetAxis(pad, 1, -32767); // stick fully forward
	SetAxis(pad, 3, 16384);
	Frame();

	std::vector<float> axes = Axes();
	EXPECT_EQ(axes[JOYAXIS_Forward], 1.f);
	// Axis 1 at -32767 reads as -1, and Forward gets its negation, 1. Axis 3 at 16384 reads about
	// 0.50002; the dead zone rescales it as (v - 0.000001) / (1 - 0.000001), and Yaw gets minus
	// that.
	EXPECT_EQ(axes[JOYAXIS_Yaw], -float(16384 / 32767.0 - 0.000001f) / (1 - 0.000001f));
	EXPECT_EQ(axes[JOYAXIS_Side], 0.f);

	joy->SetSensitivity(2.f);
	joy->SetAxisScale(1, 0.5f);
	// The game axis is value times scale times sensitivity, negated. With scale 0.5, -1 × 0.5 × 2
	// = -1, which gives 1. With scale -3, -1 × -3 × 2 = 6, which gives -6.
	EXPECT_EQ(Axes()[JOYAXIS_Forward], 1.f);
	joy->SetAxisScale(1, -3.f);
	EXPECT_EQ(Axes()[JOYAXIS_Forward], -6.f);

	// A hat's records carry +1 right and -1 up once mapped.
	joy->SetAxisMap(6, JOYAXIS_Side);
	joy->SetAxisMap(7, JOYAXIS_Up);
	// Right-up reads as x +1 and y -1, so with sensitivity 2, Side becomes -2 and Up becomes 2.
	SetHat(pad, 0, SDL_HAT_RIGHTUP);
	Frame();
	axes = Axes();
	EXPECT_EQ(axes[JOYAXIS_Side], -2.f);
	EXPECT_EQ(axes[JOYAXIS_Up], 2.f);

	use_joystick = false;
	EXPECT_EQ(Axes(), std::vector<float>(NUM_JOYAXIS, 0.f));
}

TEST_F(JoystickTest, DeadZones)
{
	VirtualPad &pad = Attach(2, 0);
	I_StartupJoysticks();
	IJoystickConfig *joy = Device(pad);

	joy->SetAxisDeadZone(0, 0.2f);
	SetAxis(pad, 0, int16_t(std::lround(0.6 * 32767)));
	Frame();
	// (0.6 - 0.2) / (1 - 0.2) = 0.5 past the dead zone, negated to -0.5.
	EXPECT_NEAR(Axes()[JOYAXIS_Side], -0.5f, 1e-5);

	joy->SetAxisDeadZone(0, 5.f);
	// Set values are clamped to between 0.000001 and 1, and the lower bound counts as the default.
	EXPECT_EQ(joy->GetAxisDeadZone(0), 1.f);
	joy->SetAxisDeadZone(0, -1.f);
	EXPECT_EQ(joy->GetAxisDeadZone(0), 0.000001f);
	EXPECT_TRUE(joy->IsAxisDeadZoneDefault(0));

	// A dead zone of 1 covers everything, even the fullest deflection,
	// rather than dividing by zero.
	SetAxis(pad, 0, 0);
	// Releases the key that the 0.6 deflection pressed, so the empty frames below test only the
	// dead zone.
	Frame();
	joy->SetAxisDeadZone(0, 1.f);
	joy->SetAxisDeadZone(1, 1.f);
	// Both extremes are tried, since -32768 reaches one step past -32767.
	for (int16_t raw : {int16_t(32767), int16_t(-32768)})
	{
		SetAxis(pad, 0, raw);
		SetAxis(pad, 1, raw);
		EXPECT_TRUE(Frame().empty());
		std::vector<float> axes = Axes();
		EXPECT_EQ(axes[JOYAXIS_Side], 0.f);
		EXPECT_EQ(axes[JOYAXIS_Forward], 0.f);
	}
}

TEST_F(JoystickTest, ASingleAxisPostsItsOwnButtons)
{
	VirtualPad &pad = Attach(1, 0);
	I_StartupJoysticks();
	using K = std::vector<std::pair<int, int>>;
	SetAxis(pad, 0, 32767);
	// Axis 0 posts 412 for plus and 413 for minus. Going from plus to minus releases the old code
	// before pressing the new one.
	EXPECT_EQ(Frame(), (K{{EV_KeyDown, 412}}));
	EXPECT_TRUE(Frame().empty()) << "only changes post";
	SetAxis(pad, 0, -32767);
	EXPECT_EQ(Frame(), (K{{EV_KeyUp, 412}, {EV_KeyDown, 413}}));
	SetAxis(pad, 0, 0);
	EXPECT_EQ(Frame(), (K{{EV_KeyUp, 413}}));
}

TEST_F(JoystickTest, TheFirstTwoAxesActAsADirectionPad)
{
	VirtualPad &pad = Attach(8, 0);
	I_StartupJoysticks();
	using K = std::vector<std::pair<int, int>>;
	SetAxis(pad, 0, 32767);
	EXPECT_EQ(Frame(), (K{{EV_KeyDown, 412}}));
	SetAxis(pad, 0, 0);
	SetAxis(pad, 1, -32767);
	EXPECT_EQ(Frame(), (K{{EV_KeyUp, 412}, {EV_KeyDown, 415}}));
	SetAxis(pad, 1, 0);
	EXPECT_EQ(Frame(), (K{{EV_KeyUp, 415}}));

	// Axes 2 to 7 each post a plus and a minus code of their own.
	SetAxis(pad, 2, 32767);
	SetAxis(pad, 7, -32767);
	// Axes 2 to 7 take two codes each, starting at 416. Plus is 416 + 2 × (axis - 2) and minus is
	// one more, so axis 7 minus is 416 + 10 + 1 = 427.
	EXPECT_EQ(Frame(), (K{{EV_KeyDown, 416}, {EV_KeyDown, 427}}));
}

TEST_F(JoystickTest, HatsPostFourCodesForTheFirstFourHats)
{
	VirtualPad &pad = Attach(8, 5);
	I_StartupJoysticks();
	using K = std::vector<std::pair<int, int>>;
	SetHat(pad, 0, SDL_HAT_UP);
	SetHat(pad, 3, SDL_HAT_LEFT);
	SetHat(pad, 4, SDL_HAT_DOWN);
	// Each of the first four hats owns codes 392 + 4 × hat + direction, with up 0, right 1, down 2
	// and left 3. Hat 3 left is 392 + 12 + 3 = 407, and hat 4 posts nothing.
	EXPECT_EQ(Frame(), (K{{EV_KeyDown, 392}, {EV_KeyDown, 407}}));
	SetHat(pad, 0, SDL_HAT_RIGHTDOWN);
	// Right-down releases up (392) and presses right (393) and down (394).
	EXPECT_EQ(Frame(), (K{{EV_KeyUp, 392}, {EV_KeyDown, 393}, {EV_KeyDown, 394}}));
}

TEST_F(JoystickTest, SettingsAreSavedWhereTheyDifferAndLoadBack)
{
	VirtualPad &pad = Attach(6, 1);
	// A device's settings live in the section "Joy:" plus its identifier.
	std::string section = "Joy:JS:" + std::to_string(pad.Index);
	LoadConfig("[" + section + "]\nAxis7map=9\n");
	I_StartupJoysticks();

	// Start-up read Axis7map=9, which is out of range, so record 7 keeps none.
	IJoystickConfig *joy = Device(pad);
	ASSERT_NE(joy, nullptr);
	EXPECT_EQ(joy->GetAxisMap(7), JOYAXIS_None) << "a map outside 0 to 4 loads as none";
	// Loading again rebuilds the records rather than adding to them.
	joy = Device(pad);
	EXPECT_EQ(joy->GetNumAxes(), 8);
	EXPECT_STREQ(joy->GetAxisName(7), "Hat 1 (y)");
	EXPECT_STREQ(joy->GetAxisName(8), "");

	joy->SetSensitivity(1.5f);
	joy->SetAxisDeadZone(2, 0.25f);
	joy->SetAxisScale(4, -2.f);
	joy->SetAxisMap(6, JOYAXIS_Yaw);
	// Only values that differ from the defaults are written. Record 7's rejected map equals the
	// default, so it is not saved.
	I_ShutdownJoysticks(); // saves

	std::vector<std::pair<std::string, std::string>> saved;
	ASSERT_TRUE(GameConfig->SetSection(section.c_str()));
	const char *key;
	const char *value;
	while (GameConfig->NextInSection(key, value))
		saved.emplace_back(key, value);
	// The entries follow the sensitivity and then the axis numbers, and JOYAXIS_Yaw is stored as
	// 0.
	EXPECT_EQ(saved, (std::vector<std::pair<std::string, std::string>>{
		{"Sensitivity", "1.5"}, {"Axis2deadzone", "0.25"}, {"Axis4scale", "-2"}, {"Axis6map", "0"}}));

	// SDL counts init calls: this one is paired with the quit at the end of the test, and SetUp's
	// with TearDown's.
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
	I_StartupJoysticks();
	joy = Device(pad);
	ASSERT_NE(joy, nullptr);
	EXPECT_EQ(joy->GetSensitivity(), 1.5f);
	EXPECT_EQ(joy->GetAxisDeadZone(2), 0.25f);
	EXPECT_EQ(joy->GetAxisScale(4), -2.f);
	EXPECT_EQ(joy->GetAxisMap(6), JOYAXIS_Yaw);
	SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
