// Starting sounds: the start procedure with its limits, channels and
// replacement; the positions of sources; the listener; the per-frame
// update and the restarting of evicted records.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_environment.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// Builds n bytes counting up from 0 and wrapping at 256 through the uint8_t cast, so
// Samples(300)[256] is 0; the lumps only need non-empty data.
Bytes Samples(size_t n)
{
	Bytes out(n);
	for (size_t i = 0; i < n; i++)
		out[i] = uint8_t(i);
	return out;
}

// Each test starts from the same world: a placeholder table entry, then Tone and Buzz, one sector
// Floor, and Source at x=100 and Other at x=300. Every global that tests change is saved in SetUp
// and written back in TearDown.
class SoundStartTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The copies are taken before any clearing, so tests may change S_sfx entries, compat
		// flags or level time freely and TearDown restores them.
		SavedSounds = S_sfx;
		SavedLists = RandomSoundLists;
		SavedRolloff = S_Rolloff;
		SavedCompat = i_compatflags;
		SavedConsole = consoleplayer;
		SavedTime = level.time;
		SavedZones = Zones;
		S_sfx.Clear();
		RandomSoundLists.Clear();
		S_ClearPlayerSounds();
		// Default rolloff; AStartedRecord reads its far distance of 1200 back from a started
		// record.
		S_Rolloff = {0, 200, 1200};
		i_compatflags = 0;
		consoleplayer = 0;
		players[0].camera = nullptr;
		level.time = 0;
		// A single portal group, so no displacement applies unless a test resets to more groups,
		// as PortalDisplacementSigns does.
		Displacements.Reset(1);
		// Lump data for "tone" (100 bytes) and "buzz" (200 bytes); it is kept until TearDown
		// because table entries and RestartRules refer to these lumps by number.
		Files = std::make_unique<FSoundLumps>(
			std::vector<std::pair<std::string, Bytes>>{{"tone", Samples(100)}, {"buzz", Samples(200)}});
		// Added first so Tone and Buzz get nonzero ids; id 0 is the "no sound" case that
		// RefusedRequests expects to be refused.
		S_AddSoundLump("{ no sound }", -1);
		Tone = S_AddSoundLump("tone", Files->Lump("tone"));
		Buzz = S_AddSoundLump("buzz", Files->Lump("buzz"));
		S_HashSounds();

		Floor.floorplane.set(0, 0, 1, 0);     // at 0
		Floor.ceilingplane.set(0, 0, -1, 128); // at 128
		// Sector sounds that are not area sounds use this spot, e.g. (50, 64, 60) in
		// SourcePositions.
		Floor.centerspot = DVector2(50, 60);
		// Source and Other stand 200 units apart on x; TheNearLimit and the listener checks depend
		// on these places.
		Source = NewActor("source", 100, 0, 0);
		Other = NewActor("other", 300, 0, 0);
	}
	void TearDown() override
	{
		// Records are cleared before the actors are destroyed, so no record still refers to an
		// actor as it goes away.
		FSoundHarness::ClearChannels();
		// Destroys every actor made through NewActor; a test that destroys one itself pops it from
		// Actors first, as PausedEffectsAndSilentPickups does.
		for (AActor *actor : Actors)
			actor->Destroy();
		players[0].camera = nullptr;
		// Choices arrays are made with new[] inside tests; they are freed here before the saved
		// lists replace RandomSoundLists and drop the pointers.
		for (FRandomSoundList &list : RandomSoundLists)
			delete[] list.Choices;
		S_ClearPlayerSounds();
		Files.reset();
		S_sfx = SavedSounds;
		RandomSoundLists = SavedLists;
		S_Rolloff = SavedRolloff;
		i_compatflags = SavedCompat;
		consoleplayer = SavedConsole;
		level.time = SavedTime;
		Zones = SavedZones;
		Displacements.Reset(1);
	}

	// Makes the shared actor class on first use, places the actor in Floor at the given map point,
	// and records it for TearDown.
	AActor *NewActor(const char *tag, double x, double y, double z)
	{
		if (Thing == nullptr)
			Thing = NewActorClass(RootActorClass(), "SoundThing");
		AActor *actor = MakeActor(Thing, tag);
		actor->pos = DVector3(x, y, z);
		actor->Sector = &Floor;
		Actors.push_back(actor);
		return actor;
	}
	// The newest actor, so Actors.back() finds it in ARemovedActorsSoundsLetGoOfIt.
	AActor *Third() { return NewActor("third", 0, 500, 0); }
	// Returns the renderer's most recent start; it has no meaning when nothing started, so callers
	// assert StartCount first.
	const FRecordingSoundRenderer::Start &LastStart() const { return Sound.Renderer.Starts.back(); }
	size_t StartCount() const { return Sound.Renderer.Starts.size(); }
	// Tests treat index 0 as the most recently started record; after AStartedRecord's second
	// start, Playing()[0] is the unpositioned one.
	std::vector<FSoundChan *> Playing() const { return FSoundHarness::Playing(); }

	FActorClassesScope Scope;
	PClassActor *Thing = nullptr;
	FSoundHarness Sound;
	std::unique_ptr<FSoundLumps> Files;
	// The only sector: floor at height 0, ceiling at 128, no lines unless a test attaches them.
	sector_t Floor;
	AActor *Source = nullptr, *Other = nullptr;
	std::vector<AActor *> Actors;
	int Tone = 0, Buzz = 0;
	TArray<sfxinfo_t> SavedSounds;
	TArray<FRandomSoundList> SavedLists;
	TArray<zone_t> SavedZones;
	FRolloffInfo SavedRolloff = {};
	int SavedCompat = 0, SavedConsole = 0, SavedTime = 0;
};

