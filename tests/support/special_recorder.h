#pragma once
// Swaps the handlers of special slots for one that records each call and
// answers SpecialResult, for tests of the code that runs specials (line
// activation, thing specials, script calls). The real handlers come back
// when the recorder goes. The record of the last call and of every call, the count of calls
// and the answer are globals, reset by each new recorder.

#include <initializer_list>
#include <utility>
#include <vector>

#include "mapspecials/p_lnspec.h"

struct FSpecialCall
{
	int Special;
	line_t *Line;
	AActor *Activator;
	bool BackSide;
	int Args[5];
};
inline FSpecialCall LastSpecialCall;
// Every call since the recorder came, in order.
inline std::vector<FSpecialCall> SpecialCalls;
inline int SpecialCallCount;
inline int SpecialResult;

class FSpecialRecorder
{
public:
	// Records the specials of those numbers.
	FSpecialRecorder(std::initializer_list<int> specials) : Slots(specials) { Swap(); }
	// Records every special.
	FSpecialRecorder()
	{
		for (int i = 0; i < NUM_LINESPECIALS; i++)
			Slots.push_back(i);
		Swap();
	}
	~FSpecialRecorder()
	{
		for (size_t i = 0; i < Slots.size(); i++)
			LineSpecials[Slots[i]] = Saved[i];
	}
	FSpecialRecorder(const FSpecialRecorder &) = delete;
	FSpecialRecorder &operator=(const FSpecialRecorder &) = delete;

private:
	// A handler does not learn its own number: each slot gets its own
	// instantiation, which knows it.
	template<int N>
	static int Record(line_t *line, AActor *activator, bool backSide, int a0, int a1, int a2, int a3, int a4)
	{
		LastSpecialCall = {N, line, activator, backSide, {a0, a1, a2, a3, a4}};
		SpecialCalls.push_back(LastSpecialCall);
		SpecialCallCount++;
		return SpecialResult;
	}

	template<int... I>
	static const lnSpecFunc *Recorders(std::integer_sequence<int, I...>)
	{
		static const lnSpecFunc table[] = {&Record<I>...};
		return table;
	}

	void Swap()
	{
		LastSpecialCall = {};
		SpecialCalls.clear();
		SpecialCallCount = 0;
		SpecialResult = 0;
		const lnSpecFunc *recorders = Recorders(std::make_integer_sequence<int, NUM_LINESPECIALS>());
		for (int slot : Slots)
		{
			Saved.push_back(LineSpecials[slot]);
			LineSpecials[slot] = recorders[slot];
		}
	}

	std::vector<int> Slots;
	std::vector<lnSpecFunc> Saved;
};
