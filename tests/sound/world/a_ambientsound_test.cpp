// Ambient-sound actors on a grid level, of a class a mod derives in YScript
// from the engine archive's AmbientSound: activation, the three kinds of
// definition, volumes and distances, switching off and the savegame keys.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "objects/serializer_testing.h"
#include "playsim/tick_testing.h"
#include "sound/s_ambient.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/a_ambientsound.h"
#include "support/compressed_text.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"

namespace
{

// The Spawn state lasts -1 tics and ends in stop.
constexpr const char *AmbientScript = "version \"2.4\"\n"
                                      "class TestHum : AmbientSound\n"
                                      "{\n"
                                      "\tstates { Spawn: THNG A -1; stop; }\n"
                                      "}\n";

class AmbientSoundTest : public TickTest
{
protected:
	// maptime is set to 100 after the level loads, so every expected NextCheck below counts from
	// 100. The harness is made last, once both sounds are in the table.
	void SetUp() override
	{
		TickTest::SetUp();
		// The play fixtures' own native class, which no script declares.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "ambient.wad", AmbientScript, Error, Printed);
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		LoadLevel(desc);
		level.maptime = 100;
		Ambients.Clear();
		Hum = AddSound("amb/hum");
		Drip = AddSound("amb/drip");
		Harness.emplace();
		Harness->Playable({Hum, Drip});
	}
	void TearDown() override
	{
		// The harness goes first; then the table is cut back to the size it had before the first
		// AddSound, and rehashed so the added names no longer resolve.
		Harness.reset();
		Ambients.Clear();
		S_sfx.Resize(SavedSize);
		S_HashSounds();
		TickTest::TearDown();
	}

	FSoundID AddSound(const char *name)
	{
		// Only the first call records the size; ~0u means nothing has been recorded yet.
		if (SavedSize == ~0u)
			SavedSize = S_sfx.Size();
		if (S_sfx.Size() == 0)
			S_AddSoundLump("{ no sound }", -1);
		const int id = S_AddSoundLump(name, -1);
		// The hash is rebuilt after each addition, so S_FindSound sees the name at once.
		S_HashSounds();
		return FSoundID(id);
	}

	// An ambient actor placed as a map places it: arguments first, then
	// begin-play (which activates it). Null when it removed itself.
	AAmbientSound *Place(std::vector<int> args)
	{
		PClassActor *cls = PClass::FindActor("TestHum");
		EXPECT_NE(cls, nullptr) << Error << Printed;
		// When the script failed to compile, the failure shows the compiler's error and output
		// instead of crashing on a null class.
		if (cls == nullptr)
			return nullptr;
		AActor *actor = AActor::StaticSpawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0), NO_REPLACE, true);
		Made.push_back(actor);
		// Only the first five arguments are used.
		for (size_t i = 0; i < args.size() && i < 5; i++)
			actor->args[i] = args[i];
		actor->CallBeginPlay();
		if (actor->ObjFlags & ObjDestroyed)
			return nullptr;
		return static_cast<AAmbientSound *>(actor);
	}
	static FAmbientSound Definition(int type, FSoundID sound, float volume = 1.f, float attenuation = 1.f,
		int periodmin = 0, int periodmax = 0)
	{
		FAmbientSound ambient;
		ambient.Type = type;
		ambient.Sound = sound;
		ambient.Volume = volume;
		ambient.Attenuation = attenuation;
		ambient.PeriodMin = periodmin;
		ambient.PeriodMax = periodmax;
		return ambient;
	}
	// Ticks the actor over tics level tics.
	void Run(AActor *actor, int tics)
	{
		for (int i = 0; i < tics; i++)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Tick();
			// Time advances even after the actor has removed itself, so tic counts stay the same
			// across cases.
			level.maptime++;
		}
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	std::optional<FSoundHarness> Harness;
	TempDir Dir;
	std::string Error, Printed;
	FSoundID Hum, Drip;
	unsigned SavedSize = ~0u;
};

TEST_F(AmbientSoundTest, TheScriptClassDerivesTheNativeOne)
{
	ASSERT_EQ(Error, "") << Printed;
	PClassActor *cls = PClass::FindActor("AmbientSound");
	ASSERT_NE(cls, nullptr);
	EXPECT_EQ(cls, RUNTIME_CLASS(AAmbientSound));
	EXPECT_TRUE(PClass::FindActor("TestHum")->InheritsFrom(RUNTIME_CLASS(AAmbientSound)));
}

TEST_F(AmbientSoundTest, AMissingDefinitionRemovesTheActor)
{
	Ambients[1] = Definition(AMB_CONTINUOUS, Hum);
	// The first argument picks the definition. With no definition 2, the actor removes itself
	// while being placed.
	EXPECT_EQ(Place({2}), nullptr);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	EXPECT_TRUE(amb->Active);
	// A definition gone later only stops it playing.
	Ambients.Remove(1);
	Run(amb, 3);
	EXPECT_FALSE(Gone(amb));
	EXPECT_EQ(Harness->CountSounds(), 0u);
}

