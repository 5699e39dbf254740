#pragma once
// The loop points a music or sample file names in its own comments
// ("LOOP_START", "LOOP_END", "LOOP_BIDI"), read from Ogg Vorbis and FLAC
// images. Nothing outside the given bytes is ever read.

#include <cstddef>
#include <cstdint>
#include <string>

struct FMixerSample;

struct FMixerLoopTags
{
	bool HasStart = false, HasEnd = false, HasBidi = false;
	std::string Start, End, Bidi; // the values as written
};

// Collects the loop tags of an image; false when it is neither Ogg Vorbis
// nor FLAC, or its comments cannot be read (then no tag counts).
bool MixerReadLoopTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags);

// The comments of one FLAC image; false on any length that leaves its block.
bool MixerReadFlacTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags);

// Where a file's tags ask for it, the loop region in frames: start and an
// exclusive end. False, with the reason printed, when the tags name no loop
// or a loop that the data cannot hold.
bool MixerLoopRegion(const FMixerLoopTags &tags, int rate, int64_t frames, int64_t *start, int64_t *end, bool *bidi);

// Sets a decoded sample's loop from the tags of the image it came from.
void ApplyLoopTags(FMixerSample *sample, const uint8_t *bytes, size_t length);
