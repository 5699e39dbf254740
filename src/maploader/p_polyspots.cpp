// The polyobject spots among a map's things.

#include "maploader/p_polyspots.h"

#include "core/numconv.h"
#include "gameflow/g_editornums.h"
#include "maploader/mapthing.h"

namespace
{

// The special numbers the map definitions give polyobject things.
enum
{
	SMT_PolyAnchor = 11,
	SMT_PolySpawn = 12,
	SMT_PolySpawnCrush = 13,
	SMT_PolySpawnHurt = 14,
};

} // namespace

void P_GetPolySpots(MapData *, TArray<FNodeBuilder::FPolyStart> &spots, TArray<FNodeBuilder::FPolyStart> &anchors)
{
	for (const FMapThing &mt : MapThingsConverted)
	{
		const FYelkEdEntry *entry = mt.edentry;
		if (entry == nullptr || entry->ActorClass != nullptr)
			continue;
		if (entry->SpecialNum < SMT_PolyAnchor || entry->SpecialNum > SMT_PolySpawnHurt)
			continue;
		const FNodeBuilder::FPolyStart start = {mt.angle, FloatToFixed(mt.pos.X), FloatToFixed(mt.pos.Y)};
		(entry->SpecialNum == SMT_PolyAnchor ? anchors : spots).Push(start);
	}
}
