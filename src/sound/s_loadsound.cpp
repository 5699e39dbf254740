// Loading the samples of the sound table's entries, sharing one sample
// between the entries of one lump, and giving them back.

#include "sound/s_soundcore.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "console/c_console.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/s_sound.h"

// The size of the entry's lump; 0 when it has none.
static int SoundLumpLength(int lump)
{
	return lump >= 0 && lump < Wads.GetNumLumps() ? Wads.LumpLength(lump) : 0;
}

static std::ptrdiff_t SoundIndexOf(const sfxinfo_t *sfx)
{
	return sfx - &S_sfx[0];
}

// Hands a lump's bytes to the loader of its format. The tests of the
// headers look only at bytes the lump has: shorter lumps go to the back
// end's own decoders.
static SoundLoadResult SoundDecodeLump(const sfxinfo_t *sfx, unsigned char *data, int size, bool monoize)
{
	if (size >= 19 && memcmp(data, "Creative Voice File", 19) == 0)
		return GSnd->LoadSoundVoc(data, size, monoize);
	if (sfx->IsRawSample)
		return GSnd->LoadSoundRaw(data, size, sfx->RawSampleRate, 1, 8, sfx->LoopStartSample, -1, monoize);
	if (size >= 8 && data[0] == 3 && data[1] == 0)
	{
		// The count is unsigned: one with the top bit set claims more than
		// any lump holds, and the lump is not one of these.
		uint32_t count = data[4] | (data[5] << 8) | (data[6] << 16) | (uint32_t(data[7]) << 24);
		if (count < uint32_t(size - 7))
		{
			int rate = data[2] | (data[3] << 8);
			return GSnd->LoadSoundRaw(data + 8, int(count), rate != 0 ? rate : 11025, 1, 8, sfx->LoopStartSample, -1, monoize);
		}
	}
	return GSnd->LoadSound(data, size, monoize);
}

static SoundLoadResult SoundLoadLump(const sfxinfo_t *sfx, int size, bool monoize)
{
	std::vector<unsigned char> data(static_cast<size_t>(size));
	Wads.ReadLump(sfx->LumpNum, data.data());
	return SoundDecodeLump(sfx, data.data(), size, monoize);
}

sfxinfo_t *S_LoadSound(sfxinfo_t *sfx)
{
	if (GSnd == nullptr || GSnd->IsNull() || sfx->Sample.isValid())
		return sfx;
	if (sfx->LumpNum == -1)
		sfx->LumpNum = sfx_empty;

	for (;;)
	{
		// An entry that already holds the lump's sample shares it.
		for (unsigned i = 0; i < S_sfx.Size(); i++)
		{
			sfxinfo_t *other = &S_sfx[i];
			if (other->Sample.isValid() && other->Link == sfxinfo_t::NO_LINK && other->LumpNum == sfx->LumpNum)
			{
				DPrintf(3, "Linked %s to %s (%d)\n", sfx->Name.GetChars(), other->Name.GetChars(), int(i));
				sfx->Link = i;
				if (sfx->Rolloff.NearDist == 0)
					sfx->Rolloff = S_Rolloff;
				return other;
			}
		}

		DPrintf(3, "Loading sound \"%s\" (%td)\n", sfx->Name.GetChars(), SoundIndexOf(sfx));
		int size = SoundLumpLength(sfx->LumpNum);
		if (size > 0)
		{
			SoundLoadResult result = SoundLoadLump(sfx, size, false);
			sfx->Sample = result.Handle;
			if (result.Usable3D)
				sfx->Sample3D = result.Handle;
		}
		// What cannot be decoded plays the empty sound, which the start
		// refuses to play.
		if (sfx->Sample.isValid() || sfx->LumpNum == sfx_empty)
			break;
		sfx->LumpNum = sfx_empty;
	}
	return sfx;
}

void S_LoadMonoSound(sfxinfo_t *sfx)
{
	if (GSnd == nullptr || GSnd->IsNull() || sfx->Sample3D.isValid())
		return;
	DPrintf(3, "Loading monoized sound \"%s\" (%td)\n", sfx->Name.GetChars(), SoundIndexOf(sfx));
	int size = SoundLumpLength(sfx->LumpNum);
	if (size < 1)
		return;
	sfx->Sample3D = SoundLoadLump(sfx, size, true).Handle;
}

