// The length of a logical sound: of its sample, of the sound an alias or a
// player sound stands for, or of the longest choice of a random sound.

#include "sound/s_sound.h"

#include "sound/i_sound.h"
#include "sound/s_soundcore.h"

namespace
{

// What a sound's length is measured on: a record to load, a random list,
// or nothing (a sound outside the table).
struct FSoundMeasure
{
	enum
	{
		None,
		Sample,
		Random,
	} Kind;
	unsigned Record;
};

FSoundMeasure SoundMeasureOf(unsigned id)
{
	if (id >= S_sfx.Size())
		return {FSoundMeasure::None, 0};
	const sfxinfo_t *sfx = &S_sfx[id];
	if (sfx->Link == sfxinfo_t::NO_LINK)
		return {FSoundMeasure::Sample, id};
	if (sfx->IsPlayerReserved)
	{
		id = unsigned(S_FindSkinnedSound(nullptr, FSoundID(int(id))).GetIndex());
		if (id >= S_sfx.Size())
			return {FSoundMeasure::None, 0};
		sfx = &S_sfx[id];
	}
	if (sfx->IsRandomList)
		return {FSoundMeasure::Random, id};
	// An alias is measured on its direct target.
	if (sfx->Link != sfxinfo_t::NO_LINK && !sfx->IsPlayerReserved)
	{
		id = sfx->Link;
		if (id >= S_sfx.Size())
			return {FSoundMeasure::None, 0};
	}
	return {FSoundMeasure::Sample, id};
}

unsigned SoundSampleLength(unsigned id)
{
	if (GSnd == nullptr)
		return 0;
	sfxinfo_t *sfx = S_LoadSound(&S_sfx[id]);
	// The silent back end answers for every handle, the empty one included.
	if (!sfx->Sample.isValid() && !GSnd->IsNull())
		return 0;
	return GSnd->GetMSLength(sfx->Sample);
}

// Per measurement: the sounds on the current path, and the lengths
// already known.
TArray<unsigned> SoundLengthPath;
TArray<unsigned> SoundLengthKnown;
TArray<unsigned> SoundLengthValue;
unsigned SoundLengthGeneration;

void SoundLengthBegin()
{
	unsigned size = S_sfx.Size();
	if (SoundLengthPath.Size() < size)
	{
		unsigned old = SoundLengthPath.Size();
		SoundLengthPath.Resize(size);
		SoundLengthKnown.Resize(size);
		SoundLengthValue.Resize(size);
		for (unsigned i = old; i < size; i++)
			SoundLengthPath[i] = SoundLengthKnown[i] = 0;
	}
	if (++SoundLengthGeneration == 0)
	{
		for (unsigned i = 0; i < SoundLengthPath.Size(); i++)
			SoundLengthPath[i] = SoundLengthKnown[i] = 0;
		SoundLengthGeneration = 1;
	}
}

} // namespace

// A random sound is as long as its longest choice. The choices are walked
// with their own stack, so deeply nested lists cannot exhaust the
// program's; a sound measured once is not measured again, so lists that
// choose one list twice over cannot make the walk explode; and a choice
// that leads back to a sound on the current path (through a player sound,
// which the integrity check lets pass) counts 0 instead of recursing for
// ever.
unsigned S_GetMSLength(FSoundID sound)
{
	FSoundMeasure root = SoundMeasureOf(unsigned(sound.GetIndex()));
	if (root.Kind == FSoundMeasure::None)
		return 0;
	if (root.Kind == FSoundMeasure::Sample)
		return SoundSampleLength(root.Record);

	struct Frame
	{
		unsigned Measured; // the id measured, on the path
		unsigned List;     // the random record it stands for
		unsigned Next;
		unsigned Longest;
	};
	TArray<Frame> stack;
	SoundLengthBegin();
	const unsigned generation = SoundLengthGeneration;
	unsigned result = 0;

	unsigned start = unsigned(sound.GetIndex());
	SoundLengthPath[start] = generation;
	stack.Push({start, root.Record, 0, 0});
	while (stack.Size() > 0)
	{
		Frame &frame = stack.Last();
		const sfxinfo_t &owner = S_sfx[frame.List];
		const FRandomSoundList *list = owner.Link < RandomSoundLists.Size() ? &RandomSoundLists[owner.Link] : nullptr;
		if (list == nullptr || frame.Next >= list->NumChoices)
		{
			Frame done = frame;
			stack.Pop();
			SoundLengthPath[done.Measured] = 0;
			SoundLengthKnown[done.Measured] = generation;
			SoundLengthValue[done.Measured] = done.Longest;
			if (stack.Size() == 0)
				result = done.Longest;
			else if (done.Longest > stack.Last().Longest)
				stack.Last().Longest = done.Longest;
			continue;
		}
		unsigned choice = list->Choices[frame.Next++];
		unsigned length = 0;
		if (choice >= S_sfx.Size() || choice >= SoundLengthPath.Size() || SoundLengthPath[choice] == generation)
		{
			length = 0;
		}
		else if (SoundLengthKnown[choice] == generation)
		{
			length = SoundLengthValue[choice];
		}
		else
		{
			FSoundMeasure measure = SoundMeasureOf(choice);
			if (measure.Kind == FSoundMeasure::Random)
			{
				SoundLengthPath[choice] = generation;
				stack.Push({choice, measure.Record, 0, 0});
				continue;
			}
			if (measure.Kind == FSoundMeasure::Sample)
				length = SoundSampleLength(measure.Record);
			SoundLengthKnown[choice] = generation;
			SoundLengthValue[choice] = length;
		}
		if (length > frame.Longest)
			frame.Longest = length;
	}
	return result;
}
