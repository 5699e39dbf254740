// GUS patch files for the second built-in synthesizer: the reader, its
// sixteen sample converters, the envelope conversion and the per-patch
// adjustments made when a song first needs a patch.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "softsynths/wildmidi_internal.h"

namespace
{
// The fixed patch header ends here. The sample count sits at byte 198 inside it.
constexpr unsigned long HeaderSize = 239;
// Each sample header is followed directly by its data of the byte count read at offset 8.
constexpr unsigned long SampleHeaderSize = 96;
// 22.10 positions of longer samples would not fit 32 bits.
constexpr uint32_t MaxSamples = 4194304;
// The shortest time EnvelopeTime can give: byte 0x3F yields 0.091728 / 63 = 0.001456 s.
constexpr double FastReleaseTime = 0.001456;

uint32_t Read32(const uint8_t *p)
{
	// Little-endian: bytes 01 02 03 04 read as 0x04030201.
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t *p)
{
	return uint16_t(p[0] | p[1] << 8);
}

// Seconds an envelope rate byte takes to cover the whole range; 0 for a
// byte whose low six bits are 0.
double EnvelopeTime(uint8_t r)
{
	if ((r & 63) == 0)
		return 0.0;
	// The top two bits multiply the time by powers of 8; the low six bits divide it. For example,
	// 0x41 gives 0.091728 * 8 / 1 = 0.7338 s.
	return 0.091728 * std::pow(8.0, r >> 6) / (r & 63);
}

int32_t FastRate()
{
	// The per-output-sample step that crosses the full 0x3FFFFF range in FastReleaseTime. At 44100
	// Hz that is 4194303 / 64.21 ≈ 65322.
	return int32_t(0x3FFFFF / (double(_WM_SampleRate) * FastReleaseTime));
}

inline uint8_t SwapNibbles(uint8_t v)
{
	// The low nibble is the loop start's fraction and the high nibble the loop end's. Anything
	// that exchanges start and end swaps them too, so 0x3A becomes 0xA3.
	return uint8_t((v & 0x0F) << 4 | (v & 0xF0) >> 4);
}

// The converters' one family: the mode bits choose how values are read and
// whether the data is reversed and its loop unrolled into forward-only
// play. Lengths and loop points arrive in bytes and leave in samples.
bool ConvertSample(const uint8_t *src, _sample *s)
{
	const bool wide = (s->modes & SAMPLE_16BIT) != 0;
	const bool isUnsigned = (s->modes & SAMPLE_UNSIGNED) != 0;
	// 16-bit data halves the byte length and loop points into value counts.
	const uint32_t n = wide ? s->data_length / 2 : s->data_length;
	uint32_t ls = wide ? s->loop_start / 2 : s->loop_start;
	uint32_t le = wide ? s->loop_end / 2 : s->loop_end;

	auto value = [&](uint32_t i) -> int16_t {
		if (wide)
		{
			const int v = int16_t(Read16(src + 2 * size_t(i)));
			// Unsigned 16-bit values are recentred: 0 becomes -32768 and 65535 becomes 32767.
			return int16_t(isUnsigned ? int(Read16(src + 2 * size_t(i))) - 32768 : v);
		}
		// 8-bit values are scaled by 256. Unsigned 0x80 becomes 0; signed -128 becomes -32768.
		return int16_t(isUnsigned ? src[i] * 256 - 32768 : int8_t(src[i]) * 256);
	};

	std::unique_ptr<int16_t[]> plain(new (std::nothrow) int16_t[size_t(n) + 1]);
	if (plain == nullptr)
		return false;
	for (uint32_t i = 0; i < n; i++)
		plain[i] = value(i);

	if (s->modes & SAMPLE_REVERSE)
	{
		for (uint32_t i = 0; i < n / 2; i++)
			std::swap(plain[i], plain[n - 1 - i]);
		// Loop points are mirrored with the data. With n = 100, ls = 10 and le = 30, the loop
		// becomes 70 to 90. This needs ls <= le <= n, which the loader enforces.
		const uint32_t start = n - le, end = n - ls;
		ls = start;
		le = end;
		s->loop_fraction = SwapNibbles(s->loop_fraction);
	}

	const uint32_t loop = le - ls;
	const bool pingpong = (s->modes & SAMPLE_PINGPONG) != 0;
	// A ping-pong loop is unrolled as forward to le, backward from le-1 to ls, forward again from
	// ls to le-1, then the tail. The new loop is the backward-plus-forward run. With n = 100 and
	// loop 10 to 30, the length is 140 and the loop runs 30 to 70.
	const uint32_t length = pingpong ? n + 2 * loop : n;
	// The two extra zeroed values are the guards that follow the data.
	auto *out = static_cast<int16_t *>(calloc(size_t(length) + 2, sizeof(int16_t)));
	if (out == nullptr)
		return false;
	if (pingpong)
	{
		int16_t *w = out;
		for (uint32_t i = 0; i < le; i++)
			*w++ = plain[i];
		for (uint32_t i = le; i-- > ls;)
			*w++ = plain[i];
		for (uint32_t i = ls; i < le; i++)
			*w++ = plain[i];
		for (uint32_t i = le; i < n; i++)
			*w++ = plain[i];
		ls = le;
		le = le + 2 * loop;
	}
	else
		memcpy(out, plain.get(), sizeof(int16_t) * n);

	s->data = out;
	s->data_length = length;
	s->loop_start = ls;
	s->loop_end = le;
	s->modes &= uint8_t(~(SAMPLE_UNSIGNED | SAMPLE_PINGPONG | SAMPLE_REVERSE));
	return true;
}

void SortReleaseRates(uint8_t *rates)
{
	// Stages 3 to 5 must release ever faster: longest time first.
	for (int pass = 0; pass < 2; pass++)
		for (int i = 3; i < 5; i++)
			if (EnvelopeTime(rates[i]) < EnvelopeTime(rates[i + 1]))
				std::swap(rates[i], rates[i + 1]);
}

void SetEnvelope(_sample *s, const uint8_t *rates, const uint8_t *offsets, const char *filename)
{
	const int32_t fast = FastRate();
	for (int i = 0; i < 6; i++)
	{
		if (!(s->modes & SAMPLE_ENVELOPE))
		{
			// Without an envelope, each stage jumps straight to full level at the fast rate.
			s->env_target[i] = 0x3FFFFF;
			s->env_rate[i] = fast;
			continue;
		}
		// Offsets are scaled so that 255 gives 4194240, just under 0x3FFFFF.
		s->env_target[i] = int32_t(offsets[i]) * 16448;
		const double time = EnvelopeTime(rates[i]);
		// The stage time in output samples divides the full range. A zero time, from a rate byte
		// whose low six bits are 0, gives rate 0 and takes the warning path.
		const int32_t rate = time > 0.0 ? int32_t(0x3FFFFF / (double(_WM_SampleRate) * time)) : 0;
		if (rate == 0)
		{
			_WM_ERROR_NEW("%s: Warning: found invalid envelope(%lu) rate setting in %s. Using %f instead.",
				__FUNCTION__, (unsigned long)i, filename, FastReleaseTime);
			s->env_rate[i] = fast;
		}
		else
			s->env_rate[i] = rate;
	}
	// The seventh stage always falls to 0 at the fast rate.
	s->env_rate[6] = fast;
	s->env_target[6] = 0;
}

// Frees the samples built so far and reports both the reason and the load failure. It returns null
// so callers can return its result directly.
_sample *Refuse(_sample *first, int code, const char *text, const char *filename)
{
	_WM_free_samples(first);
	WM_ERROR(code, text);
	WM_ERROR(WM_ERR_LOAD, filename);
	return nullptr;
}
} // namespace

