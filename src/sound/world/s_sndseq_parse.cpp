// SNDSEQ: the sound sequences of moving map parts, compiled into command
// words, and the tables that turn a mover's sequence number into one.

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cmdlib.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "video/gi.h"

// Owns every compiled block; its destructor frees them when the program ends.
FSoundSequencePtrArray Sequences;
// Filled with -1 by S_ParseSndSeq before any lump is read.
int32_t SequenceTranslation[SEQ_TRANSLATION_TYPES * SEQ_TRANSLATION_SIZE];

FSoundSequence *FSoundSequence::Create(FName name, FName slot, int32_t stopsound, const uint32_t *words,
    unsigned count)
{
	// The header already holds one word, which takes the final SeqEnd.
	void *block = ::operator new(sizeof(FSoundSequence) + sizeof(uint32_t) * count);
	// NumWords counts the SeqEnd as well, so 3 compiled words give 4.
	auto *seq = new (block) FSoundSequence{name, slot, stopsound, count + 1, {}};
	if (count > 0)
		memcpy(seq->Script, words, sizeof(uint32_t) * count);
	// The SeqEnd is written even when count is 0, so an empty sequence still ends.
	seq->Script[count] = MakeSeqWord(SeqEnd, 0);
	return seq;
}

void FSoundSequence::Free(FSoundSequence *seq)
{
	if (seq == nullptr)
		return;
	// The destructor runs explicitly, then the raw block is released with the operator delete that
	// matches the operator new in Create.
	seq->~FSoundSequence();
	::operator delete(seq);
}

FSoundSequencePtrArray::~FSoundSequencePtrArray()
{
	for (unsigned i = 0; i < Size(); i++)
		FSoundSequence::Free((*this)[i]);
}

void S_ClearSndSeq()
{
	for (unsigned i = 0; i < Sequences.Size(); i++)
		FSoundSequence::Free(Sequences[i]);
	// The slots are freed first, then the array is emptied, so no pointer to freed memory is left
	// behind.
	Sequences.Clear();
}

int S_FindSequence(FName name)
{
	// The search runs from the end, so the last definition of a name wins.
	for (int i = int(Sequences.Size()) - 1; i >= 0; i--)
	{
		if (Sequences[i] != nullptr && Sequences[i]->SeqName == name)
			return i;
	}
	return -1;
}

