// Stopping sounds by source and asking what sources play, over records put
// straight into the channel list.

#include <gtest/gtest.h>

#include <vector>

#include "core/calltrace.h"
#include "gameflow/d_dmflags.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "playsim/actor.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// The actors are real, for the notes of the stops; the sector and the
// polyobject are only addresses.
AActor *A, *B;
// The two ints are never read; their addresses only give Sec and Poly distinct non-null values, so
// a stop or query by sector can never match a polyobject record, nor either one an actor's.
int SectorA, PolyA;
const sector_t *const Sec = reinterpret_cast<const sector_t *>(&SectorA);
const FPolyObj *const Poly = reinterpret_cast<const FPolyObj *>(&PolyA);

// TearDown clears the channel list before it destroys A and B, so no listed record is left
// pointing at a destroyed actor.
class ActorSoundTest : public testing::Test
{
protected:
	void SetUp() override
	{
		PClassActor *thing = NewActorClass(RootActorClass(), "QueryThing");
		A = MakeActor(thing, "a");
		B = MakeActor(thing, "b");
	}
	void TearDown() override
	{
		// SavedCompat is read when the fixture is constructed, before any case changes
		// i_compatflags, so the flags each test sets are undone here.
		i_compatflags = SavedCompat;
		FSoundHarness::ClearChannels();
		A->Destroy();
		B->Destroy();
		A = B = nullptr;
	}
	// A playing record (with a back-end channel) or an evicted one.
	static FSoundChan *Record(int type, const void *source, int channel, int id, bool playing = true)
	{
		// A playing record only needs a non-null back-end handle, so every playing record shares
		// this one address; the tests compare records, never handles.
		static int syschan;
		FSoundChan *chan = S_GetChannel(playing ? &syschan : nullptr);
		chan->SourceType = uint8_t(type);
		// A record with no source leaves Actor as it is; every other kind stores its source
		// (actor, sector or polyobject) in the Actor field, cast to an actor pointer, and is
		// matched by that address.
		if (type != SRC_NONE)
			chan->Actor = static_cast<AActor *>(const_cast<void *>(source));
		chan->EntChannel = uint8_t(channel);
		// SoundID and OrgID start equal, so a query matches on either; the GetSoundPlayingInfo
		// test changes SoundID alone to show which one is asked.
		chan->SoundID = chan->OrgID = FSoundID(id);
		chan->Volume = 1;
		if (!playing)
			chan->ChanFlags |= SCF_EVICTED;
		return chan;
	}
	static bool Listed(const FSoundChan *chan)
	{
		// Walks the whole list from Channels through NextChan, comparing pointers: a record that a
		// stop returned is no longer reachable here.
		for (FSoundChan *c = Channels; c != nullptr; c = c->NextChan)
			if (c == chan)
				return true;
		return false;
	}
	FActorClassesScope Scope;
	FSoundHarness Sound;
	int SavedCompat = i_compatflags;
};

TEST_F(ActorSoundTest, StoppingTakesEveryRecordOfTheSourceOnTheChannel)
{
	struct Case
	{
		const char *What;
		bool Slots; // compat_soundslots
		void (*Stop)();
		std::vector<bool> Left; // of the records made below, in order
	};
	// Both records of A on channel 2 go, playing and evicted; with compat_soundslots A's channel-4
	// record goes too. S_StopSound(2) takes only the record with no source, and a polyobject stop
	// on channel 2 finds nothing, since the polyobject record is on 3.
	const Case cases[] = {
	    {"actor on 2", false, [] { S_StopSound(A, 2); }, {false, false, true, true, true, true, true, true}},
	    {"actor on 2, any slot", true, [] { S_StopSound(A, 2); }, {false, false, false, true, true, true, true, true}},
	    {"no place on 2", false, [] { S_StopSound(2); }, {true, true, true, true, false, true, true, true}},
	    {"sector on 2", false, [] { S_StopSound(Sec, 2); }, {true, true, true, true, true, false, true, true}},
	    {"poly on 3", false, [] { S_StopSound(Poly, 3); }, {true, true, true, true, true, true, false, true}},
	    {"poly on 2", false, [] { S_StopSound(Poly, 2); }, {true, true, true, true, true, true, true, true}},
	};
	for (const Case &c : cases)
	{
		FSoundHarness::ClearChannels();
		i_compatflags = c.Slots ? COMPATF_SOUNDSLOTS : 0;
		// Two records of A on channel 2, one playing and one evicted.
		const std::vector<FSoundChan *> made = {Record(SRC_ACTOR, A, 2, 1), Record(SRC_ACTOR, A, 2, 2, false),
		    Record(SRC_ACTOR, A, 4, 3), Record(SRC_ACTOR, B, 2, 4), Record(SRC_NONE, nullptr, 2, 5),
		    Record(SRC_SECTOR, Sec, 2, 6), Record(SRC_POLYOBJ, Poly, 3, 7), Record(SRC_POINT, nullptr, 2, 8)};
		// Each case starts with an empty list of back-end stops.
		Sound.Renderer.Stops.clear();
		c.Stop();
		for (size_t i = 0; i < made.size(); i++)
			EXPECT_EQ(Listed(made[i]), c.Left[i]) << c.What << " record " << i;
	}
}

