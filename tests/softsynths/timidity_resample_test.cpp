// Reading the sample synthesizer's samples at pitch (plain, looped and
// ping-pong, with vibrato, pre-resampled) and mixing voices into output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "softsynths/timidity_render_harness.h"

namespace ResampleTests
{
using namespace TimidityHarness;

// One voice on a sample, read straight through the resampler.
// The reader owns the sample's data.
struct FReader
{
	explicit FReader(const Sample &s) : Song(44100, ""), Smp(s)
	{
		float block[2 * 4096];
		Song.ComputeOutput(block, 4096); // the resample buffer
		V = Voice{};
		V.status = VOICE_RUNNING;
		V.sample = &Smp;
		V.sample_increment = 4096;
		V.frequency = V.orig_frequency = Smp.root_freq;
	}
	~FReader() { free(Smp.data); }
	std::vector<float> Read(int count)
	{
		int n = count;
		const float *p = resample_voice(&Song, &V, &n);
		return std::vector<float>(p, p + n);
	}
	Renderer Song;
	Sample Smp;
	Voice V;
};

Sample Unlooped(const std::vector<float> &values)
{
	Sample s = GusSample(values);
	s.modes = 0;
	return s;
}

TEST(TimidityResampleTest, InterpolationReproducesARamp)
{
	for (const int incr : {1515, 4096, 5000, 333})
	{
		FReader r(Unlooped(Ramp(400, 0, 0.01f)));
		r.V.sample_increment = incr;
		const std::vector<float> out = r.Read(200);
		ASSERT_EQ(out.size(), 200u);
		for (size_t k = 0; k < out.size(); k++)
			ASSERT_NEAR(out[k], 0.01 * (double(k) * incr / 4096.0), 1e-5) << incr << " " << k;
		EXPECT_EQ(r.V.sample_offset, 200 * incr);
		EXPECT_EQ(r.V.status, VOICE_RUNNING);
	}
}

TEST(TimidityResampleTest, APlainSampleEndsOnItsLastValue)
{
	const std::vector<float> ramp = Ramp(10, 0.1f, 0.1f);
	struct Case
	{
		int incr, count, produced;
		bool freed;
	};
	// Landing exactly on the length still plays the guard value; a step
	// past it ends with the values before.
	for (const Case &c : {Case{4096, 20, 11, true}, Case{3000, 20, 14, true}, Case{4096, 10, 10, false}, Case{-4096, 20, 11, true}})
	{
		FReader r(Unlooped(ramp));
		r.V.sample_increment = c.incr;
		const std::vector<float> out = r.Read(c.count);
		ASSERT_EQ(int(out.size()), c.produced) << c.incr << " " << c.count;
		EXPECT_EQ(r.V.status == VOICE_FREE, c.freed) << c.incr;
		EXPECT_GT(r.V.sample_increment, 0) << "a plain sample plays forward";
		if (c.incr == 4096 && c.freed)
		{
			EXPECT_FLOAT_EQ(out.back(), ramp.back());
		}
	}
	// The exact landing left for the next block is played there.
	FReader r(Unlooped(ramp));
	r.Read(10);
	const std::vector<float> last = r.Read(5);
	ASSERT_EQ(last.size(), 1u);
	EXPECT_FLOAT_EQ(last[0], ramp.back());
	EXPECT_EQ(r.V.status, VOICE_FREE);
}

TEST(TimidityResampleTest, PreResampledDataIsReadAsItIs)
{
	Sample s = Unlooped(Ramp(10, 0, 1));
	s.sample_rate = 0;
	FReader r(s);
	int n = 4;
	const float *p = resample_voice(&r.Song, &r.V, &n);
	EXPECT_EQ(p, r.Smp.data);
	EXPECT_EQ(n, 4);
	EXPECT_EQ(r.V.sample_offset, 4 << 12);
	n = 100;
	p = resample_voice(&r.Song, &r.V, &n);
	EXPECT_EQ(p, r.Smp.data + 4);
	EXPECT_EQ(n, 6);
	EXPECT_EQ(r.V.status, VOICE_FREE);
}

// Where a forward loop reads, one value at a time.
double ForwardModel(int64_t &pos, int64_t incr, int64_t ls, int64_t le)
{
	while (pos >= le)
		pos -= le - ls;
	const double value = pos / 4096.0;
	pos += incr;
	return value;
}

TEST(TimidityResampleTest, ForwardLoopsWrapIntoTheLoop)
{
	struct Case
	{
		int incr, ls, le;
	};
	// The last: a 3-sample loop six octaves up, every step longer than the
	// loop; 64 steps are 1 modulo 3, so the loop still sounds in order.
	for (const Case &c : {Case{6144, 4, 12}, Case{4096, 0, 16}, Case{1000, 10, 13}, Case{64 * 4096, 5, 8}})
	{
		Sample s = GusSample(Ramp(16, 0, 1));
		s.loop_start = c.ls << 12;
		s.loop_end = c.le << 12;
		s.modes = PATCH_LOOPEN;
		FReader r(s);
		r.V.status |= VOICE_LPE;
		r.V.sample_increment = c.incr;
		int64_t pos = 0;
		for (int block = 0; block < 5; block++)
		{
			const std::vector<float> out = r.Read(97);
			ASSERT_EQ(out.size(), 97u);
			for (size_t k = 0; k < out.size(); k++)
				ASSERT_NEAR(out[k], ForwardModel(pos, c.incr, s.loop_start, s.loop_end), 1e-4) << c.incr << " " << k;
			EXPECT_GE(r.V.sample_offset, 0);
			EXPECT_LT(r.V.sample_offset, s.loop_end);
		}
		if (c.incr == 64 * 4096)
		{
			const std::vector<float> out = r.Read(9);
			for (size_t k = 0; k + 1 < out.size(); k++)
				EXPECT_EQ(out[k + 1], out[k] == 7 ? 5 : out[k] + 1) << k;
		}
	}
}

TEST(TimidityResampleTest, BidirectionalLoopsPlayTheAttackOnceThenPingPong)
{
	auto pingPong = [] {
		Sample s = GusSample(Ramp(20, 0, 1));
		s.loop_start = 5 << 12;
		s.loop_end = 15 << 12;
		s.modes = PATCH_LOOPEN | PATCH_BIDIR;
		return s;
	};
	FReader r(pingPong());
	r.V.status |= VOICE_LPE;
	std::vector<float> out;
	for (int i = 0; i < 6; i++)
	{
		const std::vector<float> part = r.Read(7);
		out.insert(out.end(), part.begin(), part.end());
	}
	std::vector<float> expected;
	for (int v = 0; v <= 15; v++)
		expected.push_back(float(v));
	for (int v = 14; v >= 5; v--)
		expected.push_back(float(v));
	for (int v = 6; v <= 15; v++)
		expected.push_back(float(v));
	for (int v = 14; expected.size() < out.size(); v--)
		expected.push_back(float(v));
	EXPECT_EQ(out, expected);

	// Steps longer than the loop reflect until inside: every read stays in
	// the sample and the offset in the loop.
	for (const int incr : {64 * 4096, 23 * 4096 + 77, 2147483647})
	{
		FReader big(pingPong());
		big.V.status |= VOICE_LPE;
		big.V.sample_increment = incr;
		for (int i = 0; i < 20; i++)
		{
			for (float value : big.Read(50))
				ASSERT_TRUE(value >= 0 && value <= 15) << incr;
			ASSERT_GE(big.V.sample_offset, 5 << 12);
			ASSERT_LE(big.V.sample_offset, 15 << 12);
		}
	}
}

TEST(TimidityResampleTest, ALoopOfOneSampleOrLessPlaysOut)
{
	Sample s = GusSample(Ramp(8, 0, 1));
	s.loop_start = 3 << 12;
	s.loop_end = 4 << 12;
	FReader r(s);
	r.V.status |= VOICE_LPE;
	const std::vector<float> out = r.Read(20);
	EXPECT_EQ(out.size(), 9u);
	EXPECT_EQ(r.V.status, VOICE_FREE);
}

TEST(TimidityResampleTest, VibratoPhasesSlotsAndCache)
{
	auto vibrating = [] {
		Sample s = GusSample(Ramp(64, 0, 0.01f));
		s.vibrato_depth = 255;
		return s;
	};
	FReader r(vibrating());
	r.V.status |= VOICE_LPE;
	r.V.vibrato_control_ratio = 1;
	// Every value a new phase: after 64 values the phase is back at 0.
	r.Read(64);
	EXPECT_EQ(r.V.vibrato_phase, 0);
	const double cents = 1200 / log(2.0);
	for (int slot = 0; slot < 32; slot++)
	{
		ASSERT_NE(r.V.vibrato_sample_increment[slot], 0) << slot;
		EXPECT_LT(fabs(log(r.V.vibrato_sample_increment[slot] / 4096.0)) * cents, 5) << slot;
	}
	// A cached increment is used as it is: slot 14 is phase 1's.
	r.V.vibrato_sample_increment[14] = 3 * 4096;
	r.Read(1);
	EXPECT_EQ(r.V.sample_increment, 3 * 4096);
	EXPECT_EQ(r.V.vibrato_phase, 1);

	// While a sweep runs nothing is stored.
	FReader sweeping(vibrating());
	sweeping.V.status |= VOICE_LPE;
	sweeping.V.vibrato_control_ratio = 1;
	sweeping.V.vibrato_sweep = 1000;
	sweeping.Read(30);
	for (int slot = 0; slot < 32; slot++)
		EXPECT_EQ(sweeping.V.vibrato_sample_increment[slot], 0) << slot;
	EXPECT_EQ(sweeping.V.vibrato_sweep_position, 30000);
}

TEST(TimidityResampleTest, BlocksOfAnySizeRenderTheSame)
{
	std::vector<std::vector<float>> results;
	for (const std::vector<int> &blocks : {std::vector<int>{1000}, std::vector<int>{1, 499, 500}, std::vector<int>{7, 993}})
	{
		FRenderHarness h;
		Sample s = GusSample(SinePeriod(100));
		s.vibrato_depth = 200;
		s.vibrato_control_ratio = 37;
		s.vibrato_sweep_increment = 100;
		s.tremolo_depth = 100;
		s.tremolo_phase_increment = 300;
		SetSlot(false, 0, 0, MakeInstrument({s}));
		h.Send(0x90, 64, 100);
		std::vector<float> out;
		for (int n : blocks)
		{
			const std::vector<float> part = h.Render(n, n);
			out.insert(out.end(), part.begin(), part.end());
		}
		results.push_back(out);
	}
	EXPECT_EQ(results[0], results[1]);
	EXPECT_EQ(results[0], results[2]);
	EXPECT_GT(SignalAnalysis::RMS(results[0]), 0.01);
}

TEST(TimidityMixTest, AStoppingVoiceFadesOutWithinTwentySamples)
{
	FRenderHarness h;
	Sample s = GusSample(std::vector<float>(100, 1.f));
	Voice &v = h.Song->voice[0];
	v = Voice{};
	v.status = VOICE_RUNNING | VOICE_RELEASING | VOICE_STOPPING | VOICE_LPE;
	v.sample = &s;
	v.sample_increment = 4096;
	v.left_mix = 0.4f;
	v.right_mix = 0.2f;
	const std::vector<float> out = h.Render(64);
	EXPECT_EQ(v.status, VOICE_FREE);
	float previous = 0.4f;
	for (int i = 0; i < 20; i++)
	{
		EXPECT_NEAR(out[2 * i], 0.4 * (19 - i) / 20.0, 1e-6) << i;
		EXPECT_NEAR(out[2 * i + 1], 0.2 * (19 - i) / 20.0, 1e-6) << i;
		EXPECT_LE(previous - out[2 * i], 0.4 / 20 + 1e-6) << "no step larger than the last unfaded value";
		previous = out[2 * i];
	}
	for (size_t i = 40; i < out.size(); i++)
		EXPECT_EQ(out[i], 0.f) << i;
	free(s.data);
}

TEST(TimidityMixTest, FixedGainsTicksAndTheSamplesPlayed)
{
	FRenderHarness h;
	Sample s = GusSample(std::vector<float>(100, 0.5f));
	Voice &v = h.Song->voice[0];
	v = Voice{};
	v.status = VOICE_RUNNING | VOICE_LPE;
	v.sample = &s;
	v.sample_increment = 4096;
	v.left_mix = 0.4f;
	v.right_mix = 0;
	v.eg1.Type = INST_GUS;
	float block[2 * 100];
	// A negative count changes nothing.
	mix_voice(h.Song.get(), block, &v, -5);
	EXPECT_EQ(v.sample_count, 0);
	EXPECT_EQ(v.sample_offset, 0);

	const std::vector<float> out = h.Render(100);
	for (int i = 0; i < 100; i++)
	{
		ASSERT_FLOAT_EQ(out[2 * i], 0.2f) << i;
		ASSERT_EQ(out[2 * i + 1], 0.f) << i;
	}
	EXPECT_EQ(v.sample_count, 100);

	// An SF2 voice whose release ends at the tick 10 values in: nothing
	// after it in that block, and it fades out in the next.
	std::vector<float> pool(101, 0.5f);
	Sample sf = SF2Sample(pool.data(), 100);
	v.sample = &sf;
	v.eg1.sf2.Init(h.Song.get(), &v);
	v.eg1.Type = INST_SF2;
	v.eg1.sf2.stage = 5;
	v.eg1.sf2.volume = 959.99f;
	v.eg1.sf2.bUpdating = true;
	v.amplitude = 0;
	v.left_offset = v.right_offset = 1;
	v.left_mix = v.right_mix = 0.1f;
	v.control_counter = 10;
	const std::vector<float> ending = h.Render(100);
	for (int i = 0; i < 10; i++)
		EXPECT_FLOAT_EQ(ending[2 * i], 0.05f) << i;
	for (int i = 10; i < 100; i++)
		EXPECT_EQ(ending[2 * i], 0.f) << i;
	EXPECT_EQ(v.status & VOICE_STOPPING, VOICE_STOPPING);
	h.Render(100);
	EXPECT_EQ(v.status, VOICE_FREE);
	free(s.data);
}
} // namespace ResampleTests
