// The table of logical sounds: records, the name hash, lookups, definitions,
// random lists, the integrity check, loop tags and the console listings.

#include "sound/s_sound.h"

#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "core/sc_man.h"
#include "core/superfasthash.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_musictables.h"
#include "sound/s_playersounds.h"
#include "sound/s_soundcore.h"

TArray<sfxinfo_t> S_sfx;
TArray<FRandomSoundList> RandomSoundLists;
FRolloffInfo S_Rolloff;
int sfx_empty = -1;
int DefaultPitchMask;

static FRandom pr_randsound("RandSound");

// The table starts with room for the sounds of a small game.
[[maybe_unused]] static const bool SoundTableReserved = (S_sfx.Grow(128), true);

FSoundID::FSoundID(const char *name) : ID(S_FindSound(name))
{
}

const char *FSoundID::GetChars() const
{
	if (ID <= 0 || unsigned(ID) >= S_sfx.Size())
		return nullptr;
	return S_sfx[ID].Name.GetChars();
}

void S_HashSounds()
{
	S_sfx.ShrinkToFit();
	unsigned size = S_sfx.Size();
	for (sfxinfo_t &sfx : S_sfx)
		sfx.HashHead = 0;
	// Entry 0 is no sound and never found by name; later entries of a
	// chain are found first, as a redefinition should be.
	for (unsigned i = 1; i < size; i++)
	{
		unsigned bucket = MakeKey(S_sfx[i].Name.GetChars()) % size;
		S_sfx[i].HashNext = S_sfx[bucket].HashHead;
		S_sfx[bucket].HashHead = i;
	}
}

FSoundID S_FindSound(const char *logicalname)
{
	// The table may be empty before the definitions are first read.
	if (logicalname == nullptr || S_sfx.Size() == 0)
		return FSoundID(0);
	unsigned i = S_sfx[MakeKey(logicalname) % S_sfx.Size()].HashHead;
	while (i != 0 && strcasecmp(S_sfx[i].Name.GetChars(), logicalname) != 0)
		i = S_sfx[i].HashNext;
	return FSoundID(int(i));
}

int S_FindSoundNoHash(const char *logicalname)
{
	if (logicalname == nullptr)
		return 0;
	for (unsigned i = 1; i < S_sfx.Size(); i++)
	{
		if (strcasecmp(S_sfx[i].Name.GetChars(), logicalname) == 0)
			return int(i);
	}
	return 0;
}

int S_FindSoundByLump(int lump)
{
	if (lump == -1)
		return 0;
	for (unsigned i = 1; i < S_sfx.Size(); i++)
	{
		if (S_sfx[i].LumpNum == lump)
			return int(i);
	}
	return 0;
}

int S_FindSoundTentative(const char *name)
{
	int id = S_FindSoundNoHash(name);
	if (id == 0)
	{
		id = S_AddSoundLump(name, -1);
		S_sfx[id].IsTentative = true;
	}
	return id;
}

int S_AddSoundLump(const char *logicalname, int lump)
{
	sfxinfo_t newsfx;
	newsfx.Name = logicalname;
	newsfx.LumpNum = lump;
	newsfx.PitchMask = uint8_t(DefaultPitchMask);
	return int(S_sfx.Push(newsfx));
}

int S_DefineSound(const char *logicalname, int lump, FScanner *sc)
{
	int sfxid = S_FindSoundNoHash(logicalname);
	if (sfxid == 0)
		return S_AddSoundLump(logicalname, lump);

	sfxinfo_t *sfx = &S_sfx[sfxid];
	if (sfx->IsPlayerReserved)
	{
		if (sc != nullptr)
			sc->ScriptError("Sounds that are reserved for players cannot be reassigned");
		I_Error("Sounds that are reserved for players cannot be reassigned");
	}
	// Redefining a compatibility name redefines the player sound it
	// stands for.
	if (sfx->IsPlayerCompat && sfx->Link < S_sfx.Size())
		sfx = &S_sfx[sfx->Link];
	if (sfx->IsRandomList && sfx->Link < RandomSoundLists.Size())
	{
		FRandomSoundList &list = RandomSoundLists[sfx->Link];
		delete[] list.Choices;
		list.Choices = nullptr;
		list.NumChoices = 0;
		list.Owner = 0;
	}
	sfx->Link = sfxinfo_t::NO_LINK;
	sfx->LumpNum = lump;
	sfx->IsRandomList = false;
	sfx->IsTentative = false;
	if (sfx->NearLimit == -1)
	{
		sfx->NearLimit = 2;
		sfx->LimitRange = 256 * 256;
	}
	return sfxid;
}

