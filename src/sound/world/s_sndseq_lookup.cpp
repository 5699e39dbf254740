// Questions about compiled sequences that need no running node: which
// sequence a mover's number means, its slot, its sounds.

#include "sound/s_sound.h"
#include "sound/world/s_sndseq_compiled.h"

int S_ResolveSequence(int sequence, int type)
{
	if (type < SEQ_TRANSLATION_TYPES)
	{
		if (unsigned(sequence) >= unsigned(SEQ_TRANSLATION_SIZE))
			return -1;
		sequence = SequenceTranslation[type * SEQ_TRANSLATION_SIZE + sequence];
	}
	if (unsigned(sequence) >= Sequences.Size() || Sequences[sequence] == nullptr)
		return -1;
	return sequence;
}

FName SN_GetSequenceSlot(int sequence, seqtype_t type)
{
	const int num = S_ResolveSequence(sequence, type);
	return num < 0 ? FName(NAME_None) : Sequences[num]->Slot;
}

ptrdiff_t SN_GetSequenceOffset(int sequence, const uint32_t *sequencePtr)
{
	return sequencePtr - Sequences[sequence]->Script;
}

void SN_MarkPrecacheSounds(int sequence, seqtype_t type)
{
	const int num = S_ResolveSequence(sequence, type);
	if (num < 0)
		return;
	const FSoundSequence *seq = Sequences[num];
	auto mark = [](int id) {
		if (unsigned(id) < S_sfx.Size())
			S_sfx[id].MarkUsed();
	};
	if (seq->StopSound > 0)
		mark(seq->StopSound);
	// Plain data words are read like commands too; every block ends in
	// SeqEnd, so the scan stops inside it.
	for (const uint32_t *word = seq->Script; GetSeqCommand(*word) != SeqEnd; word++)
	{
		const uint32_t cmd = GetSeqCommand(*word);
		if (cmd == SeqPlay || cmd == SeqPlayRepeat || cmd == SeqPlayLoop)
			mark(GetSeqArgument(*word));
	}
}
