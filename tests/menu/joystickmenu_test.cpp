// The joystick options menu of the engine archive follows the connected
// controllers, and the controller natives reach the device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/joystickconfig.h"
#include "menu/menu.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "platform/i_joystick.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "support/menu_harness.h"

// Each case sets this flag; SetUp saves it and TearDown puts it back. With no controller, the two
// connect messages show only while it is off.
EXTERN_CVAR(Bool, use_joystick)

namespace
{

// A controller that keeps its settings and records every call.
class TestJoystick : public IJoystickConfig
{
public:
	// Every overridden accessor first appends its name, plus the axis where there is one, to
	// Calls, so a case can check which device calls a native made and in what order.
	TestJoystick(std::string name, int axes) : Name(std::move(name)), Axes(axes) {}
	FString GetName() override
	{
		Calls.push_back("GetName");
		return Name.c_str();
	}
	float GetSensitivity() override
	{
		Calls.push_back("GetSensitivity");
		return Sensitivity;
	}
	void SetSensitivity(float scale) override
	{
		Calls.push_back("SetSensitivity");
		Sensitivity = scale;
	}
	int GetNumAxes() override
	{
		Calls.push_back("GetNumAxes");
		return Axes;
	}
	float GetAxisDeadZone(int axis) override
	{
		Calls.push_back("GetAxisDeadZone " + std::to_string(axis));
		// Out-of-range axes read as 0 or JOYAXIS_None, and writes to them are dropped.
		return Valid(axis) ? Dead[axis] : 0.f;
	}
	EJoyAxis GetAxisMap(int axis) override
	{
		Calls.push_back("GetAxisMap " + std::to_string(axis));
		return Valid(axis) ? Map[axis] : JOYAXIS_None;
	}
	const char *GetAxisName(int axis) override
	{
		Calls.push_back("GetAxisName " + std::to_string(axis));
		// With NullAxisNames set, every axis reports a null name. Otherwise axis 1 is "Stick X"
		// and all others are "Other".
		return NullAxisNames ? nullptr : axis == 1 ? "Stick X" : "Other";
	}
	float GetAxisScale(int axis) override
	{
		Calls.push_back("GetAxisScale " + std::to_string(axis));
		return Valid(axis) ? Scale[axis] : 0.f;
	}
	void SetAxisDeadZone(int axis, float zone) override
	{
		Calls.push_back("SetAxisDeadZone " + std::to_string(axis));
		if (Valid(axis))
			Dead[axis] = zone;
	}
	void SetAxisMap(int axis, EJoyAxis gameaxis) override
	{
		Calls.push_back("SetAxisMap " + std::to_string(axis));
		if (Valid(axis))
			Map[axis] = gameaxis;
	}
	void SetAxisScale(int axis, float scale) override
	{
		Calls.push_back("SetAxisScale " + std::to_string(axis));
		if (Valid(axis))
			Scale[axis] = scale;
	}
	// These report defaults and set nothing, and none of them is recorded in Calls, so the
	// expected call lists hold only the methods above.
	bool IsSensitivityDefault() override { return true; }
	bool IsAxisDeadZoneDefault(int) override { return true; }
	bool IsAxisMapDefault(int) override { return true; }
	bool IsAxisScaleDefault(int) override { return true; }
	void SetDefaultConfig() override {}
	FString GetIdentifier() override { return "test"; }

	// The bound is the four array slots, not Axes, so a device that claims -7 or 1 << 30 axes
	// never indexes past its arrays.
	bool Valid(int axis) const { return axis >= 0 && axis < 4; }

