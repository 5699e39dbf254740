// Music streams: created (filled by a callback) and opened (decoded from a
// file), resampled to the mixer rate into the music bus.

#include "sound/mixer/mixer_stream.h"

#include <algorithm>
#include <cstring>

#include "console/c_cvars.h"
#include "core/files.h"
#include "sound/mixer/mixer_looptags.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/mixer/mixer_sample.h"

EXTERN_CVAR(Int, snd_streambuffersize)

namespace
{

sf_count_t ReaderLength(void *user)
{
	return sf_count_t(static_cast<FileReader *>(user)->GetWindowLength());
}

// A failed seek becomes libsndfile's -1. Otherwise the reader's new position is returned.
sf_count_t ReaderSeek(sf_count_t offset, int whence, void *user)
{
	auto *reader = static_cast<FileReader *>(user);
	if (reader->Seek(long(offset), whence) != 0)
		return -1;
	return sf_count_t(reader->Tell());
}

// A failed or negative read is reported as 0 bytes, which libsndfile treats as the end.
sf_count_t ReaderRead(void *ptr, sf_count_t count, void *user)
{
	const long got = static_cast<FileReader *>(user)->Read(ptr, long(count));
	return got > 0 ? sf_count_t(got) : 0;
}

sf_count_t ReaderWrite(const void *, sf_count_t, void *)
{
	return 0;
}

sf_count_t ReaderTell(void *user)
{
	return sf_count_t(static_cast<FileReader *>(user)->Tell());
}

// The part of a reader from where the stream starts, as the tag readers
// see a file.
class FReaderTagSource : public FMixerTagSource
{
public:
	// Size is what lies from start to the end of the reader's window, never negative. Tell and
	// Seek count from start.
	FReaderTagSource(FileReader *reader, long start)
		: Reader(reader), Start(start), Size(std::max(0L, reader->GetWindowLength() - start))
	{
	}
	int64_t Length() override { return Size; }
	int64_t Tell() override { return int64_t(Reader->Tell()) - Start; }
	bool Seek(int64_t offset) override
	{
		return offset >= 0 && offset <= Size && Reader->Seek(long(Start + offset), SEEK_SET) == 0;
	}
	size_t Read(void *to, size_t n) override
	{
		// Reads are clipped to Size - Tell(), so a tag reader cannot run past the window's end.
		const long got = Reader->Read(to, long(std::min<int64_t>(int64_t(n), Size - Tell())));
		return got > 0 ? size_t(got) : 0;
	}

private:
	FileReader *Reader;
	int64_t Start;
	int64_t Size;
};

} // namespace

MixerStream::MixerStream(MixerSoundRenderer *owner, StreamFillFunc fill, int buffbytes, int flags, int samplerate,
	void *userdata)
	: Owner(owner), Fill(fill), UserData(userdata)
{
	Channels = (flags & STREAMF_MONO) ? 1 : 2;
	int shift;
	if (flags & STREAMF_FLOAT)
		Format = FormatFloat, shift = 2;
	else if (flags & STREAMF_32BIT)
		Format = Format32, shift = 2;
	else if (flags & STREAMF_8BIT)
		Format = Format8, shift = 0;
	else
		Format = Format16, shift = 1;
	// Bytes become frames: shift by the value width (0, 1 or 2 for 1, 2 or 4 bytes), then halve
	// for stereo. 4096 bytes of 16-bit stereo give 2048 values, then 1024 frames.
	ChunkFrames = (buffbytes >> shift) >> (Channels == 2 ? 1 : 0);
	Rate = samplerate;
	// Without a fill callback, a whole frame or a positive rate, Open stays false: Play refuses
	// and IsEnded reports ended.
	if (fill == nullptr || ChunkFrames <= 0 || samplerate <= 0)
		return;
	// ChunkBytes rounds back to whole frames: 4099 bytes of 16-bit stereo gives 1024 frames and
	// 4096 bytes.
	ChunkBytes = ChunkFrames * Channels << shift;
	Raw.assign(size_t(ChunkBytes), 0);
	// Buf holds one chunk plus a leading frame carried over from the previous chunk, so
	// interpolation across chunk boundaries always has both neighbours.
	Buf.assign(size_t(ChunkFrames + 1) * size_t(Channels), 0.f);
	Open = true;
}