TEST_F(AmbientSoundTest, AContinuousLoopStartsOnceAndStopsWhenSwitchedOff)
{
	Ambients[1] = Definition(AMB_CONTINUOUS, Hum, 0.5f, 1.f);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	// NextCheck is maptime + 1, so the loop starts on the next tic.
	EXPECT_EQ(amb->NextCheck, 101);
	Run(amb, 10);
	// The loop plays once on channel 4 with the loop flag. Afterwards NextCheck is INT_MAX, so the
	// actor never looks at it again.
	EXPECT_EQ(Harness->Sounds(), std::vector<FSoundStart>({ExpectSound(amb, 4 | SCF_LOOP, Hum, 0.5, 1.)}));
	EXPECT_EQ(amb->NextCheck, INT_MAX);

	amb->CallDeactivate(nullptr);
	EXPECT_FALSE(amb->Active);
	EXPECT_FALSE(S_IsActorPlayingSomething(amb, 4, 0));
	// Switched on again, it starts on the following tic.
	Harness->ForgetSounds();
	amb->CallActivate(nullptr);
	EXPECT_EQ(amb->NextCheck, level.maptime + 1);
	Run(amb, 2);
	EXPECT_EQ(Harness->CountSounds(Hum), 1u);
}

TEST_F(AmbientSoundTest, PeriodicSoundsRepeatAndKeepPlayingWhenSwitchedOff)
{
	Ambients[1] = Definition(AMB_PERIODIC, Drip, 1.f, 1.f, 5);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	// The first play is at maptime + PeriodMin, 100 + 5.
	EXPECT_EQ(amb->NextCheck, 105);
	Run(amb, 11); // maptime 100 to 110: plays at 105 and 110
	EXPECT_EQ(Harness->CountSounds(Drip), 2u);
	EXPECT_EQ(amb->NextCheck, 115);
	amb->CallDeactivate(nullptr);
	// Switching off a periodic sound leaves the current play running but starts no new ones.
	EXPECT_TRUE(S_IsActorPlayingSomething(amb, 4, Drip));
	Run(amb, 10);
	EXPECT_EQ(Harness->CountSounds(Drip), 2u);
}

TEST_F(AmbientSoundTest, RandomPausesFollowTheCLibrarysGenerator)
{
	Ambients[1] = Definition(AMB_RANDOM, Drip, 1.f, 1.f, 10, 40);
	// Seeding twice makes the rand() inside Place return the same value as first.
	srand(7);
	const int first = rand();
	srand(7);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	// The pause is PeriodMin plus (max - min) scaled by rand() / 2^31. With first = 0 that gives
	// 110, and it never exceeds 100 + 10 + 30.
	const int expected = 100 + 10 + int(float(30) * float(first) * (1.f / 2147483648.f));
	EXPECT_EQ(amb->NextCheck, expected);
	EXPECT_GE(amb->NextCheck, 110);
	EXPECT_LE(amb->NextCheck, 140);
}

TEST_F(AmbientSoundTest, VolumesAndDistancesComeFromTheArguments)
{
	struct Case
	{
		std::vector<int> Args;
		float Volume;
		double Heard;
		bool Distances;
		float Min, Max;
	};
	// The second argument is a percentage of the definition's volume: 0.8 * 50 / 100 = 0.4, while
	// 0.5 * 300 / 100 = 1.5 is capped at 1, and 0 keeps the definition's volume. Distances apply
	// only when the minimum is below the maximum. The fifth argument scales them (2 gives 200 and
	// 800; 0 leaves them as given), and the attenuation passed becomes 1.
	const Case cases[] = {
	    {{1, 50}, 0.8f, 0.4, false, 0, 0},
	    {{1, 300}, 0.5f, 1.0, false, 0, 0},
	    {{1, 0, 0, 0}, 0.5f, 0.5, false, 0, 0},
	    {{1, 0, 200, 100}, 0.5f, 0.5, false, 0, 0},
	    {{1, 0, 100, 400, 2}, 1.f, 1.0, true, 200, 800},
	    {{1, 0, 100, 400, 0}, 1.f, 1.0, true, 100, 400},
	};
	for (const Case &c : cases)
	{
		Ambients[1] = Definition(AMB_PERIODIC, Drip, c.Volume, 0.25f, 1);
		// Channels are cleared per case so that front() is this case's channel.
		FSoundHarness::ClearChannels();
		Harness->ForgetSounds();
		AAmbientSound *amb = Place(c.Args);
		ASSERT_NE(amb, nullptr);
		Run(amb, 2);
		const std::vector<FSoundStart> heard = Harness->Sounds();
		ASSERT_FALSE(heard.empty()) << c.Args[1];
		if (c.Distances)
		{
			EXPECT_EQ(heard[0], ExpectSound(amb, 4, Drip, c.Heard, 1.)) << c.Args[2];
			ASSERT_FALSE(FSoundHarness::Playing().empty());
			const FSoundChan *chan = FSoundHarness::Playing().front();
			EXPECT_EQ(chan->Rolloff.NearDist, c.Min);
			EXPECT_EQ(chan->Rolloff.FarDist, c.Max);
		}
		else
		{
			EXPECT_EQ(heard[0], ExpectSound(amb, 4, Drip, c.Heard, 0.25)) << c.Args[1] << " " << c.Args.size();
		}
		amb->Destroy();
	}
}

