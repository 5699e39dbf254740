// Player sounds: the sound classes and their lists per gender, filled by the
// sound definitions and by skins, and the lookup with its fallbacks.

#include "sound/s_playersounds.h"

#include <algorithm>
#include <strings.h>

#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"

TArray<FPlayerClassLookup> PlayerSoundClasses;
TArray<FPlayerSoundHashTable> PlayerSoundLists;
TArray<FSavedPlayerSoundInfo> SkinPlayerSounds;
bool PlayerSoundClassesSorted;
FString DefaultSoundClassName;
int DefaultSoundClass = -1;
int NumReservedPlayerSounds;

// Marks a gender slot of FPlayerClassLookup that has no list yet; the same 0xFFFF the header
// names.
static constexpr uint16_t NO_LIST = 0xFFFF;

FPlayerSoundHashTable::FPlayerSoundHashTable(const FPlayerSoundHashTable &other)
{
	CopyFrom(other);
}

FPlayerSoundHashTable &FPlayerSoundHashTable::operator=(const FPlayerSoundHashTable &other)
{
	// Without this guard, Free would delete the source's chains before CopyFrom reads them.
	if (this != &other)
	{
		Free();
		CopyFrom(other);
	}
	return *this;
}

FPlayerSoundHashTable::~FPlayerSoundHashTable()
{
	Free();
}

// Each head is advanced until it is null, so the table is left empty. CopyFrom relies on this,
// because it only writes buckets that have entries in the source.
void FPlayerSoundHashTable::Free()
{
	for (Entry *&head : Buckets)
	{
		while (head != nullptr)
		{
			Entry *next = head->Next;
			delete head;
			head = next;
		}
	}
}

void FPlayerSoundHashTable::CopyFrom(const FPlayerSoundHashTable &other)
{
	for (unsigned i = 0; i < NUM_BUCKETS; i++)
	{
		// Keeps each chain's order.
		Entry **tail = &Buckets[i];
		for (const Entry *e = other.Buckets[i]; e != nullptr; e = e->Next)
		{
			*tail = new Entry{nullptr, e->PlayerSoundID, e->SfxID};
			tail = &(*tail)->Next;
		}
	}
}

// The bucket is the number modulo 23, so number 25 goes in bucket 2. A number already present gets
// its sound replaced in place. A new number is put at the head of its chain.
void FPlayerSoundHashTable::AddSound(int player_sound_id, int sfx_id)
{
	Entry *&head = Buckets[unsigned(player_sound_id) % NUM_BUCKETS];
	for (Entry *e = head; e != nullptr; e = e->Next)
	{
		if (e->PlayerSoundID == player_sound_id)
		{
			e->SfxID = sfx_id;
			return;
		}
	}
	head = new Entry{head, player_sound_id, sfx_id};
}

int FPlayerSoundHashTable::LookupSound(int player_sound_id) const
{
	for (const Entry *e = Buckets[unsigned(player_sound_id) % NUM_BUCKETS]; e != nullptr; e = e->Next)
	{
		if (e->PlayerSoundID == player_sound_id)
			return e->SfxID;
	}
	return 0;
}

void FPlayerSoundHashTable::MarkUsed() const
{
	for (const Entry *head : Buckets)
	{
		for (const Entry *e = head; e != nullptr; e = e->Next)
		{
			// Ids of 0 or less, and ids past the end of the sound table, are skipped.
			if (e->SfxID > 0 && unsigned(e->SfxID) < S_sfx.Size())
				S_sfx[e->SfxID].MarkUsed();
		}
	}
}