TEST_F(SoundStartTest, RefusedRequests)
{
	const float nan = std::nanf("");
	struct Case
	{
		const char *name;
		float volume;
		int sound;
	} cases[] = {
		{"volume 0", 0.f, Tone},
		{"negative volume", -1.f, Tone},
		{"NaN volume", nan, Tone},
		{"infinite volume", INFINITY, Tone},
		{"no sound", 1.f, 0},
		{"negative sound", 1.f, -3},
		{"sound past the table", 1.f, 9999},
	};
	// Every case goes through both the actor form and the unpositioned form with channel 34, and
	// neither may record a start.
	for (const Case &c : cases)
	{
		S_Sound(Source, CHAN_WEAPON, FSoundID(c.sound), c.volume, ATTN_NORM);
		S_Sound(34, FSoundID(c.sound), c.volume, 0.f);
		EXPECT_EQ(StartCount(), 0u) << c.name;
	}
	// A sound volume of 0 in the table.
	S_sfx[Tone].Volume = 0;
	// The table volume multiplies the requested one, so 0 × 1 leaves nothing to play.
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 0u);
	S_sfx[Tone].Volume = 1;
	// Sound switched off.
	nosfx = true;
	S_Sound(34, FSoundID(Tone), 1.f, 0.f);
	nosfx = false;
	nosound = true;
	S_Sound(34, FSoundID(Tone), 1.f, 0.f);
	nosound = false;
	EXPECT_EQ(StartCount(), 0u);
	// A null actor, or one in a silent sector.
	S_Sound(static_cast<AActor *>(nullptr), CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	// Both the ordinary start and the min/max-distance form are refused while the sector is
	// flagged.
	Floor.Flags = 1;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_SoundMinMaxDist(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, 10, 100);
	Floor.Flags = 0;
	EXPECT_EQ(StartCount(), 0u);
	EXPECT_TRUE(Playing().empty());
	// An empty sound is never played.
	int empty = S_AddSoundLump("empty", sfx_empty);
	S_Sound(34, FSoundID(empty), 1.f, 0.f);
	EXPECT_EQ(StartCount(), 0u);
}

TEST_F(SoundStartTest, AStartedRecord)
{
	// The table volume times the requested one gives 0.5 × 0.8 = 0.4, seen in both the start and
	// the record.
	S_sfx[Tone].Volume = 0.5f;
	// With Other as camera, the listener stands at (300, 0, 0) and Source's sound is not the
	// camera's own, so it keeps priority 0 and the default near limit of 2.
	players[0].camera = Other;
	// SCF_NOPAUSE passes to the renderer as SSF_NOPAUSE and stays in ChanFlags; CHAN_WEAPON gives
	// entity channel 1.
	S_Sound(Source, int(CHAN_WEAPON) | SCF_NOPAUSE, FSoundID(Tone), 0.8f, ATTN_NORM);
	ASSERT_EQ(StartCount(), 1u);
	const FRecordingSoundRenderer::Start &start = LastStart();
	EXPECT_TRUE(start.Is3D);
	EXPECT_EQ(start.Sample.Payload, S_sfx[Tone].Sample3D.Payload);
	EXPECT_FLOAT_EQ(start.Volume, 0.4f);
	EXPECT_EQ(start.Pitch, 128);
	EXPECT_EQ(start.Priority, 0);
	EXPECT_EQ(start.EntChannel, 1);
	EXPECT_EQ(start.Flags, SSF_NOPAUSE);
	EXPECT_EQ(start.Pos, TVector3<float>(100, 0, 0));
	EXPECT_TRUE(start.Listener.valid);
	EXPECT_EQ(start.Listener.position, TVector3<float>(300, 0, 0));
	EXPECT_EQ(start.Rolloff.FarDist, 1200.f); // the default rolloff
	ASSERT_EQ(Playing().size(), 1u);
	FSoundChan *chan = Playing()[0];
	EXPECT_EQ(chan, start.Channel);
	EXPECT_EQ(chan->ChanFlags, SCF_3D | SCF_JUSTSTARTED | SCF_NOPAUSE);
	EXPECT_FLOAT_EQ(chan->Volume, 0.4f);
	EXPECT_EQ(chan->Pitch, 128);
	EXPECT_EQ(chan->SoundID, FSoundID(Tone));
	EXPECT_EQ(chan->OrgID, FSoundID(Tone));
	EXPECT_EQ(chan->EntChannel, 1);
	EXPECT_EQ(chan->DistanceScale, 1.f);
	EXPECT_EQ(chan->NearLimit, 2);
	// 65536 is 256 squared, the radius TheNearLimit relies on.
	EXPECT_EQ(chan->LimitRange, 65536.f);
	EXPECT_EQ(chan->SourceType, SRC_ACTOR);
	EXPECT_EQ(chan->Actor, Source);

	// Unpositioned at attenuation 0: 2D, priority 80, no reverb for UI.
	S_Sound(34, FSoundID(Buzz), 3.f, 0.f);
	ASSERT_EQ(StartCount(), 2u);
	EXPECT_FALSE(LastStart().Is3D);
	EXPECT_EQ(LastStart().Sample.Payload, S_sfx[Buzz].Sample.Payload);
	EXPECT_EQ(LastStart().Volume, 1.f); // capped
	EXPECT_EQ(LastStart().Flags, SSF_NOPAUSE | SSF_NOREVERB);
	chan = Playing()[0];
	// No SCF_3D here, and the source type is none, though the start carries listener height and UI
	// flags.
	EXPECT_EQ(chan->ChanFlags, SCF_LISTENERHEIGHT | SCF_JUSTSTARTED | SCF_UI);
	EXPECT_EQ(chan->SourceType, SRC_NONE);
	EXPECT_EQ(chan->Priority, 80);
	EXPECT_EQ(chan->EntChannel, 2);

	// A point, stored as (x, z, y); the camera's own sounds have priority 80.
	S_Sound(DVector3(1, 2, 3), int(CHAN_WEAPON) | SCF_LOOP | SCF_AREA, FSoundID(Buzz), 1.f, ATTN_NORM);
	chan = Playing()[0];
	EXPECT_EQ(chan->SourceType, SRC_POINT);
	EXPECT_EQ(chan->Point[0], 1.f);
	EXPECT_EQ(chan->Point[1], 3.f);
	EXPECT_EQ(chan->Point[2], 2.f);
	EXPECT_EQ(LastStart().Flags, SSF_LOOP | SSF_AREA);
	// Other is the camera, so its sound takes priority 80 and its record gets near limit 0.
	S_Sound(Other, CHAN_WEAPON, FSoundID(Buzz), 1.f, ATTN_NORM);
	EXPECT_EQ(LastStart().Priority, 80);
	EXPECT_EQ(Playing()[0]->NearLimit, 0);
}

