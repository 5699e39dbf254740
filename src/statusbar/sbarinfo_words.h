#pragma once
// Small readers the SBARINFO commands share: an integer with an optional
// sign, and a word looked up in a command's table of keywords.

#include <cstddef>

#include "core/sc_man.h"

// The sign is its own token; negating in unsigned keeps INT_MIN whole.
inline int SBarInfoSignedInt(FScanner &sc)
{
	const bool negative = sc.CheckToken('-');
	sc.MustGetToken(TK_IntConst);
	return negative ? int(0u - unsigned(sc.IntValue)) : sc.IntValue;
}

struct SBarInfoWord
{
	const char *Word;
	int Value;
};

// The value of the word the scanner holds in the table, or -1.
template<size_t N>
int SBarInfoFindWord(FScanner &sc, const SBarInfoWord (&table)[N])
{
	for (const SBarInfoWord &row : table)
	{
		if (sc.Compare(row.Word))
			return row.Value;
	}
	return -1;
}
