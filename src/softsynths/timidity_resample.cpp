// Resampling of the sample synthesizer's voices: reading a sample at the
// voice's pitch through its loops with vibrato, and the one-time conversion
// of fixed-pitch samples to the output rate.

#include <cmath>
#include <cstdlib>

#include "core/numconv.h"
#include "softsynths/timidity.h"

namespace Timidity
{
namespace
{
constexpr int64_t ONE = int64_t(1) << FRACTION_BITS;
constexpr int64_t FRACTION_MASK = ONE - 1;

// Linear between the two values around a 20.12 position; every position
// read lies below the data length, so the second value is at most the
// guard sample.
inline float interpolate(const float *src, int64_t ofs)
{
	const float *p = src + (ofs >> FRACTION_BITS);
	return p[0] + (p[1] - p[0]) * (float(ofs & FRACTION_MASK) * (1.f / ONE));
}

// A bidirectional loop unfolded is a forward loop of twice its length:
// fold any position into the loop, the direction following from the half
// it lands in. At most one reflection is ever needed for an increment
// shorter than the loop; longer ones land where repeated reflections would.
void fold_bidir(int64_t &ofs, int64_t &incr, int64_t ls, int64_t le)
{
	const int64_t length = le - ls;
	int64_t p = incr > 0 ? ofs - ls : 2 * length - (ofs - ls);
	p %= 2 * length;
	if (p < 0)
		p += 2 * length;
	const int64_t step = incr < 0 ? -incr : incr;
	if (p < length)
	{
		ofs = ls + p;
		incr = step;
	}
	else
	{
		ofs = ls + 2 * length - p;
		incr = -step;
	}
}

// The next vibrato increment magnitude. The wave is symmetric, so its 64
// phases share 32 cached increments.
int vibrato_step(Renderer *song, Voice *v)
{
	if (++v->vibrato_phase > 63)
		v->vibrato_phase = 0;
	const int phase = v->vibrato_phase;
	const int slot = phase < 16 ? 15 - phase : phase >= 48 ? 79 - phase : phase - 16;
	if (v->vibrato_sample_increment[slot] != 0)
		return v->vibrato_sample_increment[slot];

	double depth = v->sample->vibrato_depth * 128.0;
	if (v->vibrato_sweep != 0)
	{
		const int64_t position = int64_t(v->vibrato_sweep_position) + v->vibrato_sweep;
		if (position >= (1 << 16))
		{
			v->vibrato_sweep = 0;
			v->vibrato_sweep_position = 1 << 16;
		}
		else
		{
			v->vibrato_sweep_position = int(position);
			depth *= position / 65536.0;
		}
	}
	const Sample *sp = v->sample;
	const double ratio = double(sp->sample_rate) * v->frequency / (double(song->rate) * sp->root_freq) * ONE;
	const int increment = limit_increment(ratio * exp2(depth * sin(phase * 2.0 * M_PI / 65536.0) / 98304.0));
	if (v->vibrato_sweep == 0)
		v->vibrato_sample_increment[slot] = increment;
	return increment;
}

float *resample_pre_resampled(Voice *v, int *countptr)
{
	const Sample *sp = v->sample;
	const int64_t ofs = v->sample_offset >> FRACTION_BITS;
	int64_t avail = (int64_t(sp->data_length) >> FRACTION_BITS) - ofs;
	if (avail < 0)
		avail = 0;
	if (*countptr < avail)
	{
		v->sample_offset = int32_t((ofs + *countptr) << FRACTION_BITS);
	}
	else
	{
		v->status = VOICE_FREE;
		*countptr = int(avail);
	}
	return sp->data + ofs;
}
} // namespace

int32_t limit_increment(double value)
{
	// A zero step would never reach the end of the sample, and one beyond
	// 32 bits would wrap to the other direction.
	const double magnitude = std::fabs(value);
	const double limited = !(magnitude >= 1) ? 1 : magnitude > 2147483647.0 ? 2147483647.0 : magnitude;
	const int32_t truncated = TruncToInt32(limited);
	return value < 0 ? -truncated : truncated;
}

float *resample_voice(Renderer *song, Voice *v, int *countptr)
{
	Sample *sp = v->sample;
	if (sp->sample_rate == 0)
		return resample_pre_resampled(v, countptr);

	if ((v->status & VOICE_LPE) && int64_t(sp->loop_end) - sp->loop_start <= ONE)
		v->status &= ~VOICE_LPE;
	const bool loop = (v->status & VOICE_LPE) != 0;
	const bool bidir = loop && (sp->modes & PATCH_BIDIR);
	const bool vibrato = v->vibrato_control_ratio != 0;
	const float *src = sp->data;
	const int64_t length = sp->data_length;
	const int64_t ls = sp->loop_start;
	const int64_t le = loop ? sp->loop_end : length;
	int64_t ofs = v->sample_offset;
	int64_t incr = v->sample_increment;
	if (!bidir && incr < 0)
		incr = -incr;
	if (incr == 0)
		incr = 1;

	float *dest = song->resample_buffer;
	const int count = *countptr;
	int done = 0;
	while (done < count)
	{
		if (vibrato && v->vibrato_control_counter <= 0)
		{
			v->vibrato_control_counter = v->vibrato_control_ratio;
			const int magnitude = vibrato_step(song, v);
			incr = incr < 0 ? -magnitude : magnitude;
		}
		int64_t room = count - done;
		if (vibrato && room > v->vibrato_control_counter)
			room = v->vibrato_control_counter;

		int64_t n;
		if (!loop)
		{
			if (ofs >= le)
				break;
			n = (le - 1 - ofs) / incr + 1;
		}
		else if (!bidir)
		{
			if (ofs >= le)
				ofs = ls + (ofs - ls) % (le - ls);
			n = (le - 1 - ofs) / incr + 1;
		}
		else if (incr > 0 && ofs < ls)
		{
			// The part before the loop plays once.
			n = (ls - 1 - ofs) / incr + 1;
		}
		else
		{
			fold_bidir(ofs, incr, ls, le);
			if (incr > 0)
			{
				n = (le - 1 - ofs) / incr + 1;
			}
			else if (ofs >= length)
			{
				// The turning point on the last value: nothing lies after
				// it to interpolate toward.
				dest[done++] = src[length >> FRACTION_BITS];
				ofs += incr;
				if (vibrato)
					v->vibrato_control_counter--;
				continue;
			}
			else
			{
				n = (ofs - ls - 1) / -incr + 1;
			}
		}
		if (n > room)
			n = room;
		for (int64_t k = 0; k < n; k++)
		{
			dest[done++] = interpolate(src, ofs);
			ofs += incr;
		}
		if (vibrato)
			v->vibrato_control_counter -= int(n);
	}

	if (!loop)
	{
		if (ofs >= le)
		{
			if (ofs > le || done < count)
			{
				// The last value lands exactly on the end: it still plays.
				if (ofs == le)
					dest[done++] = src[le >> FRACTION_BITS];
				v->status = VOICE_FREE;
			}
			ofs = le;
		}
		*countptr = done;
	}
	else if (!bidir)
	{
		if (ofs >= le)
			ofs = ls + (ofs - ls) % (le - ls);
	}
	else if (!(incr > 0 && ofs < ls))
	{
		fold_bidir(ofs, incr, ls, le);
	}
	v->sample_offset = int32_t(ofs);
	v->sample_increment = int32_t(incr);
	return song->resample_buffer;
}

void pre_resample(Renderer *song, Sample *sp)
{
	const double a = double(sp->sample_rate) * note_to_freq(sp->scale_note) / (double(sp->root_freq) * song->rate);
	// Not a positive number (NaN included): the sample plays through the
	// normal resampler.
	if (!(a > 0))
		return;
	const int32_t newlen = TruncToInt32(sp->data_length / a);
	if (newlen < 0)
		return;
	const int32_t count = newlen >> FRACTION_BITS;
	// The interpolation below needs a first and a last value.
	if (count < 2)
		return;
	const int32_t incr = (sp->data_length - (1 << FRACTION_BITS)) / count;
	const float *src = sp->data;
	float *newdata = static_cast<float *>(safe_malloc((size_t(count) + 1) * sizeof(float)));
	float *dest = newdata;

	*dest++ = src[0];
	int32_t ofs = incr;
	for (int32_t i = 1; i < count - 1; i++)
	{
		const int32_t k = ofs >> FRACTION_BITS;
		const double x = (ofs & ((1 << FRACTION_BITS) - 1)) / double(1 << FRACTION_BITS);
		const double v1 = k > 0 ? src[k - 1] : src[0];
		const double v2 = src[k];
		const double v3 = src[k + 1];
		const double v4 = src[k + 2];
		// Four-point cubic; exact on straight lines.
		*dest++ = float(v2 + x / 6.0 *
			(-2 * v1 - 3 * v2 + 6 * v3 - v4 +
			 x * (3 * (v1 - 2 * v2 + v3) + x * (-v1 + 3 * (v2 - v3) + v4))));
		ofs += incr;
	}
	const int32_t k = ofs >> FRACTION_BITS;
	const double x = (ofs & ((1 << FRACTION_BITS) - 1)) / double(1 << FRACTION_BITS);
	*dest++ = float(src[k] + (src[k + 1] - src[k]) * x);
	newdata[count] = newdata[count - 1];

	sp->data_length = newlen;
	sp->loop_start = TruncToInt32(sp->loop_start / a);
	sp->loop_end = TruncToInt32(sp->loop_end / a);
	free(sp->data);
	sp->data = newdata;
	sp->sample_rate = 0;
}
} // namespace Timidity
