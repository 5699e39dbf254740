// The back end's sample decoding for module readers: mono files from memory
// into signed 16-bit, padded with silence, and null for what it cannot take.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/mixer/mixer_renderer.h"
#include "support/print_capture.h"
#include "support/sound_images.h"

namespace
{

// Fills frames with a sine at amplitude 0.5 that completes one cycle every 100 frames at 44100 Hz.
// Each channel gets the same value, interleaved.
std::vector<float> Tone(int frames, int channels = 1)
{
	std::vector<float> out(size_t(frames) * size_t(channels));
	for (int i = 0; i < frames; i++)
		for (int c = 0; c < channels; c++)
			out[size_t(i * channels + c)] = float(0.5 * std::sin(i * 2 * M_PI * 441.0 / 44100.0));
	return out;
}

std::unique_ptr<MixerSoundRenderer> MakeMixer()
{
	// The capture holds the mixer constructor's printing while it runs.
	FPrintCapture quiet;
	return std::make_unique<MixerSoundRenderer>(false);
}

} // namespace

TEST(MixerDecodeSample, MonoFilesDecodeAndThePaddingIsSilent)
{
	auto mixer = MakeMixer();
	const int frames = 4410;
	struct Case
	{
		const char *name;
		int format;
		ECodecType codec;
		double tolerance;
	};
	// Tolerance is in 16-bit sample units. The lossless formats must match to within 1, and lossy
	// Vorbis to within 600.
	const Case cases[] = {
		{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, DecodeAuto, 1.0},
		{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, DecodeAuto, 1.0},
		{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, DecodeVorbis, 600.0},
	};
	for (const Case &c : cases)
	{
		auto image = WriteSoundImage(Tone(frames), 44100, 1, c.format);
		ASSERT_FALSE(image.empty()) << c.name;
		// Asks for 1000 samples beyond the 4410 in the file, at 2 bytes each, so that the padding
		// can be checked.
		const int outBytes = (frames + 1000) * 2;
		std::unique_ptr<short[]> out(mixer->DecodeSample(outBytes, image.data(), int(image.size()), c.codec));
		ASSERT_NE(out, nullptr) << c.name;
		double err = 0;
		// 100 samples at each end are left out of the error measure, so only the interior is held
		// to the tolerance.
		for (int i = 100; i < frames - 100; i++)
			err = std::max(err, std::fabs(out[size_t(i)] - 0.5 * 32767 * std::sin(i * 2 * M_PI * 441.0 / 44100.0)));
		EXPECT_LE(err, c.tolerance) << c.name;
		// Every padding sample past the file's end must be exactly zero.
		for (int i = frames; i < frames + 1000; i++)
			ASSERT_EQ(out[size_t(i)], 0) << c.name << " " << i;
		// Fewer bytes than the file: only those are written.
		std::unique_ptr<short[]> part(mixer->DecodeSample(200, image.data(), int(image.size()), c.codec));
		ASSERT_NE(part, nullptr) << c.name;
		// 200 bytes are 100 samples, and they must equal the start of the full decode.
		EXPECT_EQ(memcmp(part.get(), out.get(), 200), 0) << c.name;
	}
}

TEST(MixerDecodeSample, WhatCannotBeDecodedGivesNull)
{
	auto mixer = MakeMixer();
	// Stereo data is refused because this path decodes only mono.
	auto stereoOgg = WriteSoundImage(Tone(2000, 2), 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
	auto monoWav = WriteSoundImage(Tone(2000), 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	auto monoOgg = WriteSoundImage(Tone(2000), 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
	ASSERT_FALSE(stereoOgg.empty());
	ASSERT_FALSE(monoWav.empty());
	ASSERT_FALSE(monoOgg.empty());
	const uint8_t midi[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
	// Three nonzero bytes, then 61 zeros.
	const uint8_t noise[64] = {1, 2, 3};
	struct Case
	{
		const char *name;
		const uint8_t *data;
		int size;
		int outBytes;
		ECodecType codec;
	};
	// Null is expected for bad input and also for bad output sizes: zero, negative, or near 2^31
	// bytes. It is also expected for an input size of zero or below.
	const Case cases[] = {
		{"stereo", stereoOgg.data(), int(stereoOgg.size()), 4000, DecodeVorbis},
		{"not ogg where ogg is asked", monoWav.data(), int(monoWav.size()), 4000, DecodeVorbis},
		{"midi header", midi, int(sizeof(midi)), 4000, DecodeAuto},
		{"noise", noise, int(sizeof(noise)), 4000, DecodeAuto},
		{"ogg cut to its first page", monoOgg.data(), 40, 4000, DecodeVorbis},
		{"nothing", monoOgg.data(), 0, 4000, DecodeVorbis},
		{"no output", monoOgg.data(), int(monoOgg.size()), 0, DecodeVorbis},
		{"negative output", monoOgg.data(), int(monoOgg.size()), -2, DecodeVorbis},
		{"two gigabytes of output", monoOgg.data(), int(monoOgg.size()), 0x7ffffffe, DecodeVorbis},
		{"negative size", monoOgg.data(), -5, 4000, DecodeVorbis},
	};
	for (const Case &c : cases)
		EXPECT_EQ(std::unique_ptr<short[]>(mixer->DecodeSample(c.outBytes, c.data, c.size, c.codec)), nullptr) << c.name;
	// Truncations of a good file never crash; what decodes is padded.
	for (size_t n = 0; n < monoOgg.size(); n += 97)
		std::unique_ptr<short[]>(mixer->DecodeSample(4000, monoOgg.data(), int(n), DecodeVorbis));
}
