// The OPL stream block: frames per buffer, where the ticks fall, the end and
// the restart of a song, the DC-offset removal and the console variables.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "music/opl_core.h"
#include "oplsynth/opl_musicblock.h"
#include "oplsynth/opl_settings.h"
#include "support/opl_harness.h"

using namespace OPLHarness;

namespace
{
// A register layer over one silent recording chip that keeps the delays.
class FDelayLayer : public OPLio
{
public:
	// Fills only slot 0, with one silent recording chip; an OPL3 layer counts 18 voices on it and
	// an OPL2 layer 9.
	FDelayLayer(bool opl3)
	{
		Chip = new FRecordingChip;
		chipSlots[0] = Chip;
		chipCount = 1;
		voiceCount = opl3 ? 18 : 9;
		opl3Mode = opl3;
	}
	// Each delay the block hands the layer is kept, so a test can compare them with the counts
	// PlayTick returned.
	void WriteDelay(int ticks) override { Delays.push_back(ticks); }
	void SetClockRate(double rate) override { Rates.push_back(rate); }

	// Sums the frame counts of every Update call on the chip, which is the number of frames
	// rendered so far; PlayTick uses it as the frame where a tick falls.
	int Rendered() const
	{
		int n = 0;
		for (int u : Chip->Updates)
			n += u;
		return n;
	}

	FRecordingChip *Chip;
	std::vector<int> Delays;
	std::vector<double> Rates;
};

// A song whose ticks are a given list: each PlayTick hands out the next
// count (0 at the end) and notes the frame where it fell.
class FScriptedBlock : public OPLmusicBlock
{
public:
	// The base constructor has already made a register layer, so it is deleted before the
	// recording one takes its place; Layer is a typed alias of that same object. widePan is set
	// here because Pull reads it to choose the channel count.
	explicit FScriptedBlock(bool opl3 = false, bool wide = false)
	{
		delete registerLayer;
		registerLayer = Layer = new FDelayLayer(opl3);
		widePan = wide;
	}

	// The frame is noted before the count is chosen, so the call that ends the song by returning 0
	// is recorded too. Endless returns 1 on every call and never ends.
	int PlayTick() override
	{
		TickFrames.push_back(Layer->Rendered());
		if (Endless)
			return 1;
		return Next < Ticks.size() ? Ticks[Next++] : 0;
	}
	// The base Restart runs first; it zeroes tickClock and dcOffset, as RestartAndResetChips
	// checks. Rewinding Next afterwards makes a looping song play its list again instead of ending
	// at once.
	void Restart() override
	{
		Restarts++;
		OPLmusicBlock::Restart();
		if (ReplayOnRestart)
			Next = 0;
	}
	// Two channels when OPL3 or wide panning is on, one otherwise; ServiceStream takes a length in
	// bytes, so 150 mono frames are 600 bytes. The result is false once the song has stopped.
	bool Pull(int frames, float fill = 0.f)
	{
		const int channels = (Layer->opl3Mode || widePan) ? 2 : 1;
		Buffer.assign(size_t(frames * channels), fill);
		return ServiceStream(Buffer.data(), int(Buffer.size() * sizeof(float)));
	}

	using OPLmusicBlock::chipsInUse;
	using OPLmusicBlock::dcOffset;
	using OPLmusicBlock::looped;
	using OPLmusicBlock::samplesToTick;
	using OPLmusicBlock::tickLength;
	using OPLmusicBlock::widePan;

	FDelayLayer *Layer;
	std::vector<int> Ticks;
	size_t Next = 0;
	bool Endless = false;
	bool ReplayOnRestart = false;
	int Restarts = 0;
	std::vector<int> TickFrames;
	std::vector<float> Buffer;
};

// Sets opl_numchips for one scope and restores the saved value on destruction, so later tests see
// the count they started with.
struct FChipsScope
{
	explicit FChipsScope(int chips) : Saved(opl_numchips) { opl_numchips = chips; }
	~FChipsScope() { opl_numchips = Saved; }
	int Saved;
};
} // namespace

