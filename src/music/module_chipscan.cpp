/*
 * Decides whether a module sample is chip-like. Length alone settles very short and very long
 * samples. Otherwise the data is scanned for a step larger than a limit, either across a forward
 * loop's seam or between neighbouring values. ValueAt reads one interleaved signed value, and any
 * width other than 16 is read as 8-bit.
 */
#include "music/module_chipscan.h"

#include <cstdlib>

namespace
{
int ValueAt(const FChipSample &s, long frame, int channel)
{
	const long index = frame * s.Channels + channel;
	if (s.Bits == 16)
		return static_cast<const int16_t *>(s.Data)[index];
	return static_cast<const int8_t *>(s.Data)[index];
}

// The loop's first value against the last one before its end, for every
// channel.
bool LoopJumps(const FChipSample &s, long start, long end, int limit)
{
	if (start < 0 || end <= start || end > s.Length)
		return false;
	for (int c = 0; c < s.Channels; c++)
		if (abs(ValueAt(s, start, c) - ValueAt(s, end - 1, c)) > limit)
			return true;
	return false;
}

bool RunJumps(const FChipSample &s, long end, int channel, int limit)
{
	for (long i = 1; i < end; i++)
		if (abs(ValueAt(s, i, channel) - ValueAt(s, i - 1, channel)) > limit)
			return true;
	return false;
}
} // namespace

bool MOD_IsChipSample(const FChipSample &s, int sizeForce, int sizeScan, int threshold)
{
	if (s.Length < sizeForce)
		return true;
	if (s.Length >= sizeScan || s.Data == nullptr)
		return false;
	// The percentage is rounded to the nearest step of full scale; threshold 12 gives
	// (786432+50)/100 = 7864 for 16-bit and (3072+50)/100 = 31 for 8-bit.
	const int limit = s.Bits == 16 ? (threshold * 65536 + 50) / 100 : (threshold * 256 + 50) / 100;
	// A ping-pong loop turns back instead of jumping to its start, so only a forward loop has a
	// seam to test.
	if (s.Loop && !s.PingPong && LoopJumps(s, s.LoopStart, s.LoopEnd, limit))
		return true;
	if (s.SustainLoop && !s.SustainPingPong && LoopJumps(s, s.SustainStart, s.SustainEnd, limit))
		return true;
	// The first channel is scanned only up to a loop end that lies inside the sample, while a
	// second channel is always scanned to Length.
	const long end = s.Loop && s.LoopEnd > 0 && s.LoopEnd < s.Length ? s.LoopEnd : s.Length;
	if (RunJumps(s, end, 0, limit))
		return true;
	return s.Channels == 2 && RunJumps(s, s.Length, 1, limit);
}
