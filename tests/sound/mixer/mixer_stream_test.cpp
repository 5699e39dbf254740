// Music streams on the mixing back end, checked on rendered output through
// its offline entry point: the created streams' formats and chunks, their
// end, the streams opened from files, the capsule's operations and texts.

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "core/files.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/mixer/mixer_sample.h"
#include "support/audio_measures.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/sound_images.h"
#include "support/temp_dir.h"

using namespace AudioMeasures;

namespace
{

// A sine written in a stream's own sample format, its phase kept across
// fills.
struct FSineFill
{
	// Flags picks the sample layout written by Fill, and Rate and Freq set the tone; the caller
	// passes these same flags and rate to CreateStream so the bytes match what the stream reads.
	FSineFill(int flags, int rate, double freq) : Flags(flags), Rate(rate), Freq(freq) {}
	int Flags;
	int Rate;
	double Freq;
	// Peak level of the sine, so its RMS is 0.5/sqrt(2), about 0.354, which is what the format
	// test expects back.
	double Amp = 0.5;
	// Frames written over all fills so far; the phase is computed from it, so a new fill carries
	// on the wave where the last one stopped.
	int64_t Frame = 0;
	int Calls = 0;
	// Size of the most recent request, not a running total.
	int Bytes = 0;
	// Thread of the most recent fill, which tests compare with their own to see who called it.
	std::thread::id Thread;

	static bool Fill(SoundStream *, void *buff, int len, void *userdata)
	{
		auto *s = static_cast<FSineFill *>(userdata);
		s->Calls++;
		s->Bytes = len;
		s->Thread = std::this_thread::get_id();
		// Float and 32-bit are tested before 8-bit, so a float stream that also sets the 8-bit
		// flag still gets 4-byte samples. Example: mono float has 1 channel of 4 bytes, so a
		// 14204-byte request holds 3551 frames.
		const int channels = (s->Flags & STREAMF_MONO) ? 1 : 2;
		const int width = (s->Flags & (STREAMF_FLOAT | STREAMF_32BIT)) ? 4 : (s->Flags & STREAMF_8BIT) ? 1 : 2;
		const int frames = len / (width * channels);
		auto *p = static_cast<uint8_t *>(buff);
		for (int f = 0; f < frames; f++, s->Frame++)
		{
			// At 110 Hz and a rate of 44100 one cycle spans about 401 frames, whatever the chunk
			// size.
			const double v = s->Amp * std::sin(2 * M_PI * s->Freq * double(s->Frame) / s->Rate);
			for (int c = 0; c < channels; c++, p += width)
			{
				if (s->Flags & STREAMF_FLOAT)
				{
					const float x = float(v);
					memcpy(p, &x, 4);
				}
				else if (s->Flags & STREAMF_32BIT)
				{
					// Scaled to full 32-bit range; with Amp at 0.5 the product stays well inside
					// int32_t.
					const int32_t x = int32_t(std::lround(v * 2147483647.0));
					memcpy(p, &x, 4);
				}
				else if (s->Flags & STREAMF_8BIT)
				{
					*p = uint8_t(int8_t(std::clamp<long>(std::lround(v * 128.0), -128, 127)));
				}
				else
				{
					// Scaled by 32767, so the 0.5 peak becomes 16384 (rounded from 16383.5).
					const int16_t x = int16_t(std::lround(v * 32767.0));
					memcpy(p, &x, 2);
				}
			}
		}
		// Always true, so a sine stream runs until it is stopped or deleted.
		return true;
	}
};

// Counts its calls and gives up on the third, after filling the buffer.
struct FCountingFill
{
	// Fill fills every call, the third included, with the 16-bit value 8000, which mixes to
	// 8000/32768, about 0.244.
	int Calls = 0;
	static bool Fill(SoundStream *, void *buff, int len, void *userdata)
	{
		auto *s = static_cast<FCountingFill *>(userdata);
		s->Calls++;
		auto *p = static_cast<int16_t *>(buff);
		for (int i = 0; i < len / 2; i++)
			p[i] = 8000;
		// False on the third call, when Calls is already 3, so the first two chunks are the only
		// audible ones.
		return s->Calls < 3;
	}
};

// Takes channel c out of interleaved output, beginning at frame from. Example: with 2 channels, c
// 1 and from 0 it reads indices 1, 3, 5 and so on; the bound stops before a partial last frame.
std::vector<float> Channel(const std::vector<float> &out, int channels, int c, size_t from = 0)
{
	std::vector<float> one;
	for (size_t i = from * size_t(channels); i + size_t(c) < out.size(); i += size_t(channels))
		one.push_back(out[i + size_t(c)]);
	return one;
}

class MixerStreamTest : public testing::Test
{
protected:
	// GSnd is saved first so TearDown can put it back; each test renders through Mix on a renderer
	// built with false, unlike the device test below, which passes true.
	void SetUp() override
	{
		Saved = GSnd;
		FSoundHarness::ClearChannels();
		// The capture's scope is only the renderer's construction.
		FPrintCapture quiet;
		Mixer = std::make_unique<MixerSoundRenderer>(false);
		GSnd = Mixer.get();
	}
	void TearDown() override
	{
		// GSnd is pointed back at the saved renderer before the mixer is destroyed, so it never
		// holds a freed object.
		GSnd = Saved;
		Mixer.reset();
		FSoundHarness::ClearChannels();
	}
	std::vector<float> Render(int frames)
	{
		// Interleaved: one float per output channel per frame.
		std::vector<float> out(size_t(frames) * size_t(Mixer->GetOutputChannels()));
		Mixer->Mix(out.data(), frames);
		return out;
	}
	// A file stream over a copy of the image.
	SoundStream *Open(const std::vector<uint8_t> &image, int flags)
	{
		// The reader is made with new and handed over; the tests never delete it.
		return Mixer->OpenStream(
			new MemoryArrayReader(reinterpret_cast<const char *>(image.data()), long(image.size())), flags);
	}