	std::string Name;
	int Axes;
	bool NullAxisNames = false;
	float Sensitivity = 1.f;
	float Scale[4] = {1.f, 1.f, 1.f, 1.f};
	float Dead[4] = {};
	EJoyAxis Map[4] = {JOYAXIS_None, JOYAXIS_None, JOYAXIS_None, JOYAXIS_None};
	std::vector<std::string> Calls;
};

class JoystickMenuTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The menu scripts must compile cleanly. The engine archive's MENUDEF supplies both
		// "JoystickOptions" and "JoystickOptionsDefaults", which every case compares.
		ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted;
		ASSERT_EQ(Menus.ReadMenus(EngineArchiveLump("MENUDEF"), ""), "") << Menus.Printed;
		SavedUse = use_joystick;
		// The update reads its controller list through this pointer, so pushing to or deleting
		// from Devices within a case changes what counts as connected. TearDown resets it to null.
		TestJoysticks = &Devices;
	}
	void TearDown() override
	{
		M_ClearMenus();
		TestJoysticks = nullptr;
		use_joystick = SavedUse;
	}

	static DOptionMenuDescriptor *Options(const char *name)
	{
		DMenuDescriptor *desc = FMenuHarness::Find(name);
		return desc != nullptr ? dyn_cast<DOptionMenuDescriptor>(desc) : nullptr;
	}
	// -99 means the line is missing or reports no value, which no message line holds, so a missing
	// line fails the comparison.
	static int Value(const char *action)
	{
		DMenuItemBase *item = Options("JoystickOptions")->GetItem(FName(action));
		int value = -1;
		if (item == nullptr || !item->GetValue(0, &value))
			return -99;
		return value;
	}
	// The labels of the lines after the default ones.
	std::vector<std::string> DeviceLabels() const
	{
		std::vector<std::string> labels;
		DOptionMenuDescriptor *shown = Options("JoystickOptions");
		// Device lines follow the default lines, so line i belongs to Devices[i - first]. The mJoy
		// check ties each line to the device at the same index.
		const unsigned first = Options("JoystickOptionsDefaults")->mItems.Size();
		for (unsigned i = first; i < shown->mItems.Size(); i++)
		{
			DMenuItemBase *item = shown->mItems[i];
			EXPECT_STREQ(item->GetClass()->TypeIdent.GetChars(), "OptionMenuItemJoyConfigMenu");
			// The script fields are read by name: mLabel is an FString, and mJoy is the raw device
			// pointer.
			labels.push_back(static_cast<FString *>(item->ScriptVar(FName("mLabel"), nullptr))->GetChars());
			EXPECT_EQ(*static_cast<IJoystickConfig **>(item->ScriptVar(FName("mJoy"), nullptr)),
			    Devices[i - first]);
		}
		return labels;
	}

	FHudHarness Hud{320, 200};
	FMenuHarness Menus;
	TArray<IJoystickConfig *> Devices;
	TestJoystick One{"Pad one", 3}, Two{"Pad two", 2}, Three{"Pad three", 4};
	bool SavedUse = false;
};

// With no controller only the default lines are left, and the messages say
// what to do.
TEST_F(JoystickMenuTest, NoControllerLeavesTheDefaultLines)
{
	for (bool on : {false, true})
	{
		SCOPED_TRACE(on);
		use_joystick = on;
		UpdateJoystickMenu(nullptr);
		DOptionMenuDescriptor *shown = Options("JoystickOptions");
		DOptionMenuDescriptor *defaults = Options("JoystickOptionsDefaults");
		ASSERT_NE(shown, nullptr);
		ASSERT_NE(defaults, nullptr);
		ASSERT_EQ(shown->mItems.Size(), defaults->mItems.Size());
		for (unsigned i = 0; i < shown->mItems.Size(); i++)
			EXPECT_EQ(shown->mItems[i], defaults->mItems[i]) << i;
		EXPECT_EQ(Value("ConfigureMessage"), 0);
		EXPECT_EQ(Value("ConnectMessage1"), on ? 0 : 1);
		EXPECT_EQ(Value("ConnectMessage2"), on ? 0 : 1);
		// Even with no device lines, the selection must stay inside the list.
		EXPECT_LT(shown->mSelectedItem, int(shown->mItems.Size()));
	}
}

