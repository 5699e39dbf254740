// Turning sample data into the mixer's float frames.

#include "sound/mixer/mixer_sample.h"

#include "sound/mixer/mixer_looptags.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// An image in memory read through libsndfile's virtual I/O.
struct FSampleImageCursor
{
	// Pos stays within 0..Length: ImageSeek refuses any target outside that range, and ImageRead
	// moves Pos only by what it copied.
	const uint8_t *Bytes;
	sf_count_t Length;
	sf_count_t Pos;
};

sf_count_t ImageLength(void *user)
{
	return static_cast<FSampleImageCursor *>(user)->Length;
}

// The target is measured from the start, the current position or the end, chosen by whence. A
// target before 0 or past Length returns -1 and leaves Pos alone: with Length 100 and Pos 40,
// SEEK_CUR -50 gives -10 and fails.
sf_count_t ImageSeek(sf_count_t offset, int whence, void *user)
{
	auto *c = static_cast<FSampleImageCursor *>(user);
	sf_count_t base = whence == SEEK_CUR ? c->Pos : whence == SEEK_END ? c->Length : 0;
	sf_count_t to = base + offset;
	if (to < 0 || to > c->Length)
		return -1;
	c->Pos = to;
	return to;
}

// Copies at most what remains of the image. At or past the end it returns 0, which libsndfile
// takes as the end of the data.
sf_count_t ImageRead(void *ptr, sf_count_t count, void *user)
{
	auto *c = static_cast<FSampleImageCursor *>(user);
	sf_count_t n = std::min(count, c->Length - c->Pos);
	if (n <= 0)
		return 0;
	memcpy(ptr, c->Bytes + c->Pos, size_t(n));
	c->Pos += n;
	return n;
}

// Images are opened for reading only, so a write reports zero bytes taken.
sf_count_t ImageWrite(const void *, sf_count_t, void *)
{
	return 0;
}

sf_count_t ImageTell(void *user)
{
	return static_cast<FSampleImageCursor *>(user)->Pos;
}

// A decoded sample longer than this (about twelve minutes at 44.1 kHz) is
// refused: the header's own frame count is never trusted for an allocation.
constexpr sf_count_t MaxImageFrames = sf_count_t(1) << 25;
// libsndfile's own number for a file it cannot make sense of.
constexpr int ImageMalformed = SF_ERR_MALFORMED_FILE;

} // namespace

bool MixerOggHeadersBroken(const uint8_t *bytes, size_t length)
{
	// libsndfile leaks its Vorbis state on an Ogg stream whose headers are
	// cut or broken, so such a stream never reaches it.
	FMixerLoopTags tags;
	return length >= 4 && memcmp(bytes, "OggS", 4) == 0 && !MixerReadLoopTags(bytes, length, &tags);
}