	SoundRenderer *Saved = nullptr;
	std::unique_ptr<MixerSoundRenderer> Mixer;
};

// A FLAC image of the data with a comment block of our own after the
// stream-info block, and before it, when padding is above 0, a padding
// block of that many bytes.
std::vector<uint8_t> FlacWithComments(const std::vector<float> &data, int rate, const std::vector<std::string> &comments,
	size_t padding = 0)
{
	// Mono 16-bit FLAC; its first 42 bytes are the 4-byte marker, the 4-byte STREAMINFO header and
	// the 34-byte STREAMINFO block.
	auto image = WriteSoundImage(data, rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
	// Too short to hold STREAMINFO, so there is nowhere to splice.
	if (image.size() <= 42)
		return {};
	// Vorbis comment body: little-endian vendor length 4, vendor "test", then the comment count.
	// Only its low byte is set, so under 256 comments fit.
	std::vector<uint8_t> body = {4, 0, 0, 0, 't', 'e', 's', 't', uint8_t(comments.size()), 0, 0, 0};
	for (const std::string &c : comments)
	{
		// Each comment length is also little-endian with only the low byte set, so every comment
		// must stay under 256 bytes.
		body.push_back(uint8_t(c.size()));
		body.insert(body.end(), {0, 0, 0});
		body.insert(body.end(), c.begin(), c.end());
	}
	std::vector<uint8_t> blocks;
	if (padding > 0)
	{
		// Block type 1 is padding; its 24-bit length is big-endian. Example: 3 << 20 is 0x300000,
		// giving bytes 0x30, 0x00, 0x00.
		blocks = {1, uint8_t(padding >> 16), uint8_t(padding >> 8), uint8_t(padding)};
		blocks.resize(blocks.size() + padding, 0);
	}
	// Type 4 is the comment block. It takes over STREAMINFO's last-block bit, since it now follows
	// that block, and its big-endian length has only the low byte set.
	blocks.insert(blocks.end(), {uint8_t((image[4] & 0x80) | 4), 0, 0, uint8_t(body.size())});
	// STREAMINFO is no longer last once blocks follow it.
	image[4] &= 0x7f;
	blocks.insert(blocks.end(), body.begin(), body.end());
	// Offset 42 places the new blocks straight after STREAMINFO.
	image.insert(image.begin() + 42, blocks.begin(), blocks.end());
	return image;
}

// An Ogg Vorbis image of mono data whose comment header libvorbis writes
// with the given tags; empty when the encoder refuses. With a filler above
// 0 the header starts with a comment of that many bytes, packed here:
// libvorbis's packer grows its buffer a little at a time, which takes
// minutes for megabytes under the sanitizers.
std::vector<uint8_t> VorbisWithComments(const std::vector<float> &data, int rate,
	const std::vector<std::pair<std::string, std::string>> &comments, size_t filler = 0)
{
	vorbis_info vi;
	vorbis_info_init(&vi);
	// Mono at VBR quality 0.6; any failure here gives an empty image, which callers assert
	// against.
	if (vorbis_encode_init_vbr(&vi, 1, rate, 0.6f) != 0)
	{
		vorbis_info_clear(&vi);
		return {};
	}
	vorbis_comment vc;
	vorbis_comment_init(&vc);
	for (const auto &[name, value] : comments)
		vorbis_comment_add_tag(&vc, name.c_str(), value.c_str());
	vorbis_dsp_state vd;
	vorbis_analysis_init(&vd, &vi);
	vorbis_block vb;
	vorbis_block_init(&vd, &vb);
	ogg_stream_state os;
	// Any fixed serial number serves, because the image holds a single logical stream.
	ogg_stream_init(&os, 2031);

	std::vector<uint8_t> out;
	ogg_page page;
	auto put = [&] {
		out.insert(out.end(), page.header, page.header + page.header_len);
		out.insert(out.end(), page.body, page.body + page.body_len);
	};
	ogg_packet id, comment, books;
	// Yields the three Vorbis header packets, identification, comment and codebooks, which must go
	// in that order.
	vorbis_analysis_headerout(&vd, &vc, &id, &comment, &books);
	ogg_stream_packetin(&os, &id);
	std::vector<uint8_t> packed;
	if (filler > 0)
	{
		// Vorbis comment fields are 32-bit little-endian lengths followed by the text.
		auto put32 = [&](size_t v) {
			for (int i = 0; i < 4; i++)
				packed.push_back(uint8_t(v >> (8 * i)));
		};
		auto putText = [&](const std::string &text) {
			put32(text.size());
			packed.insert(packed.end(), text.begin(), text.end());
		};
		// Packet type 3 followed by "vorbis" marks a comment header.
		packed = {3, 'v', 'o', 'r', 'b', 'i', 's'};
		putText("test");
		// The count covers the filler comment plus each tag.
		put32(comments.size() + 1);
		putText("DESCRIPTION=" + std::string(filler, 'x'));
		for (const auto &[name, value] : comments)
			putText(name + "=" + value);
		packed.push_back(1); // framing
		// packed is declared outside the if, so the data stays alive until packetin has copied it.
		comment.packet = packed.data();
		comment.bytes = long(packed.size());
	}
	ogg_stream_packetin(&os, &comment);
	ogg_stream_packetin(&os, &books);
	// Flushing here puts the headers on pages of their own before any audio page.
	while (ogg_stream_flush(&os, &page) != 0)
		put();
	// Pulls every finished block out of the encoder and writes pages as they fill; this runs after
	// each write so the encoder never builds a backlog.
	auto drain = [&] {
		while (vorbis_analysis_blockout(&vd, &vb) == 1)
		{
			vorbis_analysis(&vb, nullptr);
			vorbis_bitrate_addblock(&vb);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&vd, &packet) == 1)
			{
				ogg_stream_packetin(&os, &packet);
				while (ogg_stream_pageout(&os, &page) != 0)
					put();
			}
		}
	};
	for (size_t done = 0; done < data.size();)
	{
		const size_t n = std::min<size_t>(1024, data.size() - done);
		// One channel, so only buffer[0] is filled, at most 1024 frames per call.
		float **buffer = vorbis_analysis_buffer(&vd, int(n));
		memcpy(buffer[0], data.data() + done, n * sizeof(float));
		vorbis_analysis_wrote(&vd, int(n));
		done += n;
		drain();
	}
	// A write of 0 marks the end of the stream; the final drain and flush then write out the last,
	// partial page.
	vorbis_analysis_wrote(&vd, 0);
	drain();
	while (ogg_stream_flush(&os, &page) != 0)
		put();