// One line per controller after the default lines, labelled with its name;
// the selection is the line after the chosen controller's, and the last
// line when none is chosen. A second update gives the same list.
TEST_F(JoystickMenuTest, OneLinePerControllerAndTheSelection)
{
	Devices.Push(&One);
	Devices.Push(&Two);
	Devices.Push(&Three);
	use_joystick = true;
	const int first = int(Options("JoystickOptionsDefaults")->mItems.Size());
	struct Case
	{
		IJoystickConfig *selected;
		int line;
	};
	TestJoystick stranger{"Not connected", 1};
	// Example: with first default lines, One sits at line first, so its following line is first +
	// 1. Three's following line, first + 3, lies past the end, so the last line, first + 2, is
	// chosen. A device that is not in the list behaves like null.
	const Case cases[] = {
	    {nullptr, first + 2},
	    {&One, first + 1},
	    {&Two, first + 2},
	    {&Three, first + 2}, // the line after the last is past the end
	    {&stranger, first + 2},
	};
	for (const Case &c : cases)
	{
		// Updating twice must not append a second set of lines: the count stays at first + 3.
		UpdateJoystickMenu(c.selected);
		UpdateJoystickMenu(c.selected);
		DOptionMenuDescriptor *shown = Options("JoystickOptions");
		ASSERT_EQ(int(shown->mItems.Size()), first + 3);
		EXPECT_EQ(DeviceLabels(), (std::vector<std::string>{"Pad one", "Pad two", "Pad three"}));
		EXPECT_EQ(shown->mSelectedItem, c.line);
		EXPECT_EQ(Value("ConfigureMessage"), 1);
		EXPECT_EQ(Value("ConnectMessage1"), 0);
	}
}

// A controller's own menu closes when its controller goes away, and only
// then.
TEST_F(JoystickMenuTest, TheMenuOfAGoneControllerCloses)
{
	Devices.Push(&One);
	Devices.Push(&Two);
	UpdateJoystickMenu(nullptr);
	DOptionMenuDescriptor *shown = Options("JoystickOptions");
	M_StartControlPanel(false);
	M_SetMenu(FName("JoystickOptions"));
	ASSERT_NE(CurrentMenu, nullptr);
	DMenu *options = CurrentMenu;
	// Enter on Pad one's line opens its menu.
	shown->mItems[shown->mItems.Size() - 2]->Activate();
	ASSERT_NE(CurrentMenu, options);
	ASSERT_STREQ(CurrentMenu->GetClass()->TypeIdent.GetChars(), "JoystickConfigMenu");
	EXPECT_EQ(*static_cast<IJoystickConfig **>(CurrentMenu->ScriptVar(FName("mJoy"), nullptr)), &One);
	Hud.ClearScreen();
	M_Drawer();
	EXPECT_FALSE(Hud.DrawnBox().Empty);

	Devices.Delete(1); // Pad two goes: the open menu is Pad one's
	UpdateJoystickMenu(nullptr);
	EXPECT_STREQ(CurrentMenu->GetClass()->TypeIdent.GetChars(), "JoystickConfigMenu");
	Devices.Delete(0);
	UpdateJoystickMenu(nullptr);
	// Once Pad one itself is gone, the update closes its menu and returns to the options menu,
	// whose list shrinks to the default lines.
	EXPECT_EQ(CurrentMenu, options);
	EXPECT_EQ(shown->mItems.Size(), Options("JoystickOptionsDefaults")->mItems.Size());
}

// Without both descriptors, or with an options menu that is no option
// menu, the update leaves everything alone; missing message lines are
// skipped.
TEST_F(JoystickMenuTest, MissingMenusAndLines)
{
	Devices.Push(&One);
	struct Case
	{
		const char *menudef;
		int lines; // of "JoystickOptions" after the update, -1 none
	};
	// In order: defaults are missing, so the lone line is kept; no options menu exists; the
	// options menu is a list menu, not an option menu; an empty options menu gains its one default
	// line plus One's line, which makes 2, and the absent message lines are skipped.
	const Case cases[] = {
	    {R"(OPTIONMENU "JoystickOptions" { StaticText "Kept" })", 1},
	    {R"(OPTIONMENU "JoystickOptionsDefaults" { StaticText "A" })", -1},
	    {R"(LISTMENU "JoystickOptions" { } OPTIONMENU "JoystickOptionsDefaults" { StaticText "A" })", -1},
	    {R"(OPTIONMENU "JoystickOptions" { } OPTIONMENU "JoystickOptionsDefaults" { StaticText "A" })", 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.menudef);
		// Each case reads only its own MENUDEF text, with no engine archive, so the descriptors
		// from SetUp no longer apply.
		ASSERT_EQ(Menus.ReadMenus("", c.menudef), "") << Menus.Printed;
		UpdateJoystickMenu(&One);
		DOptionMenuDescriptor *shown = Options("JoystickOptions");
		if (c.lines < 0)
			EXPECT_EQ(shown, nullptr);
		else
		{
			ASSERT_NE(shown, nullptr);
			EXPECT_EQ(int(shown->mItems.Size()), c.lines);
		}
	}
}