TEST_F(ActorSoundTest, AStoppedPlayingRecordGoesThroughTheBackEndAndAnEvictedOneAtOnce)
{
	FSoundChan *playing = Record(SRC_ACTOR, A, 1, 1);
	Record(SRC_ACTOR, A, 1, 2, false);
	// Both records leave the list, but only the playing one reaches the renderer's stop list; the
	// evicted one has no back-end channel and is dropped directly.
	S_StopSound(A, 1);
	EXPECT_EQ(Channels, nullptr);
	ASSERT_EQ(Sound.Renderer.Stops.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Stops[0], playing);
}

TEST_F(ActorSoundTest, IsActorPlayingSomethingAsksTheNewestMatchOnly)
{
	Record(SRC_ACTOR, A, 4, 3);
	Record(SRC_ACTOR, A, 2, 1); // newest
	Record(SRC_SECTOR, Sec, 2, 9);
	struct Case
	{
		int Channel;
		int Sound;
		bool Slots;
		bool Playing;
	};
	// Channel 0 means any channel, sound 0 or -1 any sound. The newest record of A (channel 2,
	// sound 1) answers alone, so sound 3 on channel 0 is false even though the channel-4 record
	// plays it; under compat_soundslots the asked channel 4 counts as 0, with the same result.
	const Case cases[] = {
	    {0, 0, false, true},  {0, -1, false, true}, {0, 1, false, true},
	    {0, 3, false, false}, // only the newest record is asked
	    {4, 3, false, true},  {4, 1, false, false}, {5, 0, false, false},
	    {4, 1, true, true},   // any slot: channel 0
	    {4, 3, true, false},
	};
	for (const Case &c : cases)
	{
		i_compatflags = c.Slots ? COMPATF_SOUNDSLOTS : 0;
		EXPECT_EQ(S_IsActorPlayingSomething(A, c.Channel, c.Sound), c.Playing)
		    << c.Channel << " " << c.Sound << " " << c.Slots;
		// The int and FSoundID overloads must agree in every case.
		EXPECT_EQ(S_IsActorPlayingSomething(A, c.Channel, FSoundID(c.Sound)), c.Playing);
	}
	EXPECT_FALSE(S_IsActorPlayingSomething(B, 0, 0));
}

TEST_F(ActorSoundTest, GetSoundPlayingInfoMatchesSourceKindAndRequestedSound)
{
	FSoundChan *evicted = Record(SRC_ACTOR, A, 1, 3, false);
	evicted->SoundID = FSoundID(12); // what the request became: not asked
	Record(SRC_SECTOR, Sec, 1, 4);
	Record(SRC_POLYOBJ, Poly, 1, 5);
	// Only OrgID, the requested sound, is compared, and evicted records count: the record answers
	// for 3 but not for 12.
	EXPECT_TRUE(S_GetSoundPlayingInfo(A, 3));
	EXPECT_FALSE(S_GetSoundPlayingInfo(A, 12));
	EXPECT_FALSE(S_GetSoundPlayingInfo(B, 3));
	EXPECT_TRUE(S_GetSoundPlayingInfo(Sec, 4));
	EXPECT_FALSE(S_GetSoundPlayingInfo(Sec, 5));
	EXPECT_TRUE(S_GetSoundPlayingInfo(Poly, 5));
	// The sector's address is no actor.
	EXPECT_FALSE(S_GetSoundPlayingInfo(reinterpret_cast<const AActor *>(Sec), 4));
	// Ids 0 and -1 never report as playing, even when a record holds exactly that id; the record
	// is returned at once so it cannot answer for the next id.
	for (int id : {0, -1})
	{
		FSoundChan *zero = Record(SRC_ACTOR, A, 2, id);
		EXPECT_FALSE(S_GetSoundPlayingInfo(A, id)) << id;
		S_ReturnChannel(zero);
	}
}

TEST_F(ActorSoundTest, ChangeSoundVolumeClampsAndStoresOnTheFirstMatch)
{
	FSoundChan *evicted = Record(SRC_ACTOR, A, 3, 1, false);
	FSoundChan *other = Record(SRC_ACTOR, A, 5, 2);
	struct Case
	{
		int Channel;
		float Volume;
		bool Slots;
		bool Found;
		FSoundChan *Changed;
		float Stored;
	};
	// The volume is clamped to 0..1, then stored on the record and passed to the renderer. With
	// compat_soundslots, channel 6 matches any channel, so the newest record (other, on channel 5)
	// changes rather than the evicted one.
	const Case cases[] = {
	    {3, 0.5f, false, true, evicted, 0.5f}, // evicted records too
	    {3, 2.f, false, true, evicted, 1.f},   {3, -1.f, false, true, evicted, 0.f},
	    {6, 0.5f, false, false, nullptr, 0},   {6, 0.25f, true, true, other, 0.25f}, // newest first
	};
	for (const Case &c : cases)
	{
		i_compatflags = c.Slots ? COMPATF_SOUNDSLOTS : 0;
		Sound.Renderer.Volumes.clear();
		EXPECT_EQ(S_ChangeSoundVolume(A, c.Channel, c.Volume), c.Found) << c.Channel << " " << c.Volume;
		if (!c.Found)
		{
			EXPECT_TRUE(Sound.Renderer.Volumes.empty());
			continue;
		}
		ASSERT_EQ(Sound.Renderer.Volumes.size(), 1u);
		EXPECT_EQ(Sound.Renderer.Volumes[0].first, c.Changed);
		EXPECT_EQ(Sound.Renderer.Volumes[0].second, c.Stored);
		EXPECT_EQ(c.Changed->Volume, c.Stored);
	}
	// B has no record at all, so nothing is found.
	EXPECT_FALSE(S_ChangeSoundVolume(B, 3, 1.f));
}

} // namespace
