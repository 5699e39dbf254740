#pragma once
// Thinkers: collected objects that the play simulation runs once per game
// tic. They live in 128 status lists; lists 32 and up are ticked, the lower
// ones hold thinkers that never tick.

#include <cstdint>

#include "objects/dobject.h"

class DThinker;

enum
{
	MAX_STATNUM = 127,
	// The first list that is ticked.
	STAT_FIRST_THINKING = 32,
	// Lists that DestroyAllThinkers keeps: travelling actors and their kin.
	STAT_TRAVELLING = 4,
	STAT_STATIC = 5,
	// The list of a thinker made through its class registration.
	STAT_DEFAULT = 100,
};

// A ring of thinkers around a sentinel thinker made on first use. The
// sentinel is an ordinary collected object: marking it marks the ring.
struct FThinkerList
{
	// Creates the sentinel if needed and inserts at the tail.
	void AddTail(DThinker *thinker);
	// The first thinker, or null for an empty list.
	DThinker *GetHead() const;
	bool IsEmpty() const { return GetHead() == nullptr; }

	DThinker *ListSentinel = nullptr;
};

class DThinker : public DObject
{
	DECLARE_CLASS(DThinker, DObject)
public:
	explicit DThinker(int statnum = STAT_DEFAULT);
	// Constructs a list sentinel, which is linked into no list.
	struct SentinelTag
	{
	};
	explicit DThinker(SentinelTag);

	void OnDestroy() override;
	size_t PropagateMark() override;

	virtual void Tick() {}
	virtual void PostBeginPlay() {}
	// Sets ObjBegunPlay, then runs the script or the native post-spawn hook.
	virtual void CallPostBeginPlay();
	virtual void PostSerialize() {}

	// The script Tick when the class has one, else the native one.
	void CallTick();
	void ChangeStatNum(int statnum);
	// Unlinks the thinker from its list; hands NextToThink on to its
	// successor.
	void Remove();

	static void RunThinkers();
	static void DestroyAllThinkers();
	// Destroys the thinkers of one list, then its sentinel.
	static void DestroyThinkersInList(FThinkerList &list);
	// The ticked and the fresh ring of one status list; no collection.
	static void DestroyThinkersInList(int statnum);
	static void MarkRoots();
	static DThinker *FirstThinker(int statnum);
	// The savegame form of the lists, "thinkers": per stat the main list,
	// then the fresh one, as object references.
	static void SerializeThinkers(FSerializer &arc, bool keepPlayers);

	// Stat numbers outside 0 to 127, compared as unsigned, become 127.
	static int ClampStat(int statnum) { return unsigned(statnum) > MAX_STATNUM ? MAX_STATNUM : statnum; }

	DThinker *NextInList = nullptr;
	DThinker *PrevInList = nullptr;

	static FThinkerList Thinkers[MAX_STATNUM + 1];
	static FThinkerList FreshThinkers[MAX_STATNUM + 1];
	// While set, constructed thinkers join no list.
	static bool bSerialOverride;

	static FScriptVirtual TickVirtual;
	static FScriptVirtual PostBeginPlayVirtual;

private:
	static int TickThinkers(FThinkerList *list, FThinkerList *dest);
};

// The thinker the running pass visits next; a collector root.
extern DThinker *NextToThink;
// For the "think" page: seconds spent in the last pass, and thinkers ticked.
extern double ThinkTimer;
extern int TickedThinkerCount;

// Finds thinkers of a class (and, unless exact, of its subclasses) in one
// status list or in every ticked list.
class FThinkerIterator
{
public:
	// A stat of 128 or more (as unsigned) walks lists 32 to 127.
	FThinkerIterator(const PClass *type, int statnum = MAX_STATNUM + 1);
	// Starts after prev unless its successor is a sentinel.
	FThinkerIterator(const PClass *type, int statnum, DThinker *prev);

	DThinker *Next(bool exact = false);
	void Reinit();

protected:
	const PClass *IterClass;
	DThinker *IterCurrent;
	uint8_t IterStat;
	bool IterAllStats;
	bool IterInFresh;
};

// The iterator for scripts. Its current thinker is a collected pointer, so
// an iterator kept across tics never reaches a freed thinker.
class DThinkerIterator : public DObject, public FThinkerIterator
{
	DECLARE_CLASS(DThinkerIterator, DObject)
	HAS_OBJECT_POINTERS
public:
	explicit DThinkerIterator(const PClass *type = nullptr, int statnum = MAX_STATNUM + 1)
	    : FThinkerIterator(type, statnum)
	{
	}
};