	ogg_stream_clear(&os);
	vorbis_block_clear(&vb);
	vorbis_dsp_clear(&vd);
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
	return out;
}

// Records the thread of every call without allocating (it runs on the
// device's thread), and whether the calls all came from one.
struct FThreadFill
{
	// Calls and OneThread are atomic because the device thread writes them while the test thread
	// polls; First is read only after Sync(true).
	std::atomic<int> Calls{0};
	std::thread::id First;
	std::atomic<bool> OneThread{true};
	static bool Fill(SoundStream *, void *buff, int len, void *userdata)
	{
		auto *s = static_cast<FThreadFill *>(userdata);
		// First is set only on the first call; any later call from a different thread clears
		// OneThread.
		if (s->Calls == 0)
			s->First = std::this_thread::get_id();
		else if (s->First != std::this_thread::get_id())
			s->OneThread = false;
		// Silence is enough, since only the calling thread is checked.
		memset(buff, 0, size_t(len));
		s->Calls++;
		return true;
	}
};

// Mono frames that never repeat, so a loop that starts at the wrong frame
// shows.
std::vector<float> Unrepeating(int frames)
{
	std::vector<float> out(size_t(frames), 0.f);
	for (int i = 0; i < frames; i++)
		out[size_t(i)] = float(0.4 * std::sin(i * 0.0123) + 0.2 * std::sin(i * 0.0371));
	return out;
}

std::vector<float> Ramp(int frames, int channels)
{
	std::vector<float> out(size_t(frames) * size_t(channels));
	for (int i = 0; i < frames; i++)
		for (int c = 0; c < channels; c++)
			out[size_t(i * channels + c)] = float(0.4 * std::sin(2 * M_PI * i / 600.0)) * (c == 0 ? 1.f : -0.5f);
	return out;
}

} // namespace

