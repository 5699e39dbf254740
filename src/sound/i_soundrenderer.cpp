// The bodies the abstract back end, stream and decoder give their back ends,
// and the Creative Voice File reader that every back end shares.

#include "sound/i_soundrenderer.h"

#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "core/files.h"

const char *GetSampleTypeName(SampleType type)
{
	switch (type)
	{
	case SampleU8:
		return "Unsigned 8-bit";
	case SampleS16:
		return "Signed 16-bit";
	}
	return "(invalid sample type)";
}

const char *GetChannelConfigName(ChannelConfig chan)
{
	switch (chan)
	{
	case ChannelMono:
		return "Mono";
	case ChannelStereo:
		return "Stereo";
	}
	return "(invalid channel config)";
}

bool SoundStream::SetPosition(unsigned int)
{
	return false;
}

bool SoundStream::SetOrder(int)
{
	return false;
}

FString SoundStream::GetStats()
{
	return "No stream stats available.";
}

// Grows the array to double what has been read, then asks fetch for the rest, until fetch gives 0.
// E.g. reads of 32768 and 10000 bytes raise the size to 65536, then 85536, and the final resize
// trims it to 42768.
std::vector<uint8_t> SoundDecoder::readAll()
{
	std::vector<uint8_t> output(32768);
	size_t total = 0;
	for (;;)
	{
		size_t got = fetch(output.data() + total, output.size() - total);
		if (got == 0)
			break;
		total += got;
		output.resize(total * 2);
	}
	output.resize(total);
	return output;
}

size_t SoundDecoder::getSampleLength()
{
	return 0;
}

bool SoundRenderer::IsNull()
{
	return false;
}

SoundStream *SoundRenderer::OpenStream(const char *, int)
{
	return nullptr;
}

FString SoundRenderer::GatherStats()
{
	return "No stats for this sound renderer.";
}

short *SoundRenderer::DecodeSample(int outlen, const void *coded, int sizebytes, ECodecType)
{
	size_t bytes = outlen > 0 ? size_t(outlen) : 0;
	// The zeroed buffer is returned even when no decoder takes the data or the format is not
	// 16-bit mono, so the caller always has a buffer to free. An odd outlen rounds up: 5 bytes
	// give 3 shorts, and fetch is asked for 5 bytes.
	short *samples = new short[(bytes + 1) / 2]();
	MemoryReader reader(static_cast<const char *>(coded), sizebytes > 0 ? sizebytes : 0);
	std::unique_ptr<SoundDecoder> decoder(CreateDecoder(&reader));
	if (decoder == nullptr)
		return samples;

	int srate;
	ChannelConfig chans;
	SampleType type;
	decoder->describe(&srate, &chans, &type);
	if (chans != ChannelMono || type != SampleS16)
	{
		DPrintf(2, "Sample is not 16-bit mono\n");
		return samples;
	}
	decoder->fetch(samples, bytes);
	return samples;
}

void SoundRenderer::DrawWaveDebug(int)
{
}

SoundDecoder *SoundRenderer::CreateDecoder(FileReader *)
{
	return nullptr;
}

// The format and size that the first pass over a Creative Voice File image
// gathers; the second pass makes the same choices block by block.
struct FVocFormat
{
	// Codec -1 means no format block has been seen yet.
	int Codec = -1;
	int Bits = 0;
	int Channels = 0;
	int Frequency = 0;
	// Loop marks are byte offsets into the assembled data; -1 is no mark.
	long long LoopStart = -1;
	long long LoopEnd = -1;
	size_t Length = 0;
	bool NoExtended = true;
	bool ExtendedData = false; // a type-8 block waits for its type-1 data
	bool Okay = true;
};

// Assembled data beyond this is refused: silence blocks expand a few bytes
// into many, and no real sound comes near it.
static constexpr size_t VocMaxLength = size_t(64) << 20;