int S_FindPlayerClass(const char *name)
{
	if (name == nullptr)
		return -1;
	// Until S_ShrinkPlayerSoundLists sorts the classes, lookups scan the whole list. After that
	// they use a binary search with the same strcasecmp order the sort used.
	if (!PlayerSoundClassesSorted)
	{
		for (unsigned i = 0; i < PlayerSoundClasses.Size(); i++)
		{
			if (strcasecmp(PlayerSoundClasses[i].Name.GetChars(), name) == 0)
				return int(i);
		}
		return -1;
	}
	int lo = 0;
	int hi = int(PlayerSoundClasses.Size()) - 1;
	while (lo <= hi)
	{
		// With three sorted classes, the search first compares index 1, then moves to index 0 or
		// 2.
		int mid = (lo + hi) / 2;
		int cmp = strcasecmp(PlayerSoundClasses[mid].Name.GetChars(), name);
		if (cmp == 0)
			return mid;
		if (cmp < 0)
			lo = mid + 1;
		else
			hi = mid - 1;
	}
	return -1;
}

int S_AddPlayerClass(const char *name)
{
	int cnum = S_FindPlayerClass(name);
	if (cnum != -1)
		return cnum;
	FPlayerClassLookup lookup;
	lookup.Name = name;
	lookup.GenderList[0] = lookup.GenderList[1] = lookup.GenderList[2] = NO_LIST;
	cnum = int(PlayerSoundClasses.Push(lookup));
	// An appended class can break the sorted order, so lookups go back to scanning.
	PlayerSoundClassesSorted = false;
	// The first class ever added becomes the default class. Its index is found again after
	// sorting, because the sort moves it.
	if (DefaultSoundClassName.IsEmpty())
	{
		DefaultSoundClassName = name;
		DefaultSoundClass = cnum;
	}
	return cnum;
}

// The list of the class and gender, made when it is missing.
static FPlayerSoundHashTable &S_PlayerSoundList(const char *pclass, int gender)
{
	int cnum = S_AddPlayerClass(pclass);
	uint16_t &index = PlayerSoundClasses[cnum].GenderList[gender];
	// Lists are made only when a class and gender first receive a sound.
	if (index == NO_LIST)
		index = uint16_t(PlayerSoundLists.Push(FPlayerSoundHashTable()));
	return PlayerSoundLists[index];
}

// Genders outside 0..2 are male, as user information never gives them.
static int S_ClampGender(int gender)
{
	// A gender of 5 or -1 becomes 0.
	return gender >= 0 && gender < 3 ? gender : 0;
}

int S_AddPlayerSound(const char *pclass, int gender, int refid, int lumpnum, bool fromskin)
{
	gender = S_ClampGender(gender);
	if (refid <= 0 || unsigned(refid) >= S_sfx.Size())
		return 0;
	FString fakename;
	// The name is the class, the gender digit in quotes, then the reference name: class "x",
	// gender 1 and "*pain100" give x"1"*pain100. Each class and gender therefore gets its own
	// table entry.
	fakename.Format("%s\"%c\"%s", pclass, '0' + gender, S_sfx[refid].Name.GetChars());
	int id = S_AddSoundLump(fakename.GetChars(), lumpnum);
	// The key is the reference's Link, which S_ReservePlayerSound set to its reserved number.
	S_PlayerSoundList(pclass, gender).AddSound(int(S_sfx[refid].Link), id);
	// Skin sounds are recorded because S_ClearPlayerSounds keeps SkinPlayerSounds, so
	// S_RestoreSkinPlayerSounds can enter them again.
	if (fromskin)
		SkinPlayerSounds.Push({FName(pclass), gender, refid, lumpnum, false});
	return id;
}

int S_AddPlayerSound(const char *pclass, int gender, int refid, const char *lumpname)
{
	int lump = lumpname != nullptr ? Wads.CheckNumForFullName(lumpname, true, NAMESPACE_SOUNDS) : -1;
	return S_AddPlayerSound(pclass, gender, refid, lump, false);
}

int S_AddPlayerSoundExisting(const char *pclass, int gender, int refid, int aliasto, bool fromskin)
{
	gender = S_ClampGender(gender);
	// An invalid reference records nothing and returns the alias unchanged.
	if (refid <= 0 || unsigned(refid) >= S_sfx.Size())
		return aliasto;
	S_PlayerSoundList(pclass, gender).AddSound(int(S_sfx[refid].Link), aliasto);
	if (fromskin)
		SkinPlayerSounds.Push({FName(pclass), gender, refid, aliasto, true});
	return aliasto;
}

