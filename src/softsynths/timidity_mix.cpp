// Mixing of the sample synthesizer's voices into the output block, and the
// pan law of their gains.

#include <algorithm>
#include <cmath>

#include "softsynths/timidity.h"

namespace Timidity
{
void Renderer::compute_pan(double pan, int, float &left_offset, float &right_offset)
{
	// Equal power: left² + right² = 1 across the field.
	if (pan <= 0)
	{
		left_offset = 1;
		right_offset = 0;
	}
	else if (pan >= 127 / 128.0)
	{
		left_offset = 0;
		right_offset = 1;
	}
	else
	{
		left_offset = float(sqrt(1 - pan));
		right_offset = float(sqrt(pan));
	}
}

namespace
{
// A gain not above 0 leaves its channel alone.
void mix_run(float *out, const float *sp, int count, float left, float right)
{
	if (left > 0 && right > 0)
	{
		for (int i = 0; i < count; i++)
		{
			out[2 * i] += left * sp[i];
			out[2 * i + 1] += right * sp[i];
		}
	}
	else if (left > 0)
	{
		for (int i = 0; i < count; i++)
			out[2 * i] += left * sp[i];
	}
	else if (right > 0)
	{
		for (int i = 0; i < count; i++)
			out[2 * i + 1] += right * sp[i];
	}
}

// A counter of 32 bits, as the envelope's timing reads it; it wraps after
// half a day of one note.
void add_samples_played(Voice *v, int count)
{
	v->sample_count = int(uint32_t(v->sample_count) + uint32_t(count));
}

// A voice cut off in mid-wave would click: it fades to nothing over at
// most 20 values instead.
void ramp_out(Renderer *song, float *out, Voice *v, int count)
{
	int n = std::min(count, 20);
	const float *sp = resample_voice(song, v, &n);
	const int steps = n > 0 ? n : 1;
	float left = v->left_mix, right = v->right_mix;
	const float left_step = left / steps, right_step = right / steps;
	for (int i = 0; i < n; i++)
	{
		left -= left_step;
		right -= right_step;
		if (left > 0)
			out[2 * i] += left * sp[i];
		if (right > 0)
			out[2 * i + 1] += right * sp[i];
		if (left < 0 && right < 0)
			break;
	}
	v->status = VOICE_FREE;
}
} // namespace

void mix_voice(Renderer *song, float *buf, Voice *v, int c)
{
	if (c < 0)
		return;
	if (v->status & VOICE_STOPPING)
	{
		ramp_out(song, buf, v, c);
		return;
	}
	int count = c;
	const float *sp = resample_voice(song, v, &count);
	if (!v->eg1.updating() && v->tremolo_phase_increment == 0)
	{
		mix_run(buf, sp, count, v->left_mix, v->right_mix);
	}
	else
	{
		// Gains change only at control ticks. The samples played count up
		// run by run, so that an envelope's delay and hold end at the tick
		// they are due whatever the block size.
		int done = 0;
		while (done < count)
		{
			if (v->control_counter <= 0)
			{
				v->control_counter = song->control_ratio;
				if (update_voice_controls(song, v))
					break; // the envelope ended the voice
			}
			const int run = std::min(count - done, v->control_counter);
			mix_run(buf + 2 * done, sp + done, run, v->left_mix, v->right_mix);
			done += run;
			v->control_counter -= run;
			add_samples_played(v, run);
		}
		add_samples_played(v, count - done);
		return;
	}
	add_samples_played(v, count);
}
} // namespace Timidity