TEST_F(SoundStartTest, OtherStartForms)
{
	// The min/max form sets a rolloff of curve kind 1 from 10 to 100 and leaves the distance scale
	// at 1.
	S_SoundMinMaxDist(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, 10, 100);
	ASSERT_EQ(StartCount(), 1u);
	EXPECT_EQ(LastStart().DistScale, 1.f);
	EXPECT_EQ(LastStart().Rolloff.CurveKind, 1);
	EXPECT_EQ(LastStart().Rolloff.NearDist, 10.f);
	EXPECT_EQ(LastStart().Rolloff.FarDist, 100.f);

	// Local: unpositioned at attenuation 0 only for the console player's
	// own view.
	S_PlaySound(Source, 3, FSoundID(Buzz), 1.f, ATTN_NORM, true);
	EXPECT_EQ(StartCount(), 1u);
	players[0].camera = Source;
	S_PlaySound(Source, 3, FSoundID(Buzz), 1.f, ATTN_NORM, true);
	ASSERT_EQ(StartCount(), 2u);
	EXPECT_FALSE(LastStart().Is3D);
	EXPECT_EQ(Playing()[0]->SourceType, SRC_NONE);
	// A non-local start keeps the actor as source even when it is not the camera.
	S_PlaySound(Other, 3, FSoundID(Buzz), 1.f, ATTN_NORM, false);
	ASSERT_EQ(StartCount(), 3u);
	EXPECT_EQ(Playing()[0]->Actor, Other);
	// A null actor is refused in both forms.
	S_PlaySound(nullptr, 3, FSoundID(Buzz), 1.f, ATTN_NORM, false);
	EXPECT_EQ(StartCount(), 3u);
}

TEST_F(SoundStartTest, TheLinkWalk)
{
	// An alias with its own rolloff and limits, a random list, and a
	// player reference.
	int alias = S_AddSoundLump("alias", -1);
	S_sfx[alias].Link = unsigned(Tone);
	S_sfx[alias].NearLimit = -1;
	S_sfx[alias].PitchMask = 0;
	S_sfx[alias].Attenuation = 0.5f;
	S_sfx[Tone].NearLimit = 5;
	S_sfx[Tone].LimitRange = 100;
	S_sfx[Tone].Rolloff = {1, 50, 500};
	S_sfx[Tone].Attenuation = 2.f;
	S_AddSoundLump("{ no sound }", -1); // padding, never used
	S_Sound(Source, CHAN_WEAPON, FSoundID(alias), 1.f, ATTN_NORM);
	ASSERT_EQ(StartCount(), 1u);
	FSoundChan *chan = Playing()[0];
	EXPECT_EQ(chan->SoundID, FSoundID(Tone));
	EXPECT_EQ(chan->OrgID, FSoundID(alias));
	EXPECT_EQ(chan->NearLimit, 5);
	EXPECT_EQ(chan->LimitRange, 100.f);
	EXPECT_EQ(LastStart().Rolloff.NearDist, 50.f);
	// Only the final sound's attenuation counts for an alias.
	EXPECT_EQ(chan->DistanceScale, 2.f);

	// A random list multiplies by its own attenuation too.
	FRandomSoundList list;
	list.Owner = 0;
	list.NumChoices = 1;
	list.Choices = new uint16_t[1]{uint16_t(Buzz)};
	int random = S_AddSoundLump("random", -1);
	S_sfx[random].Link = RandomSoundLists.Push(list);
	S_sfx[random].IsRandomList = true;
	S_sfx[random].Attenuation = 0.5f;
	S_sfx[random].PitchMask = 15;
	S_sfx[Buzz].PitchMask = 0;
	S_sfx[Buzz].Attenuation = 3.f;
	// Reseeding with 5 lets the expectation replay the same first two draws; the mask 15 comes
	// from the random entry although Buzz's own mask is 0.
	M_Random.Init(5);
	S_Sound(Other, CHAN_WEAPON, FSoundID(random), 1.f, ATTN_NORM);
	ASSERT_EQ(StartCount(), 2u);
	EXPECT_EQ(Playing()[0]->SoundID, FSoundID(Buzz));
	EXPECT_FLOAT_EQ(Playing()[0]->DistanceScale, 1.5f);
	// The pitch mask stays the requested sound's.
	M_Random.Init(5);
	const uint32_t r1 = M_Random.GenRand32(), r2 = M_Random.GenRand32();
	// The second draw is added and the first subtracted, each kept to 4 bits.
	EXPECT_EQ(Playing()[0]->Pitch, 128 + int(r2 & 15) - int(r1 & 15));

	// A player reference takes the near limit of what it resolves to.
	FScanner sc;
	sc.OpenString("SNDINFO", "x");
	// A reserved player reference, bound for class "player" and gender 0 to Tone; its own near
	// limit of 9 is ignored in favour of Tone's 5.
	int pain = S_ReservePlayerSound("*pain", sc);
	S_AddPlayerSoundExisting("player", 0, pain, Tone);
	S_ShrinkPlayerSoundLists();
	S_sfx[pain].NearLimit = 9;
	S_Sound(Source, CHAN_VOICE, FSoundID(pain), 1.f, ATTN_NORM);
	ASSERT_EQ(StartCount(), 3u);
	EXPECT_EQ(Playing()[0]->SoundID, FSoundID(Tone));
	EXPECT_EQ(Playing()[0]->OrgID, FSoundID(pain));
	EXPECT_EQ(Playing()[0]->NearLimit, 5);
}

