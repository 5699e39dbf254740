#pragma once
// The loop points a music or sample file names in its own comments
// ("LOOP_START", "LOOP_END", "LOOP_BIDI"), read from Ogg Vorbis and FLAC
// images. Nothing outside the given bytes (or file) is ever read.

#include <cstddef>
#include <cstdint>
#include <string>

struct FMixerSample;

struct FMixerLoopTags
{
	bool HasStart = false, HasEnd = false, HasBidi = false;
	std::string Start, End, Bidi; // the values as written
};

// Where the tags are read from: a whole image in memory, or a file read as
// far as its tags lie, however far into it that is. Offsets count from the
// source's start; nothing past Length is asked for.
class FMixerTagSource
{
public:
	virtual ~FMixerTagSource() = default;
	virtual int64_t Length() = 0;
	virtual int64_t Tell() = 0;
	// To an offset from the start, 0 to Length; false when it cannot.
	virtual bool Seek(int64_t offset) = 0;
	// Up to n bytes; the count read.
	virtual size_t Read(void *to, size_t n) = 0;
};

// Collects the loop tags of an image; false when it is neither Ogg Vorbis
// nor FLAC, or its comments cannot be read (then no tag counts).
bool MixerReadLoopTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags);
bool MixerReadLoopTags(FMixerTagSource &source, FMixerLoopTags *tags);

// The comments of one FLAC image; false on any length that leaves its block.
bool MixerReadFlacTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags);

// Where a file's tags ask for it, the loop region in frames: start and an
// exclusive end. False, with the reason printed, when the tags name no loop
// or a loop that the data cannot hold.
bool MixerLoopRegion(const FMixerLoopTags &tags, int rate, int64_t frames, int64_t *start, int64_t *end, bool *bidi);

// Sets a decoded sample's loop from the tags of the image it came from.
void ApplyLoopTags(FMixerSample *sample, const uint8_t *bytes, size_t length);
