#pragma once
// A sample as the mixer plays it: float frames, one or two channels, at its
// own rate, with an optional loop region.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FMixerSample
{
	std::vector<float> Data; // interleaved, Channels values per frame
	int Channels = 1;        // 1 or 2
	int Rate = 0;            // frames per second, > 0
	int64_t Frames = 0;      // > 0
	// The loop region, both ends inclusive and inside the data; LoopStart
	// -1 loops the whole sample when a looping start asks for it.
	int64_t LoopStart = -1;
	int64_t LoopEnd = -1;
	// Forward, then backward, then forward through the loop (a file's
	// "LOOP_BIDI" tag).
	bool LoopBidi = false;

	// One channel's value of a frame, 0 outside the data.
	float At(int64_t frame, int channel) const
	{
		return frame >= 0 && frame < Frames ? Data[size_t(frame) * Channels + channel] : 0.f;
	}
	int64_t LoopFrom() const { return LoopStart >= 0 ? LoopStart : 0; }
	int64_t LoopTo() const { return LoopStart >= 0 ? LoopEnd : Frames - 1; }
	// Frames of one turn of the loop: forward, and back again when the loop
	// is bidirectional (both ends played once per turn).
	int64_t LoopPeriod() const
	{
		const int64_t length = LoopTo() - LoopFrom() + 1;
		return LoopBidi && length >= 2 ? 2 * length - 2 : length;
	}
	// The position of a looping voice that has played n frames from the
	// start: once into the loop it goes round it by whole turns, so a
	// bidirectional loop resumes in the half (and direction) it was in.
	int64_t LoopedPosition(int64_t n) const
	{
		const int64_t from = LoopFrom();
		return n < from ? n : from + (n - from) % LoopPeriod();
	}
	// The frame that a position past the loop's end plays.
	int64_t FoldIntoLoop(int64_t k) const
	{
		const int64_t from = LoopFrom(), length = LoopTo() - from + 1;
		const int64_t off = (k - from) % LoopPeriod();
		return off < length ? from + off : from + LoopPeriod() - off;
	}
};

// Decodes a whole sound-file image; null with libsndfile's error number in
// *error when it cannot be read.
FMixerSample *MixerDecodeImage(const uint8_t *bytes, int length, int *error);

// Raw sample data in one of the bit widths 8 (unsigned, converted to signed
// in the caller's buffer first), -8 (signed), 16 and -16 (signed 16-bit) or
// 32 (signed 32-bit); null for any other width, no whole frame, a channel
// count other than 1 or 2, or a rate of 0 or less. Loop points are bounded
// to the frames: a start past the last frame loops the whole sample, an end
// past it (or before the start) ends at the last frame.
FMixerSample *MixerRawSample(uint8_t *bytes, int length, int rate, int channels, int bits, int loopFrom, int loopTo);

// Decodes a mono sound-file image into exactly outBytes of signed 16-bit
// samples, the rest left zero when the file is shorter; null (nothing kept)
// when it does not decode, is not mono, is not Ogg data where requireOgg
// asks for it, or asks for more than any sample may hold. The caller frees
// the result with delete[].
short *MixerDecodeShorts(int outBytes, const void *coded, int sizeBytes, bool requireOgg);

// An Ogg stream whose Vorbis headers cannot be read: it is refused before
// libsndfile sees it.
bool MixerOggHeadersBroken(const uint8_t *bytes, size_t length);
