/*
 * WriteSoundImage has libsndfile encode interleaved float frames into memory rather than to a
 * file. It passes a table of virtual I/O callbacks that all work on one FImageWriter: a growing
 * byte buffer and a cursor. Reads clamp to the bytes already written. Writes past the end grow the
 * buffer, so libsndfile can seek back, rewrite its header and read it again. The buffer is
 * returned only after sf_close succeeds.
 */
#include "support/sound_images.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace
{

struct FImageWriter
{
	std::vector<uint8_t> Bytes;
	sf_count_t Pos = 0;
};

sf_count_t WriterLength(void *u)
{
	return sf_count_t(static_cast<FImageWriter *>(u)->Bytes.size());
}

sf_count_t WriterSeek(sf_count_t off, int whence, void *u)
{
	auto *w = static_cast<FImageWriter *>(u);
	// SEEK_CUR counts from the cursor and SEEK_END from the size; anything else counts from 0. A
	// seek past the end is allowed, and the next write zero-fills the gap. A result below 0 gives
	// -1 and leaves the cursor where it was.
	const sf_count_t base = whence == SEEK_CUR ? w->Pos : whence == SEEK_END ? sf_count_t(w->Bytes.size()) : 0;
	if (base + off < 0)
		return -1;
	w->Pos = base + off;
	return w->Pos;
}

sf_count_t WriterRead(void *ptr, sf_count_t n, void *u)
{
	auto *w = static_cast<FImageWriter *>(u);
	// Size 10, cursor 8, n 4 gives 2. A cursor at or past the end gives 0.
	const sf_count_t got = std::max<sf_count_t>(0, std::min<sf_count_t>(n, sf_count_t(w->Bytes.size()) - w->Pos));
	if (got > 0)
		memcpy(ptr, w->Bytes.data() + w->Pos, size_t(got));
	w->Pos += got;
	return got;
}

sf_count_t WriterWrite(const void *ptr, sf_count_t n, void *u)
{
	auto *w = static_cast<FImageWriter *>(u);
	if (size_t(w->Pos + n) > w->Bytes.size())
		w->Bytes.resize(size_t(w->Pos + n));
	memcpy(w->Bytes.data() + w->Pos, ptr, size_t(n));
	w->Pos += n;
	return n;
}

sf_count_t WriterTell(void *u)
{
	return static_cast<FImageWriter *>(u)->Pos;
}

} // namespace

std::vector<uint8_t> WriteSoundImage(const std::vector<float> &samples, int rate, int channels, int format)
{
	SF_VIRTUAL_IO io = {WriterLength, WriterSeek, WriterRead, WriterWrite, WriterTell};
	FImageWriter writer;
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = format;
	SNDFILE *f = sf_open_virtual(&io, SFM_WRITE, &info, &writer);
	if (f == nullptr)
		return {};
	// Frames are whole groups of channels samples: 7 samples in 2 channels write 3 frames, and the
	// odd sample is dropped.
	sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
	if (sf_close(f) != 0)
		return {};
	return writer.Bytes;
}