TEST(OPLStreamBlock, ConstructionTakesAtMostTwoChips)
{
	// A request of 5 chips is held at 2; requests of 1 and 2 pass through.
	for (const auto &[chips, expected] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {5, 2}})
	{
		FChipsScope scope(chips);
		FScriptedBlock block;
		EXPECT_EQ(block.chipsInUse, expected) << chips;
		EXPECT_EQ(block.tickLength, 0);
		EXPECT_EQ(block.samplesToTick, 0);
		EXPECT_FALSE(block.looped);
		EXPECT_EQ(block.dcOffset, 0);
		EXPECT_EQ(block.tickClock, 0u);
		EXPECT_EQ(block.bank, nullptr);
	}
}

TEST(OPLStreamBlock, FramesPerBuffer)
{
	const struct
	{
		bool opl3, wide;
		int frames;
	} cases[] = {
		{false, false, 100},
		{false, true, 50},
		{true, false, 50},
		{true, true, 50},
	};
	// 400 bytes are 100 floats: 100 frames in mono, 50 when OPL3 or wide panning makes the output
	// stereo. With a 1000-frame tick, only the tick at frame 0 falls inside.
	for (const auto &c : cases)
	{
		FScriptedBlock block(c.opl3, c.wide);
		block.Endless = true;
		block.tickLength = 1000;
		std::vector<float> buffer(100, 7.f);
		EXPECT_TRUE(block.ServiceStream(buffer.data(), 400));
		EXPECT_EQ(block.Layer->Rendered(), c.frames) << c.opl3 << c.wide;
		for (float v : buffer)
			ASSERT_EQ(v, 0.f) << "the buffer is cleared";
	}
}

// Ticks of 100.5 frames fall at 0, 100.5, 201, 301.5 and 402, which floor to the expected frames.
// The fraction carries across the three 150-frame buffers, and the next tick, at 502.5, lies past
// the 450 frames.
TEST(OPLStreamBlock, TicksFallOnTheirFramesAcrossBuffers)
{
	FScriptedBlock block;
	block.Endless = true;
	block.tickLength = 100.5;
	EXPECT_TRUE(block.Pull(150));
	EXPECT_TRUE(block.Pull(150));
	EXPECT_TRUE(block.Pull(150));
	EXPECT_EQ(block.TickFrames, (std::vector<int>{0, 100, 201, 301, 402}));
	EXPECT_EQ(block.Layer->Rendered(), 450);
	EXPECT_EQ(block.tickClock, 5u);
	EXPECT_EQ(block.Layer->Delays, (std::vector<int>{1, 1, 1, 1, 1}));
}

// Each count scales the wait: 3 ticks of 10 frames put the second call at 30, and 2 more put the
// third at 50. The next, at 90, is past the 60 frames, and tickClock is 3 + 2 + 4.
TEST(OPLStreamBlock, TickCountsGoToTheDelaysAndTheClock)
{
	FScriptedBlock block;
	block.Ticks = {3, 2, 4};
	block.tickLength = 10;
	EXPECT_TRUE(block.Pull(60));
	EXPECT_EQ(block.TickFrames, (std::vector<int>{0, 30, 50}));
	EXPECT_EQ(block.Layer->Delays, (std::vector<int>{3, 2, 4}));
	EXPECT_EQ(block.tickClock, 9u);
}

// The third call returns 0 at frame 20; the remaining 80 frames are still rendered. Without
// looping, the stream reports false and makes no restart.
TEST(OPLStreamBlock, ASongThatEndsRendersTheRestAndStops)
{
	FScriptedBlock block;
	block.Ticks = {1, 1};
	block.tickLength = 10;
	EXPECT_FALSE(block.Pull(100));
	EXPECT_EQ(block.TickFrames, (std::vector<int>{0, 10, 20}));
	EXPECT_EQ(block.Layer->Rendered(), 100) << "the chips' decay fills the buffer";
	EXPECT_EQ(block.Restarts, 0);
}

