// Controller settings in "Joy:" sections, and the helpers that turn
// controller state into key events.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "console/joystickconfig.h"
#include "objects/dargs.h"
#include "platform/d_eventqueue.h"
#include "platform/m_config.h"
#include "support/temp_dir.h"
#include "support/console_state.h"

namespace
{

// Three axes with the defaults sensitivity 1, dead zone 0.1, scale 1 and
// maps yaw, pitch, forward.
class FFakeJoystick : public IJoystickConfig
{
public:
	// This count sizes all three arrays and is what GetNumAxes reports, so the loader only
	// considers keys Axis0 to Axis2.
	static constexpr int Axes = 3;

	FString GetName() override { return "Fake pad"; }
	float GetSensitivity() override { return Sensitivity; }
	void SetSensitivity(float scale) override { Sensitivity = scale; }
	int GetNumAxes() override { return Axes; }
	float GetAxisDeadZone(int axis) override { return DeadZone[axis]; }
	EJoyAxis GetAxisMap(int axis) override { return Map[axis]; }
	const char *GetAxisName(int) override { return "axis"; }
	float GetAxisScale(int axis) override { return Scale[axis]; }
	void SetAxisDeadZone(int axis, float zone) override { DeadZone[axis] = zone; }
	void SetAxisMap(int axis, EJoyAxis gameaxis) override { Map[axis] = gameaxis; }
	void SetAxisScale(int axis, float scale) override { Scale[axis] = scale; }
	// Save decides which keys to write by asking these predicates, so the exact float comparison
	// against 1 also decides what reaches the file.
	bool IsSensitivityDefault() override { return Sensitivity == 1.f; }
	bool IsAxisDeadZoneDefault(int axis) override { return DeadZone[axis] == 0.1f; }
	bool IsAxisMapDefault(int axis) override { return Map[axis] == DefaultMap(axis); }
	bool IsAxisScaleDefault(int axis) override { return Scale[axis] == 1.f; }
	// Defaulted counts the calls, so tests can tell that the loader reset the controller exactly
	// once before reading the section.
	void SetDefaultConfig() override
	{
		Defaulted++;
		Sensitivity = 1.f;
		for (int i = 0; i < Axes; i++)
		{
			DeadZone[i] = 0.1f;
			Scale[i] = 1.f;
			Map[i] = DefaultMap(i);
		}
	}
	FString GetIdentifier() override { return "fake:1234"; }

	// Axis i maps to enum value i, so the defaults are enum values 0, 1 and 2, which the class
	// comment names yaw, pitch and forward.
	static EJoyAxis DefaultMap(int axis) { return EJoyAxis(axis); }

	// The starting values differ from every default (5, 0.5, 3, Up), so any field a test reads as
	// its default proves SetDefaultConfig ran.
	float Sensitivity = 5.f;
	float DeadZone[Axes] = {0.5f, 0.5f, 0.5f};
	float Scale[Axes] = {3.f, 3.f, 3.f};
	EJoyAxis Map[Axes] = {JOYAXIS_Up, JOYAXIS_Up, JOYAXIS_Up};
	int Defaulted = 0;
};

using JoystickconfigEntries = std::vector<std::pair<std::string, std::string>>;

// SetUp replaces the global Args with a command line carrying -config and the path of joy.ini in
// the temporary directory. LoadConfig writes that file before constructing the global GameConfig.
class JoystickConfigTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		// Restored in TearDown so later tests see the command line they started with.
		SavedArgs = Args;
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = Dir.File("joy.ini");
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
	}
	void TearDown() override
	{
		// GameConfig is global, so it is deleted and nulled here. Otherwise the next test would
		// find a pointer to a freed object.
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
	}

	// Each call allocates a new GameConfig, so any loop that calls this deletes and nulls the
	// previous one first.
	void LoadConfig(const std::string &text)
	{
		Dir.Write("joy.ini", text);
		GameConfig = new FGameConfigFile;
	}

	// Returns the key/value pairs of one section in file order, or an empty list when the section
	// is absent. Comparing against it checks both the contents and the order of what was saved.
	static JoystickconfigEntries Section(const char *name)
	{
		JoystickconfigEntries out;
		if (!GameConfig->SetSection(name))
			return out;
		const char *key;
		const char *value;
		while (GameConfig->NextInSection(key, value))
			out.emplace_back(key, value);
		return out;
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

} // namespace

