// Playing sounds in savegames: what is written, in which order and form,
// and how a document, sound or damaged, comes back as records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calltrace.h"
#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/compressed_text.h"
#include "support/sound_harness.h"

namespace
{

// Fixture with three playable sounds and level.time set to 100, so a restart two tics later comes
// at 102. TearDown restores the time, stops the trace and empties the channels.
class SoundSaveTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Sound.Playable({"save/one", "save/two", "save/three"});
		SavedTime = level.time;
		level.time = 100;
	}
	void TearDown() override
	{
		level.time = SavedTime;
		CallTrace.Stop();
		FSoundHarness::ClearChannels();
	}
	// Serializes the sounds into a fresh writer and returns the unpacked text. The compressed
	// payload is freed here with delete[].
	static std::string Write()
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		S_SerializeSounds(arc);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}
	// Objects are read before S_SerializeSounds runs. The checks below show the reading replacing
	// whatever records were playing.
	static void Read(const std::string &text)
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		arc.ReadObjects(false);
		S_SerializeSounds(arc);
		arc.Close();
	}
	static std::vector<std::string> Trace()
	{
		std::vector<std::string> out;
		for (const FString &call : CallTrace.Calls)
			out.push_back(call.GetChars());
		return out;
	}
	FSoundHarness Sound;
	int SavedTime = 0;
};

TEST_F(SoundSaveTest, WritesTheKeysInOrderOldestFirstWithoutInterfaceOrForgottenRecords)
{
	S_Sound(2, FSoundID("save/one"), 0.5f, 0);
	const DVector3 spot(64, 32, 8);
	S_Sound(spot, 3 | SCF_LOOP, FSoundID("save/two"), 1, 1);
	S_Sound(1 | SCF_UI, FSoundID("save/three"), 1, 0);
	// A forgotten record carries the same name as the interface sound, so a single search below
	// shows both were left out.
	FSoundChan *forgotten = S_GetChannel(nullptr);
	forgotten->ChanFlags = SCF_FORGET;
	forgotten->SoundID = forgotten->OrgID = FSoundID("save/three");
	FSoundHarness::Playing()[2]->StartTime = 77; // "save/two" started at mixer time 77
	// The mixer reports position 4410 for save/two, and the written starttime is expected to take
	// that value rather than the record's own 77.
	Sound.Renderer.Positions.push_back({FSoundHarness::Playing()[2], 4410});

	CallTrace.Start();
	const std::string text = Write();
	const std::vector<std::string> trace = Trace();
	ASSERT_GE(trace.size(), 3u);
	// Writing starts with "Sync 1" and ends with "Sync 0" followed by "UpdateSounds".
	EXPECT_EQ(trace.front(), "Sync 1");
	EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
	    (std::vector<std::string>{"Sync 0", "UpdateSounds"}));

	const size_t one = text.find("\"save/one\"");
	const size_t two = text.find("\"save/two\"");
	ASSERT_NE(one, std::string::npos) << text;
	ASSERT_NE(two, std::string::npos) << text;
	EXPECT_LT(one, two) << "oldest first";
	EXPECT_EQ(text.find("save/three"), std::string::npos) << text;
	// The keys of one record, in their order; the point only for a point.
	const char *keys[] = {"sourcetype", "soundid", "orgid", "volume", "distancescale", "pitch", "chanflags",
	    "entchannel", "priority", "nearlimit", "starttime", "rolloftype", "rolloffmin", "rolloffmax", "limitrange",
	    "point"};
	// Starts from save/two's own record, at the sourcetype key before its name. Each key must
	// appear at or after the one before it, which proves the listed order. "point" is present
	// because this record is a point source.
	size_t last = text.rfind("\"sourcetype\"", two);
	for (const char *key : keys)
	{
		const size_t found = text.find("\"" + std::string(key) + "\"", last);
		ASSERT_NE(found, std::string::npos) << key << " in " << text;
		EXPECT_GE(found, last) << key;
		last = found;
	}
	EXPECT_NE(text.find("\"starttime\":4410"), std::string::npos) << text;
	EXPECT_EQ(FSoundHarness::Playing()[2]->StartTime, 77u) << "the record keeps its own start";
	// None of these records has an actor, so no actor key is written.
	EXPECT_EQ(text.find("\"actor\""), std::string::npos);
}

TEST_F(SoundSaveTest, NothingToSaveWritesNoArray)
{
	S_Sound(1 | SCF_UI, FSoundID("save/three"), 1, 0);
	// When only an interface sound is playing, no "sounds" key is written at all.
	EXPECT_EQ(Write().find("sounds"), std::string::npos);
}

