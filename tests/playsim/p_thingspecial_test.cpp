// An actor's own special: who runs it, switching, clearing, and death
// specials per the level's rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "mapspecials/p_lnspec.h"
#include "support/special_recorder.h"
#include "playsim/checkposition_testing.h"
#include "playsim/p_thingspecial.h"

namespace
{

// Records its activations in order, "+" for activate and "-" for deactivate.
class ATestSwitchable : public AActor
{
	DECLARE_CLASS(ATestSwitchable, AActor)
public:
	// Each activation appends "+" and records who caused it, so a test can read the toggle order
	// from Log, for example "+-+-" after four switch calls.
	void Activate(AActor *activator) override
	{
		Log += "+";
		LastActivator = activator;
	}
	void Deactivate(AActor *activator) override
	{
		Log += "-";
		LastActivator = activator;
	}
	// This stays empty unless Activate or Deactivate runs, which is how the death test shows that
	// a death does not toggle a switch.
	std::string Log;
	AActor *LastActivator = nullptr;
};

IMPLEMENT_CLASS(ATestSwitchable, false, false)

class ThingSpecialTest : public CheckPositionTest
{
protected:
	// Every special records its call in place of running.
	FSpecialRecorder SpecialRecording;
	// Load comes first so the actors have a map to stand on. SpecialResult = 1 makes every
	// recorded special report success unless a test says otherwise. The thing stands at the centre
	// of cell 0 and the trigger at the centre of cell 1.
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		Load();
		SpecialResult = 1;
		SpecialCallCount = 0;
		LastSpecialCall = {};
		level.flags = 0;
		thing = static_cast<ATestSwitchable *>(PlaceOf(RUNTIME_CLASS(ATestSwitchable), Grid->CenterX(0), Grid->CenterY(0)));
		trigger = Solid(Grid->CenterX(1), Grid->CenterY(0));
	}
	// SpecialResult, SpecialCallCount and level.flags are shared beyond this fixture, so they are
	// reset before the base teardown runs.
	void TearDown() override
	{
		SpecialResult = 0;
		SpecialCallCount = 0;
		level.flags = 0;
		CheckPositionTest::TearDown();
	}

	// The arguments are 10 to 14, so checking Args[0] == 10 and Args[4] == 14 shows that all five
	// reach the special in order.
	void GiveSpecial(int special)
	{
		thing->special = special;
		for (int i = 0; i < 5; i++)
			thing->args[i] = 10 + i;
	}

	ATestSwitchable *thing = nullptr;
	AActor *trigger = nullptr;
};

TEST_F(ThingSpecialTest, TheSpecialRunsWithItsArgumentsForTheChosenActivator)
{
	struct Case
	{
		const char *what;
		int activationtype;
		bool thingruns;
	};
	// Only ThingActs makes the thing the activator. Both the default and TriggerActs hand the
	// special to the trigger.
	const Case cases[] = {
	    {"default", THINGSPEC_Default, false},
	    {"thing acts", THINGSPEC_ThingActs, true},
	    {"trigger acts alone", THINGSPEC_TriggerActs, false},
	};
	for (const Case &c : cases)
	{
		GiveSpecial(80);
		thing->activationtype = c.activationtype;
		SpecialCallCount = 0;
		EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger)) << c.what;
		EXPECT_EQ(SpecialCallCount, 1) << c.what;
		EXPECT_EQ(LastSpecialCall.Special, 80);
		EXPECT_EQ(LastSpecialCall.Line, nullptr);
		EXPECT_FALSE(LastSpecialCall.BackSide);
		EXPECT_EQ(LastSpecialCall.Activator, c.thingruns ? static_cast<AActor *>(thing) : trigger) << c.what;
		EXPECT_EQ(LastSpecialCall.Args[0], 10);
		EXPECT_EQ(LastSpecialCall.Args[4], 14);
		EXPECT_EQ(thing->special, 80) << "kept without ClearSpecial: " << c.what;
	}
	// The special's own answer is the result.
	SpecialResult = 0;
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger));
	// No special and no activation bits: nothing runs.
	thing->special = 0;
	SpecialCallCount = 0;
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(SpecialCallCount, 0);
}

