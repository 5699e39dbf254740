#pragma once
// Patch files and configurations made on the spot for the second built-in
// synthesizer's tests, and a fixture that leaves the library shut down.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "softsynths/wildmidi_internal.h"
#include "softsynths/wildmidi_lib.h"
#include "softsynths/wildmidi_patch_builder.h"
#include "support/temp_dir.h"

namespace WildMidiFixtures
{
// A library fixture: a folder of patches and configurations, and a
// library that is shut down again after every case.
class WildMidiTest : public testing::Test
{
protected:
	TempDir dir;

	void TearDown() override { WildMidi_Shutdown(); }

	std::string WritePatch(const std::string &name, const PatchFile &file)
	{
		dir.Write(name, BuildPatch(file));
		return dir.File(name);
	}

	std::string WriteConfig(const std::string &text, const std::string &name = "wildmidi.cfg")
	{
		dir.Write(name, text);
		return dir.File(name);
	}

	// Initialises the library on a configuration with the given text.
	void Start(const std::string &config, unsigned short rate = 44100)
	{
		ASSERT_EQ(WildMidi_Init(WriteConfig(config).c_str(), rate, 0), 0);
	}
};

inline std::vector<float> Render(WildMidi_Renderer &renderer, int frames)
{
	std::vector<float> out(size_t(frames) * 2);
	renderer.ComputeOutput(out.data(), frames);
	return out;
}

inline int Voices(_mdi *mdi)
{
	int n = 0;
	for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
		n++;
	return n;
}

inline int CountSamples(const _sample *s)
{
	int n = 0;
	for (; s != nullptr; s = s->next)
		n++;
	return n;
}
} // namespace WildMidiFixtures