static int VocBitsOfCodec(int codec)
{
	// Codec 0 is unsigned 8-bit and codec 4 signed 16-bit, given as -16. Any other codec gives 0,
	// which makes the load refuse the image.
	return codec == 0 ? 8 : codec == 4 ? -16 : 0;
}

static unsigned VocWord(const unsigned char *p)
{
	return p[0] | (p[1] << 8);
}

// One pass over the blocks. Without out it gathers the format; with out it
// copies the data into out's length bytes.
static void VocWalk(const unsigned char *data, size_t length, FVocFormat &f, unsigned char *out)
{
	size_t pos = 0;
	auto copy = [&](const unsigned char *from, size_t count) {
		// In the copy pass, a write that would run past the length counted by the first pass is
		// dropped. pos still advances, so both passes walk the same offsets.
		if (out != nullptr && pos + count <= f.Length)
			memcpy(out + pos, from, count);
		pos += count;
	};
	auto fill = [&](unsigned char value, size_t count) {
		if (out != nullptr && pos + count <= f.Length)
			memset(out + pos, value, count);
		pos += count;
	};
	auto reject = [&]() {
		// Only the gathering pass can refuse. The copy pass runs only on an image that already
		// passed, so it goes on.
		if (out == nullptr)
			f.Okay = false;
	};

	// Blocks start after the 26-byte header. A type-0 block or the end of the data stops the walk.
	size_t i = 26;
	while (i < length && data[i] != 0)
	{
		if (length - i < 4)
		{
			reject();
			break;
		}
		int type = data[i];
		// Each block header is a type byte and a 24-bit little-endian length. E.g. bytes 01 10 00
		// 00 are a type-1 block of 16 body bytes.
		size_t blocklen = data[i + 1] | (data[i + 2] << 8) | (size_t(data[i + 3]) << 16);
		if (blocklen > length - i - 4)
		{
			reject();
			break;
		}
		const unsigned char *body = data + i + 4;
		i += 4 + blocklen;

		// A block too short for its own fields would read the next one's.
		size_t fixed = type == 1 ? 2 : type == 3 ? 3 : type == 8 ? 4 : type == 9 ? 12 : 0;
		if (blocklen < fixed)
		{
			reject();
			continue;
		}
		switch (type)
		{
		case 1:
			if (f.ExtendedData)
			{
				// The data of the extended block, in its format.
				if (out == nullptr)
				{
					f.Bits = VocBitsOfCodec(f.Codec);
					if (f.Bits == 0)
						f.Okay = false;
					f.Length += blocklen - 2;
				}
				copy(body + 2, blocklen - 2);
				f.ExtendedData = false;
			}
			else if (f.NoExtended)
			{
				if (f.Codec == -1 && out == nullptr)
				{
					f.Codec = body[1];
					// The time-constant byte gives the rate: 156 gives 1000000 / 100 = 10000 Hz.
					// Only the first type-1 block sets the format; later blocks with another codec
					// are skipped in both passes.
					f.Frequency = 1000000 / (256 - body[0]);
					f.Bits = VocBitsOfCodec(f.Codec);
					f.Channels = 1;
					if (f.Bits == 0)
						f.Okay = false;
				}
				if (body[1] == f.Codec)
				{
					if (out == nullptr)
						f.Length += blocklen - 2;
					copy(body + 2, blocklen - 2);
				}
			}
			break;

		case 2:
			if (f.Codec == -1)
				reject();
			if (out == nullptr)
				f.Length += blocklen;
			copy(body, blocklen);
			break;

		case 3:
		{
			// A silence block has one more frame than its word says: 99 gives 100 frames. That is
			// 100 bytes of 0x80 for codec 0, or 200 zero bytes for codec 4. Its rate must equal
			// the format's.
			size_t count = VocWord(body) + 1;
			if (1000000 / (256 - body[2]) != f.Frequency || (f.Codec != 0 && f.Codec != 4))
			{
				reject();
				break;
			}
			size_t bytes = f.Codec == 0 ? count : count * 2;
			if (out == nullptr)
				f.Length += bytes;
			fill(f.Codec == 0 ? 0x80 : 0, bytes);
			break;
		}

		case 6:
			if (out == nullptr)
				f.LoopStart = (long long)f.Length;
			break;

		case 7:
			if (out == nullptr)
			{
				f.LoopEnd = (long long)f.Length;
				if (f.LoopStart < 0 || f.LoopEnd < f.LoopStart)
					f.Okay = false;
			}
			break;

		case 8:
			if (out == nullptr)
			{
				if (f.Codec != -1)
				{
					f.Okay = false;
				}
				else
				{
					f.Codec = body[2];
					f.Channels = body[3] + 1;
					// The extended rate is shared across channels. E.g. a word of 53926 in stereo
					// gives 256000000 / (11610 * 2) = 11024 Hz.
					f.Frequency = int(256000000 / ((65536 - VocWord(body)) * unsigned(f.Channels)));
					f.ExtendedData = true;
				}
				f.NoExtended = false;
			}
			else
			{
				// In the copy pass only the first extended block arms its type-1 data. This
				// matches the gathering pass, which refuses a second extended block.
				f.ExtendedData = f.NoExtended;
				f.NoExtended = false;
			}
			break;

		case 9:
			if (out == nullptr)
			{
				if (f.Codec != -1)
				{
					f.Okay = false;
					break;
				}
				// Type 9 carries its own 32-bit rate, channel count and codec word, and its data
				// follows 12 header bytes.
				f.Frequency = int(body[0] | (body[1] << 8) | (body[2] << 16) | (unsigned(body[3]) << 24));
				f.Channels = body[5];
				f.Codec = int(VocWord(body + 6));
				f.Bits = VocBitsOfCodec(f.Codec);
				if (f.Bits == 0)
					f.Okay = false;
				f.Length += blocklen - 12;
			}
			copy(body + 12, blocklen - 12);
			break;

		case 4:
		case 5:
			break;

		default:
			if (type > 9 && out == nullptr)
				DPrintf(1, "Unknown VOC block type %i\n", type);
			reject();
			break;
		}
		// The length cap is checked after every block, so a run of silence blocks cannot build a
		// huge allocation.
		if (out == nullptr && f.Length > VocMaxLength)
		{
			f.Okay = false;
			break;
		}
	}
}

