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
	// Each case starts with the actor's channels free, unless the case
	// started sounds of its own.
	void Call(const char *name, const std::vector<VMValue> &args, int declared, bool keepchannels = false)
	{
		FillHeardSounds();
		HeardLog().Clear();
		if (!keepchannels)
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
		bool Playing; // the sound already plays on the channel
		int Started;  // the channel heard with its flags; -1: nothing starts
	};
	// The no-stop bit 0x1000 is the action's own and does not reach the
	// sound.
	const Case cases[] = {
	    {2, false, true, 2},
	    {0x1002, false, true, -1},
	    {0x1002, false, false, 2},
	    {0x1A, true, true, -1},
	    {0x1A, true, false, 0x11A},
	};
	for (const Case &c : cases)
	{
		FSoundHarness::ClearChannels();
		// Looping, so that reading the log does not end it.
		if (c.Playing)
			S_Sound(Self, (c.Channel & 7) | 0x100, Hum, 1, 1);
		Call("A_PlaySound", {VMValue(Hum.GetIndex()), VMValue(c.Channel), VMValue(0.5), VMValue(c.Looping), VMValue(2.),
		                        VMValue(0)}, 6, true);
		ASoundLog expected;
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
	// A looping start leaves a looping sound that plays already alone.
	Call("A_PlaySoundEx", {VMValue(Hum.GetIndex()), NameCell(FName("Item")), VMValue(1)}, 4);
	EXPECT_EQ(StandInCalls(), (ASoundLog{ExpectCall("S_Sound", Self, 0x103, Hum, 1., 1.)}));
	Call("A_PlaySoundEx", {VMValue(Hum.GetIndex()), NameCell(FName("Item")), VMValue(1)}, 4, true);
	EXPECT_TRUE(StandInCalls().empty());
}

TEST_F(SoundActionTest, StopSoundExStopsNamedChannelsOnly)
{
	// What still plays on channels 1 to 7 after the call, as bits.
	const auto stopping = [&](const char *action, VMValue arg) {
		FSoundHarness::ClearChannels();
		for (int channel = 1; channel <= 7; channel++)
			S_Sound(Self, channel | 0x100, Hum, 1, 1);
		Call(action, {arg}, 1, true);
		int playing = 0;
		for (int channel = 1; channel <= 7; channel++)
			playing |= S_IsActorPlayingSomething(Self, channel, Hum) ? 1 << channel : 0;
		return playing;
	};
	const char *names[] = {"Weapon", "Voice", "Item", "Body", "SoundSlot5", "SoundSlot6", "SoundSlot7"};
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(stopping("A_StopSoundEx", NameCell(FName(names[i]))), 0xFE & ~(2 << i)) << names[i];
	for (const char *other : {"Auto", "Elsewhere"})
		EXPECT_EQ(stopping("A_StopSoundEx", NameCell(FName(other))), 0xFE) << other;
	EXPECT_EQ(stopping("A_StopSound", VMValue(5)), 0xFE & ~(1 << 5));
}

} // namespace
