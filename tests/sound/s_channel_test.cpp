// The channel records: their lists, stopping, the back end's callbacks,
// eviction and the rolloff curves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "sound/s_channel.h"
#include "sound/s_soundcore.h"
#include "support/sound_harness.h"

namespace
{

// The Part's field order, with the host's sizes.
TEST(SoundChannelValues, FieldsInOrder)
{
	// Offsets are taken from the record's start, so SysChannel must come first and be 8 bytes
	// wide.
	FSoundChan chan = FSoundChan();
	auto at = [&](const void *field) { return reinterpret_cast<const char *>(field) - reinterpret_cast<const char *>(&chan); };
	EXPECT_EQ(at(&chan.SysChannel), 0);
	EXPECT_EQ(sizeof(chan.SysChannel), 8u);
	// Each field listed must sit at a strictly higher offset than the one before it; the loop
	// checks neighbouring pairs and prints the index of the first pair out of order.
	const ptrdiff_t order[] = {at(&chan.SysChannel), at(&chan.StartTime), at(&chan.Rolloff), at(&chan.DistanceScale),
		at(&chan.NextChan), at(&chan.PrevChan), at(&chan.SoundID), at(&chan.OrgID), at(&chan.Volume), at(&chan.ChanFlags),
		at(&chan.Pitch), at(&chan.EntChannel), at(&chan.Priority), at(&chan.NearLimit), at(&chan.SourceType),
		at(&chan.LimitRange), at(&chan.Actor)};
	for (size_t i = 1; i < std::size(order); i++)
		EXPECT_LT(order[i - 1], order[i]) << i;
	// Actor and Point[0] start at the same offset, so writing one overwrites the first bytes of
	// the other.
	EXPECT_EQ(at(&chan.Actor), at(&chan.Point[0]));
}

TEST(SoundChannelValues, FlagsChannelsAndSourceKinds)
{
	// The flags must be single bits in this order: SCF_3D is 1, SCF_EVICTED 2, and so on up to
	// SCF_VIRTUAL at 1 << 11, which is 2048.
	const int flags[] = {SCF_3D, SCF_EVICTED, SCF_FORGET, SCF_LISTENERHEIGHT, SCF_PICKUPLOCAL, SCF_UI, SCF_NOPAUSE,
		SCF_AREA, SCF_LOOP, SCF_JUSTSTARTED, SCF_ATPOSITION, SCF_VIRTUAL};
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(flags[i], 1 << i) << i;
	EXPECT_EQ(ECHAN_AUTO, 0);
	// The source kinds are numbered 0 to 4 in the order listed.
	const int kinds[] = {SRC_NONE, SRC_ACTOR, SRC_SECTOR, SRC_POLYOBJ, SRC_POINT};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(kinds[i], i);
}

class SoundChannelTest : public testing::Test
{
protected:
	// The rolloff curve is global, so both its pointer and its size are cleared to keep a later
	// test from reading a curve left behind.
	void TearDown() override
	{
		S_SoundCurve = nullptr;
		S_SoundCurveSize = 0;
	}
	// Its Renderer records the channels stopped and answers position and length queries from
	// values the tests set.
	FSoundHarness Sound;
};

// Passes only when the record's links equal the expected ones and every other byte matches a
// value-initialised record; the links are nulled in a copy first so the memcmp compares only the
// other fields.
bool AllZero(const FSoundChan *chan, const FSoundChan *expectnext, FSoundChan **expectprev)
{
	FSoundChan copy = *chan;
	if (copy.NextChan != expectnext || copy.PrevChan != expectprev)
		return false;
	copy.NextChan = nullptr;
	copy.PrevChan = nullptr;
	static const FSoundChan zero = FSoundChan();
	return memcmp(&copy, &zero, sizeof(FSoundChan)) == 0;
}

TEST_F(SoundChannelTest, RecordsAreLinkedAtTheHeadAndReused)
{
	FSoundChan *a = S_GetChannel(nullptr);
	// A fresh record goes in at the head of an empty playing list, so NextChan is null and
	// PrevChan points at the Channels head pointer itself.
	EXPECT_TRUE(AllZero(a, nullptr, &Channels));
	FSoundChan *b = S_GetChannel(&Sound.Renderer);
	EXPECT_EQ(b->SysChannel, &Sound.Renderer);
	EXPECT_EQ(Channels, b);
	EXPECT_EQ(b->NextChan, a);
	// PrevChan holds the address of whatever link points at the record, here b's NextChan, so a
	// record can be unlinked without walking the list.
	EXPECT_EQ(a->PrevChan, &b->NextChan);
	FSoundChan *c = S_GetChannel(nullptr);
	// Records earlier tests returned stay on the free list below ours.
	FSoundChan *const earlierFree = FreeChannels;

	// Unlinking from the middle is done through PrevChan.
	b->Volume = 0.5f;
	b->ChanFlags = SCF_LOOP;
	// Returning b rewrites c's NextChan to a through b's PrevChan, pushes b on the free list and
	// wipes the volume and flags set above.
	S_ReturnChannel(b);
	// Playing lists the records from Channels onwards, so c, added last, comes first.
	EXPECT_EQ(FSoundHarness::Playing(), (std::vector<FSoundChan *>{c, a}));
	EXPECT_EQ(a->PrevChan, &c->NextChan);
	EXPECT_EQ(FreeChannels, b);
	EXPECT_TRUE(AllZero(b, earlierFree, &FreeChannels));
	S_ReturnChannel(c);
	EXPECT_EQ(FreeChannels, c);
	// The free list is last in, first out: c now sits above b.
	EXPECT_EQ(c->NextChan, b);

	// The free list's head is taken first.
	EXPECT_EQ(S_GetChannel(nullptr), c);
	EXPECT_EQ(S_GetChannel(nullptr), b);
	EXPECT_EQ(FreeChannels, earlierFree);
	// Reused records go back in at the head, so b, taken last, now leads.
	EXPECT_EQ(FSoundHarness::Playing(), (std::vector<FSoundChan *>{b, c, a}));
}

TEST_F(SoundChannelTest, StoppingARecord)
{
	// A null record must be accepted.
	S_StopChannel(nullptr);

	// Without a back-end channel it is returned at once.
	FSoundChan *idle = S_GetChannel(nullptr);
	idle->ChanFlags = SCF_EVICTED | SCF_LOOP;
	// Even an evicted, looping record is returned at once here, and the back end is not asked to
	// stop anything.
	S_StopChannel(idle);
	EXPECT_EQ(Channels, nullptr);
	EXPECT_TRUE(Sound.Renderer.Stops.empty());

	// A playing one is forgotten and its actor pointer cleared; the back
	// end ends it.
	FSoundChan *playing = S_GetChannel(&Sound.Renderer);
	playing->SourceType = SRC_ACTOR;
	playing->Actor = reinterpret_cast<AActor *>(0x40);
	playing->ChanFlags = SCF_LOOP;
	// The record reaches the free list through the back end's stop, which is recorded exactly
	// once.
	S_StopChannel(playing);
	ASSERT_EQ(Sound.Renderer.Stops.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Stops[0], playing);
	EXPECT_EQ(Channels, nullptr);
	EXPECT_EQ(FreeChannels, playing);

	// An evicted one with a channel keeps its flags and source.
	FSoundChan *evicted = S_GetChannel(&Sound.Renderer);
	evicted->SourceType = SRC_ACTOR;
	evicted->Actor = reinterpret_cast<AActor *>(0x40);
	evicted->ChanFlags = SCF_EVICTED;
	// It stays on the playing list with SysChannel cleared, so only the back end's channel is
	// given up.
	S_StopChannel(evicted);
	EXPECT_EQ(Channels, evicted);
	EXPECT_EQ(evicted->Actor, reinterpret_cast<AActor *>(0x40));
	EXPECT_EQ(evicted->SysChannel, nullptr);
	EXPECT_EQ(evicted->ChanFlags, SCF_EVICTED);
}

TEST_F(SoundChannelTest, SingularCountsEveryRecordByRequestedSound)
{
	EXPECT_FALSE(S_CheckSingular(7));
	FSoundChan *chan = S_GetChannel(nullptr);
	chan->OrgID = FSoundID(7);
	chan->SoundID = FSoundID(9);
	chan->ChanFlags = SCF_EVICTED;
	// The match is on OrgID, not SoundID, and an evicted record still counts.
	EXPECT_TRUE(S_CheckSingular(7));
	EXPECT_FALSE(S_CheckSingular(9));
}

TEST_F(SoundChannelTest, TheEndOfAChannel)
{
	// A null record must be accepted.
	S_ChannelEnded(nullptr);
	S_sfx.Clear();
	// Entry 0 is the placeholder, so tone gets a nonzero index; its non-null payload gives it a
	// sample the renderer reports as 1000 long.
	S_AddSoundLump("{ no sound }", -1);
	int tone = S_AddSoundLump("tone", -1);
	S_sfx[tone].Sample.Payload = reinterpret_cast<void *>(16);
	Sound.Renderer.SampleLength = 1000;

	// position is what the back end reports for the channel when it ends; kept means the record
	// stays on the playing list as evicted.
	struct Case
	{
		const char *name;
		int flags;
		unsigned position;
		bool kept;
	} cases[] = {
		{"looping", SCF_LOOP, 500, true},
		{"already evicted", SCF_EVICTED, 500, true},
		{"cut short on its first frame", SCF_JUSTSTARTED, 0, true},
		{"cut short midway", 0, 500, true},
		{"at its end", 0, 1000, false},
		{"position 0, not just started", 0, 0, false},
		{"forgotten looping", SCF_FORGET | SCF_LOOP, 500, false},
		{"forgotten evicted", SCF_FORGET | SCF_EVICTED, 500, false},
		{"forgotten cut short", SCF_FORGET | SCF_JUSTSTARTED, 0, false},
	};
	// Reading the table: a looping or evicted record is kept, one just started at position 0 is
	// kept, one stopped at 500 of 1000 is kept, one at 1000 or at 0 without SCF_JUSTSTARTED is
	// freed, and SCF_FORGET frees it in every case.
	for (const Case &c : cases)
	{
		FSoundChan *chan = S_GetChannel(&Sound.Renderer);
		chan->SoundID = FSoundID(tone);
		chan->ChanFlags = c.flags;
		Sound.Renderer.Positions = {{chan, c.position}};
		S_ChannelEnded(chan);
		// A kept record is returned by hand so the next case starts with an empty playing list.
		if (c.kept)
		{
			EXPECT_EQ(Channels, chan) << c.name;
			EXPECT_EQ(chan->SysChannel, nullptr) << c.name;
			EXPECT_EQ(chan->ChanFlags, c.flags | SCF_EVICTED) << c.name;
			S_ReturnChannel(chan);
		}
		else
		{
			EXPECT_EQ(Channels, nullptr) << c.name;
			EXPECT_EQ(FreeChannels, chan) << c.name;
		}
	}
	S_sfx.Clear();
}

TEST_F(SoundChannelTest, VirtualChangesSetAndClearTheFlag)
{
	FSoundChan *chan = S_GetChannel(&Sound.Renderer);
	chan->ChanFlags = SCF_3D;
	// Only SCF_VIRTUAL changes; SCF_3D stays set throughout.
	S_ChannelVirtualChanged(chan, true);
	EXPECT_EQ(chan->ChanFlags, SCF_3D | SCF_VIRTUAL);
	S_ChannelVirtualChanged(chan, false);
	EXPECT_EQ(chan->ChanFlags, SCF_3D);
	// A null record must be accepted.
	S_ChannelVirtualChanged(nullptr, true);
}

TEST_F(SoundChannelTest, EvictionKeepsThePositionAndTheRecords)
{
	FSoundChan *playing = S_GetChannel(&Sound.Renderer);
	playing->ChanFlags = SCF_3D;
	FSoundChan *positioned = S_GetChannel(&Sound.Renderer);
	positioned->ChanFlags = SCF_ATPOSITION;
	positioned->StartTime = 77;
	FSoundChan *virt = S_GetChannel(nullptr);
	virt->ChanFlags = SCF_EVICTED | SCF_LOOP;
	// The back end reports 1234 for playing and 999 for positioned; virt has no back-end channel
	// and gets no entry.
	Sound.Renderer.Positions = {{playing, 1234}, {positioned, 999}};
	S_EvictAllChannels();
	// Eviction leaves the playing list in its order.
	EXPECT_EQ(FSoundHarness::Playing(), (std::vector<FSoundChan *>{virt, positioned, playing}));
	// A record without SCF_ATPOSITION stores its current position, 1234, in StartTime and gains
	// that flag.
	EXPECT_EQ(playing->ChanFlags, SCF_3D | SCF_EVICTED | SCF_ATPOSITION);
	EXPECT_EQ(playing->StartTime, 1234u);
	EXPECT_EQ(playing->SysChannel, nullptr);
	// A record already marked SCF_ATPOSITION keeps its StartTime of 77 rather than the reported
	// 999.
	EXPECT_EQ(positioned->StartTime, 77u);
	EXPECT_EQ(positioned->ChanFlags, SCF_ATPOSITION | SCF_EVICTED);
	EXPECT_EQ(virt->ChanFlags, SCF_EVICTED | SCF_LOOP);
	// Only the two records with back-end channels are stopped.
	EXPECT_EQ(Sound.Renderer.Stops.size(), 2u);
}

TEST(SoundRolloff, VolumeFactorsByKindAndDistance)
{
	uint8_t curve[128];
	// A descending curve: byte i is 127 - i, so byte 0 is 127 and byte 127 is 0.
	for (int i = 0; i < 128; i++)
		curve[i] = uint8_t(127 - i);
	S_SoundCurve = curve;
	S_SoundCurveSize = 128;
	// Each setting is the curve kind, then two distances; kind 0 is the default, 1 linear, 2 log
	// and 3 the custom curve, as the case names say, and for kind 2 the second number acts as a
	// factor.
	FRolloffInfo def = {0, 200, 1200};
	FRolloffInfo lin = {1, 200, 1200};
	FRolloffInfo log = {2, 100, 1};
	FRolloffInfo custom = {3, 200, 1200};
	struct Case
	{
		const char *name;
		FRolloffInfo *rolloff;
		float distance;
		bool logarithmic;
		float expect;
	} cases[] = {
		{"default", &def, 700, false, 0.5f},
		{"default, logarithmic", &def, 700, true, float((std::pow(10., 0.5) - 1) / 9)},
		{"log", &log, 300, false, 1.f / 3},
		{"custom, v = 0.5", &custom, 700, false, 63.f / 127},
		{"custom, logarithmic", &custom, 700, true, float((std::pow(10., 63. / 127) - 1) / 9)},
		{"linear", &lin, 450, false, float(std::log10(9 * 0.75 + 1))},
		{"linear, logarithmic", &lin, 450, true, 0.75f},
		{"default at the minimum", &def, 200, false, 1.f},
		{"log below the minimum", &log, 50, false, 1.f},
		{"custom below the minimum", &custom, 10, true, 1.f},
		{"default at the maximum", &def, 1200, false, 0.f},
		{"linear past the maximum", &lin, 5000, false, 0.f},
		{"custom at the maximum", &custom, 1200, false, 0.f},
		{"no setting", nullptr, 10, false, 0.f},
	};
	// Worked cases: the default kind at 700 between 200 and 1200 gives (1200 - 700) / 1000 = 0.5,
	// or (10^0.5 - 1) / 9 when logarithmic; the linear kind at 450 gives 0.75 when logarithmic and
	// log10(9 × 0.75 + 1) otherwise; at or below the minimum the factor is 1, at or past the
	// maximum 0, and no setting gives 0.
	for (const Case &c : cases)
		EXPECT_NEAR(S_GetRolloff(c.rolloff, c.distance, c.logarithmic), c.expect, 1e-6) << c.name;
	// The byte read at v = 0.5 is the one at 64.
	curve[64] = 100;
	// Changing that byte to 100 moves the custom result to 100/127, so the factor is the byte read
	// divided by 127.
	EXPECT_NEAR(S_GetRolloff(&custom, 700, false), 100.f / 127, 1e-6);

	// Without a curve the custom kind is linear.
	S_SoundCurve = nullptr;
	S_SoundCurveSize = 0;
	// Without a curve the custom kind at 700 gives the default's 0.5.
	EXPECT_NEAR(S_GetRolloff(&custom, 700, false), 0.5f, 1e-6);
}

TEST(SoundRolloff, HostileSettingsStayBetweenZeroAndOne)
{
	// A three-byte curve: a distance just inside the maximum leaves 1 - v at
	// 1 in single precision, and the index must stay on the curve.
	uint8_t curve[4] = {127, 64, 0, 0xEE};
	// Only three bytes are declared; the fourth lies past that size, so a result from it would
	// show a read beyond the curve.
	S_SoundCurve = curve;
	S_SoundCurveSize = 3;
	FRolloffInfo custom = {3, -1e8f, 1.f};
	// The result follows curve[2], the last declared byte: 0 gives 0 and, after the change, 127
	// gives 1.
	EXPECT_EQ(S_GetRolloff(&custom, 0.99999994f, false), 0.f);
	curve[2] = 127;
	EXPECT_EQ(S_GetRolloff(&custom, 0.99999994f, false), 1.f);
	S_SoundCurve = nullptr;
	S_SoundCurveSize = 0;

	struct Case
	{
		FRolloffInfo rolloff;
		float distance;
	} cases[] = {
		{{2, 0, 0}, 10},    // minimum 0 and factor 0: 0/0
		{{2, 100, -1}, 300}, // negative factor
		{{2, 100, -0.5f}, 300},
		{{2, 0, 1}, 10},
		{{2, 100, NAN}, 300},
		{{0, 200, 100}, 150}, // maximum below the minimum
		{{1, NAN, NAN}, 10},
		{{0, 100, 200}, NAN},
	};
	// Each degenerate setting must give a factor between 0 and 1; a NaN result fails both
	// comparisons and so fails the check.
	for (const Case &c : cases)
	{
		float v = S_GetRolloff(const_cast<FRolloffInfo *>(&c.rolloff), c.distance, false);
		EXPECT_TRUE(v >= 0.f && v <= 1.f) << c.rolloff.CurveKind << " " << c.rolloff.NearDist << " " << c.rolloff.FarDist << " = " << v;
	}
}

} // namespace
