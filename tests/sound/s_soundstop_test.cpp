// Ending every sound at once: between levels and before the definitions are
// read again, no record may outlive the actors and sectors it names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calltrace.h"
#include "core/standinlog.h"
#include "gameflow/g_level.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/sound_harness.h"

namespace
{

class SoundStopTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Sound.Playable({"stop/one", "stop/loop"});
		StandInLog.Calls.Clear();
	}
	void TearDown() override
	{
		CallTrace.Stop();
		StandInLog.Calls.Clear();
	}
	static std::vector<std::string> Trace()
	{
		std::vector<std::string> out;
		for (const FString &call : CallTrace.Calls)
			out.push_back(call.GetChars());
		return out;
	}
	FSoundHarness Sound;
};

TEST_F(SoundStopTest, StoppingAllEndsPlayingEvictedAndVirtualRecords)
{
	S_Sound(2, FSoundID("stop/one"), 1, 0);
	const DVector3 spot(64, 32, 8);
	S_Sound(spot, 0x100 | 1, FSoundID("stop/loop"), 1, 1);
	// A looping sound the back end refuses stays as a virtual record.
	Sound.Renderer.FailStarts = true;
	S_Sound(spot, 0x100 | 3, FSoundID("stop/loop"), 1, 1);
	Sound.Renderer.FailStarts = false;
	FSoundChan *evicted = S_GetChannel(nullptr);
	evicted->ChanFlags |= SCF_EVICTED;
	ASSERT_EQ(FSoundHarness::Playing().size(), 4u);

	CallTrace.Start();
	S_StopAllChannels();
	EXPECT_EQ(Channels, nullptr);
	// The two with a back-end channel go through it; the others are freed
	// at once. The back end's update, which delivers the ends, comes last.
	EXPECT_EQ(Trace(), (std::vector<std::string>{"StopChannel", "StopChannel", "UpdateSounds"}));
	EXPECT_EQ(Sound.Renderer.Stops.size(), 2u);
	ASSERT_EQ(StandInLog.Calls.Size(), 1u);
	EXPECT_STREQ(StandInLog.Calls[0].GetChars(), "SN_StopAllSequences()");

	// Nothing left: a second stop only asks the sequences and the back end.
	CallTrace.Start();
	S_StopAllChannels();
	EXPECT_EQ(Trace(), std::vector<std::string>{"UpdateSounds"});
}

TEST_F(SoundStopTest, ALevelStartEndsThePreviousLevelsSounds)
{
	const DVector3 spot(0, 0, 0);
	S_Sound(spot, 0x100 | 1, FSoundID("stop/loop"), 1, 1);
	S_Sound(4, FSoundID("stop/one"), 1, 1);
	ASSERT_EQ(FSoundHarness::Playing().size(), 2u);
	// A level that keeps the definitions keeps the loaded samples.
	level_info_t info;
	info.MapName = "STOPMAP";
	level_info_t *const savedinfo = level.info;
	level.info = &info;
	S_Start();
	level.info = savedinfo;
	EXPECT_EQ(Channels, nullptr);
	EXPECT_EQ(Sound.Renderer.Stops.size(), 2u);
	// The next level's sounds start afresh.
	S_Sound(4, FSoundID("stop/one"), 1, 1);
	EXPECT_EQ(FSoundHarness::Playing().size(), 1u);
}

TEST_F(SoundStopTest, WithoutABackEndALevelStartHasNothingToStop)
{
	FSoundChan *kept = S_GetChannel(nullptr);
	SoundRenderer *saved = GSnd;
	GSnd = nullptr;
	S_Start();
	GSnd = saved;
	EXPECT_EQ(Channels, kept);
	S_ReturnChannel(kept);
}

} // namespace