void _WM_free_samples(_sample *sample)
{
	while (sample != nullptr)
	{
		_sample *next = sample->next;
		free(sample->data);
		free(sample);
		sample = next;
	}
}

// Reads the whole file, checks the header and builds the samples as a list in file order. On any
// failure it frees what it built and returns null.
_sample *_WM_load_gus_pat(const char *filename, int fix_release)
{
	(void)fix_release; // release rates are sorted either way
	unsigned long size = 0;
	uint8_t *raw = _WM_BufferFile(filename, &size, 0);
	if (raw == nullptr)
	{
		WM_ERROR(WM_ERR_LOAD, filename);
		return nullptr;
	}
	// Frees the file buffer on every return path.
	std::unique_ptr<uint8_t, decltype(&free)> owner(raw, &free);
	const uint8_t *buf = raw;

	if (size < HeaderSize)
		return Refuse(nullptr, WM_ERR_CORUPT, "(too short)", filename);
	// The 22-byte compare includes the embedded NUL. Files with byte 82 or byte 151 above 1 are
	// refused.
	if ((memcmp(buf, "GF1PATCH110\0ID#000002", 22) != 0 && memcmp(buf, "GF1PATCH100\0ID#000002", 22) != 0) ||
		buf[82] > 1 || buf[151] > 1)
		return Refuse(nullptr, WM_ERR_INVALID, "(unsupported format)", filename);

	const int count = buf[198];
	// link is the slot the next sample hangs on, so appending needs no walk to the tail.
	_sample *first = nullptr, **link = &first;
	unsigned long at = HeaderSize;
	for (int i = 0; i < count; i++)
	{
		// at never exceeds size: it starts at 239, which has been checked, and grows only by sizes
		// already checked to fit. So these subtractions cannot wrap.
		if (size - at < SampleHeaderSize)
			return Refuse(first, WM_ERR_CORUPT, "(too short)", filename);
		const uint8_t *h = buf + at;
		const uint32_t bytes = Read32(h + 8);
		if (size - at - SampleHeaderSize < bytes)
			return Refuse(first, WM_ERR_CORUPT, "(too short)", filename);

		// The sample is linked before it is filled, so a later Refuse frees it too. calloc leaves
		// data null for that free.
		auto *s = static_cast<_sample *>(calloc(1, sizeof(_sample)));
		if (s == nullptr)
		{
			_WM_free_samples(first);
			WM_ERROR(WM_ERR_MEM, "to load sample");
			return nullptr;
		}
		*link = s;
		link = &s->next;

		s->loop_fraction = h[7];
		s->data_length = bytes;
		s->loop_start = Read32(h + 12);
		s->loop_end = Read32(h + 16);
		s->rate = Read16(h + 20);
		s->freq_low = Read32(h + 22);
		s->freq_high = Read32(h + 26);
		s->freq_root = Read32(h + 30);
		s->modes = h[55];

		const uint32_t samples = (s->modes & SAMPLE_16BIT) ? bytes / 2 : bytes;
		if (s->rate == 0)
			return Refuse(first, WM_ERR_INVALID, "(unsupported format)", filename);
		// For example, freq_root 261626 at rate 44100 gives (133952512 / 44100) * 2 = 3037 * 2 =
		// 6074. A result of 0 is refused.
		s->inc_div = ((s->freq_root * 512u) / s->rate) * 2u;
		if (s->inc_div == 0 || samples >= MaxSamples)
			return Refuse(first, WM_ERR_INVALID, "(unsupported format)", filename);
		if (s->loop_end < s->loop_start)
		{
			std::swap(s->loop_start, s->loop_end);
			s->loop_fraction = SwapNibbles(s->loop_fraction);
		}
		// Loops stay inside the data; ping-pong unrolling, which grows the
		// data by twice the loop, must still fit the 22.10 positions.
		if (s->loop_end > bytes)
			s->loop_end = bytes;
		if (s->loop_start > s->loop_end)
			s->loop_start = s->loop_end;
		const int shift = (s->modes & SAMPLE_16BIT) ? 1 : 0;
		// The loop is measured in values. The 64-bit width keeps samples + 2 * loop from wrapping
		// in the check.
		const uint64_t loop = (s->loop_end >> shift) - (s->loop_start >> shift);
		if ((s->modes & SAMPLE_PINGPONG) && samples + 2 * loop >= MaxSamples)
			return Refuse(first, WM_ERR_INVALID, "(unsupported format)", filename);

		uint8_t rates[6], offsets[6];
		// Rates are at header bytes 37 to 42 and offsets at bytes 43 to 48.
		memcpy(rates, h + 37, 6);
		memcpy(offsets, h + 43, 6);
		SortReleaseRates(rates);
		SetEnvelope(s, rates, offsets, filename);

		// Conversion turns byte counts into value counts and may swap the loop fractions. That is
		// why the fractions are applied only after it.
		if (!ConvertSample(h + SampleHeaderSize, s))
		{
			_WM_free_samples(first);
			WM_ERROR(WM_ERR_MEM, "to load sample");
			return nullptr;
		}

		// 22.10 fixed point: each 4-bit fraction fills the top of the 10 fraction bits. For
		// example, start 100 with fraction 8 gives 102400 | 512 = 102912, which is 100.5.
		s->loop_start = s->loop_start << 10 | uint32_t(s->loop_fraction & 0x0F) << 6;
		s->loop_end = s->loop_end << 10 | uint32_t(s->loop_fraction >> 4) << 6;
		s->loop_size = s->loop_end - s->loop_start;
		s->data_length <<= 10;
		// A loop of no length (or one whose fractions put its end before
		// its start) cannot wrap: the sample plays once.
		if (s->loop_end <= s->loop_start)
		{
			s->modes &= uint8_t(~SAMPLE_LOOP);
			s->loop_size = 0;
		}
		// Moves to the next sample header, past this header and its data.
		at += SampleHeaderSize + bytes;
	}
	return first;
}