TEST_F(SoundStartTest, ALinkCycleIsRefused)
{
	FScanner sc;
	sc.OpenString("SNDINFO", "x");
	// a and b refer to each other, a is also bound to random, random's only choice is a, and back
	// leads into random; no resolution ends at a playable sound.
	int a = S_ReservePlayerSound("*a", sc);
	int b = S_ReservePlayerSound("*b", sc);
	S_AddPlayerSoundExisting("player", 0, a, b);
	S_AddPlayerSoundExisting("player", 0, b, a);
	// A random list whose choice leads back to it.
	int back = S_AddSoundLump("back", -1);
	FRandomSoundList list;
	list.NumChoices = 1;
	list.Choices = new uint16_t[1]{uint16_t(a)};
	int random = S_AddSoundLump("random", -1);
	S_sfx[random].Link = RandomSoundLists.Push(list);
	S_sfx[random].IsRandomList = true;
	S_AddPlayerSoundExisting("player", 0, a, random);
	S_sfx[back].Link = unsigned(random);
	S_ShrinkPlayerSoundLists();
	// Every id is tried in both forms and none may start or leave a record.
	for (int id : {a, b, random, back})
	{
		S_Sound(Source, CHAN_VOICE, FSoundID(id), 1.f, ATTN_NORM);
		S_Sound(34, FSoundID(id), 1.f, 0.f);
	}
	EXPECT_EQ(StartCount(), 0u);
	EXPECT_TRUE(Playing().empty());
}

TEST_F(SoundStartTest, TheNearLimit)
{
	// third is 100 units from Source and within 256 of Other, so two copies are already in range
	// of it; far is 1900 units from Other.
	AActor *third = NewActor("third", 100, 100, 0);
	AActor *far = NewActor("far", 2000, 0, 0);
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Other, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	ASSERT_EQ(StartCount(), 2u);
	// Other is 200 units from the third, within 256: refused.
	S_Sound(third, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 2u);
	// Far away it starts.
	S_Sound(far, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 3u);
	// A looping copy becomes a virtual record.
	S_Sound(third, CHAN_BODY | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 3u);
	ASSERT_EQ(Playing().size(), 4u);
	FSoundChan *virt = Playing()[0];
	EXPECT_EQ(virt->SysChannel, nullptr);
	EXPECT_EQ(virt->ChanFlags & (SCF_EVICTED | SCF_LOOP), SCF_EVICTED | SCF_LOOP);
	EXPECT_EQ(virt->Actor, third);
	ASSERT_EQ(Sound.Renderer.Marked.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Marked[0], virt);
	// An actor restarting on its own channel passes.
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 4u);
	// The camera's own sounds and unpositioned ones are never limited.
	players[0].camera = third;
	// third is now the camera, so its copy passes even though two others are in range.
	S_Sound(third, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 5u);
	// The unpositioned form has no actor and is never limited, so both starts count.
	S_Sound(CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 7u);
	players[0].camera = nullptr;
	// At attenuation 0 every playing copy counts, whatever the distance.
	AActor *farther = NewActor("farther", 9000, 0, 0);
	// Copies already play at Source, Other, far and third; at attenuation 0 they all count, so the
	// start at x=9000 is refused.
	S_Sound(farther, CHAN_WEAPON, FSoundID(Tone), 1.f, 0.f);
	EXPECT_EQ(StartCount(), 7u);
}

TEST_F(SoundStartTest, SingularSounds)
{
	// A singular sound allows one copy at a time whichever actor asks.
	S_sfx[Tone].IsSingular = true;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Other, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 1u);
	// Even an evicted record holds it.
	Playing()[0]->ChanFlags |= SCF_EVICTED;
	S_Sound(Other, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 1u);
	// The refused looping start is still kept, as an evicted record: the count stays 1 but there
	// are now two records, the newest evicted.
	S_Sound(Other, int(CHAN_WEAPON) | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 1u);
	ASSERT_EQ(Playing().size(), 2u);
	EXPECT_EQ(Playing()[0]->ChanFlags & SCF_EVICTED, SCF_EVICTED);
}

