#pragma once
// The room reverb of the second built-in synthesizer: two loudspeakers and a
// listener in a rectangular room, eight wall reflections delayed by their
// extra path and coloured in six octave bands. Integer arithmetic only
// while running, so a song renders the same on every machine.

#include <cstdint>

struct _rvb
{
	// [point][band]: the last two inputs and the last two outputs of each
	// side's filters.
	int32_t l_buf_flt_in[8][6][2];
	int32_t l_buf_flt_out[8][6][2];
	int32_t r_buf_flt_in[8][6][2];
	int32_t r_buf_flt_out[8][6][2];
	// [point][band][b0, b1, b2, a1, a2], scaled by 1024.
	int32_t coeff[8][6][5];
	int32_t *l_buf; // line A, l_buf_size values
	int32_t l_buf_size;
	int32_t l_out; // read index of line A
	int32_t *r_buf; // line B
	int32_t r_buf_size;
	int32_t r_out;
	// Write indices of each line: left input, right input and feedback.
	int32_t a_left[4];
	int32_t a_right[4];
	int32_t a_feedback[4];
	int32_t b_left[4];
	int32_t b_right[4];
	int32_t b_feedback[4];
};

_rvb *_WM_init_reverb(int rate, float room_x, float room_y, float listen_x, float listen_y);
void _WM_reset_reverb(_rvb *rvb);
void _WM_free_reverb(_rvb *rvb);
// count 32-bit values: count / 2 interleaved stereo frames, in place.
void _WM_do_reverb(_rvb *rvb, int32_t *buffer, int count);

// The geometry the delays come from, in metres: extra path lengths of each
// reflection point from the left (dL) and the right (dR) loudspeaker, the
// listener's round trip to it (dM), and the direct distances.
struct WM_ReverbGeometry
{
	double dL[8], dR[8], dM[8];
	double em, fm;
};
WM_ReverbGeometry _WM_reverb_geometry(float room_x, float room_y, float listen_x, float listen_y);
// Samples of delay per metre of path at the output rate.
double _WM_reverb_samples_per_metre(int rate);
