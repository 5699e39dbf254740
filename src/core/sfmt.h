#pragma once
// The SIMD-oriented Fast Mersenne Twister with the published parameter set
// for the Mersenne exponent 607 (SFMT-607), in plain 32-bit arithmetic. The
// state is five 128-bit blocks, each four 32-bit words with the lowest word
// first; a 64-bit output is two neighbouring words, the first in the low
// half. FRandom (m_random.h) carries the state and hands out the words.

#include <cstdint>

namespace SFMT
{

constexpr int MEXP = 607;
constexpr int N = MEXP / 128 + 1;  // 128-bit blocks of the state
constexpr int N32 = N * 4;         // 32-bit words of the state
constexpr int N64 = N * 2;         // 64-bit words of the state

constexpr int POS1 = 2;
constexpr int SL1 = 15;
constexpr int SL2 = 3;  // bytes
constexpr int SR1 = 13;
constexpr int SR2 = 3;  // bytes
constexpr uint32_t MSK1 = 0xfdff37ffu;
constexpr uint32_t MSK2 = 0xef7f3f7du;
constexpr uint32_t MSK3 = 0xff777b7du;
constexpr uint32_t MSK4 = 0x7ff7fb2fu;
constexpr uint32_t PARITY1 = 0x00000001u;
constexpr uint32_t PARITY2 = 0x00000000u;
constexpr uint32_t PARITY3 = 0x00000000u;
constexpr uint32_t PARITY4 = 0x5986f054u;

struct w128_t
{
	uint32_t u[4];
};

// Regenerates the whole state in place.
void GenRandAll(w128_t (&state)[N]);
// Fills size blocks (size >= N) of a caller's array of 32- or 64-bit words
// from the state and leaves the state holding the last N blocks written, as
// if the generator had run that far.
void GenRandArray(w128_t (&state)[N], void *array, int size);
// The published initialisations; both end with the period certification.
void InitGenRand(w128_t (&state)[N], uint32_t seed);
void InitByArray(w128_t (&state)[N], const uint32_t *init_key, int key_length);
// Flips bit 0 of word 0 when the parity of the state words masked with the
// parity words is even, which keeps the generator on its full period.
void PeriodCertification(w128_t (&state)[N]);

} // namespace SFMT
