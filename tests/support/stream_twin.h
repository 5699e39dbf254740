#pragma once
// A twin of a named random stream: seeding the stream through the twin
// gives both the same state, so a test draws from the twin what the code
// under test will draw from the stream, in the same order, without
// reseeding between the two.

#include <cstdint>

#include "core/m_random.h"

class FStreamTwin
{
public:
	FStreamTwin(FRandom &stream, uint32_t seed) { Seed(stream, seed); }

	void Seed(FRandom &stream, uint32_t seed)
	{
		stream.Init(seed);
		const uint32_t key[2] = {stream.GetNameCRC(), seed};
		Twin.InitByArray(key, 2);
	}

	int Byte() { return Twin(); }
	int Diff() { return Twin.Random2(); }
	uint32_t Word() { return Twin.GenRand32(); }

private:
	FRandom Twin;
};
