// SFMT-607: the recursion and the published initialisations.

#include "core/sfmt.h"

#include <cstring>

namespace SFMT
{

namespace
{

// The 128-bit shifts move whole bytes across the four words, lowest word
// first, as the vector instructions of the reference do.
inline w128_t RShift128(const w128_t &in, int shift)
{
	uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
	uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
	uint64_t oh = th >> (shift * 8);
	uint64_t ol = (tl >> (shift * 8)) | (th << (64 - shift * 8));
	return w128_t{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

inline w128_t LShift128(const w128_t &in, int shift)
{
	uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
	uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
	uint64_t oh = (th << (shift * 8)) | (tl >> (64 - shift * 8));
	uint64_t ol = tl << (shift * 8);
	return w128_t{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

inline w128_t DoRecursion(const w128_t &a, const w128_t &b, const w128_t &c, const w128_t &d)
{
	w128_t x = LShift128(a, SL2);
	w128_t y = RShift128(c, SR2);
	return w128_t{{
	    a.u[0] ^ x.u[0] ^ ((b.u[0] >> SR1) & MSK1) ^ y.u[0] ^ (d.u[0] << SL1),
	    a.u[1] ^ x.u[1] ^ ((b.u[1] >> SR1) & MSK2) ^ y.u[1] ^ (d.u[1] << SL1),
	    a.u[2] ^ x.u[2] ^ ((b.u[2] >> SR1) & MSK3) ^ y.u[2] ^ (d.u[2] << SL1),
	    a.u[3] ^ x.u[3] ^ ((b.u[3] >> SR1) & MSK4) ^ y.u[3] ^ (d.u[3] << SL1),
	}};
}

// A caller's array of 32- or 64-bit words seen as blocks. Copied in and out
// by bytes, so that neither element type is read through the other; on a
// little-endian machine a 64-bit word is its two 32-bit words, low first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "64-bit outputs are two 32-bit words, low first");

struct FBlockArray
{
	unsigned char *Bytes;

	w128_t Load(int i) const
	{
		w128_t block;
		memcpy(&block, Bytes + sizeof(w128_t) * i, sizeof(w128_t));
		return block;
	}
	void Store(int i, const w128_t &block) const { memcpy(Bytes + sizeof(w128_t) * i, &block, sizeof(w128_t)); }
};

inline uint32_t &Word(w128_t (&state)[N], int i)
{
	return state[i / 4].u[i % 4];
}

inline uint32_t Func1(uint32_t x)
{
	return (x ^ (x >> 27)) * 1664525u;
}

inline uint32_t Func2(uint32_t x)
{
	return (x ^ (x >> 27)) * 1566083941u;
}

} // namespace

// Written out for the five blocks: no loop over a variable size.
void GenRandAll(w128_t (&s)[N])
{
	static_assert(N == 5 && POS1 == 2, "the unrolled recursion is that of SFMT-607");
	s[0] = DoRecursion(s[0], s[2], s[3], s[4]);
	s[1] = DoRecursion(s[1], s[3], s[4], s[0]);
	s[2] = DoRecursion(s[2], s[4], s[0], s[1]);
	s[3] = DoRecursion(s[3], s[0], s[1], s[2]);
	s[4] = DoRecursion(s[4], s[1], s[2], s[3]);
}

// Each block of the array is written once, so the two previous blocks are
// carried as values.
void GenRandArray(w128_t (&state)[N], void *array, int size)
{
	const FBlockArray out{static_cast<unsigned char *>(array)};
	w128_t r1 = state[N - 2];
	w128_t r2 = state[N - 1];
	int i = 0;
	for (; i < N - POS1; i++)
	{
		w128_t v = DoRecursion(state[i], state[i + POS1], r1, r2);
		out.Store(i, v);
		r1 = r2;
		r2 = v;
	}
	for (; i < N; i++)
	{
		w128_t v = DoRecursion(state[i], out.Load(i + POS1 - N), r1, r2);
		out.Store(i, v);
		r1 = r2;
		r2 = v;
	}
	for (; i < size - N; i++)
	{
		w128_t v = DoRecursion(out.Load(i - N), out.Load(i + POS1 - N), r1, r2);
		out.Store(i, v);
		r1 = r2;
		r2 = v;
	}
	int j = 0;
	for (; j < 2 * N - size; j++)
		state[j] = out.Load(j + size - N);
	for (; i < size; i++, j++)
	{
		w128_t v = DoRecursion(out.Load(i - N), out.Load(i + POS1 - N), r1, r2);
		out.Store(i, v);
		r1 = r2;
		r2 = v;
		state[j] = v;
	}
}

void PeriodCertification(w128_t (&state)[N])
{
	static const uint32_t parity[4] = {PARITY1, PARITY2, PARITY3, PARITY4};
	uint32_t inner = 0;
	for (int i = 0; i < 4; i++)
		inner ^= Word(state, i) & parity[i];
	for (int i = 16; i > 0; i >>= 1)
		inner ^= inner >> i;
	if ((inner & 1) == 1)
		return;
	// The lowest set bit of the parity words; PARITY1 makes it bit 0 of
	// word 0.
	for (int i = 0; i < 4; i++)
	{
		uint32_t work = 1;
		for (int j = 0; j < 32; j++, work <<= 1)
		{
			if ((work & parity[i]) != 0)
			{
				Word(state, i) ^= work;
				return;
			}
		}
	}
}

void InitGenRand(w128_t (&state)[N], uint32_t seed)
{
	Word(state, 0) = seed;
	for (int i = 1; i < N32; i++)
	{
		uint32_t prev = Word(state, i - 1);
		Word(state, i) = 1812433253u * (prev ^ (prev >> 30)) + uint32_t(i);
	}
	PeriodCertification(state);
}

void InitByArray(w128_t (&state)[N], const uint32_t *init_key, int key_length)
{
	constexpr int size = N32;
	constexpr int lag = size >= 623 ? 11 : size >= 68 ? 7 : size >= 39 ? 5 : 3;
	constexpr int mid = (size - lag) / 2;

	memset(state, 0x8b, sizeof(state));
	int count = key_length + 1 > N32 ? key_length + 1 : N32;

	uint32_t r = Func1(Word(state, 0) ^ Word(state, mid) ^ Word(state, N32 - 1));
	Word(state, mid) += r;
	r += uint32_t(key_length);
	Word(state, mid + lag) += r;
	Word(state, 0) = r;
	count--;

	int i = 1, j = 0;
	for (; j < count && j < key_length; j++)
	{
		r = Func1(Word(state, i) ^ Word(state, (i + mid) % N32) ^ Word(state, (i + N32 - 1) % N32));
		Word(state, (i + mid) % N32) += r;
		r += init_key[j] + uint32_t(i);
		Word(state, (i + mid + lag) % N32) += r;
		Word(state, i) = r;
		i = (i + 1) % N32;
	}
	for (; j < count; j++)
	{
		r = Func1(Word(state, i) ^ Word(state, (i + mid) % N32) ^ Word(state, (i + N32 - 1) % N32));
		Word(state, (i + mid) % N32) += r;
		r += uint32_t(i);
		Word(state, (i + mid + lag) % N32) += r;
		Word(state, i) = r;
		i = (i + 1) % N32;
	}
	for (j = 0; j < N32; j++)
	{
		r = Func2(Word(state, i) + Word(state, (i + mid) % N32) + Word(state, (i + N32 - 1) % N32));
		Word(state, (i + mid) % N32) ^= r;
		r -= uint32_t(i);
		Word(state, (i + mid + lag) % N32) ^= r;
		Word(state, i) = r;
		i = (i + 1) % N32;
	}
	PeriodCertification(state);
}

} // namespace SFMT
