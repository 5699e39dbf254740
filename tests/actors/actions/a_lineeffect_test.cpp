// Line specials run from an actor through the line translation.

#include "maploader/xlat.h"
#include "mapspecials/p_lnspec.h"
#include "support/attack_fixture.h"
#include "support/special_recorder.h"

namespace
{

class LineEffectTest : public AttackTest
{
protected:
	// Every special records its call in place of running.
	FSpecialRecorder SpecialRecording;
	void SetUp() override
	{
		AttackTest::SetUp();
		P_ClearTranslator();
		// Type 5 runs special 20 once, with the tag as its first argument;
		// type 6 runs special 21 again and again.
		SimpleLineTranslations.SetVal(5, FLineTrans{20, ARGKIND_Tag << 20, {0, 16, 3, 0, 0}});
		SimpleLineTranslations.SetVal(6, FLineTrans{21, 0x1, {7, 0, 0, 0, 0}});
		SpecialResult = 1;
		SpecialCallCount = 0;
	}
	void TearDown() override
	{
		P_ClearTranslator();
		SpecialResult = 0;
		AttackTest::TearDown();
	}
	int Effect(AActor *self, int special, int tag)
	{
		int result = -1;
		Caller.CallMethod("AActor", "A_LineEffect", self, {VMValue(special), VMValue(tag)}, ZeroCells(2), &result);
		return result;
	}
};

TEST_F(LineEffectTest, AOneShotSpecialRunsOnce)
{
	EXPECT_EQ(Effect(Self, 5, 42), 1);
	EXPECT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(LastSpecialCall.Special, 20);
	EXPECT_EQ(LastSpecialCall.Line, nullptr);
	EXPECT_EQ(LastSpecialCall.Activator, Self);
	EXPECT_EQ(LastSpecialCall.Args[0], 42);
	EXPECT_EQ(LastSpecialCall.Args[1], 16);
	EXPECT_EQ(LastSpecialCall.Args[2], 3);
	EXPECT_NE(Self->flags6 & MF6_LINEDONE, 0u);
	EXPECT_EQ(Effect(Self, 5, 42), 0);
	EXPECT_EQ(Effect(Self, 6, 0), 0); // done for every special now
	EXPECT_EQ(SpecialCallCount, 1);
}

TEST_F(LineEffectTest, ARepeatableSpecialRunsAgain)
{
	EXPECT_EQ(Effect(Self, 6, 0), 1);
	EXPECT_EQ(Effect(Self, 6, 0), 1);
	EXPECT_EQ(SpecialCallCount, 2);
	EXPECT_EQ(Self->flags6 & MF6_LINEDONE, 0u);
}

TEST_F(LineEffectTest, NoSpecialOrAFailureSetsNothing)
{
	EXPECT_EQ(Effect(Self, 0, 42), 0);
	EXPECT_EQ(Effect(Self, 9, 42), 0); // a type that translates to nothing
	EXPECT_EQ(SpecialCallCount, 0);
	SpecialResult = 0;
	EXPECT_EQ(Effect(Self, 5, 42), 0);
	EXPECT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(Self->flags6 & MF6_LINEDONE, 0u);
}

} // namespace
