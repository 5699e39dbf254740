// The room reverb. The coefficients and delays are worked out in floating
// point once; the running filters and lines are integer.

#include "softsynths/wildmidi_reverb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
const double BandFrequency[6] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0};
// Absorption in dB per metre of path for each band, multiplied by the path length dM.
const double AirAbsorption[6] = {-0.00044, -0.00131, -0.002728, -0.004665, -0.009887, -0.029665};
// Points 0, 3, 4 and 7 stand on the short walls, 1, 2, 5 and 6 on the long.
const double WallShort[6] = {-1.839, -6.205, -8.891, -12.059, -15.935, -20.942};
// Wall losses in dB per band. They are added to the air loss to give each filter's gain.
const double WallLong[6] = {-0.131, -6.205, -12.059, -20.933, -20.933, -15.944};

struct Point
{
	double x, y;
};

double Distance(Point a, Point b)
{
	return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

int32_t Round(double v)
{
	return int32_t(std::lround(v));
}

// Products in 64 bits, kept as the low 32 bits the filters store.
inline int32_t Low32(int64_t v)
{
	return int32_t(uint32_t(uint64_t(v)));
}

// Builds one peaking biquad per reflection point and band, with gain A = 10^(dB / 40), a
// two-octave bandwidth and coefficients scaled by 1024. c[3] repeats c[1] because the forward and
// feedback terms share -2cos(w).
void SetCoefficients(_rvb *rvb, int rate, const WM_ReverbGeometry &geo)
{
	for (int k = 0; k < 8; k++)
	{
		const bool shortWall = k == 0 || k == 3 || k == 4 || k == 7;
		for (int j = 0; j < 6; j++)
		{
			const double w = 2.0 * M_PI * BandFrequency[j] / rate;
			const double alpha = std::sin(w) * std::sinh(std::log(2.0) * w / std::sin(w));
			const double wall = shortWall ? WallShort[j] : WallLong[j];
			const double g = std::pow(10.0, (geo.dM[k] * AirAbsorption[j] + wall) / 40.0);
			const double n = 1.0 / (1.0 + alpha / g);
			int32_t *c = rvb->coeff[k][j];
			c[0] = Round(1024.0 * (1.0 + alpha * g) * n);
			c[1] = Round(-2048.0 * std::cos(w) * n);
			c[2] = Round(1024.0 * (1.0 - alpha * g) * n);
			c[3] = c[1];
			c[4] = Round(1024.0 * (1.0 - alpha / g) * n);
		}
	}
}

// Moves four write heads on by one, wrapping at the line length.
inline void Advance(int32_t *indices, int32_t size)
{
	for (int i = 0; i < 4; i++)
		if (++indices[i] >= size)
			indices[i] = 0;
}

// One side's 48 filters, all fed the same input; returns the sum of their
// outputs / 8192.
inline int32_t RunFilters(const int32_t (*coeff)[6][5], int32_t (*in)[6][2], int32_t (*out)[6][2], int32_t x)
{
	int32_t sum = 0;
	for (int k = 0; k < 8; k++)
	{
		for (int j = 0; j < 6; j++)
		{
			const int32_t *c = coeff[k][j];
			const int64_t y = int64_t(c[0]) * x + int64_t(c[1]) * in[k][j][0] + int64_t(c[2]) * in[k][j][1] -
							  int64_t(c[3]) * out[k][j][0] - int64_t(c[4]) * out[k][j][1];
			const int32_t y32 = Low32(y);
			in[k][j][1] = in[k][j][0];
			in[k][j][0] = x;
			out[k][j][1] = out[k][j][0];
			out[k][j][0] = y32 / 1024;
			sum = Low32(int64_t(sum) + y32 / 8192);
		}
	}
	return sum;
}
} // namespace

// At 44100 Hz this gives about 129.6 samples per metre.
double _WM_reverb_samples_per_metre(int rate)
{
	return rate * 0.0029386699579770194;
}

// Places two sources at a quarter and three quarters of the width, one tenth into the length, and
// eight reflection points at the thirds of the walls. dL and dR are the extra path via each point
// compared with the direct path, and dM is twice the distance from the point to the listener.
WM_ReverbGeometry _WM_reverb_geometry(float room_x, float room_y, float listen_x, float listen_y)
{
	const double W = room_x, L = room_y;
	const Point E{W / 4.0, L / 10.0}, F{W * 3.0 / 4.0, L / 10.0}, M{listen_x, listen_y};
	const Point P[8] = {{W / 3.0, 0.0}, {0.0, L / 3.0}, {0.0, L * 2.0 / 3.0}, {W / 3.0, L},
		{W * 2.0 / 3.0, L}, {W, L * 2.0 / 3.0}, {W, L / 3.0}, {W * 2.0 / 3.0, 0.0}};
	WM_ReverbGeometry geo{};
	geo.em = Distance(E, M);
	geo.fm = Distance(F, M);
	for (int k = 0; k < 8; k++)
	{
		const double pm = Distance(P[k], M);
		geo.dL[k] = Distance(E, P[k]) + pm - geo.em;
		geo.dR[k] = Distance(F, P[k]) + pm - geo.fm;
		geo.dM[k] = 2.0 * pm;
	}
	return geo;
}