void S_ShrinkPlayerSoundLists()
{
	PlayerSoundLists.ShrinkToFit();
	PlayerSoundClasses.ShrinkToFit();
	// A game may define no player sounds at all.
	if (PlayerSoundClasses.Size() > 0)
		std::sort(&PlayerSoundClasses[0], &PlayerSoundClasses[0] + PlayerSoundClasses.Size(),
			[](const FPlayerClassLookup &a, const FPlayerClassLookup &b) {
				return strcasecmp(a.Name.GetChars(), b.Name.GetChars()) < 0;
			});
	// The default class is looked up again by name, because sorting moved its index.
	PlayerSoundClassesSorted = true;
	DefaultSoundClass = S_FindPlayerClass(DefaultSoundClassName.GetChars());
}

void S_RestoreSkinPlayerSounds()
{
	for (const FSavedPlayerSoundInfo &info : SkinPlayerSounds)
	{
		if (!info.IsAlias)
			S_AddPlayerSound(info.ClassName.GetChars(), info.Gender, info.RefID, info.LumpOrTarget, false);
		else
			S_AddPlayerSoundExisting(info.ClassName.GetChars(), info.Gender, info.RefID, info.LumpOrTarget, false);
	}
}

void S_ClearPlayerSounds()
{
	PlayerSoundClasses.Clear();
	PlayerSoundLists.Clear();
	PlayerSoundClassesSorted = false;
	DefaultSoundClassName = "";
	DefaultSoundClass = -1;
	NumReservedPlayerSounds = 0;
}

int S_ReservePlayerSound(const char *name, FScanner &sc)
{
	int id = S_FindSoundNoHash(name);
	// A name that was only used tentatively may still become a player reference.
	if (id != 0 && !S_sfx[id].IsPlayerReserved && !S_sfx[id].IsTentative)
		sc.ScriptError("%s has already been used for a non-player sound.", name);
	if (id == 0)
	{
		id = S_DefineSound(name, -1, &sc);
		S_sfx[id].IsTentative = true;
	}
	sfxinfo_t &sfx = S_sfx[id];
	// Only a new or tentative sound gets a number. The first reservation gets 0, the next 1, and
	// so on. Reserving an existing reference again returns the same id with no new number.
	if (sfx.IsTentative)
	{
		sfx.Link = unsigned(NumReservedPlayerSounds++);
		sfx.IsTentative = false;
		sfx.IsPlayerReserved = true;
	}
	return id;
}

// A sound a lookup may settle on: it plays something, stands for something,
// or is meant to be silent.
static bool S_PlayerSoundAvailable(int sid)
{
	if (sid <= 0 || unsigned(sid) >= S_sfx.Size())
		return false;
	const sfxinfo_t &sfx = S_sfx[sid];
	// The empty lump counts as having nothing to play; a link or explicit silence still counts as
	// available.
	return (sfx.LumpNum != -1 && sfx.LumpNum != sfx_empty) || sfx.Link != sfxinfo_t::NO_LINK || sfx.IsPlayerSilent;
}