int S_AddSound(const char *logicalname, const char *lumpname, FScanner *)
{
	int lump = lumpname != nullptr ? Wads.CheckNumForFullName(lumpname, true, NAMESPACE_SOUNDS) : -1;
	return S_DefineSound(logicalname, lump, nullptr);
}

FSoundID S_PickReplacement(FSoundID refid)
{
	int id = refid.GetIndex();
	while (id > 0 && unsigned(id) < S_sfx.Size() && S_sfx[id].IsRandomList)
	{
		unsigned link = S_sfx[id].Link;
		if (link >= RandomSoundLists.Size() || RandomSoundLists[link].NumChoices == 0)
			break;
		const FRandomSoundList &list = RandomSoundLists[link];
		id = list.Choices[pr_randsound() % list.NumChoices];
	}
	return FSoundID(id);
}

// The records a record leads to: the choices of a random list, or the
// target of any other link.
static unsigned SoundTableLinkCount(const sfxinfo_t &sfx)
{
	if (sfx.IsRandomList)
		return sfx.Link < RandomSoundLists.Size() ? RandomSoundLists[sfx.Link].NumChoices : 0;
	return sfx.Link != sfxinfo_t::NO_LINK ? 1 : 0;
}

static unsigned SoundTableLinkTarget(const sfxinfo_t &sfx, unsigned i)
{
	return sfx.IsRandomList ? RandomSoundLists[sfx.Link].Choices[i] : sfx.Link;
}

// Whether the search follows a link to target: indices outside the table
// lead nowhere, and a player reference name ends the search.
static bool SoundTableFollows(unsigned target)
{
	return target < S_sfx.Size() && !S_sfx[target].IsPlayerReserved;
}

// Numbers the strongly connected parts of the link graph (Tarjan's method,
// with its own stack so that long chains cannot exhaust the program's): a
// record is on a cycle exactly when its part has more than one record or
// it links to itself. Returns each record's part; partsize gets each
// part's record count.
static TArray<unsigned> SoundTableLinkParts(TArray<unsigned> &partsize)
{
	struct Frame
	{
		unsigned Record;
		unsigned Next;
	};
	const unsigned size = S_sfx.Size();
	const unsigned unvisited = ~0u;
	TArray<unsigned> order, low, part, pending;
	TArray<Frame> stack;
	order.Resize(size);
	low.Resize(size);
	part.Resize(size);
	for (unsigned i = 0; i < size; i++)
	{
		order[i] = unvisited;
		part[i] = unvisited;
	}
	unsigned counter = 0;
	for (unsigned root = 0; root < size; root++)
	{
		if (order[root] != unvisited || S_sfx[root].IsPlayerReserved)
			continue;
		stack.Push({root, 0});
		order[root] = low[root] = counter++;
		pending.Push(root);
		while (stack.Size() > 0)
		{
			Frame &frame = stack.Last();
			const unsigned r = frame.Record;
			const sfxinfo_t &sfx = S_sfx[r];
			if (frame.Next < SoundTableLinkCount(sfx))
			{
				unsigned target = SoundTableLinkTarget(sfx, frame.Next++);
				if (!SoundTableFollows(target))
					continue;
				if (order[target] == unvisited)
				{
					order[target] = low[target] = counter++;
					pending.Push(target);
					stack.Push({target, 0});
				}
				else if (part[target] == unvisited && order[target] < low[r])
				{
					low[r] = order[target];
				}
				continue;
			}
			stack.Pop();
			if (stack.Size() > 0 && low[r] < low[stack.Last().Record])
				low[stack.Last().Record] = low[r];
			if (low[r] == order[r])
			{
				unsigned id = partsize.Push(0);
				unsigned member = r;
				do
				{
					pending.Pop(member);
					part[member] = id;
					partsize[id]++;
				} while (member != r);
			}
		}
	}
	return part;
}

