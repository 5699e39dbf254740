// The history of entered lines: at most MAXHISTSIZE entries, newest first.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/c_input.h"

// Entries link both ways: Older leads toward HistTail and Newer toward HistHead. HistSize counts
// them and stays at or below MAXHISTSIZE.
FHistoryEntry *HistHead;
FHistoryEntry *HistTail;
FHistoryEntry *HistPos;
int HistSize;

void C_AddToHistory(const FString &line)
{
	if (line.IsEmpty())
		return;
	// Entering the same line again keeps one entry for it.
	if (HistHead != nullptr && HistHead->String.CompareNoCase(line) == 0)
		return;

	// The old head becomes the new entry's Older entry. Newer stays null because the new entry is
	// the newest.
	auto *entry = new FHistoryEntry{HistHead, nullptr, line};
	if (HistHead != nullptr)
		HistHead->Newer = entry;
	HistHead = entry;
	if (HistTail == nullptr)
		HistTail = entry;

	// When full, the list now holds one entry too many, so the tail is unlinked and freed and
	// HistSize stays the same.
	if (HistSize == MAXHISTSIZE)
	{
		FHistoryEntry *oldest = HistTail;
		HistTail = oldest->Newer;
		HistTail->Older = nullptr;
		// A browsing position left on the freed entry would dangle, so browsing starts again.
		if (HistPos == oldest)
			HistPos = nullptr;
		delete oldest;
	}
	else
	{
		HistSize++;
	}
}

void C_ClearHistoryPosition()
{
	HistPos = nullptr;
}

void C_ClearHistory()
{
	while (HistHead != nullptr)
	{
		FHistoryEntry *older = HistHead->Older;
		delete HistHead;
		HistHead = older;
	}
	HistTail = nullptr;
	HistPos = nullptr;
	HistSize = 0;
}

CCMD(history)
{
	// Walks Newer from the tail, so the oldest line prints first.
	for (FHistoryEntry *entry = HistTail; entry != nullptr; entry = entry->Newer)
		Printf("   %s\n", entry->String.GetChars());
}
