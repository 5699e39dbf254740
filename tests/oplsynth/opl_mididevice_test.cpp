// The OPL devices as the MIDI streamer creates them: they need their
// instrument bank, and play at the chip's own rate.

#include <gtest/gtest.h>

#include <string>

#include "core/i_error.h"
#include "music/midistreamer.h"
#include "oplsynth/opl_mididevice.h"
#include "resourcefiles/w_wad.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"
#include "support/script_midi_song.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace
{

// The lump directory holds one archive with the given lumps while it lives.
class FOPLLumps
{
public:
	explicit FOPLLumps(const std::vector<std::string> &names)
	{
		ZipBuilder zip;
		zip.Stored("other.lmp", Bytes{1});
		for (const std::string &name : names)
			zip.Stored(name + ".lmp", Bytes(16, 0));
		Bytes bytes = zip.Build();
		Dir.Write("opl.zip", std::string(bytes.begin(), bytes.end()));
		TArray<FString> files;
		files.Push(FString(Dir.File("opl.zip").c_str()));
		Wads.InitMultipleFiles(files);
	}
	~FOPLLumps() { Wads.DeleteAll(); }

private:
	TempDir Dir;
};

void NoCallback(unsigned, void *, unsigned, unsigned)
{
}

} // namespace

TEST(OPLMIDIDevice, WithoutItsBankTheDeviceIsNotMade)
{
	FOPLLumps lumps({});
	try
	{
		OPLMIDIDevice device("");
		FAIL() << "made without a bank";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "W_GetNumForName: GENMIDI not found!");
	}
	EXPECT_THROW(OPLDumperMIDIDevice("out.opl"), CRecoverableError);
}

TEST(OPLMIDIDevice, PlaysSilenceAtTheChipsRate)
{
	FOPLLumps lumps({"genmidi"});
	FPullSoundHarness harness;
	OPLMIDIDevice device("");
	EXPECT_EQ(device.GetTechnology(), TECH_FMSYNTH);
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	FPullStream *stream = harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(stream->Rate, 49716);
	EXPECT_EQ(stream->Bytes, 24858 * 8);
	EXPECT_FALSE(stream->Pull());
	for (float sample : stream->Buffer)
		ASSERT_EQ(sample, 0.f);

	// A song meant for the OPL device plays on it.
	std::vector<FScriptMIDIEvent> events;
	for (int k = 0; k < 20; k++)
		events.push_back({10, FScriptMIDIEvent::Short, k & 1 ? 0x003C80u : 0x643C90u});
	ScriptMIDISong song(events, 96, 500000, MIDIDEV_OPL);
	song.Play(false, 0);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song.Device->GetTechnology(), TECH_FMSYNTH);
}

TEST(OPLMIDIDevice, TheDumperPlaysTheWholeSongAtOnce)
{
	FOPLLumps lumps({"genmidi"});
	FPullSoundHarness harness;
	std::vector<FScriptMIDIEvent> events;
	for (int k = 0; k < 300; k++)
		events.push_back({10, FScriptMIDIEvent::Short, 0x643C90});
	ScriptMIDISong original(events);
	MusInfo *dumper = original.GetOPLDumper("out.opl");
	dumper->Play(false, 0);
	auto *song = static_cast<ScriptMIDISong *>(dumper);
	// Every buffer was played through to the stop buffer.
	EXPECT_EQ(song->Position, events.size());
	EXPECT_EQ(song->EndState, 2);
	EXPECT_EQ(harness.Renderer.Latest(), nullptr);
	delete dumper;
}