static bool SoundTableOnCycle(unsigned r, const TArray<unsigned> &part, const TArray<unsigned> &partsize)
{
	if (part[r] == ~0u)
		return false;
	if (partsize[part[r]] > 1)
		return true;
	const sfxinfo_t &sfx = S_sfx[r];
	for (unsigned i = 0, n = SoundTableLinkCount(sfx); i < n; i++)
	{
		if (SoundTableLinkTarget(sfx, i) == r)
			return true;
	}
	return false;
}

// A part with more records than this is a cycle no definitions write by
// hand: it is reported once, at its first record, and the chains of its
// reports are cut after this many lines.
static constexpr unsigned SoundTableChainLimit = 64;

// Searches the links from start, within its part, for the ways back to it,
// reporting each (or only the first) with the chain that leads there. A
// record is followed once per start, so branching lists cannot make the
// search explode.
static void SoundTableReportCycles(unsigned start, bool firstonly, const TArray<unsigned> &part, TArray<unsigned> &onpath,
	TArray<unsigned> &visited)
{
	struct Frame
	{
		unsigned Record;
		unsigned Next;
	};
	TArray<Frame> stack;
	const unsigned mark = start + 1;

	stack.Push({start, 0});
	onpath[start] = mark;
	while (stack.Size() > 0)
	{
		Frame &frame = stack.Last();
		const sfxinfo_t &sfx = S_sfx[frame.Record];
		if (frame.Next >= SoundTableLinkCount(sfx))
		{
			onpath[frame.Record] = 0;
			visited[frame.Record] = mark;
			stack.Pop();
			continue;
		}
		unsigned target = SoundTableLinkTarget(sfx, frame.Next++);
		if (target == start)
		{
			Printf(sfx.IsRandomList ? "\034Grecursive sound $random found for %s:\n" : "\034Grecursive sound $alias found for %s:\n",
				S_sfx[start].Name.GetChars());
			unsigned shown = stack.Size() - 1 < SoundTableChainLimit ? stack.Size() : SoundTableChainLimit + 1;
			for (unsigned i = 1; i < shown; i++)
				Printf("\034I    -> %s\n", S_sfx[stack[i].Record].Name.GetChars());
			if (shown < stack.Size())
				Printf("\034I    -> ... (%u more)\n", stack.Size() - shown);
			if (firstonly)
				break;
			continue;
		}
		if (!SoundTableFollows(target) || part[target] != part[start] || onpath[target] == mark || visited[target] == mark)
			continue;
		onpath[target] = mark;
		stack.Push({target, 0});
	}
	for (const Frame &frame : stack)
		onpath[frame.Record] = 0;
}

void S_CheckIntegrity()
{
	const unsigned size = S_sfx.Size();
	TArray<unsigned> partsize;
	const TArray<unsigned> part = SoundTableLinkParts(partsize);
	TArray<uint8_t> broken, reported;
	TArray<unsigned> onpath, visited;
	broken.Resize(size);
	onpath.Resize(size);
	visited.Resize(size);
	reported.Resize(partsize.Size());
	for (unsigned i = 0; i < size; i++)
	{
		broken[i] = SoundTableOnCycle(i, part, partsize);
		onpath[i] = visited[i] = 0;
	}
	for (unsigned i = 0; i < partsize.Size(); i++)
		reported[i] = 0;
	for (unsigned i = 0; i < size; i++)
	{
		if (!broken[i])
			continue;
		if (partsize[part[i]] <= SoundTableChainLimit)
		{
			SoundTableReportCycles(i, false, part, onpath, visited);
		}
		else if (!reported[part[i]])
		{
			reported[part[i]] = 1;
			SoundTableReportCycles(i, true, part, onpath, visited);
		}
	}
	for (unsigned i = 0; i < size; i++)
	{
		if (broken[i])
		{
			Printf("\034GSound %s has been disabled\n", S_sfx[i].Name.GetChars());
			S_sfx[i].IsRandomList = false;
			S_sfx[i].Link = 0;
		}
	}
}

