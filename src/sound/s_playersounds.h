#pragma once
// Player sounds: reference names ("*pain100") resolved per sound class and
// gender through one small hash table per class and gender.

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

#include <cstdint>
#include <type_traits>

class FScanner;

// The concrete sounds of one class and gender, by reserved number.
class FPlayerSoundHashTable
{
public:
	FPlayerSoundHashTable() = default;
	FPlayerSoundHashTable(const FPlayerSoundHashTable &other);
	FPlayerSoundHashTable &operator=(const FPlayerSoundHashTable &other);
	~FPlayerSoundHashTable();

	// A second entry for the same number replaces the first's sound.
	void AddSound(int player_sound_id, int sfx_id);
	// The sound entered for the number; 0 for none.
	int LookupSound(int player_sound_id) const;
	// Marks every sound of the table used.
	void MarkUsed() const;

	static constexpr unsigned NUM_BUCKETS = 23;

	struct Entry
	{
		Entry *Next;
		int PlayerSoundID;
		int SfxID;
	};
	// The chain of a bucket, head first; for the tests of its layout.
	const Entry *Bucket(unsigned i) const { return Buckets[i]; }

private:
	void Free();
	void CopyFrom(const FPlayerSoundHashTable &other);

	Entry *Buckets[NUM_BUCKETS] = {};
};

// Its nodes hang off the buckets, never back into the table.
template<> struct IsRelocatable<FPlayerSoundHashTable> : std::true_type {};

// One sound class: its lists for male (0), female (1) and other (2).
struct FPlayerClassLookup
{
	FString Name;
	uint16_t GenderList[3]; // indexes PlayerSoundLists; 0xFFFF for none
};
template<> struct IsRelocatable<FPlayerClassLookup> : std::true_type {};

// A player sound a skin defined, kept across re-readings of the definitions.
struct FSavedPlayerSoundInfo
{
	FName ClassName;
	int32_t Gender;
	int32_t RefID;
	int32_t LumpOrTarget;
	bool IsAlias;
};

extern TArray<FPlayerClassLookup> PlayerSoundClasses;
extern TArray<FPlayerSoundHashTable> PlayerSoundLists;
extern TArray<FSavedPlayerSoundInfo> SkinPlayerSounds;
extern bool PlayerSoundClassesSorted;
extern FString DefaultSoundClassName;
extern int DefaultSoundClass;
// Reserved numbers handed out so far.
extern int NumReservedPlayerSounds;

// The class of that name (any case); -1 when there is none.
int S_FindPlayerClass(const char *name);
// The class of that name, appended when it is new; its index.
int S_AddPlayerClass(const char *name);
// The sound of reserved reference refid for class (-1: the default class)
// and gender, with the fallbacks of male and of the default class.
int S_LookupClassSound(int playerclass, int gender, int refid);
int S_LookupPlayerSound(const char *playerclass, int gender, const char *name);
int S_LookupPlayerSound(const char *playerclass, int gender, int refid);
// Makes the name a player-sound reference (defining it when new) and
// returns its id; naming an ordinary sound is a script error.
int S_ReservePlayerSound(const char *name, FScanner &sc);
// The same as S_AddPlayerSound of s_sound.h with the lump found by name in
// the sounds namespace (-1 for null), not from a skin.
int S_AddPlayerSound(const char *pclass, int gender, int refid, const char *lumpname);
class AActor;
// Whether two sound ids end in the same sound for the actor: aliases and
// player references are followed, a random sound stands for itself. A walk
// that leads round is cut after as many steps as the table has records.
bool S_AreSoundsEquivalent(AActor *actor, int id1, int id2);
// Enters the skins' saved sounds again after the definitions were re-read.
void S_RestoreSkinPlayerSounds();
// Empties the classes, lists and reserved numbers (not the skins' sounds).
void S_ClearPlayerSounds();