MixerStream::MixerStream(MixerSoundRenderer *owner, FileReader *reader, int flags) : Owner(owner), Reader(reader)
{
	if (reader == nullptr)
		return;
	const long start = reader->Tell();
	char head[4] = {};
	// A MIDI header leaves the stream unopened.
	const bool midi = reader->Read(head, 4) == 4 && memcmp(head, "MThd", 4) == 0;
	if (midi || reader->Seek(start, SEEK_SET) != 0)
		return;

	// The loop tags are read wherever the file keeps them. An Ogg stream
	// whose headers cannot be read never reaches libsndfile, which would
	// leak its decoder's state on it.
	FMixerLoopTags tags;
	FReaderTagSource source(reader, start);
	const bool tagged = MixerReadLoopTags(source, &tags);
	// Tag reading moved the reader, so it is put back at start before libsndfile opens it.
	if ((!tagged && memcmp(head, "OggS", 4) == 0) || reader->Seek(start, SEEK_SET) != 0)
		return;

	SF_VIRTUAL_IO io = {ReaderLength, ReaderSeek, ReaderRead, ReaderWrite, ReaderTell};
	SF_INFO info = {};
	File = sf_open_virtual(&io, SFM_READ, &info, reader);
	if (File == nullptr || info.channels <= 0 || info.samplerate <= 0)
		return;
	FileChannels = info.channels;
	Channels = info.channels >= 2 ? 2 : 1;
	Rate = info.samplerate;
	// A missing, zero or implausibly large frame count (2^40 or more) is kept as -1, unknown.
	// Length checks then skip it.
	FileFrames = info.frames > 0 && info.frames < (int64_t(1) << 40) ? info.frames : -1;
	const int kib = snd_streambuffersize;
	// The setting is taken as KiB of float values, 4 bytes each: 16 KiB of stereo gives 16384/8 =
	// 2048 frames, and never fewer than 256.
	ChunkFrames = std::max(256, kib * 1024 / (Channels * 4));
	FileScratch.assign(size_t(ChunkFrames) * size_t(FileChannels), 0.f);
	Buf.assign(size_t(ChunkFrames + 1) * size_t(Channels), 0.f);

	int64_t from, to;
	bool bidi;
	if (tagged &&
		MixerLoopRegion(tags, Rate, FileFrames >= 0 ? FileFrames : INT64_MAX, &from, &to, &bidi))
	{
		// Streams loop forward only.
		LoopStart = from;
		// A loop end at or past the last known frame becomes -1. DecodeChunk then reads to the end
		// of the file before wrapping.
		LoopEnd = FileFrames >= 0 && to >= FileFrames ? -1 : to;
	}
	(void)flags;
	Open = true;
}

// The stream is unlinked from its owner under the lock, so the mixer thread can no longer render
// it before the file and reader are freed.
MixerStream::~MixerStream()
{
	Lock();
	if (Owner != nullptr)
		Owner->DropStream(this);
	Unlock();
	if (File != nullptr)
		sf_close(File);
	delete Reader;
}

void MixerStream::Lock()
{
	if (Owner != nullptr)
		Owner->Lock();
}

void MixerStream::Unlock()
{
	if (Owner != nullptr)
		Owner->Unlock();
}

bool MixerStream::Playing() const
{
	return Owner != nullptr && Owner->IsStreamPlaying(this);
}

// Leaves one silent frame with Avail 1 and Pos 1. The first Render finds k + 1 >= Avail and
// decodes a chunk, so the first frame played is the first frame decoded.
void MixerStream::Rewind()
{
	std::fill(Buf.begin(), Buf.end(), 0.f);
	Avail = 1;
	Pos = 1;
	PlayedFrames = 0;
	if (File != nullptr)
	{
		if (sf_seek(File, 0, SEEK_SET) < 0)
			DecodeError = true;
		FileAt = 0;
		AtEof = false;
		EofIndex = 0;
	}
}

// Each Play restarts from the beginning. The reset is done under the lock, so the mixer thread
// never sees it half done.
bool MixerStream::Play(bool loop, float volume)
{
	if (!Open || Owner == nullptr || DecodeError)
		return false;
	Lock();
	Rewind();
	Ended = false;
	JustStarted = true;
	Starved = false;
	Paused = false;
	Requested = true;
	Volume = Gain = volume;
	// A stream with OpenedByName set never loops, whatever the caller asks.
	Looping = OpenedByName ? false : loop;
	Owner->PlayStream(this);
	Unlock();
	return true;
}

