#pragma once
// What reached the streams of the file readers, for the tests that count the
// reads of a start: every fseek that moved a stream, and the window start of
// every read that began at its window's first byte. Test builds only.

#ifdef THYRREL_TEST_HOOKS

#include "core/tarray.h"

struct FStreamTally
{
	unsigned Seeks = 0;
	TArray<long> FirstByteReads;
};

extern FStreamTally StreamTally;

#endif
