// The note-off heap. Its comparisons are strict, which fixes the order of
// note-offs due at the same tick, and with it the order of the events.

#include "music/note_off_queue.h"

#include <utility>

void NoteOffQueue::AddNoteOff(uint32_t wait, uint8_t channel, uint8_t key)
{
	unsigned i = Push({wait, channel, key});
	while (i > 0 && (*this)[i].Wait < (*this)[Parent(i)].Wait)
	{
		std::swap((*this)[i], (*this)[Parent(i)]);
		i = Parent(i);
	}
}

bool NoteOffQueue::Pop(AutoNoteOff &item)
{
	if (Size() == 0)
		return false;
	item = (*this)[0];
	AutoNoteOff last = {};
	TArray<AutoNoteOff>::Pop(last);
	if (Size() > 0)
	{
		(*this)[0] = last;
		Heapify();
	}
	return true;
}

void NoteOffQueue::AdvanceTime(uint32_t ticks)
{
	for (unsigned i = 0; i < Size(); i++)
		(*this)[i].Wait -= ticks;
}

void NoteOffQueue::Heapify()
{
	unsigned i = 0;
	for (;;)
	{
		unsigned pick = i;
		if (Left(i) < Size() && (*this)[Left(i)].Wait < (*this)[i].Wait)
			pick = Left(i);
		if (Right(i) < Size() && (*this)[Right(i)].Wait < (*this)[pick].Wait)
			pick = Right(i);
		if (pick == i)
			break;
		std::swap((*this)[i], (*this)[pick]);
		i = pick;
	}
}
