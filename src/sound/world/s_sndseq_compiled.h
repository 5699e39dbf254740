#pragma once
// Compiled sound sequences: the command words SNDSEQ lumps compile into,
// the sequences by number and the tables that turn a mover's numbered
// sequence into one of them.

#include <cstddef>
#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "sound/world/s_sndseq.h"

// The command of a compiled word sits in its low byte, a signed 24-bit
// argument above it; some commands take one more plain word.
enum ESeqCommand : uint32_t
{
	SeqNop = 0,
	SeqPlay = 1,
	SeqWaitUntilDone = 2,
	SeqPlayRepeat = 4,
	SeqPlayLoop = 5,
	SeqDelay = 6,
	SeqDelayRand = 7,
	SeqVolume = 8,
	SeqVolumeRel = 9,
	SeqVolumeRand = 10,
	SeqStopSound = 11,
	SeqAttenuation = 12,
	SeqRandomSequence = 13,
	SeqBranch = 14,
	SeqLastTwoNop = 15,
	SeqSelect = 16,
	SeqEnd = 17,
};

// The argument wraps to 24 bits and is read back sign-extended.
constexpr uint32_t MakeSeqWord(uint32_t command, int32_t argument)
{
	return (uint32_t(argument) << 8) | command;
}
constexpr uint32_t GetSeqCommand(uint32_t word)
{
	return word & 0xff;
}
constexpr int32_t GetSeqArgument(uint32_t word)
{
	return int32_t(word) >> 8;
}

// One compiled sequence, allocated as a single block with its words after
// the header; the words always end with SeqEnd.
struct FSoundSequence
{
	FName SeqName;
	FName Slot;      // "slot", else None
	int32_t StopSound; // -1 no cut-off, 0 cut-off only, above 0 this sound follows
	// Words in Script, the final SeqEnd included: a restored or changed
	// position is kept inside them.
	uint32_t NumWords;
	uint32_t Script[1]; // as many as were compiled

	// A new block holding count words, copied from words, then SeqEnd.
	static FSoundSequence *Create(FName name, FName slot, int32_t stopsound, const uint32_t *words, unsigned count);
	static void Free(FSoundSequence *seq);
};

// The compiled sequences by number; a slot is null while its sequence is
// being redefined or after a failed reading. The array owns the blocks.
class FSoundSequencePtrArray : public TArray<FSoundSequence *>
{
public:
	FSoundSequencePtrArray() = default;
	FSoundSequencePtrArray(const FSoundSequencePtrArray &) = delete;
	FSoundSequencePtrArray &operator=(const FSoundSequencePtrArray &) = delete;
	~FSoundSequencePtrArray();
};
extern FSoundSequencePtrArray Sequences;

// Numbered sequences of each kind map to sequence numbers here, at
// type * SEQ_TRANSLATION_SIZE + number; -1 is none.
enum
{
	SEQ_TRANSLATION_SIZE = 4096,
	SEQ_TRANSLATION_TYPES = 3,
};
extern int32_t SequenceTranslation[SEQ_TRANSLATION_TYPES * SEQ_TRANSLATION_SIZE];

// Frees every compiled sequence.
void S_ClearSndSeq();
// The number of the last-defined sequence of that name, or -1.
int S_FindSequence(FName name);

// The sequence a mover's number of that kind stands for, or -1: numbers
// above 4095 and untranslated or undefined ones have none. A type past the
// three kinds takes the number as a sequence number.
int S_ResolveSequence(int sequence, int type);
// The slot the sequence was given with "slot", or None.
FName SN_GetSequenceSlot(int sequence, seqtype_t type);
// How many words into its sequence the position lies.
ptrdiff_t SN_GetSequenceOffset(int sequence, const uint32_t *sequencePtr);
// Marks the sounds the sequence plays, and its stop sound, for the
// precache.
void SN_MarkPrecacheSounds(int sequence, seqtype_t type);
