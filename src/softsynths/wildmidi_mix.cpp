// The mixer: every sounding note advanced frame by frame with its own
// envelope and summed into 32-bit stereo, by linear or by enhanced
// (high-order polynomial) interpolation.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "softsynths/wildmidi_internal.h"

namespace
{
constexpr int GaussPoints = 35; // taps of the long interpolator
constexpr int GaussHalf = 17;
constexpr int MaxNewtonOrder = 34;

// Built once per process under the interpolation lock; null until then.
double (*gauss_table)[GaussPoints] = nullptr;
double (*newt_coeffs)[MaxNewtonOrder + 1] = nullptr;

void BuildTables()
{
	auto *gauss = static_cast<double(*)[GaussPoints]>(malloc(sizeof(double[1024][GaussPoints])));
	auto *newton = static_cast<double(*)[MaxNewtonOrder + 1]>(
		calloc(MaxNewtonOrder + 1, sizeof(double[MaxNewtonOrder + 1])));
	if (gauss == nullptr || newton == nullptr)
	{
		free(gauss);
		free(newton);
		return;
	}
	newton[0][0] = 1.0;
	for (int r = 1; r <= MaxNewtonOrder; r++)
	{
		newton[r][0] = newton[r - 1][0] / r;
		newton[r][r] = newton[r - 1][r - 1] / r;
		for (int j = 1; j < r; j++)
			newton[r][j] = (newton[r - 1][j - 1] + newton[r - 1][j]) / r;
	}
	newton[1][0] = newton[1][1] = 1.0;
	for (int r = 1; r <= MaxNewtonOrder; r++)
	{
		double sign = (r & 1) ? -1.0 : 1.0;
		for (int j = 0; j <= r; j++, sign = -sign)
			newton[r][j] *= sign;
	}

	const double c = 0.07957747154594767;
	for (int f = 0; f < 1024; f++)
	{
		const double u = f / 1024.0;
		for (int j = 0; j < GaussPoints; j++)
		{
			double w = 1.0;
			for (int k = 0; k < GaussPoints; k++)
			{
				if (k != j)
					w *= std::sin((u + GaussHalf) * c - k * c) / std::sin(j * c - k * c);
			}
			gauss[f][j] = w;
		}
	}
	newt_coeffs = newton;
	gauss_table = gauss;
}

void EnsureTables()
{
	_WM_interp_lock.Enter();
	if (gauss_table == nullptr)
		BuildTables();
	_WM_interp_lock.Leave();
}

inline int LinearValue(const int16_t *d, uint32_t position)
{
	const uint32_t i = position >> 10;
	const int x = int(position & 1023);
	return d[i] + (d[i + 1] - d[i]) * x / 1024;
}

// Ends the note (its value for this frame has counted): its successor, if
// any, takes its place in the list. Returns the node now at *link.
_note *EndNote(_note **link, _note *nte)
{
	nte->active = 0;
	nte->listed = 0;
	_note *replay = nte->replay;
	nte->replay = nullptr;
	if (replay != nullptr)
	{
		replay->active = 1;
		replay->listed = 1;
		replay->next = nte->next;
		*link = replay;
	}
	else
		*link = nte->next;
	nte->next = nullptr;
	return *link;
}

// Advances the note's envelope; false when the note ends.
bool StepEnvelope(_note *nte)
{
	if (nte->env_inc == 0)
		return true;
	nte->env_level += nte->env_inc;
	const int32_t target = nte->sample->env_target[nte->env];
	const bool reached = nte->env_inc > 0 ? nte->env_level >= target : nte->env_level <= target;
	if (!reached)
		return true;
	nte->env_level = target;
	switch (nte->env)
	{
	case 0:
		if (!(nte->modes & SAMPLE_ENVELOPE))
		{
			nte->env_inc = 0;
			return true;
		}
		break;
	case 2:
		if (nte->modes & SAMPLE_SUSTAIN)
		{
			nte->env_inc = 0;
			return true;
		}
		if (nte->modes & SAMPLE_CLAMPED)
		{
			nte->env = 5;
			const int32_t rate = nte->sample->env_rate[5];
			nte->env_inc = nte->sample->env_target[5] < nte->env_level ? -rate : rate;
			return true;
		}
		break;
	case 5:
		if (nte->env_level == 0)
			return false;
		nte->modes &= uint8_t(~SAMPLE_LOOP);
		nte->env_inc = 0;
		return true;
	case 6:
		return false;
	default:
		break;
	}
	if (nte->is_off)
	{
		const uint8_t stage = nte->env;
		_WM_do_note_off_extra(nte);
		// The deferred release chose its stage; only a held or
		// unenveloped note goes on to the next.
		if (nte->env != stage || nte->env_inc == 0)
			return true;
	}
	nte->env++;
	const int32_t rate = nte->sample->env_rate[nte->env];
	nte->env_inc = nte->sample->env_target[nte->env] < nte->env_level ? -rate : rate;
	return true;
}

// Advances the note's position; false when a one-shot note runs out.
inline bool StepPosition(_note *nte)
{
	// Summed in 64 bits: a high note near the end of the longest sample
	// would pass 2^32 and wrap back into the data.
	const _sample *s = nte->sample;
	const uint64_t pos = uint64_t(nte->sample_pos) + nte->sample_inc;
	if (nte->modes & SAMPLE_LOOP)
	{
		nte->sample_pos = pos >= s->loop_end ? uint32_t(s->loop_start + (pos - s->loop_start) % s->loop_size)
											 : uint32_t(pos);
		return true;
	}
	nte->sample_pos = uint32_t(pos);
	return pos < s->data_length;
}

inline int32_t Low32(int64_t v)
{
	return int32_t(uint32_t(uint64_t(v)));
}
} // namespace

