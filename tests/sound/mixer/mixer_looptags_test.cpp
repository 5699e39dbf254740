// Loop points that files name in their comments: the FLAC comment reader on
// hostile blocks, the rules that turn tags into a loop, and a tagged file
// played through the mixing back end.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer/mixer_looptags.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/mixer/mixer_sample.h"
#include "sound/s_channel.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/sound_images.h"

namespace
{

// Writes v as 4 bytes, low byte first, as comment fields store it.
void PutLE32(std::vector<uint8_t> &out, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out.push_back(uint8_t(v >> (8 * i)));
}

// A VORBIS_COMMENT block body from comments as written.
std::vector<uint8_t> CommentBody(const std::vector<std::string> &comments)
{
	// Layout: vendor length at offsets 0 to 3, the vendor text at 4 to 7, the comment count at 8
	// to 11, then each comment as its length and its bytes. The first comment's length sits at 12
	// to 15. The hostile cases patch these offsets.
	std::vector<uint8_t> body;
	PutLE32(body, 4);
	body.insert(body.end(), {'t', 'e', 's', 't'});
	PutLE32(body, uint32_t(comments.size()));
	for (const std::string &c : comments)
	{
		PutLE32(body, uint32_t(c.size()));
		body.insert(body.end(), c.begin(), c.end());
	}
	return body;
}

// A FLAC metadata header: the last-block flag in the top bit, the type below it, then a 24-bit
// size written big-endian.
void PutBlockHeader(std::vector<uint8_t> &out, bool last, int type, uint32_t size)
{
	out.push_back(uint8_t((last ? 0x80 : 0) | type));
	out.push_back(uint8_t(size >> 16));
	out.push_back(uint8_t(size >> 8));
	out.push_back(uint8_t(size));
}

// A FLAC head: an empty stream-info block, then the comment block.
std::vector<uint8_t> FlacHead(const std::vector<uint8_t> &body, uint32_t claimedSize)
{
	// The magic, a 34-byte stream-info block of zeros, then the comment block marked last. The
	// claimed size is written as given, even when it disagrees with the body.
	std::vector<uint8_t> out = {'f', 'L', 'a', 'C'};
	PutBlockHeader(out, false, 0, 34);
	out.resize(out.size() + 34);
	PutBlockHeader(out, true, 4, claimedSize);
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

// A FLAC image from libsndfile with a comment block of ours put in right
// after its stream-info block.
std::vector<uint8_t> TaggedFlac(const std::vector<float> &frames, int rate, const std::vector<std::string> &comments)
{
	// The image must start with the magic and hold at least 42 bytes: the 4-byte magic, a 4-byte
	// header and 34 bytes of stream info.
	std::vector<uint8_t> image = WriteSoundImage(frames, rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
	if (image.size() < 42 || memcmp(image.data(), "fLaC", 4) != 0)
		return {};
	// The last-block flag moves from the stream-info block to the inserted comment block, so the
	// chain of blocks still ends where it did.
	const bool infoWasLast = (image[4] & 0x80) != 0;
	image[4] &= 0x7f;
	std::vector<uint8_t> body = CommentBody(comments);
	std::vector<uint8_t> block;
	PutBlockHeader(block, infoWasLast, 4, uint32_t(body.size()));
	block.insert(block.end(), body.begin(), body.end());
	// The block is inserted at 42, right after a 34-byte stream-info block.
	image.insert(image.begin() + 42, block.begin(), block.end());
	return image;
}

std::vector<float> Wave(int frames)
{
	// A sum of two sines that never repeats within the sample, so a frame read from the wrong
	// place shows in the output.
	std::vector<float> out{};
	out.resize(size_t(frames));
	for (int i = 0; i < frames; i++)
		out[size_t(i)] = float(0.5 * std::sin(i * 0.0123) + 0.25 * std::sin(i * 0.0371));
	return out;
}

} // namespace

TEST(MixerLoopTags, FlacCommentsAreFoundInAnyCase)
{
	// Keys match in any letter case, and other keys such as TITLE are skipped. Values are kept as
	// unparsed text.
	std::vector<uint8_t> body = CommentBody({"TITLE=x", "loop_start=1000", "Loop_End=0:02", "LOOP_BIDI=yes"});
	auto image = FlacHead(body, uint32_t(body.size()));
	FMixerLoopTags tags;
	ASSERT_TRUE(MixerReadLoopTags(image.data(), image.size(), &tags));
	EXPECT_TRUE(tags.HasStart && tags.HasEnd && tags.HasBidi);
	EXPECT_EQ(tags.Start, "1000");
	EXPECT_EQ(tags.End, "0:02");
	EXPECT_EQ(tags.Bidi, "yes");
}

TEST(MixerLoopTags, HostileFlacBlocksGiveNothingAndStayInside)
{
	struct Case
	{
		const char *name;
		std::vector<uint8_t> image;
	};
	std::vector<uint8_t> good = CommentBody({"LOOP_START=5"});
	auto longComment = good;
	// The comment's length claims more than its block holds.
	longComment[12] = 0xff, longComment[13] = 0xff, longComment[14] = 0xff, longComment[15] = 0x7f;
	auto bigCount = good;
	// One comment written, four thousand million counted.
	bigCount[8] = 0xff, bigCount[9] = 0xff, bigCount[10] = 0xff, bigCount[11] = 0xff;
	auto bigVendor = good;
	// The vendor length becomes 0xff0000ff.
	bigVendor[0] = 0xff, bigVendor[3] = 0xff;
	std::vector<Case> cases = {
		{"comment longer than its block", FlacHead(longComment, uint32_t(longComment.size()))},
		{"count beyond the data", FlacHead(bigCount, uint32_t(bigCount.size()))},
		{"vendor beyond the block", FlacHead(bigVendor, uint32_t(bigVendor.size()))},
		{"block claims more than the file", FlacHead(good, uint32_t(good.size()) + 1)},
		{"block of sixteen megabytes", FlacHead(good, 0xffffff)},
		{"block shorter than its comment", FlacHead(good, uint32_t(good.size()) - 1)},
		{"empty block", FlacHead({}, 0)},
	};
	// Truncations of a good image at every byte.
	auto whole = FlacHead(good, uint32_t(good.size()));
	// Every prefix of the good image, from 0 bytes up to one byte short.
	for (size_t n = 0; n < whole.size(); n++)
		cases.push_back({"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(n))});
	for (const Case &c : cases)
	{
		// Each image sits alone in its own allocation, so the leak and
		// address checkers see any read past it.
		auto copy = std::make_unique<uint8_t[]>(c.image.size() + 1);
		memcpy(copy.get(), c.image.data(), c.image.size());
		FMixerLoopTags tags;
		// A failed read must also leave HasStart clear.
		EXPECT_FALSE(MixerReadLoopTags(copy.get(), c.image.size(), &tags)) << c.name << " " << c.image.size();
		EXPECT_FALSE(tags.HasStart) << c.name;
	}
	FMixerLoopTags tags;
	// The untruncated image is read and its start tag is found.
	EXPECT_TRUE(MixerReadLoopTags(whole.data(), whole.size(), &tags));
	EXPECT_TRUE(tags.HasStart);
}

TEST(MixerLoopTags, OtherImagesCarryNoTags)
{
	const uint8_t garbage[] = "RIFF\0\0\0\0WAVE";
	FMixerLoopTags tags;
	EXPECT_FALSE(MixerReadLoopTags(garbage, sizeof(garbage), &tags));
	// An Ogg page mark on data that is no Vorbis stream.
	const uint8_t ogg[] = "OggS\0\2\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
	EXPECT_FALSE(MixerReadLoopTags(ogg, sizeof(ogg), &tags));
	// A null image of size 0 gives false.
	EXPECT_FALSE(MixerReadLoopTags(nullptr, 0, &tags));
}

TEST(MixerLoopTags, TagsBecomeALoopOrAreRefused)
{
	struct Case
	{
		const char *start, *end, *bidi;
		bool ok;
		int64_t from, to;
		bool isBidi;
		const char *printed;
	};
	// Both numbers passed in are 8000, so one second is 8000 frames and the sample is 8000 frames
	// long. "0:00.05" becomes 400 and "0:00.1" becomes 800. A missing start means 0 and a missing
	// end means 8000. A start at or past the end, or an end past 8000, fails with "Error 1". An
	// unparseable tag is printed and treated as absent. Bidi accepts ON, True and 1. A bidi tag
	// alone gives no loop.
	const Case cases[] = {
		{"1000", nullptr, nullptr, true, 1000, 8000, false, ""},
		{nullptr, "4000", nullptr, true, 0, 4000, false, ""},
		{"1000", "4000", nullptr, true, 1000, 4000, false, ""},
		{"0:00.5", "0:00.1", nullptr, false, 0, 0, false, "Setting custom loop points failed. Error 1\n"},
		{"0:00.05", "0:00.1", nullptr, true, 400, 800, false, ""},
		{"4000", "4000", nullptr, false, 0, 0, false, "Setting custom loop points failed. Error 1\n"},
		{"100", "8001", nullptr, false, 0, 0, false, "Setting custom loop points failed. Error 1\n"},
		{"100", "8000", "ON", true, 100, 8000, true, ""},
		{"100", nullptr, "True", true, 100, 8000, true, ""},
		{"100", nullptr, "1", true, 100, 8000, true, ""},
		{"100", nullptr, "no", true, 100, 8000, false, ""},
		{"9000", nullptr, nullptr, false, 0, 0, false, "Setting custom loop points failed. Error 1\n"},
		{"4294967295", nullptr, nullptr, false, 0, 0, false, "Setting custom loop points failed. Error 1\n"},
		{"abc", nullptr, nullptr, false, 0, 0, false, "Invalid LOOP_START tag: 'abc'\n"},
		{"abc", "500", nullptr, true, 0, 500, false, "Invalid LOOP_START tag: 'abc'\n"},
		{"10", "1:x", nullptr, true, 10, 8000, false, "Invalid LOOP_END tag: '1:x'\n"},
		{nullptr, nullptr, "yes", false, 0, 0, true, ""},
	};
	for (const Case &c : cases)
	{
		FMixerLoopTags tags;
		tags.HasStart = c.start != nullptr;
		tags.Start = c.start != nullptr ? c.start : "";
		tags.HasEnd = c.end != nullptr;
		tags.End = c.end != nullptr ? c.end : "";
		tags.HasBidi = c.bidi != nullptr;
		tags.Bidi = c.bidi != nullptr ? c.bidi : "";
		// Outputs start at -1 and are compared only when the call succeeds.
		int64_t from = -1, to = -1;
		bool bidi = false;
		FPrintCapture capture;
		const bool ok = MixerLoopRegion(tags, 8000, 8000, &from, &to, &bidi);
		const std::string what = std::string(c.start ? c.start : "-") + " " + (c.end ? c.end : "-");
		EXPECT_EQ(ok, c.ok) << what;
		EXPECT_EQ(capture.Text(), c.printed) << what;
		if (ok)
		{
			EXPECT_EQ(from, c.from) << what;
			EXPECT_EQ(to, c.to) << what;
			EXPECT_EQ(bidi, c.isBidi) << what;
		}
	}
}

class MixerLoopTagPlayTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Saved = GSnd;
		FSoundHarness::ClearChannels();
		// The capture holds only the mixer constructor's printing and ends with SetUp.
		FPrintCapture quiet;
		Mixer = std::make_unique<MixerSoundRenderer>(false);
		GSnd = Mixer.get();
	}
	void TearDown() override
	{
		GSnd = Saved;
		Mixer.reset();
		FSoundHarness::ClearChannels();
	}
	SoundRenderer *Saved = nullptr;
	std::unique_ptr<MixerSoundRenderer> Mixer;
};

TEST_F(MixerLoopTagPlayTest, ALoopedSampleContinuesWithItsTaggedFrame)
{
	// Writing the file at the mixer's own rate maps one sample frame onto one output frame, and
	// the index arithmetic below depends on that.
	const int rate = int(Mixer->GetOutputRate());
	const int frames = 6000;
	struct Case
	{
		std::vector<std::string> comments;
		int64_t from, to; // the loop, end exclusive
	};
	const Case cases[] = {
		{{"LOOP_START=1000"}, 1000, frames},
		{{"LOOP_START=1000", "LOOP_END=4000"}, 1000, 4000},
		{{"loop_end=3000"}, 0, 3000},
	};
	for (const Case &c : cases)
	{
		auto image = TaggedFlac(Wave(frames), rate, c.comments);
		ASSERT_FALSE(image.empty());
		SoundHandle h = Mixer->LoadSound(image.data(), int(image.size()), false).Handle;
		ASSERT_NE(h.Payload, nullptr);
		ASSERT_NE(Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr), nullptr);
		// Two full lengths of output, enough for the first pass and at least one loop.
		const int total = frames * 2;
		std::vector<float> out(size_t(total) * size_t(Mixer->GetOutputChannels()));
		Mixer->Mix(out.data(), total);
		const int ch = Mixer->GetOutputChannels();
		const int64_t span = c.to - c.from;
		// After the first pass, the output repeats the loop from its start.
		for (int64_t j = 0; j < 500; j++)
			ASSERT_NEAR(out[size_t((c.to + j) * ch)], out[size_t((c.from + j) * ch)], 1e-6) << c.from << " " << j;
		// The second turn of the loop starts at the loop start again.
		EXPECT_NEAR(out[size_t((c.to + span) * ch)], out[size_t(c.from * ch)], 1e-6);
		if (c.from != 0)
		{
			// With a nonzero loop start, the frame after the loop end must differ from frame 0, so
			// a restart from the beginning would fail.
			EXPECT_GT(std::fabs(out[size_t(c.to * ch)] - out[0]), 1e-3);
		}
		Mixer->UnloadSound(h);
	}
}

TEST_F(MixerLoopTagPlayTest, BadTagsLeaveTheSampleLoopingWhole)
{
	const int rate = int(Mixer->GetOutputRate());
	// The end, 2001, lies past the 2000 frames, so the region is refused.
	auto image = TaggedFlac(Wave(2000), rate, {"LOOP_START=1500", "LOOP_END=2001"});
	ASSERT_FALSE(image.empty());
	FPrintCapture capture;
	SoundHandle h = Mixer->LoadSound(image.data(), int(image.size()), false).Handle;
	ASSERT_NE(h.Payload, nullptr);
	EXPECT_EQ(capture.Text(), "Setting custom loop points failed. Error 1\n");
	auto *sample = static_cast<FMixerSample *>(h.Payload);
	// LoopStart stays -1 after the refusal, and the sample keeps all 2000 frames.
	EXPECT_EQ(sample->LoopStart, -1);
	EXPECT_EQ(sample->Frames, 2000);
	Mixer->UnloadSound(h);
}

TEST_F(MixerLoopTagPlayTest, ABidirectionalLoopPlaysBackAndForth)
{
	const int rate = int(Mixer->GetOutputRate());
	auto image = TaggedFlac(Wave(6000), rate, {"LOOP_START=1000", "LOOP_END=4000", "LOOP_BIDI=On"});
	ASSERT_FALSE(image.empty());
	SoundHandle h = Mixer->LoadSound(image.data(), int(image.size()), false).Handle;
	ASSERT_NE(h.Payload, nullptr);
	ASSERT_NE(Mixer->StartSound(h, 1.f, 128, SSF_LOOP, nullptr), nullptr);
	const int ch = Mixer->GetOutputChannels();
	std::vector<float> out(size_t(12000) * size_t(ch));
	Mixer->Mix(out.data(), 12000);
	// Forward to frame 3999, back to 1000, then forward again.
	for (int64_t j = 0; j < 2999; j += 3)
		ASSERT_NEAR(out[size_t((3999 + j) * ch)], out[size_t((3999 - j) * ch)], 1e-6) << j;
	for (int64_t j = 0; j < 2000; j += 3)
		ASSERT_NEAR(out[size_t((6998 + j) * ch)], out[size_t((1000 + j) * ch)], 1e-6) << j;
	Mixer->UnloadSound(h);
}

TEST_F(MixerLoopTagPlayTest, ABidirectionalLoopResumesInItsOwnHalfAndDirection)
{
	// The loop runs from frame 1000 to the last: a turn is forward and back
	// again, so a voice's position lies beyond the data in its backward half.
	const int rate = int(Mixer->GetOutputRate());
	auto image = TaggedFlac(Wave(6000), rate, {"LOOP_START=1000", "LOOP_BIDI=1"});
	ASSERT_FALSE(image.empty());
	SoundHandle h = Mixer->LoadSound(image.data(), int(image.size()), false).Handle;
	ASSERT_NE(h.Payload, nullptr);
	const int ch = Mixer->GetOutputChannels();
	const int played = 9000, restartAfter = 16000, compared = 2000;

	// The voice played without a break: its output is what a resumed voice
	// must continue with.
	FSoundChan *whole = S_GetChannel(nullptr);
	whole->StartTime = 0;
	ASSERT_EQ(Mixer->StartSound(h, 1.f, 128, SSF_LOOP, whole), whole);
	std::vector<float> reference(size_t(restartAfter + compared) * size_t(ch));
	// The voice started at clock 0, so reference frame f is output frame f.
	Mixer->Mix(reference.data(), played);
	// In the backward half: frame 1000 + 9998 - 8000 = 2998, moving back.
	const unsigned saved = Mixer->GetPosition(whole);
	EXPECT_EQ(saved, unsigned(played));
	// The same voice continues to fill the rest of the reference, up to 18000 frames, for the
	// resumed voices to be compared against.
	Mixer->Mix(reference.data() + size_t(played) * size_t(ch), restartAfter + compared - played);
	S_StopChannel(whole);
	// The first pass played frame f at output frame f.
	for (int j = 0; j < 100; j++)
		ASSERT_NEAR(reference[size_t((played + j) * ch)], reference[size_t((2998 - j) * ch)], 1e-6) << j;

	struct Case
	{
		const char *name;
		int flags;
		int offset; // into the uninterrupted output
	};
	// One voice resumes from the saved position. The other starts without it, dated restartAfter
	// frames back, and must join the reference at output frame 16000.
	for (const Case &c : {Case{"at a saved position", SSF_ATPOSITION, played},
	         Case{"restarted after a delay", 0, restartAfter}})
	{
		FSoundChan *rec = S_GetChannel(nullptr);
		if (c.flags & SSF_ATPOSITION)
			rec->StartTime = saved;
		else
			rec->StartTime = Mixer->GetClock() - uint64_t(restartAfter);
		ASSERT_EQ(Mixer->StartSound(h, 1.f, 128, SSF_LOOP | c.flags, rec), rec) << c.name;
		std::vector<float> out(size_t(compared) * size_t(ch));
		Mixer->Mix(out.data(), compared);
		for (int j = 0; j < compared; j++)
			ASSERT_NEAR(out[size_t(j * ch)], reference[size_t((c.offset + j) * ch)], 1e-6) << c.name << " " << j;
		S_StopChannel(rec);
	}
	Mixer->UnloadSound(h);
}
