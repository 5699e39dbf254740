// The mixing back end under the sound core as the game drives it: sounds
// started with S_Sound from actors heard by the console player's camera,
// panned and attenuated in the mixed output, following the camera and the
// source as S_UpdateSounds runs; and the "snd_reset" command rebuilding a
// running mixer with the playing sounds resumed where they were.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "platform/d_runstate.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/i_sound.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/s_channel.h"
#include "sound/s_environment.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "support/audio_measures.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/signal_analysis.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

EXTERN_CVAR(String, snd_backend)

namespace
{

constexpr int WorldRate = 48000;

// A 1 kHz sine as unsigned 8-bit samples at 48,000 Hz, peaking on a sample.
Bytes SineBytes(int frames)
{
	Bytes out(size_t(frames), 0);
	for (int i = 0; i < frames; i++)
		out[size_t(i)] = uint8_t(128 + std::lrint(std::sin(2 * M_PI * i / 48.0) * 127));
	return out;
}

double PeakOf(const std::vector<float> &stereo, int channel, size_t skipFrames)
{
	std::vector<float> side = SignalAnalysis::Channel(stereo, 2, channel);
	side.erase(side.begin(), side.begin() + std::ptrdiff_t(std::min(skipFrames, side.size())));
	return AudioMeasures::Peak(side);
}

// The sound core with its world (actors in one sector, the console player's
// camera) over an offline mixer installed as GSnd.
class MixerWorldTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSnd = GSnd;
		SavedSounds = S_sfx;
		SavedRolloff = S_Rolloff;
		SavedConsole = consoleplayer;
		SavedTime = level.time;
		SavedZones = Zones;
		FSoundHarness::ClearChannels();
		S_sfx.Clear();
		S_ClearPlayerSounds();
		// Linear between 200 and 1,200 units: a source 700 units away is
		// heard at half volume.
		S_Rolloff = {1, 200, 1200};
		consoleplayer = 0;
		level.time = 0;
		Zones.Clear();
		Displacements.Reset(1);
		// Four seconds, so a looping sound on a running device cannot wrap
		// while a test reads it.
		Files = std::make_unique<FSoundLumps>(
			std::vector<std::pair<std::string, Bytes>>{{"tone", SineBytes(4 * WorldRate)}});
		S_AddSoundLump("{ no sound }", -1);
		Tone = S_AddSoundLump("tone", Files->Lump("tone"));
		S_sfx[Tone].IsRawSample = true;
		S_sfx[Tone].RawSampleRate = WorldRate;
		S_HashSounds();
		Floor.floorplane.set(0, 0, 1, 0);
		Floor.ceilingplane.set(0, 0, -1, 128);
		{
			FPrintCapture quiet;
			Mixer = std::make_unique<MixerSoundRenderer>(false);
		}
		GSnd = Mixer.get();
		Camera = NewActor("camera", 0, 0);
		Source = NewActor("source", 700, 0);
		players[0].camera = Camera;
	}
	void TearDown() override
	{
		if (GSnd != nullptr)
			S_StopAllChannels();
		FSoundHarness::ClearChannels();
		for (unsigned i = 0; i < S_sfx.Size(); i++)
			S_UnloadSound(&S_sfx[i]);
		GSnd = SavedSnd;
		Mixer.reset();
		players[0].camera = nullptr;
		for (AActor *actor : Actors)
			actor->Destroy();
		Files.reset();
		S_sfx = SavedSounds;
		S_Rolloff = SavedRolloff;
		consoleplayer = SavedConsole;
		level.time = SavedTime;
		Zones = SavedZones;
		S_ClearPlayerSounds();
		Displacements.Reset(1);
	}

	AActor *NewActor(const char *tag, double x, double y)
	{
		if (Thing == nullptr)
			Thing = NewActorClass(RootActorClass(), "MixerWorldThing");
		AActor *actor = MakeActor(Thing, tag);
		actor->pos = DVector3(x, y, 0);
		actor->Sector = &Floor;
		Actors.push_back(actor);
		return actor;
	}
	std::vector<float> Render(int frames)
	{
		std::vector<float> out(size_t(frames) * 2);
		Mixer->Mix(out.data(), frames);
		return out;
	}
	// The peak of the tone played unpositioned at full volume: what every
	// 3D gain below scales.
	double FlatPeak()
	{
		S_Sound(CHAN_VOICE, FSoundID(Tone), 1.f, 0.f);
		EXPECT_EQ(Playing(), 1);
		const std::vector<float> out = Render(4800);
		EXPECT_NEAR(PeakOf(out, 0, 0), PeakOf(out, 1, 0), 1e-6);
		S_StopAllChannels();
		return PeakOf(out, 0, 0);
	}
	int Playing() const { return int(FSoundHarness::Playing().size()); }

	FActorClassesScope Scope;
	PClassActor *Thing = nullptr;
	std::unique_ptr<MixerSoundRenderer> Mixer;
	std::unique_ptr<FSoundLumps> Files;
	sector_t Floor;
	AActor *Camera = nullptr, *Source = nullptr;
	std::vector<AActor *> Actors;
	int Tone = 0;
	SoundRenderer *SavedSnd = nullptr;
	TArray<sfxinfo_t> SavedSounds;
	TArray<zone_t> SavedZones;
	FRolloffInfo SavedRolloff = {};
	int SavedConsole = 0, SavedTime = 0;
};

