// The unpositioned start of Object as a mod's script reaches it: declared in
// the engine archive, compiled with it, and heard through the recording back
// end in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include <string>
#include <vector>

#include "core/calltrace.h"
#include "sound/s_channel.h"
#include "support/music_requests.h"
#include "support/sound_harness.h"

namespace
{

// Defaults gives only a name and a channel. Given passes 3 | 256 with volume 0.25 and attenuation
// 0, and the check expects 256 to arrive as SCF_LOOP. Silent uses volume 0 and an unknown name.
constexpr const char *SoundProbeScript = R"(version "2.4"
class SoundProbe
{
	static int Defaults()
	{
		S_Sound("probe/chime", 34);
		return 1;
	}
	static int Given()
	{
		S_Sound("probe/hum", 3 | 256, 0.25, 0);
		return 1;
	}
	static int Silent()
	{
		S_Sound("probe/chime", 2, 0);
		S_Sound("probe/missing", 2);
		return 1;
	}
}
)";

class SoundNativeTest : public ScriptRunTest
{
};

TEST_F(SoundNativeTest, ObjectStartsUnpositionedSoundsWithTheDeclaredDefaults)
{
	FSoundHarness sound;
	// Only the chime and the hum are playable, so "probe/missing" is unknown to the sound core.
	sound.Playable({"probe/chime", "probe/hum"});
	ASSERT_TRUE(Load(SoundProbeScript)) << Error << CompileOutput;
	struct Case
	{
		const char *Name;
		std::vector<FSoundStart> Heard;
	};
	const Case cases[] = {
	    // Volume 1 and attenuation 1 when the script gives neither.
	    {"Defaults", {ExpectSound(34, FSoundID("probe/chime"), 1., 1.)}},
	    {"Given", {ExpectSound(3 | SCF_LOOP, FSoundID("probe/hum"), 0.25, 0.)}},
	    // Volume 0 and an unknown name start nothing.
	    {"Silent", {}},
	};
	// Every case runs under both interpreters. Channels and recorded starts are cleared before
	// each run, so only that run's sounds are compared.
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			FSoundHarness::ClearChannels();
			sound.ForgetSounds();
			FScriptRun run = Run("SoundProbe", c.Name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << c.Name << run.Console;
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << c.Name;
			EXPECT_EQ(sound.Sounds(), c.Heard) << EngineName(engine) << " " << c.Name;
		}
	}
}

// Pause passes false for both arguments. PauseMusicOnly sets the second argument and is expected
// to leave the effects alone, as ResumeMusicOnly does with its true argument.
constexpr const char *PauseProbeScript = R"(version "2.4"
class PauseProbe
{
	static int Pause()
	{
		S_PauseSound(false, false);
		return 1;
	}
	static int PauseMusicOnly()
	{
		S_PauseSound(false, true);
		return 1;
	}
	static int Resume()
	{
		S_ResumeSound(false);
		return 1;
	}
	static int ResumeMusicOnly()
	{
		S_ResumeSound(true);
		return 1;
	}
}
)";

TEST_F(SoundNativeTest, ObjectPausesAndResumesTheEffects)
{
	FSoundHarness sound;
	ASSERT_TRUE(Load(PauseProbeScript)) << Error << CompileOutput;
	struct Case
	{
		const char *Name;
		bool Before;
		bool After;
		std::vector<std::string> Trace;
	};
	const Case cases[] = {
	    {"Pause", false, true, {"SetSfxPaused 1 0"}},
	    {"PauseMusicOnly", false, false, {}},
	    {"Resume", true, false, {"SetSfxPaused 0 0"}},
	    {"ResumeMusicOnly", true, true, {}},
	};
	// Saved because each case sets the global directly, and restored after both engines have run.
	const bool saved = EffectsPaused;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			// Preset so that each case starts from the opposite state where a change is expected.
			EffectsPaused = c.Before;
			CallTrace.Start();
			FScriptRun run = Run("PauseProbe", c.Name);
			CallTrace.Stop();
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << c.Name << run.Console;
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << c.Name;
			EXPECT_EQ(EffectsPaused, c.After) << EngineName(engine) << " " << c.Name;
			std::vector<std::string> trace;
			for (const FString &call : CallTrace.Calls)
				trace.push_back(call.GetChars());
			EXPECT_EQ(trace, c.Trace) << EngineName(engine) << " " << c.Name;
		}
	}
	EffectsPaused = saved;
}

// Given passes order 2, no looping and a forced change. Missing asks for a song the request log
// does not hold.
constexpr const char *MusicProbeScript = R"(version "2.4"
class MusicProbe
{
	static int Defaults()
	{
		return S_ChangeMusic("D_NATIVE") ? 1 : 0;
	}
	static int Given()
	{
		return S_ChangeMusic("D_NATIVE", 2, false, true) ? 1 : 0;
	}
	static int Missing()
	{
		return S_ChangeMusic("D_NOWHERE", 1) ? 1 : 0;
	}
}
)";

TEST_F(SoundNativeTest, ObjectChangesTheMusicWithTheDeclaredDefaults)
{
	ASSERT_TRUE(Load(MusicProbeScript)) << Error << CompileOutput;
	struct Case
	{
		const char *Name;
		int Result;
		const char *Playing;
		int Order;
		bool Looping;
		bool Forced;
	};
	// Order 0, looping and not forced when the script gives none of them.
	const Case cases[] = {
	    {"Defaults", 1, "D_NATIVE", 0, true, false},
	    {"Given", 1, "D_NATIVE", 2, false, true},
	    {"Missing", 0, "", 0, false, false},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			// Only D_NATIVE exists, so D_NOWHERE fails with 0 and leaves no name or order
			// recorded.
			FMusicRequests requests({"D_NATIVE"});
			FScriptRun run = Run("MusicProbe", c.Name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << c.Name << run.Console;
			EXPECT_EQ(run.Int, c.Result) << EngineName(engine) << " " << c.Name;
			EXPECT_EQ(requests.Name(), c.Playing) << EngineName(engine) << " " << c.Name;
			EXPECT_EQ(requests.Order(), c.Order) << EngineName(engine) << " " << c.Name;
			if (c.Result != 0)
			{
				EXPECT_EQ(requests.Looping(), c.Looping) << EngineName(engine) << " " << c.Name;
			}
			// With a playlist playing only the forced request is served.
			requests.BlockUnforced(true);
			// Stops the first run's song so that the second run is judged only on whether its
			// request was forced.
			S_StopMusic(true);
			const FScriptRun blocked = Run("MusicProbe", c.Name);
			EXPECT_EQ(blocked.Int, c.Forced ? 1 : 0) << EngineName(engine) << " " << c.Name;
		}
	}
}

} // namespace