// Each pass calls PlayTick at 0, 10 and 20 frames from its start and restarts when the 0 comes,
// giving a restart every 20 frames.
TEST(OPLStreamBlock, ALoopingSongRestarts)
{
	FScriptedBlock block;
	block.Ticks = {1, 1};
	block.tickLength = 10;
	block.looped = true;
	block.ReplayOnRestart = true;
	EXPECT_TRUE(block.Pull(100));
	EXPECT_EQ(block.Restarts, 5) << "at frames 20, 40, 60, 80 and 100";
	EXPECT_EQ(block.Layer->Rendered(), 100);

	// A song that ends again at once after its restart stops.
	FScriptedBlock empty;
	// The empty list returns 0 both before and after the one restart, so the stream gives up
	// rather than restarting again.
	empty.looped = true;
	empty.ReplayOnRestart = true;
	empty.tickLength = 10;
	EXPECT_FALSE(empty.Pull(100));
	EXPECT_EQ(empty.Restarts, 1);
	EXPECT_EQ(empty.Layer->Rendered(), 100);
}

TEST(OPLStreamBlock, ATickOfNoLengthEndsTheSong)
{
	// Zero, negative and NaN lengths each stop after the first PlayTick, even with looping on and
	// an endless song, and the buffer is still rendered to its end.
	for (double length : {0.0, -5.0, std::nan("")})
	{
		FScriptedBlock block;
		block.Endless = true;
		block.looped = true;
		block.tickLength = length;
		EXPECT_FALSE(block.Pull(100)) << length;
		EXPECT_EQ(block.TickFrames.size(), 1u);
		EXPECT_EQ(block.Layer->Rendered(), 100);
		EXPECT_EQ(block.Restarts, 0);
	}
}

TEST(OPLStreamBlock, RestartAndResetChips)
{
	FScriptedBlock block;
	// Restart puts tickClock and dcOffset back to 0, and channel 3 back to volume 127 and pitch
	// 64.
	block.tickClock = 50;
	block.dcOffset = 0.5;
	block.volumes[3] = 1;
	block.Restart();
	EXPECT_EQ(block.tickClock, 0u);
	EXPECT_EQ(block.dcOffset, 0);
	EXPECT_EQ(block.volumes[3], 127);
	EXPECT_EQ(block.pitches[3], 64);

	// Core 0 makes ResetChips build OPL2 chips. A request of 4 chips is held at 2, and the slot
	// just past the last chip stays empty.
	current_opl_core = 0;
	for (const auto &[chips, expected] : std::vector<std::pair<int, int>>{{1, 1}, {4, 2}})
	{
		FChipsScope scope(chips);
		block.ResetChips();
		EXPECT_EQ(block.chipsInUse, expected);
		EXPECT_EQ(int(block.Layer->chipCount), expected);
		EXPECT_NE(block.Layer->chipSlots[expected - 1], nullptr);
		EXPECT_EQ(block.Layer->chipSlots[expected], nullptr);
	}
}

