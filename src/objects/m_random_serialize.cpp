// The savegame form of the random generators: the seed and the state of
// every named generator, read back into the generators of the same names.

#include "core/m_random.h"

#include "objects/serializer.h"

void FRandom::StaticWriteRNGState(FSerializer &arc)
{
	Serialize(arc, "rngseed", rngseed, nullptr);
	if (!arc.BeginArray("rngs"))
		return;
	for (FRandom *rng = RNGList; rng != nullptr; rng = rng->Next)
	{
		// Unnamed generators serve nothing that a savegame restores.
		if (rng->NameCRC == 0)
			continue;
		if (arc.BeginObject(nullptr))
		{
			uint32_t words[SFMT::N32];
			for (int i = 0; i < SFMT::N32; i++)
				words[i] = rng->Word(i);
			Serialize(arc, "crc", rng->NameCRC, nullptr);
			Serialize(arc, "index", rng->idx, nullptr);
			Serialize(arc, "u", words, static_cast<uint32_t(*)[SFMT::N32]>(nullptr));
			arc.EndObject();
		}
	}
	arc.EndArray();
}

void FRandom::StaticReadRNGState(FSerializer &arc)
{
	Serialize(arc, "rngseed", rngseed, nullptr);
	// Generators the savegame does not mention start the game's sequence.
	StaticClearRandom();

	if (!arc.BeginArray("rngs"))
		return;
	unsigned count = arc.ArraySize();
	for (unsigned element = 0; element < count; element++)
	{
		if (!arc.BeginObject(nullptr))
			continue;

		// No generator of a savegame is unnamed, so a CRC of 0 (or none)
		// names nothing.
		uint32_t crc = 0;
		Serialize(arc, "crc", crc, nullptr);
		FRandom *rng = nullptr;
		if (crc != 0)
		{
			for (rng = RNGList; rng != nullptr && rng->NameCRC != crc; rng = rng->Next)
			{
			}
		}

		if (rng != nullptr)
		{
			// The index picks the word of the next draw: only values the
			// program itself leaves are kept (21 after a 64-bit draw at 19,
			// which acts as 20); anything else counts as a used-up block,
			// so that no draw reads outside the state.
			int index = rng->idx;
			Serialize(arc, "index", index, nullptr);
			rng->idx = index >= 0 && index <= SFMT::N32 + 1 ? index : SFMT::N32;

			uint32_t words[SFMT::N32];
			for (int i = 0; i < SFMT::N32; i++)
				words[i] = rng->Word(i);
			Serialize(arc, "u", words, static_cast<uint32_t(*)[SFMT::N32]>(nullptr));
			for (int i = 0; i < SFMT::N32; i++)
				rng->SetWord(i, words[i]);
		}
		arc.EndObject();
	}
	arc.EndArray();
}