TEST_F(SoundStartTest, AutomaticChannelsAndReplacement)
{
	// With near limit 0 none of these starts is refused by the limit, so only channel use decides.
	S_sfx[Tone].NearLimit = 0;
	S_sfx[Buzz].NearLimit = 0;
	for (int ch : {0, 7, 6})
		S_Sound(Source, ch, FSoundID(Tone), 1.f, ATTN_NORM);
	// With 0, 7 and 6 taken the automatic choice is 5.
	S_Sound(Source, ECHAN_AUTO, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(Playing()[0]->EntChannel, 5);
	for (int ch : {4, 3, 2, 1})
		S_Sound(Source, ch, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 8u);
	// Channels 1 to 7 are all taken; the automatic request neither starts nor stops anything.
	S_Sound(Source, ECHAN_AUTO, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 8u);
	EXPECT_TRUE(Sound.Renderer.Stops.empty());

	// The same channel of the same actor replaces the first record.
	FSoundChan *voice = nullptr;
	for (FSoundChan *chan : Playing())
		if (chan->EntChannel == 2)
			voice = chan;
	// Source already plays on channel 2, so that record is stopped and the count stays at 8.
	S_Sound(Source, 2, FSoundID(Buzz), 1.f, ATTN_NORM);
	ASSERT_EQ(Sound.Renderer.Stops.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Stops[0], voice);
	EXPECT_EQ(Playing().size(), 8u);
	FSoundHarness::ClearChannels();
	Sound.Renderer.Stops.clear();

	// Compatible slots: every sound on channel 1.
	i_compatflags = COMPATF_SOUNDSLOTS;
	S_Sound(Other, 2, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Other, 4, FSoundID(Buzz), 1.f, ATTN_NORM);
	ASSERT_EQ(Playing().size(), 1u);
	EXPECT_EQ(Playing()[0]->EntChannel, 1);
	EXPECT_EQ(Playing()[0]->SoundID, FSoundID(Buzz));
	i_compatflags = 0;
	FSoundHarness::ClearChannels();
	Sound.Renderer.Stops.clear();

	// Unpositioned sounds overlap; so do sector and point sounds on 0;
	// positioned ones on another channel replace.
	S_Sound(2, FSoundID(Tone), 1.f, 0.f);
	S_Sound(2, FSoundID(Tone), 1.f, 0.f);
	S_Sound(&Floor, 0, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(&Floor, 0, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(DVector3(5, 5, 5), 0, FSoundID(Tone), 1.f, 0.f);
	S_Sound(DVector3(5, 5, 5), 0, FSoundID(Tone), 1.f, 0.f);
	EXPECT_EQ(Playing().size(), 6u);
	EXPECT_TRUE(Sound.Renderer.Stops.empty());
	// Sector channel 3 Buzz replaces Tone; point (5,5,6) differs from (5,5,5) and overlaps;
	// (5,5,5) Buzz replaces the first point. That is 6 + 5 − 2 = 9 records and 2 stops.
	S_Sound(&Floor, 3, FSoundID(Tone), 1.f, 0.f);
	S_Sound(&Floor, 3, FSoundID(Buzz), 1.f, 0.f);
	S_Sound(DVector3(5, 5, 5), 3, FSoundID(Tone), 1.f, 0.f);
	S_Sound(DVector3(5, 5, 6), 3, FSoundID(Tone), 1.f, 0.f);
	S_Sound(DVector3(5, 5, 5), 3, FSoundID(Buzz), 1.f, 0.f);
	EXPECT_EQ(Sound.Renderer.Stops.size(), 2u);
	EXPECT_EQ(Playing().size(), 9u);
}

TEST_F(SoundStartTest, PausedEffectsAndSilentPickups)
{
	// While effects are paused a plain start is refused, but UI, no-pause and looping starts pass;
	// the loop passes even 9000 units away.
	EffectsPaused = true;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 0u);
	S_Sound(Source, int(CHAN_WEAPON) | SCF_UI, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Other, int(CHAN_WEAPON) | SCF_NOPAUSE, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(DVector3(9000, 0, 0), int(CHAN_WEAPON) | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 3u);
	EffectsPaused = false;

	// Under COMPATF_SILENTPICKUP a local pickup sound starts only when its actor is the camera.
	i_compatflags = COMPATF_SILENTPICKUP;
	S_Sound(Source, 3 | SCF_PICKUPLOCAL, FSoundID(Buzz), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 3u);
	players[0].camera = Source;
	S_Sound(Source, 3 | SCF_PICKUPLOCAL, FSoundID(Buzz), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 4u);
	// A destroyed camera is cleared and counts as none.
	AActor *gone = NewActor("gone", 0, 0, 0);
	players[0].camera = gone;
	gone->Destroy();
	Actors.pop_back();
	S_Sound(Source, 3 | SCF_PICKUPLOCAL, FSoundID(Buzz), 1.f, ATTN_NORM);
	EXPECT_EQ(StartCount(), 4u);
	EXPECT_EQ(players[0].camera.ForceGet(), nullptr);
	i_compatflags = 0;
}

TEST_F(SoundStartTest, PitchVariation)
{
	// With mask 15 the pitch spans 128 − 15 = 113 to 128 + 15 = 143, and 2000 tries reach both
	// ends; channels are cleared each round so starts stay independent.
	S_sfx[Tone].PitchMask = 15;
	S_sfx[Tone].NearLimit = 0;
	int low = 128, high = 128;
	for (int i = 0; i < 2000; i++)
	{
		S_Sound(CHAN_WEAPON, FSoundID(Tone), 1.f, 0.f);
		int pitch = LastStart().Pitch;
		low = std::min(low, pitch);
		high = std::max(high, pitch);
		FSoundHarness::ClearChannels();
	}
	EXPECT_EQ(low, 113);
	EXPECT_EQ(high, 143);
}

TEST_F(SoundStartTest, AFailedStartLeavesOnlyLoopingRecords)
{
	// With every renderer start failing, a one-shot leaves no record; a loop is kept as an
	// evicted, just-started 3D record and marked.
	Sound.Renderer.FailStarts = true;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_TRUE(Playing().empty());
	S_Sound(Source, int(CHAN_WEAPON) | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	ASSERT_EQ(Playing().size(), 1u);
	EXPECT_EQ(Playing()[0]->ChanFlags, SCF_LOOP | SCF_EVICTED | SCF_3D | SCF_JUSTSTARTED);
	EXPECT_EQ(Sound.Renderer.Marked.size(), 1u);
}

TEST_F(SoundStartTest, SteadyPlayAllocatesNothing)
{
	// Counts the records on the free list by following NextChan.
	auto freecount = [] {
		int n = 0;
		for (FSoundChan *chan = FreeChannels; chan != nullptr; chan = chan->NextChan)
			n++;
		return n;
	};
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	FSoundChan *first = Playing()[0];
	const int free = freecount();
	for (int i = 0; i < 100; i++)
	{
		// A stopped record goes to the head of FreeChannels and the next start takes it back, so
		// 100 rounds leave the free count unchanged.
		S_StopChannel(Playing()[0]);
		EXPECT_EQ(FreeChannels, first);
		S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
		ASSERT_EQ(Playing()[0], first);
		ASSERT_EQ(freecount(), free);
	}
}

TEST_F(SoundStartTest, SourcePositions)
{
	const float pt[3] = {10, 20, 30};
	TVector3<float> pos, vel;
	// Without a camera the listener stands at the origin.
	S_CalcSourcePosVel(SRC_NONE, nullptr, nullptr, nullptr, nullptr, 0, 0, &pos, &vel);
	EXPECT_EQ(pos, TVector3<float>(0, 0, 0));
	S_CalcSourcePosVel(SRC_POINT, nullptr, nullptr, nullptr, pt, 0, 0, &pos, &vel);
	EXPECT_EQ(pos, TVector3<float>(10, 20, 30));
	EXPECT_EQ(vel, TVector3<float>(0, 0, 0));

	AActor *listener = NewActor("listener", 40, 50, 64);
	players[0].camera = listener;
	// The listener at (40, 50, 64) is given as (40, 64, 50); an actor source with a null actor
	// also falls back to the listener.
	S_CalcSourcePosVel(SRC_NONE, nullptr, nullptr, nullptr, nullptr, 0, 0, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(40, 64, 50));
	S_CalcSourcePosVel(SRC_ACTOR, nullptr, nullptr, nullptr, nullptr, 0, 0, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(40, 64, 50));
	// Listener height replaces the point's second component with the listener's 64.
	S_CalcSourcePosVel(SRC_POINT, nullptr, nullptr, nullptr, pt, 0, SCF_LISTENERHEIGHT, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(10, 64, 30));

	// A non-area sector sound: the centre spot at the listener's height.
	S_CalcSourcePosVel(SRC_SECTOR, nullptr, &Floor, nullptr, nullptr, 1, 0, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(50, 64, 60));
	// Area sounds by their channel: the floor's height below the listener.
	vertex_t v1{0, 0}, v2{100, 0};
	line_t line;
	line.v1 = &v1;
	line.v2 = &v2;
	line_t *lines[] = {&line};
	Floor.Lines = lines;
	Floor.linecount = 1;
	struct Case
	{
		int channel;
		double listenz;
		float expect;
	} cases[] = {
		{1, 64, 0}, {1, -10, -10}, {2, 64, 128}, {2, 200, 200}, {4, 64, 64}, {4, -5, 0}, {4, 300, 128}, {3, 77, 77},
	};
	for (const Case &c : cases)
	{
		listener->pos.Z = c.listenz;
		S_CalcSourcePosVel(SRC_SECTOR, nullptr, &Floor, nullptr, nullptr, c.channel, SCF_AREA, &pos, nullptr);
		EXPECT_EQ(pos, TVector3<float>(40, c.expect, 0)) << c.channel << " " << c.listenz;
	}
	// Under the compatible rule the centre spot.
	i_compatflags = COMPATF_SECTORSOUNDS;
	listener->pos.Z = 64;
	S_CalcSourcePosVel(SRC_SECTOR, nullptr, &Floor, nullptr, nullptr, 1, SCF_AREA, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(50, 0, 60));
	i_compatflags = 0;

	// An actor moving 10 units a tic along map y.
	Source->Vel = DVector3(0, 10, 0);
	Source->pos = DVector3(1, 2, 3);
	S_CalcSourcePosVel(SRC_ACTOR, Source, nullptr, nullptr, nullptr, 0, 0, &pos, &vel);
	EXPECT_EQ(pos, TVector3<float>(1, 3, 2));
	// Velocity is per tic times 35: 10 × 35 = 350, in the third component because map y maps
	// there.
	EXPECT_EQ(vel, TVector3<float>(0, 0, 350));
	S_CalcSourcePosVel(SRC_ACTOR, Source, nullptr, nullptr, nullptr, 0, SCF_LISTENERHEIGHT, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(1, 64, 2));

	// A polyobject: the closest point of its sides, the height of that
	// side's sector.
	side_t side;
	side.linedef = &line;
	side.sector = &Floor;
	line.sidedef[0] = &side;
	FPolyObj poly;
	poly.wallSides.Push(&side);
	listener->pos = DVector3(30, 40, 64);
	S_CalcSourcePosVel(SRC_POLYOBJ, nullptr, nullptr, &poly, nullptr, 0, 0, &pos, &vel);
	EXPECT_EQ(pos, TVector3<float>(30, 64, 0));
	listener->pos.Z = -20;
	S_CalcSourcePosVel(SRC_POLYOBJ, nullptr, nullptr, &poly, nullptr, 0, 0, &pos, &vel);
	EXPECT_EQ(pos, TVector3<float>(30, 0, 0));
	// lines and line are locals of this test, so Floor must drop them before it returns.
	Floor.Lines = nullptr;
	Floor.linecount = 0;
}

TEST_F(SoundStartTest, PortalDisplacementSigns)
{
	// Two groups offset by (1024, 0).
	Displacements.Reset(2);
	Displacements(0, 1).offset = DVector2(1024, 0);
	Displacements(1, 0).offset = DVector2(-1024, 0);
	sector_t other;
	other.PortalGroup = 1;
	other.centerspot = DVector2(2000, 0);
	other.floorplane.set(0, 0, 1, 0);
	other.ceilingplane.set(0, 0, -1, 128);
	vertex_t v1{2000, -100}, v2{2000, 100};
	line_t line;
	line.v1 = &v1;
	line.v2 = &v2;
	line_t *lines[] = {&line};
	other.Lines = lines;
	other.linecount = 1;
	AActor *listener = NewActor("listener", 0, 0, 10);
	players[0].camera = listener;
	Source->Sector = &other;
	Source->pos = DVector3(2048, 0, 0);

	TVector3<float> pos;
	S_CalcSourcePosVel(SRC_ACTOR, Source, nullptr, nullptr, nullptr, 0, 0, &pos, nullptr);
	// The source in group 1 at x=2048, heard from group 0, is moved by 1024 to x=1024.
	EXPECT_EQ(pos, TVector3<float>(1024, 0, 0));
	S_CalcSourcePosVel(SRC_SECTOR, nullptr, &other, nullptr, nullptr, 0, 0, &pos, nullptr);
	// The centre spot 2000 moved by 1024 gives 976, at the listener's height 10.
	EXPECT_EQ(pos, TVector3<float>(976, 10, 0));
	// Area: the listener shifted into the group (1024, 0), its closest
	// point (2000, 0), shifted back by adding.
	S_CalcSourcePosVel(SRC_SECTOR, nullptr, &other, nullptr, nullptr, 0, SCF_AREA, &pos, nullptr);
	EXPECT_EQ(pos, TVector3<float>(3024, 10, 0));
	// other is a local sector; Source goes back to Floor before the test returns.
	Source->Sector = &Floor;
}

TEST_F(SoundStartTest, TheListener)
{
	SoundListener listener;
	// A null actor gives an invalid listener at the origin with no environment.
	S_ListenerFromActor(nullptr, &listener);
	EXPECT_FALSE(listener.valid);
	EXPECT_EQ(listener.position, TVector3<float>(0, 0, 0));
	EXPECT_EQ(listener.environment, nullptr);

	// Zone 1 carries the "Cave" environment and Floor is put in it.
	Zones.Clear();
	Zones.Push(zone_t());
	Zones.Push(zone_t{S_FindEnvironment("Cave")});
	Floor.ZoneNumber = 1;
	Source->pos = DVector3(1, 2, 3);
	// 90 degrees comes out as π/2 radians; waterlevel 3 is underwater, 2 is not.
	Source->angle = DAngle(90.);
	Source->waterlevel = 3;
	S_ListenerFromActor(Source, &listener);
	EXPECT_TRUE(listener.valid);
	EXPECT_EQ(listener.position, TVector3<float>(1, 3, 2));
	EXPECT_EQ(listener.velocity, TVector3<float>(0, 0, 0));
	EXPECT_FLOAT_EQ(listener.angle, float(M_PI / 2));
	EXPECT_TRUE(listener.underwater);
	EXPECT_EQ(listener.environment, S_FindEnvironment("Cave"));
	Source->waterlevel = 2;
	S_ListenerFromActor(Source, &listener);
	EXPECT_FALSE(listener.underwater);
	Floor.ZoneNumber = 0;
}

TEST_F(SoundStartTest, TheFrameUpdateInOrder)
{
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(34, FSoundID(Buzz), 1.f, 0.f);
	// A record taken from the pool and filled by hand as an evicted looping 3D sound on Other,
	// still marked just started.
	FSoundChan *evicted = S_GetChannel(nullptr);
	evicted->ChanFlags = SCF_3D | SCF_EVICTED | SCF_LOOP | SCF_JUSTSTARTED;
	evicted->SoundID = FSoundID(Buzz);
	evicted->SourceType = SRC_ACTOR;
	evicted->Actor = Other;
	Sound.Renderer.FailStarts = true; // the restore fails
	Source->pos = DVector3(7, 8, 9);
	CallTrace.Start();
	S_UpdateSounds(Other);
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	CallTrace.Stop();
	// Music's own per-frame update is the music tests' to check.
	EXPECT_EQ(calls, (std::vector<std::string>{"UpdateSoundParams3D", "SN_UpdateActiveSequences", "UpdateListener",
						 "UpdateSounds", "StartSound3D"}));
	ASSERT_EQ(Sound.Renderer.Updates.size(), 1u);
	// Source moved to (7, 8, 9) is sent as (7, 9, 8); the listener is Other at x=300.
	EXPECT_EQ(Sound.Renderer.Updates[0].Pos, TVector3<float>(7, 9, 8));
	ASSERT_EQ(Sound.Renderer.Listeners.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Listeners[0].position, TVector3<float>(300, 0, 0));
	for (FSoundChan *chan : Playing())
		EXPECT_EQ(chan->ChanFlags & SCF_JUSTSTARTED, 0) << chan->ChanFlags;
	// The failed restart leaves the record evicted but the just-started flag is cleared like
	// everyone else's.
	EXPECT_EQ(evicted->ChanFlags, SCF_3D | SCF_EVICTED | SCF_LOOP);
}

TEST_F(SoundStartTest, RestoringEvictedRecords)
{
	// Oldest first; a non-looping record that stays evicted is dropped; a
	// restarted one not just started is forgotten at its next end.
	S_sfx[Tone].NearLimit = 0;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Other, int(CHAN_WEAPON) | SCF_LOOP, FSoundID(Buzz), 1.f, ATTN_NORM);
	S_Sound(CHAN_VOICE, FSoundID(Tone), 1.f, 0.f);
	// Newest first: before[0] is the unpositioned Tone, before[1] the Buzz loop, before[2] the
	// first Tone on Source.
	std::vector<FSoundChan *> before = Playing();
	// The renderer reports playback position 40 for the oldest record, so its restart is at that
	// position.
	Sound.Renderer.Positions = {{before[2], 40}};
	S_UpdateSounds(nullptr); // clears the just-started flags
	S_EvictAllChannels();
	EXPECT_EQ(Playing(), before);
	const size_t starts = StartCount();
	S_RestoreEvictedChannels();
	ASSERT_EQ(StartCount(), starts + 3);
	// The oldest record is restarted first, reusing its own record, with SSF_ATPOSITION and start
	// time 40.
	EXPECT_EQ(Sound.Renderer.Starts[starts].Reused, before[2]);
	EXPECT_EQ(Sound.Renderer.Starts[starts].Flags, SSF_ATPOSITION);
	EXPECT_EQ(Sound.Renderer.Starts[starts + 1].Flags, SSF_LOOP | SSF_ATPOSITION);
	EXPECT_FALSE(Sound.Renderer.Starts[starts + 2].Is3D);
	EXPECT_EQ(before[2]->StartTime, 40u);
	// A one-shot that has been restarted is marked SCF_FORGET; the loop keeps plain LOOP and 3D
	// flags.
	EXPECT_EQ(before[2]->ChanFlags, SCF_3D | SCF_FORGET);
	EXPECT_EQ(before[1]->ChanFlags, SCF_3D | SCF_LOOP);

	// Failing restarts: the looping one stays, the others go; the flags
	// come back.
	S_EvictAllChannels();
	Sound.Renderer.FailStarts = true;
	S_RestoreEvictedChannels();
	ASSERT_EQ(Playing().size(), 1u);
	EXPECT_EQ(Playing()[0], before[1]);
	// The surviving loop keeps EVICTED and gains ATPOSITION after the failed restart.
	EXPECT_EQ(before[1]->ChanFlags, SCF_3D | SCF_LOOP | SCF_EVICTED | SCF_ATPOSITION);

	// After a savegame, no restore before two tics of level time.
	Sound.Renderer.FailStarts = false;
	level.time = 10;
	// At times 10 and 11 the loop stays evicted; at 12 it restarts and the restart time is reset
	// to 0.
	EvictionRestartTime = 12;
	S_UpdateSounds(nullptr);
	level.time = 11;
	S_UpdateSounds(nullptr);
	EXPECT_EQ(before[1]->ChanFlags & SCF_EVICTED, SCF_EVICTED);
	level.time = 12;
	S_UpdateSounds(nullptr);
	EXPECT_EQ(before[1]->ChanFlags & SCF_EVICTED, 0);
	EXPECT_EQ(EvictionRestartTime, 0);
}

TEST_F(SoundStartTest, RestartRules)
{
	// A singular sound still playing is not restarted; nor is an empty one.
	S_sfx[Tone].IsSingular = true;
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	FSoundChan *chan = Playing()[0];
	// The record itself still counts as the singular copy playing, so restarting it is refused.
	chan->ChanFlags |= SCF_EVICTED;
	const size_t starts = StartCount();
	S_RestartSound(chan);
	EXPECT_EQ(StartCount(), starts);
	S_sfx[Tone].IsSingular = false;
	// An empty lump with no sample data is not restarted either.
	S_sfx[Tone].LumpNum = sfx_empty;
	S_sfx[Tone].Sample = {};
	S_RestartSound(chan);
	EXPECT_EQ(StartCount(), starts);
	S_sfx[Tone].LumpNum = Files->Lump("tone");

	// The near limit is checked again, with no exception for the actor.
	S_Sound(Source, CHAN_VOICE, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Source, CHAN_BODY, FSoundID(Tone), 1.f, ATTN_NORM);
	S_RestartSound(chan);
	EXPECT_EQ(chan->ChanFlags & SCF_EVICTED, SCF_EVICTED);
	EXPECT_EQ(StartCount(), starts + 2);
}

TEST_F(SoundStartTest, ACutShortSoundRestartsOnTheNextUpdate)
{
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	FSoundChan *chan = Playing()[0];
	// The back end ends it on its first frame.
	S_ChannelEnded(chan);
	EXPECT_EQ(Playing().size(), 1u);
	EXPECT_EQ(chan->ChanFlags & SCF_EVICTED, SCF_EVICTED);
	// The next update restarts it on the same record and clears the eviction.
	S_UpdateSounds(nullptr);
	EXPECT_EQ(StartCount(), 2u);
	EXPECT_EQ(LastStart().Reused, chan);
	EXPECT_EQ(chan->ChanFlags & SCF_EVICTED, 0);
}

} // namespace

namespace
{

TEST_F(SoundStartTest, ARemovedActorsSoundsLetGoOfIt)
{
	// Near limit 0 so all three copies start.
	S_sfx[Tone].NearLimit = 0;
	Other->pos = DVector3(1, 2, 3);
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	FSoundChan *shot = Playing()[0];
	S_Sound(Source, CHAN_BODY | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Third(), CHAN_VOICE, FSoundID(Tone), 1.f, ATTN_NORM);
	FSoundChan *voice = Playing()[0];
	// Null arguments change nothing.
	S_RelinkSound(nullptr, nullptr);
	// Both of Source's records move to Other; the voice on the third actor is untouched.
	S_RelinkSound(Source, Other);
	EXPECT_EQ(shot->Actor, Other);
	EXPECT_EQ(voice->Actor, Actors.back());
	// With no new actor the one-shot keeps playing at Other's (1, 2, 3), stored as (1, 3, 2), and
	// the loop is removed.
	S_RelinkSound(Other, nullptr);
	// The one-shot finishes where the actor stood; the loop ends.
	EXPECT_EQ(Playing(), (std::vector<FSoundChan *>{voice, shot}));
	EXPECT_EQ(shot->SourceType, SRC_POINT);
	EXPECT_EQ(shot->Point[0], 1.f);
	EXPECT_EQ(shot->Point[1], 3.f);
	EXPECT_EQ(shot->Point[2], 2.f);
	EXPECT_EQ(voice->SourceType, SRC_ACTOR);
}

} // namespace
