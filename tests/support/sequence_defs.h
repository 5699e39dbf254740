#pragma once
// Compiled sound sequences made by tests without SNDSEQ text: each is added
// as its words, and everything is discarded again when the object dies.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/name.h"

class FTestSequences
{
public:
	FTestSequences();
	~FTestSequences();
	FTestSequences(const FTestSequences &) = delete;
	FTestSequences &operator=(const FTestSequences &) = delete;

	// Adds a sequence with these words (SeqEnd follows); returns its number.
	int Add(FName name, std::initializer_list<uint32_t> words, int stopsound = -1, FName slot = NAME_None);
	int Add(FName name, const std::vector<uint32_t> &words, int stopsound = -1, FName slot = NAME_None);
	// A choice sequence: for each pair, the mode and the name it continues
	// with.
	int AddChoice(FName name, std::initializer_list<std::pair<int, FName>> pairs);
	// Number n of the type (0 platform, 1 door, 2 environment) means the
	// sequence.
	static void Translate(int type, int number, int sequence);

	// For the movers' tests: every name the movers start by, and every
	// number of every type, is a choice sequence whose modes 0 to 7 each
	// continue with a silent looping sequence of their own, so two modes
	// are the same only when they are equal.
	void DefineMoverSequences();
};
