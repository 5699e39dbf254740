// Reading loop points from file comments.

#include "sound/mixer/mixer_looptags.h"

#include <strings.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/c_console.h"
#include "sound/mixer/mixer_sample.h"
#include "sound/s_sound.h"

namespace
{

// One "NAME=value" comment; names match in any case.
void TakeComment(const char *text, size_t length, FMixerLoopTags *tags)
{
	// The value is everything after the first '='. A comment without '=' is ignored, and a later
	// comment with the same name replaces the earlier value.
	const char *eq = static_cast<const char *>(memchr(text, '=', length));
	if (eq == nullptr)
		return;
	const size_t nameLength = size_t(eq - text);
	std::string value(eq + 1, length - nameLength - 1);
	// Comparing lengths first keeps a longer name such as LOOP_STARTX from matching by prefix.
	auto is = [&](const char *name) { return strlen(name) == nameLength && strncasecmp(text, name, nameLength) == 0; };
	if (is("LOOP_START"))
	{
		tags->HasStart = true;
		tags->Start = std::move(value);
	}
	else if (is("LOOP_END"))
	{
		tags->HasEnd = true;
		tags->End = std::move(value);
	}
	else if (is("LOOP_BIDI"))
	{
		tags->HasBidi = true;
		tags->Bidi = std::move(value);
	}
}

uint32_t ReadLE32(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// An image in memory as a tag source.
class FMemoryTagSource : public FMixerTagSource
{
public:
	FMemoryTagSource(const uint8_t *bytes, size_t length) : Bytes(bytes), Size(length) {}
	int64_t Length() override { return int64_t(Size); }
	int64_t Tell() override { return int64_t(Pos); }
	bool Seek(int64_t offset) override
	{
		// Seeking to exactly the end is allowed, and reads there return 0.
		if (offset < 0 || offset > int64_t(Size))
			return false;
		Pos = size_t(offset);
		return true;
	}
	size_t Read(void *to, size_t n) override
	{
		n = std::min(n, Size - Pos);
		if (n == 0)
			return 0;
		memcpy(to, Bytes + Pos, n);
		Pos += n;
		return n;
	}

private:
	const uint8_t *Bytes;
	size_t Size;
	size_t Pos = 0;
};

// The body of a VORBIS_COMMENT block: every length is checked against what
// is left of the block, and the tags count only when the whole block reads.
bool ParseCommentBlock(const uint8_t *p, size_t left, FMixerLoopTags *tags)
{
	if (left < 4)
		return false;
	const uint32_t vendor = ReadLE32(p);
	p += 4, left -= 4;
	// The vendor string must fit and still leave the 4 bytes of the comment count.
	if (vendor > left || left - vendor < 4)
		return false;
	p += vendor, left -= vendor;
	const uint32_t count = ReadLE32(p);
	p += 4, left -= 4;
	// Tags collect in a local record, so a block that breaks midway leaves the caller's tags
	// unchanged.
	FMixerLoopTags found;
	for (uint32_t i = 0; i < count; i++)
	{
		if (left < 4)
			return false;
		const uint32_t n = ReadLE32(p);
		p += 4, left -= 4;
		if (n > left)
			return false;
		TakeComment(reinterpret_cast<const char *>(p), n, &found);
		p += n, left -= n;
	}
	*tags = std::move(found);
	return true;
}

// The metadata blocks are walked by their headers, skipping what lies
// between, so the comments are found behind blocks of any size; only the
// comment block itself is read, and its claimed size must fit the file.
bool ReadFlacTags(FMixerTagSource &source, FMixerLoopTags *tags)
{
	const int64_t length = source.Length();
	uint8_t head[4];
	if (length < 4 || !source.Seek(0) || source.Read(head, 4) != 4 || memcmp(head, "fLaC", 4) != 0)
		return false;
	int64_t at = 4;
	for (;;)
	{
		if (length - at < 4 || !source.Seek(at) || source.Read(head, 4) != 4)
			return false;
		// Each metadata header has a top bit for the last block, the low 7 bits for the type, then
		// a 24-bit big-endian size. Type 4 holds the comments.
		const bool last = (head[0] & 0x80) != 0;
		const int type = head[0] & 0x7f;
		const size_t size = size_t(head[1]) << 16 | size_t(head[2]) << 8 | head[3];
		at += 4;
		if (int64_t(size) > length - at)
			return false;
		if (type == 4)
		{
			std::vector<uint8_t> block(size);
			if (size != 0 && source.Read(block.data(), size) != size)
				return false;
			return ParseCommentBlock(block.data(), size, tags);
		}
		at += int64_t(size);
		// Reaching the last block without a comment block counts as success with no tags.
		if (last)
			return true;
	}
}

// libvorbisfile's reading callbacks over a tag source.
size_t OggRead(void *ptr, size_t size, size_t count, void *user)
{
	if (size == 0 || count == 0)
		return 0;
	auto *source = static_cast<FMixerTagSource *>(user);
	const int64_t left = source->Length() - source->Tell();
	// Only whole items are read: with size 4 and 10 bytes left, 2 items come back.
	const size_t items = std::min(count, size_t(std::max<int64_t>(left, 0)) / size);
	return source->Read(ptr, items * size) / size;
}

int OggSeek(void *user, ogg_int64_t offset, int whence)
{
	auto *source = static_cast<FMixerTagSource *>(user);
	// SEEK_SET and any other whence count from the start.
	const ogg_int64_t base = whence == SEEK_CUR ? source->Tell() : whence == SEEK_END ? source->Length() : 0;
	return source->Seek(base + offset) ? 0 : -1;
}

long OggTell(void *user)
{
	return long(static_cast<FMixerTagSource *>(user)->Tell());
}

bool ReadOggTags(FMixerTagSource &source, FMixerLoopTags *tags)
{
	if (!source.Seek(0))
		return false;
	// The close callback is null, so ov_clear leaves the source open for its owner.
	ov_callbacks callbacks = {OggRead, OggSeek, nullptr, OggTell};
	OggVorbis_File file;
	// Only the headers are read, so a cut image still gives its comments.
	if (ov_test_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
		return false;
	if (vorbis_comment *vc = ov_comment(&file, -1); vc != nullptr)
	{
		for (int i = 0; i < vc->comments; i++)
		{
			if (vc->user_comments[i] != nullptr && vc->comment_lengths[i] > 0)
				TakeComment(vc->user_comments[i], size_t(vc->comment_lengths[i]), tags);
		}
	}
	ov_clear(&file);
	return true;
}

// The frame a tag's value names, or -1 when the text is not a time.
int64_t TagFrames(const char *name, const std::string &value, int rate)
{
	bool asSamples = false;
	unsigned time = 0;
	if (!S_ParseTimeTag(value.c_str(), &asSamples, &time))
	{
		Printf("Invalid %s tag: '%s'\n", name, value.c_str());
		return -1;
	}
	// Milliseconds become frames at the sample's rate: 1500 at 44100 Hz gives 66150.
	return asSamples ? int64_t(time) : int64_t(time) * rate / 1000;
}

// The failure number for loop points that the data cannot hold.
constexpr int LoopPointsRefused = 1;

} // namespace

bool MixerReadFlacTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags)
{
	FMemoryTagSource source(bytes, length);
	return ReadFlacTags(source, tags);
}

bool MixerReadLoopTags(FMixerTagSource &source, FMixerLoopTags *tags)
{
	*tags = FMixerLoopTags();
	uint8_t head[4];
	if (source.Length() < 4 || !source.Seek(0) || source.Read(head, 4) != 4)
		return false;
	if (memcmp(head, "fLaC", 4) == 0)
	{
		// A failed FLAC read clears whatever it had gathered, so the caller never sees partial
		// tags.
		if (!ReadFlacTags(source, tags))
		{
			*tags = FMixerLoopTags();
			return false;
		}
		return true;
	}
	if (memcmp(head, "OggS", 4) == 0)
		return ReadOggTags(source, tags);
	return false;
}

bool MixerReadLoopTags(const uint8_t *bytes, size_t length, FMixerLoopTags *tags)
{
	*tags = FMixerLoopTags();
	if (bytes == nullptr)
		return false;
	FMemoryTagSource source(bytes, length);
	return MixerReadLoopTags(source, tags);
}

bool MixerLoopRegion(const FMixerLoopTags &tags, int rate, int64_t frames, int64_t *start, int64_t *end, bool *bidi)
{
	int64_t from = -1, to = -1;
	if (tags.HasStart)
		from = TagFrames("LOOP_START", tags.Start, rate);
	if (tags.HasEnd)
		to = TagFrames("LOOP_END", tags.End, rate);
	*bidi = false;
	if (tags.HasBidi)
	{
		const char *v = tags.Bidi.c_str();
		*bidi = strcasecmp(v, "on") == 0 || strcasecmp(v, "true") == 0 || strcasecmp(v, "yes") == 0 ||
		        strcmp(v, "1") == 0;
	}
	// When only one tag is given, the other defaults to the sample's start or end: a start of 200
	// on 1000 frames gives 200 to 1000. An empty or reversed region, or one past the end, is
	// refused.
	if (from < 0 && to < 0)
		return false;
	if (from < 0)
		from = 0;
	if (to < 0)
		to = frames;
	if (from >= to || to > frames)
	{
		Printf("Setting custom loop points failed. Error %d\n", LoopPointsRefused);
		return false;
	}
	*start = from;
	*end = to;
	return true;
}

void ApplyLoopTags(FMixerSample *sample, const uint8_t *bytes, size_t length)
{
	FMixerLoopTags tags;
	if (sample == nullptr || !MixerReadLoopTags(bytes, length, &tags))
		return;
	int64_t start, end;
	bool bidi;
	if (!MixerLoopRegion(tags, sample->Rate, sample->Frames, &start, &end, &bidi))
		return;
	sample->LoopStart = start;
	// The region's end is exclusive and the sample's loop end inclusive, so 200 to 1000 loops
	// frames 200 through 999.
	sample->LoopEnd = end - 1;
	sample->LoopBidi = bidi;
}
