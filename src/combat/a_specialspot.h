#pragma once
// Special spots: invisible map things that mark places where an item may
// appear once per level, where respawning items reappear, or where actors
// may teleport to. One thinker keeps a list of spots per spot class.

#include <cstdint>

#include "core/tarray.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"

class FSerializer;
class PClassActor;

class ASpecialSpot : public AActor
{
	DECLARE_CLASS(ASpecialSpot, AActor)
public:
	void BeginPlay() override;
	void OnDestroy() override;
};

// The spots of one class, and how the selections have used them.
struct FSpotList
{
	PClassActor *Type = nullptr;
	TArray<ASpecialSpot *> Spots; // in registration order
	uint32_t Index = 0;           // next position for turn-by-turn selection
	uint32_t SkipCount = 0;       // calls skipped since the last turn
	uint32_t numcalls = 0;        // spots handed out by any selection
};

// Its array moves with its bytes: it points at its storage, never into
// itself.
template<> struct IsRelocatable<FSpotList> : std::true_type {};

class DSpotState : public DThinker
{
	DECLARE_CLASS(DSpotState, DThinker)
public:
	// Only one spot state may live at a time.
	DSpotState();

	void OnDestroy() override;
	void Serialize(FSerializer &arc) override;
	size_t PropagateMark() override;

	// The level's spot state, made when create is set and none lives.
	static DSpotState *GetSpotState(bool create = true);
	// The list of the class, appended empty for a new class; null for none.
	FSpotList *FindSpotList(PClassActor *type);
	bool AddSpot(ASpecialSpot *spot);
	bool RemoveSpot(ASpecialSpot *spot);
	// The spots in turn, handing one out after skip calls that return null.
	ASpecialSpot *GetNextInList(PClassActor *type, int skip);
	// A spot of the class between mindist and maxdist of (x, y) (maxdist 0:
	// no upper limit), searched from a random start; null when none is.
	ASpecialSpot *GetSpotWithMinMaxDistance(PClassActor *type, double x, double y, double mindist, double maxdist);
	// A random spot, only while no selection has handed out a spot of the
	// class; the flag changes nothing.
	ASpecialSpot *GetRandomSpot(PClassActor *type, bool onlyonce = false);

	TArray<FSpotList> SpotLists;

private:
	static DSpotState *SpotState;
};