void MixerStream::Stop()
{
	Lock();
	// Clearing Requested stops IsEnded from restarting the stream.
	Requested = false;
	if (Owner != nullptr)
		Owner->ForgetStream(this);
	Unlock();
}

void MixerStream::SetVolume(float volume)
{
	// Gain, which Render applies, changes only while the stream plays and is not starved. Volume
	// is always stored and is used by the next Play.
	Lock();
	if (Playing() && !Starved)
		Gain = volume;
	Volume = volume;
	Unlock();
}

bool MixerStream::SetPaused(bool paused)
{
	Lock();
	const bool playing = Playing();
	if (playing)
		Paused = paused;
	Unlock();
	return playing;
}

unsigned int MixerStream::GetPosition()
{
	Lock();
	unsigned ms = 0;
	if (Playing() && Rate > 0)
		ms = unsigned(PlayedFrames * 1000 / Rate);
	Unlock();
	return ms;
}

bool MixerStream::SetPosition(unsigned int ms_pos)
{
	// A callback-filled stream cannot seek; it reports success without moving.
	if (File == nullptr)
		return true;
	Lock();
	const int64_t frame = int64_t(ms_pos) * Rate / 1000;
	// A target past a known length is refused. After a refused or failed seek the file is returned
	// to FileAt, and if even that fails the stream is marked as a decode error.
	bool ok = (FileFrames < 0 || frame <= FileFrames) && sf_seek(File, frame, SEEK_SET) >= 0;
	if (ok)
	{
		std::fill(Buf.begin(), Buf.end(), 0.f);
		Avail = 1;
		Pos = 1;
		FileAt = frame;
		PlayedFrames = frame;
		AtEof = false;
		EofIndex = 0;
		Ended = false;
	}
	else if (sf_seek(File, FileAt, SEEK_SET) < 0)
	{
		DecodeError = true;
	}
	Unlock();
	return ok;
}

bool MixerStream::SetOrder(int)
{
	return false;
}

// Polled from outside. A stream still requested but no longer in the playing list is restarted
// through Play, and one that has ended is stopped. The lock is released first because Play and
// Stop take it themselves.
bool MixerStream::IsEnded()
{
	if (!Open || DecodeError || Owner == nullptr)
		return true;
	Lock();
	const bool playing = Playing();
	const bool ended = Ended;
	const bool requested = Requested;
	if (playing && !ended)
		JustStarted = false;
	Unlock();
	if (!playing)
		return requested ? !Play(Looping, Volume) : true;
	if (ended)
	{
		Stop();
		return true;
	}
	return false;
}

FString MixerStream::GetStats()
{
	FString out;
	out.Format("Streaming,%3d%% buffered, %s", 100, "Well-fed");
	Lock();
	const bool playing = Playing();
	Unlock();
	if (!playing)
	{
		out += ", not playing";
		// Stopping a stream found not playing clears Requested, so IsEnded will not restart it
		// later.
		Stop();
		return out;
	}
	Lock();
	FString more;
	more.Format(", %d", int(PlayedFrames * 1000 / Rate));
	out += more;
	if (FileFrames >= 0)
	{
		more.Format("/%d", int(FileFrames * 1000 / Rate));
		out += more;
	}
	out += " ms";
	more.Format(", %d%%", int(Volume * 100));
	out += more;
	out += Paused ? ", paused" : ", playing";
	more.Format(", %g Hz", double(Rate));
	out += more;
	if (JustStarted)
		out += " JS";
	if (Ended)
		out += " XX";
	Unlock();
	return out;
}

void MixerStream::FillChunk(float *to)
{
	const size_t values = size_t(ChunkFrames) * size_t(Channels);
	// Once ended, the callback is not called again, and each later chunk is silence.
	if (Ended || !Fill(this, Raw.data(), ChunkBytes, UserData))
	{
		// What the fill left when it gave up plays as silence.
		Ended = true;
		std::fill_n(to, values, 0.f);
		return;
	}
	// Values are scaled to -1..1 as in MixerRawSample; 8-bit callback data is read as signed.
	const uint8_t *p = Raw.data();
	for (size_t i = 0; i < values; i++)
	{
		switch (Format)
		{
		case Format8:
			to[i] = float(int8_t(p[i])) / 128.f;
			break;
		case Format16:
		{
			int16_t v;
			memcpy(&v, p + i * 2, 2);
			to[i] = float(v) / 32768.f;
			break;
		}
		case Format32:
		{
			int32_t v;
			memcpy(&v, p + i * 4, 4);
			to[i] = float(double(v) / 2147483648.0);
			break;
		}
		case FormatFloat:
			memcpy(&to[i], p + i * 4, 4);
			break;
		}
	}
}