TEST_F(SoundSaveTest, RestoredRecordsAreEvictedAndRestartTwoTicsLaterAtTheirPositions)
{
	const DVector3 spot(64, 32, 8);
	S_Sound(spot, 1, FSoundID("save/one"), 1, 1);
	S_Sound(spot, 2, FSoundID("save/two"), 0.25f, 1);
	S_Sound(3, FSoundID("save/three"), 1, 0);
	const std::vector<FSoundChan *> before = FSoundHarness::Playing();
	// Only save/two has a mixer position (300). The other two restart from 0.
	Sound.Renderer.Positions.push_back({before[1], 300});
	// A record already evicted at saving time restarts from its beginning.
	before[0]->ChanFlags |= SCF_EVICTED;
	// An evicted record has no mixer channel.
	before[0]->SysChannel = nullptr;
	const std::string text = Write();

	Read(text);
	const std::vector<FSoundChan *> after = FSoundHarness::Playing();
	ASSERT_EQ(after.size(), 3u) << text;
	// Newest first again: the restored list has the saved order.
	const char *names[] = {"save/three", "save/two", "save/one"};
	const uint64_t starts[] = {0, 300, 0};
	for (size_t i = 0; i < 3; i++)
	{
		EXPECT_EQ(after[i]->SoundID, FSoundID(names[i])) << i;
		EXPECT_EQ(after[i]->StartTime, starts[i]) << i;
		EXPECT_EQ(after[i]->SysChannel, nullptr);
		// Every restored record is evicted and marked to restart at its position, with no mixer
		// channel yet.
		EXPECT_EQ(after[i]->ChanFlags & (SCF_EVICTED | SCF_ATPOSITION), SCF_EVICTED | SCF_ATPOSITION) << i;
	}
	EXPECT_EQ(after[1]->Volume, 0.25f);
	EXPECT_EQ(after[1]->SourceType, SRC_POINT);
	// The spot (64, 32, 8) comes back as Point {64, 8, 32}, with its second and third coordinates
	// swapped.
	EXPECT_EQ(after[1]->Point[0], 64.f);
	EXPECT_EQ(after[1]->Point[1], 8.f);
	EXPECT_EQ(after[1]->Point[2], 32.f);
	// The restart is due at level.time 100 plus two tics.
	EXPECT_EQ(EvictionRestartTime, 102);
}

TEST_F(SoundSaveTest, DamagedDocumentsReadWithoutHarm)
{
	struct Case
	{
		const char *What;
		const char *Text;
		int Sound;
		int SourceType;
		float Point[3];
	};
	// An unknown soundid reads as index 0. An unknown kind reads as SRC_NONE. A short point is
	// filled with zeros, a long one is cut to three values, and an empty one is all zeros.
	const Case cases[] = {
	    {"unknown sound", R"({"sounds":[{"sourcetype":0,"soundid":"no/such","orgid":"save/one"}]})", 0, SRC_NONE, {}},
	    {"kind 7", R"({"sounds":[{"sourcetype":7,"soundid":"save/two"}]})", 2, SRC_NONE, {}},
	    {"short point", R"({"sounds":[{"sourcetype":4,"soundid":"save/one","point":[5.5,6.5]}]})", 1, SRC_POINT, {5.5f, 6.5f, 0}},
	    {"long point", R"({"sounds":[{"sourcetype":4,"soundid":"save/one","point":[1.5,2.5,3.5,4.5]}]})", 1, SRC_POINT, {1.5f, 2.5f, 3.5f}},
	    {"empty point", R"({"sounds":[{"sourcetype":4,"soundid":"save/one","point":[]}]})", 1, SRC_POINT, {}},
	};
	for (const Case &c : cases)
	{
		// The read replaces this record, so exactly one record is left after each case.
		S_Sound(2, FSoundID("save/one"), 1, 0); // stopped by the read
		Read(c.Text);
		const std::vector<FSoundChan *> after = FSoundHarness::Playing();
		ASSERT_EQ(after.size(), 1u) << c.What;
		EXPECT_EQ(after[0]->SoundID.GetIndex(), c.Sound) << c.What;
		EXPECT_EQ(after[0]->SourceType, c.SourceType) << c.What;
		if (c.SourceType == SRC_POINT)
		{
			for (int i = 0; i < 3; i++)
				EXPECT_EQ(after[0]->Point[i], c.Point[i]) << c.What << " " << i;
		}
		FSoundHarness::ClearChannels();
	}
	// A game loaded from a damaged kind saves again.
	Read(R"({"sounds":[{"sourcetype":9,"soundid":"save/two"}]})");
	// Kind 9 reads back as a known kind, so writing it again does not stop.
	EXPECT_NE(Write().find("save/two"), std::string::npos);
	// No array: nothing comes back, and the old sounds are gone.
	S_Sound(2, FSoundID("save/one"), 1, 0);
	Read("{}");
	// A document without the array leaves no records at all.
	EXPECT_EQ(Channels, nullptr);
}

TEST_F(SoundSaveTest, AnUnknownKindStopsTheWrite)
{
	FSoundChan *chan = S_GetChannel(nullptr);
	// Kind 5 is not one the writer knows.
	chan->SourceType = 5;
	chan->SoundID = chan->OrgID = FSoundID("save/one");
	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	try
	{
		S_SerializeSounds(arc);
		ADD_FAILURE() << "no error";
	}
	catch (const std::exception &err)
	{
		// The error message names the unknown kind. If nothing is thrown, ADD_FAILURE above
		// reports it.
		EXPECT_NE(std::string(err.what()).find("Unknown sound source type 5"), std::string::npos) << err.what();
	}
}

} // namespace