// The natives forward to the device, whatever it claims: a name with
// format characters, a negative axis count and axes without names.
TEST_F(JoystickMenuTest, TheNativesReachTheDevice)
{
	// The script class's function "All" takes a device pointer and returns one FString built from
	// the device's answers.
	PClass *cls = PClass::FindClass("TestJoystickNatives");
	ASSERT_NE(cls, nullptr);
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName("All"), false));
	ASSERT_NE(func, nullptr);
	auto call = [&](IJoystickConfig *joy) {
		FString result;
		VMReturn ret(&result);
		VMValue arg(static_cast<void *>(joy));
		// Index 0 of the function's variant list is called with one argument and one return slot.
		GlobalVMStack.Call(func->VariantList[0].Impl, &arg, 1, &ret, 1);
		return std::string(result.GetChars());
	};
	// The fields are name, axis count, axis 1's name, sensitivity, axis 1's scale, axis 2's dead
	// zone and axis 0's map. The calls show that the four setters run before any getter, so the
	// numbers read back are the ones the script wrote.
	EXPECT_EQ(call(&One), "Pad one|3|Stick X|1.500|0.250|0.125|3");
	EXPECT_EQ(One.Calls, (std::vector<std::string>{"SetSensitivity", "SetAxisScale 1", "SetAxisDeadZone 2",
	                         "SetAxisMap 0", "GetName", "GetNumAxes", "GetAxisName 1", "GetSensitivity",
	                         "GetAxisScale 1", "GetAxisDeadZone 2", "GetAxisMap 0"}));

	TestJoystick hostile{"%s%n%d \"quoted\"", -7};
	hostile.NullAxisNames = true;
	// The format characters and quotes pass through unchanged, the count stays negative, and the
	// null axis name gives an empty field.
	EXPECT_EQ(call(&hostile), "%s%n%d \"quoted\"|-7||1.500|0.250|0.125|3");

	// A 3000-character name and a count of 1 << 30 test the menu lines and the config menu against
	// oversized answers.
	TestJoystick huge{std::string(3000, 'x'), 1 << 30};
	Devices.Push(&hostile);
	Devices.Push(&huge);
	UpdateJoystickMenu(&hostile);
	EXPECT_EQ(DeviceLabels(), (std::vector<std::string>{"%s%n%d \"quoted\"", std::string(3000, 'x')}));

	// Each device's own menu draws and takes keys.
	for (IJoystickConfig *joy : {static_cast<IJoystickConfig *>(&hostile), static_cast<IJoystickConfig *>(&huge)})
	{
		DOptionMenuDescriptor *shown = Options("JoystickOptions");
		M_StartControlPanel(false);
		M_SetMenu(FName("JoystickOptions"));
		// After the default lines, hostile's line is second to last and huge's is last.
		const unsigned line = shown->mItems.Size() - (joy == &hostile ? 2 : 1);
		shown->mItems[line]->Activate();
		ASSERT_STREQ(CurrentMenu->GetClass()->TypeIdent.GetChars(), "JoystickConfigMenu");
		// A fixed sequence of menu events goes to the device's menu, and the draw that follows
		// must still put something on screen.
		for (int key : {1, 3, 1, 3, 0, 2, 0, 2})
			CurrentMenu->CallMenuEvent(key, false);
		Hud.ClearScreen();
		M_Drawer();
		EXPECT_FALSE(Hud.DrawnBox().Empty);
		// Each device then starts again from a closed menu stack.
		M_ClearMenus();
	}
}

} // namespace