// Line A carries points 0..3 and line B carries points 4..7. Each write head starts at its delay
// while the read head starts at 0, so a value is read that many frames after it is written.
_rvb *_WM_init_reverb(int rate, float room_x, float room_y, float listen_x, float listen_y)
{
	const WM_ReverbGeometry geo = _WM_reverb_geometry(room_x, room_y, listen_x, listen_y);
	const double spm = _WM_reverb_samples_per_metre(rate);

	auto *rvb = static_cast<_rvb *>(calloc(1, sizeof(_rvb)));
	if (rvb == nullptr)
		return nullptr;

	double longestA = geo.em, longestB = geo.fm;
	for (int k = 0; k < 4; k++)
	{
		longestA = std::fmax(longestA, std::fmax(geo.dL[k], std::fmax(geo.dR[k], geo.dM[k])));
		longestB = std::fmax(longestB, std::fmax(geo.dL[k + 4], std::fmax(geo.dR[k + 4], geo.dM[k + 4])));
	}
	// Each line holds one value more than its longest delay, so that a
	// write at that delay never lands on the slot being read.
	rvb->l_buf_size = Round(spm * longestA) + 1;
	rvb->r_buf_size = Round(spm * longestB) + 1;
	rvb->l_buf = static_cast<int32_t *>(calloc(size_t(rvb->l_buf_size), sizeof(int32_t)));
	rvb->r_buf = static_cast<int32_t *>(calloc(size_t(rvb->r_buf_size), sizeof(int32_t)));
	if (rvb->l_buf == nullptr || rvb->r_buf == nullptr)
	{
		_WM_free_reverb(rvb);
		return nullptr;
	}
	for (int k = 0; k < 4; k++)
	{
		rvb->a_left[k] = Round(spm * geo.dL[k]);
		rvb->a_right[k] = Round(spm * geo.dR[k]);
		rvb->a_feedback[k] = Round(spm * geo.dM[k]);
		rvb->b_left[k] = Round(spm * geo.dL[k + 4]);
		rvb->b_right[k] = Round(spm * geo.dR[k + 4]);
		rvb->b_feedback[k] = Round(spm * geo.dM[k + 4]);
	}
	SetCoefficients(rvb, rate, geo);
	return rvb;
}

// Clears the lines and filter histories but keeps the heads, delays and coefficients.
void _WM_reset_reverb(_rvb *rvb)
{
	if (rvb == nullptr)
		return;
	memset(rvb->l_buf, 0, sizeof(int32_t) * size_t(rvb->l_buf_size));
	memset(rvb->r_buf, 0, sizeof(int32_t) * size_t(rvb->r_buf_size));
	memset(rvb->l_buf_flt_in, 0, sizeof(rvb->l_buf_flt_in));
	memset(rvb->l_buf_flt_out, 0, sizeof(rvb->l_buf_flt_out));
	memset(rvb->r_buf_flt_in, 0, sizeof(rvb->r_buf_flt_in));
	memset(rvb->r_buf_flt_out, 0, sizeof(rvb->r_buf_flt_out));
}

void _WM_free_reverb(_rvb *rvb)
{
	if (rvb == nullptr)
		return;
	free(rvb->l_buf);
	free(rvb->r_buf);
	free(rvb);
}

// count counts int32 values, not frames, and an odd trailing value is left untouched.
void _WM_do_reverb(_rvb *rvb, int32_t *buffer, int count)
{
	for (int i = 0; i + 1 < count; i += 2)
	{
		int32_t l = buffer[i];
		int32_t r = buffer[i + 1];

		// Input enters the lines at 1/64 of its level.
		const int32_t vl = l / 64, vr = r / 64;
		for (int k = 0; k < 4; k++)
		{
			rvb->l_buf[rvb->a_left[k]] += vl;
			rvb->r_buf[rvb->b_left[k]] += vl;
			rvb->l_buf[rvb->a_right[k]] += vr;
			rvb->r_buf[rvb->b_right[k]] += vr;
		}
		Advance(rvb->a_left, rvb->l_buf_size);
		Advance(rvb->b_left, rvb->r_buf_size);
		Advance(rvb->a_right, rvb->l_buf_size);
		Advance(rvb->b_right, rvb->r_buf_size);

		const int32_t a = rvb->l_buf[rvb->l_out];
		// The slot is zeroed after reading so that later writes can accumulate into it again as
		// the line wraps around.
		rvb->l_buf[rvb->l_out] = 0;
		if (++rvb->l_out >= rvb->l_buf_size)
			rvb->l_out = 0;
		const int32_t b = rvb->r_buf[rvb->r_out];
		rvb->r_buf[rvb->r_out] = 0;
		if (++rvb->r_out >= rvb->r_buf_size)
			rvb->r_out = 0;

		// The filtered reflections are added to the dry signal, wrapping in 32 bits.
		l = Low32(int64_t(l) + RunFilters(rvb->coeff, rvb->l_buf_flt_in, rvb->l_buf_flt_out, a));
		r = Low32(int64_t(r) + RunFilters(rvb->coeff, rvb->r_buf_flt_in, rvb->r_buf_flt_out, b));

		for (int k = 0; k < 4; k++)
		{
			// Cross feedback: the right output feeds line A and the left output feeds line B.
			rvb->l_buf[rvb->a_feedback[k]] += r / 64;
			rvb->r_buf[rvb->b_feedback[k]] += l / 64;
		}
		Advance(rvb->a_feedback, rvb->l_buf_size);
		Advance(rvb->b_feedback, rvb->r_buf_size);

		buffer[i] = l;
		buffer[i + 1] = r;
	}
}