TEST_F(MixerWorldTest, TheCamerasViewPansAndAttenuatesActorSounds)
{
	const double flat = FlatPeak();
	ASSERT_GT(flat, 0.9);
	// The camera faces map x at angle 0 and map y at 90 degrees; map -y is
	// on its right at angle 0, map x at 90 degrees.
	struct Case
	{
		const char *name;
		double angle;     // the camera's, degrees
		double x, y;      // the source's map position
		double p;         // right component of the direction to the source
		double rolloff;   // of the linear 200..1,200 curve at that distance
	};
	const Case cases[] = {
		{"ahead", 0, 700, 0, 0, 0.5},
		{"right", 0, 0, -700, 1, 0.5},
		{"left", 0, 0, 700, -1, 0.5},
		{"ahead right", 0, 494.97475, -494.97475, 0.70710678, 0.5},
		{"turned: the same spot ahead", 90, 0, 700, 0, 0.5},
		{"turned: map x on the right", 90, 700, 0, 1, 0.5},
		{"near: full volume", 0, 0, -150, 1, 1.0},
		{"far", 0, 1000, 0, 0, 0.2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Camera->angle = DAngle(c.angle);
		Source->pos = DVector3(c.x, c.y, 0);
		S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 0.8f, ATTN_NORM);
		ASSERT_EQ(Playing(), 1);
		const std::vector<float> out = Render(4800);
		const double gain = 0.8 * c.rolloff * flat;
		EXPECT_NEAR(PeakOf(out, 0, 0), gain * std::cos((c.p + 1) * M_PI / 4), 0.002);
		EXPECT_NEAR(PeakOf(out, 1, 0), gain * std::sin((c.p + 1) * M_PI / 4), 0.002);
		S_StopAllChannels();
	}
}

