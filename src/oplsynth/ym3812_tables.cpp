// The OPL2 core's tables. The amplitude and waveform tables are computed
// once from their formulas; the others are the chip's constants.

#include "oplsynth/ym3812_tables.h"

#include <array>
#include <cmath>

namespace YM3812Tables
{

const uint8_t eg_inc[15][8] = {
	{0, 1, 0, 1, 0, 1, 0, 1}, // rows 0-3: the four steps of one rate
	{0, 1, 0, 1, 1, 1, 0, 1},
	{0, 1, 1, 1, 0, 1, 1, 1},
	{0, 1, 1, 1, 1, 1, 1, 1},
	{1, 1, 1, 1, 1, 1, 1, 1}, // rows 4-7: rate 13
	{1, 1, 1, 2, 1, 1, 1, 2},
	{1, 2, 1, 2, 1, 2, 1, 2},
	{1, 2, 2, 2, 1, 2, 2, 2},
	{2, 2, 2, 2, 2, 2, 2, 2}, // rows 8-11: rate 14
	{2, 2, 2, 4, 2, 2, 2, 4},
	{2, 4, 2, 4, 2, 4, 2, 4},
	{2, 4, 4, 4, 2, 4, 4, 4},
	{4, 4, 4, 4, 4, 4, 4, 4}, // row 12: rate 15
	{8, 8, 8, 8, 8, 8, 8, 8}, // row 13: the fastest attack
	{0, 0, 0, 0, 0, 0, 0, 0}, // row 14: rate 0, the level holds
};

// Multipliers doubled, so that multiple 0 (one half) stays an integer.
const uint8_t mul_tab[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

const uint32_t sl_tab[16] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 496};

const uint8_t ksl_tab[8][16] = {
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 12, 16, 20, 24, 28, 32},
	{0, 0, 0, 0, 0, 12, 20, 28, 32, 40, 44, 48, 52, 56, 60, 64},
	{0, 0, 0, 20, 32, 44, 52, 60, 64, 72, 76, 80, 84, 88, 92, 96},
	{0, 0, 32, 52, 64, 76, 84, 92, 96, 104, 108, 112, 116, 120, 124, 128},
	{0, 32, 64, 84, 96, 108, 116, 124, 128, 136, 140, 144, 148, 152, 156, 160},
	{0, 64, 96, 116, 128, 140, 148, 156, 160, 168, 172, 176, 180, 184, 188, 192},
	{0, 96, 128, 148, 160, 172, 180, 188, 192, 200, 204, 208, 212, 216, 220, 224},
};

namespace
{
// Rates 0-15 of r are rate 0 (held); each rate 0-12 spans four values of
// r, one shift and the four rows 0-3; rates 13 and 14 step every count with
// their own rows; rate 15 steps by 4.
constexpr std::array<uint8_t, RATE_COUNT> MakeRateShift()
{
	std::array<uint8_t, RATE_COUNT> t{};
	for (int r = 16; r < 68; r++)
		t[r] = uint8_t(12 - (r - 16) / 4);
	return t;
}

constexpr std::array<uint8_t, RATE_COUNT> MakeRateRow()
{
	std::array<uint8_t, RATE_COUNT> t{};
	for (int r = 0; r < RATE_COUNT; r++)
	{
		if (r < 16)
			t[r] = ROW_HOLD;
		else if (r < 68)
			t[r] = uint8_t(r % 4);
		else if (r < 72)
			t[r] = uint8_t(4 + r - 68);
		else if (r < 76)
			t[r] = uint8_t(8 + r - 72);
		else
			t[r] = 12;
	}
	return t;
}

// Seven zeros, a rise through 1-25 four frames each, 26 three times and the
// fall back to 1: 210 steps.
constexpr std::array<uint8_t, TREMOLO_LEN> MakeTremolo()
{
	std::array<uint8_t, TREMOLO_LEN> t{};
	int i = 7;
	for (int v = 1; v <= 25; v++)
		for (int n = 0; n < 4; n++)
			t[i++] = uint8_t(v);
	for (int n = 0; n < 3; n++)
		t[i++] = 26;
	for (int v = 25; v >= 1; v--)
		for (int n = 0; n < 4; n++)
			t[i++] = uint8_t(v);
	return t;
}

// Row k is frequency-number bits 7-9; columns 0-7 the shallow depth, 8-15
// the deep one.
constexpr std::array<std::array<int8_t, 16>, 8> MakeVibrato()
{
	std::array<std::array<int8_t, 16>, 8> t{};
	for (int k = 0; k < 8; k++)
		for (int depth = 0; depth < 2; depth++)
		{
			const int a = depth ? k : k >> 1;
			const int steps[8] = {a, a >> 1, 0, -(a >> 1), -a, -(a >> 1), 0, a >> 1};
			for (int s = 0; s < 8; s++)
				t[k][depth * 8 + s] = int8_t(steps[s]);
		}
	return t;
}

bool TablesBuilt = false;

void BuildAmplitudes()
{
	for (int x = 0; x < 256; x++)
	{
		const int m = int(std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0)));
		const int n = ((m >> 4) + 1) & ~1;
		for (int i = 0; i < 12; i++)
		{
			// Arithmetic shifts: the negative side rounds toward minus infinity.
			tl_tab[2 * x + 512 * i] = n >> i;
			tl_tab[2 * x + 1 + 512 * i] = (-n) >> i;
		}
	}
}

void BuildWaveforms()
{
	const double pi = 3.14159265358979323846;
	for (int i = 0; i < SIN_LEN; i++)
	{
		const double s = std::sin((2 * i + 1) * pi / SIN_LEN);
		const double o = 256.0 * std::log2(1.0 / std::fabs(s));
		int n = int(2.0 * o);
		n = (n >> 1) + (n & 1);
		sin_tab[i] = unsigned(2 * n + (s < 0 ? 1 : 0));
	}
	for (int i = 0; i < SIN_LEN; i++)
	{
		sin_tab[1 * SIN_LEN + i] = (i & 0x200) ? SILENT : sin_tab[i];
		sin_tab[2 * SIN_LEN + i] = sin_tab[i & 0x1FF];
		sin_tab[3 * SIN_LEN + i] = (i & 0x100) ? SILENT : sin_tab[i & 0xFF];
	}
}

} // namespace

extern const std::array<uint8_t, RATE_COUNT> eg_rate_shift = MakeRateShift();
extern const std::array<uint8_t, RATE_COUNT> eg_rate_row = MakeRateRow();
extern const std::array<uint8_t, TREMOLO_LEN> lfo_am_table = MakeTremolo();
extern const std::array<std::array<int8_t, 16>, 8> lfo_pm_table = MakeVibrato();

int tl_tab[TL_TAB_LEN];
unsigned int sin_tab[4 * SIN_LEN];

uint8_t AttackShift(uint32_t rate)
{
	return rate >= ATTACK_FAST ? 0 : eg_rate_shift[rate];
}

uint8_t AttackRow(uint32_t rate)
{
	return rate >= ATTACK_FAST ? ROW_FAST_ATTACK : eg_rate_row[rate];
}

void BuildTables()
{
	if (TablesBuilt)
		return;
	BuildAmplitudes();
	BuildWaveforms();
	TablesBuilt = true;
}

} // namespace YM3812Tables
