// The status bar's script native, declared by the engine archive and called
// from a script compiled with it, in both interpreters: the current bar is
// told of the weapon, and a game without a bar takes the call quietly.

#include "script_run_testing.h"

#include <vector>

#include "player/a_weapons.h"
#include "statusbar/sbar.h"

namespace
{

constexpr const char *StatusBarScript = R"(version "2.4"
class WeaponTeller
{
	static void Tell(Weapon w) { StatusBar.ReceivedWeapon(w); }
	static int TellNone()
	{
		StatusBar.ReceivedWeapon(null);
		return 1;
	}
}
)";

// A bar that keeps the weapons it is told of.
class WeaponNotingBar : public DBaseStatusBar
{
public:
	void ReceivedWeapon(AWeapon *weapon) override { Received.push_back(weapon); }
	std::vector<AWeapon *> Received;
};

class ScriptStatusBarTest : public ScriptRunTest
{
protected:
	void TearDown() override
	{
		if (StatusBar != nullptr)
			StatusBar->Destroy();
		StatusBar = SavedBar;
		ScriptRunTest::TearDown();
	}
	DBaseStatusBar *SavedBar = StatusBar;
};

TEST_F(ScriptStatusBarTest, ReceivedWeaponReachesTheCurrentBar)
{
	ASSERT_TRUE(Load(StatusBarScript)) << Error << CompileOutput;
	VMFunction *tell = Function("WeaponTeller", "Tell");
	ASSERT_NE(tell, nullptr);
	PClass *weaponClass = PClass::FindClass("Weapon");
	ASSERT_NE(weaponClass, nullptr);
	auto *weapon = static_cast<AWeapon *>(weaponClass->CreateNew());
	GC::AddSoftRoot(weapon);

	auto *bar = new WeaponNotingBar;
	StatusBar = bar;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		bar->Received.clear();
		VMValue params[] = {VMValue(static_cast<DObject *>(weapon))};
		GlobalVMStack.Call(tell, params, 1, nullptr, 0);
		ASSERT_EQ(bar->Received.size(), 1u) << EngineName(engine);
		EXPECT_EQ(bar->Received[0], weapon) << EngineName(engine);
		EXPECT_EQ(Run("WeaponTeller", "TellNone").Int, 1) << EngineName(engine);
		ASSERT_EQ(bar->Received.size(), 2u) << EngineName(engine);
		EXPECT_EQ(bar->Received[1], nullptr) << EngineName(engine);
	}

	// No bar: nothing to tell, and no fault.
	StatusBar = nullptr;
	bar->Destroy();
	FScriptRun run = Run("WeaponTeller", "TellNone");
	EXPECT_FALSE(run.Aborted) << run.Console;
	EXPECT_EQ(run.Int, 1);

	GC::DelSoftRoot(weapon);
	weapon->Destroy();
}

} // namespace
