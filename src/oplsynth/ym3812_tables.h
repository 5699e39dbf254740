#pragma once
// The OPL2 core's tables: the logarithmic waveforms and the table that
// turns a logarithmic attenuation into a linear amplitude, the envelope rate
// rows, and the tremolo and vibrato shapes.

#include <array>
#include <cstdint>

namespace YM3812Tables
{
// 12 levels of 512: even entries positive, odd entries their negation, each
// level half the one before.
constexpr int TL_TAB_LEN = 12 * 2 * 256;
constexpr int SIN_LEN = 1024;
// A waveform entry of TL_TAB_LEN silences the point.
constexpr int SILENT = TL_TAB_LEN;
constexpr int TREMOLO_LEN = 210;
// Rate rows for r = rate base + key-scale rate.
constexpr int RATE_COUNT = 96;
constexpr int ROW_HOLD = 14;
// An attack whose r reaches this jumps to full level at its first step.
constexpr uint32_t ATTACK_FAST = 78;
constexpr int ROW_FAST_ATTACK = 13;

extern const uint8_t eg_inc[15][8];
extern const uint8_t mul_tab[16];
extern const uint32_t sl_tab[16];
extern const uint8_t ksl_tab[8][16];
extern const std::array<uint8_t, RATE_COUNT> eg_rate_shift;
extern const std::array<uint8_t, RATE_COUNT> eg_rate_row;
extern const std::array<uint8_t, TREMOLO_LEN> lfo_am_table;
extern const std::array<std::array<int8_t, 16>, 8> lfo_pm_table;

// Filled by BuildTables, once, before the first chip exists.
extern int tl_tab[TL_TAB_LEN];
extern unsigned int sin_tab[4 * SIN_LEN];

// Builds the amplitude and waveform tables on its first call; later calls
// return at once. Runs on the main thread before any stream exists.
void BuildTables();

// The attack's rate row and shift: fast rates step in one go.
uint8_t AttackShift(uint32_t rate);
uint8_t AttackRow(uint32_t rate);
} // namespace YM3812Tables