int S_LookupClassSound(int playerclass, int gender, int refid)
{
	if (playerclass == -1)
		playerclass = DefaultSoundClass;
	if (playerclass < 0 || unsigned(playerclass) >= PlayerSoundClasses.Size())
		return 0;
	if (refid <= 0 || unsigned(refid) >= S_sfx.Size())
		return 0;
	gender = S_ClampGender(gender);

	const FPlayerClassLookup &lookup = PlayerSoundClasses[playerclass];
	int listgender = gender;
	int listidx = lookup.GenderList[gender];
	// When the gender has no list, the first list in the order male, female, other is used. A
	// class with no list at all falls back to the default class.
	if (listidx == NO_LIST)
	{
		for (int g = 0; g < 3; g++)
		{
			if (lookup.GenderList[g] != NO_LIST)
			{
				listidx = lookup.GenderList[g];
				listgender = g;
				break;
			}
		}
		if (listidx == NO_LIST)
		{
			if (playerclass != DefaultSoundClass && DefaultSoundClass >= 0)
				return S_LookupClassSound(DefaultSoundClass, gender, refid);
			return 0;
		}
	}

	int sid = PlayerSoundLists[listidx].LookupSound(int(S_sfx[refid].Link));
	// Before sorting, while definitions are still being read, the raw result is returned without
	// any fallback.
	if (!PlayerSoundClassesSorted || S_PlayerSoundAvailable(sid))
		return sid;
	// An unavailable sound first retries male of the same class, then the default class. Each
	// retry moves to male or to the default class, so the recursion ends.
	if (gender != 0)
		return S_LookupClassSound(playerclass, 0, refid);
	if (playerclass != DefaultSoundClass && DefaultSoundClass >= 0)
		return S_LookupClassSound(DefaultSoundClass, listgender, refid);
	return sid;
}

int S_LookupPlayerSound(const char *playerclass, int gender, int refid)
{
	if (refid <= 0 || unsigned(refid) >= S_sfx.Size())
		return 0;
	// An ordinary sound stands for itself.
	if (!S_sfx[refid].IsPlayerReserved)
		return refid;
	return S_LookupClassSound(S_FindPlayerClass(playerclass), gender, refid);
}

int S_LookupPlayerSound(const char *playerclass, int gender, const char *name)
{
	return S_LookupPlayerSound(playerclass, gender, S_FindSound(name).GetIndex());
}

void S_MarkPlayerSounds(const char *playerclass)
{
	int cnum = S_FindPlayerClass(playerclass);
	// An unknown class marks the default class's sounds instead.
	if (cnum < 0)
		cnum = DefaultSoundClass;
	if (cnum < 0 || unsigned(cnum) >= PlayerSoundClasses.Size())
		return;
	for (uint16_t index : PlayerSoundClasses[cnum].GenderList)
	{
		if (index != NO_LIST)
			PlayerSoundLists[index].MarkUsed();
	}
}

// One step of a sound's links for the actor; false when the walk ends
// here (no link, or a random sound, which stands for itself).
static bool S_EquivalenceStep(AActor *actor, int &id)
{
	if (id <= 0 || unsigned(id) >= S_sfx.Size())
		return false;
	const sfxinfo_t &sfx = S_sfx[id];
	if (sfx.Link == sfxinfo_t::NO_LINK || sfx.IsRandomList)
		return false;
	// A player reference is resolved through the actor's skin; any other link is followed
	// directly.
	if (sfx.IsPlayerReserved)
		id = S_FindSkinnedSound(actor, FSoundID(id)).GetIndex();
	else
		id = int(sfx.Link);
	return true;
}

bool S_AreSoundsEquivalent(AActor *actor, int id1, int id2)
{
	if (id1 == id2)
		return true;
	if (id1 == 0 || id2 == 0)
		return false;
	// Aliases of references to each other would lead round for ever; each
	// walk is cut after as many steps as the table has records, and the
	// ids reached then are compared.
	const unsigned limit = S_sfx.Size();
	// These loops have empty bodies; each step happens in S_EquivalenceStep inside the condition.
	for (unsigned steps = 0; steps < limit && S_EquivalenceStep(actor, id1); steps++)
	{
	}
	for (unsigned steps = 0; steps < limit && S_EquivalenceStep(actor, id2); steps++)
	{
	}
	return id1 == id2;
}

bool S_AreSoundsEquivalent(AActor *actor, const char *name1, const char *name2)
{
	return S_AreSoundsEquivalent(actor, S_FindSound(name1).GetIndex(), S_FindSound(name2).GetIndex());
}
