// The unpositioned start of Object as a mod's script reaches it: declared in
// the engine archive, compiled with it, and heard through the recording back
// end in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include <vector>

#include "sound/s_channel.h"
#include "support/sound_harness.h"

namespace
{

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

} // namespace
