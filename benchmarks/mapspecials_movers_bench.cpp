// One step of a floor mover on the grid level of the play simulation's
// benchmarks: BM_MoveFloorStep moves a floor with 20 actors standing on it
// up and down by one unit per call through sector_t::MoveFloor, with
// nothing attached or linked and no crushing. Read it against
// playsim_move_bench's BM_ChangeSectorLift, the position check of the same
// lift alone: every moving plane steps once a tic, and the step should add
// little to the check it calls.

#include <benchmark/benchmark.h>

#include "maploader/r_defs.h"
#include "core/standinlog.h"

#include "grid_world.h"

namespace
{

void BM_MoveFloorStep(benchmark::State &state)
{
	std::vector<AActor *> riders;
	sector_t *lift = LiftWithRiders(World(), riders);
	if (lift == nullptr)
	{
		state.SkipWithError("no empty sector");
		return;
	}
	// Nothing attached and nothing linked, as in a loaded level.
	extsector_t ext;
	lift->e = &ext;
	int direction = 1;
	PlaneMoveResult worst = PlaneMoveResult::Stepped;
	for (auto _ : state)
	{
		const PlaneMoveResult result = lift->MoveFloor(1, -64, -1, direction, false);
		if (result != PlaneMoveResult::Stepped)
			worst = result;
		direction = -direction;
		// The 3D floor and portal checks still record their calls.
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	}
	state.counters["stepped"] = worst == PlaneMoveResult::Stepped ? 1 : 0;
	lift->floorplane.set(0, 0, 1, 0);
	lift->SetPlaneTexZ(sector_t::floor, 0);
	lift->e = nullptr;
	for (size_t i = 0; i < riders.size(); i++)
	{
		riders[riders.size() - 1 - i]->Destroy();
		World().actors.pop_back();
	}
}
BENCHMARK(BM_MoveFloorStep);

} // namespace