// The thing has no special here, so only the two target bits act: ThingTargets aims the thing at
// the trigger, and TriggerTargets aims the trigger at the thing.
TEST_F(ThingSpecialTest, TargetsAreSetBeforeTheSpecialRuns)
{
	thing->activationtype = THINGSPEC_ThingTargets | THINGSPEC_TriggerTargets;
	P_ActivateThingSpecial(thing, trigger);
	EXPECT_EQ(thing->target, trigger);
	EXPECT_EQ(trigger->target, thing);
}

TEST_F(ThingSpecialTest, ClearSpecialRemovesItOnlyOnSuccess)
{
	GiveSpecial(80);
	thing->activationtype = THINGSPEC_ClearSpecial;
	SpecialResult = 0;
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(thing->special, 80);
	SpecialResult = 1;
	EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(thing->special, 0);
}

// With no special, each switch call succeeds and flips between Activate and Deactivate, and the
// recorder is never called.
TEST_F(ThingSpecialTest, ASwitchAlternatesBetweenActivateAndDeactivate)
{
	thing->activationtype = THINGSPEC_Switch;
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(thing->Log, "+-+-");
	EXPECT_EQ(thing->LastActivator, trigger);
	EXPECT_EQ(SpecialCallCount, 0);

	// One-way bits are used up.
	thing->Log.clear();
	// After the first call the Deactivate bit is spent, so the second call finds nothing to do,
	// returns false and logs nothing.
	thing->activationtype = THINGSPEC_Deactivate;
	EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(thing->Log, "-");

	// With a special, its answer decides the result after the toggle.
	thing->activationtype = THINGSPEC_Activate;
	GiveSpecial(80);
	SpecialResult = 0;
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger));
	EXPECT_EQ(thing->Log, "-+");
	EXPECT_EQ(SpecialCallCount, 1);
}

TEST_F(ThingSpecialTest, DeathSpecialsFollowTheLevelRule)
{
	struct Case
	{
		const char *what;
		bool ownspecials;
		int activationtype;
		bool thingruns;
	};
	// Without the level flag, the killer runs the special unless ThingActs is set. With the flag,
	// the thing runs it unless TriggerActs is set alone, and with both bits set the thing still
	// runs it.
	const Case cases[] = {
	    {"killer runs it", false, THINGSPEC_Default, false},
	    {"thing acts", false, THINGSPEC_ThingActs, true},
	    {"own specials", true, THINGSPEC_Default, true},
	    {"own specials, trigger acts", true, THINGSPEC_TriggerActs, false},
	    {"own specials, both", true, THINGSPEC_TriggerActs | THINGSPEC_ThingActs, true},
	};
	for (const Case &c : cases)
	{
		// A death clears the special each pass, so the special is given again and the flag is set
		// anew for every case.
		level.flags = c.ownspecials ? uint32_t(LEVEL_ACTIVATEOWNDEATHSPECIALS) : 0u;
		GiveSpecial(80);
		thing->activationtype = c.activationtype;
		SpecialCallCount = 0;
		EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger, true)) << c.what;
		EXPECT_EQ(SpecialCallCount, 1) << c.what;
		EXPECT_EQ(LastSpecialCall.Activator, c.thingruns ? static_cast<AActor *>(thing) : trigger) << c.what;
		EXPECT_EQ(thing->special, 0) << c.what;
	}
	// No special: nothing.
	SpecialCallCount = 0;
	EXPECT_FALSE(P_ActivateThingSpecial(thing, trigger, true));
	EXPECT_EQ(SpecialCallCount, 0);
	// A switch is not toggled by a death.
	EXPECT_EQ(thing->Log, "");
}

TEST_F(ThingSpecialTest, OldDefinitionLevelsKeepTheDeathSpecialUnlessCleared)
{
	// On levels with this flag the death special stays after it runs, and only ClearSpecial
	// removes it.
	level.flags2 = LEVEL2_OLDMAPDEFINITION;
	GiveSpecial(80);
	EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger, true));
	EXPECT_EQ(thing->special, 80);
	thing->activationtype = THINGSPEC_ClearSpecial;
	EXPECT_TRUE(P_ActivateThingSpecial(thing, trigger, true));
	EXPECT_EQ(thing->special, 0);
}

} // namespace
