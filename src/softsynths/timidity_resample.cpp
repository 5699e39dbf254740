// Resampling of the sample synthesizer's voices: the one-time conversion of
// fixed-pitch samples to the output rate.

#include <cmath>
#include <cstdlib>

#include "core/numconv.h"
#include "softsynths/timidity.h"

namespace Timidity
{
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