TEST_F(JoystickConfigTest, LoadAppliesDefaultsThenTheSection)
{
	// Axis0map=7 is past the last game axis and Axis1map=-1 is negative, so both become None.
	// Axis2map=4 gives Up. Axis9map names an axis the controller lacks and changes nothing.
	// Axis1deadzone is absent, so it keeps the 0.1 default, which shows the defaults were applied
	// before the section.
	LoadConfig("[Joy:fake:1234]\nSensitivity=2.5\nAxis0deadzone=0.25\nAxis1scale=-1.5\nAxis2map=4\n"
	           "Axis0map=7\nAxis1map=-1\nAxis9map=1\n");
	FFakeJoystick joy;
	EXPECT_TRUE(M_LoadJoystickConfig(&joy));
	EXPECT_EQ(joy.Defaulted, 1);
	EXPECT_FLOAT_EQ(joy.Sensitivity, 2.5f);
	EXPECT_FLOAT_EQ(joy.DeadZone[0], 0.25f);
	EXPECT_FLOAT_EQ(joy.DeadZone[1], 0.1f);
	EXPECT_FLOAT_EQ(joy.Scale[1], -1.5f);
	EXPECT_EQ(joy.Map[0], JOYAXIS_None) << "7 is no axis";
	EXPECT_EQ(joy.Map[1], JOYAXIS_None);
	EXPECT_EQ(joy.Map[2], JOYAXIS_Up);
}

TEST_F(JoystickConfigTest, MapValuesOutsideTheAxesBecomeNone)
{
	struct Case
	{
		const char *text;
		EJoyAxis expected;
	};
	// 5 is one past Side, the last accepted value. 4294967296 is 2^32 and -4294967295 is -(2^32 -
	// 1), which would become 0 and 1 if cut to 32 bits, so expecting None shows the whole value is
	// range-checked. Text with no number reads as 0, which is Yaw.
	const Case cases[] = {
		{"0", JOYAXIS_Yaw}, {"3", JOYAXIS_Side}, {"5", JOYAXIS_None}, {"-2", JOYAXIS_None},
		{"4294967296", JOYAXIS_None}, {"-4294967295", JOYAXIS_None}, {"abc", JOYAXIS_Yaw},
	};
	for (const Case &c : cases)
	{
		LoadConfig(std::string("[Joy:fake:1234]\nAxis2map=") + c.text + "\n");
		FFakeJoystick joy;
		M_LoadJoystickConfig(&joy);
		EXPECT_EQ(joy.Map[2], c.expected) << c.text;
		delete GameConfig;
		GameConfig = nullptr;
	}
}

// A hand-edited number that is no finite float leaves the default; the
// largest floats and text without a number (0) are still taken.
TEST_F(JoystickConfigTest, ValuesThatAreNoFiniteFloatAreIgnored)
{
	struct Case
	{
		const char *text;
		bool taken;
		float expected;
	};
	// 1e40 and -1e39 are finite doubles but lie beyond the float range, which ends near 3.4028e38,
	// so they are refused. 3.4e38 still fits and is kept.
	const Case cases[] = {
		{"nan", false, 0}, {"-NAN", false, 0}, {"inf", false, 0}, {"-infinity", false, 0}, {"1e40", false, 0},
		{"-1e39", false, 0}, {"1e999", false, 0}, {"3.4e38", true, 3.4e38f}, {"-3.4e38", true, -3.4e38f},
		{"abc", true, 0.f}, {"0.5", true, 0.5f},
	};
	for (const Case &c : cases)
	{
		LoadConfig(std::string("[Joy:fake:1234]\nSensitivity=") + c.text + "\nAxis1deadzone=" + c.text +
		           "\nAxis2scale=" + c.text + "\n");
		FFakeJoystick joy;
		// The section exists, so the load reports success even when every value in it is refused.
		EXPECT_TRUE(M_LoadJoystickConfig(&joy));
		// A refused value leaves the default set by SetDefaultConfig, not the fake's starting
		// value of 5.
		EXPECT_EQ(joy.Sensitivity, c.taken ? c.expected : 1.f) << c.text;
		EXPECT_EQ(joy.DeadZone[1], c.taken ? c.expected : 0.1f) << c.text;
		EXPECT_EQ(joy.Scale[2], c.taken ? c.expected : 1.f) << c.text;
		delete GameConfig;
		GameConfig = nullptr;
	}
}

