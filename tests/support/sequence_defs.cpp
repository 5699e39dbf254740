/*
 * Builds compiled sound sequences in the global list for a case. The constructor and destructor
 * both clear the list and set every translation entry to -1, and the destructor first stops every
 * playing sequence. Add appends one sequence and returns its index. AddChoice and
 * DefineMoverSequences build select sequences from pairs of words: a mode and the index of a name.
 */
#include "support/sequence_defs.h"

#include <string>

#include "sound/world/s_sndseq_compiled.h"

FTestSequences::FTestSequences()
{
	S_ClearSndSeq();
	for (int32_t &entry : SequenceTranslation)
		entry = -1;
}

FTestSequences::~FTestSequences()
{
	// Playing sequences are stopped before their definitions are cleared.
	SN_StopAllSequences();
	S_ClearSndSeq();
	for (int32_t &entry : SequenceTranslation)
		entry = -1;
}

int FTestSequences::Add(FName name, const std::vector<uint32_t> &words, int stopsound, FName slot)
{
	return int(Sequences.Push(FSoundSequence::Create(name, slot, stopsound, words.data(), unsigned(words.size()))));
}

int FTestSequences::Add(FName name, std::initializer_list<uint32_t> words, int stopsound, FName slot)
{
	return Add(name, std::vector<uint32_t>(words), stopsound, slot);
}

int FTestSequences::AddChoice(FName name, std::initializer_list<std::pair<int, FName>> pairs)
{
	// A SeqSelect word holding the pair count comes first, then the mode and the name index of
	// each pair, so two pairs make five words.
	std::vector<uint32_t> words{MakeSeqWord(SeqSelect, int32_t(pairs.size()))};
	for (const auto &[mode, follow] : pairs)
	{
		words.push_back(uint32_t(mode));
		words.push_back(uint32_t(follow.GetIndex()));
	}
	return Add(name, words);
}

void FTestSequences::Translate(int type, int number, int sequence)
{
	SequenceTranslation[type * SEQ_TRANSLATION_SIZE + number] = sequence;
}

void FTestSequences::DefineMoverSequences()
{
	static const char *const names[] = {"CeilingNormal", "CeilingSemiSilent", "Creak", "DoorLargeMetal",
	    "DoorLargeWood", "DoorNormal", "DoorSmallMetal", "DoorSmallWood", "DoorStone", "Floor", "Grind", "Platform",
	    "Rumble", "Silence", "SlideClose", "SlideOpen", "ValtrinDoor", "MoverNumbered"};
	// Each name gets eight follow sequences, such as "Creak/3", each a single repeating play.
	// numbered ends as the last one added, "MoverNumbered", which every translation entry then
	// points to.
	int numbered = -1;
	for (const char *name : names)
	{
		std::vector<uint32_t> words{MakeSeqWord(SeqSelect, 8)};
		for (int mode = 0; mode < 8; mode++)
		{
			const std::string follow = std::string(name) + "/" + std::to_string(mode);
			Add(FName(follow.c_str()), {MakeSeqWord(SeqPlayRepeat, 0)});
			words.push_back(uint32_t(mode));
			words.push_back(uint32_t(FName(follow.c_str()).GetIndex()));
		}
		numbered = Add(FName(name), words);
	}
	for (int type = 0; type < SEQ_TRANSLATION_TYPES; type++)
	{
		for (int number = 0; number < SEQ_TRANSLATION_SIZE; number++)
			Translate(type, number, numbered);
	}
}
