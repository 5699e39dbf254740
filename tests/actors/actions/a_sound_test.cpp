// Playing and stopping an actor's sounds.

#include <string>
#include <vector>

#include "sound/s_sound.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using ASoundLog = std::vector<std::string>;

class SoundActionTest : public AttackTest
{
protected:
	void Call(const char *name, const std::vector<VMValue> &args, int declared)
	{
		HeardLog().Clear();
		// Each case starts with the actor's channels free.
		FSoundHarness::ClearChannels();
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(declared));
	}
	const FSoundID Hum = FSoundID(7);
};

TEST_F(SoundActionTest, PlaySoundDoesNotRestartWhatPlays)
{
	struct Case
	{
		int Channel;
		bool Looping;
		bool Playing;
		int Started; // the channel heard with its flags; -1: nothing starts
		bool Asked;  // whether the playing sound was looked up
	};
	// The no-stop bit 0x1000 is the action's own and does not reach the
	// sound.
	const Case cases[] = {
	    {2, false, true, 2, false},
	    {0x1002, false, true, -1, true},
	    {0x1002, false, false, 2, true},
	    {0x1A, true, true, -1, true},
	    {0x1A, true, false, 0x11A, true},
	};
	for (const Case &c : cases)
	{
		ActorSoundStandIn.Playing = c.Playing;
		FSoundHarness::ClearChannels();
		Call("A_PlaySound", {VMValue(Hum.GetIndex()), VMValue(c.Channel), VMValue(0.5), VMValue(c.Looping), VMValue(2.),
		                        VMValue(0)}, 6);
		ASoundLog expected;
		if (c.Asked)
			expected.push_back(ExpectCall("S_IsActorPlayingSomething", Self, c.Channel & 7, Hum));
		if (c.Started >= 0)
			expected.push_back(ExpectCall("S_Sound", Self, c.Started, Hum, 0.5, 2.));
		EXPECT_EQ(StandInCalls(), expected) << c.Channel;
	}
}

TEST_F(SoundActionTest, PlaySoundExChannelsAndAttenuations)
{
	struct Case
	{
		const char *Slot;
		int Code;
		int Channel;
		double Attenuation;
	};
	const Case cases[] = {
	    {"Auto", -1, 0, 3.}, {"Weapon", 1, 1, 0.}, {"Voice", 2, 2, 0.}, {"Body", 0, 4, 1.},
	    {"SoundSlot7", 5, 7, 1.}, {"Elsewhere", 0, 0, 1.}, {"SoundSlot5", -2, 5, 1.},
	};
	for (const Case &c : cases)
	{
		Call("A_PlaySoundEx", {VMValue(Hum.GetIndex()), NameCell(FName(c.Slot)), VMValue(0), VMValue(c.Code)}, 4);
		EXPECT_EQ(StandInCalls(), ASoundLog{ExpectCall("S_Sound", Self, c.Channel, Hum, 1., c.Attenuation)}) << c.Slot;
	}
	Call("A_PlaySoundEx", {VMValue(Hum.GetIndex()), NameCell(FName("Item")), VMValue(1)}, 4);
	EXPECT_EQ(StandInCalls(), (ASoundLog{ExpectCall("S_IsActorPlayingSomething", Self, 3, Hum),
	                              ExpectCall("S_Sound", Self, 0x103, Hum, 1., 1.)}));
}

TEST_F(SoundActionTest, StopSoundExStopsNamedChannelsOnly)
{
	const char *names[] = {"Weapon", "Voice", "Item", "Body", "SoundSlot5", "SoundSlot6", "SoundSlot7"};
	for (int i = 0; i < 7; i++)
	{
		Call("A_StopSoundEx", {NameCell(FName(names[i]))}, 1);
		EXPECT_EQ(StandInCalls(), ASoundLog{ExpectCall("S_StopSound", Self, i + 1)}) << names[i];
	}
	for (const char *other : {"Auto", "Elsewhere"})
	{
		Call("A_StopSoundEx", {NameCell(FName(other))}, 1);
		EXPECT_TRUE(StandInCalls().empty()) << other;
	}
	Call("A_StopSound", {VMValue(5)}, 1);
	EXPECT_EQ(StandInCalls(), ASoundLog{ExpectCall("S_StopSound", Self, 5)});
}

} // namespace