int _WM_EnhancedValue(const int16_t *d, uint32_t samples, uint32_t position)
{
	const int64_t i = position >> 10;
	const int64_t n = std::min<int64_t>(2 * i + 1, 2 * (int64_t(samples) - i - 1) - 1);
	if (n < 0 || n == 1)
		return LinearValue(d, position);
	if (n > MaxNewtonOrder)
	{
		const double *g = gauss_table[position & 1023];
		double y = 0.0;
		const int16_t *p = d + i - GaussHalf;
		for (int j = 0; j < GaussPoints; j++)
			y += p[j] * g[j];
		return int(y);
	}
	const double x = (position & 1023) / 1024.0;
	const int64_t t = n / 2;
	const int16_t *base = d + i - t;
	double y = 0.0;
	for (int64_t r = n; r >= 1; r--)
	{
		double sum = 0.0;
		for (int64_t k = 0; k <= r; k++)
			sum += base[k] * newt_coeffs[r][k];
		y = (y + sum) * (double(t) + x - double(r - 1));
	}
	return int(y + base[0]);
}

void _WM_free_gauss()
{
	_WM_interp_lock.Enter();
	free(gauss_table);
	free(newt_coeffs);
	gauss_table = nullptr;
	newt_coeffs = nullptr;
	_WM_interp_lock.Leave();
}

#ifdef THYRREL_TEST_HOOKS
bool _WM_gauss_built()
{
	return gauss_table != nullptr;
}
#endif

void WM_Mix(_mdi *mdi, int32_t *buffer, uint32_t frames)
{
	const bool enhanced = (mdi->options & WM_MO_ENHANCED_RESAMPLING) != 0;
	if (enhanced)
		EnsureTables();
	const bool gauss = enhanced && gauss_table != nullptr;

	for (uint32_t f = 0; f < frames; f++)
	{
		int64_t left = 0, right = 0;
		_note **link = &mdi->note;
		_note *nte = *link;
		while (nte != nullptr)
		{
			const _sample *s = nte->sample;
			const int value = gauss ? _WM_EnhancedValue(s->data, s->data_length >> 10, nte->sample_pos)
									: LinearValue(s->data, nte->sample_pos);
			const int64_t scaled = int64_t(value) * (nte->env_level >> 12) / 1024;
			left += scaled * nte->left_mix_volume / 1024;
			right += scaled * nte->right_mix_volume / 1024;

			bool alive = StepPosition(nte);
			if (alive)
				alive = StepEnvelope(nte);
			if (!alive)
			{
				nte = EndNote(link, nte);
				continue;
			}
			link = &nte->next;
			nte = *link;
		}
		buffer[2 * f] = Low32(left);
		buffer[2 * f + 1] = Low32(right);
	}
	mdi->samples_mixed += frames;
}
