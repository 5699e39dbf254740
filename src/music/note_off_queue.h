#pragma once
// The note-offs that formats storing a duration with every note (HMI, XMI)
// must produce themselves: a min-heap on the ticks left until each is due.

#include <cstdint>

#include "core/tarray.h"

struct AutoNoteOff
{
	uint32_t Wait;
	uint8_t Channel;
	uint8_t Key;
};

class NoteOffQueue : public TArray<AutoNoteOff>
{
public:
	void AddNoteOff(uint32_t wait, uint8_t channel, uint8_t key);
	// Takes the entry due first; false when the queue is empty.
	bool Pop(AutoNoteOff &item);
	void AdvanceTime(uint32_t ticks);

private:
	void Heapify();

	static unsigned Parent(unsigned i) { return (i - 1) / 2; }
	static unsigned Left(unsigned i) { return i * 2 + 1; }
	static unsigned Right(unsigned i) { return i * 2 + 2; }
};