TEST_F(MixerStreamTest, EveryFormatKeepsItsLevelAndPitchAtTheMusicRates)
{
	struct Format
	{
		const char *name;
		int flags;
	};
	const Format formats[] = {
		{"stereo 16", 0},
		{"mono 16", STREAMF_MONO},
		{"stereo 8", STREAMF_8BIT},
		{"mono 8", STREAMF_MONO | STREAMF_8BIT},
		{"stereo 32", STREAMF_32BIT},
		{"mono float", STREAMF_MONO | STREAMF_FLOAT},
		{"stereo float", STREAMF_FLOAT},
		{"float wins over 8", STREAMF_FLOAT | STREAMF_8BIT},
	};
	// Stream rates both below and above the mix rate, so resampling in either direction is
	// checked.
	const int rates[] = {11025, 44100, 48000, 49716};
	const double mixRate = Mixer->GetOutputRate();
	const int ch = Mixer->GetOutputChannels();
	for (const Format &f : formats)
	{
		for (int rate : rates)
		{
			FSineFill fill{f.flags, rate, 110.0};
			SoundStream *stream = Mixer->CreateStream(FSineFill::Fill, 4096, f.flags, rate, &fill);
			ASSERT_NE(stream, nullptr) << f.name;
			// Silent until played.
			auto before = Render(1000);
			// Created but not played: no output and no fill at all.
			EXPECT_EQ(Peak(before), 0.f) << f.name;
			EXPECT_EQ(fill.Calls, 0) << f.name;
			ASSERT_TRUE(stream->Play(false, 1.f));
			auto out = Render(48000);
			for (int c = 0; c < ch; c++)
			{
				auto one = Channel(out, ch, c);
				// At amplitude 0.5 a true sine has RMS 0.5/sqrt(2); the 220 Hz test holds its
				// second harmonic under 0.002.
				EXPECT_NEAR(ToneRMS(one, 110.0, mixRate), 0.5 / std::sqrt(2.0), 0.001) << f.name << " " << rate;
				EXPECT_NEAR(Peak(one), 0.5, 0.006) << f.name << " " << rate;
				EXPECT_LT(ToneRMS(one, 220.0, mixRate), 0.002) << f.name << " " << rate;
			}
			// Offline rendering calls the fill from inside Mix, so it runs on the test's own
			// thread.
			EXPECT_EQ(fill.Thread, std::this_thread::get_id());
			delete stream;
		}
	}
}

TEST_F(MixerStreamTest, ChunkSizesFollowTheFormat)
{
	struct Case
	{
		// bytes is the chunk size passed to CreateStream; frames is what that holds in the format.
		// Example: 16384 bytes of mono 16-bit is 16384/2 = 8192 frames.
		int bytes, flags, frames;
	};
	const Case cases[] = {
		{16384, 0, 4096},
		{16384, STREAMF_MONO | STREAMF_FLOAT, 4096},
		{16384, STREAMF_8BIT, 8192},
		{16384, STREAMF_MONO, 8192},
		{14204, STREAMF_FLOAT | STREAMF_MONO, 3551},
		{32768, STREAMF_32BIT, 4096},
	};
	for (const Case &c : cases)
	{
		FSineFill fill{c.flags, 48000, 100.0};
		SoundStream *stream = Mixer->CreateStream(FSineFill::Fill, c.bytes, c.flags, 48000, &fill);
		ASSERT_NE(stream, nullptr);
		ASSERT_TRUE(stream->Play(false, 1.f));
		// Rendering exactly one chunk's worth of frames, at a stream rate equal to the mix rate.
		Render(c.frames);
		// The first chunk, then the next, whose first frame the last
		// output frame leans towards.
		EXPECT_EQ(fill.Calls, 2) << c.bytes << " " << c.flags;
		const int channels = (c.flags & STREAMF_MONO) ? 1 : 2;
		const int width = (c.flags & (STREAMF_FLOAT | STREAMF_32BIT)) ? 4 : (c.flags & STREAMF_8BIT) ? 1 : 2;
		// Every fill request is one whole chunk.
		EXPECT_EQ(fill.Bytes, c.frames * channels * width);
		delete stream;
	}
	// Nothing to make a chunk of.
	FSineFill fill{0, 48000, 100.0};
	// 2 bytes is less than one stereo 16-bit frame of 4 bytes; a rate of 0 and a null fill give
	// null as well.
	EXPECT_EQ(Mixer->CreateStream(FSineFill::Fill, 2, 0, 48000, &fill), nullptr);
	EXPECT_EQ(Mixer->CreateStream(FSineFill::Fill, 4096, 0, 0, &fill), nullptr);
	EXPECT_EQ(Mixer->CreateStream(nullptr, 4096, 0, 48000, &fill), nullptr);
}