TEST(OPLStreamBlock, OffsetSamples)
{
	struct FCase
	{
		const char *name;
		std::vector<float> in;
		double offsetBefore;
		// (index, expected value) pairs, and the offset after.
		std::vector<std::pair<int, double>> expected;
		double offsetAfter;
	};
	auto filled = [](int n, float v) { return std::vector<float>(size_t(n), v); };
	auto peakAt = [](int n, float v, int at, float peak) {
		std::vector<float> out(size_t(n), v);
		out[size_t(at)] = peak;
		return out;
	};
	// A sine of amplitude 1.05 whose lowest and highest samples are about equal and opposite, so
	// its middle is near 0 and it is left as it was.
	std::vector<float> clean(600);
	for (size_t i = 0; i < clean.size(); i++)
		clean[i] = float(std::sin(i * 0.1) * 1.05);
	// Samples alternating between 1.2 and -1.195 have a middle of 0.0025, which the case expects
	// to be treated as no offset at all.
	std::vector<float> quiet(600);
	for (size_t i = 0; i < quiet.size(); i++)
		quiet[i] = i % 2 ? 1.2f : -1.195f;

	// In these values the new offset is the middle of the buffer's lowest and highest sample, so 3
	// and 3.5 give 3.25. The output ramps from subtracting the old offset to subtracting the new
	// one. In a long buffer the ramp takes 512 samples; when the last new extreme comes sooner,
	// the ramp ends there, at index 250 in the peak case.
	const std::vector<FCase> cases = {
		{"clean output is untouched", clean, 0, {{0, clean[0]}, {17, clean[17]}, {599, clean[599]}}, 0},
		{"a long ramp", filled(1024, 2.f), 0, {{0, 2.0}, {1, 2.0 - 2.0 / 512}, {511, 2.0 - 511 * 2.0 / 512}, {512, 0}, {1023, 0}}, 2.0},
		{"a tiny offset counts as none", quiet, 0, {{0, -1.195}, {1, 1.2}}, 0},
		{"a short buffer ramps over 196", filled(300, 3.f), 0, {{0, 3.0}, {195, 3.0 - 195 * 3.0 / 196}, {196, 0}, {299, 0}}, 3.0},
		{"or up to its last new extreme", peakAt(300, 3.f, 250, 3.5f), 0, {{249, 3.0 - 249 * 3.25 / 250}, {250, 0.25}, {251, -0.25}}, 3.25},
		{"or over all of a shorter one", filled(100, 3.f), 0, {{99, 3.0 - 99 * 3.0 / 100}}, 3.0},
		{"no step, no ramp", filled(600, 2.f), 2.0, {{0, 0}, {300, 0}}, 2.0},
		{"a carried offset ramps to the new middle", filled(1024, 0.5f), 2.0, {{0, -1.5}, {512, 0}}, 0.5},
	};
	for (const FCase &c : cases)
	{
		FScriptedBlock block;
		block.dcOffset = c.offsetBefore;
		std::vector<float> samples = c.in;
		block.OffsetSamples(samples.data(), int(samples.size()));
		for (const auto &[index, value] : c.expected)
			EXPECT_NEAR(samples[size_t(index)], value, 1e-5) << c.name << " at " << index;
		EXPECT_NEAR(block.dcOffset, c.offsetAfter, 1e-12) << c.name;
	}

	// The offset carries from one call to the next.
	FScriptedBlock block;
	// The second buffer starts with the offset the first one left, 2.0, so there is no step and
	// every sample becomes 0. A call with no samples then keeps the offset.
	auto first = filled(1024, 2.f);
	block.OffsetSamples(first.data(), 1024);
	auto second = filled(1024, 2.f);
	block.OffsetSamples(second.data(), 1024);
	for (float v : second)
		ASSERT_EQ(v, 0.f);
	block.OffsetSamples(nullptr, 0);
	EXPECT_EQ(block.dcOffset, 2.0);
}

TEST(OPLSettings, ConsoleVariables)
{
	// opl_fullpan, opl_core and opl_numchips must be both archived and global; opl_singlevoice
	// must not be archived.
	EXPECT_EQ(opl_fullpan.GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), CVF_ARCHIVE | CVF_GLOBAL);
	EXPECT_EQ(opl_singlevoice.GetFlags() & CVF_ARCHIVE, 0u);
	EXPECT_EQ(opl_core.GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), CVF_ARCHIVE | CVF_GLOBAL);
	EXPECT_EQ(opl_numchips.GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), CVF_ARCHIVE | CVF_GLOBAL);
}