TEST_F(JoystickConfigTest, LoadWithoutASectionLeavesTheDefaults)
{
	// The section belongs to another identifier, so the load fails. Defaults are still applied
	// once, which replaces the starting sensitivity of 5 with 1.
	LoadConfig("[Joy:other]\nSensitivity=3\n");
	FFakeJoystick joy;
	EXPECT_FALSE(M_LoadJoystickConfig(&joy));
	EXPECT_EQ(joy.Defaulted, 1);
	EXPECT_FLOAT_EQ(joy.Sensitivity, 1.f);
}

TEST_F(JoystickConfigTest, SaveWritesOnlyWhatDiffersFromTheDefaults)
{
	// Stale=1 is missing from the expected output, so saving clears the section before writing to
	// it.
	LoadConfig("[Joy:fake:1234]\nStale=1\n");
	FFakeJoystick joy;
	joy.SetDefaultConfig();
	joy.Sensitivity = 0.75f;
	joy.DeadZone[1] = 0.3f;
	joy.Scale[1] = 2.f;
	joy.Map[1] = JOYAXIS_None;
	joy.Map[2] = JOYAXIS_Side;
	M_SaveJoystickConfig(&joy);
	// Axis 0 is all defaults and writes nothing. The other keys come as Sensitivity, then per axis
	// deadzone, scale and map. None is written as -1 and Side as 3.
	EXPECT_EQ(Section("Joy:fake:1234"), (JoystickconfigEntries{{"Sensitivity", "0.75"}, {"Axis1deadzone", "0.3"},
	                                        {"Axis1scale", "2"}, {"Axis1map", "-1"}, {"Axis2map", "3"}}));

	// What was saved reads back the same.
	FFakeJoystick again;
	EXPECT_TRUE(M_LoadJoystickConfig(&again));
	EXPECT_FLOAT_EQ(again.Sensitivity, 0.75f);
	EXPECT_FLOAT_EQ(again.DeadZone[1], 0.3f);
	EXPECT_EQ(again.Map[1], JOYAXIS_None);
	EXPECT_EQ(again.Map[2], JOYAXIS_Side);
}

TEST_F(JoystickConfigTest, ADefaultControllerLeavesNoSection)
{
	// With every value at its default, the section is removed rather than left empty, and the
	// following section survives.
	LoadConfig("[Joy:fake:1234]\nSensitivity=3\n[After]\nx=1\n");
	FFakeJoystick joy;
	joy.SetDefaultConfig();
	M_SaveJoystickConfig(&joy);
	EXPECT_EQ(GameConfig->FindSection("Joy:fake:1234"), nullptr);
	EXPECT_NE(GameConfig->FindSection("After"), nullptr);
}

TEST(JoystickHelpers, RemoveDeadZone)
{
	struct Case
	{
		double value;
		double deadzone;
		double expected;
		uint8_t buttons;
	};
	// Values outside the zone are rescaled from the zone edge to 1, for example (0.625 - 0.25) /
	// (1 - 0.25) = 0.5. Bit 1 marks the positive side and bit 2 the negative side. A value equal
	// to the zone edge, including 0 with a zone of 0, gives 0 but still sets bit 1.
	const Case cases[] = {
		{-0.1, 0.25, 0, 0},
		{0.625, 0.25, 0.5, 1},
		{-1, 0.25, -1, 2},
		{1, 0.25, 1, 1},
		{0.25, 0.25, 0, 1},
		{0, 0, 0, 1},
		// A dead zone of 1 or more covers everything, never 0/0.
		{1, 1, 0, 0},
		{-1, 1, 0, 0},
		{0.5, 1.5, 0, 0},
	};
	for (const Case &c : cases)
	{
		// Starting at 99 shows the function always writes the button bits, including when it
		// writes 0.
		uint8_t buttons = 99;
		double result = Joy_RemoveDeadZone(c.value, c.deadzone, &buttons);
		EXPECT_FALSE(std::isnan(result));
		EXPECT_DOUBLE_EQ(result, c.expected) << c.value << " " << c.deadzone;
		EXPECT_EQ(buttons, c.buttons) << c.value << " " << c.deadzone;
		// A null button pointer is accepted and does not change the value.
		EXPECT_DOUBLE_EQ(Joy_RemoveDeadZone(c.value, c.deadzone, nullptr), c.expected);
	}
}