// While looping with a loop end, each read stops at LoopEnd. With FileAt 900 and LoopEnd 1000, 100
// frames are read; the next pass asks for 0, takes the end branch and seeks back to LoopStart.
void MixerStream::DecodeChunk(float *to)
{
	int done = 0;
	bool wrapped = false;
	while (done < ChunkFrames && !AtEof && !DecodeError)
	{
		sf_count_t want = ChunkFrames - done;
		if (Looping && LoopEnd >= 0)
			want = std::min<sf_count_t>(want, LoopEnd - FileAt);
		sf_count_t got = want > 0 ? sf_readf_float(File, FileScratch.data(), want) : 0;
		if (sf_error(File) != SF_ERR_NO_ERROR)
		{
			DecodeError = Ended = true;
			break;
		}
		for (sf_count_t f = 0; f < got; f++)
			for (int c = 0; c < Channels; c++)
				to[size_t(done + f) * size_t(Channels) + size_t(c)] = FileScratch[size_t(f) * size_t(FileChannels) + size_t(c)];
		done += int(got);
		FileAt += got;
		if (got < want || want <= 0)
		{
			// The end of the file, or of the loop; a loop that gives no
			// frame twice running has nothing to play.
			if (!Looping || (wrapped && got == 0) || sf_seek(File, LoopStart, SEEK_SET) < 0)
			{
				AtEof = true;
				// The chunk starts at Buf[1], so EofIndex is the first silent slot after the last
				// real frame. Render ends the stream when playback reaches it.
				EofIndex = size_t(done) + 1;
				break;
			}
			wrapped = got == 0;
			FileAt = LoopStart;
		}
		else
		{
			wrapped = false;
		}
	}
	std::fill(to + size_t(done) * size_t(Channels), to + size_t(ChunkFrames) * size_t(Channels), 0.f);
}

void MixerStream::Advance()
{
	const size_t ch = size_t(Channels);
	// The chunk that held the file's last frame has been played.
	if (AtEof && EofIndex > 0)
	{
		Ended = true;
		EofIndex = 0;
	}
	// The old chunk's last frame moves to Buf[0] and Pos shifts back by the same amount. With
	// 1024-frame chunks, Pos 1024.3 becomes 0.3, between the carried frame and the new first
	// frame.
	std::copy_n(&Buf[(Avail - 1) * ch], ch, Buf.begin());
	Pos -= double(Avail - 1);
	if (File != nullptr)
		DecodeChunk(&Buf[ch]);
	else
		FillChunk(&Buf[ch]);
	Avail = size_t(ChunkFrames) + 1;
}

void MixerStream::Render(float *bus, int frames, int mixRate, bool nearest)
{
	// step is source frames per output frame: 44100 Hz into 48000 gives 0.91875. Mono uses channel
	// 0 for both sides, and output is added to the bus, never written over it.
	const double step = double(Rate) / double(mixRate);
	const size_t ch = size_t(Channels);
	const int right = Channels == 2 ? 1 : 0;
	for (int i = 0; i < frames; i++)
	{
		size_t k = size_t(Pos);
		// A loop, because a large step can jump past more than one chunk.
		while (k + 1 >= Avail)
		{
			Advance();
			k = size_t(Pos);
		}
		if (AtEof && EofIndex > 0 && k >= EofIndex)
			Ended = true;
		const float t = nearest ? 0.f : float(Pos - double(k));
		const float *a = &Buf[k * ch];
		const float *b = &Buf[(k + 1) * ch];
		const float l = a[0] + (b[0] - a[0]) * t;
		const float r = a[right] + (b[right] - a[right]) * t;
		bus[i * 2] += l * Gain;
		bus[i * 2 + 1] += r * Gain;
		const double next = Pos + step;
		// Counting whole source frames crossed keeps fractional steps from drifting: steps of 0.5
		// add one frame every second output frame.
		PlayedFrames += int64_t(next) - int64_t(Pos);
		Pos = next;
	}
	// A looping stream's count wraps at the file length, so its reported position stays inside the
	// file.
	if (Looping && FileFrames > 0)
		PlayedFrames %= FileFrames;
}