TEST_F(MixerStreamTest, AFillThatGivesUpEndsTheStreamAndIsNeverCalledAgain)
{
	FCountingFill fill;
	const int chunk = 256; // frames of 1,024 bytes of stereo 16-bit
	// At the mix rate each stream frame is one output frame, so chunk boundaries fall at multiples
	// of 256 in the output.
	SoundStream *stream = Mixer->CreateStream(FCountingFill::Fill, 1024, 0, int(Mixer->GetOutputRate()), &fill);
	ASSERT_NE(stream, nullptr);
	ASSERT_TRUE(stream->Play(false, 1.f));
	EXPECT_FALSE(stream->IsEnded());
	auto out = Render(chunk * 6);
	// Six chunks rendered, yet the fill ran only three times: it is not called after returning
	// false.
	EXPECT_EQ(fill.Calls, 3);
	const int ch = Mixer->GetOutputChannels();
	auto left = Channel(out, ch, 0);
	EXPECT_NEAR(left[10], 8000.f / 32768.f, 1e-6);
	// Frame 2*chunk-2 is still inside the second chunk, clear of any blend at the boundary.
	EXPECT_NEAR(left[size_t(chunk * 2 - 2)], 8000.f / 32768.f, 1e-6);
	// The third chunk, which the fill wrote before it gave up, is silence.
	for (size_t i = size_t(chunk * 2 + 1); i < left.size(); i++)
		ASSERT_EQ(left[i], 0.f) << i;
	EXPECT_TRUE(stream->IsEnded());
	// A stopped channel reports position 0.
	EXPECT_EQ(stream->GetPosition(), 0u); // the channel was stopped
	Render(chunk * 4);
	// Rendering more does not wake the stream.
	EXPECT_EQ(fill.Calls, 3);
	EXPECT_TRUE(stream->IsEnded());
	delete stream;
}