TEST(JoystickHelpers, XYAxesToButtonsGivesTheOctant)
{
	EXPECT_EQ(Joy_XYAxesToButtons(0, 0), 0);
	// Bit 1 is +x, 2 is -x, 4 is +y and 8 is -y. Diagonals combine two bits, so 45 degrees gives
	// 1|4 = 5 and 315 degrees gives 1|8 = 9.
	const int expected[8] = {1, 5, 4, 6, 2, 10, 8, 9};
	for (int octant = 0; octant < 8; octant++)
	{
		double angle = octant * M_PI / 4;
		EXPECT_EQ(Joy_XYAxesToButtons(std::cos(angle), std::sin(angle)), expected[octant]) << octant;
		// Just inside either edge of the octant.
		for (double edge : {-M_PI / 8 + 0.01, M_PI / 8 - 0.01})
			EXPECT_EQ(Joy_XYAxesToButtons(std::cos(angle + edge), std::sin(angle + edge)), expected[octant]) << octant;
	}
	// Small inputs still give a direction, because this function applies no dead zone of its own.
	EXPECT_EQ(Joy_XYAxesToButtons(0.3, 0), 1);
	EXPECT_EQ(Joy_XYAxesToButtons(0, -0.2), 8);
}

TEST(JoystickHelpers, GenerateButtonEventsPostsChangedBitsInOrder)
{
	// Reads the global event ring from tail to head. Masking with MAXEVENTS - 1 wraps the index,
	// which relies on MAXEVENTS being a power of two.
	auto drain = [] {
		std::vector<event_t> out;
		for (; eventtail != eventhead; eventtail = (eventtail + 1) & (MAXEVENTS - 1))
			out.push_back(events[eventtail]);
		return out;
	};
	// Empties events left by earlier tests so that the counts below see only this test's events.
	drain();

	Joy_GenerateButtonEvents(0x5, 0x5, 4, 100);
	EXPECT_TRUE(drain().empty());

	// From 0x5 to 0xA, every one of the low four bits changes. Bits 0 and 2 go up and bits 1 and 3
	// go down, in bit order, with codes base + bit: 100 up, 101 down, 102 up, 103 down.
	Joy_GenerateButtonEvents(0x5, 0xA, 4, 100);
	std::vector<event_t> posted = drain();
	ASSERT_EQ(posted.size(), 4u);
	const int types[] = {EV_KeyUp, EV_KeyDown, EV_KeyUp, EV_KeyDown};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(posted[i].type, types[i]);
		EXPECT_EQ(posted[i].data1, 100 + i);
		EXPECT_EQ(posted[i].subtype, 0);
		EXPECT_EQ(posted[i].data2, 0);
		EXPECT_EQ(posted[i].data3, 0);
		EXPECT_EQ(posted[i].x, 0);
		EXPECT_EQ(posted[i].y, 0);
	}

	// Bits at or above the count are not looked at; a table gives the codes.
	const int keys[] = {7, 8, 9};
	// From 0 to 0xF with a count of 2, only bits 0 and 1 are posted, taking codes 7 and 8 from the
	// table, so keys[2] is never read.
	Joy_GenerateButtonEvents(0, 0xF, 2, keys);
	posted = drain();
	ASSERT_EQ(posted.size(), 2u);
	EXPECT_EQ(posted[0].data1, 7);
	EXPECT_EQ(posted[1].data1, 8);
	EXPECT_EQ(posted[1].type, EV_KeyDown);
}

TEST(JoystickHelpers, UseJoystickVariable)
{
	FBaseCVar *var = FindCVar("use_joystick");
	ASSERT_NE(var, nullptr);
	EXPECT_EQ(var->GetRealType(), CVT_Bool);
	EXPECT_FALSE(var->GetGenericRepDefault(CVT_Bool).AsBool);
	// The at-default marker is masked off because it changes with the current value. All other
	// flag bits must equal the expected set exactly.
	EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0x601u);
}