void S_UnloadSound(sfxinfo_t *sfx)
{
	// A mono sample may have been loaded on its own; it goes back too, so
	// that no handle outlives the back end that made it.
	if (!sfx->Sample.isValid() && !sfx->Sample3D.isValid())
		return;
	if (GSnd != nullptr)
	{
		if (sfx->Sample3D.isValid() && sfx->Sample3D.Payload != sfx->Sample.Payload)
			GSnd->UnloadSound(sfx->Sample3D);
		if (sfx->Sample.isValid())
			GSnd->UnloadSound(sfx->Sample);
	}
	sfx->Sample.Clear();
	sfx->Sample3D.Clear();
	DPrintf(3, "Unloaded sound \"%s\" (%td)\n", sfx->Name.GetChars(), SoundIndexOf(sfx));
}

// Marks per entry of the table that need no clearing between uses: an
// entry is marked when its stamp is the current generation.
struct FSoundMarks
{
	TArray<unsigned> Stamps;
	unsigned Generation = 0;

	void Begin()
	{
		unsigned old = Stamps.Size();
		if (old < S_sfx.Size())
		{
			Stamps.Resize(S_sfx.Size());
			for (unsigned i = old; i < Stamps.Size(); i++)
				Stamps[i] = 0;
		}
		if (++Generation == 0)
		{
			for (unsigned &stamp : Stamps)
				stamp = 0;
			Generation = 1;
		}
	}
	bool Test(unsigned id) const { return Stamps[id] == Generation; }
	void Set(unsigned id) { Stamps[id] = Generation; }
	void Reset(unsigned id) { Stamps[id] = 0; }
};

// The random lists already expanded by the current caching.
static FSoundMarks SoundCacheExpanded;

// Where the links from id lead: the entry to load, a random list, or
// nothing (-1) for a player reference name, a link outside the table or a
// cycle the integrity check has not broken yet.
static int SoundFollowLinks(unsigned id)
{
	for (unsigned steps = 0; steps <= S_sfx.Size(); steps++)
	{
		const sfxinfo_t &sfx = S_sfx[id];
		if (sfx.IsPlayerReserved)
			return -1;
		if (sfx.IsRandomList || sfx.Link == sfxinfo_t::NO_LINK)
			return int(id);
		if (sfx.Link >= S_sfx.Size())
			return -1;
		id = sfx.Link;
	}
	return -1;
}

// Loads the entry and marks it used, and with it the entry whose sample it
// shares: precaching unloads every unused entry without a link, and the
// sample must stay for the entries that play it.
static void SoundCacheLoad(sfxinfo_t *sfx)
{
	sfxinfo_t *played = S_LoadSound(sfx);
	sfx->MarkUsed();
	played->MarkUsed();
}

// Caches the choices of the random list, and of every list they lead to,
// each list once. The lists keep their own stack, so deep nesting cannot
// exhaust the program's, and a list chosen twice over is walked once.
static void SoundCacheChoices(unsigned listowner)
{
	struct Frame
	{
		unsigned Owner;
		unsigned Next;
	};
	TArray<Frame> stack;
	SoundCacheExpanded.Begin();
	SoundCacheExpanded.Set(listowner);
	stack.Push({listowner, 0});
	while (stack.Size() > 0)
	{
		Frame &frame = stack.Last();
		const sfxinfo_t &owner = S_sfx[frame.Owner];
		const FRandomSoundList *list = owner.IsRandomList && owner.Link < RandomSoundLists.Size() ? &RandomSoundLists[owner.Link] : nullptr;
		if (list == nullptr || frame.Next >= list->NumChoices)
		{
			stack.Pop();
			continue;
		}
		unsigned choice = list->Choices[frame.Next++];
		if (choice >= S_sfx.Size())
			continue;
		S_sfx[choice].MarkUsed();
		if (GSnd == nullptr)
			continue;
		int end = SoundFollowLinks(choice);
		if (end < 0)
			continue;
		sfxinfo_t &target = S_sfx[end];
		if (target.IsRandomList)
		{
			if (!SoundCacheExpanded.Test(unsigned(end)))
			{
				SoundCacheExpanded.Set(unsigned(end));
				stack.Push({unsigned(end), 0});
			}
			continue;
		}
		SoundCacheLoad(&target);
	}
}

void S_CacheRandomSound(sfxinfo_t *sfx)
{
	if (sfx->IsRandomList)
		SoundCacheChoices(unsigned(SoundIndexOf(sfx)));
}

void S_CacheSound(sfxinfo_t *sfx)
{
	if (GSnd == nullptr || sfx->IsPlayerReserved)
		return;
	int end = SoundFollowLinks(unsigned(SoundIndexOf(sfx)));
	if (end < 0)
		return;
	sfxinfo_t &target = S_sfx[end];
	if (target.IsRandomList)
	{
		S_CacheRandomSound(&target);
		return;
	}
	SoundCacheLoad(&target);
}