TEST_F(AmbientSoundTest, ADefinitionOfNoTypeRepeatsByItsLength)
{
	Ambients[1] = Definition(0, Hum);
	Ambients[2] = Definition(0, FSoundID(0));
	EXPECT_EQ(Place({2}), nullptr);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	const int measured = Ambients[1].PeriodMin;
	// A definition of type 0 takes its period from the sound's length, converted to 35 tics per
	// second. The same definition with sound 0 removes its actor at placement.
	EXPECT_EQ(measured, int(int64_t(S_GetMSLength(Hum)) * 35 / 1000));
	// It plays at once, on the current tic, and afterwards every measured period.
	EXPECT_EQ(amb->NextCheck, 100);
	Run(amb, 1);
	EXPECT_EQ(Harness->CountSounds(Hum), 1u);
	EXPECT_EQ(amb->NextCheck, 100 + measured);
}

TEST_F(AmbientSoundTest, SoundZeroRemovesTheActorWhenItWouldPlay)
{
	Ambients[1] = Definition(AMB_PERIODIC, FSoundID(0), 1.f, 1.f, 3);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	// The first play is due at 103, so the actor survives tics 100 and 101 and is gone by 103
	// without playing anything.
	Run(amb, 2);
	EXPECT_FALSE(Gone(amb));
	Run(amb, 2);
	EXPECT_TRUE(Gone(amb));
	EXPECT_EQ(Harness->CountSounds(), 0u);
}

TEST_F(AmbientSoundTest, PrecachingMarksTheDefinitionsSound)
{
	Ambients[1] = Definition(AMB_CONTINUOUS, Drip);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	S_sfx[Drip.GetIndex()].IsUsed = false;
	amb->MarkPrecacheSounds();
	EXPECT_TRUE(S_sfx[Drip.GetIndex()].IsUsed);
}

TEST_F(AmbientSoundTest, ASavedLoopKeepsItsStateSoItIsNotStartedTwice)
{
	Ambients[1] = Definition(AMB_CONTINUOUS, Hum);
	AAmbientSound *amb = Place({1});
	ASSERT_NE(amb, nullptr);
	Run(amb, 2);
	ASSERT_EQ(Harness->CountSounds(Hum), 1u);

	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	DObject *obj = amb;
	::Serialize(arc, "ambient", obj, static_cast<DObject **>(nullptr));
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	arc.Close();
	// The keys follow the actor's own.
	const size_t cls = text.find("\"classtype\":\"TestHum\"");
	const size_t active = text.find("\"active\":true");
	// INT_MAX is written as 2147483647.
	const size_t next = text.find("\"nextcheck\":2147483647");
	ASSERT_NE(cls, std::string::npos) << text;
	ASSERT_NE(active, std::string::npos) << text;
	ASSERT_NE(next, std::string::npos) << text;
	EXPECT_LT(cls, active);
	EXPECT_LT(active, next);

	// Read back, the actor has its state again.
	{
		FSerializer in;
		OpenDocument(in, text);
		DObject *loaded = nullptr;
		::Serialize(in, "ambient", loaded, static_cast<DObject **>(nullptr));
		EXPECT_EQ(in.ErrorCount, 0) << text;
		auto *back = dynamic_cast<AAmbientSound *>(loaded);
		ASSERT_NE(back, nullptr) << text;
		EXPECT_TRUE(back->Active);
		EXPECT_EQ(back->NextCheck, INT_MAX);
		in.Close();
	}

	// An actor given that state back (a restored one) does not start the
	// loop, which the sound core restores by itself.
	AAmbientSound *restored = Place({1});
	ASSERT_NE(restored, nullptr);
	restored->Active = true;
	restored->NextCheck = INT_MAX;
	Harness->ForgetSounds();
	Run(restored, 5);
	EXPECT_EQ(Harness->CountSounds(Hum), 0u);
}

} // namespace
