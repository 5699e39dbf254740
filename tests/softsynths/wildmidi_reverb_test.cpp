// The second built-in synthesizer's room reverb.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "softsynths/wildmidi_reverb.h"

namespace
{
struct Room
{
	// Room size and position in the units the reverb takes; the defaults are the room used below.
	float width = 16.875f, length = 22.5f, x = 8.4375f, y = 16.875f;
};

double Dist(double ax, double ay, double bx, double by)
{
	return std::hypot(ax - bx, ay - by);
}

// The room's geometry worked out here from the walls, independently of the
// reverb's own.
void ExtraPaths(const Room &room, double dL[8], double dR[8])
{
	const double W = room.width, L = room.length;
	// Eight reflection points, two on each wall at its thirds, going round the room.
	const double px[8] = {W / 3, 0, 0, W / 3, 2 * W / 3, W, W, 2 * W / 3};
	const double py[8] = {0, L / 3, 2 * L / 3, L, L, 2 * L / 3, L / 3, 0};
	// Two points at a quarter and three quarters of the width, a tenth of the length in.
	const double ex = W / 4, fx = 3 * W / 4, sy = L / 10;
	for (int k = 0; k < 8; k++)
	{
		const double pm = Dist(px[k], py[k], room.x, room.y);
		// The reflection's extra path: from the point at (ex, sy) to the wall point and on to the
		// room position, less the direct distance.
		dL[k] = Dist(ex, sy, px[k], py[k]) + pm - Dist(ex, sy, room.x, room.y);
		dR[k] = Dist(fx, sy, px[k], py[k]) + pm - Dist(fx, sy, room.x, room.y);
	}
}

// Frame index of the first non-zero value on one side (0 left, 1 right) from the given frame, or
// -1 if there is none.
long FirstNonZero(const std::vector<int32_t> &buffer, int side, long from)
{
	for (size_t i = size_t(from) * 2 + side; i < buffer.size(); i += 2)
		if (buffer[i] != 0)
			return long(i / 2);
	return -1;
}

TEST(WildMidiReverb, ALeftImpulseEchoesAfterTheGeometrysDelays)
{
	const Room rooms[] = {Room{}, Room{10.0f, 30.0f, 2.0f, 25.0f}, Room{40.0f, 12.0f, 30.0f, 3.0f}};
	for (const Room &room : rooms)
	{
		SCOPED_TRACE(room.width);
		for (int rate : {44100, 11025})
		{
			_rvb *rvb = _WM_init_reverb(rate, room.width, room.length, room.x, room.y);
			ASSERT_NE(rvb, nullptr);
			// 0.8 seconds of interleaved frames.
			const int frames = 8 * rate / 10;
			std::vector<int32_t> buffer(size_t(frames) * 2, 0);
			// A single impulse, on the left of frame 0 only.
			buffer[0] = 1 << 20;
			_WM_do_reverb(rvb, buffer.data(), int(buffer.size()));

			double dL[8], dR[8];
			ExtraPaths(room, dL, dR);
			// Samples per unit of distance at this rate.
			const double spm = rate * 0.0029386699579770194;
			// The left echo starts after the shortest extra path over points 0 to 3, and the right
			// echo after the shortest over points 4 to 7. Both are measured from the left point.
			const long left = std::lround(spm * std::fmin(std::fmin(dL[0], dL[1]), std::fmin(dL[2], dL[3])));
			const long right = std::lround(spm * std::fmin(std::fmin(dL[4], dL[5]), std::fmin(dL[6], dL[7])));
			ASSERT_GT(left, 0);
			// The dry input stays as it was.
			EXPECT_EQ(buffer[0], 1 << 20);
			// Searching from frame 1 skips the impulse itself.
			EXPECT_EQ(FirstNonZero(buffer, 0, 1), left);
			EXPECT_EQ(FirstNonZero(buffer, 1, 0), right);
			_WM_free_reverb(rvb);
		}
	}
}

TEST(WildMidiReverb, ResettingDuringTheTailMakesTheNextFramesDry)
{
	_rvb *rvb = _WM_init_reverb(44100, 16.875f, 22.5f, 8.4375f, 16.875f);
	ASSERT_NE(rvb, nullptr);
	std::vector<int32_t> buffer(2 * 4000, 0);
	// A loud impulse on both sides; a second, silent block must still carry the tail.
	buffer[0] = buffer[1] = 1 << 22;
	_WM_do_reverb(rvb, buffer.data(), int(buffer.size()));
	std::vector<int32_t> quiet(2 * 4000, 0);
	_WM_do_reverb(rvb, quiet.data(), int(quiet.size()));
	bool tail = false;
	for (int32_t v : quiet)
		tail |= v != 0;
	ASSERT_TRUE(tail);

	// After the reset, two frames are too short for any new echo to arrive.
	_WM_reset_reverb(rvb);
	std::vector<int32_t> dry = {100, -200, 300, -400};
	_WM_do_reverb(rvb, dry.data(), int(dry.size()));
	// Nothing of the tail is left; the new input only starts echoing
	// after the shortest delay.
	EXPECT_EQ(dry, (std::vector<int32_t>{100, -200, 300, -400}));
	_WM_free_reverb(rvb);
}

TEST(WildMidiReverb, FilterCoefficientsFollowTheBandsAndWalls)
{
	const Room room;
	_rvb *rvb = _WM_init_reverb(44100, room.width, room.length, room.x, room.y);
	ASSERT_NE(rvb, nullptr);
	// Point 0, band 3 (1000 Hz): its listener round trip, air and wall.
	const double dM = 2 * Dist(room.width / 3, 0, room.x, room.y);
	const double w = 2 * M_PI * 1000.0 / 44100.0;
	// Bandwidth term of the one-octave band at 1000 Hz.
	const double alpha = std::sin(w) * std::sinh(std::log(2.0) * w / std::sin(w));
	// The air loss over the distance plus the wall's absorption, taken as 10^(dB/40).
	const double g = std::pow(10.0, (dM * -0.004665 + -12.059) / 40.0);
	// Divides every coefficient by the first feedback term; the results are then scaled by 1024.
	const double n = 1.0 / (1.0 + alpha / g);
	const int32_t *c = rvb->coeff[0][3];
	EXPECT_EQ(c[0], std::lround(1024 * (1 + alpha * g) * n));
	EXPECT_EQ(c[1], std::lround(-2048 * std::cos(w) * n));
	EXPECT_EQ(c[2], std::lround(1024 * (1 - alpha * g) * n));
	// The second feedback coefficient equals the second feed-forward one.
	EXPECT_EQ(c[3], c[1]);
	EXPECT_EQ(c[4], std::lround(1024 * (1 - alpha / g) * n));
	// A long-wall point uses its own wall absorption.
	const double dM1 = 2 * Dist(0, room.length / 3, room.x, room.y);
	const double g1 = std::pow(10.0, (dM1 * -0.004665 + -20.933) / 40.0);
	EXPECT_EQ(rvb->coeff[1][3][0], std::lround(1024 * (1 + alpha * g1) / (1 + alpha / g1)));
	_WM_free_reverb(rvb);
}

TEST(WildMidiReverb, LoudInputWrapsInsteadOfOverflowing)
{
	// Full-scale square waves on both sides: the sums keep their 32 bits
	// and the run ends (the sanitizer build checks the arithmetic).
	_rvb *rvb = _WM_init_reverb(65535, 100.0f, 100.0f, 50.0f, 75.0f);
	ASSERT_NE(rvb, nullptr);
	std::vector<int32_t> buffer(2 * 20000);
	for (size_t i = 0; i < buffer.size(); i++)
		buffer[i] = (i / 64) % 2 ? INT32_MAX : INT32_MIN;
	_WM_do_reverb(rvb, buffer.data(), int(buffer.size()));
	_WM_free_reverb(rvb);
}

TEST(WildMidiReverb, FreeingNothingDoesNothing)
{
	// A null pointer is accepted.
	_WM_free_reverb(nullptr);
}
} // namespace