// Every failure returns null with a nonzero *error. A short or empty image, or an Ogg stream with
// broken headers, gets libsndfile's malformed-file number before libsndfile is asked to open it.
FMixerSample *MixerDecodeImage(const uint8_t *bytes, int length, int *error)
{
	*error = 0;
	if (bytes == nullptr || length <= 0)
	{
		*error = ImageMalformed;
		return nullptr;
	}
	if (MixerOggHeadersBroken(bytes, size_t(length)))
	{
		*error = ImageMalformed;
		return nullptr;
	}
	// The cursor and io must outlive the SNDFILE. The closer is declared after them, so it closes
	// the file first on every return.
	SF_VIRTUAL_IO io = {ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
	FSampleImageCursor cursor = {bytes, length, 0};
	SF_INFO info = {};
	SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
	if (file == nullptr)
	{
		*error = sf_error(nullptr);
		if (*error == 0)
			*error = ImageMalformed;
		return nullptr;
	}
	std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> closer(file, sf_close);
	if (info.channels <= 0 || info.samplerate <= 0)
	{
		*error = ImageMalformed;
		return nullptr;
	}

	// Read in blocks: the decoded size, not the claimed one, grows the data.
	const int fileChannels = info.channels;
	auto sample = std::make_unique<FMixerSample>();
	// Files with more than two channels keep only their first two; stereo keeps left and right.
	sample->Channels = fileChannels >= 2 ? 2 : 1;
	sample->Rate = info.samplerate;
	std::vector<float> block(size_t(4096) * size_t(fileChannels));
	sf_count_t total = 0;
	for (;;)
	{
		sf_count_t got = sf_readf_float(file, block.data(), 4096);
		if (got <= 0)
			break;
		total += got;
		// The limit is checked before the block's values are appended, so Data never holds more
		// than MaxImageFrames frames. A file that reaches 2^25 + 100 frames is refused whole.
		if (total > MaxImageFrames)
		{
			*error = ImageMalformed;
			return nullptr;
		}
		for (sf_count_t f = 0; f < got; f++)
			for (int c = 0; c < sample->Channels; c++)
				sample->Data.push_back(block[size_t(f) * fileChannels + c]);
	}
	// A read error after some good blocks still discards everything decoded so far.
	if (sf_error(file) != SF_ERR_NO_ERROR)
	{
		*error = sf_error(file);
		return nullptr;
	}
	if (total == 0)
	{
		*error = ImageMalformed;
		return nullptr;
	}
	sample->Frames = total;
	return sample.release();
}

FMixerSample *MixerRawSample(uint8_t *bytes, int length, int rate, int channels, int bits, int loopFrom, int loopTo)
{
	int width;
	switch (bits)
	{
	case 8:
	case -8:
		width = 1;
		break;
	case 16:
	case -16:
		width = 2;
		break;
	case 32:
		width = 4;
		break;
	default:
		return nullptr;
	}
	if (bytes == nullptr || length <= 0 || rate <= 0 || channels < 1 || channels > 2)
		return nullptr;
	// Trailing bytes short of a whole frame are dropped: 10 bytes of 16-bit stereo, at 4 bytes a
	// frame, make 2 frames.
	const int64_t frames = int64_t(length) / (int64_t(width) * channels);
	if (frames <= 0)
		return nullptr;

	// The caller keeps signed data afterwards, as the sample cache expects.
	if (bits == 8)
	{
		// Adding 0x80 modulo 256 flips unsigned data to signed in place: 0x00 becomes 0x80 (-128),
		// 0x80 becomes 0 and 0xFF becomes 0x7F.
		for (int i = 0; i < length; i++)
			bytes[i] = uint8_t(bytes[i] + 0x80);
	}

	auto sample = std::make_unique<FMixerSample>();
	sample->Channels = channels;
	sample->Rate = rate;
	sample->Frames = frames;
	const size_t values = size_t(frames) * size_t(channels);
	sample->Data.resize(values);
	for (size_t i = 0; i < values; i++)
	{
		const uint8_t *p = bytes + i * size_t(width);
		if (width == 1)
		{
			// Each width is divided by its negative full scale, giving -1 up to just under 1:
			// int16 -32768 gives -1.0 and 32767 about 0.99997.
			sample->Data[i] = float(int8_t(p[0])) / 128.f;
		}
		else if (width == 2)
		{
			int16_t v;
			memcpy(&v, p, 2);
			sample->Data[i] = float(v) / 32768.f;
		}
		else
		{
			int32_t v;
			memcpy(&v, p, 4);
			sample->Data[i] = float(double(v) / 2147483648.0);
		}
	}

	// A negative loopFrom leaves LoopStart at -1. With 100 frames, loopFrom 150 becomes 0, a
	// loopTo of 200 or -1 becomes 99, and loopFrom 20 with loopTo 10 gives 20..99.
	if (loopFrom >= 0)
	{
		const int64_t last = frames - 1;
		sample->LoopStart = loopFrom > last ? 0 : loopFrom;
		sample->LoopEnd = (loopTo < 0 || loopTo > last || loopTo < sample->LoopStart) ? last : loopTo;
	}
	return sample.release();
}

short *MixerDecodeShorts(int outBytes, const void *coded, int sizeBytes, bool requireOgg)
{
	// The output is mono, so outBytes/2 shorts are frames and are held to the same limit as
	// decoded images.
	if (outBytes <= 0 || coded == nullptr || sizeBytes <= 0 || sf_count_t(outBytes) / 2 > MaxImageFrames)
		return nullptr;
	const auto *bytes = static_cast<const uint8_t *>(coded);
	if (requireOgg && (sizeBytes < 4 || memcmp(bytes, "OggS", 4) != 0))
		return nullptr;
	if (MixerOggHeadersBroken(bytes, size_t(sizeBytes)))
		return nullptr;
	SF_VIRTUAL_IO io = {ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
	FSampleImageCursor cursor = {bytes, sizeBytes, 0};
	SF_INFO info = {};
	SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
	if (file == nullptr)
		return nullptr;
	std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> closer(file, sf_close);
	// Only mono is accepted, so each short read is one whole frame.
	if (info.channels != 1)
		return nullptr;
	const size_t count = size_t(outBytes) / 2;
	// The buffer is rounded up to whole shorts and zero-initialised. With outBytes 7 there are 4
	// shorts, 3 of them filled, and anything the file does not fill stays silent.
	std::unique_ptr<short[]> out(new short[(size_t(outBytes) + 1) / 2]());
	size_t done = 0;
	while (done < count)
	{
		// Reads at most 4096 shorts at a time until the request is met or the file runs out.
		const sf_count_t got = sf_read_short(file, out.get() + done, sf_count_t(std::min<size_t>(count - done, 4096)));
		if (got <= 0)
			break;
		done += size_t(got);
	}
	if (sf_error(file) != SF_ERR_NO_ERROR)
		return nullptr;
	return out.release();
}