TEST_F(MixerWorldTest, BeyondTheFarDistanceASourceIsSilentAndOnTheCameraItIsFlat)
{
	const double flat = FlatPeak();
	Source->pos = DVector3(0, -1300, 0);
	S_Sound(Source, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	EXPECT_EQ(PeakOf(Render(4800), 1, 0), 0.0);
	S_StopAllChannels();
	// The camera's own sound is on the listener: unpanned and unattenuated.
	S_Sound(Camera, CHAN_WEAPON, FSoundID(Tone), 1.f, ATTN_NORM);
	const std::vector<float> out = Render(4800);
	EXPECT_NEAR(PeakOf(out, 0, 0), flat, 0.002);
	EXPECT_NEAR(PeakOf(out, 1, 0), flat, 0.002);
}

TEST_F(MixerWorldTest, UpdatesFollowTheMovingCameraAndSource)
{
	const double flat = FlatPeak();
	// A looping hum 700 units to the right.
	Source->pos = DVector3(0, -700, 0);
	S_Sound(Source, int(CHAN_BODY) | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	ASSERT_EQ(Playing(), 1);
	S_UpdateSounds(Camera);
	std::vector<float> out = Render(4800);
	EXPECT_NEAR(PeakOf(out, 0, 2400), 0.0, 0.002);
	EXPECT_NEAR(PeakOf(out, 1, 2400), 0.5 * flat, 0.002);

	// The camera turns round: the source is now on its left.
	Camera->angle = DAngle(180.);
	S_UpdateSounds(Camera);
	out = Render(4800);
	EXPECT_NEAR(PeakOf(out, 0, 2400), 0.5 * flat, 0.002);
	EXPECT_NEAR(PeakOf(out, 1, 2400), 0.0, 0.002);

	// The source walks to 200 units in front of the turned camera: full
	// volume, centred.
	Source->pos = DVector3(-200, 0, 0);
	S_UpdateSounds(Camera);
	out = Render(4800);
	EXPECT_NEAR(PeakOf(out, 0, 2400), flat * 0.70710678, 0.002);
	EXPECT_NEAR(PeakOf(out, 1, 2400), flat * 0.70710678, 0.002);

	// The camera walks away along map x: 1,000 units off, still ahead.
	Camera->pos = DVector3(800, 0, 0);
	S_UpdateSounds(Camera);
	out = Render(4800);
	EXPECT_NEAR(PeakOf(out, 0, 2400), 0.2 * flat * 0.70710678, 0.002);
	EXPECT_NEAR(PeakOf(out, 1, 2400), 0.2 * flat * 0.70710678, 0.002);
	EXPECT_EQ(Playing(), 1);
}

TEST_F(MixerWorldTest, AreaSoundsSpreadAroundTheCamera)
{
	const double flat = FlatPeak();
	S_Rolloff = {1, 1000, 2000}; // no attenuation in reach
	struct Case
	{
		const char *name;
		double distance; // to the right of the camera
		double level;    // of the 3D pan in the blend
	};
	for (const Case &c : {Case{"at 8 units", 8, 0.25}, Case{"at 16 units", 16, 0.5}, Case{"at 100 units", 100, 1.0}})
	{
		SCOPED_TRACE(c.name);
		Source->pos = DVector3(0, -c.distance, 0);
		S_Sound(Source, int(CHAN_WEAPON) | SCF_AREA, FSoundID(Tone), 1.f, ATTN_NORM);
		const std::vector<float> out = Render(4800);
		const double spread = (1 - c.level) * 0.70710678;
		EXPECT_NEAR(PeakOf(out, 0, 0), flat * spread, 0.002);
		EXPECT_NEAR(PeakOf(out, 1, 0), flat * (spread + c.level), 0.002);
		S_StopAllChannels();
	}
}

// ---- snd_reset on a running mixer ----

class MixerResetTest : public MixerWorldTest
{
protected:
	void SetUp() override
	{
		MixerWorldTest::SetUp();
		SavedBackend = static_cast<const char *>(snd_backend);
		SavedState = gamestate;
		gamestate = FullConsole;
		SavedBatch = batchrun;
		batchrun = false;
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		// The system's own mixer on SDL's dummy device, as at start-up.
		GSnd = nullptr;
		Mixer.reset();
		snd_backend = "fmod";
		FPrintCapture quiet;
		I_InitSound();
	}
	void TearDown() override
	{
		I_ShutdownSound();
		snd_backend = SavedBackend.c_str();
		batchrun = SavedBatch;
		gamestate = SavedState;
		MixerWorldTest::TearDown();
	}
	// The position of the record, read under the device lock.
	unsigned PositionOf(FISoundChannel *chan)
	{
		GSnd->Sync(true);
		const unsigned at = GSnd->GetPosition(chan);
		GSnd->Sync(false);
		return at;
	}

	FEnvScope Env{{"SDL_AUDIODRIVER"}};
	std::string SavedBackend;
	int SavedState = 0;
	bool SavedBatch = false;
};

TEST_F(MixerResetTest, TheCommandRebuildsTheMixerAndResumesPlayingSounds)
{
	ASSERT_NE(GSnd, nullptr);
	ASSERT_NE(dynamic_cast<MixerSoundRenderer *>(GSnd), nullptr);
	ASSERT_TRUE(GSnd->IsValid());

	// A looping hum from an actor, and the camera's own looping sound.
	S_Sound(Source, int(CHAN_BODY) | SCF_LOOP, FSoundID(Tone), 1.f, ATTN_NORM);
	S_Sound(Camera, int(CHAN_BODY) | SCF_LOOP, FSoundID(Tone), 0.5f, ATTN_NORM);
	std::vector<FSoundChan *> playing = FSoundHarness::Playing();
	ASSERT_EQ(playing.size(), 2u);
	// Let the device play the sounds on for a while: their positions leave
	// the start (the loop is four seconds long).
	unsigned reached = 0;
	for (int i = 0; i < 500 && reached < WorldRate / 4; i++)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		reached = PositionOf(playing[0]);
	}
	ASSERT_GE(reached, unsigned(WorldRate / 4));
	ASSERT_LT(reached, unsigned(WorldRate * 2)) << "the loop would wrap during the reset";

	{
		FPrintCapture quiet;
		C_DoCommand("snd_reset");
	}
	ASSERT_NE(GSnd, nullptr);
	EXPECT_NE(dynamic_cast<MixerSoundRenderer *>(GSnd), nullptr);
	EXPECT_TRUE(GSnd->IsValid());

	// Both records play on the new mixer, with new samples, from where they
	// had come to: the clock of the new device has only just started, so a
	// restart from the beginning would sit far behind.
	ASSERT_EQ(FSoundHarness::Playing().size(), 2u);
	for (FSoundChan *chan : FSoundHarness::Playing())
	{
		EXPECT_FALSE(chan->ChanFlags & SCF_EVICTED);
		EXPECT_NE(chan->SysChannel, nullptr);
		const unsigned at = PositionOf(chan);
		EXPECT_GE(at, reached) << "restarted short of its position";
		EXPECT_LT(at, unsigned(4 * WorldRate)) << "out of the loop";
	}
	EXPECT_TRUE(S_sfx[Tone].Sample.isValid() || S_sfx[Tone].Sample3D.isValid());
}

} // namespace
