#pragma once
// Counting the draws a named generator makes, and peeking at the byte its
// next draw will give, for the tests that pin the order of draws.

#include "core/m_random.h"

// Draws a named generator makes between two readings of it.
class FDrawCounter
{
public:
	explicit FDrawCounter(const char *name) : Rng(FRandom::StaticFindRNG(name)) { Start = Rng->GetIndex(); }
	int Draws() const { return (Rng->GetIndex() - Start + SFMT::N32) % SFMT::N32; }
	// The byte the next draw will give.
	static int PeekByte(const char *name)
	{
		FRandom *rng = FRandom::StaticFindRNG(name);
		if (rng->GetIndex() >= SFMT::N32)
			(*rng)();
		return int(rng->GetStateWord(rng->GetIndex()) & 255);
	}
	// Draws from the generator until its next draw will give the byte, for
	// the tests that need a draw on a boundary; false if it never came.
	static bool DrawUntilNextByte(const char *name, int byte)
	{
		FRandom *rng = FRandom::StaticFindRNG(name);
		for (int i = 0; i < 1 << 16; i++)
		{
			if (PeekByte(name) == byte)
				return true;
			(*rng)();
		}
		return false;
	}

private:
	FRandom *Rng;
	int Start;
};