bool S_ParseTimeTag(const char *tag, bool *as_samples, unsigned int *time)
{
	unsigned fields[3] = {0, 0, 0};
	unsigned fraction[3] = {0, 0, 0};
	int field = 0, digits = 0;
	bool point = false;

	for (const char *p = tag; *p != 0; p++)
	{
		char c = *p;
		if (c >= '0' && c <= '9')
		{
			if (!point)
				fields[field] = fields[field] * 10 + unsigned(c - '0');
			else if (digits < 3)
				fraction[digits++] = unsigned(c - '0');
		}
		else if (c == ':')
		{
			if (point || field == 2)
				return false;
			field++;
		}
		else if (c == '.')
		{
			if (point || field == 0)
				return false;
			point = true;
		}
		else
		{
			return false;
		}
	}
	if (field == 0)
	{
		*as_samples = true;
		*time = fields[0];
		return true;
	}
	unsigned seconds = field == 1 ? fields[0] * 60 + fields[1] : (fields[0] * 60 + fields[1]) * 60 + fields[2];
	*as_samples = false;
	*time = seconds * 1000 + fraction[0] * 100 + fraction[1] * 10 + fraction[2];
	return true;
}

void S_ClearSoundData()
{
	static bool registered;
	if (!registered)
	{
		registered = true;
		addterm(S_ClearSoundData, "S_ClearSoundData");
	}
	S_StopAllChannels();
	for (sfxinfo_t &sfx : S_sfx)
		S_UnloadSound(&sfx);
	S_sfx.Clear();
	for (FRandomSoundList &list : RandomSoundLists)
		delete[] list.Choices;
	RandomSoundLists.Clear();
	S_ClearPlayerSounds();
	S_ClearMusicTables();
}

// The name a link leads to, for the listings.
static const char *SoundTableLinkName(unsigned link)
{
	return link < S_sfx.Size() ? S_sfx[link].Name.GetChars() : "";
}

CCMD(soundlist)
{
	for (unsigned i = 0; i < S_sfx.Size(); i++)
	{
		const sfxinfo_t &sfx = S_sfx[i];
		if (sfx.IsRandomList)
		{
			Printf("%3d. %s -> #%d {", int(i), sfx.Name.GetChars(), int(sfx.Link));
			if (sfx.Link < RandomSoundLists.Size())
			{
				const FRandomSoundList &list = RandomSoundLists[sfx.Link];
				for (unsigned j = 0; j < list.NumChoices; j++)
					Printf(" %s ", SoundTableLinkName(list.Choices[j]));
			}
			Printf("}\n");
		}
		else if (sfx.IsPlayerReserved)
		{
			Printf("%3d. %s <<player sound %d>>\n", int(i), sfx.Name.GetChars(), int(sfx.Link));
		}
		else if (sfx.LumpNum == -1 && sfx.Link == sfxinfo_t::NO_LINK)
		{
			Printf("%3d. %s **not present**\n", int(i), sfx.Name.GetChars());
		}
		else if (sfx.LumpNum == -1)
		{
			Printf("%3d. %s -> %s\n", int(i), sfx.Name.GetChars(), SoundTableLinkName(sfx.Link));
		}
		else
		{
			FString lumpname;
			Wads.GetLumpName(lumpname, sfx.LumpNum);
			Printf("%3d. %s (%s)\n", int(i), sfx.Name.GetChars(), lumpname.GetChars());
		}
		Printf("    PitchMask = %d\n", sfx.PitchMask);
	}
}

CCMD(soundlinks)
{
	for (const sfxinfo_t &sfx : S_sfx)
	{
		if (sfx.Link != sfxinfo_t::NO_LINK && !sfx.IsRandomList && !sfx.IsPlayerReserved)
			Printf("%s -> %s\n", sfx.Name.GetChars(), SoundTableLinkName(sfx.Link));
	}
}
