// Sample lumps that the sound core hands to the mixing back end unchanged:
// a loop start past the data and a voice file whose rate is 0 or negative.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer/mixer_renderer.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"

namespace
{

// Each test gets an empty sound table that holds only the placeholder entry, plus a fresh mixer
// installed as GSnd. TearDown undoes this in reverse and puts back the table, sfx_empty and the
// previous back end.
class MixerLoadTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSounds = S_sfx;
		SavedEmpty = sfx_empty;
		S_sfx.Clear();
		S_ClearPlayerSounds();
		sfx_empty = -1;
		// The placeholder is registered first, with lump -1, before any test sound is added.
		S_AddSoundLump("{ no sound }", -1);
		FSoundHarness::ClearChannels();
		{
			FPrintCapture quiet;
			Mixer = std::make_unique<MixerSoundRenderer>(false);
		}
		Saved = GSnd;
		GSnd = Mixer.get();
	}
	void TearDown() override
	{
		// Sounds are unloaded while GSnd still points at the mixer, before the mixer is destroyed.
		for (unsigned i = 0; i < S_sfx.Size(); i++)
			S_UnloadSound(&S_sfx[i]);
		GSnd = Saved;
		Mixer.reset();
		FSoundHarness::ClearChannels();
		S_sfx = SavedSounds;
		sfx_empty = SavedEmpty;
		S_ClearPlayerSounds();
	}

	std::unique_ptr<MixerSoundRenderer> Mixer;
	SoundRenderer *Saved = nullptr;
	TArray<sfxinfo_t> SavedSounds;
	int SavedEmpty = -1;
};

// A voice file of one type-9 block: 32-bit rate, 16 bits, one channel,
// codec 4 (signed 16-bit), then the samples.
Bytes MixerVoc9(int32_t rate, int samples)
{
	std::string magic = "Creative Voice File\x1a";
	Bytes out(magic.begin(), magic.end());
	out.insert(out.end(), {26, 0, 0x14, 1, 0x1f, 0x11});
	// The length covers the 12-byte type-9 header plus 2 bytes per sample, so 64 samples give 140.
	const size_t length = 12 + size_t(samples) * 2;
	out.insert(out.end(), {9, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16)});
	// Converting to unsigned keeps the bit pattern, so -8000 is written as its two's-complement
	// bytes.
	const auto r = uint32_t(rate);
	out.insert(out.end(), {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), uint8_t(r >> 24), 16, 1, 4, 0, 0, 0, 0, 0});
	for (int i = 0; i < samples; i++)
	{
		// A sine scaled to 12000, written low byte first.
		const auto v = int16_t(std::lrint(std::sin(i * 0.3) * 12000));
		out.insert(out.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
	}
	out.push_back(0);
	return out;
}

} // namespace

TEST_F(MixerLoadTest, AVoiceFileWithoutAPositiveRateLoadsNothing)
{
	struct Case
	{
		const char *name;
		int32_t rate;
		bool loads;
	};
	const Case cases[] = {{"rate 11025", 11025, true}, {"rate 0", 0, false}, {"negative rate", -8000, false}};
	std::vector<std::pair<std::string, Bytes>> lumps;
	for (const Case &c : cases)
		lumps.push_back({c.name, MixerVoc9(c.rate, 64)});
	FSoundLumps files(lumps);
	for (const Case &c : cases)
	{
		const int id = S_AddSoundLump(c.name, files.Lump(c.name));
		// Loading gives back an entry even when the lump cannot be used, so the case checks which
		// entry comes back and its state.
		sfxinfo_t *played = S_LoadSound(&S_sfx[id]);
		ASSERT_NE(played, nullptr) << c.name;
		if (c.loads)
		{
			EXPECT_EQ(played, &S_sfx[id]) << c.name;
			// 64 16-bit samples give a length of 64.
			EXPECT_EQ(Mixer->GetSampleLength(played->Sample), 64u) << c.name;
		}
		else
		{
			// The lump falls to the empty sound.
			EXPECT_EQ(S_sfx[id].LumpNum, sfx_empty) << c.name;
		}
	}
}

TEST_F(MixerLoadTest, ALoopStartPastTheDataLoopsTheWholeSample)
{
	Bytes samples(200);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = uint8_t(128 + std::lrint(std::sin(double(i) * 0.5) * 100));
	FSoundLumps files({{"hum", samples}});
	const int id = S_AddSoundLump("hum", files.Lump("hum"));
	S_sfx[id].IsRawSample = true;
	S_sfx[id].RawSampleRate = 48000;
	// The loop start lies far beyond the 200 samples of data.
	S_sfx[id].LoopStartSample = 5000;
	sfxinfo_t *played = S_LoadSound(&S_sfx[id]);
	ASSERT_EQ(played, &S_sfx[id]);
	ASSERT_TRUE(played->Sample.isValid());
	EXPECT_EQ(Mixer->GetSampleLength(played->Sample), 200u);
	FISoundChannel *chan = Mixer->StartSound(played->Sample, 1.f, 128, SSF_LOOP, nullptr);
	ASSERT_NE(chan, nullptr);
	// 2000 output frames of 2 interleaved channels each.
	std::vector<float> out(2 * 2000);
	Mixer->Mix(out.data(), 2000);
	float late = 0;
	// Index 3000 is output frame 1500, long after the first 200-sample pass. Loud output there
	// shows the whole sample kept looping.
	for (size_t i = 3000; i < out.size(); i++)
		late = std::max(late, std::fabs(out[i]));
	EXPECT_GT(late, 0.5f);
	// With one sample frame per output frame, 2000 frames played leave the voice at 2000 mod 200 =
	// 0.
	EXPECT_EQ(Mixer->GetPosition(chan), 2000u % 200u);
}