namespace
{

// Keyword order must match the SS_STRING_ enum below, since MustMatchString returns an index into
// this list.
const char *const SSStrings[] = {
    "play",
    "playuntildone",
    "playtime",
    "playrepeat",
    "playloop",
    "delay",
    "delayonce",
    "delayrand",
    "volume",
    "volumerel",
    "volumerand",
    "end",
    "stopsound",
    "attenuation",
    "nostopcutoff",
    "slot",
    "randomsequence",
    "restart",
    // These three stand in the order of seqtype_t.
    "platform",
    "door",
    "environment",
    nullptr,
};

enum
{
	SS_STRING_PLAY,
	SS_STRING_PLAYUNTILDONE,
	SS_STRING_PLAYTIME,
	SS_STRING_PLAYREPEAT,
	SS_STRING_PLAYLOOP,
	SS_STRING_DELAY,
	SS_STRING_DELAYONCE,
	SS_STRING_DELAYRAND,
	SS_STRING_VOLUME,
	SS_STRING_VOLUMEREL,
	SS_STRING_VOLUMERAND,
	SS_STRING_END,
	SS_STRING_STOPSOUND,
	SS_STRING_ATTENUATION,
	SS_STRING_NOSTOPCUTOFF,
	SS_STRING_SLOT,
	SS_STRING_RANDOMSEQUENCE,
	SS_STRING_RESTART,
	SS_STRING_PLATFORM,
	SS_STRING_DOOR,
	SS_STRING_ENVIRONMENT,
};

const char *const Attenuations[] = {"none", "normal", "idle", "static", "surround", nullptr};
// This array runs in parallel with Attenuations: "static" is 3, and "none" and "surround" are both
// 0.
const float AttenuationValues[] = {0.f, 1.f, 1.001f, 3.f, 0.f};

// The type keywords of a choice sequence's translation lines.
const char *const SeqTypeStrings[] = {"platform", "door", "environment", nullptr};

// Text volumes are percentages of a 16.16 fixed-point unit.
int32_t PercentWord(float percent)
{
	// 655.36 is 65536/100, so 100 gives 65536 and 50 gives 32768.
	return TruncToInt32(percent * 655.36f);
}

// What reading is in the middle of; it carries over from one lump to the
// next, so that sequence 0 may span lumps.
struct FSeqParseState
{
	int CurSequence = -1; // -1: outside a sequence
	bool ChoiceMode = false;
	FName SeqName;
	FName Slot;
	int32_t StopSound = 0;
	TArray<uint32_t> ScriptTemp;
};

void StartSequence(FScanner &sc, FSeqParseState &st, bool choice)
{
	if (st.CurSequence != -1)
		sc.ScriptError("S_ParseSndSeq: Nested Script Error");
	// The name skips the leading ':' or '[' character.
	st.SeqName = FName(sc.TokenText + 1);
	int num = -1;
	for (unsigned i = 0; i < Sequences.Size(); i++)
	{
		if (Sequences[i] != nullptr && Sequences[i]->SeqName == st.SeqName)
		{
			// A redefined name frees its old block and keeps its slot, so numbers and translations
			// already pointing at it stay valid; the slot stays null until FinishSequence.
			FSoundSequence::Free(Sequences[i]);
			Sequences[i] = nullptr;
			num = int(i);
			break;
		}
	}
	if (num < 0)
		num = int(Sequences.Push(nullptr));
	st.CurSequence = num;
	st.ChoiceMode = choice;
	st.Slot = NAME_None;
	st.StopSound = 0;
	st.ScriptTemp.Clear();
	if (choice)
	{
		// Choice lines are scanned in C mode until FinishSequence turns it off.
		sc.SetCMode(true);
		st.ScriptTemp.Push(0); // becomes SeqSelect once the choices are counted
	}
}

void FinishSequence(FScanner &sc, FSeqParseState &st)
{
	Sequences[st.CurSequence] =
	    FSoundSequence::Create(st.SeqName, st.Slot, st.StopSound, st.ScriptTemp.Data(), st.ScriptTemp.Size());
	st.ScriptTemp.Clear();
	st.CurSequence = -1;
	if (st.ChoiceMode)
		sc.SetCMode(false);
	st.ChoiceMode = false;
}

// The numbers that follow a type keyword on its line name the sequence in
// progress. A negative number would land outside its type's block, so it
// is skipped like any other word that is no number.
void AddTranslations(FScanner &sc, const FSeqParseState &st, int type)
{
	const int line = sc.Line;
	while (sc.GetString())
	{
		// Reading stops at the first token on a later line, which is pushed back for the caller.
		if (sc.Line != line)
		{
			sc.UnGet();
			return;
		}
		if (IsNum(sc.TokenText) && sc.TokenText[0] != '-')
		{
			// Digits read as atoi would, up to the first other character;
			// a number too large for any type still keeps its low bits.
			const unsigned long long value = strtoull(sc.TokenText, nullptr, 10);
			// For example, 4097 stores at entry 1 of its type.
			SequenceTranslation[type * SEQ_TRANSLATION_SIZE + int(value % SEQ_TRANSLATION_SIZE)] = st.CurSequence;
		}
	}
}

void ParseChoiceLine(FScanner &sc, FSeqParseState &st)
{
	if (sc.TokenText[0] == ']')
	{
		// Each choice pushed two words after the reserved word 0, so 3 choices give 7 words and
		// (7-1)/2 = 3.
		st.ScriptTemp[0] = MakeSeqWord(SeqSelect, int32_t((st.ScriptTemp.Size() - 1) / 2));
		FinishSequence(sc, st);
		return;
	}
	sc.UnGet();
	if (sc.CheckNumber())
	{
		// A choice is a mode number followed by a sequence name, stored as its name index.
		st.ScriptTemp.Push(uint32_t(sc.IntValue));
		sc.MustGetString();
		st.ScriptTemp.Push(uint32_t(FName(sc.TokenText).GetIndex()));
		return;
	}
	sc.MustGetString();
	// Any other line must start with a type keyword; the numbers after it are translations.
	AddTranslations(sc, st, sc.MustMatchString(SeqTypeStrings));
}

void ParseCommand(FScanner &sc, FSeqParseState &st)
{
	TArray<uint32_t> &words = st.ScriptTemp;
	// An unknown keyword is a script error raised by MustMatchString.
	switch (sc.MustMatchString(SSStrings))
	{
	case SS_STRING_PLAYUNTILDONE:
		// playuntildone compiles to a play word followed by a wait word.
		sc.MustGetString();
		words.Push(MakeSeqWord(SeqPlay, S_FindSound(sc.TokenText)));
		words.Push(MakeSeqWord(SeqWaitUntilDone, 0));
		break;

	case SS_STRING_PLAY:
		sc.MustGetString();
		words.Push(MakeSeqWord(SeqPlay, S_FindSound(sc.TokenText)));
		break;

	case SS_STRING_PLAYTIME:
		sc.MustGetString();
		words.Push(MakeSeqWord(SeqPlay, S_FindSound(sc.TokenText)));
		// playtime is a play word followed by a delay of the given tics.
		sc.MustGetNumber();
		words.Push(MakeSeqWord(SeqDelay, sc.IntValue));
		break;

	case SS_STRING_PLAYREPEAT:
		sc.MustGetString();
		words.Push(MakeSeqWord(SeqPlayRepeat, S_FindSound(sc.TokenText)));
		break;

	case SS_STRING_PLAYLOOP:
		sc.MustGetString();
		words.Push(MakeSeqWord(SeqPlayLoop, S_FindSound(sc.TokenText)));
		sc.MustGetNumber();
		// playloop takes one extra plain word, the number read after the sound.
		words.Push(uint32_t(sc.IntValue));
		break;

	case SS_STRING_DELAY:
		sc.MustGetNumber();
		words.Push(MakeSeqWord(SeqDelay, sc.IntValue));
		break;

	case SS_STRING_DELAYONCE:
		sc.MustGetNumber();
		words.Push(MakeSeqWord(SeqDelay, sc.IntValue));
		// delayonce compiles to a delay followed by a SeqLastTwoNop word.
		words.Push(MakeSeqWord(SeqLastTwoNop, 0));
		break;

	case SS_STRING_DELAYRAND:
	{
		sc.MustGetNumber();
		const int shortest = sc.IntValue;
		words.Push(MakeSeqWord(SeqDelayRand, shortest));
		sc.MustGetNumber();
		// Wraps as the 32-bit difference does; a range below 1 is 1.
		const int32_t range = int32_t(uint32_t(sc.IntValue) - uint32_t(shortest) + 1u);
		// For example, 10 then 20 gives 11; 20 then 10 gives -9, which is raised to 1.
		words.Push(uint32_t(range < 1 ? 1 : range));
		break;
	}

	case SS_STRING_VOLUME:
		sc.MustGetFloat();
		words.Push(MakeSeqWord(SeqVolume, PercentWord(float(sc.FloatValue))));
		break;

	case SS_STRING_VOLUMEREL:
		sc.MustGetFloat();
		words.Push(MakeSeqWord(SeqVolumeRel, PercentWord(float(sc.FloatValue))));
		break;

	case SS_STRING_VOLUMERAND:
	{
		sc.MustGetFloat();
		const float low = float(sc.FloatValue);
		words.Push(MakeSeqWord(SeqVolumeRand, PercentWord(low)));
		sc.MustGetFloat();
		// The spread is scaled by 2.56, so 20 then 70 gives 50 × 2.56 = 128.
		words.Push(uint32_t(TruncToInt32((float(sc.FloatValue) - low) * 2.56f)));
		break;
	}

	case SS_STRING_STOPSOUND:
		sc.MustGetString();
		// The stop sound belongs to the whole sequence; a marker word is still compiled in its
		// place.
		st.StopSound = S_FindSound(sc.TokenText);
		words.Push(MakeSeqWord(SeqStopSound, 0));
		break;

	case SS_STRING_NOSTOPCUTOFF:
		st.StopSound = -1;
		words.Push(MakeSeqWord(SeqStopSound, 0));
		break;

	case SS_STRING_ATTENUATION:
	{
		float atten;
		// A number is taken as it is; otherwise the keyword selects from AttenuationValues, so
		// "static" gives 3 × 65536 = 196608.
		if (sc.CheckFloat())
		{
			atten = float(sc.FloatValue);
		}
		else
		{
			sc.MustGetString();
			atten = AttenuationValues[sc.MustMatchString(Attenuations)];
		}
		words.Push(MakeSeqWord(SeqAttenuation, TruncToInt32(atten * 65536.f)));
		break;
	}

	case SS_STRING_RANDOMSEQUENCE:
		words.Push(MakeSeqWord(SeqRandomSequence, 0));
		break;

	case SS_STRING_RESTART:
		// The argument is the number of words compiled before this one, which is this word's own
		// index.
		words.Push(MakeSeqWord(SeqBranch, int32_t(words.Size())));
		break;

	case SS_STRING_END:
		FinishSequence(sc, st);
		break;

	case SS_STRING_PLATFORM:
	case SS_STRING_DOOR:
	case SS_STRING_ENVIRONMENT:
		// The current token is matched against the type list, giving 0..2 in seqtype_t order.
		AddTranslations(sc, st, sc.MatchString(SeqTypeStrings));
		break;

	case SS_STRING_SLOT:
		sc.MustGetString();
		st.Slot = FName(sc.TokenText);
		break;
	}
}

void ParseSndSeqLump(int lump, FSeqParseState &st)
{
	FScanner sc(lump);
	// C mode is restored if a choice sequence was still open when the previous lump ended.
	sc.SetCMode(st.ChoiceMode);
	while (sc.GetString())
	{
		if (st.CurSequence == -1)
		{
			// Outside a sequence, every token other than ':' or '[' is skipped.
			if (sc.TokenText[0] == ':' || sc.TokenText[0] == '[')
				StartSequence(sc, st, sc.TokenText[0] == '[');
			continue;
		}
		if (sc.TokenText[0] == ':' || sc.TokenText[0] == '[')
			StartSequence(sc, st, sc.TokenText[0] == '[');
		else if (st.ChoiceMode)
			ParseChoiceLine(sc, st);
		else
			ParseCommand(sc, st);
	}
	// Only an open sequence numbered above 0 is an error at the end of a lump; sequence 0 may
	// continue into the next one.
	if (st.CurSequence > 0)
		sc.ScriptError("End of file encountered before the final sequence ended.");
}

struct FBuiltinTranslation
{
	const char *Name;
	int Entries[3][2]; // type and number; a type of -1 ends the list
};

// The numbers the Orsek game's movers use without any SNDSEQ line.
const FBuiltinTranslation OrsekTranslations[] = {
    {"Platform", {{SEQ_PLATFORM, 0}, {SEQ_PLATFORM, 1}, {SEQ_PLATFORM, 3}}},
    {"PlatformMetal", {{SEQ_PLATFORM, 2}, {-1, 0}, {-1, 0}}},
    {"Silence", {{SEQ_PLATFORM, 4}, {SEQ_DOOR, 4}, {-1, 0}}},
    {"Lava", {{SEQ_PLATFORM, 5}, {SEQ_DOOR, 5}, {-1, 0}}},
    {"Water", {{SEQ_PLATFORM, 6}, {SEQ_DOOR, 6}, {-1, 0}}},
    {"Ice", {{SEQ_PLATFORM, 7}, {SEQ_DOOR, 7}, {-1, 0}}},
    {"Earth", {{SEQ_PLATFORM, 8}, {SEQ_DOOR, 8}, {-1, 0}}},
    {"PlatformMetal2", {{SEQ_PLATFORM, 9}, {-1, 0}, {-1, 0}}},
    {"DoorNormal", {{SEQ_DOOR, 0}, {-1, 0}, {-1, 0}}},
    {"DoorHeavy", {{SEQ_DOOR, 1}, {-1, 0}, {-1, 0}}},
    {"DoorMetal", {{SEQ_DOOR, 2}, {-1, 0}, {-1, 0}}},
    {"DoorCreak", {{SEQ_DOOR, 3}, {-1, 0}, {-1, 0}}},
    {"DoorMetal2", {{SEQ_DOOR, 9}, {-1, 0}, {-1, 0}}},
    {"Wind", {{SEQ_ENVIRONMENT, 10}, {-1, 0}, {-1, 0}}},
};

void AssignOrsekTranslations()
{
	for (const FBuiltinTranslation &row : OrsekTranslations)
	{
		// A name that yields None is skipped.
		const FName name(row.Name, true);
		if (name == NAME_None)
			continue;
		for (unsigned i = 0; i < Sequences.Size(); i++)
		{
			// This takes the first match in ascending order, while S_FindSequence takes the last.
			if (Sequences[i] == nullptr || Sequences[i]->SeqName != name)
				continue;
			for (const auto &entry : row.Entries)
			{
				if (entry[0] >= 0)
					SequenceTranslation[entry[0] * SEQ_TRANSLATION_SIZE + entry[1]] = int32_t(i);
			}
			break;
		}
	}
}

} // namespace

void S_ParseSndSeq(int levellump)
{
	// Old blocks are freed and every translation reset before any lump is read.
	S_ClearSndSeq();
	for (int32_t &entry : SequenceTranslation)
		entry = -1;

	// One state is shared by all lumps, so a sequence may carry over from one lump into the next.
	FSeqParseState state;
	int lastlump = 0;
	int lump;
	// lastlump carries the search on from the previous match, so each SNDSEQ lump is read once, in
	// order.
	while ((lump = Wads.FindLump("SNDSEQ", &lastlump)) != -1)
		ParseSndSeqLump(lump, state);
	if (levellump != -1)
		ParseSndSeqLump(levellump, state);

	// The built-in numbers are added last, after every lump has been read.
	if (gameinfo.gametype == GAME_Orsek)
		AssignOrsekTranslations();
}