SoundLoadResult SoundRenderer::LoadSoundVoc(unsigned char *sfxdata, int length, bool monoize)
{
	const SoundLoadResult empty = {{nullptr}, true};
	// Data shorter than the header, or lacking the signature, gives the empty result.
	if (sfxdata == nullptr || length <= 26 || memcmp(sfxdata, "Creative Voice File", 19) != 0)
		return empty;

	FVocFormat format;
	VocWalk(sfxdata, size_t(length), format, nullptr);
	if (!format.Okay || format.Codec == -1 || format.Bits == 0 || format.Length == 0 || format.Channels <= 0)
		return empty;

	// The copy pass keeps the gathered codec, rate and length, which its checks and bounds use,
	// but restarts the extended-block flags.
	FVocFormat copying = format;
	copying.NoExtended = true;
	copying.ExtendedData = false;
	std::unique_ptr<unsigned char[]> data(new unsigned char[format.Length]());
	VocWalk(sfxdata, size_t(length), copying, data.get());

	// The loop positions are counted in sample frames, not bytes.
	int frame = (format.Bits < 0 ? -format.Bits : format.Bits) / 8 * format.Channels;
	int loopstart = format.LoopStart < 0 ? -1 : int(format.LoopStart / frame);
	int loopend = format.LoopEnd < 0 ? -1 : int(format.LoopEnd / frame);
	return LoadSoundRaw(data.get(), int(format.Length), format.Frequency, format.Channels, format.Bits, loopstart, loopend,
		monoize);
}