TEST_F(MixerStreamTest, FileStreamsPlayToTheEndOrLoop)
{
	const int rate = int(Mixer->GetOutputRate());
	const int frames = 6000;
	struct Case
	{
		const char *name;
		int format;
		int channels;
		float tolerance;
	};
	const Case cases[] = {
		{"wav stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 1e-6f},
		{"wav mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1e-4f},
		{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1e-4f},
		{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 0.05f},
	};
	const int ch = Mixer->GetOutputChannels();
	for (const Case &c : cases)
	{
		auto data = Ramp(frames, c.channels);
		auto image = WriteSoundImage(data, rate, c.channels, c.format);
		ASSERT_FALSE(image.empty()) << c.name;
		// Each image plays once without looping and once looping, on fresh streams.
		for (bool loop : {false, true})
		{
			// STREAMF_LOOP at open and the loop argument of Play are set together.
			SoundStream *stream = Open(image, loop ? STREAMF_LOOP : 0);
			ASSERT_NE(stream, nullptr) << c.name;
			ASSERT_TRUE(stream->Play(loop, 1.f));
			auto out = Render(frames * 3);
			auto left = Channel(out, ch, 0);
			auto right = Channel(out, ch, 1);
			// Edge frames are skipped and every 37th frame is sampled. For a mono source the same
			// value is expected on both sides, since the right side reads the last source channel.
			for (int i = 100; i < frames - 100; i += 37)
			{
				// Vorbis is lossy, so its tolerance is 0.05 against 1e-6 for float WAV.
				ASSERT_NEAR(left[size_t(i)], data[size_t(i * c.channels)], c.tolerance) << c.name << " " << i;
				ASSERT_NEAR(right[size_t(i)], data[size_t(i * c.channels + c.channels - 1)], c.tolerance) << c.name;
				if (loop)
				{
					// The second pass begins at output frame frames, which shows the loop returns
					// to frame 0.
					ASSERT_NEAR(left[size_t(frames + i)], data[size_t(i * c.channels)], c.tolerance) << c.name << " " << i;
				}
			}
			if (loop)
			{
				EXPECT_FALSE(stream->IsEnded()) << c.name;
			}
			else
			{
				// Without the loop everything after the data is silence and the stream reports
				// that it ended.
				EXPECT_EQ(Peak(std::vector<float>(left.begin() + frames, left.end())), 0.f) << c.name;
				EXPECT_TRUE(stream->IsEnded()) << c.name;
			}
			delete stream;
		}
	}
}

TEST_F(MixerStreamTest, WhatCannotBeOpenedGivesNullAndFreesTheReader)
{
	// A MIDI header, which this back end must reject, as it does the 100 bytes of 7, the empty
	// image and a null reader.
	const uint8_t midi[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
	EXPECT_EQ(Open(std::vector<uint8_t>(midi, midi + 14), 0), nullptr);
	EXPECT_EQ(Open(std::vector<uint8_t>(100, 7), 0), nullptr);
	EXPECT_EQ(Open({}, 0), nullptr);
	EXPECT_EQ(Mixer->OpenStream(static_cast<FileReader *>(nullptr), 0), nullptr);
	auto image = WriteSoundImage(Ramp(3000, 1), 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	// A header cut short of its data.
	EXPECT_EQ(Open(std::vector<uint8_t>(image.begin(), image.begin() + 20), 0), nullptr);
	// A header whose data chunk claims gigabytes plays what is there.
	auto big = image;
	// The search starts past the 12-byte RIFF header. The size field after "data" is patched to
	// 0x7ffffff0 in little-endian order.
	for (size_t i = 12; i + 8 <= big.size(); i++)
	{
		if (memcmp(&big[i], "data", 4) == 0)
		{
			big[i + 4] = 0xf0, big[i + 5] = 0xff, big[i + 6] = 0xff, big[i + 7] = 0x7f;
			break;
		}
	}
	// Opening or refusing are both accepted; when it does open, it must end after the 3000 real
	// frames instead of waiting for the claimed size.
	if (SoundStream *s = Open(big, 0))
	{
		ASSERT_TRUE(s->Play(false, 1.f));
		Render(20000);
		EXPECT_TRUE(s->IsEnded());
		delete s;
	}

	TempDir dir;
	EXPECT_EQ(Mixer->OpenStream(dir.File("missing.ogg").c_str(), 0), nullptr);
	// A URL and a missing file both fail, as does a MIDI file on disk.
	EXPECT_EQ(Mixer->OpenStream("http://example.invalid/x.ogg", 0), nullptr);
	dir.Write("m.mid", std::string(reinterpret_cast<const char *>(midi), 14));
	EXPECT_EQ(Mixer->OpenStream(dir.File("m.mid").c_str(), 0), nullptr);
}

TEST_F(MixerStreamTest, AStreamOpenedByNameKeepsItsLocationAndNeverLoops)
{
	TempDir dir;
	auto image = WriteSoundImage(Ramp(2000, 1), int(Mixer->GetOutputRate()), 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	dir.Write("song.wav", std::string(reinterpret_cast<const char *>(image.data()), image.size()));
	SoundStream *stream = Mixer->OpenStream(dir.File("song.wav").c_str(), STREAMF_LOOP);
	ASSERT_NE(stream, nullptr);
	// Loop flags are given at both open and play, yet after 6000 frames of a 2000-frame file the
	// stream has ended.
	ASSERT_TRUE(stream->Play(true, 1.f));
	Render(6000);
	EXPECT_TRUE(stream->IsEnded());
	delete stream;
}

TEST_F(MixerStreamTest, FileStreamsHonourTheirLoopTags)
{
	const int rate = int(Mixer->GetOutputRate());
	auto data = Unrepeating(6000);
	// The comments right after the stream information, and behind a
	// padding block larger than any head a reader might search.
	for (size_t padding : {size_t(0), size_t(3) << 20})
	{
		// Loop from frame 1000 back around after frame 3999; the file is mono at the mix rate, so
		// output frames line up with data frames.
		auto image = FlacWithComments(data, rate, {"LOOP_START=1000", "LOOP_END=4000"}, padding);
		ASSERT_FALSE(image.empty());
		SoundStream *stream = Open(image, STREAMF_LOOP);
		ASSERT_NE(stream, nullptr) << padding;
		ASSERT_TRUE(stream->Play(true, 1.f));
		auto out = Render(10000);
		const int ch = Mixer->GetOutputChannels();
		auto left = Channel(out, ch, 0);
		for (int j = 0; j < 3000; j += 7)
			ASSERT_NEAR(left[size_t(4000 + j)], data[size_t(1000 + j)], 1e-4) << padding << " " << j;
		delete stream;
	}
}

TEST_F(MixerStreamTest, OggVorbisCommentsLoopStreamsAndSamples)
{
	// The tags as libvorbis's comment writer puts them, once after a
	// comment so long that the header runs far into the file.
	const int rate = int(Mixer->GetOutputRate());
	auto data = Unrepeating(9600);
	// LOOP_START and loop_end in different cases check that the tag names match without regard to
	// case.
	const std::pair<std::string, std::string> start = {"LOOP_START", "1000"}, end = {"loop_end", "4000"};
	const int ch = Mixer->GetOutputChannels();
	for (bool farTags : {false, true})
	{
		auto image = VorbisWithComments(data, rate, {start, end}, farTags ? size_t(3) << 20 : 0);
		// The image being bigger than the 3 MiB filler shows the long comment went into it.
		ASSERT_GT(image.size(), farTags ? size_t(3) << 20 : 0);
		ASSERT_FALSE(image.empty());
		SoundStream *stream = Open(image, STREAMF_LOOP);
		ASSERT_NE(stream, nullptr) << farTags;
		ASSERT_TRUE(stream->Play(true, 1.f));
		auto left = Channel(Render(9000), ch, 0);
		delete stream;
		// The stream's own first pass, lossy as it is, comes again from
		// frame 1000 once frame 3999 has played.
		ASSERT_GT(Peak(std::vector<float>(left.begin() + 1000, left.begin() + 4000)), 0.2f);
		for (int j = 0; j < 3000; j += 7)
			ASSERT_NEAR(left[size_t(4000 + j)], left[size_t(1000 + j)], 2e-3) << farTags << " " << j;
		// Not a replay of the whole file from its start.
		double apart = 0;
		for (int j = 0; j < 3000; j++)
			apart += std::fabs(left[size_t(4000 + j)] - left[size_t(j)]);
		// Mean difference from frames 0 to 2999; near zero would mean the loop went back to the
		// start.
		EXPECT_GT(apart / 3000, 0.05) << farTags;

		// A sample loaded from the same image takes the same loop.
		SoundHandle h = Mixer->LoadSound(image.data(), int(image.size()), false).Handle;
		ASSERT_NE(h.Payload, nullptr) << farTags;
		auto *sample = static_cast<FMixerSample *>(h.Payload);
		EXPECT_EQ(sample->LoopStart, 1000) << farTags;
		// LOOP_END 4000 becomes an inclusive last frame of 3999 on the sample.
		EXPECT_EQ(sample->LoopEnd, 3999) << farTags;
		Mixer->UnloadSound(h);
	}
}

TEST(MixerStreamDeviceTest, TheFillOfACreatedStreamRunsOnTheDevicesThread)
{
	// The scope puts SDL_AUDIODRIVER back when the test ends; the dummy driver runs a device
	// thread without sound hardware.
	FEnvScope env({"SDL_AUDIODRIVER"});
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	FSoundHarness::ClearChannels();
	SoundRenderer *saved = GSnd;
	FPrintCapture quiet;
	{
		MixerSoundRenderer mixer(true);
		ASSERT_TRUE(mixer.IsValid());
		GSnd = &mixer;
		FThreadFill fill;
		SoundStream *stream = mixer.CreateStream(FThreadFill::Fill, 4096, STREAMF_FLOAT, 44100, &fill);
		ASSERT_NE(stream, nullptr);
		ASSERT_TRUE(stream->Play(false, 1.f));
		// This thread only waits: any fill is the device's doing.
		for (int i = 0; i < 500 && fill.Calls < 3; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		// Sync(true) is held while First is read, since it is not atomic; Sync(false) releases it
		// before the checks.
		mixer.Sync(true);
		const int calls = fill.Calls;
		const std::thread::id first = fill.First;
		const bool one = fill.OneThread;
		mixer.Sync(false);
		EXPECT_GE(calls, 3);
		EXPECT_NE(first, std::this_thread::get_id());
		// A default id would mean the fill never ran.
		EXPECT_NE(first, std::thread::id());
		EXPECT_TRUE(one);
		delete stream;
		// GSnd is restored before the block ends and destroys the mixer.
		GSnd = saved;
	}
	GSnd = saved;
	FSoundHarness::ClearChannels();
}

TEST_F(MixerStreamTest, CapsuleOperations)
{
	FSineFill fill{STREAMF_MONO | STREAMF_FLOAT, 48000, 200.0};
	SoundStream *stream = Mixer->CreateStream(FSineFill::Fill, 4096, STREAMF_MONO | STREAMF_FLOAT, 48000, &fill);
	ASSERT_NE(stream, nullptr);
	const int ch = Mixer->GetOutputChannels();
	// Not playing: no pause, no position, a poll that ends it.
	EXPECT_FALSE(stream->SetPaused(true));
	EXPECT_EQ(stream->GetPosition(), 0u);
	EXPECT_TRUE(stream->IsEnded());
	EXPECT_FALSE(stream->SetOrder(3));
	EXPECT_TRUE(stream->SetPosition(5000));
	EXPECT_EQ(std::string(stream->GetStats().GetChars()), "Streaming,100% buffered, Well-fed, not playing");

	ASSERT_TRUE(stream->Play(false, 0.5f));
	// The trailing "JS" appears only right after Play, and the IsEnded poll below removes it.
	EXPECT_EQ(std::string(stream->GetStats().GetChars()), "Streaming,100% buffered, Well-fed, 0 ms, 50%, playing, 48000 Hz JS");
	auto out = Render(48000);
	// A mono stream is equal on both sides, at the stream's volume.
	EXPECT_NEAR(Peak(Channel(out, ch, 0)), 0.25, 0.001);
	EXPECT_EQ(Channel(out, ch, 0), Channel(out, ch, 1));
	// Positions are milliseconds: 48000 frames at 48000 Hz is 1000.
	EXPECT_EQ(stream->GetPosition(), 1000u);
	EXPECT_FALSE(stream->IsEnded()); // clears JustStarted
	EXPECT_EQ(std::string(stream->GetStats().GetChars()), "Streaming,100% buffered, Well-fed, 1000 ms, 50%, playing, 48000 Hz");

	// The effects' pause never touches music; the music volume scales it.
	Mixer->SetSfxPaused(true, 0);
	Mixer->SetMusicVolume(0.5f);
	// Music volume 0.5 on top of stream volume 0.5 halves the peak again, to 0.125, while effects
	// stay paused.
	EXPECT_NEAR(Peak(Channel(Render(4800), ch, 0)), 0.125, 0.001);
	Mixer->SetSfxPaused(false, 0);
	Mixer->SetMusicVolume(1.f);

	stream->SetVolume(1.f);
	EXPECT_NEAR(Peak(Channel(Render(4800), ch, 0)), 0.5, 0.001);
	EXPECT_TRUE(stream->SetPaused(true));
	const unsigned at = stream->GetPosition();
	EXPECT_EQ(Peak(Render(4800)), 0.f);
	// A paused stream holds its position: 1000 ms plus two renders of 4800 frames (100 ms each)
	// gives the 1200 ms the stats show.
	EXPECT_EQ(stream->GetPosition(), at);
	EXPECT_EQ(std::string(stream->GetStats().GetChars()), "Streaming,100% buffered, Well-fed, 1200 ms, 100%, paused, 48000 Hz");
	EXPECT_TRUE(stream->SetPaused(false));
	// Playback resumes at the stream volume of 1, so its 0.5 peak clears 0.4.
	EXPECT_GT(Peak(Render(480)), 0.4f);

	stream->Stop();
	EXPECT_EQ(Peak(Render(480)), 0.f);
	EXPECT_EQ(stream->GetPosition(), 0u);
	EXPECT_TRUE(stream->IsEnded());
	// Volume is kept while stopped and used by the next play.
	stream->SetVolume(0.25f);
	ASSERT_TRUE(stream->Play(false, 0.25f));
	EXPECT_NEAR(Peak(Channel(Render(4800), ch, 0)), 0.125, 0.001);
	delete stream;
	// After delete the mix is silent, so deleting takes the stream out of it.
	EXPECT_EQ(Peak(Render(480)), 0.f);
}

TEST_F(MixerStreamTest, FileStreamsSeekAndReportTheirLength)
{
	const int rate = 48000;
	// One second of mono audio, so the length is 1000 ms.
	auto data = Ramp(48000, 1);
	auto image = WriteSoundImage(data, rate, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
	SoundStream *stream = Open(image, 0);
	ASSERT_NE(stream, nullptr);
	ASSERT_TRUE(stream->Play(false, 1.f));
	EXPECT_TRUE(stream->SetPosition(500));
	auto out = Render(100);
	// 500 ms at 48000 Hz is frame 24000, the first frame rendered after the seek.
	EXPECT_NEAR(out[0], data[24000], 1e-6);
	// 24100 frames is 502.08 ms, reported as 502.
	EXPECT_EQ(stream->GetPosition(), 502u);
	// A seek past the 1000 ms length fails and leaves the stream playing.
	EXPECT_FALSE(stream->SetPosition(5000));
	EXPECT_FALSE(stream->IsEnded());
	EXPECT_EQ(std::string(stream->GetStats().GetChars()), "Streaming,100% buffered, Well-fed, 502/1000 ms, 100%, playing, 48000 Hz");
	delete stream;
}

TEST_F(MixerStreamTest, StreamsOutliveNoRendererAndAddToTheStatistics)
{
	FSineFill fill{0, 48000, 200.0};
	SoundStream *stream = Mixer->CreateStream(FSineFill::Fill, 4096, 0, 48000, &fill);
	ASSERT_TRUE(stream->Play(false, 1.f));
	Render(4800);
	// While a stream plays, the renderer's statistics include a "Stream:" entry.
	EXPECT_NE(std::string(Mixer->GatherStats().GetChars()).find("Stream:"), std::string::npos);
	Mixer.reset();
	GSnd = Saved;
	// Once the renderer is destroyed, the stream still answers IsEnded as ended and can be
	// deleted.
	EXPECT_TRUE(stream->IsEnded());
	delete stream;
}
