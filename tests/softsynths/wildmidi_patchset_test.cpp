// The second built-in synthesizer on a real patch set, when the machine has
// one: THYRREL_TEST_PATCH_CONFIG names its configuration. Without it these
// cases are not registered at all (a skipped case would read as checked).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "softsynths/wildmidi_lib.h"
#include "support/signal_analysis.h"

namespace
{
// Each registered case runs one full start, play and shutdown cycle on the configuration named at
// registration, with its own option bits.
class WildMidiPatchSet : public testing::Test
{
public:
	WildMidiPatchSet(std::string config, int options) : config(std::move(config)), options(options) {}

	void TestBody() override
	{
		ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
		{
			WildMidi_Renderer renderer;
			// Option 6 carries the case's mode bits: 0, 4, 2 or 6.
			renderer.SetOption(6, options);
			renderer.LoadInstrument(0, 0, 0);
			renderer.LoadInstrument(0, 1, 36);
			renderer.LoadInstrument(0, 1, 38);
			for (int key : {60, 64, 67})
				renderer.ShortEvent(0x90, key, 100);
			renderer.ShortEvent(0x99, 36, 110);
			renderer.ShortEvent(0x99, 38, 110);
			EXPECT_GT(renderer.GetVoiceCount(), 0);
			// One second, with two interleaved floats per frame.
			std::vector<float> out(2 * 44100);
			renderer.ComputeOutput(out.data(), 44100);
			// Every output value must be finite.
			for (float v : out)
				ASSERT_TRUE(std::isfinite(v));
			EXPECT_GT(SignalAnalysis::RMS(out), 0.001);
			for (int key : {60, 64, 67})
				renderer.ShortEvent(0x80, key, 0);
			// After the note-offs, one more second is rendered; the case only requires that this
			// runs.
			renderer.ComputeOutput(out.data(), 44100);
		}
		WildMidi_Shutdown();
	}

private:
	std::string config;
	int options;
};

// Evaluated at static initialisation. Cases are registered only when the variable names a readable
// file.
const bool Registered = [] {
	const char *config = getenv("THYRREL_TEST_PATCH_CONFIG");
	if (config == nullptr || access(config, R_OK) != 0)
		return false;
	const struct
	{
		const char *name;
		int options;
	} modes[] = {{"Linear", 0}, {"LinearReverb", 4}, {"Enhanced", 2}, {"EnhancedReverb", 6}};
	for (const auto &m : modes)
	{
		// Copies are captured by the factory, so each case keeps its own path and options.
		const std::string path = config;
		const int options = m.options;
		testing::RegisterTest("WildMidiPatchSet", m.name, nullptr, nullptr, __FILE__, __LINE__,
			[path, options]() -> testing::Test * { return new WildMidiPatchSet(path, options); });
	}
	return true;
}();
} // namespace