int load_patch(_patch *patch)
{
	// loaded is set before loading, so a patch that fails to load is not retried. It stays with no
	// samples.
	patch->loaded = 1;
	patch->first_sample = _WM_load_gus_pat(patch->filename, _WM_fix_release);
	if (patch->first_sample == nullptr)
		return -1;

	if (_WM_auto_amp)
	{
		int32_t lo = 0, hi = 0;
		for (_sample *s = patch->first_sample; s != nullptr; s = s->next)
		{
			// The length is 22.10 by now; shifting out the fraction gives the value count.
			const uint32_t n = s->data_length >> 10;
			for (uint32_t i = 0; i < n; i++)
			{
				lo = std::min<int32_t>(lo, s->data[i]);
				hi = std::max<int32_t>(hi, s->data[i]);
			}
		}
		// A silent patch has no peak to scale to and keeps its setting.
		if (lo != 0 || hi != 0)
		{
			// Scales the larger of the two peaks to full scale. For example, hi = 8192 and lo =
			// -4000 give 33553408 / 8192 = 4095.
			int32_t amp = -lo > hi ? int32_t(-32768 * 1024 / lo) : int32_t(32767 * 1024 / hi);
			if (_WM_auto_amp_with_amp)
				amp = int32_t((int64_t(amp) * patch->amp) >> 10);
			patch->amp = amp;
		}
	}
	if (patch->amp != 1024)
	{
		for (_sample *s = patch->first_sample; s != nullptr; s = s->next)
		{
			const uint32_t n = s->data_length >> 10;
			for (uint32_t i = 0; i < n; i++)
			{
				const int64_t v = int64_t(s->data[i]) * patch->amp / 1024;
				// Each scaled value is clamped to the 16-bit range.
				s->data[i] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
			}
		}
	}

	const int32_t fast = FastRate();
	for (_sample *s = patch->first_sample; s != nullptr; s = s->next)
	{
		// Bit 0x80 of the id marks a percussion patch, as LoadInstrument builds it. Such patches
		// lose loop and envelope unless keep preserves them.
		if (patch->patchid & 0x80)
		{
			if (!(patch->keep & SAMPLE_LOOP))
				s->modes &= uint8_t(~SAMPLE_LOOP);
			if (!(patch->keep & SAMPLE_ENVELOPE))
				s->modes &= uint8_t(~SAMPLE_ENVELOPE);
		}
		// Patch id 47 (bank 0, program 47) without a loop gives stages 3 to 5 the rate and target
		// of stage 2.
		if (patch->patchid == 47 && !(s->modes & SAMPLE_LOOP))
		{
			for (int i = 3; i <= 5; i++)
			{
				s->env_rate[i] = s->env_rate[2];
				s->env_target[i] = s->env_target[2];
			}
		}
		if (patch->remove & SAMPLE_SUSTAIN)
			s->modes &= uint8_t(~SAMPLE_SUSTAIN);
		if (patch->remove & SAMPLE_CLAMPED)
			s->modes &= uint8_t(~SAMPLE_CLAMPED);
		if (patch->keep & SAMPLE_ENVELOPE)
			s->modes |= SAMPLE_ENVELOPE;

		// Envelopes are recomputed after the mode changes above, which overrides SetEnvelope's
		// values. A sample now without an envelope gets full level at the fast rate.
		for (int i = 0; i < 6; i++)
		{
			if (!(s->modes & SAMPLE_ENVELOPE))
			{
				s->env_target[i] = 0x3FFFFF;
				s->env_rate[i] = fast;
				continue;
			}
			if (patch->env[i].set & 0x02)
				s->env_target[i] = int32_t(patch->env[i].level * 255.0f) * 16448;
			if (patch->env[i].set & 0x01)
				s->env_rate[i] = int32_t(4194303000.0 / (double(_WM_SampleRate) * patch->env[i].time));
		}
	}
	return 0;
}
